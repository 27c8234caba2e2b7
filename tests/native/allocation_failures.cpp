#include "allocation_failures.h"

#include <stdlib.h>

#include <new>

namespace {

bool armed = false;
int allocationsLeft = 0; // before the one that fails
bool failed = false;

void* allocate(size_t size) noexcept {
    if (armed) {
        if (allocationsLeft == 0) {
            armed = false;
            failed = true;
            return nullptr;
        }
        --allocationsLeft;
    }
    return malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(size_t size) {
    void* p = allocate(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

AllocationFailure::AllocationFailure(int index) {
    armed = true;
    allocationsLeft = index;
    failed = false;
}

AllocationFailure::~AllocationFailure() {
    armed = false;
}

bool AllocationFailure::happened() const {
    return failed;
}

void* operator new(size_t size) {
    return allocateOrThrow(size);
}
void* operator new[](size_t size) {
    return allocateOrThrow(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    free(p);
}
void operator delete[](void* p) noexcept {
    free(p);
}
void operator delete(void* p, size_t) noexcept {
    free(p);
}
void operator delete[](void* p, size_t) noexcept {
    free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    free(p);
}
