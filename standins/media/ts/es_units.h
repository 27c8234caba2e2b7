// The elementary streams a transport stream carries, read as far as the decoders need: AAC in
// ADTS frames (what the decoder's setup is made from), and where H.264 can start decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace standin {

struct AdtsFrame {
    int objectType = 0; // 2: AAC LC
    int sampleRateIndex = 0;
    int sampleRate = 0;
    int channels = 0;
    size_t headerBytes = 0; // 7, or 9 with a CRC
    size_t frameBytes = 0;  // header and raw data block
};

// The ADTS frame at data; false when there is none there, it is cut short, it carries more than
// one raw data block, or its rate or channels are not given in the header.
bool readAdts(const uint8_t* data, size_t size, AdtsFrame& frame);

// The two-byte AudioSpecificConfig describing the frames, as a decoder's setup wants it.
void audioSpecificConfig(const AdtsFrame& frame, uint8_t out[2]);

// Sample frames in one AAC frame.
constexpr int kAacFrameSamples = 1024;

// True when the H.264 bytes (Annex B) hold a place to start decoding from: an IDR slice or a
// sequence parameter set (which encoders put before each point of random access).
bool h264StartsHere(const uint8_t* data, size_t size);

// The picture size an H.264 sequence parameter set in the bytes (Annex B) gives: its coded size
// and, with its cropping taken off, the size shown. False when the bytes hold none or it does
// not read.
bool h264PictureSize(const uint8_t* data, size_t size, int& codedWidth, int& codedHeight,
                     int& width, int& height);

// Rewrites the sample aspect ratio of every H.264 sequence parameter set in the bytes (Annex B)
// to square pixels (1:1), in place of any other the stream gives (the rest of each set as it
// was); true when one was rewritten. Under Wine the decoder transform decodes no stream whose
// pixels are not square (ffmpeg's 426 x 240 and 854 x 480 of 16:9 pictures are 640:639).
bool h264SquarePixels(std::vector<uint8_t>& bytes);

} // namespace standin
