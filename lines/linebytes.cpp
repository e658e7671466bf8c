// SPDX-License-Identifier: MIT
#include "lines/linebytes.h"

#include <cstring>
#include <initializer_list>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace lines {
namespace {

#if defined(__SSE2__)
const char *firstLineByteBy16(const char *begin, const char *stop)
{
    const __m128i lineFeed = _mm_set1_epi8(kLineFeed);
    const __m128i carriageReturn = _mm_set1_epi8(kCarriageReturn);
    const __m128i endOfData = _mm_set1_epi8(kEndOfData);
    for (; stop - begin >= 16; begin += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(begin));
        const __m128i found = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, lineFeed), _mm_cmpeq_epi8(bytes, carriageReturn)),
            _mm_cmpeq_epi8(bytes, endOfData));
        if (const int mask = _mm_movemask_epi8(found))
            return begin + __builtin_ctz(static_cast<unsigned>(mask));
    }
    while (begin != stop && *begin != kLineFeed && *begin != kCarriageReturn && *begin != kEndOfData)
        ++begin;
    return begin;
}

#if defined(__GNUC__) && defined(__x86_64__)
#define ZORVI_HAS_WIDE_SCAN 1
[[gnu::target("avx2")]] const char *firstLineByteBy32(const char *begin, const char *stop)
{
    const __m256i lineFeed = _mm256_set1_epi8(kLineFeed);
    const __m256i carriageReturn = _mm256_set1_epi8(kCarriageReturn);
    const __m256i endOfData = _mm256_set1_epi8(kEndOfData);
    for (; stop - begin >= 32; begin += 32) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(begin));
        const __m256i found = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(bytes, lineFeed),
                            _mm256_cmpeq_epi8(bytes, carriageReturn)),
            _mm256_cmpeq_epi8(bytes, endOfData));
        if (const int mask = _mm256_movemask_epi8(found))
            return begin + __builtin_ctz(static_cast<unsigned>(mask));
    }
    return firstLineByteBy16(begin, stop);
}

[[gnu::target("avx512bw")]] const char *firstLineByteBy64(const char *begin, const char *stop)
{
    const __m512i lineFeed = _mm512_set1_epi8(kLineFeed);
    const __m512i carriageReturn = _mm512_set1_epi8(kCarriageReturn);
    const __m512i endOfData = _mm512_set1_epi8(kEndOfData);
    for (; stop - begin >= 64; begin += 64) {
        const __m512i bytes = _mm512_loadu_si512(begin);
        const __mmask64 found = _mm512_cmpeq_epi8_mask(bytes, lineFeed)
            | _mm512_cmpeq_epi8_mask(bytes, carriageReturn) | _mm512_cmpeq_epi8_mask(bytes, endOfData);
        if (found != 0)
            return begin + __builtin_ctzll(found);
    }
    return firstLineByteBy32(begin, stop);
}

// Entry i is the line byte whose low six bits are i. Every other entry holds
// a value whose low six bits are not i, which no byte looked up there equals.
struct alignas(64) LowBitsTable {
    unsigned char entries[64];
    const unsigned char *data() const { return entries; }
};
constexpr LowBitsTable kLineByteByLowBits = [] {
    LowBitsTable table {};
    for (unsigned i = 0; i < 64; ++i)
        table.entries[i] = static_cast<unsigned char>((i + 1) % 64);
    for (const char byte : {kLineFeed, kCarriageReturn, kEndOfData})
        table.entries[static_cast<unsigned char>(byte) % 64] = static_cast<unsigned char>(byte);
    return table;
}();

// The three bytes differ in their low six bits (10, 13 and 26), so one
// table lookup by those bits, compared with the byte itself, finds all
// three: two instructions for 64 bytes where the compares take three.
[[gnu::target("avx512bw,avx512vbmi")]] const char *firstLineByteByLookup(const char *begin,
                                                                       const char *stop)
{
    const __m512i table = _mm512_load_si512(kLineByteByLowBits.data());
    for (; stop - begin >= 64; begin += 64) {
        const __m512i bytes = _mm512_loadu_si512(begin);
        // Same instruction as the plain form, which trips GCC 12's uninitialised warning.
        const __m512i looked = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, bytes, table);
        const __mmask64 found = _mm512_cmpeq_epi8_mask(looked, bytes);
        if (found != 0)
            return begin + __builtin_ctzll(found);
    }
    return firstLineByteBy32(begin, stop);
}
#endif
#endif

const char *firstLineByteByMemchr(const char *begin, const char *stop)
{
    const char *found = stop;
    for (const char byte : {kLineFeed, kCarriageReturn, kEndOfData}) {
        if (const void *at = std::memchr(begin, byte, static_cast<std::size_t>(found - begin)))
            found = static_cast<const char *>(at);
    }
    return found;
}

} // namespace

// The first LF, CR or 0x1A in [begin, stop), or stop: one look at each byte,
// so that a long line is scanned at the speed of memory while the read has
// just brought it into the cache. x86-64 compares 16 bytes at once (SSE2,
// which every x86-64 processor has), or 32 or 64 where the processor has
// AVX2 or AVX-512, with a table lookup where it also has VBMI; other
// processors use the C library's vectorised memchr.
const char *firstLineByte(const char *begin, const char *stop)
{
    static const LineByteScan scan = lineByteScansOfThisProcessor().back();
    return scan(begin, stop);
}

// Narrowest first: the last is the widest, the one the program uses. The C
// library's memchr comes first, for processors without a scan of their own:
// three of its vectorised passes still beat a loop over the bytes.
std::vector<LineByteScan> lineByteScansOfThisProcessor()
{
    std::vector<LineByteScan> scans{firstLineByteByMemchr};
#if defined(__SSE2__)
    scans.push_back(firstLineByteBy16);
#endif
#if defined(ZORVI_HAS_WIDE_SCAN)
    if (__builtin_cpu_supports("avx2"))
        scans.push_back(firstLineByteBy32);
    if (__builtin_cpu_supports("avx512bw"))
        scans.push_back(firstLineByteBy64);
    if (__builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw"))
        scans.push_back(firstLineByteByLookup);
#endif
    return scans;
}

} // namespace lines
