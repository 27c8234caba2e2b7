// A Media Foundation decoder transform driven by hand: compressed samples in, decoded ones out.
// The transport stream clip uses Windows' (under Wine, GStreamer's) H.264 and AAC decoders this
// way, since the source reader does not read transport streams here.
//
// Measured under Wine 8: the H.264 decoder holds 16 pictures back and its drain command hands
// none of them out (the clip pushes its last point of random access again until they come);
// the AAC decoder takes raw AAC frames (payload type 0) with an AudioSpecificConfig in
// MF_MT_USER_DATA, and refuses ADTS without one.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct IMFTransform;
struct IMFMediaType;
struct IMFSample;

namespace standin {

class MftDecoder {
  public:
    MftDecoder() = default;
    ~MftDecoder();
    MftDecoder(const MftDecoder&) = delete;
    MftDecoder& operator=(const MftDecoder&) = delete;

    // The H.264 decoder, its output one of the YUV subtypes offered (in that order of choice).
    bool openH264(const GUID* subtypes, int count);
    // The AAC decoder for frames the config describes, its output 16-bit PCM.
    bool openAac(const uint8_t config[2], int sampleRate, int channels);
    void close();
    bool isOpen() const { return transform_ != nullptr; }

    // Hands in one compressed unit stamped at hns (100 ns units). False when refused.
    bool push(const uint8_t* data, size_t size, int64_t hns, int64_t durationHns);
    enum class Pull { Sample, NeedsInput, Failed };
    // The next decoded sample into data (its bytes), hns and durationHns.
    Pull pull(std::vector<uint8_t>& data, int64_t& hns, int64_t& durationHns);

    // The output type in force: its subtype and, for video, its frame size, stride (0: unknown)
    // and visible area; for sound its rate and channels. Changes when the stream does.
    GUID subtype() const { return subtype_; }
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t stride() const { return stride_; }
    int visibleWidth() const { return visibleWidth_; }
    int visibleHeight() const { return visibleHeight_; }
    bool bt709() const { return bt709_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }

  private:
    // Sets the input type (released here; null: none could be made) and an output type.
    bool start(IMFMediaType* in);
    bool chooseOutput();
    void readOutputType(IMFMediaType* type);

    IMFTransform* transform_ = nullptr;
    IMFSample* out_ = nullptr; // reused for every output of a decoder that wants ours
    DWORD outSize_ = 0;
    const GUID* subtypes_ = nullptr;
    int subtypeCount_ = 0;
    bool audio_ = false;
    GUID subtype_{};
    int width_ = 0, height_ = 0, visibleWidth_ = 0, visibleHeight_ = 0;
    uint32_t stride_ = 0;
    bool bt709_ = false;
    int sampleRate_ = 0, channels_ = 0;
};

} // namespace standin
