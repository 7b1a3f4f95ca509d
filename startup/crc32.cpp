#include "startup/crc32.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARVEL_CRC_FOLDING 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace sfx {

// Kept out of the initialised data: built at start-up, so it costs no bytes in the file.
uint32_t Crc32Table[256];
uint32_t runningCrc;

namespace {

// Crc32Slices[k][b] advances the register over byte b followed by k zero bytes, so that eight
// bytes can be folded in with eight independent lookups. Built with Crc32Table, also not stored.
uint32_t Crc32Slices[8][256];

bool foldingAvailable;

} // namespace

void BuildCrc32Table() {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) != 0 ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        Crc32Table[i] = c;
    }
#ifdef TARVEL_CRC_FOLDING
    // Asked of the processor directly: the compiler's feature probe would add some 4 KB of
    // start-up code to the program.
    unsigned eax, ebx, ecx, edx;
    constexpr unsigned kPclmul = 1u << 1, kSse41 = 1u << 19;
    foldingAvailable = __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 &&
                       (ecx & (kPclmul | kSse41)) == (kPclmul | kSse41);
#endif
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = Crc32Table[i];
        Crc32Slices[0][i] = c;
        for (int k = 1; k < 8; ++k) {
            c = (c >> 8) ^ Crc32Table[c & 0xFF];
            Crc32Slices[k][i] = c;
        }
    }
}

uint32_t Crc32Bytewise(uint32_t crc, const uint8_t* data, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        crc = (crc >> 8) ^ Crc32Table[(crc ^ data[i]) & 0xFF];
    return crc;
}

uint32_t Crc32Sliced(uint32_t crc, const uint8_t* data, uint32_t count) {
    while (count >= 8) {
        uint32_t low;
        uint32_t high;
        std::memcpy(&low, data, 4);
        std::memcpy(&high, data + 4, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        low = __builtin_bswap32(low);
        high = __builtin_bswap32(high);
#endif
        low ^= crc;
        crc = Crc32Slices[7][low & 0xFF] ^ Crc32Slices[6][(low >> 8) & 0xFF] ^
              Crc32Slices[5][(low >> 16) & 0xFF] ^ Crc32Slices[4][low >> 24] ^
              Crc32Slices[3][high & 0xFF] ^ Crc32Slices[2][(high >> 8) & 0xFF] ^
              Crc32Slices[1][(high >> 16) & 0xFF] ^ Crc32Slices[0][high >> 24];
        data += 8;
        count -= 8;
    }
    return Crc32Bytewise(crc, data, count);
}

#ifdef TARVEL_CRC_FOLDING

// Folding with carry-less multiplication: four 128-bit lanes are each multiplied forward by
// x^512 (modulo the polynomial) and the next 64 bytes are added in; the lanes are then folded
// into one, that one down to 64 bits, and a Barrett reduction gives the 32-bit register. The
// constants are those powers of x modulo the reflected polynomial, and the polynomial with its
// Barrett quotient; all in the bit-reflected form that ZIP's CRC uses.
namespace {

[[gnu::target("pclmul,sse4.1")]] inline __m128i FoldLane(__m128i lane, __m128i constants,
                                                         __m128i next) {
    __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

[[gnu::target("pclmul,sse4.1")]] uint32_t FoldBlocks(uint32_t crc, const uint8_t* data,
                                                     uint32_t count) {
    const __m128i by4 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);     // x^(512+32), x^(512-32)
    const __m128i by1 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);     // x^(128+32), x^(128-32)
    const __m128i to32 = _mm_set_epi64x(0, 0x0163cd6124);               // x^64
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641); // quotient, polynomial
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    auto load = [](const uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };

    __m128i a = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i b = load(data + 16);
    __m128i c = load(data + 32);
    __m128i d = load(data + 48);
    data += 64;
    count -= 64;
    while (count >= 64) {
        a = FoldLane(a, by4, load(data));
        b = FoldLane(b, by4, load(data + 16));
        c = FoldLane(c, by4, load(data + 32));
        d = FoldLane(d, by4, load(data + 48));
        data += 64;
        count -= 64;
    }
    a = FoldLane(a, by1, b);
    a = FoldLane(a, by1, c);
    a = FoldLane(a, by1, d);
    while (count >= 16) {
        a = FoldLane(a, by1, load(data));
        data += 16;
        count -= 16;
    }

    // 128 bits to 64, then to 32 by Barrett reduction.
    __m128i t = _mm_clmulepi64_si128(a, by1, 0x10);
    a = _mm_xor_si128(_mm_srli_si128(a, 8), t);
    t = _mm_srli_si128(a, 4);
    a = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(a, low32), to32, 0x00), t);
    t = _mm_clmulepi64_si128(_mm_and_si128(a, low32), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
    a = _mm_xor_si128(a, t);
    return static_cast<uint32_t>(_mm_extract_epi32(a, 1));
}

} // namespace

bool Crc32HasFolding() {
    return foldingAvailable;
}

uint32_t Crc32Folded(uint32_t crc, const uint8_t* data, uint32_t count) {
    if (foldingAvailable && count >= 64) {
        uint32_t blocks = count & ~15u;
        crc = FoldBlocks(crc, data, blocks);
        data += blocks;
        count -= blocks;
    }
    return Crc32Sliced(crc, data, count);
}

#else

bool Crc32HasFolding() {
    return false;
}

uint32_t Crc32Folded(uint32_t crc, const uint8_t* data, uint32_t count) {
    return Crc32Sliced(crc, data, count);
}

#endif

void Crc32Update(const uint8_t* data, uint32_t count) {
    runningCrc = Crc32Folded(runningCrc, data, count);
}

} // namespace sfx
