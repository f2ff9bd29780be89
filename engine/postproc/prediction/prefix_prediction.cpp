/*
 * Turns a typed prefix into a packed list of the words that start with it, drawn from dictionaries
 * that are already loaded. A dispatcher picks one source; three of the four sources hand count,
 * compare and emit callbacks to a shared bisecting walk, while the phrase source scans one run
 * from front to back. Each source runs the common argument check first and sends its records
 * through a writer that guards the room, the count and the byte total. The writer's closing call
 * must come last, since it places the final zero and yields the result.
 */
#include "postproc/prediction/prefix_prediction.h"

#include <algorithm>

#include "base/code_page.h"
#include "base/code_table.h"
#include "base/engine_status.h"
#include "base/utf16_string.h"
#include "postproc/phrase/phrase_dictionary.h"
#include "postproc/stardict/stardict.h"
#include "postproc/wordlists/letter_case.h"
#include "postproc/wordlists/word_lists.h"

namespace engine {
namespace {

constexpr int kLongest8Bit = 25;
// Largest value of the int16_t result; record sizes are even, so a list really ends at 32,766
// bytes or less.
constexpr int32_t kMaxByteCount = 32767;

// Appends whole records within the caller's room and counts them.
class PredictionWriter {
public:
    PredictionWriter(uint16_t* output, int32_t capacity, int16_t maxCount)
        : m_out(output), m_capacity(capacity), m_max(maxCount) {}

    // Room for a record of n units and the final zero; false ends the search.
    bool Begin(int n) {
        // The 2 stands for the length unit and the final zero. With capacity 10 and words of 3
        // units, records start at 0 and 4 (4 + 5 = 9 fits), and a third is refused because 8 + 5 =
        // 13.
        if (m_full || m_at + 2 + n > m_capacity || m_bytes + 2 + 2 * n > kMaxByteCount) {
            m_full = true;
            return false;
        }
        m_out[m_at++] = static_cast<uint16_t>(n);
        return true;
    }
    // Unchecked: Begin(n) reserved the room, so exactly n calls must follow it.
    void Put(uint16_t unit) { m_out[m_at++] = unit; }
    // Closes a record; false when the maximum count is reached.
    bool End(int n) {
        m_bytes += 2 + 2 * n;
        // The record that reaches the maximum is kept; false only stops what would follow.
        if (++m_count >= m_max) m_full = true;
        return !m_full;
    }
    bool Done() const { return m_full; }
    int16_t Finish() {
        // Begin kept one unit spare, and a writer without records writes at 0, which CheckCall's
        // capacity test covers.
        m_out[m_at] = 0;
        return static_cast<int16_t>(m_bytes);
    }

private:
    uint16_t* m_out;
    int32_t m_capacity;
    int32_t m_max;
    int32_t m_at = 0;
    int32_t m_bytes = 0;
    int32_t m_count = 0;
    bool m_full = false;
};

// Length of a zero-terminated prefix, measured up to one past the longest.
int PrefixLength(const uint16_t* prefix) {
    int n = 0;
    while (n <= kMaxPredictionPrefix && prefix[n] != 0) ++n;
    return n;
}

// -1 (with an empty output) when the call cannot run at all, else 0.
int16_t CheckCall(const uint16_t* prefix, uint16_t* output, int32_t capacity, int16_t maxCount) {
    if (output == nullptr || capacity < 1) return kStatusBadArgument;
    // Cleared before the other checks, so each later failure return leaves an empty list behind.
    output[0] = 0;
    if (prefix == nullptr || maxCount < 1 || PrefixLength(prefix) > kMaxPredictionPrefix) return kStatusBadArgument;
    return 0;
}

// The prefix walk over sorted blocks of fixed-length records, lengths q to
// `longest`. `count(j)` gives the records of length j, `compare(j, k)` the
// sign of the prefix against record k over q characters, `emit(j, k)`
// appends record k and returns false to stop.
template <typename Count, typename Compare, typename Emit>
void PrefixWalk(int q, int longest, Count count, Compare compare, Emit emit) {
    // Each block has to be ordered consistently with compare, since both the bisection and the run
    // around a hit assume that matching records are adjacent.
    for (int j = q; j <= longest; ++j) {
        const int32_t n = count(j);
        if (n <= 0) continue;
        int32_t lo = 0;
        int32_t hi = n - 1;
        int32_t mid = hi >> 1;
        bool hit = false;
        while (lo <= hi) {
            const int c = compare(j, mid);
            if (c == 0) {
                hit = true;
                break;
            }
            if (c < 0) {
                hi = mid - 1;
            } else {
                lo = mid + 1;
            }
            mid = (lo + hi) >> 1;
        }
        if (!hit) continue;
        // The bisection stops at any match, so the run's start is found by stepping back. With 8
        // records and matches at 1 to 4, the first probe hits 3, first drops to 1, and records 1
        // to 4 are emitted; those up to mid need no second comparison.
        int32_t first = mid;
        while (first > 0 && compare(j, first - 1) == 0) --first;
        for (int32_t k = first; k < n && (k <= mid || compare(j, k) == 0); ++k) {
            // Leaves the walk for all lengths, not just this block.
            if (!emit(j, k)) return;
        }
    }
}

bool IsAsciiUpper(uint16_t u) {
    return u >= 'A' && u <= 'Z';
}
bool IsAsciiLetter(uint16_t u) {
    return IsAsciiUpper(u) || (u >= 'a' && u <= 'z');
}

struct CaseFlags {
    bool all = false;
    bool first = false;
    // The whole || expression is the condition. Units are raised but never lowered: with first
    // alone "apple" becomes "Apple", with all it becomes "APPLE".
    uint16_t Apply(uint16_t unit, int i) const { return all || (first && i == 0) ? UToUpper(unit) : unit; }
};

}  // namespace

int16_t PredictFromStarDict(uint32_t /*modeMask*/, const uint16_t* prefix, uint16_t* output, int32_t capacity,
                            int16_t maxCount) {
    if (CheckCall(prefix, output, capacity, maxCount) != 0) return kStatusBadArgument;
    if (!StarDictIsOpen()) return kStatusFailed;
    const int q = PrefixLength(prefix);
    if (q < 1 || q > kStarDictMaxWord) return kStatusBadArgument;
    CaseFlags flags;
    // A digit or hyphen in the prefix rules this out, and a lone capital such as "A" turns it on,
    // so whole words come out in capitals.
    flags.all = std::all_of(prefix, prefix + q, IsAsciiUpper);
    flags.first = IsAsciiUpper(prefix[0]);

    PredictionWriter writer(output, capacity, maxCount);
    const uint8_t* block[kStarDictMaxWord + 1] = {};
    int32_t counts[kStarDictMaxWord + 1] = {};
    for (int j = 2; j <= kStarDictMaxWord; ++j) counts[j] = StarDictBlock(j, &block[j]);
    // A one-unit prefix starts at length 2, because counts[1] is left at zero above.
    PrefixWalk(
        std::max(q, 2), kStarDictMaxWord, [&](int j) { return counts[j]; },
        [&](int j, int32_t k) {
            // A record is j two-byte units plus 8 bytes of offset and size: for j = 5 the stride
            // is 18 and record 3 starts at byte 54. The index is sorted with the same ASCII
            // folding, which the bisection depends on.
            return StarDictIndexCompare(prefix, block[j] + static_cast<int64_t>(k) * (2 * j + 8), q);
        },
        [&](int j, int32_t k) {
            if (!writer.Begin(j)) return false;
            const uint8_t* record = block[j] + static_cast<int64_t>(k) * (2 * j + 8);
            for (int i = 0; i < j; ++i) writer.Put(flags.Apply(StarDictRecordUnit(record, i), i));
            return writer.End(j);
        });
    return writer.Finish();
}

int16_t PredictFromWideWordList(uint32_t modeMask, const uint16_t* prefix, uint16_t* output, int32_t capacity,
                                int16_t maxCount) {
    if (CheckCall(prefix, output, capacity, maxCount) != 0) return kStatusBadArgument;
    const WordListView* list = LanguageWordList();
    if ((modeMask & 0x7F) == 33 || list == nullptr || list->words == nullptr || list->layout != WordListLayout::kWide)
        return kStatusFailed;
    const int longest = list->lengths;
    const int q = PrefixLength(prefix);
    if (q < 2 || q > longest) return kStatusBadArgument;
    CaseFlags flags;
    // Only a lower-case ASCII letter clears this, so a prefix of digits or of Arabic or Thai
    // letters sets it too.
    flags.all = std::none_of(prefix, prefix + q, [](uint16_t u) { return u >= 'a' && u <= 'z'; });
    flags.first = IsAsciiUpper(prefix[0]);

    // Builds a unit from two bytes, low byte first, so the list needs no alignment.
    auto unit = [&](int j, int32_t k, int i) {
        const uint8_t* p = WordListRecord(*list, j, k) + 2 * i;
        return static_cast<uint16_t>(p[0] | p[1] << 8);
    };
    PredictionWriter writer(output, capacity, maxCount);
    PrefixWalk(
        q, std::min(longest, kWordListMaxLength), [&](int j) { return WordListCount(*list, j); },
        [&](int j, int32_t k) {
            for (int i = 0; i < q; ++i) {
                uint16_t a = prefix[i];
                uint16_t b = unit(j, k, i);
                // Case is ignored only when both units are ASCII letters; others have to match
                // exactly.
                if (IsAsciiLetter(a) && IsAsciiLetter(b)) {
                    a = UToUpper(a);
                    b = UToUpper(b);
                }
                if (a != b) return a < b ? -1 : 1;
            }
            return 0;
        },
        [&](int j, int32_t k) {
            if (!writer.Begin(j)) return false;
            for (int i = 0; i < j; ++i) writer.Put(flags.Apply(unit(j, k, i), i));
            return writer.End(j);
        });
    return writer.Finish();
}

int16_t PredictFromWordList(uint32_t modeMask, const uint16_t* prefix, uint16_t* output, int32_t capacity,
                            int16_t maxCount) {
    if (CheckCall(prefix, output, capacity, maxCount) != 0) return kStatusBadArgument;
    const WordListView* list = LanguageWordList();
    if (list == nullptr || list->words == nullptr || list->layout == WordListLayout::kWide) return kStatusFailed;
    const auto code = static_cast<int16_t>(modeMask & 0x7F);
    const int q = PrefixLength(prefix);
    if (q < 2 || q > kLongest8Bit) return kStatusBadArgument;
    uint8_t typed[kLongest8Bit];
    uint8_t search[kLongest8Bit];
    for (int i = 0; i < q; ++i) {
        typed[i] = static_cast<uint8_t>(UnicodeToCodePage(prefix[i], code) & 0xFF);
        search[i] = CodePageToLower(code, typed[i]);
    }
    CaseFlags flags;
    flags.first = CodePageIsUpper(code, typed[0]) != 0;
    flags.all = std::none_of(typed, typed + q, [code](uint8_t c) { return CodePageIsLower(code, c) != 0; });

    // Folds ASCII only, so any other byte of a record must equal the lowered prefix byte as it
    // stands.
    auto fold = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 0x20) : c; };
    PredictionWriter writer(output, capacity, maxCount);
    PrefixWalk(
        q, kLongest8Bit, [&](int j) { return WordListCount(*list, j); },
        [&](int j, int32_t k) {
            const uint8_t* record = WordListRecord(*list, j, k);
            for (int i = 0; i < q; ++i) {
                const uint8_t a = fold(search[i]);
                const uint8_t b = fold(record[i]);
                if (a != b) return a < b ? -1 : 1;
            }
            return 0;
        },
        [&](int j, int32_t k) {
            if (!writer.Begin(j)) return false;
            const uint8_t* record = WordListRecord(*list, j, k);
            for (int i = 0; i < j; ++i) {
                uint8_t c = record[i];
                if (flags.all || (flags.first && i == 0)) c = CodePageToUpper(code, c);
                writer.Put(CodeToUnicode(c, code, 0));
            }
            return writer.End(j);
        });
    return writer.Finish();
}

int16_t PredictFromPhraseDictionary(uint32_t /*modeMask*/, const uint16_t* prefix, uint16_t* output, int32_t capacity,
                                    int16_t maxCount) {
    if (CheckCall(prefix, output, capacity, maxCount) != 0) return kStatusBadArgument;
    const int q = PrefixLength(prefix);
    if (q == 0 || std::any_of(prefix, prefix + q, [](uint16_t u) { return u <= 255; })) return kStatusBadArgument;
    if (PhraseFirstCharIndex(prefix[0]) == kNoPhraseIndex) return kStatusBadArgument;
    if (LoadedPhraseDictionary() == nullptr) return kStatusFailed;
    const uint8_t* record = nullptr;
    const uint8_t* end = nullptr;
    PredictionWriter writer(output, capacity, maxCount);
    if (!FindPhraseRun(&EnginePhraseDictionary(), prefix[0], &record, &end)) return writer.Finish();
    // A record is a byte count and then the phrase without its first character, which the run
    // implies. Four characters give a count of 6, a tail of 3 and a step of 7 bytes.
    for (; record < end && !writer.Done(); record += record[0] + 1) {
        const int tail = record[0] / 2;
        // Drops phrases no longer than the prefix: for q = 2 a two-character phrase has count 2,
        // below 4, while three characters give 4 and stay.
        if (record[0] < 2 * q) continue;
        bool match = true;
        for (int i = 1; i < q && match; ++i) match = PhraseRecordChar(record, i - 1) == prefix[i];
        if (!match) continue;
        if (!writer.Begin(tail + 1)) break;
        writer.Put(prefix[0]);
        for (int i = 0; i < tail; ++i) writer.Put(PhraseRecordChar(record, i));
        // The result can be ignored because the loop condition asks Done.
        writer.End(tail + 1);
    }
    return writer.Finish();
}

int16_t PredictWithLoadedLanguage(uint32_t modeMask, const uint16_t* prefix, uint16_t* output, int32_t capacity,
                                  int16_t maxCount) {
    // An open StarDict decides alone: its empty or failed result is returned without trying the
    // other lists.
    if (StarDictIsOpen()) return PredictFromStarDict(modeMask, prefix, output, capacity, maxCount);
    const uint32_t c = modeMask & 0x7F;
    if (c <= 4) return PredictFromPhraseDictionary(modeMask, prefix, output, capacity, maxCount);
    if (c == 28 || c == 30 || c == 32 || c == 33) {
        return PredictFromWideWordList(modeMask, prefix, output, capacity, maxCount);
    }
    return PredictFromWordList(modeMask, prefix, output, capacity, maxCount);
}

}  // namespace engine
