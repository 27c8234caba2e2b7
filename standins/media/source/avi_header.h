// What the first bytes of an AVI file say before any reader is asked: a file that ends inside
// its own header list is cut, and no reader can play it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace standin {

// True when bytes (the first `size` bytes of a file of fileBytes) start as a RIFF AVI file and
// the file ends before its header list ("LIST" ... "hdrl", the first chunk) does, or before
// that list begins. False for anything else, which the readers judge themselves.
bool aviHeaderCut(const uint8_t* bytes, size_t size, uint64_t fileBytes);

} // namespace standin
