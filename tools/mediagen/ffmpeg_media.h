// Test media in the formats users bring, made by ffmpeg (the Debian package) from an uncompressed
// AVI at test time. For programs running under Wine, which starts Linux programs like its own.
#pragma once

#include "encodings.h"

#include <string>
#include <vector>

namespace mediagen {

// The Linux path of a Windows path, through Wine's own export; empty elsewhere.
std::string unixPath(const std::string& windowsPath);

// Runs a Linux shell command (no '"' in it) and waits for it at most timeoutMs; its exit
// status, or -1 when it could not start or did not end in time. scratchFolder (a Windows
// path) takes a file for the status.
int runShell(const std::string& command, const std::string& scratchFolder, unsigned timeoutMs);

// Encodes source (a Windows path) into target with ffmpeg; false when there is no ffmpeg, it
// fails or it takes longer than a minute.
bool encodeWithFfmpeg(const std::string& source, const std::string& target,
                      const Encoding& encoding);

// The Linux path of a Windows path (for ffmpeg's options), through Wine's own export; empty
// elsewhere.
std::string unixPathOf(const std::string& windowsPath);

// ffmpeg's own moving test picture (testsrc2) and a 440 Hz tone, for benchmarks of any size.
bool encodeTestSource(int width, int height, int seconds, const std::string& target,
                      const Encoding& encoding);

// The uncompressed coded clip, folder\coded.avi, written on first use; empty when it could not be.
std::string codedClipSource(const std::string& folder);

// The coded clip in the encoding, in folder (Windows paths): written on first use, with the
// uncompressed source "coded.avi" beside it, as "encoded-<index><extension>". Empty when it
// could not be made.
std::string encodedCodedClip(const std::string& folder, const Encoding& encoding);

// The names encodedCodedClip writes into its folder.
std::vector<std::string> encodedCodedClipFiles();

} // namespace mediagen
