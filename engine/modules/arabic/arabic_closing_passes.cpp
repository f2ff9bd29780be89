// The first closing passes of an Arabic line: separators kept or removed by
// their width, the candidates of every word made to agree with the script
// that dominates it, and the marks and digits that only their place on the
// line tells apart.
//
// Rows count upward from the line image's lowest row.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "modules/arabic/arabic_module.h"

namespace engine::arabic {
namespace {

bool IsSeparator(const CharNode* n) {
    return n->space && AsArabic(n)->partKind == kMarkPart;
}

bool IsLatinLetter(uint16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(uint16_t c) {
    return c >= '0' && c <= '9';
}
bool IsIndicDigit(uint16_t c) {
    return c >= 0x0660 && c <= 0x0669;
}
bool IsAsciiMark(uint16_t c) {
    return c > 32 && c < 127 && !IsLatinLetter(c) && !IsDigit(c);
}
bool IsPresentationForm(uint16_t c) {
    return c >= 0xFE80 && c <= 0xFEFC;
}
bool CodeIn(uint16_t c, std::initializer_list<uint16_t> set) {
    return std::find(set.begin(), set.end(), c) != set.end();
}

// ---- Pass 1 ----

// The separator threshold from the collected widths (at least one).
int32_t SeparatorThreshold(const int32_t* widths, int n) {
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) sum += widths[i];
    const int32_t mean = static_cast<int32_t>(sum / n);
    int64_t bigSum = 0, smallSum = 0;
    int bigCount = 0, smallCount = 0;
    for (int i = 0; i < n; ++i)
        if (widths[i] > mean)
            bigSum += widths[i], ++bigCount;
        else
            smallSum += widths[i], ++smallCount;
    // No width above the mean (all equal): big is the mean itself.
    const int32_t big = bigCount > 0 ? static_cast<int32_t>(bigSum / bigCount) : mean;
    const int32_t small = smallCount > 0 ? static_cast<int32_t>(smallSum / smallCount) : 0;
    if (big <= 4 * mean) return (big + small) / 2;
    const int32_t h0 = (small + mean) / 2;
    const int32_t upper = (big + mean) / 2;
    int64_t lowSum = 0, midSum = 0;
    int lowCount = 0, midCount = 0;
    for (int i = 0; i < n; ++i) {
        if (widths[i] <= h0)
            lowSum += widths[i], ++lowCount;
        else if (widths[i] < upper)
            midSum += widths[i], ++midCount;
    }
    if (lowCount > 0 && midCount > 0) return static_cast<int32_t>((lowSum / lowCount + midSum / midCount) / 2);
    if (lowCount > 0) return static_cast<int32_t>(lowSum / lowCount);
    if (midCount > 0) return static_cast<int32_t>(midSum / midCount);
    return h0;
}

// The threshold for a gap beside an ALEF's open side. ALEF never joins the
// letter after it and stands clear of it by its own side bearing, so these
// gaps inside words lie between the narrow ones (after REH, DAL, WAW, whose
// strokes reach under the next letter) and the word gaps; a split at the
// mean puts them among the word gaps. Here the widths are split where the
// two groups lie farthest apart for their sizes (the largest between-group
// variance), and the threshold is midway between the groups' means.
int32_t AlefGapThreshold(const int32_t* widths, int n) {
    int32_t sorted[256];
    std::copy(widths, widths + n, sorted);
    std::sort(sorted, sorted + n);
    int64_t sum = 0;
    for (int i = 0; i < n; ++i) sum += sorted[i];
    int64_t below = 0, best = -1;
    int32_t low = static_cast<int32_t>(sum / n), high = low;
    for (int i = 1; i < n; ++i) {
        below += sorted[i - 1];
        if (sorted[i] == sorted[i - 1]) continue;
        const int64_t above = sum - below;
        // n1 n2 (m2 - m1)^2, in integers: d = n1 n2 (m2 - m1).
        const int64_t d = above * i - below * (n - i);
        const int64_t score = d * d / (static_cast<int64_t>(i) * (n - i));
        if (score > best) {
            best = score;
            low = static_cast<int32_t>(below / i);
            high = static_cast<int32_t>(above / (n - i));
        }
    }
    return (low + high) / 2;
}

bool IsAlefLike(uint16_t c) {
    return CodeIn(c, {'|', 'l', 'I', 0xFE81, 0xFE82, 0xFE83, 0xFE84, 0xFE87, 0xFE88, 0xFE8D, 0xFE8E});
}

// ---- Pass 2 ----

enum WordType : uint8_t {
    kTypeLatin,
    kTypeDigit,
    kTypeMark,
    kTypeIndic,
    kTypeArabic,
    kTypeAmbiguous,
    kTypeAmbiguousArabic
};

struct WordRecord {
    CharNode* nodes[64];
    uint8_t types[64];
    int n = 0;
    int latin = 0, digit = 0, mark = 0, indic = 0, arabic = 0, ambiguous = 0;
    // Letters no digit resembles, and Arabic-Indic digits other than zero
    // (a dot) and one (an ALEF's stroke).
    int firmLetters = 0, firmIndic = 0;
    void Clear() { n = latin = digit = mark = indic = arabic = ambiguous = firmLetters = firmIndic = 0; }
    // Digits only among digits: a word holding more letters than digits
    // that look like nothing else is no number.
    bool MayBeNumber() const { return firmLetters == 0 || firmIndic > firmLetters; }
    int Half() const { return n >= 4 ? n / 2 : 1; }
};

void Record(WordRecord& w, CharNode* node) {
    if (w.n >= 64) return;
    const uint16_t c = ArabicModule::CodeAt(node, 0);
    const bool isolated = AsArabic(node)->form == 0;
    uint8_t type;
    if (IsLatinLetter(c)) {
        type = isolated && CodeIn(c, {'l', 'o', 'q', 'v', 'V'}) ? kTypeAmbiguous : kTypeLatin;
        ++w.latin;
    } else if (IsDigit(c)) {
        type = isolated && CodeIn(c, {'0', '1', '7', '9'}) ? kTypeAmbiguous : kTypeDigit;
        ++w.digit;
    } else if (IsAsciiMark(c) || c == 0x00AB || c == 0x00BB) {
        type = isolated && CodeIn(c, {'`', '\'', ',', '.', '|'}) ? kTypeAmbiguous : kTypeMark;
        ++w.mark;
    } else if (IsIndicDigit(c)) {
        type = kTypeIndic;
        ++w.indic;
        if (c > 0x0661) ++w.firmIndic;
    } else {
        type = isolated && CodeIn(c, {0xFE8D, 0xFEE9, 0x060C}) ? kTypeAmbiguousArabic : kTypeArabic;
        ++w.arabic;
    }
    if (type == kTypeAmbiguous || type == kTypeAmbiguousArabic) ++w.ambiguous;
    if (type == kTypeArabic || (type == kTypeLatin && !CodeIn(c, {'l', 'I'}))) ++w.firmLetters;
    w.nodes[w.n] = node;
    w.types[w.n] = type;
    ++w.n;
}

// Promotes the first of candidates from .. end - 1 that `test` accepts.
template <typename Test>
bool PromoteFirst(CharNode* node, int from, int end, Test test) {
    end = std::min<int>(end, node->candidateCount);
    for (int i = from; i < end; ++i)
        if (test(ArabicModule::CodeAt(node, i))) {
            ArabicModule::PromoteCode(node, ArabicModule::CodeAt(node, i), i, i + 1);
            return true;
        }
    return false;
}

bool IsBracket(uint16_t c) {
    return CodeIn(c, {'(', ')', '[', ']', '{', '}'});
}
bool IsStroke(uint16_t c) {
    return IsBracket(c) || CodeIn(c, {'|', 'l', 'I', '1', 0x0661});
}

// An isolated or final stroke as tall as the tall letters that stands on
// the baseline (rising at least six times as far above the mean baseline
// as it falls below it) is an ALEF, whatever bracket or digit the
// classifier saw in it: a bracket reaches well below the baseline.
bool StandsLikeAlef(const CharNode* node, int32_t tallest) {
    const ArabicCharNode* p = AsArabic(node);
    if ((p->form != 0 && p->form != 3) || node->bottom > p->meanBaseline) return false;
    const int32_t rise = node->top - p->meanBaseline, fall = std::max(1, p->meanBaseline - node->bottom);
    return rise >= 6 * fall && 10 * CharHeight(node) >= 8 * tallest;
}

// `tallest`: the height of the line's tallest letter part.
void SettleWord(WordRecord& w, int32_t tallest) {
    const int half = w.Half();
    const int third = w.n >= 6 ? w.n / 3 : 1;
    if (((w.ambiguous > half && w.ambiguous > w.digit) || w.indic > third) && w.MayBeNumber()) {
        for (int i = 0; i < w.n; ++i)
            if (w.types[i] == kTypeAmbiguous || w.types[i] == kTypeAmbiguousArabic)
                PromoteFirst(w.nodes[i], 1, std::min<int>(w.nodes[i]->candidateCount, 3), IsIndicDigit);
        return;
    }
    const int M = std::max({w.latin, w.digit, w.mark, w.indic, w.arabic});
    // A plain stroke (ALEF, a bracket, l, digit one) gives a word no script:
    // Arabic letters that are no stroke outnumbering every other kind make
    // the word Arabic as well.
    int firmArabic = 0, others[kTypeArabic] = {};
    for (int i = 0; i < w.n; ++i) {
        if (w.types[i] == kTypeArabic)
            ++firmArabic;
        else if (w.types[i] < kTypeArabic && !IsStroke(ArabicModule::CodeAt(w.nodes[i], 0)))
            ++others[w.types[i]];
    }
    if (w.arabic == M || firmArabic > *std::max_element(others, others + kTypeArabic)) {
        for (int i = 0; i < w.n; ++i) {
            CharNode* node = w.nodes[i];
            if (w.types[i] == kTypeArabic || w.types[i] == kTypeAmbiguousArabic) continue;
            const uint16_t c = ArabicModule::CodeAt(node, 0);
            if (c == 0x00AB || c == 0x00BB) continue;
            const int k = std::min<int>(node->candidateCount, 5);
            if (i == 0) {
                // Punctuation after the word stays, but a bracket reaches
                // from the tall letters' tops to below the baseline: a short
                // one is a letter.
                const bool shortBracket = IsBracket(c) && 10 * CharHeight(node) < 8 * tallest;
                if (w.types[i] == kTypeMark && c != '|' && !shortBracket) continue;
                if (c == '|') ArabicModule::PromoteCode(node, 0xFE8D, 1, k);
                if (c == 0x0660) ArabicModule::PromoteCode(node, '.', 1, k);
            }
            uint16_t now = ArabicModule::CodeAt(node, 0);
            if (CodeIn(now, {'l', 'I', '|', 0x0661})) ArabicModule::PromoteCode(node, 0xFE8D, 1, k);
            now = ArabicModule::CodeAt(node, 0);
            // ARABIC-INDIC ONE is drawn as ALEF's stroke: among Arabic letters it is one.
            const bool alefOne = now == 0x0661 && (AsArabic(node)->form == 0 || AsArabic(node)->form == 3);
            if (alefOne || (IsStroke(now) && StandsLikeAlef(node, tallest))) {
                const uint16_t alef = AsArabic(node)->form == 0 ? 0xFE8D : 0xFE8E;
                if (!ArabicModule::PromoteCode(node, alef, 1, modules::kCandidateSlots))
                    ArabicModule::SetFirstCode(node, alef);
                continue;
            }
            int m = 0;
            // A Latin letter, digit or sign inside a word of Arabic letters
            // keeps its place only when no Arabic form comes within two and a
            // half times its distance: a bracket or a digit one is a plain
            // stroke that a REH, a WAW or an ALEF resembles, and a letter part
            // read as a Latin letter (an ALEF as L or i) seldom lies nearer
            // its own form.
            const uint32_t limit = (25u * node->distances[0]) / 10;
            for (int j = 1; j < node->candidateCount && m < 3; ++j) {
                if (node->distances[j] >= limit) break;
                ++m;
            }
            // Candidates 1..m are the close ones: the first Arabic form among
            // the first candidate and them moves to the front (taking only
            // 0..m-1 would leave a single close candidate never looked at).
            PromoteFirst(node, 0, m + 1, IsPresentationForm);
        }
    } else if (w.digit == M || w.latin == M) {
        const bool digits = w.digit == M;
        const uint8_t own = digits ? kTypeDigit : kTypeLatin;
        for (int i = 0; i < w.n; ++i) {
            CharNode* node = w.nodes[i];
            if (w.types[i] == own) continue;
            if (i == 0) {
                if (w.types[i] == kTypeMark) continue;
                if (ArabicModule::CodeAt(node, 0) == 0x0660)
                    ArabicModule::PromoteCode(node, '.', 1, std::min<int>(node->candidateCount, 4));
            }
            PromoteFirst(node, 1, std::min<int>(node->candidateCount, 3), digits ? IsDigit : IsLatinLetter);
        }
    }
}

}  // namespace

uint16_t ArabicModule::CodeAt(const CharNode* node, int slot) {
    if (node == nullptr || slot < 0 || slot >= node->candidateCount || slot >= modules::kCandidateSlots) return 0;
    const uint16_t v = node->classes[slot];
    if (v >= kFirstLigatureCode) return v;
    return v < kClassCount ? kClassAlphabet[v] : 0;
}

uint16_t ArabicModule::FirstCode(const CharNode* node) {
    if (node == nullptr) return 0;
    if (node->space) return modules::kSpaceCode;
    return CodeAt(node, 0);
}

void ArabicModule::SetFirstCode(CharNode* node, uint16_t code) {
    const int cls = ClassOfCode(code);
    node->classes[0] = cls >= 0 ? static_cast<uint16_t>(cls) : code;
    if (node->candidateCount == 0) node->candidateCount = 1;
}

bool ArabicModule::PromoteCode(CharNode* node, uint16_t code, int from, int end) {
    end = std::min<int>({end, node->candidateCount, modules::kCandidateSlots});
    for (int i = std::max(from, 0); i < end; ++i)
        if (CodeAt(node, i) == code) {
            modules::PromoteCandidate(node, i, modules::PromoteMove::kSwapClasses);
            return true;
        }
    return false;
}

void ArabicModule::PruneSeparators(LayoutTree* tree, CharNode* line, int32_t ascenderHeight) {
    // Gaps wider than the line is high are no word gaps. The ascender
    // height alone fails a line without tall letters (twice it is then
    // about one word gap), so the height of the letters' ink counts too.
    int32_t low = INT32_MAX, high = INT32_MIN;
    for (const CharNode* c = line->firstChild; c != nullptr; c = c->next)
        if (!IsSeparator(c)) low = std::min<int32_t>(low, c->bottom), high = std::max<int32_t>(high, c->top);
    const int32_t widest = std::max(2 * ascenderHeight, high >= low ? high - low + 1 : 0);
    int32_t widths[256];
    int n = 0;
    for (const CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (!IsSeparator(c)) continue;
        const int32_t w = CharWidth(c);
        if (w >= 2 && w < widest && n < 256) widths[n++] = w;
    }
    if (n == 0) return;
    const int32_t T = SeparatorThreshold(widths, n);
    const int32_t gap = std::max<int32_t>(std::min(T, ascenderHeight), kMinSeparatorWidth);
    const int32_t alefGap = std::max(gap, std::min(AlefGapThreshold(widths, n), ascenderHeight));
    for (CharNode* s = line->firstChild; s != nullptr;) {
        CharNode* after = s->next;
        if (!IsSeparator(s)) {
            s = after;
            continue;
        }
        CharNode* prev = s->prev;
        CharNode* next = s->next;
        int32_t t = CharWidth(s);
        const uint16_t nextCode = FirstCode(next), prevCode = FirstCode(prev);
        // The gap on an ALEF's left (its open side) is held to the ALEF gaps' threshold.
        const int32_t o = next != nullptr && IsAlefLike(nextCode) ? alefGap : gap;
        if (t <= o && next != nullptr && CodeIn(nextCode, {0xFEAD, 0xFEAE, 0xFEAF, 0xFEB0, 0xFEED, 0xFEEE})) {
            const int32_t W = CharWidth(next);
            t += (3 * t) / 10 < W / 10 ? (3 * t) / 10 : W / 10;
            if (t <= o && prev != nullptr && (IsLatinLetter(prevCode) || IsDigit(prevCode)) &&
                !CodeIn(prevCode, {'l', 'I', '1'}))
                t += 3;
        }
        if (t > o && prevCode == '1') t = 7 * t / 10;
        if (t <= o && nextCode == 'T') t = 12 * t / 10;
        if (t > o) {
            if (next != nullptr) {
                s->top = next->top;
                s->bottom = next->bottom;
                s->right = next->left - 1;
            }
            if (prev != nullptr) s->left = prev->right + 1;
            s->top = std::max(s->top, s->bottom);
            s->left = std::min(s->left, s->right);
        } else {
            LayoutTree::ReleaseChar(tree, s);
        }
        s = after;
    }
}

void ArabicModule::HarmoniseWordScript(CharNode* line) {
    int32_t tallest = 0;
    for (const CharNode* c = line->firstChild; c != nullptr; c = c->next)
        if (!c->space && AsArabic(c)->partKind == kLetterPart) tallest = std::max(tallest, CharHeight(c));
    WordRecord w;
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (!c->space) {
            Record(w, c);
            continue;
        }
        const CharNode* next = c->next;
        if (next != nullptr && !next->space && AsArabic(next)->form == 0 &&
            (w.ambiguous > w.Half() || (w.n > 0 && w.indic >= w.Half()))) {
            const uint16_t nc = CodeAt(next, 0);
            if (CodeIn(nc, {'l', 'o', 'q', 'v', 'V', 'I', '0', '1', '7', '9', '`', '\'', ',', '.', '|', 0xFE8D, 0xFEE9,
                            0x060C}) ||
                IsIndicDigit(nc))
                continue;
        }
        if (w.n > 0) SettleWord(w, tallest);
        w.Clear();
    }
    if (w.n > 0) SettleWord(w, tallest);
    // A bar or an l standing alone between spaces, standing like ALEF, next
    // to a word of Arabic letters is an ALEF whose gap to the next letter
    // was taken for a word's: ALEF never joins the letter after it, and the
    // article's ALEF stands apart from its LAM. Alone, its word has no
    // script to settle it by. A digit one stays: a number may stand alone.
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (c->space || (c->prev != nullptr && !c->prev->space) || (c->next != nullptr && !c->next->space)) continue;
        if (AsArabic(c)->partKind != kLetterPart || !CodeIn(CodeAt(c, 0), {'|', 'l', 'I'}) ||
            !StandsLikeAlef(c, tallest))
            continue;
        const auto arabic = [](const CharNode* n) {
            return n != nullptr && !n->space && IsPresentationForm(ArabicModule::CodeAt(n, 0));
        };
        const CharNode* before = c->prev != nullptr ? c->prev->prev : nullptr;
        const CharNode* after = c->next != nullptr ? c->next->next : nullptr;
        if (!arabic(before) && !arabic(after)) continue;
        const uint16_t alef = AsArabic(c)->form == 0 ? 0xFE8D : 0xFE8E;
        if (!PromoteCode(c, alef, 1, modules::kCandidateSlots)) SetFirstCode(c, alef);
    }
}

void ArabicModule::JoinLoneAlef(LayoutTree* tree, CharNode* line) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (c->space || c->prev == nullptr || !IsSeparator(c->prev) || (c->next != nullptr && !c->next->space)) continue;
        if (CodeAt(c, 0) != 0xFE8D) continue;
        const CharNode* left = c->prev->prev;
        if (left == nullptr || left->space || !IsPresentationForm(CodeAt(left, 0))) continue;
        const CharNode* right = c->next != nullptr ? c->next->next : nullptr;
        if (right != nullptr && !right->space && c->left - left->right >= right->left - c->right) continue;
        LayoutTree::ReleaseChar(tree, c->prev);
    }
}

void ArabicModule::FixPunctuationByPosition(CharNode* line, int32_t penWidth) {
    for (CharNode* c = line->firstChild; c != nullptr; c = c->next) {
        if (c->space || c->candidateCount == 0) continue;
        ArabicCharNode* p = AsArabic(c);
        if (p->partKind != kLetterPart) continue;
        const int32_t b = c->bottom, t = c->top, h = CharHeight(c), w = CharWidth(c), mb = p->meanBaseline;
        if (p->presetClass != 0) {
            SetFirstCode(c, p->presetClass);
            p->ligatureCheck = 0;
        }
        const uint16_t code = CodeAt(c, 0);
        if (code == 0x0660) {
            for (int i = 1; i <= 2 && i < c->candidateCount; ++i) {
                const uint16_t ci = CodeAt(c, i);
                if ((ci == '-' && 10 * w > 15 * h) || (ci == '.' && b < mb)) {
                    modules::PromoteCandidate(c, i, modules::PromoteMove::kSwapClasses);
                    p->ligatureCheck = 0;
                    break;
                }
            }
            continue;
        }
        uint16_t to = 0;
        if (code == '\'' && b < mb + penWidth) to = '.';
        if (code == '*' && t < mb + penWidth) to = '.';
        if (code == '_' && b > mb) to = '-';
        if (to != 0) {
            SetFirstCode(c, to);
            p->ligatureCheck = 0;
        }
    }
}

}  // namespace engine::arabic
