/*
 * Adds readings to a finished phrase search and rearranges its ranked paths. A new reading is
 * stored as a decimal number of candidate indexes in the cell of its span, with its mean distance
 * lowered by a bonus that grows with the square of the length, and a one-span path then points to
 * it. All passes work on the cells and paths of one PhraseSearch, where a lower score is better.
 * Collapsing applies to range windows, while the surname and next-word passes apply to the others
 * and run nested searches over the following characters to see how they divide into words.
 */
#include "postproc/phrasepick/phrase_rules.h"

#include <algorithm>

#include "base/engine_status.h"

#include "postproc/baseform/prototype_word.h"

namespace engine {
namespace {

// Big5 and GB codes of common surnames as (lead << 8 | trail), ascending.
constexpr uint16_t kTraditional[270] = {
    0xA442, 0xA44E, 0xA45F, 0xA4A8, 0xA4B3, 0xA4CB, 0xA4D5, 0xA4D7, 0xA4E5, 0xA4E8, 0xA4F2, 0xA4FB, 0xA4FD, 0xA55D,
    0xA56A, 0xA576, 0xA5AA, 0xA5CC, 0xA5D0, 0xA5D3, 0xA5D5, 0xA5DB, 0xA5EC, 0xA5EE, 0xA5F4, 0xA64D, 0xA677, 0xA6A5,
    0xA6A8, 0xA6B1, 0xA6B6, 0xA6BF, 0xA6CC, 0xA6E3, 0xA6F3, 0xA745, 0xA74E, 0xA764, 0xA766, 0xA7BA, 0xA7C2, 0xA7C5,
    0xA7F5, 0xA7F9, 0xA848, 0xA84C, 0xA866, 0xA876, 0xA8A6, 0xA8A9, 0xA8AE, 0xA8AF, 0xA8B7, 0xA8BA, 0xA8BF, 0xA8F4,
    0xA950, 0xA973, 0xA975, 0xA97C, 0xA97D, 0xA9A8, 0xA9D0, 0xA9F6, 0xAA43, 0xAA4C, 0xAA5A, 0xAAE1, 0xAAF2, 0xAAF4,
    0xAAF7, 0xAB4A, 0xAB5C, 0xAB77, 0xABB8, 0xABC0, 0xABC5, 0xAC49, 0xAC5F, 0xAC64, 0xAC66, 0xAC68, 0xAC71, 0xAC78,
    0xACEA, 0xACF6, 0xAD4A, 0xAD53, 0xAD5D, 0xADA6, 0xADA7, 0xADB3, 0xADD9, 0xADE2, 0xADF0, 0xAE4C, 0xAE4F, 0xAE5D,
    0xAE63, 0xAE7D, 0xAED9, 0xAEDB, 0xAEE1, 0xAEE3, 0xAEEF, 0xAF51, 0xAF5A, 0xAFAA, 0xAFAC, 0xAFB3, 0xAFCE, 0xAFD5,
    0xAFF0, 0xB04B, 0xB071, 0xB0A8, 0xB0AA, 0xB0CF, 0xB0FA, 0xB146, 0xB14F, 0xB15A, 0xB160, 0xB164, 0xB168, 0xB169,
    0xB1AD, 0xB1CE, 0xB1E4, 0xB1E7, 0xB1F6, 0xB2A6, 0xB2B1, 0xB2C5, 0xB2F6, 0xB2F8, 0xB35C, 0xB373, 0xB3A2, 0xB3AF,
    0xB3B0, 0xB3B3, 0xB3B9, 0xB3C1, 0xB3C5, 0xB3D2, 0xB3E6, 0xB3EC, 0xB45E, 0xB4BA, 0xB4BF, 0xB4E5, 0xB4F6, 0xB54A,
    0xB57B, 0xB5A3, 0xB5CE, 0xB5D8, 0xB5F7, 0xB64F, 0xB650, 0xB656, 0xB664, 0xB673, 0xB67B, 0xB6A6, 0xB6A9, 0xB6B3,
    0xB6B5, 0xB6BE, 0xB6C0, 0xB756, 0xB7A1, 0xB7A8, 0xB7C5, 0xB855, 0xB8AD, 0xB8AF, 0xB8B3, 0xB8B7, 0xB8D1, 0xB8E2,
    0xB8EB, 0xB951, 0xB970, 0xB9D8, 0xB9F9, 0xBAB5, 0xBAC2, 0xBADE, 0xBB43, 0xBB4E, 0xBB58, 0xBB70, 0xBB75, 0xBBAF,
    0xBBF1, 0xBBF4, 0xBC42, 0xBC46, 0xBCD4, 0xBCD6, 0xBCDA, 0xBCEF, 0xBDB1, 0xBDB2, 0xBDC3, 0xBDCD, 0xBE47, 0xBE48,
    0xBE64, 0xBE7C, 0xBEA4, 0xBF50, 0xBF63, 0xBF70, 0xBFBD, 0xBFDB, 0xBFE0, 0xBFFA, 0xC046, 0xC04E, 0xC064, 0xC06A,
    0xC073, 0xC0B3, 0xC0B9, 0xC0F3, 0xC15B, 0xC1A1, 0xC1A7, 0xC1AA, 0xC1C2, 0xC1E9, 0xC1FA, 0xC24F, 0xC2A3, 0xC2B2,
    0xC2BF, 0xC2C5, 0xC2D7, 0xC343, 0xC351, 0xC365, 0xC368, 0xC3B9, 0xC3D3, 0xC3E4, 0xC3F6, 0xC459, 0xC475, 0xC4A9,
    0xC4AA, 0xC4AC, 0xC4C1, 0xC4C7, 0xC4CB, 0xC555, 0xC5C7, 0xCA63, 0xCA65, 0xCBCE, 0xCDD7, 0xCDF8, 0xD25C, 0xDAAC,
    0xE0A9, 0xE0DA, 0xF14B, 0xF65A};
// Both tables must keep 270 entries in ascending order, because IsCommonSurname halves a fixed
// range of 0 to 269.
constexpr uint16_t kSimplified[270] = {
    0xB0AC, 0xB0B2, 0xB0BD, 0xB0D7, 0xB0D8, 0xB0E0, 0xB0FC, 0xB1AB, 0xB1B4, 0xB1CF, 0xB1DF, 0xB1E5, 0xB2CC, 0xB2DC,
    0xB2E9, 0xB2F1, 0xB3A3, 0xB3B5, 0xB3C2, 0xB3C9, 0xB3CC, 0xB3F0, 0xB3FE, 0xB4D4, 0xB4DE, 0xB4F7, 0xB5A5, 0xB5CB,
    0xB5D2, 0xB5D4, 0xB5F3, 0xB6A1, 0xB6AD, 0xB6C5, 0xB6CE, 0xB7AE, 0xB7B6, 0xB7BD, 0xB7BF, 0xB7D1, 0xB7E1, 0xB7EB,
    0xB7EF, 0xB7FB, 0xB8B5, 0xB8CA, 0xB8DF, 0xB8F0, 0xB8FD, 0xB9A2, 0xB9A8, 0xB9AC, 0xB9AE, 0xB9BC, 0xB9C5, 0xB9C8,
    0xB9CB, 0xB9D8, 0xB9DC, 0xB9F0, 0xB9F9, 0xBAAB, 0xBABC, 0xBAC2, 0xBACE, 0xBAD8, 0xBAE9, 0xBAEE, 0xBAFA, 0xBBA8,
    0xBBAA, 0xBBB3, 0xBBB8, 0xBBC6, 0xBBF4, 0xBCBB, 0xBCBE, 0xBCCD, 0xBCD6, 0xBCF2, 0xBDAA, 0xBDAD, 0xBDAF, 0xBDB9,
    0xBDE2, 0xBDF0, 0xBDF9, 0xBEA3, 0xBEB0, 0xBFB5, 0xBFC2, 0xBFD7, 0xBFDC, 0xBFE2, 0xC0B5, 0xC0B6, 0xC0C9, 0xC0CD,
    0xC0D6, 0xC0D7, 0xC0E4, 0xC0E8, 0xC0EE, 0xC0F7, 0xC1AC, 0xC1BA, 0xC1CE, 0xC1D6, 0xC1E8, 0xC1F5, 0xC1F8, 0xC1FA,
    0xC2A1, 0xC2A6, 0xC2AB, 0xC2AC, 0xC2B3, 0xC2BD, 0xC2C0, 0xC2DE, 0xC2E6, 0xC2ED, 0xC2F3, 0xC3AB, 0xC3B7, 0xC3C9,
    0xC3CF, 0xC3D7, 0xC3E7, 0xC4AA, 0xC4BD, 0xC4C2, 0xC4C7, 0xC4DF, 0xC4F4, 0xC5A3, 0xC5A5, 0xC5B7, 0xC5CB, 0xC5D3,
    0xC5E1, 0xC5ED, 0xC6DD, 0xC6EB, 0xC7AE, 0xC7C7, 0xC7D8, 0xC7F1, 0xC7F8, 0xC7FA, 0xC7FC, 0xC8C4, 0xC8CE, 0xC8D6,
    0xC8EE, 0xC9A3, 0xC9D0, 0xC9DB, 0xC9EA, 0xC9F2, 0xC9F7, 0xCAA2, 0xCAA9, 0xCAAF, 0xCAB7, 0xCAD9, 0xCAE6, 0xCBCE,
    0xCBD5, 0xCBE5, 0xCBEF, 0xCCB7, 0xCCB8, 0xCCC0, 0xCCC6, 0xCCD5, 0xCCDA, 0xCCEF, 0xCDAF, 0xCDBF, 0xCDC0, 0xCDF2,
    0xCDF4, 0xCDF5, 0xCEA3, 0xCEA4, 0xCEBA, 0xCEC0, 0xCEC2, 0xCEC4, 0xCECC, 0xCED7, 0xCEDA, 0xCEE2, 0xCEE4, 0xCEE9,
    0xCFC4, 0xCFCC, 0xCFEE, 0xCFF4, 0xD0A4, 0xD0BB, 0xD0C1, 0xD0CF, 0xD0DC, 0xD0EC, 0xD0ED, 0xD0FB, 0xD1A6, 0xD1CF,
    0xD1D5, 0xD1D6, 0xD1E0, 0xD1EE, 0xD2A6, 0xD2B6, 0xD2C1, 0xD2D7, 0xD2F3, 0xD2FC, 0xD3A6, 0xD3BA, 0xD3C8, 0xD3CE,
    0xD3DA, 0xD3DD, 0xD3E0, 0xD3E1, 0xD3ED, 0xD3F4, 0xD4AC, 0xD4BD, 0xD4C0, 0xD4C6, 0xD4F8, 0xD5B2, 0xD5C2, 0xD5C5,
    0xD5D4, 0xD5E7, 0xD6A3, 0xD6D3, 0xD6DC, 0xD6EC, 0xD7A3, 0xD7AF, 0xD7BF, 0xD7DE, 0xD7E6, 0xD7F3, 0xD9A1, 0xD9DC,
    0xD9FE, 0xDAC8, 0xDAF7, 0xDAF9, 0xDBA2, 0xDBBA, 0xDDFE, 0xDEC9, 0xE1AF, 0xE3C9, 0xE7D1, 0xE8B3, 0xE8EF, 0xEFF1,
    0xF1BC, 0xF1D2, 0xF1FB, 0xF6C4};

int WholeWindowSpan(const PhraseSearch* s, int length) {
    // The cell number of a span that starts at the window's first character: with a stride of 12,
    // length 3 gives 24.
    return (length - 1) * s->stride;
}

bool CellHasCode(const PhraseCell& cell, uint64_t code) {
    for (int k = 0; k < cell.count; ++k) {
        if (cell.codes[k] == code) return true;
    }
    return false;
}

uint64_t ReadingNumber(const uint8_t* digits, int length) {
    uint64_t v = 0;
    // Digits 1, 0, 2 become 102. A digit must stay below 10, or it would carry into its neighbour
    // and unpack as another reading.
    for (int k = 0; k < length; ++k) v = v * 10 + digits[k];
    return v;
}

// The mean distance of the chosen candidates of characters 0 .. v - 1, less
// the bonus (not below 0).
uint16_t ReducedMean(PhraseSearch* s, const uint8_t* digits, int v, int32_t bonus) {
    // Needs v of at least 1 for the division. Distances 500, 700 and 600 with a bonus of 270
    // average 600 and give 330.
    uint32_t sum = 0;
    for (int t = 0; t < v; ++t) sum += PhraseCellAt(s, t, 1)->distances[digits[t]];
    const int32_t mean = static_cast<int32_t>(sum / static_cast<uint32_t>(v));
    return static_cast<uint16_t>(std::clamp<int32_t>(mean - bonus, 0, 0xFFFF));
}

// Places a one-span path by score (after equal ones) among places 0-4: its
// place, or kNoIndex when it falls off the end.
int PlaceSingleSpanPath(PhraseSearch* s, int span, int entry, int32_t score) {
    int pos = s->pathCount;
    // Worse paths move down one place until the new score fits. Scores 100, 200, 300 with a new
    // 200 put it at place 2, behind its equal; when the list is full the last path drops out.
    while (pos > 0 && s->paths[pos - 1].score > score) {
        if (pos < kPhraseMaxPaths) s->paths[pos] = s->paths[pos - 1];
        --pos;
    }
    if (pos >= kPhraseMaxPaths) return kNoIndex;
    s->paths[pos].score = score;
    s->paths[pos].spanCount = 1;
    s->paths[pos].spans[0] = static_cast<uint16_t>(span);
    s->paths[pos].entries[0] = static_cast<uint16_t>(entry);
    if (s->pathCount < kPhraseMaxPaths) ++s->pathCount;
    return pos;
}

// Puts a one-span path at `place`, moving the paths from there (up to place
// 3) one place on.
void PutPathAt(PhraseSearch* s, int place, int span, int entry, int32_t score) {
    // The place is given by the caller and scores are not compared, so the list may no longer be
    // in score order afterwards. A path already at place 4 is overwritten.
    for (int q = std::min<int>(s->pathCount - 1, 3); q >= place; --q) s->paths[q + 1] = s->paths[q];
    PhrasePath& path = s->paths[place];
    path.score = score;
    path.spanCount = 1;
    path.spans[0] = static_cast<uint16_t>(span);
    path.entries[0] = static_cast<uint16_t>(entry);
    if (s->pathCount < kPhraseMaxPaths) ++s->pathCount;
}

// Stores a reading at place min(count, 9) of the cell; returns the place.
int StoreReading(PhraseCell* cell, uint64_t code, uint16_t distance) {
    // A full cell gives up its last reading to the new one, so callers must use the returned place
    // instead of assuming that the cell grew.
    const int place = std::min<int>(cell->count, kPhraseCellEntries - 1);
    cell->codes[place] = code;
    cell->distances[place] = distance;
    if (cell->count < kPhraseCellEntries) ++cell->count;
    return place;
}

// A search of its own over line characters from..to of the main search's
// line; false when the range is empty or cannot be set up.
struct SubSearch {
    PhraseSearch search;
    bool ready = false;
    SubSearch(const PhraseSearch* main, int from, int to) {
        // Leaving here keeps ready false, but the destructor still runs and passes the untouched
        // search to FreePhraseSearch.
        if (from > to) return;
        search.first = static_cast<int16_t>(from);
        search.last = static_cast<int16_t>(to);
        // The window fields must be set before initialising, which reads them.
        search.rangeMode = 0;
        if (InitPhraseSearch(&search, main->image, main->line, main->codeType, main->flow) == 0) return;
        BuildPhrasePaths(&search);
        ready = true;
    }
    ~SubSearch() { FreePhraseSearch(&search); }
    // A copy would make two destructors free the same search.
    SubSearch(const SubSearch&) = delete;
    SubSearch& operator=(const SubSearch&) = delete;

    // Meaningful only when the path exists, so callers check pathCount first.
    int FirstSpanLength(int path = 0) const { return search.paths[path].spans[0] / search.stride + 1; }
    // The chosen candidate's code of a single-character first span.
    uint16_t FirstSpanCode(int path = 0) const {
        const PhraseCell& cell = search.cells[search.paths[path].spans[0]];
        return static_cast<uint16_t>(cell.codes[search.paths[path].entries[0]]);
    }
    // The digits of the first span's choice.
    int FirstSpanDigits(uint8_t* digits) {
        // The unpacked choice can cover the whole path, so it goes into a buffer of full window
        // size before the first span's digits are copied out.
        uint8_t all[kPhraseMaxWindow];
        PathChoiceDigits(&search, search.paths[0], all);
        const int length = FirstSpanLength();
        std::copy(all, all + length, digits);
        return length;
    }
};

}  // namespace

void AddKoreanWordPaths(PhraseSearch* s) {
    const int n = s->n;
    if (s->codeType != 4 || n <= 1 || n > s->maxLength) return;
    const int whole = WholeWindowSpan(s, n);
    // Nothing to add when the best path already covers the window as one phrase.
    if (s->pathCount > 0 && s->paths[0].spans[0] == whole) return;
    int limit[kPhraseMaxWindow];
    uint8_t index[kPhraseMaxWindow] = {};
    for (int m = 0; m < n; ++m) {
        // Trying at most two candidates per character limits the work to 2 to the power n
        // combinations, 4096 for 12 characters. A character without candidates ends the attempt,
        // as no whole word can be formed.
        limit[m] = std::min<int>(2, PhraseCellAt(s, m, 1)->count);
        if (limit[m] == 0) return;
    }
    PhraseCell* cell = &s->cells[whole];
    // For three characters the bonus is 270, for four 480, so longer words gain more per
    // character.
    const int32_t bonus = 30 * n * n;
    uint16_t word[kPhraseMaxWindow + 1];
    uint16_t scratch[256];
    for (;;) {
        for (int m = 0; m < n; ++m) word[m] = static_cast<uint16_t>(PhraseCellAt(s, m, 1)->codes[index[m]]);
        word[n] = 0;
        // A result of 0 from either check accepts the word; the second is asked only when the
        // first does not give 0.
        if (StripKoreanAffix(4, word, scratch) == 0 || CheckKoreanCompound(4, word, scratch) == 0) {
            const uint64_t v = ReadingNumber(index, n);
            const uint16_t d = ReducedMean(s, index, n, bonus);
            if (!CellHasCode(*cell, v) && cell->count < kPhraseCellEntries) {
                // The entry number is the place the reading will take, so the path is placed
                // before the cell grows. If the path finds no place, the reading is not stored.
                if (PlaceSingleSpanPath(s, whole, cell->count, static_cast<int32_t>(d) * n) >= 0) {
                    cell->codes[cell->count] = v;
                    cell->distances[cell->count] = d;
                    ++cell->count;
                    if (cell->count == kPhraseCellEntries) return;
                }
            }
        }
        // Counts through the combinations with the last character changing fastest: for two
        // characters 00, 01, 10, 11. A carry past the first character ends the search.
        int q = n - 1;
        while (q >= 0 && ++index[q] >= limit[q]) index[q--] = 0;
        if (q < 0) return;
    }
}

void CollapsePathsToRange(PhraseSearch* s) {
    const int n = s->n;
    if (s->rangeMode == 0 || n > s->maxLength) return;
    const int whole = WholeWindowSpan(s, n);
    PhraseCell* cell = &s->cells[whole];
    // Without a free place in the whole-window cell the paths stay as they are.
    if (cell->count >= kPhraseCellEntries) return;
    const int32_t bonus = n * n * (s->codeType == 32 ? 10 : 30);
    int p = 0;
    while (p < s->pathCount) {
        PhrasePath& path = s->paths[p];
        // Paths that already span the window keep their score and entry.
        if (path.spans[0] == whole) {
            ++p;
            continue;
        }
        uint8_t digits[kPhraseMaxWindow];
        PathChoiceDigits(s, path, digits);
        const uint64_t v = ReadingNumber(digits, n);
        const uint16_t d = ReducedMean(s, digits, n, bonus);
        // Two paths can divide the window differently yet choose the same candidates, such as 2 +
        // 2 and 1 + 3 characters. They give the same number, so the later one is removed, and p
        // stays put because the next path has moved into its place.
        if (CellHasCode(*cell, v)) {
            std::copy(s->paths + p + 1, s->paths + s->pathCount, s->paths + p);
            --s->pathCount;
            continue;
        }
        cell->codes[cell->count] = v;
        cell->distances[cell->count] = d;
        ++cell->count;
        // The score is replaced but the path keeps its place, so the earlier ranking decides the
        // output order.
        path.score = static_cast<int32_t>(d) * n;
        path.spanCount = 1;
        path.spans[0] = static_cast<uint16_t>(whole);
        path.entries[0] = static_cast<uint16_t>(cell->count - 1);
        // Once the cell is full, the remaining paths keep their original spans.
        if (cell->count == kPhraseCellEntries) return;
        ++p;
    }
}

int IsCommonSurname(uint16_t code, int gb) {
    const uint16_t* list = gb != 0 ? kSimplified : kTraditional;
    // The code arrives with its lead byte in the low half, so 0x42A4 is turned into 0xA442, the
    // first entry of the Big5 table.
    const auto key = static_cast<uint16_t>((code & 0xFF) << 8 | code >> 8);
    int low = 0;
    int high = 269;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (list[mid] == key) return 1;
        if (list[mid] < key) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return 0;
}

int ApplySurnameRule(PhraseSearch* s) {
    const int n = s->n;
    // Applies to a single-point Chinese window whose best path starts with one character; a span
    // number below the stride means length 1.
    if (s->rangeMode != 0 || (s->codeType != 1 && s->codeType != 2) || s->pathCount < 1 ||
        s->paths[0].spans[0] >= s->stride || n < 2) {
        return 0;
    }
    const int f = s->first;
    const int last = s->last;
    LayoutNode* node = s->line->child;
    for (int k = 0; k < f && node != nullptr; ++k) node = node->next;
    // Tested on the line node's first candidate, since the surname tables hold Big5 and GB codes.
    if (node == nullptr || node->cand.count == 0 || IsCommonSurname(node->cand.codes[0], s->codeType == 2) == 0) {
        return 0;
    }
    {
        SubSearch a(s, f + 1, std::min(f + 12, last));
        if (a.ready) {
            for (int p = 0; p < a.search.pathCount; ++p) {
                // A phrase of three or more characters right after the surname, on any path,
                // suggests ordinary text, so the rule gives way.
                if (a.FirstSpanLength(p) >= 3) return 0;
            }
        }
    }
    // The name takes one or two characters after the surname. Two-character windows give one and
    // three-character windows two; longer windows take the second only if the best path from that
    // character starts with a single character and not a phrase.
    int e = f + 1;
    if (n == 3) e = f + 2;
    if (n >= 4) {
        SubSearch b(s, f + 2, std::min(f + 13, last));
        if (b.ready && b.search.pathCount > 0 && b.FirstSpanLength() == 1) e = f + 2;
    }
    // The name is cut before the first character outside the phrase scripts: with f 5 and e 7, one
    // at position 6 + 1 leaves e at 6, and one right after the surname leaves nothing to add.
    for (int t = 1; t <= e - f; ++t) {
        if (IsOutsidePhraseScripts(static_cast<uint16_t>(PhraseCellAt(s, t, 1)->codes[0])) != 0) {
            e = f + t - 1;
            break;
        }
    }
    if (e == f) return 0;
    SubSearch c(s, f + 1, e);
    if (!c.ready) return 0;
    const int v = e - f + 1;
    const int span = WholeWindowSpan(s, v);
    PhraseCell* name = &s->cells[span];
    const int32_t bonus = 30 * v * v;
    for (int i = 0; i < c.search.pathCount; ++i) {
        // Digit 0 stays zero, which selects the surname's top candidate; the nested search fills
        // in the rest. Choices 2 and 1 after it are stored as 21 and read back as 0, 2, 1.
        uint8_t digits[kPhraseMaxWindow] = {};
        PathChoiceDigits(&c.search, c.search.paths[i], digits + 1);
        const uint16_t d = ReducedMean(s, digits, v, bonus);
        const int place = StoreReading(name, ReadingNumber(digits, v), d);
        // Using i as the place keeps the nested search's order and puts all its names ahead of the
        // earlier paths.
        PutPathAt(s, i, span, place, static_cast<int32_t>(d) * v);
    }
    return 1;
}

void AddNextWordPath(PhraseSearch* s) {
    if (s->rangeMode != 0 || s->codeType == 4 || s->pathCount < 1 || s->n < 2) return;
    const PhrasePath& head = s->paths[0];
    const int len1 = head.spans[0] / s->stride + 1;
    // A first phrase of more than three characters is left without an extension.
    if (len1 > 3) return;
    uint8_t digits[kPhraseMaxWindow] = {};
    {
        uint8_t all[kPhraseMaxWindow];
        PathChoiceDigits(s, head, all);
        std::copy(all, all + len1, digits);
    }
    if (len1 == 1) {
        const PhraseCell& cell = s->cells[head.spans[0]];
        // A lone symbol or other character outside the scripts is not joined to what follows.
        if (IsOutsidePhraseScripts(static_cast<uint16_t>(cell.codes[head.entries[0]])) != 0) return;
    }
    const int f = s->first;
    const int M = s->maxLength;
    const int last = s->last;
    int t = 0;
    {
        // The nested search starts right after the first phrase. Its digits index the candidates
        // of the same line characters, so they can be appended to the first phrase's digits.
        SubSearch next(s, f + len1, std::min(f + len1 + M - 1, last));
        if (!next.ready || next.search.pathCount == 0) return;
        const int len2 = next.FirstSpanLength();
        if (len2 == 1) {
            if (IsOutsidePhraseScripts(next.FirstSpanCode()) != 0) return;
            digits[len1] = static_cast<uint8_t>(next.search.paths[0].entries[0]);
            t = 1;
        } else {
            t = next.FirstSpanDigits(digits + len1);
        }
        // Two single characters in a row are still a short reading, so a third search looks one
        // step further. A single character there gives t 2; a phrase of two gives t 3 and a joined
        // length of 4.
        if (len2 == 1 && len1 == 1) {
            SubSearch after(s, f + 2, std::min(f + 2 + M - 1, last));
            if (after.ready && after.search.pathCount > 0) {
                const int len3 = after.FirstSpanLength();
                if (len3 == 1) {
                    if (IsOutsidePhraseScripts(after.FirstSpanCode()) == 0) {
                        digits[2] = static_cast<uint8_t>(after.search.paths[0].entries[0]);
                        t = 2;
                    }
                } else {
                    t = after.FirstSpanDigits(digits + 2) + 1;
                }
            }
        }
    }
    const int v = len1 + t;
    // The joined reading must fit both the longest allowed phrase and the window, because its cell
    // and the distances summed below are taken from the main search.
    if (v > M || v > s->n) return;
    const int span = WholeWindowSpan(s, v);
    const int32_t bonus = v * v * (s->codeType == 32 ? 10 : 30);
    const uint16_t d = ReducedMean(s, digits, v, bonus);
    const int place = StoreReading(&s->cells[span], ReadingNumber(digits, v), d);
    // Place 1 keeps the original best path first and offers the joined reading as the second
    // choice.
    PutPathAt(s, 1, span, place, static_cast<int32_t>(d) * v);
}

}  // namespace engine
