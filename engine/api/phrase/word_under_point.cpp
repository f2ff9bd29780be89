/*
 * Turns a point on a text line, or a range of its columns, into the text picked there and writes
 * it to the caller's buffer. WordUnderPoint drives the work: it has the line recognised into a
 * list of character records, then hands the list to RangePick or PointPick, which write through a
 * shared PickedRecordWriter. PointPick measures the line's spaces first, because that width
 * decides how CollectWordAt joins marks to words, and then walks the line word by word. These
 * steps find the end of the list by a record whose left is -1, not by a count, so that record must
 * be in place before any of them runs. Character records measure rows from the top while word
 * boxes measure them from the bottom, so edges and the picked point are flipped with the image
 * height.
 */
#include "api/phrase/word_under_point.h"
#include "base/node_box_geometry.h"

#include <algorithm>
#include <memory>
#include <new>

#include "api/phrase/nearest_line.h"
#include "api/phrase/picked_records.h"
#include "base/code_page.h"
#include "base/engine_status.h"
#include "base/ink_profile.h"
#include "base/node_box_geometry.h"
#include "postproc/linepost/line_utils.h"

namespace engine {
namespace {

// Stands for an unknown distance and must stay larger than real pixel gaps, since it is compared
// with them directly.
constexpr int32_t kNoGap = 9999;
// Gap limit passed on for a line without spaces. CollectWordAt takes any limit below this value as
// a sign that the line has spaces, so the two uses must stay in step.
constexpr int32_t kNoSpaceGap = 7999;
constexpr uint16_t kApostrophe = 0x27;
constexpr uint16_t kHyphen = 0x2D;
constexpr uint16_t kSpace = 0x20;
constexpr int32_t kArabic = 28;

bool InRange(uint16_t c, uint16_t lo, uint16_t hi) {
    return c >= lo && c <= hi;
}

bool IsRadical(uint16_t c) {
    static constexpr uint16_t kRadicals[] = {0x2E81, 0x2E84, 0x2E88, 0x2E8B, 0x2E8C, 0x2E97, 0x2EA7,
                                             0x2EAA, 0x2EAE, 0x2EB3, 0x2EB6, 0x2EB7, 0x2EBB, 0x2ECA};
    return std::find(std::begin(kRadicals), std::end(kRadicals), c) != std::end(kRadicals);
}

bool Ends(const CharCandidate& r) {
    return r.left == -1;
}

// Grows the box to cover the record, flipping rows to count from the bottom. With height 100, a
// record with top 10 and bottom 29 gives box top 89 and bottom 70, which is why top takes the
// maximum and bottom the minimum.
void ExtendBox(BoxRect* box, const CharCandidate& r, int32_t height) {
    box->left = static_cast<int16_t>(std::min<int32_t>(box->left, r.left));
    box->right = static_cast<int16_t>(std::max<int32_t>(box->right, r.right));
    box->top = static_cast<int16_t>(std::max<int32_t>(box->top, height - 1 - r.top));
    box->bottom = static_cast<int16_t>(std::min<int32_t>(box->bottom, height - 1 - r.bottom));
}

BoxRect Union(BoxRect a, const BoxRect& b) {
    UniteNodeBox(a, b);
    return a;
}

bool IsLetterOrDigit(uint16_t c, int32_t language) {
    return IsLanguageLetter(c, language) || IsAsciiDigit(c);
}

int32_t Length(const uint16_t* text) {
    int32_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// The text of two words with a space between them.
std::u16string Joined(const uint16_t* a, const uint16_t* b) {
    std::u16string s(reinterpret_cast<const char16_t*>(a));
    s += u' ';
    s += reinterpret_cast<const char16_t*>(b);
    return s;
}

// Picks records by how far they overlap the columns x to x2, then filters their text down to
// letters and single separators between them. Digits and other marks are dropped.
int32_t RangePick(const CharCandidate* list, int32_t x, int32_t x2, int32_t height, int32_t language,
                  PickedRecordWriter* writer) {
    int32_t first = -1, counted = 0;
    for (int32_t i = 0; !Ends(list[i]); ++i) {
        const CharCandidate& r = list[i];
        const int32_t m = std::min(x2, r.right) - std::max(x, r.left) + 1;
        const int32_t o = std::min(x2 - x + 1, r.right - r.left + 1);
        // A record counts when the overlap is more than half of the narrower of record and range.
        // For the range 10 to 19, a record at 15 to 22 overlaps by 5 of 8 columns and counts; one
        // at 18 to 25 overlaps by 2 and does not. A record clear of the range gives m of zero or
        // less and fails.
        if (2 * m > o) {
            if (first < 0) first = i;
            ++counted;
        } else if (r.left > x2) {
            break;
        }
    }
    if (first < 0) return kStatusNoResult;
    std::u16string text;
    BoxRect box = kEmptyWordBox;
    for (int32_t i = first; i < first + counted && !Ends(list[i]); ++i) {
        const uint16_t c = list[i].codes[0];
        bool keep = IsLanguageLetter(c, language);
        // A space or hyphen is kept only right after a kept letter and only if another letter
        // follows within the picked records. So the text neither starts nor ends with a separator
        // and never holds two in a row.
        if (!keep && (c == kSpace || c == kHyphen) && !text.empty() && IsLanguageLetter(text.back(), language)) {
            for (int32_t j = i + 1; j < first + counted && !Ends(list[j]) && !keep; ++j) {
                keep = IsLanguageLetter(list[j].codes[0], language);
            }
        }
        if (!keep) continue;
        text += static_cast<char16_t>(c);
        // A space adds to the text but not to the box, so the box edges come from visible
        // characters.
        if (c != kSpace) ExtendBox(&box, list[i], height);
    }
    if (text.size() < 2) return kStatusNoResult;
    writer->Write(box, text);
    return kStatusOk;
}

// The first letter record at or after `index`, or null.
const CharCandidate* NextLetter(const CharCandidate* list, int32_t index, int32_t language) {
    for (int32_t i = index; !Ends(list[i]); ++i) {
        if (IsLanguageLetter(list[i].codes[0], language)) return &list[i];
    }
    return nullptr;
}

// Walks the words in reading order until one is hit or the point turns out to lie ahead of the
// next word. Here py counts from the bottom, like the word boxes. On a miss nothing is written and
// wordRect keeps its old content.
int32_t PointPick(const CharCandidate* list, int32_t x, int32_t py, bool loose, int32_t height, int32_t lineHeight,
                  int32_t language, PickedRecordWriter* writer, int32_t* wordRect) {
    const int32_t spaceWidth = LineSpaceWidth(list);
    const int32_t gapMax = spaceWidth == kNoGap ? kNoSpaceGap : WordGapLimit(spaceWidth);
    const bool arabic = language == kArabic;
    auto word = std::make_unique<CollectedWord>();
    for (int32_t start = 0; !Ends(list[start]);) {
        if (CollectWordAt(height, language, gapMax, list, start, word.get()) == 0) break;
        const BoxRect b = word->box;
        // Moves on before the hit test, so that the continue below resumes after this word. A word
        // of at least one character always ends past its start, so the loop makes progress.
        start = word->end;
        // Before (Arabic: after) the word: the point lies past it.
        const int32_t ahead = arabic ? x - b.right : b.left - x;
        // Later words lie still further on, so the search can end here. The loose pick allows a
        // point less than one line height ahead of the word.
        if (ahead > 0 && (!loose || ahead >= lineHeight)) return kStatusNoResult;
        bool hit = false;
        if (!loose) {
            hit = BoxContainsPoint(b, x, py);
        } else if (b.left <= x && x <= b.right) {
            hit = true;
        } else if (ahead < 0) {
            const CharCandidate* next = NextLetter(list, word->end, language);
            const int32_t d1 = arabic ? b.left - x : x - b.right;
            const int32_t d2 = next == nullptr ? kNoGap : arabic ? x - next->right : next->left - x;
            // A point past the word belongs to it only if it is nearer to this word than to the
            // next letter and within two line heights. With the word ending at 100 and the next
            // letter starting at 120, x = 108 gives 8 against 12 and hits; x = 110 gives 10
            // against 10 and is left to the next word.
            hit = d1 < d2 && d1 < 2 * lineHeight;
        } else {
            hit = true;  // just before the word, within a line height
        }
        if (!hit) continue;

        auto second = std::make_unique<CollectedWord>();
        auto third = std::make_unique<CollectedWord>();
        const int32_t k = Length(word->text);
        const int32_t k2 = CollectWordAt(height, language, gapMax, list, word->end, second.get());
        int32_t k3 = 0;
        // A third word is needed only when a one-character word is joined to its neighbour, either
        // the picked word or the one after it.
        if (k2 >= 1 && (k == 1 || k2 == 1))
            k3 = CollectWordAt(height, language, gapMax, list, second->end, third.get());

        std::u16string primary(reinterpret_cast<const char16_t*>(word->text));
        BoxRect primaryBox = b;
        std::u16string secondary;
        BoxRect secondaryBox = kEmptyWordBox;
        // A picked word of one character is joined with the next. In "a big dog", picking "a"
        // writes "a big" and then "a big dog". In "take a look", picking "take" writes "take" and
        // then "take a look", because the one-character second word draws in the third.
        if (k == 1 && k2 > 0) {
            primary = Joined(word->text, second->text);
            primaryBox = Union(b, second->box);
            if (k3 > 0) {
                secondary = reinterpret_cast<const char16_t*>(third->text);
                secondaryBox = third->box;
            }
        } else if (k2 > 0) {
            secondary = reinterpret_cast<const char16_t*>(second->text);
            secondaryBox = second->box;
            if (k2 == 1 && k3 > 0) {
                secondary = Joined(second->text, third->text);
                secondaryBox = Union(second->box, third->box);
            }
        }
        writer->Write(primaryBox, primary);
        if (wordRect != nullptr) writer->CallerBox(primaryBox, wordRect);
        // The second record repeats the first text and extends it, so its box must cover both
        // parts. It is left out when no word follows.
        if (!secondary.empty()) writer->Write(Union(secondaryBox, primaryBox), primary + u' ' + secondary);
        return kStatusOk;
    }
    return kStatusNoResult;
}

// A point pick reads its line only this many line heights to each side of
// the point (about twice as many characters): enough for the word under it
// and for the line's own letter and word gaps, where a long line of running
// text would cost its whole length in recognition.
constexpr int32_t kReadReachInLineHeights = 12;

// The line's box cut to the columns read for a pick at column x: on each
// side, at the first blank stretch at least a quarter of the line's height
// wide (a word space) that begins past the reach. A side without such a
// stretch is read to the line's end.
BoxRect ReadSpanAround(const BITMAPPTR& image, const BoxRect& line, int32_t x) {
    BoxRect span = line;
    // Columns are tested for blanks only in a 1-bit image; otherwise the whole line is read.
    if (image.header == nullptr || image.bits == nullptr || image.header->biBitCount != 1) return span;
    const int32_t height = line.top - line.bottom + 1;
    const int32_t reach = kReadReachInLineHeights * height, gap = std::max(2, height / 4);
    auto blankRun = [&](int32_t from, int32_t step, int32_t end) {
        // The first column of a run of `gap` blank columns met going from
        // `from` towards `end`, or -1.
        int32_t run = 0;
        for (int32_t c = from; c != end; c += step) {
            run = IsColumnBlank(image, line, static_cast<int16_t>(c)) ? run + 1 : 0;
            // Steps back to the blank column nearest the point. Going right with a gap of 5, a run
            // over 300 to 304 is complete at 304 and yields 300, so the cut falls on a blank
            // column.
            if (run == gap) return c - step * (gap - 1);
        }
        return -1;
    };
    if (x + reach < line.right) {
        const int32_t cut = blankRun(x + reach, 1, line.right + 1);
        if (cut > 0) span.right = static_cast<int16_t>(cut);
    }
    if (x - reach > line.left) {
        const int32_t cut = blankRun(x - reach, -1, line.left - 1);
        if (cut > 0) span.left = static_cast<int16_t>(cut);
    }
    return span;
}

}  // namespace

// Latin letters pass for every language; other codes are first converted to the language's code
// page, so the numbers below are code page values, not Unicode.
bool IsLanguageLetter(uint16_t code, int32_t language) {
    if (IsLatinLetter(code)) return true;
    const uint16_t c = UnicodeToCodePage(code, static_cast<int16_t>(language));
    // Outside 6 to 25 only 28 and 30 have letters of their own. Their ranges go beyond 255, so
    // these tests need converted values wider than one byte.
    if (language < 6 || language > 25) {
        if (language == 28) return InRange(c, 1548, 1642);
        if (language == 30) return InRange(c, 192, 253) || InRange(c, 258, 432) || InRange(c, 7840, 7929);
        return false;
    }
    // Codes 6 to 25 share this upper block; the cases after it add only letters that lie below
    // 192.
    if (InRange(c, 192, 255)) return true;
    if (language == 17 && (c == 168 || c == 184)) return true;
    if (language == 25) {
        static constexpr uint16_t kGreek[] = {162, 184, 185, 186, 188, 190, 191};
        return std::find(std::begin(kGreek), std::end(kGreek), c) != std::end(kGreek);
    }
    if (language >= 18 && language <= 24) {
        static constexpr uint16_t kCentral[] = {138, 140, 141, 142, 143, 154, 156, 157, 158, 159, 163,
                                                165, 170, 175, 179, 181, 185, 186, 188, 190, 191};
        return std::find(std::begin(kCentral), std::end(kCentral), c) != std::end(kCentral);
    }
    return false;
}

// The first range is deliberately not limited to ideographs: it also takes in Hangul syllables and
// surrogate halves, which therefore never count as punctuation. Radicals and kana lie below 0x3400
// and need their own tests.
bool IsCJKCharacter(uint16_t code) {
    return InRange(code, 0x3400, 0xFAFF) || IsRadical(code) || InRange(code, 0x3041, 0x3093) ||
           InRange(code, 0x30A1, 0x30F6) || code == 0x30FC;
}

// Works by exclusion, so whatever is left over counts as a mark, a space included.
bool IsPunctuationMark(uint16_t code, int32_t language) {
    if (code == 0 || code == 0xFFFF || IsLanguageLetter(code, language) || IsAsciiDigit(code)) return false;
    return !IsCJKCharacter(code);
}

// Skips to the first letter or digit, then takes characters until one does not belong. Plain
// letters are joined without measuring the gap between them; maximumGap matters only for marks.
// With 0 returned, first is -1, the box is empty and end is at the list's closing record, so the
// caller can stop.
int32_t CollectWordAt(int32_t height, int32_t language, int32_t maximumGap, const CharCandidate* list, int32_t start,
                      CollectedWord* word) {
    word->box = kEmptyWordBox;
    word->first = -1;
    word->text[0] = 0;
    int32_t taken = 0, i = start;
    auto letter = [&](int32_t j) { return IsLanguageLetter(list[j].codes[0], language); };
    auto digit = [&](int32_t j) { return IsAsciiDigit(list[j].codes[0]); };
    // When the line has word spaces, they alone bound its words: a mark
    // between two letters with no space between (a hyphen, however wide the
    // face sets it, or a letter the reading took for a mark), or between two
    // digits ("10-16", "5.8.1", "3.14"), belongs to the word.
    const bool spaced = maximumGap < kNoSpaceGap;
    // Leaves one unit free for the closing 0.
    for (; !Ends(list[i]) && taken < kWordTextUnits - 1; ++i) {
        const uint16_t c = list[i].codes[0];
        const bool hasNext = !Ends(list[i + 1]);
        // An apostrophe joins only inside a word: it is taken in "don't" but ends the word in
        // "dogs'".
        bool take = IsLetterOrDigit(c, language) || (c == kApostrophe && taken > 0 && hasNext && letter(i + 1));
        bool stop = false;
        // Both neighbours must be of the same kind, so on a spaced line "A-4" splits at the hyphen
        // while "A4" stays whole. Two marks in a row also split, since each has a mark beside it.
        const bool between = i > 0 && hasNext && ((letter(i - 1) && letter(i + 1)) || (digit(i - 1) && digit(i + 1)));
        if (!take && spaced && c != kSpace && taken > 0 && between) {
            // Reached only on lines without spaces, because on a spaced line the branch above
            // already takes a hyphen between letters. Here the gaps must tell a hyphen from a
            // dash.
            take = true;
        } else if (!take && c == kHyphen && taken > 0 && hasNext && i > 0 && letter(i - 1) && letter(i + 1)) {
            const CharCandidate &prev = list[i - 1], &next = list[i + 1];
            const int32_t g1 = list[i].left - prev.right, g2 = next.left - list[i].right;
            if (g1 > maximumGap || g2 > maximumGap) {
                stop = true;
            } else {
                const int32_t ga = taken >= 2 && i >= 2 && letter(i - 2) ? prev.left - list[i - 2].right : kNoGap;
                const int32_t gb = !Ends(list[i + 2]) && letter(i + 2) ? list[i + 2].left - next.right : kNoGap;
                // The gap on each side of the hyphen may be at most twice the letter gap next to
                // it. With a letter gap of 3, a gap of 6 passes and 7 ends the word. The floor of
                // 2 allows for touching letters, and a side without a second letter gets kNoGap,
                // which in effect lifts the limit.
                stop = g1 > 2 * std::max(ga, 2) || g2 > 2 * std::max(gb, 2);
                take = !stop;
            }
        }
        // The scan ends on the hyphen itself. A following call that starts there has taken nothing
        // yet, so it passes over the hyphen and begins with the letter after it.
        if (stop) break;
        if (!take) {
            if (taken > 0) break;
            continue;
        }
        ExtendBox(&word->box, list[i], height);
        if (taken == 0) word->first = i;
        word->text[taken++] = c;
    }
    word->text[taken] = 0;
    word->end = i;
    return taken;
}

int32_t LineSpaceWidth(const CharCandidate* list) {
    int32_t width = kNoGap;
    for (int32_t i = 0; !Ends(list[i]); ++i) {
        // A record whose right edge lies before its left counts as width 0. Spaces of 12, 9 and 15
        // give 9.
        if (list[i].codes[0] == kSpace) width = std::min(width, std::max(list[i].right - list[i].left, 0));
    }
    return width;
}

// Four fifths of the space width, rounded down: 9 gives 7. The floor of 2 applies to narrow
// spaces, where 2 would give 1.
int32_t WordGapLimit(int32_t spaceWidth) {
    return std::max(spaceWidth * 4 / 5, 2);
}

int32_t WordUnderPoint(LayoutTree* tree, int32_t lineIndex, int32_t x, int32_t x2, int32_t y, int32_t doubled,
                       BITMAPPTR image, uint32_t modeMask, uint16_t* output, int32_t capacity, int32_t* wordRect) {
    if (output == nullptr || capacity <= 0) return kStatusBadArgument;
    // Written before the other checks, so that the caller finds an empty list after any later
    // failure.
    output[0] = kPickedListEnd;
    if (tree == nullptr) return kStatusBadArgument;
    // The language code is held in the low seven bits of the mode mask.
    const int32_t language = static_cast<int32_t>(modeMask & 0x7F);
    if (language >= 1 && language <= 4) return kStatusFailed;
    LayoutNode* line = FindLineByIndex(tree, lineIndex);
    if (line == nullptr) return kStatusNotFound;
    std::unique_ptr<CharCandidate[]> list(new (std::nothrow) CharCandidate[kLineCandidateCapacity + 1]);
    if (list == nullptr) return kStatusBadArgument;
    // A point pick reads the part of a long line around the point.
    const BoxRect lineBox = line->box;
    if (x2 < x) line->box = ReadSpanAround(image, lineBox, x);
    const int status = RecogLineToCandidates(tree, line, modeMask, list.get(), kLineCandidateCapacity, image);
    // The recogniser works on the tree's own node, so the narrowed box is only lent to it.
    // Restoring it before the status check leaves the tree unchanged on failure too.
    line->box = lineBox;
    if (status < 0) return status;
    list[kLineCandidateCapacity].left = -1;  // a stop for look-ahead past a full list

    const int32_t height = PageHeight(image);
    PickedRecordWriter writer(output, capacity, height, doubled);
    // Tested before the loose mark, so x2 = -2 means a loose pick only when x is greater than -2.
    if (x2 >= x) return RangePick(list.get(), x, x2, height, language, &writer);
    const int32_t lineHeight = line->box.top - line->box.bottom + 1;
    const int32_t picked =
        PointPick(list.get(), x, height - 1 - y, x2 == -2, height, lineHeight, language, &writer, wordRect);
    // A failed pick overrides the recognition status; a successful one passes that status on,
    // which may be above zero. The range pick returns its own result instead.
    return picked < 0 ? picked : status;
}

}  // namespace engine
