#include "media/source/byte_source.h"

#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>

namespace standin {
namespace {

std::wstring widePath(const std::string& path) {
    const int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 1), L'\0');
    if (n > 0) {
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], n);
    }
    return wide;
}

class FileBytes final : public ByteSource {
  public:
    explicit FileBytes(const std::string& path) : path_(path), widePath_(widePath(path)) {}

    IMFByteStream* openStream() override {
        IMFByteStream* bytes = nullptr;
        if (FAILED(MFCreateFile(MF_ACCESSMODE_READ, MF_OPENMODE_FAIL_IF_NOT_EXIST,
                                MF_FILEFLAGS_NONE, widePath_.c_str(), &bytes))) {
            return nullptr;
        }
        return bytes;
    }

    size_t readHead(uint8_t* out, size_t size) override {
        HANDLE file = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return 0;
        }
        DWORD read = 0;
        if (!ReadFile(file, out, DWORD(size), &read, nullptr)) {
            read = 0;
        }
        CloseHandle(file);
        return read;
    }

  private:
    std::string path_;
    std::wstring widePath_;
};

} // namespace

std::unique_ptr<ByteSource> openFileBytes(const std::string& path) {
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return nullptr;
    }
    return std::unique_ptr<ByteSource>(new FileBytes(path));
}

} // namespace standin
