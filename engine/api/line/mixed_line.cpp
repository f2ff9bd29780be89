/*
 * RecogLineMixed has the CJK recogniser read the line in place, sorts the characters by x, and
 * lets NeedsLatinPass judge from codes, gaps and glyph shapes whether Latin text is likely. If it
 * is, if the CJK reading failed, or if the line is not horizontal, the language module reads a
 * work copy, which is merged into the line or, with no CJK reading to merge with, moved into it
 * whole. Otherwise a plain horizontal line gets a module reading only to mend its bracketed
 * markers. The copy's group is released on every path, so results must reach the line before that.
 */
#include <algorithm>

#include "api/line/line_driver.h"
#include "api/line/mixed_latin.h"
#include "api/line/module_line.h"
#include "postproc/linepost/line_utils.h"

namespace engine {
namespace {

// A null node and one without candidates both give 0, which equals none of the characters compared
// in this code, so neighbours past the line's ends need no check of their own.
uint16_t MixLineCode(const LayoutNode* c) {
    return c != nullptr && c->cand.count > 0 ? c->cand.codes[0] : 0;
}
int32_t MixLineWidth(const LayoutNode* c) {
    return std::max(1, c->box.right - c->box.left + 1);
}
// Boxes are inclusive and top is the larger value: top 30 and bottom 11 give 20. The floor of 1
// matters because the aspect and ratio tests divide by this height.
int32_t MixLineHeight(const LayoutNode* c) {
    return std::max(1, c->box.top - c->box.bottom + 1);
}
// Gap from a to the character b on its right.
int32_t MixLineGap(const LayoutNode* a, const LayoutNode* b) {
    // Overlapping boxes count as gap 0. Edges are inclusive, so a box ending at 19 and one
    // starting at 20 have gap 1.
    return std::max(0, b->box.left - a->box.right);
}
bool MixLineLetterOrDigit(const LayoutNode* c) {
    const uint16_t code = MixLineCode(c);
    return c != nullptr && (IsLatinLetter(code) || IsAsciiDigit(code));
}
// The marks beside a digit that make it a number: '/', '\', '[' and ']'.
bool MixLineDigitMark(const LayoutNode* c) {
    const uint16_t code = MixLineCode(c);
    return c != nullptr && (code == '/' || code == '\\' || code == '[' || code == ']');
}
// The three CJK classes are the lowest class values, so one comparison covers them; renumbering
// the classes would break it.
bool MixLineCjkClass(uint32_t attr) {
    return attr <= kMixClassSjis;
}

}  // namespace

// The code set's own tests come first, and a code they do not claim falls through to the ASCII
// tests. Code type 4 has no test of its own, so none of its codes ever gets a CJK class.
uint16_t CharClassOfCode(uint16_t code, uint16_t codeType) {
    switch (codeType) {
        case 1:
            if (IsBig5Ideograph(code, nullptr)) return kMixClassBig5;
            if (IsBig5Symbol(code, nullptr)) return kMixClassSymbol;
            break;
        case 2:
            if (IsGbIdeograph(code, nullptr)) return kMixClassGb;
            if (IsGbSymbol(code, nullptr)) return kMixClassSymbol;
            break;
        case 3:
            if (IsSjisKanaOrKanji(code, nullptr)) return kMixClassSjis;
            break;
        default: break;
    }
    if (IsLatinLetter(code)) return kMixClassLetter;
    if (IsAsciiDigit(code)) return kMixClassDigit;
    if (IsAsciiPunctuation(code, nullptr)) return kMixClassSymbol;
    return kMixClassOther;
}

bool NeedsLatinPass(LayoutNode* line, uint16_t codeType, int32_t imageWidth, int32_t* reason) {
    if (line == nullptr) return false;
    int32_t dummy = 0;
    if (reason == nullptr) reason = &dummy;

    // Letters and digits.
    int32_t latinCount = 0, digitScore = 0, lastLatinHeight = 0, edgeGap = 0;
    bool loneAtEnd = false, touchesEdge = false;
    for (LayoutNode* c = line->child; c != nullptr; c = c->next) {
        const uint16_t code = MixLineCode(c);
        const bool letter = IsLatinLetter(code);
        const bool digit = IsAsciiDigit(code);
        if (!letter && !digit) continue;
        LayoutNode* prev = c->prev;
        LayoutNode* next = c->next;
        if (digit) {
            // The score adds up over the whole line, so two digits anywhere are enough. A single
            // digit can also reach 2 through its neighbours: "3/" scores 1 + 1, and so does "1.".
            digitScore += 1;
            if (MixLineDigitMark(prev)) digitScore += 1;
            if (MixLineDigitMark(next)) digitScore += 1;
            if (code == '1' && MixLineCode(next) == '.') digitScore += 1;
            if (digitScore >= 2) {
                *reason = 1;
                return true;
            }
        }
        latinCount += 1;
        lastLatinHeight = MixLineHeight(c);
        // The edge facts are taken for the first letter or digit only. They are used further down
        // only when latinCount is still 1, so they then describe that one character.
        if (latinCount == 1 && (prev == nullptr || next == nullptr)) {
            loneAtEnd = true;
            if (prev == nullptr && next != nullptr) {
                edgeGap = MixLineGap(c, next);
                touchesEdge = c->box.left >= 0 && c->box.left <= 1;
            } else if (next == nullptr && prev != nullptr) {
                edgeGap = MixLineGap(prev, c);
                touchesEdge = c->box.right >= imageWidth - 1;
            }
        }
        // A run is counted once, from its first letter. An 'L' or 't' that opens the line starts
        // at 2, so it asks for the Latin pass on its own.
        if (letter && (prev == nullptr || !IsLatinLetter(MixLineCode(prev)))) {
            int32_t run = 1;
            if ((code == 'L' || code == 't') && prev == nullptr) run += 1;
            for (LayoutNode* n = next; n != nullptr && IsLatinLetter(MixLineCode(n)); n = n->next) run += 1;
            if (run >= 2) {
                *reason = 1;
                return true;
            }
        }
        // This catches what the run and the score let pass: a letter beside a digit, or a pair
        // with one character between, as in "A-B".
        if (MixLineLetterOrDigit(next) || (next != nullptr && MixLineLetterOrDigit(next->next))) {
            *reason = 1;
            return true;
        }
    }

    // Classes into the attribute words.
    for (LayoutNode* c = line->child; c != nullptr; c = c->next) c->attr = CharClassOfCode(MixLineCode(c), codeType);

    // Mean gap between neighbouring CJK characters.
    int32_t gapSum = 0, gapCount = 0;
    for (LayoutNode* c = line->child; c != nullptr; c = c->next) {
        if (c->prev == nullptr || !MixLineCjkClass(c->attr) || !MixLineCjkClass(c->prev->attr)) continue;
        gapSum += MixLineGap(c->prev, c);
        gapCount += 1;
    }
    // Without two neighbouring CJK characters there is no gap to compare with. Code type 4 always
    // ends here, so its lines are decided by letters and digits alone.
    if (gapCount == 0) return false;
    const float meanGap = static_cast<float>(gapSum) / static_cast<float>(gapCount);

    // An ideograph between two wide, nearly equal gaps. With every gap 0
    // no ratio exists.
    if (meanGap > 0.0f) {
        for (LayoutNode* c = line->child; c != nullptr; c = c->next) {
            if (!MixLineCjkClass(c->attr)) continue;
            const bool hasBefore = c->prev != nullptr && MixLineCjkClass(c->prev->attr);
            const bool hasAfter = c->next != nullptr && MixLineCjkClass(c->next->attr);
            if (!hasBefore || !hasAfter) continue;
            const float before = static_cast<float>(static_cast<int16_t>(MixLineGap(c->prev, c))) / meanGap;
            const float after = static_cast<float>(static_cast<int16_t>(MixLineGap(c, c->next))) / meanGap;
            // Both gaps must be at least 1.8 times the mean, and the one before 0.6 to 1.4 times
            // the one after. Gaps 2, 2, 2, 2, 10, 10 have mean 4.67; the character between the two
            // tens gets 2.14 on both sides and passes.
            if (before >= 1.8f && after >= 1.8f && 10.0f * before >= 6.0f * after && 14.0f * after >= 10.0f * before) {
                *reason = 2;
                return true;
            }
        }
    }

    // Size of the ideographs: mean aspect and mean height over those less
    // than three times as wide as high.
    float aspectSum = 0.0f, heightSum = 0.0f;
    int32_t n = 0;
    for (LayoutNode* c = line->child; c != nullptr; c = c->next) {
        if (!MixLineCjkClass(c->attr)) continue;
        const float aspect = static_cast<float>(MixLineWidth(c)) / static_cast<float>(MixLineHeight(c));
        // Very wide glyphs are left out because they would raise the mean aspect that picks the
        // threshold below.
        if (aspect >= 3.0f) continue;
        aspectSum += aspect;
        heightSum += static_cast<float>(MixLineHeight(c));
        n += 1;
    }
    // Reached when every CJK glyph was too wide to count; the means would divide by 0.
    if (n == 0) return false;
    const float meanAspect = aspectSum / static_cast<float>(n);
    const float meanHeight = heightSum / static_cast<float>(n);

    // A single letter or digit of ideograph height set apart at an end of
    // the line, or at the image's edge, is taken for a mark of the page.
    const auto h = static_cast<float>(lastLatinHeight);
    // Ideograph height here means 0.8 to 1.2 times the mean: with mean 20, a height from 16 to 24.
    if (latinCount == 1 && 10.0f * h >= 8.0f * meanHeight && 12.0f * meanHeight >= 10.0f * h) {
        // The distance needed is 3.5 times the mean gap, so with a mean of 4 the character must
        // stand at least 14 away from its neighbour.
        if (loneAtEnd && 10.0f * static_cast<float>(edgeGap) >= 35.0f * meanGap) return false;
        if (touchesEdge) return false;
    }

    // Glyphs too wide for the line's ideographs.
    const bool japanese = codeType == 3;
    // The threshold is width over height times 100000. Lines whose ideographs are already wide
    // (mean aspect 1.15 or more) need a wider glyph to stand out.
    const int32_t threshold = meanAspect >= 1.15f ? (japanese ? 220000 : 170000) : (japanese ? 120000 : 130000);
    // Every character is tried here, not just those of a CJK class. In a Chinese line with mean
    // aspect 1 and mean height 20, a glyph 28 wide and 20 high gives 140000, passes 130000 and
    // asks for the Latin pass.
    for (LayoutNode* c = line->child; c != nullptr; c = c->next) {
        const int32_t width = MixLineWidth(c), height = MixLineHeight(c);
        const int32_t ratio = width * 100000 / height;
        const auto fh = static_cast<float>(height);
        // Glyphs lower than 0.48 or higher than 1.2 times the mean height are skipped, so a flat
        // dash does not count as a wide glyph.
        if (ratio < threshold || 100.0f * fh < 48.0f * meanHeight || 12.0f * meanHeight < 10.0f * fh) continue;
        // A Japanese glyph counts only when its best match is poor, at distance 1600 or more; a
        // wide kana or kanji that matched well is believed.
        if (japanese && (c->cand.count == 0 || c->cand.dist[0] < 1600)) continue;
        *reason = 3;
        return true;
    }
    return false;
}

// The nodes themselves change owner, so no allocation can fail half-way. Afterwards src has no
// characters but still exists, and its release stays with the caller.
void MoveLineReading(LayoutTree* tree, LayoutNode* dst, LayoutNode* src) {
    if (tree == nullptr || dst == nullptr || src == nullptr || dst == src) return;
    while (dst->child != nullptr) LayoutTree::ReleaseChar(tree, dst->child);
    // Moved last first, as every move puts the node at the head.
    LayoutNode* last = src->child;
    while (last != nullptr && last->next != nullptr) last = last->next;
    while (last != nullptr) {
        // The predecessor is read before the move, which relinks the node into dst's list.
        LayoutNode* before = last->prev;
        LayoutTree::MoveNodeUnderRaw(src, last, dst);
        last = before;
    }
    dst->box = src->box;
    dst->boxValue = src->boxValue;
    CopyNodeWords(dst, src);
}

// Each "(", letter, next character triple of the Latin reading spans a stretch of x. The first CJK
// character inside it becomes the anchor and is rewritten as "(", the others there are released,
// and the letter and ")" are inserted after it.
void RepairBracketedLetters(LayoutTree* tree, LayoutNode* cjkLine, LayoutNode* latinLine) {
    if (tree == nullptr || cjkLine == nullptr || latinLine == nullptr) return;
    for (LayoutNode* n = latinLine->child; n != nullptr; n = n->next) {
        LayoutNode* p = n->prev;
        LayoutNode* q = n->next;
        const uint16_t letter = MixLineCode(n);
        if (p == nullptr || MixLineCode(p) != '(' || !((letter >= 'A' && letter <= 'E') || letter == 'c')) continue;
        if (q == nullptr || MixLineCode(q) == 0) continue;
        const bool closed = MixLineCode(q) == ')';

        bool found = false;
        LayoutNode* anchor = nullptr;
        for (LayoutNode* m = cjkLine->child; m != nullptr;) {
            // The successor is saved first because m may be released in this pass.
            LayoutNode* following = m->next;
            if (m->box.left >= p->box.left && m->box.right <= q->box.right) {
                // The anchor needs two characters after it, since the next tests look at both. If
                // the second one is ")", the loop stops with no anchor and this marker is left
                // alone.
                if (anchor == nullptr && m->next != nullptr && m->next->next != nullptr) {
                    const uint16_t after = MixLineCode(m->next);
                    if (MixLineCode(m) == '(' && (after == 'O' || after == 'o')) {
                        found = true;
                        anchor = m;
                    } else if (MixLineCode(m->next->next) == ')') {
                        break;  // the CJK reading has the closing bracket already
                    } else {
                        anchor = m;
                    }
                } else if (anchor != nullptr && ((found && m->box.right <= n->box.right) || closed)) {
                    // Only with an anchor: without one nothing would take
                    // the released characters' place.
                    LayoutTree::ReleaseChar(tree, m);
                }
            }
            m = following;
        }
        // Giving up here leaves the CJK line untouched, as characters are released only with an
        // anchor and with found or closed set.
        if (anchor == nullptr || !(found || closed)) continue;

        anchor->box = p->box;
        anchor->boxValue = p->boxValue;
        anchor->flag = p->flag;
        anchor->cand.count = 1;
        anchor->cand.codes[0] = '(';
        anchor->cand.dist[0] = p->cand.dist[0];
        BoxRect letterBox = n->box;
        // When the CJK line had "(" and an O, the Latin letter's box is shared by two characters:
        // a box from 20 to 31 gives the letter 20 to 25 and the bracket 26 to 31.
        if (found) letterBox.right = static_cast<int16_t>((n->box.left + n->box.right) / 2);
        LayoutNode* mid = LayoutTree::InsertChar(tree, cjkLine, anchor, anchor->next, letterBox, n->boxValue);
        if (mid == nullptr) continue;
        mid->cand.count = 1;
        mid->cand.codes[0] = found ? 'C' : letter;
        mid->cand.dist[0] = n->cand.dist[0];
        mid->flag = n->flag;
        BoxRect closeBox = q->box;
        int16_t closeValue = q->boxValue;
        if (found) {
            closeBox = n->box;
            closeBox.left = static_cast<int16_t>(letterBox.right + 1);
            closeValue = n->boxValue;
        }
        LayoutNode* close = LayoutTree::InsertChar(tree, cjkLine, mid, mid->next, closeBox, closeValue);
        if (close == nullptr) continue;
        close->cand.count = 1;
        close->cand.codes[0] = ')';
        close->cand.dist[0] = q->cand.dist[0];
        close->flag = q->flag;
    }
}

void GiveMixedReadingCjkClass(RecogModeOptions* options) {
    if (options == nullptr || (options->classFlags & kClassMixedLatin) == 0) return;
    if (options->language < 1 || options->language > 4) return;
    // A CJK class that is already set is kept, even if it is not the one the language would get.
    if ((options->classFlags & (kClassCjkTraditional | kClassCjkSimplified)) != 0) return;
    // With only 0x100 set, language 2 ends with 0x120 and language 3 with 0x110.
    options->classFlags |= options->language == 2 ? kClassCjkSimplified : kClassCjkTraditional;
}

int RecogLineMixed(LayoutTree* tree, const RecogModeOptions& given, LayoutNode* line, BITMAPPTR image) {
    if (tree == nullptr || line == nullptr) return 0;
    RecogModeOptions options = given;
    GiveMixedReadingCjkClass(&options);
    const uint16_t flow = NodeFlowOrient(line);
    line->resultFlag = 0;
    const int16_t language = options.language;
    const bool cjkRead = RecogLineCJK(tree, options, line, language, image) != 0;
    // NeedsLatinPass takes list neighbours for neighbours on the page; unsorted characters would
    // give false runs and gaps.
    if (cjkRead) LayoutTree::SortChildrenByX(line, 1);

    int32_t reason = 0;
    // A failed CJK reading skips the test, as there are no codes to judge, and goes straight to
    // the module.
    bool wanted = !cjkRead || NeedsLatinPass(line, static_cast<uint16_t>(language), PageWidth(image), &reason);
    if (flow == kFlowVertical || flow == 3) wanted = true;

    if (wanted) {
        // The module reads in place, so it gets a copy and the CJK reading in the line stays whole
        // for the merge.
        LayoutNode* copy = MakeWorkLine(tree, line);
        // A module reading without characters (its nodes ran out) is none.
        const bool latinRead =
            copy != nullptr && RecogLineByLangModule(options, tree, copy, 7, image) != 0 && copy->child != nullptr;
        if (latinRead && line->parent != nullptr) copy->parent->mark = line->parent->mark;
        int result = 1;
        if (!cjkRead && !latinRead) {
            result = 0;
        } else if (!cjkRead) {
            // The Latin reading's characters move into the line: a copy
            // could run out of nodes half-way.
            MoveLineReading(tree, line, copy);
        } else if (latinRead) {
            // The merges work on the first line of each group, so the line passed in must be the
            // first child of its parent.
            if (flow == kFlowHorizontal || flow == 2)
                MergeLatinReadingHorizontal(tree, line->parent, copy->parent, &options);
            else
                MergeLatinReadingVertical(tree, line->parent, copy->parent, &options);
        }
        // Characters moved into the line no longer belong to this group and survive its release.
        if (copy != nullptr) LayoutTree::ReleaseGroup(tree, copy->parent);
        return result;
    }

    if (flow == kFlowHorizontal) {
        // A module reading only for the bracketed list markers.
        LayoutNode* copy = MakeWorkLine(tree, line);
        if (copy != nullptr) {
            // The CJK reading already stands here, so a failed module reading only means that no
            // marker is mended, and the result is still 1.
            if (RecogLineByLangModule(options, tree, copy, 7, image) != 0) RepairBracketedLetters(tree, line, copy);
            LayoutTree::ReleaseGroup(tree, copy->parent);
        }
    }
    return 1;
}

}  // namespace engine
