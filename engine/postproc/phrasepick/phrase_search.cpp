/*
 * Turns a window of recognised characters into at most five ranked segmentations. InitPhraseSearch
 * must run first: it sizes one zeroed block for the window and points the arrays of PhraseSearch
 * into it. BuildPhrasePaths then drives the rest in a fixed order: the lattice is filled, the path
 * table sums the best cell scores, the cheapest segmentations are traced back, and each is
 * expanded into concrete readings. Every stage reads what the one before left in the shared
 * PhraseSearch, so none can be moved or skipped. PathChoiceDigits turns a finished path back into
 * one candidate index per character.
 */
#include "postproc/phrasepick/phrase_search.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/code_table.h"
#include "postproc/baseform/japanese_form.h"
#include "postproc/baseform/proto_string.h"
#include "postproc/baseform/prototype_word.h"
#include "postproc/phrase/phrase_dictionary.h"
#include "postproc/stardict/stardict.h"

namespace engine {
namespace {

constexpr uint16_t kMaxCandidateDistance = 2500;
// A cell state below this value means the cell is still to be filled. The block starts zeroed, so
// that holds for every cell at first.
constexpr int kCellFilled = 2;
// Longest span text: 20 characters of up to 10 codes each.
constexpr int kSpanTextUnits = 256;

uint64_t Power10(int e) {
    uint64_t v = 1;
    while (e-- > 0) v *= 10;
    return v;
}

// Compares the full stored value, so for a multi-character cell this asks whether the same reading
// number is already listed.
bool HasCode(const PhraseCell& cell, uint64_t code) {
    for (int k = 0; k < cell.count; ++k) {
        if (cell.codes[k] == code) return true;
    }
    return false;
}

// Leaves old codes and distances in place; count is what makes them invalid. The best value of
// kPhraseNoReading keeps the span out of the path table.
void ResetCell(PhraseCell* cell) {
    cell->count = 0;
    cell->best = kPhraseNoReading;
}

// One character with no candidate inside the phrase scripts rules out the whole span. A character
// without candidates counts as such, because allOutside starts at 1 and only a candidate can clear
// it.
bool SpanHasForeignCharacter(PhraseSearch* s, int start, int length) {
    for (int m = 0; m < length; ++m) {
        if (PhraseCellAt(s, start + m, 1)->allOutside == 1) return true;
    }
    return false;
}

// Takes the same amount off each distance and stops at 0, so the ascending order survives and
// entry 0 stays the best. With a bonus of 120, distances 100 and 400 become 0 and 280. An empty
// cell keeps kPhraseNoReading as its best.
void ApplyLengthBonus(PhraseCell* cell, int32_t bonus) {
    if (cell->count == 0) return;
    for (int k = 0; k < cell->count; ++k) {
        cell->distances[k] = cell->distances[k] < bonus ? 0 : static_cast<uint16_t>(cell->distances[k] - bonus);
    }
    cell->best = cell->distances[0];
}

// Matches the characters after the first of a dictionary word against the
// candidates of the span's cells; true with the reading and its mean.
template <typename UnitAt>
bool MatchFollowing(PhraseSearch* s, int start, int length, int j, UnitAt unitAt, uint64_t* reading, uint16_t* mean) {
    uint32_t sum = PhraseCellAt(s, start, 1)->distances[j];
    // The reading starts with the head's candidate index and gains one decimal digit per
    // character. Head candidate 1 followed by candidates 0 and 2 gives 102. Cells hold at most 10
    // candidates, so an index always fits one digit.
    uint64_t v = static_cast<uint64_t>(j);
    for (int m = 1; m < length; ++m) {
        const PhraseCell* cell = PhraseCellAt(s, start + m, 1);
        const uint16_t target = unitAt(m - 1);
        int chosen = -1;
        for (int k = 0; k < cell->count; ++k) {
            // Stops at the first distant candidate instead of skipping it, which relies on the
            // candidates being in ascending order of distance.
            if (cell->distances[k] > kMaxCandidateDistance) break;
            if ((cell->codes[k] & 0xFFFF) == target) {
                chosen = k;
                break;
            }
        }
        if (chosen < 0) return false;
        sum += cell->distances[chosen];
        v = v * 10 + static_cast<uint64_t>(chosen);
    }
    *reading = v;
    *mean = static_cast<uint16_t>(sum / static_cast<uint32_t>(length));
    return true;
}

// Inserts the reading of a dictionary word whose first character is
// candidate j of the span's first cell, when its other characters match.
template <typename UnitAt>
void AddMatchingReading(PhraseSearch* s, int start, int length, int j, UnitAt unitAt, PhraseCell* cell) {
    uint64_t reading = 0;
    uint16_t mean = 0;
    if (MatchFollowing(s, start, length, j, unitAt, &reading, &mean)) {
        InsertReading(cell->codes, cell->distances, &cell->count, reading, mean);
    }
}

// Calls visit(j, u) for the candidates of the span's first character that
// can start a dictionary word: inside the phrase scripts, and up to the first
// one beyond the distance limit.
template <typename Visit>
void ForEachHeadCandidate(PhraseSearch* s, int start, Visit visit) {
    const PhraseCell* head = PhraseCellAt(s, start, 1);
    for (int j = 0; j < head->count; ++j) {
        const auto u = static_cast<uint16_t>(head->codes[j]);
        // Characters outside the scripts are skipped before the distance test, so a distant Latin
        // letter or punctuation mark does not end the loop.
        if (u <= 0x7F || IsOutsidePhraseScripts(u)) continue;
        if (head->distances[j] > kMaxCandidateDistance) break;
        visit(j, u);
    }
}

// Conjugated Japanese words: an ideograph stem followed by hiragana is
// checked through the dictionary-form rules over the first three candidates
// of each character.
void ApplyJapaneseRule(PhraseSearch* s, int i, int L, PhraseCell* cell) {
    if (s->codeType != 3 || L < 2) return;
    const uint16_t p = i > 0 ? static_cast<uint16_t>(PhraseCellAt(s, i - 1, 1)->codes[0]) : 0;
    const uint16_t c0 = static_cast<uint16_t>(PhraseCellAt(s, i, 1)->codes[0]);
    const uint16_t c1 = static_cast<uint16_t>(PhraseCellAt(s, i + 1, 1)->codes[0]);
    const uint16_t c2 = L >= 3 ? static_cast<uint16_t>(PhraseCellAt(s, i + 2, 1)->codes[0]) : 0;
    // The span must begin with an ideograph that no other ideograph precedes, judged by the first
    // candidates. Otherwise it would start in the middle of a compound.
    if (IsCjkIdeograph(p) || !IsCjkIdeograph(c0)) return;
    // Hiragana must follow directly, or after a second ideograph when the span has at least three
    // characters.
    if (!(IsHiragana(c1) || (L > 2 && IsCjkIdeograph(c1) && IsHiragana(c2)))) return;

    int limit[kPhraseMaxWindow];
    int index[kPhraseMaxWindow] = {};
    for (int m = 0; m < L; ++m) {
        limit[m] = std::min<int>(3, PhraseCellAt(s, i + m, 1)->count);
        if (limit[m] == 0) return;
    }
    uint64_t codes[kPhraseCellEntries];
    uint16_t distances[kPhraseCellEntries];
    uint16_t count = 0;
    uint16_t word[kPhraseMaxWindow + 1];
    uint16_t scratch[kSpanTextUnits];
    // Steps the index array like an odometer: position q goes up by one, and on reaching its limit
    // returns to 0 and carries to the left. False means that all combinations are used up.
    auto advance = [&](int q) {
        for (;;) {
            if (q < 0) return false;
            if (++index[q] < limit[q]) return true;
            index[q] = 0;
            --q;
        }
    };
    for (;;) {
        uint32_t sum = 0;
        uint64_t v = 0;
        for (int m = 0; m < L; ++m) {
            const PhraseCell* c = PhraseCellAt(s, i + m, 1);
            word[m] = static_cast<uint16_t>(c->codes[index[m]]);
            sum += c->distances[index[m]];
            v = v * 10 + static_cast<uint64_t>(index[m]);
        }
        word[L] = 0;
        // The result steers the enumeration: 0 accepts the word, a negative value ends the search,
        // and a positive value is taken as the number of leading characters to move on from.
        const int r = DeriveJapaneseDictionaryForm(s->codeType, word, scratch);
        if (r == 0 && !HasCode(*cell, v)) {
            InsertReading(codes, distances, &count, v, static_cast<uint16_t>(sum / static_cast<uint32_t>(L)));
        }
        if (r < 0) break;
        // With a positive result, combinations that differ only after the first r characters are
        // skipped. For L = 3, r = 2 and indexes 0,1,1, the last index is cleared and the second
        // advanced, giving 0,2,0. With 0 only the last position advances.
        const int at = std::min(r == 0 ? L : r, L);
        for (int m = at; m < L; ++m) index[m] = 0;
        if (!advance(at - 1)) break;
    }
    // Several derived readings are too ambiguous to keep as they are, so the two-character cell at
    // the same start thins them out. A single derived reading skips this step.
    if (count > 1) {
        bool agreed = false;
        // This cell must be matched before longer spans from the same start, which the rising
        // length loop in FillPhraseCells ensures. For L = 2 it is the lattice cell of this very
        // span, already holding its dictionary readings.
        const PhraseCell* pair = PhraseCellAt(s, i, 2);
        if (L > 2 && pair->count > 0) {
            uint16_t kept = 0;
            for (int k = 0; k < count; ++k) {
                // Dividing drops all but the first two digits: for L = 4, reading 1023 / 100 gives
                // 10, which must be a reading of the pair cell.
                if (!HasCode(*pair, codes[k] / Power10(L - 2))) continue;
                codes[kept] = codes[k];
                distances[kept++] = distances[k];
            }
            agreed = kept > 0;
            if (agreed) count = kept;
        }
        if (!agreed) {
            // When no derived reading agrees with the pair, a pair reading made of the first three
            // candidates of both characters, such as 21 but not 30, discards them all. Without
            // one, only the closest derived reading stays.
            bool goodPair = false;
            for (int k = 0; k < pair->count; ++k)
                goodPair = goodPair || (pair->codes[k] / 10 < 3 && pair->codes[k] % 10 < 3);
            if (goodPair) count = 0;
            if (count > 1) count = 1;
        }
    }
    for (int k = 0; k < count; ++k) InsertReading(cell->codes, cell->distances, &cell->count, codes[k], distances[k]);
}

// The dictionary readings of a span without the length bonus.
void AddDictionaryReadings(PhraseSearch* s, const PhraseDictionary* dictionary, int i, int L, PhraseCell* cell) {
    ForEachHeadCandidate(s, i, [&](int j, uint16_t u) {
        const uint8_t* record = nullptr;
        const uint8_t* end = nullptr;
        if (!FindPhraseRun(dictionary, u, &record, &end)) return;
        for (; record < end; record += record[0] + 1) {
            // The first byte of a record is the byte length of the characters after the head, two
            // bytes each. A three-character word therefore has 4 here, and the record takes 5
            // bytes in all.
            if (record[0] != 2 * (L - 1)) continue;
            AddMatchingReading(
                s, i, L, j, [record](int m) { return PhraseRecordChar(record, m); }, cell);
        }
    });
}

int MatchPhraseCellCJK(PhraseSearch* s, int i, int L, PhraseCell* cell) {
    ResetCell(cell);
    if (SpanHasForeignCharacter(s, i, L)) return 0;
    AddDictionaryReadings(s, &EnginePhraseDictionary(), i, L, cell);
    ApplyJapaneseRule(s, i, L, cell);
    // The bonus grows with the square of the length, so longer words win over shorter ones at
    // similar distances: 120 for two characters, 270 for three. It comes last, once all readings
    // are compared on their plain means.
    ApplyLengthBonus(cell, 30 * L * L);
    return 1;
}

int MatchPhraseCellStarDict(PhraseSearch* s, int i, int L, PhraseCell* cell) {
    ResetCell(cell);
    if (s->codeType > 4 || L == 1 || SpanHasForeignCharacter(s, i, L)) return 0;
    const uint8_t* records = nullptr;
    const int32_t count = StarDictBlock(L, &records);
    if (count == 0) return 0;
    // Records of one length have a fixed size, two bytes per character plus 8, so record k can be
    // addressed directly: 14 bytes each for L = 3.
    const int64_t size = 2 * L + 8;
    auto startsWith = [&](int32_t k, uint16_t u) { return StarDictIndexCompare(&u, records + k * size, 1); };
    ForEachHeadCandidate(s, i, [&](int j, uint16_t u) {
        int32_t lo = 0;
        int32_t hi = count - 1;
        int32_t hit = -1;
        while (lo <= hi && hit < 0) {
            const int32_t mid = (lo + hi) >> 1;
            const int c = startsWith(mid, u);
            if (c == 0) hit = mid;
            if (c < 0) hi = mid - 1;
            if (c > 0) lo = mid + 1;
        }
        if (hit < 0) return;
        // The binary search may land anywhere among the records that share this first character,
        // so step back to the first of them before scanning forward.
        int32_t first = hit;
        while (first > 0 && startsWith(first - 1, u) == 0) --first;
        for (int32_t k = first; k < count && startsWith(k, u) == 0; ++k) {
            const uint8_t* record = records + k * size;
            AddMatchingReading(
                s, i, L, j, [record](int m) { return StarDictRecordUnit(record, m + 1); }, cell);
        }
    });
    ApplyJapaneseRule(s, i, L, cell);
    ApplyLengthBonus(cell, 30 * L * L);
    return 1;
}

int MatchPhraseCellThai(PhraseSearch* s, int i, int L, PhraseCell* cell) {
    ResetCell(cell);
    if (SpanHasForeignCharacter(s, i, L)) return 0;
    uint16_t text[kSpanTextUnits + 1];
    int used = 0;
    uint32_t sum = 0;
    for (int m = 0; m < L; ++m) {
        const PhraseCell* c = PhraseCellAt(s, i + m, 1);
        sum += c->distances[0];
        // All codes of a cell go into the text, not just the first: here they are joined as parts
        // of one word instead of being treated as alternatives.
        for (int k = 0; k < c->count && used < kSpanTextUnits; ++k) text[used++] = static_cast<uint16_t>(c->codes[k]);
    }
    text[used] = 0;
    auto lookup = CurrentBaseFormServices().thaiLookupWord;
    if (lookup != nullptr && lookup(text) == 0) {
        cell->count = 1;
        // Reading 0 stands for candidate index 0 at each position, the only reading a Thai span
        // can have.
        cell->codes[0] = 0;
        cell->distances[0] = static_cast<uint16_t>(std::min<uint32_t>(sum / static_cast<uint32_t>(L), 0xFFFF));
    }
    ApplyLengthBonus(cell, 10 * L * L);
    return 1;
}

// Keeps the 5 smallest scores below kPhraseNoReading, ascending, later equal
// scores after earlier ones.
void InsertTableEntry(PathTableCell* cell, int32_t score, int l, int e) {
    // Also drops spans without a reading, whose score is at least twice kPhraseNoReading.
    if (score >= kPhraseNoReading) return;
    int pos = cell->count;
    while (pos > 0 && cell->entries[pos - 1].score > score) {
        if (pos < kPhraseTableEntries) cell->entries[pos] = cell->entries[pos - 1];
        --pos;
    }
    if (pos >= kPhraseTableEntries) return;
    cell->entries[pos] = {score, static_cast<uint16_t>(l), static_cast<uint16_t>(e)};
    if (cell->count < kPhraseTableEntries) ++cell->count;
}

// Row j holds segmentations with exactly j multi-character spans, and column k those that end at
// character k.
PathTableCell* TableAt(PhraseSearch* s, int j, int k) {
    return &s->pathTable[j * s->tableStride + k];
}

int TableRows(int n) {
    // Each multi-character span needs two characters, so there are n / 2 + 1 rows: 3 for n = 4 and
    // also for n = 5.
    return n - (n - 1) / 2;
}

}  // namespace

int RankPhrasePaths(PhraseSearch* s) {
    const int n = s->n;
    int count = 0;
    for (int j = 0; j < TableRows(n); ++j) {
        // Only the last column covers the whole window, so the finished segmentations of each row
        // compete here.
        const PathTableCell* cell = TableAt(s, j, n - 1);
        for (int e = 0; e < cell->count; ++e) {
            const int32_t score = cell->entries[e].score;
            int pos = count;
            while (pos > 0 && s->ranked[pos - 1].score > score) {
                if (pos < kPhraseMaxRanked) {
                    s->ranked[pos].row = s->ranked[pos - 1].row;
                    s->ranked[pos].entry = s->ranked[pos - 1].entry;
                    s->ranked[pos].score = s->ranked[pos - 1].score;
                }
                --pos;
            }
            if (pos >= kPhraseMaxRanked) continue;
            s->ranked[pos].row = static_cast<uint16_t>(j);
            s->ranked[pos].entry = static_cast<uint16_t>(e);
            s->ranked[pos].score = score;
            if (count < kPhraseMaxRanked) ++count;
        }
    }
    for (int r = 0; r < count; ++r) {
        RankedPath& path = s->ranked[r];
        int j = path.row;
        int e = path.entry;
        int k = n - 1;
        int spans = 0;
        // Walks back from the last character. Each table entry gives the length of its last span
        // and which entry of the predecessor cell it extends, and a multi-character span moves one
        // row up.
        while (k >= 0 && j >= 0 && spans < kPhraseMaxWindow) {
            const PathTableEntry& entry = TableAt(s, j, k)->entries[e];
            const int l = entry.l;
            // Packs start and length into a lattice index. With stride 8, k = 4 and l = 2, the
            // span starts at 2, has length 3 and gets index 18.
            path.spans[spans++] = static_cast<uint16_t>((k - l) + l * s->stride);
            e = entry.e;
            if (l >= 1) --j;
            k -= l + 1;
        }
        std::reverse(path.spans, path.spans + spans);
        path.spanCount = static_cast<uint16_t>(spans);
    }
    return count;
}

namespace {

int SpanLength(const PhraseSearch* s, uint16_t span) {
    // Undoes the packing: with stride 8, index 18 gives 18 / 8 + 1 = 3 characters.
    return span / s->stride + 1;
}

// The 3 best entry choices of a segmentation, in the order a full
// enumeration (last span fastest) would keep them. Each span adds an
// independent term, so a beam of 3 partial choices per span gives the same
// result without enumerating every combination.
int ChooseCandidates(PhraseSearch* s, const RankedPath& path, CandidateChoice* out) {
    CandidateChoice beam[kPhraseMaxChoices];
    CandidateChoice next[kPhraseMaxChoices * kPhraseCellEntries];
    int beamCount = 1;
    beam[0].score = 0;
    beam[0].spanCount = 0;
    for (int sp = 0; sp < path.spanCount; ++sp) {
        const int length = SpanLength(s, path.spans[sp]);
        const PhraseCell& cell = s->cells[path.spans[sp]];
        // Single characters contribute their first candidate only, so alternatives come from
        // multi-character readings alone.
        const int limit = length == 1 ? 1 : cell.count;
        int nextCount = 0;
        for (int b = 0; b < beamCount; ++b) {
            for (int e = 0; e < limit; ++e) {
                const uint16_t distance = length == 1 && cell.count == 0 ? 0 : cell.distances[e];
                CandidateChoice& c = next[nextCount++];
                c = beam[b];
                // Weights the mean by the span length, as BuildPathTable does, so scores stay
                // comparable between different segmentations.
                c.score += length * distance;
                c.entries[c.spanCount++] = static_cast<uint16_t>(e);
            }
        }
        // Already in enumeration order: a stable sort by score keeps ties so.
        std::stable_sort(next, next + nextCount,
                         [](const CandidateChoice& a, const CandidateChoice& b) { return a.score < b.score; });
        beamCount = std::min(nextCount, kPhraseMaxChoices);
        std::copy(next, next + beamCount, beam);
        if (beamCount == 0) return 0;
    }
    std::copy(beam, beam + beamCount, out);
    return beamCount;
}

}  // namespace

int IsOutsidePhraseScripts(uint16_t u) {
    // U+3005, the ideograph repetition mark, is listed by itself because it lies outside the other
    // ranges.
    const bool inside = (u >= 0x4E00 && u <= 0x9FA5) || (u >= 0x3041 && u <= 0x30FA) || u == 0x3005 ||
                        (u >= 0xAC00 && u <= 0xD7AE) || (u >= 0x33D6 && u <= 0x4DFF) || (u >= 0x9FA6 && u <= 0x9FB3) ||
                        (u >= 0xE000 && u <= 0xF7EE) || (u >= 0x0E01 && u <= 0x0E5B);
    return inside ? 0 : 1;
}

void InsertReading(uint64_t* codes, uint16_t* distances, uint16_t* count, uint64_t code, uint16_t distance) {
    int pos = *count;
    // The strict comparison leaves equal distances in insertion order. Duplicate codes are not
    // checked for here; ApplyJapaneseRule does that with HasCode.
    while (pos > 0 && distance < distances[pos - 1]) {
        if (pos < kPhraseCellEntries) {
            codes[pos] = codes[pos - 1];
            distances[pos] = distances[pos - 1];
        }
        --pos;
    }
    if (pos >= kPhraseCellEntries) return;
    codes[pos] = code;
    distances[pos] = distance;
    if (*count < kPhraseCellEntries) ++*count;
}

// Reads first and last, which must be set beforehand. A failure leaves the search unchanged. A
// block from an earlier call must be released first, since its pointer is overwritten.
int InitPhraseSearch(PhraseSearch* s, const BITMAPPTR* image, LayoutNode* line, int16_t codeType, int32_t flow) {
    const int n = s->last - s->first + 1;
    if (n <= 0 || n >= kPhraseMaxWindow || line == nullptr) return 0;
    const int M = codeType <= 4 ? 12 : 20;
    // Rounds the window up to a multiple of four, so n = 5 gives a stride of 8 and H = 5 table
    // rows, at least as many as TableRows(n) needs.
    const int S = (n + 3) / 4 * 4;
    const int H = S - (S - 1) / 2;
    const size_t cells = static_cast<size_t>(S) * M;
    // The last term leaves room for the four alignment steps below.
    const size_t bytes = cells * sizeof(PhraseCell) + cells * sizeof(uint16_t) + 13 * sizeof(PhrasePath) +
                         static_cast<size_t>(S) * H * sizeof(PathTableCell) + kPhraseMaxRanked * sizeof(RankedPath) +
                         4 * alignof(std::max_align_t);
    auto* block = static_cast<uint8_t*>(std::calloc(1, bytes));
    if (block == nullptr) return 0;
    auto align = [](size_t at) {
        return (at + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    };
    size_t at = 0;
    s->cells = reinterpret_cast<PhraseCell*>(block);
    at = align(at + cells * sizeof(PhraseCell));
    s->cellState = reinterpret_cast<uint16_t*>(block + at);
    at = align(at + cells * sizeof(uint16_t));
    s->paths = reinterpret_cast<PhrasePath*>(block + at);
    at = align(at + 13 * sizeof(PhrasePath));
    s->pathTable = reinterpret_cast<PathTableCell*>(block + at);
    at = align(at + static_cast<size_t>(S) * H * sizeof(PathTableCell));
    s->ranked = reinterpret_cast<RankedPath*>(block + at);
    s->line = line;
    s->image = image;
    s->codeType = codeType;
    s->flow = flow;
    s->n = static_cast<int16_t>(n);
    s->stride = static_cast<int16_t>(S);
    s->tableStride = static_cast<int16_t>(S);
    s->maxLength = static_cast<int16_t>(M);
    s->rankedCount = 0;
    s->pathCount = 0;
    return 1;
}

void FreePhraseSearch(PhraseSearch* s) {
    // The cells sit at the start of the block, so this releases the other arrays too. Freeing a
    // null pointer does nothing.
    std::free(s->cells);
    s->cells = nullptr;
    s->paths = nullptr;
    s->pathTable = nullptr;
    s->ranked = nullptr;
    s->cellState = nullptr;
}

void FillPhraseCells(PhraseSearch* s) {
    const int n = s->n;
    const int M = s->maxLength;
    LayoutNode* node = s->line->child;
    for (int k = 0; k < s->first && node != nullptr; ++k) node = node->next;
    for (int i = 0; i < n && node != nullptr; ++i, node = node->next) {
        PhraseCell* cell = PhraseCellAt(s, i, 1);
        cell->box = node->box;
        cell->allOutside = 1;
        cell->count = std::min<uint16_t>(node->cand.count, kPhraseCellEntries);
        for (int j = 0; j < cell->count; ++j) {
            const uint16_t u = CodeToUnicode(node->cand.codes[j], s->codeType, 0);
            if (cell->allOutside == 1 && IsOutsidePhraseScripts(u) == 0) cell->allOutside = 0;
            cell->codes[j] = u;
            cell->distances[j] = node->cand.dist[j];
        }
        // Scales only the first Thai distance, the one that the single cell's best and the span
        // means use, and caps it at the 16-bit limit.
        if (s->codeType == 32) cell->distances[0] = static_cast<uint16_t>(std::min(cell->distances[0] * 32, 0xFFFF));
        cell->best = cell->distances[0];
        s->cellState[i] = kCellFilled;
    }
    for (int i = 0; i < n; ++i) {
        // Unless rangeMode is set, words may start only at the first character of the window;
        // later positions get single-character cells.
        const int limit = i == 0 || s->rangeMode != 0 ? M : 1;
        for (int L = 1; L <= limit && i + L - 1 < n; ++L) {
            const int index = i + (L - 1) * s->stride;
            if (s->cellState[index] >= kCellFilled) continue;
            MatchPhraseCell(s, i, L, &s->cells[index]);
            s->cellState[index] = kCellFilled;
        }
        for (int L = 1; L <= M; ++L) {
            const int index = i + (L - 1) * s->stride;
            if (s->cellState[index] >= kCellFilled) continue;
            // Cells that were not matched still need this reset: their zeroed best would otherwise
            // pass for a perfect score in the path table.
            ResetCell(&s->cells[index]);
            s->cellState[index] = kCellFilled;
        }
    }
}

int MatchDictionaryPhraseCell(PhraseSearch* s, const PhraseDictionary* dictionary, int start, int length,
                              PhraseCell* cell) {
    // Comes before the checks so that a refused span is left without readings, not with old ones.
    ResetCell(cell);
    if (length < 2 || SpanHasForeignCharacter(s, start, length)) return 0;
    AddDictionaryReadings(s, dictionary, start, length, cell);
    ApplyLengthBonus(cell, 30 * length * length);
    return 1;
}

int MatchPhraseCell(PhraseSearch* s, int start, int length, PhraseCell* cell) {
    // An open StarDict index takes precedence for every code type. A return of 1 means only that
    // matching was tried; the cell's count tells whether a reading was found.
    if (StarDictIsOpen()) return MatchPhraseCellStarDict(s, start, length, cell);
    if (s->codeType >= 1 && s->codeType <= 4) return MatchPhraseCellCJK(s, start, length, cell);
    if (s->codeType == 32) return MatchPhraseCellThai(s, start, length, cell);
    ResetCell(cell);
    return 0;
}

void BuildPathTable(PhraseSearch* s) {
    const int n = s->n;
    const int M = s->maxLength;
    int32_t sum = 0;
    for (int k = 0; k < n; ++k) {
        // Row 0 cuts the window into single characters. It is stored without a score limit, so a
        // path exists even when no word matches.
        sum += PhraseCellAt(s, k, 1)->best;
        PathTableCell* cell = TableAt(s, 0, k);
        cell->entries[0] = {sum, 0, 0};
        cell->count = 1;
    }
    for (int j = 1; j < TableRows(n); ++j) {
        // Starts at the first column with enough characters for j words: for j = 2 that is k = 3.
        for (int k = 2 * j - 1; k < n; ++k) {
            PathTableCell* cell = TableAt(s, j, k);
            cell->count = 0;
            for (int l = 0; l < M; ++l) {
                for (int e = 0; e < kPhraseTableEntries; ++e) {
                    int64_t score = kPhraseNoReading;
                    if (l == 0) {
                        const PathTableCell* before = TableAt(s, j, k - 1);
                        // In the first column of a row each character belongs to a word, so no
                        // single character can come last.
                        if (k != 2 * j - 1 && e < before->count) {
                            score = before->entries[e].score + static_cast<int64_t>(PhraseCellAt(s, k, 1)->best);
                        }
                    } else if (l <= k - 2 * j + 2) {
                        const int64_t span = static_cast<int64_t>(l + 1) * PhraseCellAt(s, k - l, l + 1)->best;
                        if (k - l == 0) {
                            // A word that starts the window has no predecessor, so it is entered
                            // once instead of once per table entry.
                            if (e == 0) score = span;
                        } else {
                            const PathTableCell* before = TableAt(s, j - 1, k - l - 1);
                            if (e < before->count) score = before->entries[e].score + span;
                        }
                    }
                    if (score < kPhraseNoReading) InsertTableEntry(cell, static_cast<int32_t>(score), l, e);
                }
            }
        }
    }
}

int InsertPhrasePath(PhraseSearch* s, const uint16_t* spans, const uint16_t* entries, int32_t score, int spanCount,
                     int count, int capacity) {
    int pos = count;
    // Later paths with an equal score go after earlier ones, and the worst path drops off a full
    // list. The capacity must fit the space reserved for paths.
    while (pos > 0 && s->paths[pos - 1].score > score) {
        if (pos < capacity) s->paths[pos] = s->paths[pos - 1];
        --pos;
    }
    if (pos >= capacity) return count;
    PhrasePath& path = s->paths[pos];
    path.score = score;
    path.spanCount = static_cast<uint16_t>(spanCount);
    std::copy(spans, spans + spanCount, path.spans);
    std::copy(entries, entries + spanCount, path.entries);
    return count < capacity ? count + 1 : count;
}

int16_t BuildPhrasePaths(PhraseSearch* s) {
    FillPhraseCells(s);
    BuildPathTable(s);
    s->rankedCount = static_cast<int16_t>(RankPhrasePaths(s));
    s->pathCount = 0;
    // Up to 10 segmentations with 3 choices each compete for the 5 places, so several results may
    // share the same cuts and differ only in their readings.
    for (int r = 0; r < s->rankedCount; ++r) {
        RankedPath& path = s->ranked[r];
        path.choiceCount = static_cast<uint16_t>(ChooseCandidates(s, path, path.choices));
        for (int c = 0; c < path.choiceCount; ++c) {
            s->pathCount =
                static_cast<int16_t>(InsertPhrasePath(s, path.spans, path.choices[c].entries, path.choices[c].score,
                                                      path.spanCount, s->pathCount, kPhraseMaxPaths));
        }
    }
    return s->pathCount;
}

int PathChoiceDigits(PhraseSearch* s, const PhrasePath& path, uint8_t* digits) {
    int at = 0;
    for (int sp = 0; sp < path.spanCount; ++sp) {
        const int length = SpanLength(s, path.spans[sp]);
        const PhraseCell& cell = s->cells[path.spans[sp]];
        // A single cell's code is a Unicode value, so the entry index itself is the digit.
        if (length == 1) {
            digits[at++] = static_cast<uint8_t>(path.entries[sp]);
            continue;
        }
        uint64_t v = cell.codes[path.entries[sp]];
        // Unpacks from the last digit and keeps leading zeros: reading 7 of a two-character span
        // becomes 0,7. The digits array needs room for one value per character of the window.
        for (int m = length - 1; m >= 0; --m) {
            digits[at + m] = static_cast<uint8_t>(v % 10);
            v /= 10;
        }
        at += length;
    }
    return at;
}

}  // namespace engine
