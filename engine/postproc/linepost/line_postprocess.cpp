/*
 * Corrects one recognised line by its language: glued function words get a space node between them
 * and their neighbour, and capitals and digits misread inside words are changed. PostProcessLine
 * picks the passes from the language code. The word splits search a text built with one byte per
 * character node, so an index into the text is also an index into the line's children; a hit is
 * then confirmed by the gaps between the node boxes and by a word list lookup. An inserted node
 * shifts the indexes behind it, so the text is rebuilt after each one. The passes share no state
 * but the node tree.
 */
#include "postproc/linepost/line_postprocess.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "postproc/baseform/prototype_word.h"
#include "postproc/linepost/candidate_ops.h"
#include "postproc/linepost/cjk_line_rules.h"
#include "postproc/wordlists/letter_case.h"

namespace engine {

namespace {

// Function words of a language, searched in table order.
struct FunctionWordList {
    // Same numbering as RecogModeOptions::language; SplitFunctionWords picks the list by it.
    int16_t code;
    const char* const* words;
    int count;
};

// The words are Latin-1 bytes in small letters, because strstr looks for them in a text that
// BuildLineText has lowered. Their order counts: a later word is searched in a line that already
// holds the spaces put in for earlier ones.
constexpr const char* kItalianWords[] = {"il",  "di", "da",   "con", "in",  "tra", "fra", "su",
                                         "per", "io", "tu",   "noi", "voi", "lei", "lui", "loro",
                                         "a",   "e",  "\xE8", "una", "che", "non", "un",  "dal"};
constexpr const char* kFrenchWords[] = {"\xE0", "avant", "avec", "chez", "dans", "de",   "la", "un",     "des", "en",
                                        "par",  "pour",  "sans", "sous", "sur",  "vers", "vu", "d\xE8s", "et",  "ne",
                                        "ni",   "ou",    "mais", "que",  "car",  "donc", "or", "soit",   "si"};
constexpr const char* kSpanishWords[] = {"que",  "y",    "o",   "a",     "como",  "si",  "pero", "donde",
                                         "sino", "ante", "con", "bajo",  "de",    "en",  "por",  "sin",
                                         "para", "tras", "yo",  "t\xFA", "\xE9l", "la",  "te",   "nos",
                                         "le",   "os",   "una", "un",    "unas",  "los", "el",   "las"};
// One word is written as two literals because a hex escape takes in every hex digit after it: in a
// single literal the b and e behind \xFC would become part of the escape.
constexpr const char* kGermanWords[] = {"wenn",
                                        "weil",
                                        "bis",
                                        "als",
                                        "da",
                                        "seit",
                                        "damit",
                                        "ob",
                                        "da\xDF",
                                        "und",
                                        "oder",
                                        "denn",
                                        "aber",
                                        "dass",
                                        "durch",
                                        "gegen",
                                        "ohne",
                                        "um",
                                        "an",
                                        "auf",
                                        "in",
                                        "vor",
                                        "ein",
                                        "am",
                                        "von",
                                        "dazu",
                                        "f\xFCr",
                                        "\xFC"
                                        "ber",
                                        "zu",
                                        "das"};
// The counts are written out again in kFunctionWords, so a word added to a list has to change both
// places; the build stops here if the list alone grows.
static_assert(std::size(kItalianWords) == 24 && std::size(kFrenchWords) == 29);
static_assert(std::size(kSpanishWords) == 32 && std::size(kGermanWords) == 30);

constexpr FunctionWordList kFunctionWords[] = {
    {9, kItalianWords, 24},
    {6, kFrenchWords, 29},
    {10, kSpanishWords, 32},
    {7, kGermanWords, 30},
};

constexpr uint16_t kSpace = 32;
constexpr uint16_t kAGrave = 0xE0;

// strchr also finds the closing zero of its string, so a zero byte has to be ruled out first.
bool IsSeparator(char c) {
    return c != 0 && std::strchr(" ,.:;?", c) != nullptr;
}

uint16_t FirstCode(const LayoutNode* node) {
    return node->cand.codes[0];
}

// Blank columns between a and the node b after it.
int32_t Gap(const LayoutNode* a, const LayoutNode* b) {
    return b->box.left - a->box.right - 1;
}

// Walks from the first child on each call; null when the line has no node at that index.
LayoutNode* NodeAt(LayoutNode* line, int index) {
    LayoutNode* n = line->child;
    for (int i = 0; n && i < index; ++i) n = n->next;
    return n;
}

// Only whether the result is zero counts here; the derived form in `out` is dropped.
bool InWordList(int16_t code, const uint16_t* word) {
    uint16_t out[kMaxPrototypeInput + 1] = {};
    return DerivePrototypeWord(static_cast<uint16_t>(code), word, out, 0) != 0;
}

// The result of DerivePrototypeWord is 0 for a word that is not listed.
bool Unknown(int16_t code, const uint16_t* word) {
    return !InWordList(code, word);
}

bool IsCodeLetter(uint16_t code) {
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
}

// Rule A: the function word at p..e is glued to the word after it.
bool SplitsAfter(const char* text, int p, int e, int n, LayoutNode* line, int16_t code) {
    // The hit must follow a space, end at index 4 or later and run straight into a letter. The
    // last test also proves that node e + 1 exists, which the caller needs for the insertion.
    if (!(e > 3 && p >= 1 && text[p - 1] == ' ' && IsLatin1Letter(static_cast<uint8_t>(text[e + 1])))) return false;
    // k counts the characters from p to the next separator, n of them in the function word. For
    // "de" in "demaison" n is 2 and k is 8, so 6 characters lie beyond the gap. With a single one
    // left IsWideWordGap refuses.
    int k = 0;
    while (text[p + k] != 0 && !IsSeparator(text[p + k])) ++k;
    if (!IsWideWordGap(NodeAt(line, e), k - n, RunDirection::Forward)) return false;
    uint16_t word[kWordBufferCapacity + 1];
    // The run can end before the separator, at a digit or a hyphen for instance, so m may be
    // smaller than k.
    const int m = CollectLetterRun(NodeAt(line, p), word, RunDirection::Forward);
    // A word missing from the list is split on the gap alone. A listed one is split only if the
    // rest behind the function word is listed too; min keeps the offset inside the run, at worst
    // on its closing zero.
    if (Unknown(code, word)) return true;
    return InWordList(code, word + std::min(n, m));
}

// Rule B: the function word at p..e is glued to the word before it.
bool SplitsBefore(const char* text, int length, int p, int e, int n, LayoutNode* line, int16_t code) {
    // Mirror of rule A: a letter stands directly before the hit, a space directly after it, and at
    // least two more characters follow that space.
    if (!(e < length - 3 && text[e + 1] == ' ' && p >= 1 && IsLatin1Letter(static_cast<uint8_t>(text[p - 1]))))
        return false;
    // s stops on the separator or at -1, so e - s is the length of the piece in both cases.
    int s = e;
    while (s >= 0 && !IsSeparator(text[s])) --s;
    const int k = e - s;
    if (!IsWideWordGap(NodeAt(line, p), k - n, RunDirection::Backward)) return false;
    uint16_t word[kWordBufferCapacity + 1];
    const int m = CollectLetterRun(NodeAt(line, e), word, RunDirection::Backward);
    // German is split on the gap alone. Elsewhere a listed word is split only if its letter run
    // has at most two letters and ended before the separator was reached (m < k).
    return code == 7 || Unknown(code, word) || (m <= 2 && m < k);
}

}  // namespace

bool IsLatin1Letter(uint8_t byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte >= 0xC0;
}

// The upper range stops at 0xDE because 0xDF is the sharp s, which has no capital 32 places below.
// 0xC9 becomes 0xE9.
uint8_t ToLatin1Lower(uint8_t byte) {
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE)) return static_cast<uint8_t>(byte + 32);
    return byte;
}

int BuildLineText(const LayoutNode* line, char* text) {
    int n = 0;
    for (const LayoutNode* c = line->child; c && n < kLineTextCapacity; c = c->next) {
        const uint8_t byte = CodePageToLower(6, static_cast<uint8_t>(FirstCode(c) & 0xFF));
        // A zero byte would end the text for strstr anyway, so the text is cut here and the nodes
        // behind it are not searched.
        if (byte == 0) break;
        text[n++] = static_cast<char>(byte);
    }
    text[n] = 0;
    return n;
}

int CollectLetterRun(const LayoutNode* node, uint16_t* out, RunDirection direction) {
    auto inRun = [](const LayoutNode* n) {
        const auto low = static_cast<uint8_t>(FirstCode(n) & 0xFF);
        return IsLatin1Letter(low) || low == '\'';
    };
    int count = 0;
    const LayoutNode* n = node;
    // The start node is taken whatever it holds; the letter test begins with its neighbour. A
    // count above 1 therefore means that a neighbour joined it, which is what SplitAroundAGrave
    // asks for.
    while (n && count < kWordBufferCapacity && (n == node || inRun(n))) {
        out[count++] = FirstCode(n);
        n = direction == RunDirection::Forward ? n->next : n->prev;
    }
    if (direction == RunDirection::Backward) std::reverse(out, out + count);
    out[count] = 0;
    return count;
}

bool IsWideWordGap(const LayoutNode* node, int count, RunDirection direction) {
    // One node beyond the blank has no inner gap to compare with, so such a blank is never called
    // wide.
    if (count <= 1 || node == nullptr) return false;
    const bool forward = direction == RunDirection::Forward;
    const LayoutNode* beside = forward ? node->next : node->prev;
    if (beside == nullptr) return false;
    const int64_t g0 = forward ? Gap(node, beside) : Gap(beside, node);
    int64_t sum = 0, positive = 0;
    const LayoutNode* a = beside;
    for (int i = 1; i < count && a; ++i) {
        const LayoutNode* b = forward ? a->next : a->prev;
        if (b == nullptr) break;
        const int32_t g = forward ? Gap(a, b) : Gap(b, a);
        // Touching or overlapping boxes give gaps of zero or less; they are left out of both sum
        // and count so that they do not pull the mean down.
        if (g > 0) {
            sum += g;
            positive += 1;
        }
        a = b;
    }
    // The mean is scaled by 100000 to keep its fraction in integers. Inner gaps of 1, 1 and 2 give
    // 133333; a blank of 8 passes with 800000 against 799998, one of 7 does not. Without a
    // positive gap the mean counts as one column, so 6 columns are enough.
    const int64_t mean = positive == 0 ? 100000 : sum * 100000 / positive;
    return g0 * 100000 >= 6 * mean;
}

LayoutNode* InsertSpaceNode(LayoutTree* tree, LayoutNode* a, LayoutNode* b) {
    BoxRect box{};
    // With a ending in column 40 and b starting in column 49 the space covers 41 to 48. The split
    // rules insert only into blanks of at least three columns, so the box has a width.
    box.left = static_cast<int16_t>(a->box.right + 1);
    box.right = static_cast<int16_t>(b->box.left - 1);
    // Rows count from the bottom, so the larger top and the smaller bottom enclose both
    // neighbours.
    box.top = std::max(a->box.top, b->box.top);
    box.bottom = std::min(a->box.bottom, b->box.bottom);
    LayoutNode* node = LayoutTree::InsertChar(tree, a->parent, a, b, box, 0);
    if (node == nullptr) return nullptr;
    node->cand.count = 1;
    node->cand.codes[0] = kSpace;
    node->cand.aux[0] = 0;
    node->cand.dist[0] = 0;
    node->resultFlag = 1;
    return node;
}

void SplitFunctionWords(LayoutTree* tree, LayoutNode* line, int16_t code) {
    const FunctionWordList* list = nullptr;
    for (const FunctionWordList& l : kFunctionWords) {
        if (l.code == code) list = &l;
    }
    if (list == nullptr) return;
    char text[kLineTextCapacity + 1];
    int length = BuildLineText(line, text);
    for (int w = 0; w < list->count; ++w) {
        const char* word = list->words[w];
        const int n = static_cast<int>(std::strlen(word));
        int from = 0;
        while (from < length) {
            const char* hit = std::strstr(text + from, word);
            if (hit == nullptr) break;
            const int p = static_cast<int>(hit - text);
            const int e = p + n - 1;
            if (SplitsAfter(text, p, e, n, line, code)) {
                // The text is rebuilt only if a node was really inserted; with an empty pool line
                // and text both stay as they were and the search goes on.
                if (InsertSpaceNode(tree, NodeAt(line, e), NodeAt(line, e + 1))) length = BuildLineText(line, text);
            } else if (SplitsBefore(text, length, p, e, n, line, code)) {
                if (InsertSpaceNode(tree, NodeAt(line, p - 1), NodeAt(line, p))) length = BuildLineText(line, text);
            }
            // After a split before the word the hit has moved one place to the right, so a
            // one-letter word is found again at e + 1. It then has a space on both sides and
            // neither rule takes it.
            from = e + 1;
        }
    }
}

// Reaches cases the list search passes over: the letter at the very start of the line, and blanks
// too narrow for the sixfold test.
void SplitAroundAGrave(LayoutTree* tree, LayoutNode* line) {
    auto lowLetter = [](const LayoutNode* n) { return IsLatin1Letter(static_cast<uint8_t>(FirstCode(n) & 0xFF)); };
    // The blank needs three columns and more than 1.5 times the next gap: 5 against 3 passes (50 >
    // 45), 4 against 3 does not (40 < 45).
    auto wideRatio = [](int32_t g1, int32_t g2) { return g1 >= 3 && int64_t{g1} * 10 > int64_t{g2} * 15; };
    for (LayoutNode* p = line->child; p; p = p->next) {
        if (FirstCode(p) != kAGrave) continue;
        uint16_t word[kWordBufferCapacity + 1];
        LayoutNode* q = p->next;
        // CollectLetterRun fills `word` in the middle of the condition, so `word` may be read only
        // after that point. In rule B the list lookup has to stay behind it for the same reason.
        const bool ruleA =
            q && FirstCode(q) >= 65 && FirstCode(q) <= 122 && (p->prev == nullptr || !lowLetter(p->prev)) &&
            CollectLetterRun(p, word, RunDirection::Forward) > 1 && q->next && wideRatio(Gap(p, q), Gap(q, q->next));
        if (ruleA) {
            // `word` is the run with the accented letter in front, `word + 1` the same run without
            // it.
            if (Unknown(6, word) || InWordList(6, word + 1)) InsertSpaceNode(tree, p, q);
            continue;
        }
        LayoutNode* o = p->prev;
        const bool ruleB = o && FirstCode(o) >= 65 && FirstCode(o) <= 122 && (q == nullptr || !lowLetter(q)) &&
                           CollectLetterRun(p, word, RunDirection::Backward) > 1 && o->prev &&
                           wideRatio(Gap(o, p), Gap(o->prev, o)) && Unknown(6, word);
        if (ruleB) InsertSpaceNode(tree, o, p);
    }
}

namespace {

// Whether capital p after a capital stands as tall as it and clearly above
// the small letter after it ("XVe"): a capital read for a small letter of
// the same form is as short as the small letters beside it.
bool StandsAsCapital(const LayoutNode* p) {
    const uint16_t a = FirstCode(p->prev), b = FirstCode(p->next);
    // The listed letters have neither ascender nor descender, so their height can be measured
    // against a capital's.
    if (a < 'A' || a > 'Z' || b < 'a' || b > 'z' || std::strchr("acemnorsuvwxz", b) == nullptr) return false;
    const int h = p->box.top - p->box.bottom + 1;
    const int before = p->prev->box.top - p->prev->box.bottom + 1;
    const int after = p->next->box.top - p->next->box.bottom + 1;
    // With heights 30 before and 20 after, a glyph of 28 is a capital (280 >= 270 and 140 >= 120),
    // one of 22 is not (220 < 270).
    return 10 * h >= 9 * before && 5 * h >= 6 * after;
}

}  // namespace

void FixCaseAndDigitsInWords(LayoutNode* line) {
    for (LayoutNode* p = line->child; p; p = p->next) {
        // Both neighbours are needed, so the first and the last character of a line are never
        // changed.
        if (p->prev == nullptr || p->next == nullptr) continue;
        const uint16_t a = FirstCode(p->prev), b = FirstCode(p->next);
        // A reference, so a corrected character is what the next one sees as its left neighbour.
        uint16_t& x = p->cand.codes[0];
        if (IsCodeLetter(a) && b >= 'a' && b <= 'z' && x >= 'A' && x <= 'Z' && !StandsAsCapital(p))
            x = static_cast<uint16_t>(x + 32);
        // Two digits in a row stay, as each lacks a letter on one side: "a11e" is unchanged.
        if (IsCodeLetter(a) && IsCodeLetter(b)) {
            if (x == '1') {
                x = 'l';
            } else if (x == '0') {
                // "B0OK" gets a capital O, "h0use" a small one; a capital on one side only also
                // gives the small one.
                const bool upper = a >= 'A' && a <= 'Z' && b >= 'A' && b <= 'Z';
                x = upper ? 'O' : 'o';
            }
        }
    }
}

void MergeTouchingLetterPairs(LayoutTree* tree, LayoutNode* line, int32_t rotation, int32_t flow) {
    if (rotation != 0 || flow != 0) return;
    LayoutNode* p = line->child ? line->child->next : nullptr;
    while (p) {
        LayoutNode* q = p->prev;
        uint16_t merged = 0;
        if (q && p->box.left == q->box.right) {
            if (IsAmongTopCandidates(p, 'v') && IsAmongTopCandidates(q, 'v')) {
                merged = 'w';
            } else if (IsAmongTopCandidates(p, 'n') && IsAmongTopCandidates(q, 'r')) {
                merged = 'm';
            }
        }
        if (merged != 0) {
            // The right node takes over both boxes and the left one is released, so p->next is
            // still valid for the walk.
            p->box.left = std::min(p->box.left, q->box.left);
            p->box.right = std::max(p->box.right, q->box.right);
            p->box.top = std::max(p->box.top, q->box.top);
            p->box.bottom = std::min(p->box.bottom, q->box.bottom);
            p->cand.codes[0] = merged;
            p->cand.count = 1;
            LayoutTree::ReleaseChar(tree, q);
        }
        p = p->next;
    }
}

int CheckLatinLineOptions(const RecogModeOptions& options, LayoutNode* line) {
    const int t = options.rotation;
    if (options.portrait == 0 && (t == 1 || t == 3)) return 0;
    if (options.portrait == 1 && (t == 0 || t == 2)) return 0;
    // Comes after the orientation tests, so a line refused there keeps its codes. A Japanese line
    // still gets 0, as 3 lies outside 6 to 15.
    if (options.language == 3) {
        for (LayoutNode* c = line->child; c; c = c->next) {
            if (c->cand.codes[0] == 165) c->cand.codes[0] = 92;
        }
    }
    return options.language >= 6 && options.language <= 15 ? 1 : 0;
}

void PostProcessLine(const BITMAPPTR& image, const RecogModeOptions& options, LayoutTree* tree, LayoutNode* line) {
    if (tree == nullptr || line == nullptr) return;
    const int16_t c = options.language;
    if (line->state == kLineReadByModule || c >= 5) {
        switch (c) {
            case 6:
                // The splits run before the case fix. In "deParis" the P stands between two small
                // letters and would be lowered; once the space is in, its left neighbour is no
                // letter and it stays.
                SplitFunctionWords(tree, line, 6);
                SplitAroundAGrave(tree, line);
                FixCaseAndDigitsInWords(line);
                break;
            case 7:
            case 9:
            case 10:
                SplitFunctionWords(tree, line, c);
                FixCaseAndDigitsInWords(line);
                break;
            default: break;
        }
        return;
    }
    ApplyCjkLineRules(image, options, tree, line);
}

}  // namespace engine
