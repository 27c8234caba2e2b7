// The disc of the run (tests/support/test_disc.h) read through the C library, for the native
// tests of the disc reader.
#pragma once

#include "nuvaro/dvd/byte_reader.h"
#include "support/test_disc.h"

#include <cstdio>
#include <memory>
#include <string>

namespace dvd_test {

// A file read with the C library (64-bit offsets).
class FileBytes final : public nuvaro::dvd::ByteReader {
  public:
    static std::shared_ptr<FileBytes> open(const std::string& path) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            return nullptr;
        }
        return std::shared_ptr<FileBytes>(new FileBytes(file));
    }
    ~FileBytes() override { std::fclose(file_); }

    uint64_t size() const override { return size_; }
    bool read(uint64_t offset, void* out, size_t size) override {
        if (offset > size_ || size > size_ - offset || !seek(offset)) {
            return false;
        }
        return std::fread(out, 1, size, file_) == size;
    }

  private:
    explicit FileBytes(std::FILE* file) : file_(file) {
        seek(0, SEEK_END);
#ifdef _WIN32
        size_ = uint64_t(_ftelli64(file_));
#else
        size_ = uint64_t(ftello(file_));
#endif
    }
    bool seek(uint64_t offset, int from = SEEK_SET) {
#ifdef _WIN32
        return _fseeki64(file_, int64_t(offset), from) == 0;
#else
        return fseeko(file_, off_t(offset), from) == 0;
#endif
    }

    std::FILE* file_;
    uint64_t size_ = 0;
};

// The files of a VIDEO_TS folder on disk.
class FolderFiles final : public nuvaro::dvd::DiscFiles {
  public:
    explicit FolderFiles(std::string folder) : folder_(std::move(folder)) {}
    std::shared_ptr<nuvaro::dvd::ByteReader> open(const std::string& name) override {
        return FileBytes::open(folder_ + "/" + name);
    }

  private:
    std::string folder_;
};

} // namespace dvd_test
