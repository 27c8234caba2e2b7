// The list split's two passes over the host's text, sixteen bytes at a time where the processor
// allows (SSE2, which every x86 target of this plug-in has), byte by byte elsewhere. Both hand
// every '|' and carriage return byte, in order, to a callback; what a separator is (a character,
// not the second byte of one) is the caller's business.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_IX86)
#define QARNVOD_SCAN_SSE2 1
#include <emmintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif
#else
#define QARNVOD_SCAN_SSE2 0
#endif

// The survey reads whole aligned 16-byte blocks, as a library strlen does: the block holding the
// terminator may reach a few bytes past it, never into another page. AddressSanitizer would
// report those bytes, so it does not watch the survey.
#if defined(__SANITIZE_ADDRESS__)
#define QARNVOD_READS_WHOLE_BLOCKS __attribute__((no_sanitize_address))
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QARNVOD_READS_WHOLE_BLOCKS __attribute__((no_sanitize_address))
#endif
#endif
#ifndef QARNVOD_READS_WHOLE_BLOCKS
#define QARNVOD_READS_WHOLE_BLOCKS
#endif

namespace separator_scan {

inline bool isSeparatorByte(char byte) {
    return byte == '|' || byte == '\r';
}

#if QARNVOD_SCAN_SSE2
// Index of the lowest set bit of a non-zero mask.
inline int lowestSetBit(unsigned mask) {
#if defined(_MSC_VER)
    unsigned long index;
    _BitScanForward(&index, mask);
    return static_cast<int>(index);
#else
    return __builtin_ctz(mask);
#endif
}

// All ones in each of the 16 bytes that is '|' or a carriage return.
inline __m128i separatorBytes(__m128i bytes) {
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('|')),
                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
}

// One bit per byte of the 16: set where the byte is '|' or a carriage return.
inline unsigned separatorMask(__m128i bytes) {
    return static_cast<unsigned>(_mm_movemask_epi8(separatorBytes(bytes)));
}

// Calls found(block + i) for every set bit i of mask, lowest first.
template <typename Found> void eachBit(char* block, unsigned mask, Found& found) {
    while (mask != 0) {
        found(block + lowestSetBit(mask));
        mask &= mask - 1;
    }
}
#endif

} // namespace separator_scan

// What surveyText found besides the separators.
struct ScannedText {
    size_t length = 0;
    bool highBytes = false; // a byte 0x80..0xFF before the terminator: there may be double-byte
                            // characters, and separator bytes among their second bytes
};

// The text up to its terminator; found(p) for each separator byte before the terminator.
template <typename Found>
QARNVOD_READS_WHOLE_BLOCKS ScannedText surveyText(char* text, Found found) {
    using namespace separator_scan;
    ScannedText scanned;
    char* p = text;
#if QARNVOD_SCAN_SSE2
    for (; reinterpret_cast<uintptr_t>(p) % 16 != 0; ++p) {
        if (*p == '\0') {
            scanned.length = static_cast<size_t>(p - text);
            return scanned;
        }
        scanned.highBytes = scanned.highBytes || (*p & 0x80) != 0;
        if (isSeparatorByte(*p)) {
            found(p);
        }
    }
    __m128i highBits = _mm_setzero_si128(); // the bytes' top bits, gathered
    for (;; p += 16) {
        const __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned terminators =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        unsigned separators = separatorMask(bytes);
        if (terminators != 0) {
            // The bytes before the first terminator.
            const unsigned before = (terminators & (0u - terminators)) - 1;
            eachBit(p, separators & before, found);
            const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(highBits)) |
                                  (static_cast<unsigned>(_mm_movemask_epi8(bytes)) & before);
            scanned.highBytes = scanned.highBytes || high != 0;
            scanned.length = static_cast<size_t>(p - text) + lowestSetBit(terminators);
            return scanned;
        }
        highBits = _mm_or_si128(highBits, bytes);
        eachBit(p, separators, found);
    }
#else
    for (; *p != '\0'; ++p) {
        scanned.highBytes = scanned.highBytes || (*p & 0x80) != 0;
        if (isSeparatorByte(*p)) {
            found(p);
        }
    }
    scanned.length = static_cast<size_t>(p - text);
    return scanned;
#endif
}

// Copies [from, end) to copy; found(p) for each separator byte p of [from, end), called once
// the bytes up to p have been copied. With kCutSeparators every separator byte is copied as a
// terminator.
template <bool kCutSeparators, typename Found>
void copyAndScan(char* from, char* end, char* copy, Found found) {
    using namespace separator_scan;
    char* p = from;
    char* out = copy;
#if QARNVOD_SCAN_SSE2
    for (; end - p >= 16; p += 16, out += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i separators = separatorBytes(bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         kCutSeparators ? _mm_andnot_si128(separators, bytes) : bytes);
        eachBit(p, static_cast<unsigned>(_mm_movemask_epi8(separators)), found);
    }
#endif
    for (; p != end; ++p, ++out) {
        const bool separator = isSeparatorByte(*p);
        *out = kCutSeparators && separator ? '\0' : *p;
        if (separator) {
            found(p);
        }
    }
}
