// A title's packs as Media Foundation's source reader reads them: an IMFByteStream over the
// title's bytes (video_ts.h), each pack rewritten by the pack filter on the way (pack_filter.h).
// Each reader gets a stream of its own; all of them read the disc's files, which may be read
// from several threads at once.
#pragma once

#include "media/source/byte_source.h"
#include "nuvaro/dvd/byte_reader.h"
#include "nuvaro/dvd/pack_filter.h"

#include <memory>

namespace nuvaro::dvd {

class TitleByteSource final : public standin::ByteSource {
  public:
    TitleByteSource(std::shared_ptr<ByteReader> title, const PackChoice& choice)
        : title_(std::move(title)), choice_(choice) {}

    IMFByteStream* openStream() override;
    size_t readHead(uint8_t* out, size_t size) override;

  private:
    std::shared_ptr<ByteReader> title_;
    PackChoice choice_;
};

} // namespace nuvaro::dvd
