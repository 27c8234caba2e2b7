// The stand-in engine's transport stream demuxer: bytes read whole and in pieces (their sizes
// from the input's first byte) give the same tables and the same PES packets, every PES within
// its bounds; the PES starts found in the bytes are packets of their stream; the ADTS frames in
// the sound's PES lie inside it; the bytes as H.264 made square keep their sizes.
#include "fuzz_check.h"

#include "media/ts/es_units.h"
#include "media/ts/ts_demux.h"

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace {

using namespace standin;

std::vector<PesUnit> demux(const uint8_t* data, size_t size, size_t piece, TsDemux& d) {
    // The first program's streams, once its PMT comes; until then the usual PIDs.
    d.select({0x100, 0x101, 0x102});
    std::vector<PesUnit> units;
    for (size_t i = 0; i < size; i += piece) {
        d.feed(data + i, size - i < piece ? size - i : piece);
    }
    d.finish();
    PesUnit unit;
    while (d.take(unit)) {
        units.push_back(unit);
    }
    return units;
}

bool same(const PesUnit& a, const PesUnit& b) {
    return a.pid == b.pid && a.offset == b.offset && a.pts == b.pts && a.dts == b.dts &&
           a.randomAccess == b.randomAccess && a.damaged == b.damaged && a.payload == b.payload;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const size_t piece = size_t(data[0]) + 1;
    ++data;
    --size;
    TsDemux whole, pieces;
    const std::vector<PesUnit> a = demux(data, size, size + 1, whole);
    const std::vector<PesUnit> b = demux(data, size, piece, pieces);
    FUZZ_CHECK(a.size() == b.size(), "as many PES packets in pieces of " + std::to_string(piece));
    for (size_t i = 0; i < a.size(); ++i) {
        FUZZ_CHECK(same(a[i], b[i]), "PES " + std::to_string(i) + " the same in pieces");
        const PesUnit& u = a[i];
        FUZZ_CHECK(u.payload.size() <= kMaxPesBytes, "a PES within its bound");
        FUZZ_CHECK(u.offset >= 0 && u.offset + int64_t(kTsPacketBytes) <= int64_t(size) &&
                       data[u.offset] == 0x47,
                   "a PES begins at a packet of the bytes");
        FUZZ_CHECK(u.pts >= -1 && u.pts < kPtsWrap && u.dts >= -1 && u.dts < kPtsWrap,
                   "33-bit times");
        for (size_t at = 0; at < u.payload.size();) {
            AdtsFrame frame;
            if (!readAdts(u.payload.data() + at, u.payload.size() - at, frame)) {
                break;
            }
            FUZZ_CHECK(frame.frameBytes > frame.headerBytes &&
                           at + frame.frameBytes <= u.payload.size(),
                       "an ADTS frame inside its PES");
            at += frame.frameBytes;
        }
        h264StartsHere(u.payload.data(), u.payload.size());
    }
    FUZZ_CHECK(whole.streams().size() == pieces.streams().size() &&
                   whole.tablesRead() == pieces.tablesRead(),
               "the same tables in pieces");
    for (const TsStream& stream : whole.streams()) {
        std::vector<PesStart> starts;
        findPesStarts(data, size, stream.pid, stream.codec == TsCodec::H264, starts);
        int64_t last = -1;
        for (const PesStart& start : starts) {
            FUZZ_CHECK(start.offset > last &&
                           start.offset + int64_t(kTsPacketBytes) <= int64_t(size),
                       "PES starts in order, inside the bytes");
            const uint8_t* p = data + start.offset;
            FUZZ_CHECK(p[0] == 0x47 && ((p[1] & 0x1F) << 8 | p[2]) == stream.pid,
                       "a PES start is a packet of its stream");
            last = start.offset;
        }
    }
    // The bytes as H.264 (Annex B): rewritten to square pixels, their parameter set gives the
    // same sizes, and a second pass finds nothing left to rewrite.
    std::vector<uint8_t> annexB(data, data + size);
    int codedWidth = 0, codedHeight = 0, width = 0, height = 0;
    const bool sized = h264PictureSize(data, size, codedWidth, codedHeight, width, height);
    if (h264SquarePixels(annexB)) {
        int cw = 0, ch = 0, w = 0, h = 0;
        FUZZ_CHECK(!sized || (h264PictureSize(annexB.data(), annexB.size(), cw, ch, w, h) &&
                              cw == codedWidth && ch == codedHeight && w == width && h == height),
                   "the sizes stay when the pixels are made square");
        FUZZ_CHECK(!h264SquarePixels(annexB), "square after one rewrite");
    }
    return 0;
}
