#include "playback/snapshot.h"

#include "closed/PlaybackEngine.h"
#include "playback/bmp_file.h"
#include "plugin/PlayerState.h"
#include "plugin/still_current.h"

int saveSnapshot(const char* path) {
    if (!player.engine || !player.mediaOpen || !player.hasVideo) {
        return 0;
    }
    int32_t scratch = 0;
    void* picture = nullptr;
    StillCurrent current(player.fileGeneration);
    player.engine->snapshot(&scratch, &picture, 0);
    if (!current || !picture) {
        return 0; // the frame belongs to the file, which the host closed or replaced meanwhile
    }
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    // The engine keeps the bitmap; it is only read here.
    const uint8_t* dib = static_cast<const uint8_t*>(picture);
    BmpFileLayout layout = bmpLayoutOf(dib);
    uint8_t header[kBmpFileHeaderSize];
    writeBmpFileHeader(layout, header);
    DWORD written = 0;
    WriteFile(file, header, sizeof header, &written, nullptr);
    WriteFile(file, dib, layout.bitmapBytes, &written, nullptr);
    CloseHandle(file);
    return 1;
}
