/*
 * Searches UTF-16 text for one character and, in the same pass if asked, for the pair "SP"; a
 * second search finds the first "SPACE" from a given index. The character search passes one
 * running index from an AVX2 loop to an SSE2 loop to a plain loop, each going on where the last
 * stopped, so positions come out ascending and without repeats. Vector loops not available are
 * left out and the plain loop covers the rest. Found positions are appended to the caller's list,
 * which is not cleared here.
 */
#include "bandscan.h"

#include <algorithm>
#include <bit>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace trov {

namespace {

#if defined(__x86_64__) && defined(__GNUC__)
#define TROV_AVX2_SEARCH 1
// The bulk of FindCharacters where the processor has AVX2: 32 characters a step. Returns
// where it stopped.
__attribute__((target("avx2"))) qsizetype FindCharactersAvx2(const char16_t* data, qsizetype size,
                                                             char16_t c, bool sp, bool& spSeen,
                                                             CharacterPositions& positions) {
    const __m256i wanted = _mm256_set1_epi16(short(c)), s = _mm256_set1_epi16(short(u'S')),
                  pp = _mm256_set1_epi16(short(u'P'));
    __m256i seen = _mm256_setzero_si256();
    qsizetype p = 0;
    // The pair test also loads one character further on, up to data[p + 32], hence 33 and not 32.
    // It catches an S at the end of one block with its P in the next. For 70 characters the loop
    // stops at 64 and leaves six to the caller.
    for (; p + 33 <= size; p += 32) {
        // (No lambda here: it would not have the function's instruction set.)
        const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(data + p));
        const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(data + p + 16));
        if (sp) {
            const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(data + p + 1));
            const __m256i b1 =
                _mm256_loadu_si256(reinterpret_cast<const __m256i_u*>(data + p + 17));
            seen = _mm256_or_si256(
                seen, _mm256_or_si256(
                          _mm256_and_si256(_mm256_cmpeq_epi16(a0, s), _mm256_cmpeq_epi16(b0, pp)),
                          _mm256_and_si256(_mm256_cmpeq_epi16(a1, s), _mm256_cmpeq_epi16(b1, pp))));
        }
        // One bit per character (the packing works per half, the permutation restores
        // the order).
        const __m256i hits = _mm256_permute4x64_epi64(
            _mm256_packs_epi16(_mm256_cmpeq_epi16(a0, wanted), _mm256_cmpeq_epi16(a1, wanted)),
            0xD8);
        // Bit i stands for character p + i. Clearing the lowest set bit each time yields the
        // positions in ascending order.
        for (unsigned bits = unsigned(_mm256_movemask_epi8(hits)); bits != 0; bits &= bits - 1)
            positions.append(p + std::countr_zero(bits));
    }
    spSeen = spSeen || !_mm256_testz_si256(seen, seen);
    return p;
}

// Asked at run time, since the AVX2 function is compiled in whatever processor the build targets,
// and calling it without that support would crash. The answer is kept after the first call.
bool HasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

} // namespace

bool FindCharacters(QStringView text, char16_t c, bool sp, CharacterPositions& positions) {
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
    qsizetype p = 0;
    bool spSeen = false;
#if defined(TROV_AVX2_SEARCH)
    if (HasAvx2())
        p = FindCharactersAvx2(data, size, c, sp, spSeen, positions);
#endif
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(short(c)), s = _mm_set1_epi16(short(u'S')),
                  pp = _mm_set1_epi16(short(u'P'));
    __m128i seen = _mm_setzero_si128();
    auto load = [data](qsizetype at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    };
    // As in the AVX2 loop, the shifted load reads one character beyond the block, up to data[p +
    // 16].
    for (; p + 17 <= size; p += 16) {
        const __m128i a0 = load(p), a1 = load(p + 8);
        if (sp)
            seen = _mm_or_si128(
                seen, _mm_or_si128(
                          _mm_and_si128(_mm_cmpeq_epi16(a0, s), _mm_cmpeq_epi16(load(p + 1), pp)),
                          _mm_and_si128(_mm_cmpeq_epi16(a1, s), _mm_cmpeq_epi16(load(p + 9), pp))));
        // One bit per character.
        for (unsigned bits = unsigned(_mm_movemask_epi8(
                 _mm_packs_epi16(_mm_cmpeq_epi16(a0, wanted), _mm_cmpeq_epi16(a1, wanted))));
             bits != 0; bits &= bits - 1)
            positions.append(p + std::countr_zero(bits));
    }
    spSeen = spSeen || _mm_movemask_epi8(seen) != 0;
#endif
    // Takes what is too short for a block, or the whole text where no vector loop ran. An S as the
    // very last character has no follower, so the bound is checked before reading it.
    for (; p < size; ++p) {
        if (data[p] == c)
            positions.append(p);
        if (sp && data[p] == u'S' && p + 1 < size && data[p + 1] == u'P')
            spSeen = true;
    }
    return spSeen;
}

// The result counts from the start of the text, not from "from", and is -1 when there is no match.
// "from" must not be negative.
qsizetype FindFillerWord(QStringView text, qsizetype from) {
    static constexpr char16_t word[] = u"SPACE";
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
    auto isWordAt = [&](qsizetype p) {
        return p + 5 <= size && std::equal(word, word + 5, data + p);
    };
    qsizetype p = from;
#if defined(__SSE2__)
    const __m128i s = _mm_set1_epi16(short(u'S')), pp = _mm_set1_epi16(short(u'P'));
    for (; p + 9 <= size; p += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + 1));
        unsigned bits = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(a, s), _mm_cmpeq_epi16(b, pp))));
        // The pair SP only marks candidates, which are then compared in full. In "SPSPACE IN"
        // characters 0 and 2 set bits 0, 1, 4 and 5: position 0 fails, then 4 / 2 gives 2, which
        // matches. The word may run past the block, as isWordAt checks against the end of the
        // text.
        for (; bits != 0; bits &= bits - 1) {
            const qsizetype at = p + std::countr_zero(bits) / 2;
            if (isWordAt(at))
                return at;
            bits &= bits - 1; // each character sets two bits
        }
    }
#endif
    for (; p + 5 <= size; ++p)
        if (isWordAt(p))
            return p;
    return -1;
}

void FindAllOf(QStringView text, char16_t c, CharacterPositions& positions) {
    FindCharacters(text, c, false, positions);
}

} // namespace trov
