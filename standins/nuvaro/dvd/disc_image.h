// A DVD-Video disc image (an .iso file): the files of its VIDEO_TS folder, read through the
// image's own directory, never unpacked. A DVD-Video disc carries a UDF file system, which
// players read, and usually an ISO 9660 directory of the same files beside it (the "bridge"
// that genisoimage -dvd-video makes): UDF first, ISO 9660 when there is no UDF.
#pragma once

#include "nuvaro/dvd/byte_reader.h"

#include <memory>
#include <string>
#include <vector>

namespace nuvaro::dvd {

struct ImageFile {
    std::string name;            // upper case, without a ";1" version
    std::vector<Extent> extents; // in the image, in file order
};

// The files of the image's VIDEO_TS folder, and the volume's name if volume is given; false
// when the image has no readable directory or no VIDEO_TS in it.
bool readVideoTsDirectory(ByteReader& image, std::vector<ImageFile>& files,
                          std::string* volume = nullptr);

// The VIDEO_TS files of an image, each read through its extents.
class ImageFiles final : public DiscFiles {
  public:
    ImageFiles(std::shared_ptr<ByteReader> image, std::vector<ImageFile> files)
        : image_(std::move(image)), files_(std::move(files)) {}

    std::shared_ptr<ByteReader> open(const std::string& name) override;

  private:
    std::shared_ptr<ByteReader> image_;
    std::vector<ImageFile> files_;
};

} // namespace nuvaro::dvd
