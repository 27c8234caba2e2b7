#include "nuvaro/dvd/disc_files_win.h"

#include "media/win_sync.h"

#include <windows.h>

namespace nuvaro::dvd {
namespace {

class WindowsFile final : public ByteReader {
  public:
    WindowsFile(HANDLE file, uint64_t size) : file_(file), size_(size) {}
    ~WindowsFile() override { CloseHandle(file_); }
    WindowsFile(const WindowsFile&) = delete;
    WindowsFile& operator=(const WindowsFile&) = delete;

    uint64_t size() const override { return size_; }

    bool read(uint64_t offset, void* out, size_t size) override {
        if (offset > size_ || size > size_ - offset) {
            return false;
        }
        auto* to = static_cast<uint8_t*>(out);
        standin::Locked l(lock_);
        while (size > 0) {
            OVERLAPPED at{};
            at.Offset = DWORD(offset);
            at.OffsetHigh = DWORD(offset >> 32);
            const DWORD part = size > (1u << 30) ? (1u << 30) : DWORD(size);
            DWORD read = 0;
            if (!ReadFile(file_, to, part, &read, &at) || read == 0) {
                return false;
            }
            to += read;
            offset += read;
            size -= read;
        }
        return true;
    }

  private:
    HANDLE file_;
    uint64_t size_;
    standin::CriticalSection lock_;
};

class FolderFiles final : public DiscFiles {
  public:
    explicit FolderFiles(std::string folder) : folder_(std::move(folder)) {}

    std::shared_ptr<ByteReader> open(const std::string& name) override {
        return openWindowsFile(folder_ + "\\" + name);
    }

  private:
    std::string folder_;
};

} // namespace

std::shared_ptr<ByteReader> openWindowsFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return nullptr;
    }
    return std::make_shared<WindowsFile>(file, uint64_t(size.QuadPart));
}

std::shared_ptr<DiscFiles> folderFiles(const std::string& folder) {
    return std::make_shared<FolderFiles>(folder);
}

DiscLocation locateWindowsDisc(const std::string& path) {
    return locateDisc(path, [](const std::string& name, bool folder) {
        const DWORD attributes = GetFileAttributesA(name.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES &&
               ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder;
    });
}

} // namespace nuvaro::dvd
