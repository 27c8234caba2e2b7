#include "nuvaro/dvd/title_stream.h"

#include "media/win_sync.h"

#include <windows.h>
#include <mfapi.h>
#include <mfidl.h>

#include <new>

namespace nuvaro::dvd {
namespace {

// How many bytes an asynchronous read gave, in the attributes object its result carries from
// BeginRead to EndRead.
const GUID kBytesRead = {
    0x6c1f3a52, 0x8d4e, 0x4b7a, {0x9e, 0x21, 0x5f, 0x0c, 0x3d, 0x77, 0xa4, 0x18}};

class PackStream final : public IMFByteStream {
  public:
    PackStream(std::shared_ptr<ByteReader> title, const PackChoice& choice)
        : packs_(std::move(title), choice) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IMFByteStream) {
            *out = static_cast<IMFByteStream*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&references_)); }
    STDMETHODIMP_(ULONG) Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        return ULONG(left);
    }

    STDMETHODIMP GetCapabilities(DWORD* capabilities) override {
        if (capabilities == nullptr) {
            return E_POINTER;
        }
        *capabilities = MFBYTESTREAM_IS_READABLE | MFBYTESTREAM_IS_SEEKABLE;
        return S_OK;
    }
    STDMETHODIMP GetLength(QWORD* length) override {
        if (length == nullptr) {
            return E_POINTER;
        }
        *length = packs_.size();
        return S_OK;
    }
    STDMETHODIMP SetLength(QWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetCurrentPosition(QWORD* position) override {
        if (position == nullptr) {
            return E_POINTER;
        }
        standin::Locked l(lock_);
        *position = position_;
        return S_OK;
    }
    STDMETHODIMP SetCurrentPosition(QWORD position) override {
        standin::Locked l(lock_);
        position_ = position;
        return S_OK;
    }
    STDMETHODIMP IsEndOfStream(BOOL* end) override {
        if (end == nullptr) {
            return E_POINTER;
        }
        standin::Locked l(lock_);
        *end = position_ >= packs_.size();
        return S_OK;
    }
    STDMETHODIMP Read(BYTE* buffer, ULONG size, ULONG* read) override {
        if (buffer == nullptr || read == nullptr) {
            return E_POINTER;
        }
        standin::Locked l(lock_);
        *read = 0;
        const uint64_t total = packs_.size();
        const ULONG count = position_ >= total         ? 0
                            : size > total - position_ ? ULONG(total - position_)
                                                       : size;
        if (count > 0 && !packs_.read(position_, buffer, count)) {
            return E_FAIL;
        }
        position_ += count;
        *read = count;
        return S_OK;
    }
    // The read is made at once; the callback hears of it through Media Foundation's work queue.
    // (Wine's source reads with Read; Windows' may read ahead with these.)
    STDMETHODIMP BeginRead(BYTE* buffer, ULONG size, IMFAsyncCallback* callback,
                           IUnknown* state) override {
        if (callback == nullptr) {
            return E_POINTER;
        }
        ULONG read = 0;
        const HRESULT status = Read(buffer, size, &read);
        IMFAttributes* done = nullptr;
        HRESULT hr = MFCreateAttributes(&done, 1);
        if (FAILED(hr)) {
            return hr;
        }
        done->SetUINT32(kBytesRead, read);
        IMFAsyncResult* result = nullptr;
        hr = MFCreateAsyncResult(done, callback, state, &result);
        done->Release();
        if (SUCCEEDED(hr)) {
            result->SetStatus(status);
            hr = MFInvokeCallback(result);
            result->Release();
        }
        return hr;
    }
    STDMETHODIMP EndRead(IMFAsyncResult* result, ULONG* read) override {
        if (result == nullptr || read == nullptr) {
            return E_POINTER;
        }
        *read = 0;
        IUnknown* object = nullptr;
        IMFAttributes* done = nullptr;
        if (SUCCEEDED(result->GetObject(&object)) && object != nullptr &&
            SUCCEEDED(object->QueryInterface(IID_PPV_ARGS(&done)))) {
            *read = MFGetAttributeUINT32(done, kBytesRead, 0);
            done->Release();
        }
        if (object != nullptr) {
            object->Release();
        }
        return result->GetStatus();
    }
    STDMETHODIMP Write(const BYTE*, ULONG, ULONG*) override { return E_ACCESSDENIED; }
    STDMETHODIMP BeginWrite(const BYTE*, ULONG, IMFAsyncCallback*, IUnknown*) override {
        return E_ACCESSDENIED;
    }
    STDMETHODIMP EndWrite(IMFAsyncResult*, ULONG*) override { return E_ACCESSDENIED; }
    STDMETHODIMP Seek(MFBYTESTREAM_SEEK_ORIGIN origin, LONGLONG offset, DWORD,
                      QWORD* position) override {
        standin::Locked l(lock_);
        const LONGLONG from = origin == msoCurrent ? LONGLONG(position_) : 0;
        if (from + offset < 0) {
            return E_INVALIDARG;
        }
        position_ = QWORD(from + offset);
        if (position != nullptr) {
            *position = position_;
        }
        return S_OK;
    }
    STDMETHODIMP Flush() override { return S_OK; }
    STDMETHODIMP Close() override { return S_OK; }

  private:
    ~PackStream() = default;

    volatile LONG references_ = 1;
    standin::CriticalSection lock_;
    FilteredPacks packs_;
    QWORD position_ = 0;
};

} // namespace

IMFByteStream* TitleByteSource::openStream() {
    return new (std::nothrow) PackStream(title_, choice_);
}

size_t TitleByteSource::readHead(uint8_t* out, size_t size) {
    FilteredPacks packs(title_, choice_);
    if (size > packs.size()) {
        size = size_t(packs.size());
    }
    return packs.read(0, out, size) ? size : 0;
}

} // namespace nuvaro::dvd
