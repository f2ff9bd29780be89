// Uniting the pieces of broken glyphs: pairs (and triples) of neighbours
// inside unknown words are recognised as one glyph and kept united when the
// union reads better than the pieces or makes the word known.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/memory_shortage.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/ligatures.h"
#include "modules/common/line_stage_support.h"

namespace engine::modules {

using namespace line_support;

namespace {

constexpr uint8_t kMergeSource = 128;

int BoxWidth(const BoxRect& b) {
    return b.right - b.left + 1;
}

uint16_t Letter(const LangModule& module, const CharNode* n) {
    return CodeOf(module, n->classes[0]);
}

// Letters fold to lower case: "A"-"Z" and the Latin-1 capitals 0xC0-0xDE.
int Lower(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 32 : c;
}

// A whole glyph read this near or nearer is one of the line's own letters
// for the width of its reading.
constexpr int kWholeLetterScore = 1900;
// Pieces reading this near or nearer read clearly.
constexpr int kClearPieceScore = 1599;

bool IsStrokeLetter(uint16_t c) {
    return c == '1' || c == 'I' || c == 'l' || c == '|';
}

// Whether a union `uw` columns wide may be tried for the word though it is as
// wide as the line's glyphs are tall (H): a letter drawn wider than tall ("m",
// "w") whose thin join broke apart ("time" read "titne": the first stem of
// the "m" apart from its arches), up to half as wide again, when the union
// reads as such a letter and one of the pieces reads poorly on its own
// (kPoorWidePiece or beyond: the arches of an "m" without their first stem
// read as a poor "n"); two letters that each read well, an "r" and an "n"
// side by side, stay apart ("morning" is no "moming"). Narrower unions are
// tried whatever they read.
constexpr int kPoorWidePiece = 1900;
bool WideEnoughForWord(int uw, int H) {
    return 2 * uw < 3 * H;
}
bool UnionFitsForWord(const LangModule& module, int uw, int H, const GlyphUnion& u, const CharNode* r,
                      const CharNode* s) {
    if (uw < H) return true;
    return WideEnoughForWord(uw, H) && u.list.count > 0 && CodeIn(CodeOf(module, u.list.classes[0]), "mwMW") &&
           std::max(r->distances[0], s->distances[0]) >= kPoorWidePiece;
}

uint16_t UnionScore(const LangModule& module, const GlyphUnion& u) {
    return FittingCandidateDistance(module, u.list.classes, u.list.distances,
                                    std::min<int>(u.list.count, kCandidateSlots), u.flags);
}

// A figure and the poorly read glyph beside it whose union reads as a letter
// (or an "@") only poorly, in a word with no other letter: two figures of a
// number in a face the classifier reads badly ("14" read "H", the "4" read
// "+"; "42" read "@"), not a letter broken in two, which stands among
// letters or reads well whole (poor type reads the letters of its words as
// figures too: "cold" read "c01d"). Where both read as figures ("11" read
// "u", "22" read "m") the union must read well (below 1,500) to be taken.
bool FiguresReadAsLetter(const LangModule& module, const CharNode* r, const CharNode* s, uint16_t unionCode,
                         int unionScore) {
    const uint16_t a = Letter(module, r), b = Letter(module, s);
    const int poor = b >= '0' && b <= '9' ? 1500 : 2000;
    if (a < '0' || a > '9' || unionScore < poor || unionCode >= 0x80 || !(std::isalpha(unionCode) || unionCode == '@'))
        return false;
    const auto letter = [&](const CharNode* n) {
        const uint16_t c = Letter(module, n);
        return c < 0x80 && std::isalpha(c);
    };
    for (const CharNode* q = r->prev; q != nullptr && !q->space; q = q->prev)
        if (letter(q)) return false;
    for (const CharNode* q = s->next; q != nullptr && !q->space; q = q->next)
        if (letter(q)) return false;
    return true;
}

// The class of `code` becomes the union's first candidate.
void PutFirst(const LangModule& module, CandidateList* list, uint16_t code) {
    const int cls = ClassWithCode(module.description, code);
    if (cls >= module.description.classCount) return;
    int count = std::min<int>(list->count, kCandidateSlots);
    for (int i = 0; i < count; ++i)
        if (list->classes[i] == cls) {
            PromoteInCandidateList(list, i);
            return;
        }
    const int slot = count < kCandidateSlots ? count : kCandidateSlots - 1;
    if (count < kCandidateSlots) list->count = static_cast<uint16_t>(count + 1);
    list->classes[slot] = static_cast<uint16_t>(cls);
    list->distances[slot] = 1;
    PromoteInCandidateList(list, slot);
}

bool IsSeparator(const LangModule& module, const MergeRules& rules, const CharNode* n) {
    return CodeIn(Letter(module, n), rules.classes->wordSeparators);
}

int StoredLetters(const MergeRules& rules) {
    return std::clamp(rules.storedLetters, 1, kMaxMergeWordText);
}

// The template's rules over the module's class sets.
MergeRules TemplateRules(const LangModule& module) {
    MergeRules rules;
    rules.classes = module.description.repairClasses;
    return rules;
}

int CheckMergeWord(LineContext& context, const MergeRules& rules, const char* text) {
    if (rules.checkWord != nullptr) return rules.checkWord(context, text);
    return context.module->CheckWord(context.languageIndex, text);
}

bool HasCandidate(const LangModule& module, const CharNode* n, const char* codes) {
    for (int i = 0; i < std::min<int>(n->candidateCount, kCandidateSlots); ++i)
        if (CodeIn(CodeOf(module, n->classes[i]), codes)) return true;
    return false;
}

TrialRecognizer g_trialRecognizer = nullptr;

// Two strokes side by side read as tall stroke letters ("l", "I") though
// both stand in the small letters' band, in a word with other letters: the
// stems of an "n", "u" or "h" whose arch the threshold broke. Read so they
// may spell a known word ("in" read "ill", "Any" read "Ally"), which must not
// keep the pieces apart. Strokes read "1" are left alone: an old-style "1"
// stands in that band, and "11" is a number.
bool HasShortStrokePair(const LangModule& module, const MergeRules& rules, const CharNode* first) {
    auto shortStroke = [&](const CharNode* n) {
        const uint16_t c = Letter(module, n);
        return n->candidateCount > 0 && (c == 'l' || c == 'I') && (n->positionFlags & 2) &&
               !(n->positionFlags & (4 | 8));
    };
    bool pair = false, otherLetter = false;
    for (const CharNode* n = first; n != nullptr && !n->space && !IsSeparator(module, rules, n); n = n->next) {
        const uint16_t c = Letter(module, n);
        otherLetter = otherLetter || (Lower(c) >= 'a' && Lower(c) <= 'z' && c != 'l' && c != 'I');
        pair = pair || (n->next != nullptr && !n->next->space && shortStroke(n) && shortStroke(n->next));
    }
    return pair && otherLetter;
}

}  // namespace

int MergeWordFromNode(const LangModule& module, const MergeRules& rules, CharNode* start, CharNode** first,
                      CharNode** after, char* text) {
    const int stored = StoredLetters(rules);
    CharNode* n = start;
    while (n != nullptr && (n->space || IsSeparator(module, rules, n))) n = n->next;
    *first = n;
    int count = 0;
    for (; n != nullptr && !n->space && !IsSeparator(module, rules, n); n = n->next) {
        if (count < stored) text[count] = static_cast<char>(Lower(Letter(module, n) & 0xFF));
        ++count;
    }
    text[std::min(count, stored)] = 0;
    *after = n != nullptr ? n->next : nullptr;
    return count;
}

int WordWithMergedPair(const LangModule& module, const MergeRules& rules, const CharNode* r, char* text,
                       int* position) {
    const int stored = StoredLetters(rules);
    const CharNode* start = r;
    while (start->prev != nullptr && !start->prev->space && !IsSeparator(module, rules, start->prev))
        start = start->prev;
    int count = 0;
    *position = 0;
    for (const CharNode* n = start; n != nullptr && !n->space && count < stored; n = n->next) {
        if (n != start && IsSeparator(module, rules, n)) break;
        if (n == r) {
            *position = count;
            continue;
        }
        text[count++] = static_cast<char>(Lower(Letter(module, n) & 0xFF));
    }
    text[count] = 0;
    return count;
}

TrialRecognizer SetTrialRecognizer(TrialRecognizer recognizer) {
    const TrialRecognizer previous = g_trialRecognizer;
    g_trialRecognizer = recognizer;
    return previous;
}

bool TrialRecognizerInstalled() {
    return g_trialRecognizer != nullptr;
}

bool RecognizeTrial(LineContext& context, const uint8_t* bitmap, const BoxRect& box, CandidateList* out, int W, int H) {
    if (g_trialRecognizer != nullptr) return g_trialRecognizer(context, bitmap, box, out, W, H);
    if (context.recognizeTrial != nullptr) return context.recognizeTrial(context, bitmap, box, out, W, H);
    return RecognizeBitmap(context, bitmap, box.left, box.top, box.right, box.bottom, out, W, H);
}

bool RecogniseUnion(LineContext& context, const BoxRect& a, const BoxRect& b, const uint8_t* A, const uint8_t* B,
                    const CharNode* prev, const CharNode* next, GlyphUnion* out, const MergeRules* rules) {
    if (!EndsOnMemoryShortage([&] { out->bits = UniteGlyphBitmaps(&out->box, a, b, A, B); })) return false;
    const bool read =
        g_trialRecognizer == nullptr && rules != nullptr && rules->recognize != nullptr
            ? rules->recognize(context, out->bits.get(), out->box, &out->list)
            : RecognizeTrial(context, out->bits.get(), out->box, &out->list, context.glyphWidth, context.glyphHeight);
    if (!read) return false;
    out->flags = ComputePositionClass(*context.module, out->box.left, out->box.top, out->box.right, out->box.bottom,
                                      prev, next, context.metrics, context.metrics.typicalWidth,
                                      context.metrics.typicalHeight, context.slant, context.boxPosition);
    return true;
}

// A mark standing apart beside a glyph, no piece of it: an apostrophe, a
// small mark at the line's top above the small letters, before a letter
// that reads better alone than with it ("I'll": the mark and the "l" read
// "1"; an arm or a hook breaks off after its stem, never before), and a
// short hyphen at the middle of the small letters beside a figure ("3-1": a
// short thick hyphen and the "3" read "y"), where a broken letter leaves no
// piece: a bar's pieces are flat.
bool MarkApartFromGlyph(const LineContext& context, const CharNode* r, const CharNode* s, int K, int p) {
    if (s->left <= r->right) return false;
    const LineMetrics& rows = context.metrics;
    const int smallLetters = rows.xHeight - rows.baseline;
    const auto figure = [&](const CharNode* n) {
        const uint16_t c = Letter(*context.module, n);
        return c >= '0' && c <= '9';
    };
    const bool apostrophe = (r->positionFlags & (16 | 32 | 128)) == (16 | 128) && (s->positionFlags & (16 | 32)) == 0 &&
                            smallLetters > 0 && 4 * (r->bottom - rows.xHeight) >= -smallLetters &&
                            2 * Height(r) <= Height(s);
    if (apostrophe && p > K) return true;
    return (SmallMarkAtMidLine(*r, rows) && figure(s)) || (SmallMarkAtMidLine(*s, rows) && figure(r));
}

// A union of an "r" and an "n" read as "m" but clearly wider than the
// line's other "m": a touching "r" and "n" that must stay apart.
bool WideRnAsM(const LineContext& context, const CharNode* r, const CharNode* s, const GlyphUnion& u) {
    const LangModule& module = *context.module;
    if (u.list.count == 0 || CodeOf(module, u.list.classes[0]) != 'm') return false;
    if (CodeOf(module, r->classes[0]) != 'r' || CodeOf(module, s->classes[0]) != 'n') return false;
    return WiderThanLineM(BreadthOfM(u.bits.get(), u.box), NarrowestLineM(module, context.line, r, s));
}

// A union of any two pieces read as "m" but clearly wider than the line's
// other "m" (a touching "r" and "n" cut in the wrong place, the "r" with a
// stroke of the "n"): taken, then split again, into an "r" and an "n" only.
bool WideUnionAsM(const LineContext& context, const CharNode* r, const CharNode* s, const GlyphUnion& u) {
    const LangModule& module = *context.module;
    if (u.list.count == 0 || CodeOf(module, u.list.classes[0]) != 'm') return false;
    return WiderThanLineM(BreadthOfM(u.bits.get(), u.box), NarrowestLineM(module, context.line, r, s));
}

// A union that the module finds much wider than the line's other glyphs
// of its reading is no letter made whole: the stroke and round "2" of an
// old-style "12", side by side at the small letters' height, read as one
// "n" half again as wide as the line's other "n". A stroke put together
// from its pieces is judged by no letter's width.
bool UnionWiderThanItsReading(const LineContext& context, const CharNode* r, const CharNode* last,
                              const GlyphUnion& u) {
    const LangModule& module = *context.module;
    const LineHooks* hooks = module.description.lineHooks;
    if (hooks == nullptr || hooks->widerThanItsReading == nullptr || u.list.count == 0) return false;
    if (2 * BoxWidth(u.box) < u.box.top - u.box.bottom + 1) return false;
    CharNode standIn = *r;
    standIn.left = u.box.left, standIn.top = u.box.top, standIn.right = u.box.right, standIn.bottom = u.box.bottom;
    standIn.candidateCount = u.list.count;
    std::memcpy(standIn.classes, u.list.classes, sizeof standIn.classes);
    std::memcpy(standIn.distances, u.list.distances, sizeof standIn.distances);
    standIn.next = last->next;
    return hooks->widerThanItsReading(module, context.line, &standIn);
}

int LargestCounter(const uint8_t* bits, int w, int h) {
    if (bits == nullptr || w < 3 || h < 3) return 0;
    std::vector<uint8_t> ink(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < ink.size(); ++i) ink[i] = bits[i] == 0 ? 1 : 0;
    int32_t largest = 0;
    for (const PaperHole& hole : FindPaperHoles(ink.data(), w, h)) largest = std::max(largest, hole.pixels);
    return largest;
}

// A glyph read as "m" whose top is open between its stems: the arches of an
// "m" close its top from the first stem to the last, while a "u" beside the
// stem of an "r" ("pleasure" read "pleasme", the u's bowl broken or
// touching the r's foot) leaves the u's counter open there. Open means a run
// of columns with no ink in the glyph's top quarter, between inked ones, a
// fifth of its height wide and three columns at least; a thin arch broken in
// binarisation leaves a gap of a column or two.
bool MOpenAtTop(const uint8_t* bits, int w, int h) {
    if (bits == nullptr || w < 6 || h < 8) return false;
    const int band = std::max(2, h / 4);
    int first = -1, run = 0, widest = 0;
    for (int x = 0; x < w; ++x) {
        bool ink = false;
        for (int y = h - band; y < h && !ink; ++y) ink = bits[static_cast<size_t>(y) * w + x] == 0;
        if (!ink) {
            ++run;
            continue;
        }
        if (first >= 0) widest = std::max(widest, run);
        first = first < 0 ? x : first;
        run = 0;
    }
    return 5 * widest >= h && widest >= 3;
}

namespace {

bool UnionAsMOpenAtTop(const LangModule& module, const GlyphUnion& u) {
    return u.list.count > 0 && CodeOf(module, u.list.classes[0]) == 'm' &&
           MOpenAtTop(u.bits.get(), BoxWidth(u.box), u.box.top - u.box.bottom + 1);
}

// A small mark at the top of the small letters just after s: the arm an "r"
// lost, its stem the end of s.
bool ArmAfter(const CharNode* s, const CharNode* t) {
    return t != nullptr && !t->space && t->bitmap != nullptr && 3 * Height(t) <= Height(s) &&
           std::abs(t->top - s->top) * 8 <= Height(s) && t->left > s->left && t->left <= s->right + 2;
}

}  // namespace

bool UnionHoldsACounterItsReadingLacks(const LangModule& module, const GlyphUnion& u, int H,
                                       std::initializer_list<const CharNode*> pieces) {
    if (u.list.count == 0) return false;
    // Letters no face draws with a closed counter ("W" is left out: some
    // faces cross its middle strokes).
    if (!CodeIn(CodeOf(module, u.list.classes[0]), "cfhijklmnrstuvxyzCEFGHIJKLMNSTUVXYZ")) return false;
    const int least = std::max(6, H * H / 64);
    for (const CharNode* piece : pieces) {
        if (piece == nullptr || piece->bitmap == nullptr || piece->candidateCount == 0) continue;
        // A round glyph read so: the feet of small serif type may close the
        // arches of an "m" or "n" into counters, and such a piece reads as
        // its stems do.
        if (!CodeIn(Letter(module, piece), "0689ABDOPQRabdegopq")) continue;
        if (LargestCounter(piece->bitmap, Width(piece), Height(piece)) >= least) return true;
    }
    return false;
}

void TakeUnion(LayoutTree* tree, CharNode* r, GlyphUnion&& u, bool keepJoined, CharNode* s, CharNode* t) {
    r->left = u.box.left, r->top = u.box.top, r->right = u.box.right, r->bottom = u.box.bottom;
    r->joined = keepJoined ? static_cast<uint8_t>(r->joined || s->joined) : 0;
    r->merged = 1;
    r->ligaturePiece = 0;
    LayoutTree::ReleaseChar(tree, s);
    if (t != nullptr) LayoutTree::ReleaseChar(tree, t);
    SetNodeBitmap(r, std::move(u.bits));
    r->candidateCount = u.list.count;
    std::memcpy(r->classes, u.list.classes, sizeof r->classes);
    std::memcpy(r->distances, u.list.distances, sizeof r->distances);
    r->status = u.list.status;
    r->positionFlags = u.flags;
    r->positionSource = u.flags != 0 ? kMergeSource : 0;
    r->pixelCount = CountInk(r->bitmap, Width(r), Height(r));
}

bool StandsOnBaseBar(const CharNode* n) {
    const int w = Width(n), h = Height(n);
    if (n->bitmap == nullptr || w < 4 || h < 5 || 4 * w < 3 * h) return false;
    const auto ink = [&](int x, int y) { return n->bitmap[static_cast<size_t>(y) * w + x] == 0; };
    int bar = -1;
    for (int y = 0; y < std::max(h / 5, 1) && bar < 0; ++y) {
        int x = 0;
        while (x < w && !ink(x, y)) ++x;
        if (4 * x > w) continue;
        const int start = x;
        while (x < w && ink(x, y)) ++x;
        if (4 * (x - start) >= 3 * w) bar = y;
    }
    if (bar < 0) return false;
    // From a third to half the height one stroke comes down to the bar,
    // left of the middle (the diagonal of a "2" or "z"); the leg of an arch
    // stands at the right, and two legs on joined serifs are two strokes.
    int sum = 0, count = 0, single = 0;
    for (int y = std::max(bar + 1, h / 3); y <= h / 2; ++y) {
        int x = 0, runs = 0;
        while (x < w && !ink(x, y)) ++x;
        if (x == w) continue;
        sum += x, ++count;
        for (int i = x; i < w; ++i)
            if (ink(i, y) && (i == x || !ink(i - 1, y))) ++runs;
        if (runs == 1) ++single;
    }
    if (count == 0 || 2 * sum >= count * (w - 1) || 2 * single <= count) return false;
    // The stroke slants down to the left onto the bar, as a diagonal does;
    // an upright leg on a wide foot (a blotted "n" leg) does not.
    int low = -1, high = -1;
    for (int y = bar + 1; y <= h / 2; ++y) {
        int x = 0;
        while (x < w && !ink(x, y)) ++x;
        if (x == w) continue;
        if (low < 0) low = x;
        high = x;
    }
    return low >= 0 && high - low >= std::max(2, h / 8);
}

bool ArchOverBaseBar(uint16_t unionCode, const CharNode* s) {
    return (unionCode == 'n' || unionCode == 'm' || unionCode == 'h') && StandsOnBaseBar(s);
}

bool MergedWordTest(LineContext& context, const CharNode* r, const CharNode* s, int g, int limit,
                    const CandidateList& list) {
    return MergedWordTest(context, TemplateRules(*context.module), r, s, g, limit, list);
}

bool ClearPiecesOutweighWord(const LangModule& module, const CharNode* r, const CharNode* s, int unionDistance) {
    if (r->candidateCount == 0 || s->candidateCount == 0) return false;
    // A mark that reads clearly may still be a piece broken off a letter
    // (the arm of an "r" read as a backquote).
    const auto letterOrStroke = [&](const CharNode* n) {
        const uint16_t code = CodeOf(module, n->classes[0]);
        return code == '|' || (code < 0x80 && std::isalnum(code));
    };
    if (!letterOrStroke(r) || !letterOrStroke(s)) return false;
    const int worse = std::max<int>(r->distances[0], s->distances[0]);
    // Clear readings lie below 1,300 (strokes read a little worse than
    // round letters); a union 40 % and 400 beyond the worse piece is a
    // different shape, not a broken glyph made whole.
    return worse <= 1300 && 10 * unionDistance >= 14 * worse && unionDistance >= worse + 400;
}

namespace {

// Whether the word `text` is known, or known without the stops, commas,
// colons and semicolons that close it after the letter at `last` ("minutes."
// with the first stem of its "m" apart is checked as "minutes").
bool KnownBeforeClosingMarks(LineContext& context, const MergeRules& rules, const char* text, int last) {
    if (CheckMergeWord(context, rules, text) == 1) return true;
    int end = static_cast<int>(std::strlen(text));
    while (end > last + 1 && end > 2 && CodeIn(static_cast<uint8_t>(text[end - 1]), ".,:;")) --end;
    if (end == static_cast<int>(std::strlen(text))) return false;
    const std::string bare(text, static_cast<size_t>(end));
    return CheckMergeWord(context, rules, bare.c_str()) == 1;
}

// Whether the word `text` (n letters, the union's letter at `position`) is
// known with the two pieces' letters a and b in place of the union; a stem
// read "i", "l", "1" or "|" is tried as "l" and as "i".
bool PiecesMakeWord(LineContext& context, const MergeRules& rules, const char* text, int position, int n, int a,
                    int b) {
    if (position >= n) return false;
    const auto readings = [](int c, char* out) {
        if (c == 'i' || c == 'l' || c == '1' || c == '|') {
            out[0] = 'l', out[1] = 'i';
            return 2;
        }
        out[0] = static_cast<char>(c);
        return 1;
    };
    char as[2] = {}, bs[2] = {};
    const int na = readings(a, as), nb = readings(b, bs);
    char word[kMaxMergeWordText + 3] = {};
    const int length = std::min(n + 1, kMaxMergeWordText + 1);
    std::memcpy(word, text, static_cast<size_t>(position));
    std::memcpy(word + position + 2, text + position + 1, static_cast<size_t>(std::max(length - position - 2, 0)));
    word[length] = 0;
    for (int i = 0; i < na; ++i) {
        for (int j = 0; j < nb; ++j) {
            word[position] = as[i];
            if (position + 1 < length) word[position + 1] = bs[j];
            if (KnownBeforeClosingMarks(context, rules, word, position + 1)) return true;
        }
    }
    return false;
}

// A union of two pieces that read clearly as letters, wider than the line's
// own whole letters of its reading ("cl" read "d": "closed" read "dosed",
// "clear" read "dear"): a letter broken in two keeps its width, so its union
// is as wide as the line's whole copies of it, while two letters side by side
// take the gap between them and their own sides besides. The line's whole
// letters are its glyphs read so, not made of pieces, reading fairly, of the
// union's height; the union must be wider than the widest of them by a tenth
// and two columns (copies of one letter in one face differ by a column at
// most). The word decides only one way: a union that makes its word known
// where the pieces do not is left to the other tests. Nothing is known
// without such a letter on the line.
bool UnionWiderThanTheLinesOwnLetter(LineContext& context, const MergeRules& rules, const CharNode* r,
                                     const CharNode* s, const GlyphUnion& u) {
    const LangModule& module = *context.module;
    if (u.list.count == 0 || context.line == nullptr) return false;
    const uint16_t code = CodeOf(module, u.list.classes[0]);
    if (code >= 128 || !std::isalpha(code)) return false;
    // Pieces that read clearly as letters or stems: the broken pieces of
    // poor print are judged by the other trials.
    const auto clearLetter = [&](const CharNode* n) {
        const uint16_t c = Letter(module, n);
        return n->candidateCount > 0 && n->distances[0] <= kClearPieceScore &&
               (c == '|' || (c < 128 && std::isalpha(c)));
    };
    if (!clearLetter(r) || !clearLetter(s)) return false;
    // A union read as one of its pieces is that letter taking in a piece
    // broken off it, not two letters read as one.
    if (Lower(code) == Lower(Letter(module, r)) || Lower(code) == Lower(Letter(module, s))) return false;
    const int uh = u.box.top - u.box.bottom + 1;
    int widest = 0;
    for (const CharNode* n = context.line->firstChild; n != nullptr; n = n->next) {
        if (n == r || n == s || n->space || n->merged || n->candidateCount == 0 || n->bitmap == nullptr) continue;
        if (CodeOf(module, n->classes[0]) != code || n->distances[0] > kWholeLetterScore) continue;
        // A letter of another size (a capital read as its small letter) is
        // no measure.
        if (std::abs(Height(n) - uh) > std::max(2, uh / 10)) continue;
        widest = std::max(widest, Width(n));
    }
    const int uw = BoxWidth(u.box);
    if (widest == 0 || 10 * uw < 11 * widest || uw < widest + 2) return false;
    char text[kMaxMergeWordText + 2] = {};
    int position = 0;
    const int n = WordWithMergedPair(module, rules, r, text, &position);
    if (position < n) text[position] = static_cast<char>(Lower(code & 0xFF));
    if (n < 2 || !KnownBeforeClosingMarks(context, rules, text, position)) return true;
    return PiecesMakeWord(context, rules, text, position, n, Lower(Letter(module, r) & 0xFF),
                          Lower(Letter(module, s) & 0xFF));
}

}  // namespace

bool MergedWordTest(LineContext& context, const MergeRules& rules, const CharNode* r, const CharNode* s, int g,
                    int limit, const CandidateList& list) {
    const LangModule& module = *context.module;
    char text[kMaxMergeWordText + 2] = {};
    int position = 0;
    const int n = WordWithMergedPair(module, rules, r, text, &position);
    const int c = Lower(CodeOf(module, list.classes[0]) & 0xFF);
    if (position < n) text[position] = static_cast<char>(c);
    const int m = list.distances[0];
    const int T = n < 11 ? limit : limit + 300;
    const int cr = Lower(Letter(module, r) & 0xFF), cs = Lower(Letter(module, s) & 0xFF);
    const int dr = r->distances[0], ds = s->distances[0];
    const bool sameR = c == cr && (5 * dr < 4 * m || (dr < m && g > 1));
    const bool sameS = c == cs && (5 * ds < 4 * m || (ds < m && g > 1));
    const bool markPiece = (Category(module, r) == 16 || Category(module, s) == 16) && g > 3;
    // A stop or comma apart from the letter before it that closes the
    // word: a union reading that letter again only swallows the mark ("l."
    // read "L" for "level."), whatever the gap, which grows with the type.
    const bool endsWord = s->next == nullptr || s->next->space || IsSeparator(module, rules, s->next);
    const bool closingStop = c == cr && CodeIn(Letter(module, s), ".,") && g >= 1 && endsWord;
    // Nor does a letter read clearly take in the clear stop or comma apart
    // from it that closes the word when their union reads far worse than
    // the letter (by ClearPiecesOutweighWord's measure): "f." of "half."
    // read as a poor "L" makes "hall". Only a mark in the lower half of the
    // small letters: a dot at their top is the arm an "r" lost ("Chaptel."
    // for "Chapter").
    const LineMetrics& rows = context.metrics;
    const bool low = rows.xHeight > rows.baseline && 2 * s->top < rows.baseline + rows.xHeight;
    const bool clearClosingMark = CodeIn(Letter(module, s), ".,") && low && g >= 1 && endsWord && dr <= 1300 &&
                                  ds <= 1300 && 10 * m >= 14 * dr && m >= dr + 400;
    // The module may hold that the ink outweighs the word.
    const LineHooks* hooks = module.description.lineHooks;
    if (hooks != nullptr && hooks->keepsApartForWord != nullptr && list.count > 0 &&
        hooks->keepsApartForWord(module, r, s, m))
        return false;
    if (!(n > 2 && m < T && !sameR && !sameS && !markPiece && !closingStop && !clearClosingMark &&
          KnownBeforeClosingMarks(context, rules, text, position)))
        return false;
    // The pieces may make a word as well ("cl" and "d": "clear" and "dear");
    // then the list cannot choose, and pieces that each read better than
    // their union stay apart.
    return m <= std::max(dr, ds) || !PiecesMakeWord(context, rules, text, position, n, cr, cs);
}

bool WalkPairsInUnknownWords(LineContext& context,
                             const std::function<PairStep(CharNode* r, CharNode* s, const MergeWord& word)>& visit) {
    if (context.module == nullptr) return true;
    return WalkPairsInUnknownWords(context, TemplateRules(*context.module), visit);
}

bool WalkPairsInUnknownWords(LineContext& context, const MergeRules& rules,
                             const std::function<PairStep(CharNode* r, CharNode* s, const MergeWord& word)>& visit,
                             bool ligatureEnds) {
    LangModule& module = *context.module;
    if (rules.classes == nullptr || context.line == nullptr) return true;
    MergeWord word;
    bool reset = true;
    CharNode* r = context.line->firstChild;
    while (r != nullptr && r->next != nullptr) {
        CharNode* s = r->next;
        if (r->space) {
            reset = true;
            r = s;
            continue;
        }
        if (s->space) {
            reset = true;
            r = s->next;
            continue;
        }
        if (reset || r == word.after) {
            CharNode* first = nullptr;
            word.length = MergeWordFromNode(module, rules, r, &first, &word.after, word.text);
            word.known = word.length >= 2 && word.length <= rules.maxWordLength &&
                         CheckMergeWord(context, rules, word.text) == 1 && !HasShortStrokePair(module, rules, first);
            reset = false;
        }
        // Pairs are examined inside unknown words only (a known word with a
        // pair of short strokes read as tall ones counts as unknown), never
        // across the border to the next word.
        // The letters of a cut ligature are whole: they stay apart, and no
        // one of them joins the letter beside it (the i of a cut "fi" and
        // an "l" are no "d"), unless the walk offers the last one.
        const bool ligature = s->ligaturePiece > 0 || (r->ligaturePiece > 0 && !ligatureEnds);
        if (word.known || s == word.after || r->bitmap == nullptr || s->bitmap == nullptr || ligature) {
            r = s;
            continue;
        }
        switch (visit(r, s, word)) {
            case PairStep::kFail: return false;
            case PairStep::kAdvance: r = r->next; break;
            case PairStep::kStay: break;
        }
    }
    return true;
}

int16_t InkGapBetween(const CharNode* r, const CharNode* s, int T, int16_t* sameRow) {
    const int none = 2 * T;
    *sameRow = static_cast<int16_t>(none);
    if (r->bitmap == nullptr || s->bitmap == nullptr) return static_cast<int16_t>(none);
    // Rows of both boxes, indexed from the lower bottom.
    const int low = std::min(r->bottom, s->bottom), high = std::max(r->top, s->top);
    constexpr int kAbsent = -32768;
    std::vector<int> right, left;
    if (!EndsOnMemoryShortage([&] {
            right.assign(static_cast<size_t>(high - low + 1), kAbsent);
            left.assign(static_cast<size_t>(high - low + 1), kAbsent);
        }))
        return static_cast<int16_t>(none);
    const int wr = Width(r), ws = Width(s);
    for (int y = r->bottom; y <= r->top; ++y) {
        const uint8_t* row = r->bitmap + static_cast<size_t>(y - r->bottom) * wr;
        int x = wr - 1;
        while (x >= 0 && row[x] != 0) --x;
        right[y - low] = r->left + x;  // r.left - 1 without ink
    }
    for (int y = s->bottom; y <= s->top; ++y) {
        const uint8_t* row = s->bitmap + static_cast<size_t>(y - s->bottom) * ws;
        int x = 0;
        while (x < ws && row[x] != 0) ++x;
        left[y - low] = s->left + x;  // s.left + w(s) without ink
    }
    const int k = T / 15;
    int gap = none, same = none;
    for (int y = low; y <= high; ++y) {
        if (left[y - low] == kAbsent) continue;
        for (int y2 = std::max(low, y - k - 1); y2 <= std::min(high, y + k + 1); ++y2) {
            if (right[y2 - low] == kAbsent) continue;
            const int d = left[y - low] - right[y2 - low] - 1;
            gap = std::min(gap, d);
            if (y2 == y) same = std::min(same, d);
        }
    }
    *sameRow = static_cast<int16_t>(std::clamp(same, -32768, 32767));
    return static_cast<int16_t>(std::clamp(gap, -32768, 32767));
}

bool IsQuotePair(const LangModule& module, const CharNode* r, const CharNode* s, int H) {
    // A module without a double quote has no halves of one.
    if (ClassWithCode(module.description, '"') >= module.description.classCount) return false;
    return HasCandidate(module, r, "'.`,I") && HasCandidate(module, s, "'.`,I") && 4 * Height(r) <= 3 * H &&
           4 * Height(s) <= 3 * H;
}

namespace {

// The width of the pen that drew a glyph piece (a stem's width): the least,
// over the middle half of its rows, of a row's longest run of ink; at least 1.
int PenWidth(const CharNode* n) {
    const int w = Width(n), h = Height(n);
    int pen = w;
    for (int y = h / 4; y < h - h / 4; ++y) {
        const uint8_t* row = n->bitmap + static_cast<size_t>(y) * w;
        int longest = 0;
        for (int x = 0, run = 0; x < w; ++x) {
            run = row[x] == 0 ? run + 1 : 0;  // ink is 0
            longest = std::max(longest, run);
        }
        if (longest > 0) pen = std::min(pen, longest);
    }
    return std::max(pen, 1);
}

// A stem and the small mark at its upper right that may be its broken-off
// arm, with their union read.
struct ArmPiece {
    CharNode* stem = nullptr;
    CharNode* mark = nullptr;
    GlyphUnion u;
    uint16_t code = 0;      // the union's letter
    bool clearer = false;   // the union reads clearly nearer than the stem alone
    bool highStop = false;  // the mark was read as a full stop, comma or hyphen
};

const ArmPiece* FindArm(const std::vector<ArmPiece>& arms, const CharNode* n, bool asMark) {
    for (const ArmPiece& arm : arms)
        if ((asMark ? arm.mark : arm.stem) == n) return &arm;
    return nullptr;
}

// The stem and mark of a broken arm (or none) as the pair to try: a small
// mark at the stem's top right within a pen width of its ink, no taller than
// wide (an apostrophe or quote is a tall stroke that stands apart), in the
// room before the next glyph. The stem may be the "i" or "l" that ends a cut
// ligature: an "f" touching the stem of an "r" whose arm broke off reads as
// "fi". False when the union could not be read.
bool TryArm(LineContext& context, const MergeRules& rules, CharNode* r, int T, std::vector<ArmPiece>* arms) {
    const LangModule& module = *context.module;
    CharNode* s = r->next;
    if (r->space || s->space || r->bitmap == nullptr || s->bitmap == nullptr || s->ligaturePiece) return true;
    const uint16_t a = Letter(module, r), b = Letter(module, s);
    // A ligature's letters carry the ligature's distance, not their own.
    const bool ligatureStem = r->ligaturePiece > 0;
    if (ligatureStem && a != 'i' && a != 'l') return true;
    if (a >= 128 || !std::isalnum(a) || !CodeIn(b, "'\"`^~,.-")) return true;
    const int pen = PenWidth(r);
    if (2 * Height(s) > Height(r) || 2 * Width(s) > Height(r) || Height(s) > Width(s) + pen / 2) return true;
    if (std::abs(s->top - r->top) > pen || 2 * s->bottom < r->top + r->bottom || s->left <= r->left) return true;
    int16_t same = 0;
    if (InkGapBetween(r, s, T, &same) > pen) return true;
    const CharNode* after = s->next;
    if (after != nullptr && !after->space && after->bitmap != nullptr && s->right >= after->left) return true;
    ArmPiece arm;
    if (!RecogniseUnion(context, BoxOf(r), BoxOf(s), r->bitmap, s->bitmap, r->prev, s->next, &arm.u, &rules))
        return false;
    if (arm.u.list.count == 0) return true;
    const uint16_t cls = arm.u.list.classes[0];
    const uint16_t c = CodeOf(module, cls);
    const int p = UnionScore(module, arm.u), J = NodeScore(module, r);
    // A hyphen level with a stem's top stands where no hyphen stands: the
    // arm of an "r" that a hinted face or a thin pen draws apart from its
    // stem ("repairs" read "t-epait-s", "Mr." read "Mi-."). The gap left in
    // their union makes it a poor letter, read little nearer than the stem
    // or a little farther.
    const bool highDash = !ligatureStem && b == '-';
    const int ceiling = highDash ? 2299 : 1699;
    // A confident letter other than the stem's, read nearer than the stem
    // (a ligature's stem: the word alone decides).
    if (c >= 128 || !std::isalpha(c) || Lower(c) == Lower(a) || p > ceiling ||
        (p >= J && !ligatureStem && !(highDash && 10 * p < 12 * J)) ||
        !FitsPosition(PropsOf(module, cls), c, arm.u.flags))
        return true;
    arm.stem = r, arm.mark = s, arm.code = c, arm.clearer = !ligatureStem && !highDash && 5 * p < 4 * J;
    // The mark stands at the stem's top, where no full stop, comma or
    // hyphen stands: a hinted "r" whose thin arm fell apart from its ball
    // reads "l." or "i.", whatever the word's other letters came to, and an
    // unlisted word (a name, an abbreviation, two words run together) keeps
    // no hyphen there either.
    arm.highStop = !ligatureStem && CodeIn(b, ".,-");
    arms->push_back(std::move(arm));
    return true;
}

// True when `n` belongs to a word whose stems may take their arms: no space
// and no word separator but a mark of `arms`.
bool InArmWord(const LangModule& module, const MergeRules& rules, const std::vector<ArmPiece>& arms,
               const CharNode* n) {
    return n != nullptr && !n->space && (!IsSeparator(module, rules, n) || FindArm(arms, n, true) != nullptr);
}

const CharNode* ArmWordStart(const LangModule& module, const MergeRules& rules, const std::vector<ArmPiece>& arms,
                             const CharNode* n) {
    while (InArmWord(module, rules, arms, n->prev)) n = n->prev;
    return n;
}

// The word from `start`, lower-cased, each stem of an arm read as its
// union's letter when `united`, else as its own, the marks of the arms left
// out: the number of letters.
int WordAcrossArms(const LangModule& module, const MergeRules& rules, const std::vector<ArmPiece>& arms,
                   const CharNode* start, bool united, char* text) {
    int count = 0;
    for (const CharNode* n = start; InArmWord(module, rules, arms, n); n = n->next) {
        if (FindArm(arms, n, true) != nullptr) continue;
        const ArmPiece* arm = FindArm(arms, n, false);
        const int c = united && arm != nullptr ? arm->code : Letter(module, n);
        if (count < kMaxMergeWordText) text[count] = static_cast<char>(Lower(c & 0xFF));
        ++count;
    }
    text[std::min(count, kMaxMergeWordText)] = 0;
    return count;
}

// The arm of an "r" or the hook of an "f" drawn by a thin pen breaks off in
// binarisation: the stem reads as a letter of its own ("t", "i", "l") and
// the arm as a mark, which may end the word the other trials examine. Such
// stems and marks (see TryArm) whose unions read confidently as other
// letters are united when, all of a word's united together, the word is
// known and, read with the stems alone, it is not (or the unions read
// clearly nearer than the stems). A mark read as a full stop, comma or
// hyphen is united whatever the word: at a stem's top it is none of them.
bool UniteArmPieces(LineContext& context, const MergeRules& rules) {
    const LangModule& module = *context.module;
    const int T = std::max<int>(context.line->top, 1);
    std::vector<ArmPiece> arms;
    for (CharNode* r = context.line->firstChild; r != nullptr && r->next != nullptr; r = r->next)
        if (!TryArm(context, rules, r, T, &arms)) return false;
    // The arms of a word are judged together.
    std::vector<const CharNode*> starts;
    for (const ArmPiece& arm : arms) starts.push_back(ArmWordStart(module, rules, arms, arm.stem));
    std::vector<char> taken(arms.size(), 0);
    for (size_t i = 0; i < arms.size(); ++i) {
        if (i > 0 && starts[i] == starts[i - 1]) continue;
        char merged[kMaxMergeWordText + 1] = {}, plain[kMaxMergeWordText + 1] = {};
        const int length = WordAcrossArms(module, rules, arms, starts[i], true, merged);
        WordAcrossArms(module, rules, arms, starts[i], false, plain);
        size_t end = i;
        bool clearer = true;
        for (; end < arms.size() && starts[end] == starts[i]; ++end) clearer = clearer && arms[end].clearer;
        const bool known = length >= 2 && length <= rules.maxWordLength && CountDigits(merged) <= 1 &&
                           KnownBeforeClosingMarks(context, rules, merged, 0) &&
                           (clearer || !KnownBeforeClosingMarks(context, rules, plain, 0));
        for (size_t k = i; k < end; ++k) taken[k] = known || arms[k].highStop;
    }
    for (size_t i = 0; i < arms.size(); ++i)
        if (taken[i]) TakeUnion(context.tree, arms[i].stem, std::move(arms[i].u), true, arms[i].mark, nullptr);
    return true;
}

}  // namespace

void LangModule::UniteFootPieces(LineContext& context) {
    if (context.line == nullptr || context.tree == nullptr) return;
    auto category = [&](const CharNode* n) {
        return n->classes[0] >= description.classCount ? 0 : description.categories[n->classes[0]];
    };
    for (CharNode* p = context.line->firstChild; p != nullptr && p->next != nullptr;) {
        CharNode* q = p->next;
        const int pc = category(p), qc = category(q);
        const int after = q->left - p->right - 1;
        const CharNode* o = p->prev;
        const bool piece = !p->space && !q->space && p->candidateCount > 0 && q->candidateCount > 0 &&
                           p->bitmap != nullptr && q->bitmap != nullptr && (pc & 1) == 0 && pc != 8 && (qc & 1) != 0 &&
                           after <= 1 && p->right < q->right && 3 * Height(p) <= Height(q) &&
                           3 * (p->top - q->bottom) <= Height(q) && p->bottom <= q->bottom + 1 &&
                           (o == nullptr || o->space || p->left - o->right - 1 >= 2 * std::max(after, 0) + 2);
        if (!piece) {
            p = q;
            continue;
        }
        GlyphUnion u;
        if (!RecogniseUnion(context, BoxOf(p), BoxOf(q), p->bitmap, q->bitmap, p->prev, q->next, &u)) return;
        if (u.list.count == 0 || CodeOf(*this, u.list.classes[0]) != CodeOf(*this, q->classes[0]) ||
            4 * u.list.distances[0] > 5 * q->distances[0]) {
            p = q;
            continue;
        }
        TakeUnion(context.tree, q, std::move(u), true, p, nullptr);
        p = q;
    }
}

namespace {

// Whether s is a full stop closing its word after the glyph r: a dot no
// taller than a third of the line's glyphs and nearly square, most of its box
// ink, standing on r's foot a column or more from it. Hinted small type sets
// the stop a pixel from the letter, and before the line's metrics are known
// the dot may read as anything; the union then reads as the letter alone and
// would swallow the stop.
bool StopAfterLetter(const CharNode* r, const CharNode* s, int H) {
    if (s->next != nullptr && !s->next->space) return false;
    const int w = Width(s), h = Height(s);
    if (3 * h > H || 3 * w > H || w > h + 1 || h > w + 1 || 2 * h > Height(r)) return false;
    // A piece against r's side may be its foot (a broken "L").
    if (std::abs(s->bottom - r->bottom) > 1 || s->left - r->right - 1 < 1) return false;
    return 2 * s->pixelCount >= w * h;
}

}  // namespace

bool LangModule::MergeBrokenGlyphsPass(LineContext& context) {
    return MergeBrokenGlyphs(context, TemplateRules(*this));
}

bool MergeBrokenGlyphs(LineContext& context, const MergeRules& rules) {
    if (rules.classes == nullptr || context.line == nullptr || context.module == nullptr) return true;
    const GlyphRepairClasses& sets = *rules.classes;
    const LangModule& module = *context.module;
    const bool extended = rules.extendedTrials;
    const int W = context.glyphWidth, H = context.glyphHeight;
    // The line's top row; at least 1 so that "no gap measured" (2T) is never a
    // real gap of 0 on a one-row line.
    const int T = std::max<int>(context.line->top, 1);
    if (!UniteArmPieces(context, rules)) return false;
    const bool walked = WalkPairsInUnknownWords(context, rules, [&](CharNode* r, CharNode* s, const MergeWord& word) {
        const int L = word.length;
        const CharNode* wordAfter = word.after;
        const bool fewDigits = CountDigits(word.text) <= 1;
        const bool wordTrial = L >= 3 && L <= rules.maxWordLength && fewDigits;
        const uint16_t a = Letter(module, r), b = Letter(module, s);
        const int m = s->left - r->right - 1;
        int16_t G0 = 0;
        const int G = InkGapBetween(r, s, T, &G0);
        const int uw = std::abs(s->right - r->left) + 1;
        const int uh = std::max(r->top, s->top) - std::min(r->bottom, s->bottom) + 1;
        const int o = std::max(r->bottom, s->bottom) - std::min(r->top, s->top);
        const bool narrow = 4 * uw < 7 * uh;
        const int wmax = std::max(Width(r), Width(s));
        const int J = NodeScore(module, r), K = NodeScore(module, s);
        const int F = (G == 2 * T && m < 0 && o > 0 && narrow) ? m : G;
        const int inkR = r->pixelCount, inkS = s->pixelCount;
        MergeTrial trial;
        trial.r = r, trial.s = s, trial.a = a, trial.b = b, trial.m = m, trial.gap = F, trial.sameRowGap = G0;
        trial.overlap = o, trial.J = J, trial.K = K, trial.H = H;
        if (StopAfterLetter(r, s, H)) return PairStep::kAdvance;
        const bool vetoed = rules.vetoGeometric != nullptr && rules.vetoGeometric(module, trial);
        auto wideRnAsM = [&](const GlyphUnion& u) { return rules.wideMGuard && WideRnAsM(context, r, s, u); };

        // 1. Plausible by geometry and scores.
        bool plausible = false;
        if (3 * F >= 2 * wmax && ((2 * uw >= H && F >= wmax) || std::min(inkR, inkS) > 10)) {
        } else if (2 * o > H) {
        } else if (F >= 4 && (Width(s) < F || 2 * H < 10 * F || m > 3 || F >= 6) &&
                   !(a == ',' && b == ',' && m <= 3 && 30 * std::abs(inkR - inkS) < inkR)) {
        } else if (10 * uw >= 18 * H || (F > 1 && !narrow)) {
        } else if (J > 1599 || K > 1599 || (J >= 1000 && CodeIn(a, sets.brokenLeft)) ||
                   (K >= 1000 && CodeIn(b, sets.brokenRight))) {
            if ((a == 't' && b == 't') || vetoed) {
            } else if (o < 1) {
                plausible = true;
            } else {
                const CharNode* p = Width(r) * Height(r) > Width(s) * Height(s) ? r : s;
                plausible = 3 * uw < 5 * Width(p) && 3 * uw < 5 * H;
            }
        }
        // 2. Forced trials.
        int U = 0;
        bool quoteMode = false;
        if ((r->positionFlags & 128) && (s->positionFlags & 128) && IsQuotePair(module, r, s, H)) {
            quoteMode = true, U = 1;
        } else if (CodeIn(a, ",.") && CodeIn(b, ",.")) {
            U = 1;
        } else if (extended &&
                   (a == '`' || a == '\\' ||
                    (r->prev != nullptr && !r->prev->space && Height(r) < 2 * Width(r) && CodeIn(a, "1lI"))) &&
                   CodeIn(b, ",.") && r->top + r->bottom < 2 * s->bottom) {
            U = 1;
        } else if (!extended && (a == '`' || a == '\\') && CodeIn(b, "',.")) {
            U = 1;
        } else if ((a == '(' || a == 'L') && b == ')') {
            U = 1;
        } else if (extended && (r->positionFlags & 2) && b == '.' &&
                   Width(s) < 2 * (std::min(r->right, s->right) - std::max(r->left, s->left)) && r->top < s->bottom &&
                   10 * (s->bottom - r->top) < 4 * Height(r)) {
            U = 2;
        }
        // 3. Two more ways to be plausible.
        if (U == 0 && extended) {
            if (m <= 1 && a == 'h' && (s->positionFlags & 128) && (s->positionFlags & 16) &&
                s->top < r->top - Height(r) / 10) {
                plausible = true, U = 3;
            }
            if (!plausible && a == 'T' && b == 'M' && Height(r) >= 4 * F && 10 * Height(r) < 9 * H &&
                10 * Height(s) < 9 * H) {
                auto beside = [&](const CharNode* p) {
                    return p != nullptr && 2 * H < 3 * Height(p) &&
                           ((p->positionFlags & 6) || ((p->positionFlags & 8) && 10 * Height(r) < 7 * Height(p))) &&
                           std::abs(r->bottom - (p->top + p->bottom) / 2) < std::abs(p->bottom - r->bottom);
                };
                plausible = beside(r->prev) || beside(s);
            }
        }
        if (U == 0 && !plausible && rules.offerGeometric != nullptr) plausible = rules.offerGeometric(module, trial);
        // 4. Neither forced nor plausible: a word trial only.
        if (U == 0 && !plausible) {
            if (WideEnoughForWord(uw, H) && L >= 3 && L <= rules.maxWordLength) {
                GlyphUnion u;
                if (!RecogniseUnion(context, BoxOf(r), BoxOf(s), r->bitmap, s->bitmap, r->prev, s->next, &u, &rules))
                    return PairStep::kFail;
                if (fewDigits && UnionFitsForWord(module, uw, H, u, r, s) &&
                    MergedWordTest(context, rules, r, s, G0, 2100, u.list) && !wideRnAsM(u) &&
                    !UnionHoldsACounterItsReadingLacks(module, u, H, {r, s}) &&
                    !UnionWiderThanTheLinesOwnLetter(context, rules, r, s, u)) {
                    TakeUnion(context.tree, r, std::move(u), true, s, nullptr);
                }
            }
            return PairStep::kAdvance;
        }
        // 5. Full trial of the pair.
        GlyphUnion pair;
        if (!RecogniseUnion(context, BoxOf(r), BoxOf(s), r->bitmap, s->bitmap, r->prev, s->next, &pair, &rules))
            return PairStep::kFail;
        int p = F < 1 ? pair.list.distances[0] : UnionScore(module, pair);
        if (wordTrial && MergedWordTest(context, rules, r, s, G0, 2100, pair.list)) p = p * 5 / 6;
        // 6. The triple with s's next node.
        CharNode* t = s->next;
        int q = kNoScore, l = kNoScore, v = kNoScore;
        GlyphUnion pairT, triple;
        bool tripleMade = false;
        if (t != nullptr && t != wordAfter && !t->space && 10 * std::abs(s->left - t->right) < 17 * H) {
            const int e = t->left - s->right, x = std::abs(s->left - t->right);
            const int ah = std::max(s->top, t->top) - std::min(s->bottom, t->bottom);
            const bool dropped = e >= 2 && ((2 * e - 2 >= 3 * F && (e > 2 || 3 * x >= 2 * ah) &&
                                             (e > 4 || (3 * W < 4 * x && 4 * Width(t) >= x))) ||
                                            (3 * x >= 5 * ah && 2 * ah >= H));
            if (!dropped) {
                if (!RecogniseUnion(context, BoxOf(s), BoxOf(t), s->bitmap, t->bitmap, r, t->next, &pairT, &rules))
                    return PairStep::kFail;
                q = UnionScore(module, pairT);
                if (10 * std::abs(r->left - t->right) < 17 * H) {
                    if (!RecogniseUnion(context, pair.box, BoxOf(t), pair.bits.get(), t->bitmap, r->prev, t->next,
                                        &triple, &rules))
                        return PairStep::kFail;
                    l = UnionScore(module, triple);
                    tripleMade = true;
                }
                v = NodeScore(module, t);
            }
        }
        const uint16_t c = CodeOf(module, pair.list.classes[0]);
        trial.t = q != kNoScore ? t : nullptr;
        trial.c = c, trial.p = p;
        const bool pairRoute = ((105 * p < 100 * q || 2 * p < J + q) && p < l) || U != 0;
        if (pairRoute) {
            // 8. Score rule A.
            const bool sMark = (s->positionFlags & (256 | 512)) != 0;
            const int JK = J + K;
            const bool ruleA =
                ((F <= 1 || (p <= 1899 && F <= 2)) && 185 * p < 100 * JK && (200 * p < 100 * JK || !sMark) &&
                 (p <= 2499 || 2 * p < JK)) ||
                (p < J && p < K) ||
                (J >= 1901 && p <= 2499 && (100 * p < 90 * J || (J >= 2301 && p <= 2099 && 100 * p < 91 * J))) ||
                (K >= 1901 && p <= 2099 && (CodeIn(a, sets.looseLeft) || J > 1399 || (G0 < 2 && K <= 2100)) &&
                 (100 * p < 65 * K || (100 * p < 89 * K && !sMark) ||
                  (G0 > 0 && K > 2100 && !sMark && 100 * p < 93 * K))) ||
                (K > 2500 && p <= 2299 && G0 > 0 && !sMark && 100 * p < 83 * K && (r->positionFlags & 64) &&
                 J > 1000) ||
                (p <= 1799 && std::max(J, K) >= 1901 && F < 1 && std::min(J, K) > 1000);
            const bool lettersOnly = rules.lettersOnly != nullptr && rules.lettersOnly(context, trial);
            bool keep = false;
            if (ruleA && !lettersOnly) {
                if (quoteMode) PutFirst(module, &pair.list, '"');
                const uint16_t cu = CodeOf(module, pair.list.classes[0]);
                bool openBefore = false;
                for (const CharNode* n = r->prev; n != nullptr; n = n->prev)
                    if (!n->space && Letter(module, n) == '(') openBefore = true;
                keep = true;
                if ((cu == 'a' && a == 'o' && b == '.') || (cu == '7' && a == '"' && (b == '1' || b == 'l')) ||
                    (F >= 1 && JK < 2 * p && a == 'r' &&
                     ((b == 't' && cu == 'n' && rules.refuseRtAsN) || (b == 'n' && cu == 'm'))) ||
                    (cu == 'J' && a == '.' && b == ')' && openBefore))
                    keep = false;
                else if (cu == 'L' && IsStrokeLetter(a))
                    keep = !CodeIn(b, ".,_") || J > 1599 || K > 1599 || G0 < 2;
                if (keep && rules.refuseMerge != nullptr) {
                    trial.c = cu;
                    keep = !rules.refuseMerge(module, trial);
                }
            } else {
                const bool vv = (c == 'W' || c == 'w') && (a == 'V' || a == 'v') && (b == 'V' || b == 'v');
                const bool quotePair = (r->positionFlags & 128) && (s->positionFlags & 128) &&
                                       IsQuotePair(module, r, s, H) && 3 * Width(r) >= m;
                const bool rule7 = extended && Height(r) >= 4 * F && 10 * Height(r) < 9 * H && 10 * Height(s) < 9 * H &&
                                   a == 'T' && b == 'M' &&
                                   ClassWithCode(module.description, c) < module.description.classCount && c > 127;
                const bool rule8 =
                    m <= 1 && F < 2 && p <= 2299 &&
                    ((Lower(c) == Lower(b) && p < K && K >= 1901) || (Lower(c) == Lower(a) && p < J && J >= 1901));
                if (r->right >= s->left && p <= rules.touchingLetterCeiling && 14 * p < 10 * JK &&
                    (vv || (c == 'm' && a == 'r' && b == 'n'))) {
                    keep = true;
                } else if (quotePair) {
                    PutFirst(module, &pair.list, '"');
                    keep = true;
                } else if (c == '"' && CodeIn(a, ".,") && CodeIn(b, ".,") &&
                           ((r->positionFlags == 144 && s->positionFlags == 144) || r->positionFlags == 2176)) {
                    keep = true;
                } else if (extended && (c == 'O' || c == 'o') && b == ')' && (a == 'L' || a == '(')) {
                    keep = true;
                } else if (10 * p < 11 * K && (c == 'K' || c == 'k') && b == '<' && IsStrokeLetter(a)) {
                    keep = true;
                } else if (p <= 1399 && G0 <= 1 && c == 'L' && CodeIn(b, "-_") && IsStrokeLetter(a)) {
                    keep = true;
                } else if (rule7 || rule8) {
                    keep = true;
                } else if (c == a && sMark && p < J && G0 < 3) {
                    keep = true;
                } else if (U == 2 || U == 3) {
                    keep = true;
                } else if (rules.letterRule != nullptr && rules.letterRule(module, trial)) {
                    keep = true;
                }
            }
            if (!keep || wideRnAsM(pair) || ArchOverBaseBar(CodeOf(module, pair.list.classes[0]), s) ||
                MarkApartFromGlyph(context, r, s, K, p) ||
                FiguresReadAsLetter(module, r, s, CodeOf(module, pair.list.classes[0]), p))
                return PairStep::kAdvance;
            // An "m" open at its top between its stems is a "u" and an "r"
            // whose arm stands apart after them ("pleasure" read
            // "pleasme", the second piece the u's right stem and the r's
            // stem, reading clearly as a letter): the three are united and
            // cut again where their ink parts.
            if (UnionAsMOpenAtTop(module, pair) && tripleMade && ArmAfter(s, t) && K <= 1999) {
                TakeUnion(context.tree, r, std::move(triple), false, s, t);
                std::vector<uint16_t> ink(static_cast<size_t>(Width(r)), 0);
                ColumnInkCounts(r->bitmap, Width(r), Height(r), ink.data());
                SplitAtInkValley(context, r, W, H, ink.data(), 1900, 0, false);
                return PairStep::kAdvance;
            }
            if (UnionWiderThanItsReading(context, r, s, pair) ||
                UnionHoldsACounterItsReadingLacks(module, pair, H, {r, s}) ||
                UnionWiderThanTheLinesOwnLetter(context, rules, r, s, pair))
                return PairStep::kAdvance;
            if (t != nullptr && tripleMade && s->right >= t->right && 10 * l < 12 * p &&
                !UnionWiderThanItsReading(context, r, t, triple) &&
                !UnionHoldsACounterItsReadingLacks(module, triple, H, {r, s, t})) {
                TakeUnion(context.tree, r, std::move(triple), false, s, t);
                return PairStep::kAdvance;
            }
            const bool wideM = rules.wideMGuard && WideUnionAsM(context, r, s, pair);
            TakeUnion(context.tree, r, std::move(pair), true, s, nullptr);
            if (wideM) SplitWideM(context, r, W, H, NodeScore(module, r));
            return PairStep::kStay;  // r meets its new neighbour
        }
        // 12. The triple route.
        const uint16_t tc = tripleMade ? CodeOf(module, triple.list.classes[0]) : 0;
        const uint16_t stc = CodeOf(module, pairT.list.classes[0]);
        // An "r" close to an "n" may be an "m" broken at its first arch, but
        // only when the "m" reads better than the "r" and the "n" do: the
        // same test that refuses a pair "r" "n" read as "m".
        const bool rnException = l != kNoScore && tc == 'm' && a == 'r' && stc == 'n' && G0 <= 1 &&
                                 (!rules.tripleRnNeedsScore || 2 * l <= J + q);
        bool refused = (l >= p || l >= q) && !rnException && (2 * l >= p + v || 2 * l >= J + q);
        if (l > 2299 && !(tc == '@' && l <= rules.atSignTripleLimit)) refused = true;
        const int sum3 = J + K + v;
        if (33 * l >= 10 * sum3 && (3 * l >= sum3 || 15 * H < 10 * BoxWidth(triple.box)) &&
            13 * l >= 10 * std::max({J, K, v}))
            refused = true;
        if (refused || !tripleMade || UnionWiderThanItsReading(context, r, t, triple) ||
            UnionHoldsACounterItsReadingLacks(module, triple, H, {r, s, t}))
            return PairStep::kAdvance;
        TakeUnion(context.tree, r, std::move(triple), false, s, t);
        return PairStep::kAdvance;
    });
    return walked && UniteArmPieces(context, rules);
}

bool LangModule::MergeByWordList(LineContext& context) {
    const bool merged = MergeByWordCheck(context, TemplateRules(*this));
    EndsOnMemoryShortage([&] { MoveCutsForWords(context); });
    return merged;
}

bool MergeByWordCheck(LineContext& context, const MergeRules& rules) {
    if (rules.classes == nullptr || context.line == nullptr || context.module == nullptr) return true;
    const LangModule& module = *context.module;
    const int H = context.glyphHeight;
    const int T = std::max<int>(context.line->top, 1);
    if (!UniteArmPieces(context, rules)) return false;
    const auto visit = [&](CharNode* r, CharNode* s, const MergeWord& word) {
        const int uw = std::abs(s->right - r->left) + 1;
        if (!WideEnoughForWord(uw, H) || word.length < 3 || word.length > rules.maxWordLength)
            return PairStep::kAdvance;
        GlyphUnion u;
        if (!RecogniseUnion(context, BoxOf(r), BoxOf(s), r->bitmap, s->bitmap, r->prev, s->next, &u, &rules))
            return PairStep::kFail;
        // An "f" and the letter after it whose union reads as their
        // ligature are that ligature's letters, whatever word another
        // reading of the union makes ("five" read "Ave").
        if (ReadsAsLigatureOf(u.bits.get(), BoxWidth(u.box), u.box.top - u.box.bottom + 1, Letter(module, r),
                              Letter(module, s)))
            return PairStep::kAdvance;
        int16_t G0 = 0;
        InkGapBetween(r, s, T, &G0);
        // The word decides only between readings that fit where the union
        // sits on the line: two strokes as tall as an "l" are no "n".
        const uint16_t cls = u.list.classes[0];
        if (!UnionFitsForWord(module, uw, H, u, r, s)) return PairStep::kAdvance;
        const bool fits = !rules.wordMergeNeedsFit || FitsPosition(PropsOf(module, cls), CodeOf(module, cls), u.flags);
        if (fits && CountDigits(word.text) <= 1 && MergedWordTest(context, rules, r, s, G0, 2600, u.list) &&
            !(rules.wideMGuard && WideRnAsM(context, r, s, u)) &&
            !UnionHoldsACounterItsReadingLacks(module, u, H, {r, s}) &&
            !UnionWiderThanTheLinesOwnLetter(context, rules, r, s, u)) {
            TakeUnion(context.tree, r, std::move(u), true, s, nullptr);
            // A union made for the word alone is never trusted more than this.
            r->distances[0] = std::min<uint16_t>(r->distances[0], 2300);
        }
        return PairStep::kAdvance;
    };
    // The last letter of a cut ligature may join the glyph after it for the
    // word: an "f" touching a "u" whose right stem broke off reads as "ft".
    return WalkPairsInUnknownWords(context, rules, visit, true);
}

}  // namespace engine::modules
