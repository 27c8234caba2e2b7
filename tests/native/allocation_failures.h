// Failing allocations on purpose: the test program replaces operator new, and while an
// AllocationFailure lives the allocation it names fails (throwing new throws std::bad_alloc,
// nothrow new returns null).
#pragma once

class AllocationFailure {
  public:
    // The `index`-th allocation from now on (0: the next one) fails; the others succeed.
    explicit AllocationFailure(int index);
    ~AllocationFailure();
    AllocationFailure(const AllocationFailure&) = delete;
    AllocationFailure& operator=(const AllocationFailure&) = delete;

    // Whether that allocation was asked for, and so failed.
    bool happened() const;
};
