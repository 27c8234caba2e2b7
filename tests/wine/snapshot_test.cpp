// Snapshots as a host sees them: the BMP file written from the engine's frame, byte for byte,
// and the cases where no file is written.
#include "host_fixture.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

// A packed DIB as the engine hands it out: header, colour table, pixels, each byte numbered so
// that a misplaced or missing byte shows.
struct Dib {
    std::vector<uint8_t> bytes;
    BITMAPINFOHEADER* header() { return reinterpret_cast<BITMAPINFOHEADER*>(bytes.data()); }
};

// The header fields and the real block lengths are separate parameters, so a frame can declare 0
// colours used or 0 image bytes and still carry them. Header fields not set here stay zero from
// the resize.
Dib makeDib(int32_t width, int32_t height, uint16_t bitCount, uint32_t clrUsed, uint32_t sizeImage,
            uint32_t paletteBytes, uint32_t pixelBytes, uint32_t compression = BI_RGB) {
    Dib dib;
    dib.bytes.resize(sizeof(BITMAPINFOHEADER) + paletteBytes + pixelBytes);
    // i * 7 alone repeats every 256 bytes; the i / 251 term shifts each stretch. Byte 40 holds 24
    // while byte 296 holds 25, so data displaced by 256 bytes is noticed.
    for (size_t i = sizeof(BITMAPINFOHEADER); i < dib.bytes.size(); ++i)
        dib.bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    BITMAPINFOHEADER* h = dib.header();
    h->biSize = sizeof(BITMAPINFOHEADER);
    h->biWidth = width;
    h->biHeight = height;
    h->biPlanes = 1;
    h->biBitCount = bitCount;
    h->biCompression = compression;
    h->biSizeImage = sizeImage;
    h->biClrUsed = clrUsed;
    return dib;
}

// Binary mode keeps line-end bytes as they are. A file that cannot be opened gives an empty
// vector, which the size checks then reject.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

// Reads little-endian and needs four bytes from offset on, so check the size first. The top byte
// is widened to unsigned because shifting 128 or more by 24 does not fit a signed int.
uint32_t u32At(const std::vector<uint8_t>& b, size_t offset) {
    return b[offset] | b[offset + 1] << 8 | b[offset + 2] << 16 |
           static_cast<uint32_t>(b[offset + 3]) << 24;
}

bool fileExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class Snapshot : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        char temp[MAX_PATH] = {};
        ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
        // GetTempPathA returns a path ending in a backslash, so the name is appended directly.
        // Process id and tick count keep runs apart, and creating a folder that already exists
        // fails the assertion.
        folder_ = std::string(temp) + "qarnvod-snapshot-" + std::to_string(GetCurrentProcessId()) +
                  "-" + std::to_string(GetTickCount());
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
    }

    void TearDown() override {
        // The files go first because RemoveDirectoryA removes only an empty folder. Paths that
        // were never written just fail to delete, which is ignored.
        for (const std::string& path : written_)
            DeleteFileA(path.c_str());
        RemoveDirectoryA(folder_.c_str());
        HostTest::TearDown();
    }

    // Registers the path for deletion in TearDown before anything is written, so a file left by a
    // failing test is removed too.
    std::string pathFor(const std::string& name) {
        written_.push_back(folder_ + "\\" + name);
        return written_.back();
    }

    // A started player with a 640 x 480 file open (or whatever picture the test scripted).
    void openFile() {
        ASSERT_TRUE(initPlayer());
        char entry[] = "C:\\media\\frame.avi";
        ASSERT_EQ(1, call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(entry), 1));
    }

    // Only the address is handed over, so the Dib must stay alive and must not be resized until
    // the snapshot has been taken.
    void engineFrame(Dib& dib) {
        doubles().setSnapshot = 1;
        doubles().snapshotPicture = dib.bytes.data();
    }

    int snapshot(const std::string& path) {
        return call(VOD_SNAPSHOT, reinterpret_cast<intptr_t>(path.c_str()));
    }

    std::string folder_;
    std::vector<std::string> written_;
};

struct FrameCase {
    const char* name;
    int32_t width, height;
    uint16_t bitCount;
    uint32_t clrUsed, sizeImage;
    uint32_t paletteBytes, pixelBytes; // what the file must hold after the header
    // The 14-byte file header, the 40-byte info header and paletteBytes together: 54 without
    // colours, 54 + 1024 = 1078 with 256 of them.
    uint32_t pixelOffset;
    uint32_t compression = BI_RGB; // BI_BITFIELDS: paletteBytes are the three colour masks
};

// Colours used 0 means the full table for the depth: 256 entries of 4 bytes at 8 bits, 16 entries
// at 4 bits, none at 24. Without a size, rows are padded to 4 bytes and the height's sign is
// ignored: 5 pixels take 8 bytes, and 3 rows make 24.
const FrameCase kFrames[] = {
    {"24-bit 640 x 480", 640, 480, 24, 0, 921600, 0, 921600, 54},
    {"8-bit, colours used 0", 64, 32, 8, 0, 2048, 1024, 2048, 1078},
    {"8-bit, 16 colours used", 64, 32, 8, 16, 2048, 64, 2048, 118},
    {"4-bit, colours used 0", 16, 4, 4, 0, 32, 64, 32, 118},
    {"32-bit, colours used 0", 10, 10, 32, 0, 400, 0, 400, 54},
    // No size given: the rows of 33 pixels take 100 bytes each, padded to whole words.
    {"24-bit without biSizeImage", 33, 7, 24, 0, 0, 0, 700, 54},
    {"top-down 8-bit without biSizeImage", 5, -3, 8, 0, 0, 1024, 24, 1078},
    // The masks behind the header belong to the header block: a reader finds the pixels at 66.
    {"16-bit 5-6-5 bit fields", 8, 2, 16, 0, 32, 12, 32, 66, BI_BITFIELDS},
    {"32-bit bit fields without biSizeImage", 3, 2, 32, 0, 0, 12, 24, 66, BI_BITFIELDS},
};

} // namespace

TEST_F(Snapshot, WritesTheEngineFrameBehindABmpFileHeader) {
    openFile();
    // The same file stays open while the frames change, so the size and offset written have to
    // follow each frame's own header.
    for (const FrameCase& c : kFrames) {
        SCOPED_TRACE(c.name);
        Dib dib = makeDib(c.width, c.height, c.bitCount, c.clrUsed, c.sizeImage, c.paletteBytes,
                          c.pixelBytes, c.compression);
        engineFrame(dib);
        const std::string path =
            pathFor(std::string("frame-") + std::to_string(&c - kFrames) + ".bmp");
        clearCalls();
        ASSERT_EQ(1, snapshot(path));
        ASSERT_EQ(1, countOf(DOUBLE_ENGINE_SNAPSHOT));
        EXPECT_EQ(0, lastCallTo(DOUBLE_ENGINE_SNAPSHOT)->args[2]);

        const std::vector<uint8_t> file = readFile(path);
        const size_t expectedSize = 14 + dib.bytes.size();
        // Fatal on a mismatch, because the reads below index the file without checking its length.
        ASSERT_EQ(expectedSize, file.size());
        EXPECT_EQ('B', file[0]);
        EXPECT_EQ('M', file[1]);
        EXPECT_EQ(expectedSize, u32At(file, 2)) << "file size field";
        EXPECT_EQ(0u, u32At(file, 6)) << "reserved words";
        EXPECT_EQ(c.pixelOffset, u32At(file, 10)) << "pixel offset";
        EXPECT_TRUE(std::equal(dib.bytes.begin(), dib.bytes.end(), file.begin() + 14))
            << "the bitmap after the header is not the engine's";
    }
    // written_[0] is the first frame, as pathFor appends in order: 14 + 40 + 921600 = 921654.
    EXPECT_EQ(921654u, readFile(written_[0]).size());
}

TEST_F(Snapshot, ReplacesAnExistingFile) {
    openFile();
    const std::string path = pathFor("replaced.bmp");
    {
        // The inner block closes the old file before the snapshot opens the same path. Its 50000
        // bytes far exceed the 246 of the new one.
        std::ofstream old(path, std::ios::binary);
        old << std::string(50000, '\xEE');
    }
    Dib dib = makeDib(8, 8, 24, 0, 192, 0, 192);
    engineFrame(dib);
    ASSERT_EQ(1, snapshot(path));
    const std::vector<uint8_t> file = readFile(path);
    ASSERT_EQ(14 + dib.bytes.size(), file.size()) << "the longer old file was not truncated";
    EXPECT_TRUE(std::equal(dib.bytes.begin(), dib.bytes.end(), file.begin() + 14));
}

TEST_F(Snapshot, WritesNothingWhenThereIsNoFrameOrNoPlaceForIt) {
    Dib dib = makeDib(8, 8, 24, 0, 192, 0, 192);
    ASSERT_TRUE(initPlayer());
    // A frame is on offer already, so the refusal comes from having nothing open.
    engineFrame(dib);
    const std::string nothingOpen = pathFor("nothing-open.bmp");
    EXPECT_EQ(0, snapshot(nothingOpen));
    EXPECT_FALSE(fileExists(nothingOpen));

    char entry[] = "C:\\media\\frame.avi";
    // The player is already running, so the file is opened directly; openFile would start it
    // again.
    ASSERT_EQ(1, call(VOD_PLAY_FILE, reinterpret_cast<intptr_t>(entry), 1));
    clearCalls();
    const std::string missingFolder = folder_ + "\\no-such-folder\\frame.bmp";
    EXPECT_EQ(0, snapshot(missingFolder));
    EXPECT_EQ(1, countOf(DOUBLE_ENGINE_SNAPSHOT)) << "the frame is taken before the file fails";

    doubles().setSnapshot = 0; // the engine hands out no frame
    const std::string noFrame = pathFor("no-frame.bmp");
    EXPECT_EQ(0, snapshot(noFrame));
    EXPECT_FALSE(fileExists(noFrame));
}

TEST_F(Snapshot, WritesNothingWithoutAPictureOrInDvdMode) {
    Dib dib = makeDib(8, 8, 24, 0, 192, 0, 192);
    // Set before the open, so that the file opens without a picture.
    doubles().pictureWidth = 0;
    doubles().pictureHeight = 0;
    openFile();
    ASSERT_EQ(0, call(VOD_HAS_VIDEO));
    engineFrame(dib);
    clearCalls();
    const std::string audioOnly = pathFor("audio-only.bmp");
    EXPECT_EQ(0, snapshot(audioOnly));
    EXPECT_FALSE(fileExists(audioOnly));
    // The engine is not even asked for a frame here, unlike the missing folder case, where it is
    // asked once.
    EXPECT_EQ(0, countOf(DOUBLE_ENGINE_SNAPSHOT));

    ASSERT_EQ(1, call(VOD_OPEN_DVD, 0));
    // DVD mode does report video, so the refusal below cannot be put down to a missing picture.
    ASSERT_EQ(1, call(VOD_HAS_VIDEO));
    const std::string dvd = pathFor("dvd.bmp");
    EXPECT_EQ(0, snapshot(dvd));
    EXPECT_FALSE(fileExists(dvd));
    EXPECT_EQ(0, countOf(DOUBLE_ENGINE_SNAPSHOT));
}
