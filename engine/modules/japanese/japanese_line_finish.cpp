/*
 * Moves a recognised line from its path into the layout tree and makes the last corrections there.
 * WriteCharacterNodes makes the line's children match the path; the sound-mark, kana-script and
 * word-space steps then read and change the candidate lists, attributes and order of those
 * children, so they need the write-back first. Sound marks are judged by the ink components in the
 * upper right of a character, which are read as a small line of their own with the settings of the
 * real one. DropUnseenSoundMarks is the exception to the order: it corrects the path's hypotheses
 * and so has to run before the write-back.
 */
#include "modules/japanese/japanese_line_finish.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include "base/engine_status.h"
#include "modules/cjk/cjk_char_class.h"
#include "modules/cjk/cjk_char_image.h"
#include "modules/cjk/cjk_code_maps.h"
#include "modules/cjk/cjk_phrase_step.h"
#include "modules/japanese/japanese_segment.h"
#include "postproc/linepost/line_utils.h"

namespace engine::japanese {
namespace {

// Lets the tables be written as Shift-JIS values with the lead byte first, while the stored values
// compare directly with candidate codes. Range tests go the other way, through NationalOfCode.
constexpr uint16_t J(uint16_t leadFirst) {
    return cjk::CodeOfNational(leadFirst);
}

// The h-row kana in their voiced, semi-voiced and plain forms (the same
// position is one kana).
constexpr uint16_t kVoicedH[10] = {J(0x82CE), J(0x82D1), J(0x82D4), J(0x82D7), J(0x82DA),
                                   J(0x836F), J(0x8372), J(0x8375), J(0x8378), J(0x837B)};
// The three h-row tables share one index, so an entry moved in one has to move in the others:
// position 0 is ば, ぱ and は.
constexpr uint16_t kSemiVoicedH[10] = {J(0x82CF), J(0x82D2), J(0x82D5), J(0x82D8), J(0x82DB),
                                       J(0x8370), J(0x8373), J(0x8376), J(0x8379), J(0x837C)};
constexpr uint16_t kPlainH[10] = {J(0x82CD), J(0x82D0), J(0x82D3), J(0x82D6), J(0x82D9),
                                  J(0x836E), J(0x8371), J(0x8374), J(0x8377), J(0x837A)};
// The other kana with a voiced form: が ... ど, ガ ... ド and their plain forms.
constexpr uint16_t kVoiced[30] = {
    J(0x82AA), J(0x82AC), J(0x82AE), J(0x82B0), J(0x82B2), J(0x82B4), J(0x82B6), J(0x82B8), J(0x82BA), J(0x82BC),
    J(0x82BE), J(0x82C0), J(0x82C3), J(0x82C5), J(0x82C7), J(0x834B), J(0x834D), J(0x834F), J(0x8351), J(0x8353),
    J(0x8355), J(0x8357), J(0x8359), J(0x835B), J(0x835D), J(0x835F), J(0x8361), J(0x8364), J(0x8366), J(0x8368)};
// kPlain[j] must stay the plain form of kVoiced[j], since FixNodeSoundMark and UnmarkedKanaOf go
// from one to the other by index alone. Position 0, for example, is か for が.
constexpr uint16_t kPlain[30] = {J(0x82A9), J(0x82AB), J(0x82AD), J(0x82AF), J(0x82B1), J(0x82B3), J(0x82B5), J(0x82B7),
                                 J(0x82B9), J(0x82BB), J(0x82BD), J(0x82BF), J(0x82C2), J(0x82C4), J(0x82C6), J(0x834A),
                                 J(0x834C), J(0x834E), J(0x8350), J(0x8352), J(0x8354), J(0x8356), J(0x8358), J(0x835A),
                                 J(0x835C), J(0x835E), J(0x8360), J(0x8363), J(0x8365), J(0x8367)};

// Hiragana and katakana of the same shape, and the pairs the fix leaves
// alone in each direction.
struct KanaPair {
    uint16_t hiragana, katakana;
    // Each flag allows one direction of change: toHiragana lets the katakana be replaced between
    // hiragana, toKatakana the reverse. も and や have only the first, so they stay hiragana even
    // between katakana.
    bool toHiragana, toKatakana;
};
constexpr KanaPair kKanaPairs[10] = {
    {J(0x82A4), J(0x8345), true, true},  {J(0x82A9), J(0x834A), true, true},    // う ウ, か カ
    {J(0x82AB), J(0x834C), true, true},  {J(0x82B9), J(0x835A), true, true},    // き キ, せ セ
    {J(0x82B1), J(0x8352), true, true},  {J(0x82C9), J(0x836A), false, false},  // こ コ, に ニ
    {J(0x82D6), J(0x8377), true, true},  {J(0x82E0), J(0x8382), true, false},   // へ ヘ, も モ
    {J(0x82E2), J(0x8384), true, false}, {J(0x82E8), J(0x838A), true, true},    // や ヤ, り リ
};
constexpr uint16_t kKanjiChikara = J(0x97CD);  // 力, what カ is between hiragana
constexpr uint16_t kKanjiZero = J(0x815A);     // 〇

// A null node and an empty candidate list both give 0, so callers can pass a missing neighbour and
// test one value.
uint16_t FirstCode(const LayoutNode* node) {
    return node != nullptr && node->cand.count > 0 ? node->cand.codes[0] : 0;
}

// The node's candidate `code` among places first..last - 1 moved to the
// front; when it is not there it becomes the first code (its distance
// stays).
void BringToFront(LayoutNode* node, uint16_t code, int first, int last) {
    // The search ends at the candidates really present, whatever `last` asks for.
    const int end = std::min<int>(last, std::min<int>(node->cand.count, kMaxCandidates));
    for (int i = first; i < end; ++i) {
        if (node->cand.codes[i] == code) {
            cjk::MoveCandidateToFront(node, i);
            return;
        }
    }
    // The old first code is overwritten here, not moved down, so it is lost as an alternative. An
    // empty list becomes a list of one.
    node->cand.codes[0] = code;
    if (node->cand.count == 0) node->cand.count = 1;
}

// The second candidate is `code` at the first one's distance (or within
// `slack` of it).
bool SecondIsCloseCode(const LayoutNode* node, uint16_t code, int slack) {
    if (node->cand.count < 2 || node->cand.codes[1] != code) return false;
    return std::abs(static_cast<int>(node->cand.dist[0]) - static_cast<int>(node->cand.dist[1])) <= slack;
}

// Two sizes are alike: both non-zero and the larger under three times the
// smaller.
bool Alike(int a, int b) {
    // Sizes 4 and 11 are alike, since 11 is under 12; 4 and 12 are not. The zero test keeps out
    // components with no extent between their edges.
    if (a == 0 || b == 0) return false;
    return std::max(a, b) < 3 * std::min(a, b);
}

// The vertical coordinate grows upwards, so top is the larger value. Boxes that share just one row
// still overlap.
bool OverlapInHeight(const BoxRect& a, const BoxRect& b) {
    return a.bottom <= b.top && b.bottom <= a.top;
}

// The components of one node, read once on first need.
class NodeComponents {
public:
    NodeComponents(UpperRightReader* reader, const BoxRect& box) : m_reader(reader), m_box(box) {}
    int count() {
        // -1 stands for "not read yet", so the costly recognition runs at most once per node and
        // not at all when no rule asks for it. Without a reader the node counts as having no
        // components.
        if (m_count < 0) m_count = m_reader != nullptr ? std::clamp(m_reader->Read(m_box, m_list), 0, 32) : 0;
        return m_count;
    }
    const UpperRightComponent& operator[](int i) const { return m_list[i]; }

private:
    UpperRightReader* m_reader;
    BoxRect m_box;
    int m_count = -1;
    UpperRightComponent m_list[kMaxUpperRightComponents]{};
};

// The sound-mark choice of one h-row kana (b is V[i] or S[i]).
void FixHRowKana(LayoutNode* node, int i, bool voiced, NodeComponents& parts) {
    const int c = parts.count();
    // With no ink found in the corner the mark is doubted, but the plain kana is taken only if it
    // is the second candidate at exactly the same distance.
    if (c == 0) {
        if (SecondIsCloseCode(node, kPlainH[i], 0)) cjk::MoveCandidateToFront(node, 1);
        return;
    }
    if (voiced) {
        if (c == 1) {
            // One component that does not read as a small stroke is taken for the circle of the
            // semi-voiced form. One that does read as a stroke leaves the voiced kana alone.
            if (!IsMarkLikeCode(parts[0].codes[0])) BringToFront(node, kSemiVoicedH[i], 1, 5);
            return;
        }
        if (c != 2) return;
        const UpperRightComponent& a = parts[0];
        const UpperRightComponent& b = parts[1];
        const int hA = a.box.top - a.box.bottom, hB = b.box.top - b.box.bottom;
        const int wA = a.box.right - a.box.left, wB = b.box.right - b.box.left;
        const UpperRightComponent& taller = hA > hB ? a : b;
        // Similar height or similar width is enough here, but the two must also share some rows.
        // Heights 5 and 7 with overlapping rows keep the voiced form; the same heights one above
        // the other go on to the test of the taller component.
        if (Alike(hA, hB) || Alike(wA, wB)) {
            // Side by side: the two strokes of the voiced mark.
            if (OverlapInHeight(a.box, b.box)) return;
        }
        if (!IsMarkLikeCode(taller.codes[0])) BringToFront(node, kSemiVoicedH[i], 1, 5);
        return;
    }
    // A semi-voiced kana turns voiced only on the full evidence of two mark-like, overlapping
    // components of similar height. A single component changes nothing.
    if (c != 2) return;
    const UpperRightComponent& a = parts[0];
    const UpperRightComponent& b = parts[1];
    const int hA = a.box.top - a.box.bottom, hB = b.box.top - b.box.bottom;
    if (IsMarkLikeCode(a.codes[0]) && IsMarkLikeCode(b.codes[0]) && OverlapInHeight(a.box, b.box) && Alike(hA, hB))
        BringToFront(node, kVoicedH[i], 1, 5);
}

// The sound-mark choice of one node.
void FixNodeSoundMark(LayoutNode* node, UpperRightReader* reader) {
    const uint16_t b = FirstCode(node);
    if (b == 0) return;
    // Nothing is recognised at this point; the reader is first called when a rule below asks for
    // the count.
    NodeComponents parts(reader, node->box);
    for (int i = 0; i < 10; ++i) {
        if (b == kVoicedH[i] || b == kSemiVoicedH[i]) {
            FixHRowKana(node, i, b == kVoicedH[i], parts);
            break;
        }
    }
    // The code read at the start is still used here, even after an h-row change. That does no
    // harm, because these two tables hold no h-row kana and nothing matches.
    for (int j = 0; j < 30; ++j) {
        // The candidate test stands before the component count, so that ink is examined only for
        // nodes where the answer can change something.
        if (b == kVoiced[j] && SecondIsCloseCode(node, kPlain[j], 0) && parts.count() == 0) {
            cjk::MoveCandidateToFront(node, 1);
            return;
        }
        // Adding a mark allows a distance difference of up to 200, where removing one needs equal
        // distances, but it also needs one or two components to be seen in the corner.
        if (b == kPlain[j] && SecondIsCloseCode(node, kVoiced[j], 200) && (parts.count() == 1 || parts.count() == 2)) {
            cjk::MoveCandidateToFront(node, 1);
            return;
        }
    }
}

// Reads the components through the state's line image and classifier.
class LineComponentReader : public UpperRightReader {
public:
    // The state is borrowed, not owned, and has to outlive the reader.
    explicit LineComponentReader(JapaneseLineState* state) : m_state(state) {}
    int Read(const BoxRect& charBox, UpperRightComponent* components) override {
        return RecognizeUpperRightComponents(m_state, charBox, components);
    }

private:
    JapaneseLineState* m_state;
};

// The component list of a box, empty when memory runs out.
std::vector<cjk::InkComponent> ComponentsOf(const BITMAPPTR& image, const BoxRect& box) {
    // Running out of memory is turned into an empty list, which the callers treat as "cannot tell"
    // or "no components" instead of ending the line's recognition.
    try {
        return cjk::BuildComponentList(image, box);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

bool IsLetterOrDigitClass(uint32_t cls) {
    return cls == kSpacingDigit || cls == kSpacingLetter;
}

}  // namespace

// ---------------------------------------------------------------------------
// Write-back.

void WriteCharacterNodes(JapaneseLineState* state) {
    if (state == nullptr || state->lineNode == nullptr) return;
    LayoutNode* line = state->lineNode;
    int children = 0;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) ++children;
    // The tree may hold fewer nodes than the path has characters, for example after a box was cut
    // in two. Where the new nodes are inserted does not matter, as the loop below rewrites the
    // nodes from the first one on.
    for (int k = children; k < state->charCount; ++k) {
        if (LayoutTree::InsertChar(state->tree, line, nullptr, line->child, BoxRect{}, 0) == nullptr) break;
    }
    // Fetched after the insertions, because one of the new nodes may now be the first child.
    LayoutNode* node = line->child;
    for (int k = 0; k < state->charCount && node != nullptr; ++k, node = node->next) {
        const cjk::SegmentHypothesis& h = state->hyp.at(state->charPath[static_cast<size_t>(k)]);
        cjk::WriteHypothesisToNode(h, node);
        if (node->cand.count > 0 && node->cand.codes[0] == kKanjiZero) node->cand.codes[0] = '0';
    }
    // Merged boxes leave surplus nodes: five children and a path of three characters release the
    // last two. The next pointer is taken before the release, since the node may not be read
    // afterwards.
    while (node != nullptr) {
        LayoutNode* next = node->next;
        LayoutTree::ReleaseChar(state->tree, node);
        node = next;
    }
}

// ---------------------------------------------------------------------------
// Sound marks.

bool IsMarkLikeCode(uint16_t code) {
    return code == '\'' || code == ',' || code == '-' || code == '.' || code == '^' || code == '`';
}

// Picks the components that lie wholly in the upper right quarter and are narrow enough for a
// sound mark. For a box from 0 to 40 in both directions the limit is 40 / 5 + 2 = 10, so a
// component from 25 to 33 across passes if its bottom is at 20 or higher, while one 12 wide is
// skipped. Components under 2 in width or height are dropped as specks.
int SelectUpperRightComponents(const BoxRect& charBox, const BoxRect* components, int count, BoxRect* out) {
    if (components == nullptr || out == nullptr || count > kMaxCharComponents) return 0;
    const int midX = (charBox.left + charBox.right) / 2;
    const int midY = (charBox.top + charBox.bottom) / 2;
    const int limit = (charBox.right - charBox.left) / 5 + 2;
    int taken = 0;
    for (int i = 0; i < count; ++i) {
        const BoxRect& c = components[i];
        const int w = c.right - c.left, h = c.top - c.bottom;
        if (c.left < midX || c.bottom < midY || w > limit || w < 2 || h < 2) continue;
        // Too many components give 0 and not a partial list; `out` then holds entries that the
        // caller must not use.
        if (taken == kMaxUpperRightComponents) return 0;
        out[taken++] = c;
    }
    return taken;
}

int RecognizeUpperRightComponents(JapaneseLineState* state, const BoxRect& charBox, UpperRightComponent* components) {
    if (state == nullptr || components == nullptr || state->lineImage.header == nullptr) return 0;
    const std::vector<cjk::InkComponent> list = ComponentsOf(state->lineImage, charBox);
    // An empty list and one too long for the fixed array both end here, before anything is copied.
    if (list.empty() || static_cast<int>(list.size()) > kMaxCharComponents) return 0;
    BoxRect boxes[kMaxCharComponents];
    for (size_t i = 0; i < list.size(); ++i) {
        boxes[i] = {static_cast<int16_t>(list[i].left), static_cast<int16_t>(list[i].top),
                    static_cast<int16_t>(list[i].right), static_cast<int16_t>(list[i].bottom)};
    }
    BoxRect taken[kMaxUpperRightComponents];
    const int count = SelectUpperRightComponents(charBox, boxes, static_cast<int>(list.size()), taken);
    if (count == 0) return 0;
    // The components are read as the boxes of a line of their own that
    // shares the line's image, options, classifier and character size.
    std::unique_ptr<JapaneseLineState> work(new (std::nothrow) JapaneseLineState);
    if (work == nullptr) return 0;
    work->lineImage = state->lineImage;
    work->tree = state->tree;
    work->rotation = state->rotation;
    work->flow = state->flow;
    work->classFlags = state->classFlags;
    work->imageOption = state->imageOption;
    work->variant = state->variant;
    work->sidewaysLine = state->sidewaysLine;
    work->classifier = state->classifier;
    work->codeListScorer = state->codeListScorer;
    work->charSize = state->charSize;
    // PrepareHypotheses is handed no count, so boxCount, like the sizes and shapes, is set before
    // the call.
    work->boxCount = static_cast<int16_t>(count);
    int16_t values[kMaxUpperRightComponents] = {};
    for (int i = 0; i < count; ++i) {
        const int32_t w = taken[i].right - taken[i].left + 1, h = taken[i].top - taken[i].bottom + 1;
        work->boxSizes[static_cast<size_t>(i)] = {w, h};
        work->boxShapes[static_cast<size_t>(i)] = BoxShapeClass(w, h);
    }
    if (work->PrepareHypotheses(taken, values) != kStatusOk) return 0;
    const auto size = static_cast<int32_t>(state->charSize);
    for (int i = 0; i < count; ++i) {
        RecognizeSegment(work.get(), i, size, 0, true);
        const cjk::SegmentHypothesis& h = work->hyp.at(i);
        UpperRightComponent& out = components[i];
        // Places without a candidate are filled with 0. An unread component thus has first code 0,
        // which IsMarkLikeCode does not count as a stroke.
        for (int k = 0; k < 5; ++k) out.codes[k] = k < h.cand.count ? h.cand.codes[k] : 0;
        out.box = h.box;
        out.value = h.value;
    }
    return count;
}

// A null reader is allowed: each node then counts as having no components, so marks can be removed
// but never added.
void FixSoundMarksInLine(LayoutNode* line, UpperRightReader* reader) {
    if (line == nullptr) return;
    for (LayoutNode* node = line->child; node != nullptr; node = node->next) FixNodeSoundMark(node, reader);
}

void FixSoundMarksByComponents(JapaneseLineState* state, int32_t flow) {
    if (state == nullptr || flow == 1) return;
    LineComponentReader reader(state);
    FixSoundMarksInLine(state->lineNode, &reader);
}

bool IsSoundMarkedKana(uint16_t code) {
    if (code == 0) return false;
    for (int i = 0; i < 10; ++i) {
        if (code == kVoicedH[i] || code == kSemiVoicedH[i]) return true;
    }
    return std::find(std::begin(kVoiced), std::end(kVoiced), code) != std::end(kVoiced);
}

// Voiced and semi-voiced forms lead to the same plain kana; a code without a mark comes back
// unchanged.
uint16_t UnmarkedKanaOf(uint16_t code) {
    for (int i = 0; i < 10; ++i) {
        if (code == kVoicedH[i] || code == kSemiVoicedH[i]) return kPlainH[i];
    }
    const auto* v = std::find(std::begin(kVoiced), std::end(kVoiced), code);
    return v != std::end(kVoiced) ? kPlain[v - std::begin(kVoiced)] : code;
}

bool SameKanaOtherMark(uint16_t a, uint16_t b) {
    // True for ば and ぱ, which both reduce to は, and for か and が. Equal codes are refused first,
    // and so are two unmarked kana.
    return a != b && (IsSoundMarkedKana(a) || IsSoundMarkedKana(b)) && UnmarkedKanaOf(a) == UnmarkedKanaOf(b);
}

// -1 means the ink could not be judged, which must stay distinct from 0: DropUnseenSoundMark acts
// only on a certain 0.
int CountUpperRightComponents(const BITMAPPTR& image, const BoxRect& box) {
    if (image.header == nullptr) return -1;
    const std::vector<cjk::InkComponent> list = ComponentsOf(image, box);
    if (list.empty() || static_cast<int>(list.size()) > kMaxCharComponents) return -1;
    // As SelectUpperRightComponents, but specks count too: at 18 px a voiced
    // mark's strokes are two pixels each.
    const int midX = (box.left + box.right) / 2;
    const int midY = (box.top + box.bottom) / 2;
    const int limit = (box.right - box.left) / 5 + 2;
    int count = 0;
    for (const cjk::InkComponent& c : list) {
        if (c.left >= midX && c.bottom >= midY && c.right - c.left <= limit) ++count;
    }
    return count;
}

bool DropUnseenSoundMark(CandidateList* cand, int upperRight) {
    if (cand == nullptr || upperRight != 0 || cand->count < 2 || !IsSoundMarkedKana(cand->codes[0])) return false;
    const int count = std::min<int>(cand->count, kMaxCandidates);
    // An alternative may be up to an eighth farther away: a first distance of 160 admits
    // candidates up to 180. The loop stops at the first one beyond that, without looking at later
    // places.
    const int limit = cand->dist[0] + cand->dist[0] / 8;
    for (int k = 1; k < count && cand->dist[k] <= limit; ++k) {
        const uint16_t code = cand->codes[k];
        // The replacement has to be an unmarked kana, but not necessarily the plain form of the
        // first code; the nearest one in the list wins.
        if (IsSoundMarkedKana(code) || !(IsHiraganaCode(code) || IsKatakanaCode(code))) continue;
        InsertCandidateCode(cand, code, 0);
        return true;
    }
    return false;
}

void DropUnseenSoundMarks(JapaneseLineState* state) {
    if (state == nullptr || state->flow == 1 || state->lineImage.header == nullptr) return;
    for (int i = 0; i < state->charCount; ++i) {
        cjk::SegmentHypothesis& h = state->hyp.at(state->charPath[static_cast<size_t>(i)]);
        // The same tests stand in DropUnseenSoundMark, but making them here avoids building a
        // component list for characters that cannot change.
        if (h.cand.count < 2 || !IsSoundMarkedKana(h.cand.codes[0])) continue;
        DropUnseenSoundMark(&h.cand, CountUpperRightComponents(state->lineImage, h.box));
    }
}

// ---------------------------------------------------------------------------
// Kana script.

bool IsHiraganaCode(uint16_t code) {
    const uint16_t sjis = cjk::NationalOfCode(code);
    return sjis >= 0x829F && sjis <= 0x82F1;
}

bool IsKatakanaCode(uint16_t code) {
    const uint16_t sjis = cjk::NationalOfCode(code);
    // The long-vowel mark ー (0x815B) lies outside this range, so callers that want it test for it
    // separately.
    return sjis >= 0x8340 && sjis <= 0x8396;
}

void FixKanaScriptInLine(LayoutNode* line) {
    if (line == nullptr || line->child == nullptr) return;
    // Starts at the second node and stops before the last, because a change needs a neighbour on
    // both sides. Nodes are changed in place from left to right, so a corrected code already
    // serves as the left neighbour of the next node.
    for (LayoutNode* node = line->child->next; node != nullptr && node->next != nullptr; node = node->next) {
        const uint16_t pc = FirstCode(node->prev), b = FirstCode(node), nc = FirstCode(node->next);
        if (pc == 0 || b == 0 || nc == 0) continue;
        uint16_t target = 0;
        if (IsHiraganaCode(pc) && IsHiraganaCode(nc) && IsKatakanaCode(b)) {
            for (const KanaPair& p : kKanaPairs) {
                if (p.katakana == b && p.toHiragana) target = b == J(0x834A) ? kKanjiChikara : p.hiragana;
            }
        } else if (IsKatakanaCode(pc) && IsKatakanaCode(nc) && IsHiraganaCode(b)) {
            for (const KanaPair& p : kKanaPairs) {
                if (p.hiragana == b && p.toKatakana) target = p.katakana;
            }
        }
        // The code is set even when the classifier did not offer it, since BringToFront then
        // overwrites the first place.
        if (target != 0) BringToFront(node, target, 1, kMaxCandidates);
    }
}

void FixLoneKatakanaLookAlikes(LayoutNode* line) {
    if (line == nullptr) return;
    constexpr uint16_t kHi = J(0x8371), kSpoon = J(0x99B6), kTo = J(0x82C6), kLongMark = J(0x815B);  // ヒ 匕 と ー
    auto katakanaLike = [&](const LayoutNode* n) {
        const uint16_t c = FirstCode(n);
        return c != 0 && (IsKatakanaCode(c) || c == kLongMark);
    };
    for (LayoutNode* node = line->child; node != nullptr; node = node->next) {
        const uint16_t b = FirstCode(node);
        // A missing neighbour counts as not katakana, so a ヒ at either end of the line or alone in
        // it can still become と.
        if ((b != kHi && b != kSpoon) || katakanaLike(node->prev) || katakanaLike(node->next)) continue;
        const int count = std::min<int>(node->cand.count, kMaxCandidates);
        // と is accepted only within an eighth of the first distance, as with the sound marks: 80
        // allows up to 90.
        const int limit = node->cand.dist[0] + node->cand.dist[0] / 8;
        for (int k = 1; k < count && node->cand.dist[k] <= limit; ++k) {
            if (node->cand.codes[k] == kTo) {
                cjk::MoveCandidateToFront(node, k);
                break;
            }
        }
    }
}

void FixKanaScriptByNeighbours(JapaneseLineState* state, int32_t flow) {
    if (state == nullptr || flow == 1) return;
    // The script pass goes first, so the look-alike test sees neighbours whose script is already
    // corrected.
    FixKanaScriptInLine(state->lineNode);
    FixLoneKatakanaLookAlikes(state->lineNode);
}

// ---------------------------------------------------------------------------
// Word spaces.

uint32_t SpacingClassOf(uint16_t code) {
    if (cjk::IsKanaOrKanjiCode(code)) return kSpacingKanaKanji;
    if (IsLatinLetter(code)) return kSpacingLetter;
    if (IsAsciiDigit(code)) return kSpacingDigit;
    if (IsAsciiPunctuation(code, nullptr)) return kSpacingPunctuation;
    return kSpacingOther;
}

// Gives the gap that must be exceeded for a word space. The gaps are split at their mean and the
// limit is set between the means of the two groups. For 4, 4, 4, 4, 20, 20 the mean is 9 and the
// groups average 5 (rounded up by one) and 20, so h = (5 + 40) / 3 + 1 = 16, which lies within 10
// to 20 and is returned without a margin.
int16_t WordGapThreshold(const WordGapRecord* records, int count, int longestRun) {
    int m = 0, sum = 0, small = 0;
    for (int i = 0; i < count; ++i) {
        if (records[i].notLetter != 0) continue;
        ++m;
        sum += records[i].gap;
        if (records[i].gap < 3) ++small;
    }
    // No gap before a letter or digit: no gap is wide enough.
    if (m == 0) return INT16_MAX;
    const double ratio = static_cast<double>(small) / m;
    int b = sum / m;
    int wide = 0;  // large gaps of at least twice the split
    bool split = true;
    // A single gap has nothing to be compared with, so the limit is put above the gap itself and
    // no space follows from it.
    if (m == 1) {
        b = sum / m + 1;
    } else if (m <= 4) {
        // Two to four gaps are too few to split, so the mean is raised by the share of small gaps.
        // For 2, 4 and 12 the mean 6 becomes 6 * 4 / 3 + 1 = 9, and the margin below makes it 14.
        b = static_cast<int>(static_cast<double>(b) * (small + m) / m) + 1;
        split = false;
    }
    if (split) {
        int smallSum = 0, smallCount = 0, largeSum = 0, largeCount = 0;
        for (int i = 0; i < count; ++i) {
            if (records[i].notLetter != 0) continue;
            const int g = records[i].gap;
            if (g <= b) {
                smallSum += g;
                ++smallCount;
            } else {
                largeSum += g;
                ++largeCount;
                if (g >= 2 * b) ++wide;
            }
        }
        const int smallMean = smallCount > 0 ? smallSum / smallCount + 1 : 0;
        const int largeMean = largeCount > 0 ? largeSum / largeCount : 0;
        // Both groups must be non-empty, and the integer quotient must be 1 to 20; otherwise the
        // plain mean stays as the limit.
        if (smallMean != 0 && largeMean != 0 && largeMean / smallMean > 0 && largeMean / smallMean <= 20) {
            const int g = smallMean == 1 ? 2 : smallMean;
            const int h = largeCount < 2 ? 3 * g / 2 : (g + 2 * largeMean) / 3 + 1;
            // Keeps the limit between two and four times the small gap. For 1, 2, 1, 2, 14 the
            // small mean is 2 and h is 3, which is raised to 4.
            b = std::clamp(h, 2 * g, 4 * g);
        }
    }
    // The first margin that applies is used, so their order matters. Many tiny gaps, or no clearly
    // wide gap in a line without a long run, raise the limit and make spaces rarer.
    if (m <= 2 && small > 0) return static_cast<int16_t>(b + 6);
    if (ratio > 0.2) return static_cast<int16_t>(b + 5);
    if (wide == 0 && longestRun < 10) return static_cast<int16_t>(b + 3);
    return static_cast<int16_t>(b);
}

// Returns 1 also when the line is left without spaces on purpose, for too many children or fewer
// than four letters and digits. 0 stands for a null line, lack of memory or a failed insertion;
// spaces inserted before the failure stay.
int InsertWordSpacesInLine(LayoutTree* tree, LayoutNode* line) {
    if (line == nullptr) return 0;
    int n = 0;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) ++n;
    if (n >= kMaxSpacedChildren) return 1;
    std::vector<WordGapRecord> records;
    try {
        records.reserve(static_cast<size_t>(n));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    int letters = 0;
    for (LayoutNode* c = line->child; c != nullptr; c = c->next) {
        // The node's attr is overwritten with its spacing class. All nodes are classed before the
        // later loops, which also look at the neighbours' attr.
        c->attr = SpacingClassOf(FirstCode(c));
        if (IsLetterOrDigitClass(c->attr)) ++letters;
    }
    if (letters < 4) return 1;
    int run = 0, longestRun = 0;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        run = IsLetterOrDigitClass(c->attr) ? run + 1 : 0;
        longestRun = std::max(longestRun, run);
        if (c->prev == nullptr) continue;
        // Overlapping boxes count as a gap of 0. The record is marked by the right-hand character
        // only, so the gap between a kanji and a following letter also enters the statistics.
        const int gap = std::max(0, c->box.left - c->prev->box.right);
        records.push_back({static_cast<int16_t>(std::min(gap, 32767)), IsLetterOrDigitClass(c->attr) ? 0 : 1});
    }
    const int t = WordGapThreshold(records.data(), static_cast<int>(records.size()), longestRun);
    // The glyphs 1 and l are narrow and leave more white around them, so pairs with either need a
    // fifth more: 12 where the limit is 10.
    const int wider = t + t / 5;
    for (LayoutNode* c = line->child != nullptr ? line->child->next : nullptr; c != nullptr; c = c->next) {
        LayoutNode* p = c->prev;
        const uint32_t d = p->attr, e = c->attr;
        if (!IsLetterOrDigitClass(d) || !IsLetterOrDigitClass(e)) continue;
        const uint16_t cc = FirstCode(c), pc = FirstCode(p);
        const int limit = (cc == '1' || cc == 'l' || pc == '1' || pc == 'l') ? wider : t;
        if (std::max(0, c->box.left - p->box.right) <= limit) continue;
        const LayoutNode* q = p->prev;
        const LayoutNode* after = c->next;
        if (d == kSpacingDigit && e == kSpacingDigit) {
            // Two digits are parted only when the first one follows a character that is not a
            // digit. At the start of the line, or deeper inside a number, a wide gap is ignored.
            if (q == nullptr || q->attr == kSpacingDigit) continue;
        } else if ((d == kSpacingDigit && e == kSpacingLetter) ||
                   (d == kSpacingLetter && e == kSpacingDigit && q != nullptr && !IsLetterOrDigitClass(q->attr))) {
            // Between a digit and a letter, or after a single letter before a digit, a space needs
            // another letter or digit to follow. A lone unit letter at the end of the line thus
            // stays with its number.
            if (after == nullptr || !IsLetterOrDigitClass(after->attr)) continue;
        }
        if (cjk::InsertSpaceNode(tree, line, p, c) == nullptr) return 0;
    }
    return 1;
}

int InsertWordSpaces(JapaneseLineState* state) {
    if (state == nullptr) return 0;
    return InsertWordSpacesInLine(state->tree, state->lineNode);
}

}  // namespace engine::japanese
