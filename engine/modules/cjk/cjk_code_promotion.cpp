/*
 * Reorders the candidates of characters already recognised, using the way the line was split into
 * phrases. Two stages of the same shape run in turn: each walks the line's children, collects
 * listed codes from places two to four in a HitTable, confirms the hits against the spans of the
 * first reading and moves the confirmed codes to the front. The numeral stage comes second and
 * therefore sees first places that the function-word stage may just have changed. Hits refer to
 * characters by index, so the children must keep their order between collecting and promoting.
 */
#include "modules/cjk/cjk_code_promotion.h"

#include <algorithm>
#include <iterator>

#include "modules/cjk/cjk_phrase_step.h"

namespace engine::cjk {

const uint16_t kBig5FunctionWords[kFunctionWordCount] = {0xD9C1, 0x4DA9, 0xBAAA, 0xE4A8, 0x6FAB,
                                                         0xB4A4, 0x4FAC, 0x4AAC, 0xD3A6};
const uint16_t kGbFunctionWords[kFunctionWordCount] = {0xB9BB, 0xCDBA, 0xC4B5, 0xE4C6, 0xB4C8,
                                                       0xD4C8, 0xC7CA, 0xC8BC, 0xF8B6};
// Tested against both characters of a pair: the left one must be in this list and the right one
// must not, so a run of numerals yields no measure-word hits.
const uint16_t kBig5Numerals[20] = {0x40A4, 0x47A4, 0x54A4, 0x7CA5, 0xADA4, 0xBBA4, 0x43A4, 0x4BA4, 0x45A4, 0x51A4,
                                    0xE2A8, 0xD1B0, 0x76B8, 0xEEA5, 0xCAA6, 0x64A4, 0x55B8, 0xF5BB, 0xFCA5, 0x62A5};
const uint16_t kBig5MeasureWords[102] = {
    0xE2A7, 0xBFAD, 0x5DA5, 0x5AAF, 0xBBA5, 0xA7B5, 0xA1B3, 0xC6B1, 0x4CBD, 0xD6AC, 0xC7A4, 0xE5A7, 0x67BD,
    0xF9A4, 0x54AA, 0xEDAC, 0x57A6, 0x6FB5, 0xC0A4, 0xCAAB, 0xB4A5, 0x4DA4, 0x77BA, 0x7CC5, 0x49C2, 0xB7A6,
    0xEFB0, 0xEFB9, 0xA4B6, 0x71AC, 0x79B9, 0xC9B4, 0x4CAD, 0x4FBB, 0x4DAE, 0x59C0, 0x75C5, 0xF3B0, 0xEBBD,
    0xABA9, 0x44AC, 0xF8B1, 0xA5C5, 0xBCAE, 0xCEB9, 0xFEC3, 0xC9B2, 0x43A6, 0x73B3, 0xF8BD, 0xFCBD, 0xD3AD,
    0xDAAE, 0xD1AA, 0xCAB4, 0xFBC1, 0xF4B6, 0xB0B2, 0xE1A4, 0x5BAC, 0xA1A9, 0xA4A8, 0xA1B6, 0xF3A5, 0xBDA7,
    0xE3A8, 0xC1B4, 0x73B8, 0x75AE, 0x63BD, 0xB5B6, 0xE4A4, 0x4BAA, 0xA6B0, 0xE8AE, 0xD8BA, 0xF5B3, 0xBAAD,
    0xF4A7, 0xF9C2, 0x68AB, 0xD5B2, 0x79AE, 0xB8A6, 0x55A5, 0x5CC0, 0x68BC, 0xB4BF, 0xD2A9, 0xB3B7, 0xB6AD,
    0xCBBC, 0xC0A7, 0xECA6, 0xB8A4, 0xFBAD, 0xE3C3, 0xF9AA, 0x7EA6, 0x75A9, 0xD9A9, 0xE5A4};

namespace {

// One character can add up to three hits, and the scan stops only once a finished character has
// brought the count above kStopAfterHits. Three hits plus three more would make six; Add drops the
// sixth.
constexpr int kMaxHits = 5;
constexpr int kStopAfterHits = 3;
// Places 2-4 of a candidate list (0-based 1-3).
constexpr int kLastLookedPlace = 4;

// The position is the 0-based index among the line's children. The code is kept instead of its
// place in the list, because an earlier promotion on the same node may move it.
struct Hit {
    uint16_t position;
    uint16_t code;
    uint8_t confirmed;
};

struct HitTable {
    Hit hits[kMaxHits];
    int count = 0;
    void Add(uint16_t position, uint16_t code) {
        if (count < kMaxHits) hits[count++] = {position, code, 0};
    }
};

template <size_t N>
bool InList(const uint16_t (&list)[N], uint16_t code) {
    return std::find(std::begin(list), std::end(list), code) != std::end(list);
}

// Hits on the same node are applied in order, so the last one ends in front: with candidates A B C
// and confirmed hits B and C, the list becomes B A C and then C A B.
void PromoteConfirmed(const HitTable& table, LayoutNode* line) {
    for (int h = 0; h < table.count; ++h) {
        if (table.hits[h].confirmed == 0) continue;
        LayoutNode* node = line->child;
        for (int k = 0; k < table.hits[h].position && node != nullptr; ++k) node = node->next;
        if (node != nullptr) PromoteCandidateCode(node, table.hits[h].code, 0);
    }
}

}  // namespace

void SwapCandidates(LayoutNode* node, int i, int j) {
    std::swap(node->cand.codes[i], node->cand.codes[j]);
    std::swap(node->cand.dist[i], node->cand.dist[j]);
}

void PromoteCandidateCode(LayoutNode* node, uint16_t code, int index) {
    CandidateList& c = node->cand;
    if (index < 0 || index >= kMaxCandidates) return;
    const int count = std::min<int>(c.count, kMaxCandidates);
    for (int j = 0; j < count; ++j) {
        if (c.codes[j] == code) {
            SwapCandidates(node, j, index);
            return;
        }
    }
    // The shift runs from the back so that no entry is overwritten before it is copied. Inserting
    // X at 0 into codes A B with distances 5 9 gives X A B with distances 5 5 9 and count 3.
    for (int k = kMaxCandidates - 1; k > index; --k) {
        c.codes[k] = c.codes[k - 1];
        c.dist[k] = c.dist[k - 1];
    }
    c.codes[index] = code;
    c.count = static_cast<uint16_t>(std::min(count + 1, kMaxCandidates));
}

int PromoteCandidatesByCodeLists(const PhraseSearch* s, LayoutNode* line, uint16_t flags) {
    if (line == nullptr) return 1;
    // Sorting has to come before the scans, since hit positions are counted along the child list
    // and compared with the positions in the reading.
    if (flags & kPromoteSortFirst) SortChildrenByRightEdge(line, 1);
    const int codeType = flags & 0x7F;
    // Without a reading, segments stays 0, both confirming loops are empty and no candidate moves.
    const PhrasePath* reading = s != nullptr && s->pathCount > 0 ? &s->paths[0] : nullptr;
    const int segments = reading != nullptr ? reading->spanCount : 0;
    const int stride = s != nullptr ? s->stride : 0;

    const uint16_t* words = codeType == 2 ? kGbFunctionWords : kBig5FunctionWords;
    HitTable table;
    uint16_t n = 0;
    for (LayoutNode* c = line->child; c != nullptr; c = c->next, ++n) {
        const int last = std::min<int>(c->cand.count, kLastLookedPlace);
        for (int p = 1; p < last; ++p) {
            if (std::find(words, words + kFunctionWordCount, c->cand.codes[p]) != words + kFunctionWordCount) {
                table.Add(n, c->cand.codes[p]);
            }
        }
        if (table.count > kStopAfterHits) break;
    }
    // A span value below stride is the position of a character read alone; larger values are
    // phrases. With stride 100 and spans 200, 150, 3, 120, a hit at position 3 is confirmed at k =
    // 2. The loop needs a span on each side and starts at 2, so a reading of fewer than four spans
    // confirms nothing.
    for (int h = 0; h < table.count; ++h) {
        for (int k = 2; k + 1 < segments; ++k) {
            if (reading->spans[k] == table.hits[h].position && reading->spans[k - 1] >= stride &&
                reading->spans[k + 1] >= stride) {
                table.hits[h].confirmed = 1;
                break;
            }
        }
    }
    PromoteConfirmed(table, line);
    if (codeType != 1) return 1;

    HitTable measures;
    n = 0;
    for (LayoutNode* c = line->child; c != nullptr; c = c->next, ++n) {
        LayoutNode* next = c->next;
        if (c->cand.count > 0 && next != nullptr && InList(kBig5Numerals, c->cand.codes[0]) && next->cand.count > 0 &&
            !InList(kBig5Numerals, next->cand.codes[0]) && !InList(kBig5MeasureWords, next->cand.codes[0])) {
            const int last = std::min<int>(next->cand.count, kLastLookedPlace);
            for (int p = 1; p < last; ++p) {
                if (InList(kBig5MeasureWords, next->cand.codes[p])) {
                    measures.Add(static_cast<uint16_t>(n + 1), next->cand.codes[p]);
                }
            }
        }
        if (measures.count > kStopAfterHits) break;
    }
    for (int h = 0; h < measures.count; ++h) {
        // Unlike the function words, a measure word needs a single character before it, and
        // nothing is asked of the span after it. With stride 100, spans 4, 5 confirm position 5,
        // while 120, 5 do not.
        for (int k = 1; k < segments; ++k) {
            if (reading->spans[k] == measures.hits[h].position && reading->spans[k - 1] < stride) {
                measures.hits[h].confirmed = 1;
                break;
            }
        }
    }
    PromoteConfirmed(measures, line);
    return 1;
}

}  // namespace engine::cjk
