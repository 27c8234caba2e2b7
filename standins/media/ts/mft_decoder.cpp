#include "media/ts/mft_decoder.h"

#include <mfapi.h>
#include <mferror.h>
#include <mftransform.h>

#include <cstring>

namespace standin {
namespace {

// CLSID_MSH264DecoderMFT and CLSID_MSAACDecMFT (wmcodecdsp.h), written out: mingw's import
// library of them is not in every toolchain.
const GUID kH264Decoder = {
    0x62CE7E72, 0x4C71, 0x4D20, {0xB1, 0x5D, 0x45, 0x28, 0x31, 0xA8, 0x7D, 0x9D}};
const GUID kAacDecoder = {
    0x32D186A7, 0x218F, 0x4C75, {0x88, 0x76, 0xDD, 0x77, 0x27, 0x3A, 0x89, 0x99}};

template <class T> void release(T*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

IMFTransform* create(const GUID& clsid) {
    IMFTransform* transform = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&transform)))) {
        return nullptr;
    }
    return transform;
}

} // namespace

MftDecoder::~MftDecoder() {
    close();
}

void MftDecoder::close() {
    release(out_);
    outSize_ = 0;
    release(transform_);
}

bool MftDecoder::openH264(const GUID* subtypes, int count) {
    close();
    audio_ = false;
    subtypes_ = subtypes;
    subtypeCount_ = count;
    transform_ = create(kH264Decoder);
    if (transform_ == nullptr) {
        return false;
    }
    IMFMediaType* in = nullptr;
    bool set = SUCCEEDED(MFCreateMediaType(&in));
    if (set) {
        in->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
        in->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_H264);
    }
    return start(set ? in : nullptr);
}

bool MftDecoder::openAac(const uint8_t config[2], int sampleRate, int channels) {
    close();
    audio_ = true;
    static const GUID pcm[] = {MFAudioFormat_PCM};
    subtypes_ = pcm;
    subtypeCount_ = 1;
    transform_ = create(kAacDecoder);
    if (transform_ == nullptr) {
        return false;
    }
    IMFMediaType* in = nullptr;
    bool set = SUCCEEDED(MFCreateMediaType(&in));
    if (set) {
        in->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
        in->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_AAC);
        in->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, UINT32(sampleRate));
        in->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, UINT32(channels));
        in->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
        in->SetUINT32(MF_MT_AAC_PAYLOAD_TYPE, 0); // raw frames
        // The tail of HEAACWAVEINFO (payload type 0, level unknown), then the config.
        uint8_t userData[14] = {0, 0, 0xFE, 0};
        userData[12] = config[0];
        userData[13] = config[1];
        in->SetBlob(MF_MT_USER_DATA, userData, sizeof userData);
    }
    return start(set ? in : nullptr);
}

bool MftDecoder::start(IMFMediaType* in) {
    const bool set =
        in != nullptr && SUCCEEDED(transform_->SetInputType(0, in, 0)) && chooseOutput();
    release(in);
    if (!set) {
        close();
        return false;
    }
    transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, 0);
    transform_->ProcessMessage(MFT_MESSAGE_NOTIFY_START_OF_STREAM, 0);
    return true;
}

bool MftDecoder::chooseOutput() {
    for (int choice = 0; choice < subtypeCount_; ++choice) {
        for (DWORD i = 0;; ++i) {
            IMFMediaType* type = nullptr;
            if (FAILED(transform_->GetOutputAvailableType(0, i, &type))) {
                break;
            }
            GUID subtype{};
            type->GetGUID(MF_MT_SUBTYPE, &subtype);
            const bool wanted =
                subtype == subtypes_[choice] &&
                (!audio_ || MFGetAttributeUINT32(type, MF_MT_AUDIO_BITS_PER_SAMPLE, 0) == 16);
            if (wanted && SUCCEEDED(transform_->SetOutputType(0, type, 0))) {
                readOutputType(type);
                release(type);
                return true;
            }
            release(type);
        }
    }
    return false;
}

void MftDecoder::readOutputType(IMFMediaType* type) {
    type->GetGUID(MF_MT_SUBTYPE, &subtype_);
    if (audio_) {
        sampleRate_ = int(MFGetAttributeUINT32(type, MF_MT_AUDIO_SAMPLES_PER_SECOND, 0));
        channels_ = int(MFGetAttributeUINT32(type, MF_MT_AUDIO_NUM_CHANNELS, 0));
        return;
    }
    UINT32 width = 0, height = 0;
    MFGetAttributeSize(type, MF_MT_FRAME_SIZE, &width, &height);
    width_ = visibleWidth_ = int(width);
    height_ = visibleHeight_ = int(height);
    const UINT32 stride = MFGetAttributeUINT32(type, MF_MT_DEFAULT_STRIDE, 0);
    stride_ = int32_t(stride) > 0 ? stride : 0;
    bt709_ = MFGetAttributeUINT32(type, MF_MT_YUV_MATRIX, MFVideoTransferMatrix_BT601) ==
             MFVideoTransferMatrix_BT709;
    MFVideoArea aperture{};
    // Only an aperture at the top-left corner: the rows below or right of it are cut off.
    if (SUCCEEDED(type->GetBlob(MF_MT_MINIMUM_DISPLAY_APERTURE, reinterpret_cast<UINT8*>(&aperture),
                                sizeof aperture, nullptr)) &&
        aperture.OffsetX.value == 0 && aperture.OffsetY.value == 0 && aperture.Area.cx > 0 &&
        aperture.Area.cy > 0 && aperture.Area.cx <= width_ && aperture.Area.cy <= height_) {
        visibleWidth_ = aperture.Area.cx;
        visibleHeight_ = aperture.Area.cy;
    }
}

bool MftDecoder::push(const uint8_t* data, size_t size, int64_t hns, int64_t durationHns) {
    if (transform_ == nullptr || size == 0 || size > 0x7FFFFFFF) {
        return false;
    }
    IMFMediaBuffer* buffer = nullptr;
    IMFSample* sample = nullptr;
    BYTE* bytes = nullptr;
    bool pushed = false;
    if (SUCCEEDED(MFCreateMemoryBuffer(DWORD(size), &buffer)) &&
        SUCCEEDED(buffer->Lock(&bytes, nullptr, nullptr))) {
        std::memcpy(bytes, data, size);
        buffer->Unlock();
        buffer->SetCurrentLength(DWORD(size));
        if (SUCCEEDED(MFCreateSample(&sample))) {
            sample->AddBuffer(buffer);
            sample->SetSampleTime(hns);
            if (durationHns > 0) {
                sample->SetSampleDuration(durationHns);
            }
            pushed = SUCCEEDED(transform_->ProcessInput(0, sample, 0));
        }
    }
    release(sample);
    release(buffer);
    return pushed;
}

MftDecoder::Pull MftDecoder::pull(std::vector<uint8_t>& data, int64_t& hns, int64_t& durationHns) {
    if (transform_ == nullptr) {
        return Pull::Failed;
    }
    for (int changes = 0; changes < 4;) {
        MFT_OUTPUT_STREAM_INFO info{};
        if (FAILED(transform_->GetOutputStreamInfo(0, &info))) {
            return Pull::Failed;
        }
        const bool ours = (info.dwFlags & (MFT_OUTPUT_STREAM_PROVIDES_SAMPLES |
                                           MFT_OUTPUT_STREAM_CAN_PROVIDE_SAMPLES)) == 0;
        if (ours && (out_ == nullptr || outSize_ < info.cbSize)) {
            release(out_);
            IMFMediaBuffer* buffer = nullptr;
            const DWORD size = info.cbSize > 0 ? info.cbSize : (1u << 16);
            if (FAILED(MFCreateMemoryBuffer(size, &buffer)) || FAILED(MFCreateSample(&out_))) {
                release(buffer);
                release(out_);
                return Pull::Failed;
            }
            out_->AddBuffer(buffer);
            release(buffer);
            outSize_ = size;
        }
        MFT_OUTPUT_DATA_BUFFER output{};
        output.pSample = ours ? out_ : nullptr;
        DWORD status = 0;
        const HRESULT hr = transform_->ProcessOutput(0, 1, &output, &status);
        release(output.pEvents);
        if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT) {
            return Pull::NeedsInput;
        }
        if (hr == MF_E_TRANSFORM_STREAM_CHANGE) {
            // A new picture size (the first one included) or sound format.
            ++changes;
            if (!chooseOutput()) {
                return Pull::Failed;
            }
            continue;
        }
        if (FAILED(hr) || output.pSample == nullptr) {
            return Pull::Failed;
        }
        IMFSample* sample = output.pSample;
        LONGLONG time = 0, duration = 0;
        sample->GetSampleTime(&time);
        sample->GetSampleDuration(&duration);
        hns = time;
        durationHns = duration;
        IMFMediaBuffer* buffer = nullptr;
        bool copied = false;
        if (SUCCEEDED(sample->ConvertToContiguousBuffer(&buffer))) {
            BYTE* bytes = nullptr;
            DWORD length = 0;
            if (SUCCEEDED(buffer->Lock(&bytes, nullptr, &length))) {
                data.assign(bytes, bytes + length);
                buffer->Unlock();
                copied = true;
            }
            release(buffer);
        }
        if (!ours) {
            sample->Release();
        } else {
            // The buffer is ours to use again: its length back to none.
            IMFMediaBuffer* first = nullptr;
            if (SUCCEEDED(out_->GetBufferByIndex(0, &first))) {
                first->SetCurrentLength(0);
                release(first);
            }
        }
        return copied ? Pull::Sample : Pull::Failed;
    }
    return Pull::Failed;
}

} // namespace standin
