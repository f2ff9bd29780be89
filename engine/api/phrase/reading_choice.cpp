#include "api/phrase/reading_choice.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "api/language_resources.h"
#include "api/phrase/word_under_point.h"
#include "base/code_page.h"
#include "base/engine_status.h"
#include "base/recog_mode.h"
#include "postproc/linepost/line_utils.h"
#include "postproc/wordlists/word_lists.h"

namespace engine {
namespace {

constexpr int32_t kLineRecords = 512;
constexpr uint16_t kSpace = 32;
constexpr int kShortestChecked = 2;
constexpr int kLongestChecked = 24;

bool IsSpace(const CharCandidate& r) {
    return r.count > 0 && r.codes[0] == kSpace;
}

// The record's first code; 0 for a record without candidates.
uint16_t FirstCode(const CharCandidate& r) {
    return r.count > 0 ? r.codes[0] : uint16_t{0};
}

size_t RecordCount(const LineRecords& line) {
    return line.records.empty() ? 0 : line.records.size() - 1;
}

// A record's confidence; 255, the worst, where the line keeps none for it.
uint16_t ConfidenceAt(const LineRecords& line, size_t i) {
    return i < line.confidences.size() ? line.confidences[i] : uint16_t{255};
}

// The glyph of `line` over `glyph` along the line: the one that overlaps it
// most; RecordCount(line) where none does.
size_t GlyphOver(const LineRecords& line, const CharCandidate& glyph) {
    const size_t m = RecordCount(line);
    size_t k = m;
    int32_t most = 0;
    for (size_t j = 0; j < m; ++j) {
        const CharCandidate& o = line.records[j];
        if (IsSpace(o) || o.count == 0) continue;
        const int32_t overlap = std::min(o.right, glyph.right) - std::max(o.left, glyph.left) + 1;
        if (overlap > most) {
            most = overlap;
            k = j;
        }
    }
    return k;
}

// A run of records between spaces, and its extent along the line.
struct WordSpan {
    size_t first = 0, last = 0;
    int32_t left = 0, right = 0;
};

std::vector<WordSpan> WordsOf(const LineRecords& line) {
    std::vector<WordSpan> words;
    const size_t n = RecordCount(line);
    for (size_t i = 0; i < n;) {
        if (IsSpace(line.records[i])) {
            ++i;
            continue;
        }
        WordSpan w{i, i, line.records[i].left, line.records[i].right};
        for (; i < n && !IsSpace(line.records[i]); ++i) {
            w.last = i;
            w.left = std::min(w.left, line.records[i].left);
            w.right = std::max(w.right, line.records[i].right);
        }
        words.push_back(w);
    }
    return words;
}

// How the words of a span of records read: letters in runs the word list
// could judge, those of them in listed words, marks standing inside a word
// where none belongs, and the glyphs' confidences.
struct SpanJudgement {
    int32_t letters = 0;
    int32_t known = 0;
    int32_t strayMarks = 0;
    int32_t glyphs = 0;
    // Glyphs other than the language's letters (digits and marks).
    int32_t nonLetters = 0;
    // Glyphs neither letters of the language nor digits.
    int32_t marks = 0;
    int64_t confidenceSum = 0;
};

// Compares the shares of known letters: > 0 when `a` knows more.
int CompareKnownShares(const SpanJudgement& a, const SpanJudgement& b) {
    const int64_t shareA = static_cast<int64_t>(a.known) * std::max(b.letters, 1);
    const int64_t shareB = static_cast<int64_t>(b.known) * std::max(a.letters, 1);
    return shareA > shareB ? 1 : shareA < shareB ? -1 : 0;
}

// Whether `a` reads more like words of the language than `b`: a larger
// share of known letters or, with the same share, fewer stray marks.
bool ReadsMoreLikeWords(const SpanJudgement& a, const SpanJudgement& b) {
    const int shares = CompareKnownShares(a, b);
    return shares > 0 || (shares == 0 && a.strayMarks < b.strayMarks);
}

// A glyph matched at this distance or farther makes its line doubtful
// (LineIsDoubtful): on blurred and noisy lines of unseen faces about a third
// of the lines read right have one, and most misreads into listed words.
constexpr uint16_t kDoubtfulGlyph = 55;

// A word group is not taken from a reading whose glyphs match their classes
// by more than this worse on the mean than the preferred reading's: such
// words were made of broken or fused glyphs, listed or not.
constexpr int64_t kMostWorseConfidence = 12;

// A letter broken into a stroke and marks ("1\"n" for "in") matches its
// pieces' classes better than a whole letter matches its own: against
// preferred words holding such stray marks, listed words without any are
// taken up to twice as far (with `pieces`, see JudgeWord).
bool MatchedNearlyAsWell(const SpanJudgement& a, const SpanJudgement& preferred, bool pieces) {
    if (a.glyphs == 0 || preferred.glyphs == 0) return false;
    const bool mendsPieces =
        pieces && preferred.strayMarks > 0 && a.strayMarks == 0 && a.letters > 0 && a.known == a.letters;
    const int64_t margin = mendsPieces ? 2 * kMostWorseConfidence : kMostWorseConfidence;
    return a.confidenceSum * preferred.glyphs <= (preferred.confidenceSum + margin * preferred.glyphs) * a.glyphs;
}

// Whether `a` keeps most of the glyphs of a `preferred` reading that reads
// letters (all its glyphs but one in ten): a reading that lost three glyphs
// or more and a quarter of them (letters fused into one glyph, or dropped)
// reads a listed word too easily to be taken for it. Where the preferred
// reading holds more digits and marks, it may be letters read in pieces,
// which the whole letters of another cut mend.
bool KeepsMostGlyphs(const SpanJudgement& a, const SpanJudgement& preferred) {
    if (10 * std::max(preferred.nonLetters - 1, 0) > preferred.glyphs) return true;
    return a.glyphs + 3 > preferred.glyphs || 4 * a.glyphs >= 3 * preferred.glyphs;
}

// Whether `a` reads two letters or digits fewer than `b`: a thinner cut
// loses the same thin strokes as the cuts thinner still, so the words its
// readings agree on, or read with fewer letters unknown, are as often the
// letters the cuts lost as the ones printed ("Closed" read "Cloud", "week."
// read "wed." by three cuts of four). Where `b` holds digits and marks, it
// may be glyphs read in pieces ("7tc.)o" for "71%", see KeepsMostGlyphs);
// on a line read as words (ReadAsWords) the letters it has more are as
// often a letter in pieces ("iCccp" for "Keep", "irxluclcd" for
// "included"), so there it is not asked.
bool LostLetters(const SpanJudgement& a, const SpanJudgement& b) {
    if (10 * std::max(b.nonLetters - 1, 0) > b.glyphs) return false;
    return a.glyphs - a.marks + 2 <= b.glyphs - b.marks;
}

// Among readings that read more like words than the preferred one: the
// more like words, then the better matched glyphs.
bool JudgedBetter(const SpanJudgement& a, const SpanJudgement& b) {
    if (ReadsMoreLikeWords(a, b)) return true;
    if (ReadsMoreLikeWords(b, a)) return false;
    if (a.glyphs == 0 || b.glyphs == 0) return false;
    return a.confidenceSum * b.glyphs < b.confidenceSum * a.glyphs;
}

// Marks that join the parts of a word or of a number.
bool JoinsLetters(uint16_t code) {
    return code == '\'' || code == 0x2019 || code == '-';
}
bool JoinsDigits(uint16_t code) {
    return code == ',' || code == '.' || code == ':' || code == '/' || code == '-';
}
bool IsQuoteMark(uint16_t code) {
    return code == '"' || code == '`' || code == 0x2018 || code == 0x201C || code == 0x201D;
}

// Looks up the letters [from, to) of `line` (`letters` of them, all when
// negative): a run too short or too long for the list, or of a length the
// list has no words of, is not judged.
void JudgeLetterRun(const LineRecords& line, size_t from, size_t to, int16_t language, SpanJudgement* judgement,
                    int32_t letters = -1) {
    const int n = static_cast<int>(to - from);
    if (n < kShortestChecked || n > kLongestChecked) return;
    char word[kLongestChecked + 1];
    for (int i = 0; i < n; ++i)
        word[i] =
            static_cast<char>(UnicodeToCodePage(line.records[from + static_cast<size_t>(i)].codes[0], language) & 0xFF);
    word[n] = 0;
    const int found = DictLookupWord(language, word, 0xFFFF);
    if (found == kWordListNoLookup) return;
    if (letters < 0) letters = n;
    judgement->letters += letters;
    if (found == kWordFound) judgement->known += letters;
}

// One word [first, last] (no spaces): its leading and trailing marks left
// out, the runs of letters looked up (the word's letters and digits outside
// the judged runs count as unknown letters); single letters parted by full stops
// ("a.m", "e.g") are an abbreviation and count as known. With `pieces`, a
// letter read in pieces (a digit or a quote mark among letters, a caret or
// backslash before them) counts as a stray mark too.
void JudgeWord(const LineRecords& line, size_t first, size_t last, int16_t language, SpanJudgement* judgement,
               bool pieces) {
    auto code = [&](size_t i) { return FirstCode(line.records[i]); };
    auto letter = [&](size_t i) { return line.records[i].count > 0 && IsLanguageLetter(code(i), language); };
    auto letterOrDigit = [&](size_t i) { return letter(i) || IsAsciiDigit(code(i)); };
    // Two backquotes glued to a small letter are the halves of a "w" parted
    // by a thin cut ("``as"), and a caret or backslash glued to a letter is
    // what a cut left of an "A" or "W" ("^venue", "\Vhat"): no word starts
    // with them.
    bool partedLetter = pieces && last >= first + 2 && code(first) == '`' && code(first + 1) == '`' &&
                        code(first + 2) < 128 && std::islower(code(first + 2)) != 0;
    for (size_t i = first; pieces && i < last && !letterOrDigit(i); ++i)
        partedLetter = partedLetter || ((code(i) == '^' || code(i) == '\\') && letter(i + 1));
    while (first < last && !letterOrDigit(first)) ++first;
    while (last > first && !letterOrDigit(last)) --last;
    bool abbreviation = last > first;
    for (size_t i = first; i <= last && abbreviation; ++i)
        abbreviation = (i - first) % 2 == 0 ? letter(i) : code(i) == '.';
    if (abbreviation) {
        const int32_t letters = static_cast<int32_t>((last - first) / 2 + 1);
        judgement->letters += letters;
        judgement->known += letters;
        return;
    }
    size_t firstLetter = last + 1, lastLetter = first;
    for (size_t i = first; i <= last; ++i) {
        if (!letter(i)) continue;
        firstLetter = std::min(firstLetter, i);
        lastLetter = std::max(lastLetter, i);
    }
    int32_t stray = partedLetter ? 1 : 0, letters = 0;
    for (size_t i = first; i <= last; ++i) {
        if (letter(i)) ++letters;
        if (i == first || i == last) continue;
        // A digit with letters on both sides is a letter's stroke read
        // apart from the rest of it ("t1mes", "wi1l").
        if (IsAsciiDigit(code(i))) {
            if (pieces && firstLetter < i && lastLetter > i) ++stray;
            continue;
        }
        if (letterOrDigit(i)) continue;
        const bool betweenLetters = letter(i - 1) && letter(i + 1);
        const bool betweenDigits = IsAsciiDigit(code(i - 1)) && IsAsciiDigit(code(i + 1));
        // A quote mark between a letter and a digit is the dot of an "i"
        // parted from its stem, which reads "1" ("1\"n").
        const bool besideLetter = letterOrDigit(i - 1) && letterOrDigit(i + 1) && (letter(i - 1) || letter(i + 1));
        if ((betweenLetters && !JoinsLetters(code(i))) || (betweenDigits && !JoinsDigits(code(i))) ||
            (pieces && besideLetter && IsQuoteMark(code(i))))
            ++stray;
    }
    // A word with a stray mark is no listed word, whatever its pieces are;
    // a number (digits and their joiners) is a word as good as a listed one.
    if (stray > 0) {
        judgement->strayMarks += stray;
        judgement->letters += letters;
        return;
    }
    if (letters == 0) {
        for (size_t i = first; i <= last; ++i) {
            if (!IsAsciiDigit(code(i))) continue;
            ++judgement->letters;
            ++judgement->known;
        }
        return;
    }
    // A word with an apostrophe ("hasn't", "l'eau") is looked up whole: its
    // pieces say nothing of it.
    bool apostrophe = false;
    for (size_t i = first; i <= last; ++i) apostrophe = apostrophe || code(i) == '\'' || code(i) == 0x2019;
    if (apostrophe) {
        JudgeLetterRun(line, first, last + 1, language, judgement, letters);
        return;
    }
    // A listed run explains its own letters only: the word's other letters
    // and digits (a letter in pieces, "0coon" or "t1me" of a thin cut) count
    // as letters it leaves unknown, once any run of it was judged.
    const int32_t judgedBefore = judgement->letters;
    int32_t glyphs = 0;
    size_t runStart = first;
    bool inRun = false;
    for (size_t i = first; i <= last + 1; ++i) {
        const bool isLetter = i <= last && letter(i);
        if (i <= last && letterOrDigit(i)) ++glyphs;
        if (isLetter && !inRun) runStart = i;
        if (!isLetter && inRun) JudgeLetterRun(line, runStart, i, language, judgement);
        inRun = isLetter;
    }
    const int32_t judged = judgement->letters - judgedBefore;
    if (judged > 0) judgement->letters += glyphs - judged;
}

SpanJudgement JudgeSpan(const LineRecords& line, size_t first, size_t last, int16_t language, bool pieces = true) {
    SpanJudgement judgement;
    size_t wordStart = first;
    for (size_t i = first; i <= last + 1; ++i) {
        const bool space = i > last || IsSpace(line.records[i]);
        if (i <= last && !space) {
            ++judgement.glyphs;
            judgement.confidenceSum += ConfidenceAt(line, i);
            const bool letter = line.records[i].count > 0 && IsLanguageLetter(FirstCode(line.records[i]), language);
            if (!letter) ++judgement.nonLetters;
            if (!letter && (line.records[i].count == 0 || !IsAsciiDigit(FirstCode(line.records[i])))) ++judgement.marks;
        }
        if (space) {
            if (i > wordStart) JudgeWord(line, wordStart, i - 1, language, &judgement, pieces);
            wordStart = i + 1;
        }
    }
    return judgement;
}

// The extent of a line between two sides of its records (top and bottom
// across the flow, left and right along it).
std::pair<int32_t, int32_t> LineExtent(const LineRecords& line, int32_t CharCandidate::*low,
                                       int32_t CharCandidate::*high) {
    int32_t from = INT32_MAX, to = INT32_MIN;
    for (size_t i = 0; i < RecordCount(line); ++i) {
        from = std::min(from, line.records[i].*low);
        to = std::max(to, line.records[i].*high);
    }
    return {from, to};
}

// The extent of a line across the flow, from its records.
std::pair<int32_t, int32_t> LineRows(const LineRecords& line) {
    return LineExtent(line, &CharCandidate::top, &CharCandidate::bottom);
}

// Lines of two readings pair when each overlaps the other by more than half
// the lower one's height.
bool LinesPair(const LineRecords& a, const LineRecords& b) {
    const auto [topA, bottomA] = LineRows(a);
    const auto [topB, bottomB] = LineRows(b);
    if (topA > bottomA || topB > bottomB) return false;
    const int32_t overlap = std::min(bottomA, bottomB) - std::max(topA, topB) + 1;
    return 2 * overlap > std::min(bottomA - topA, bottomB - topB) + 1;
}

// The extent of a line along the flow, from its records.
std::pair<int32_t, int32_t> LineColumns(const LineRecords& line) {
    return LineExtent(line, &CharCandidate::left, &CharCandidate::right);
}

// The columns two lines share along the flow; 0 when they share none.
int32_t SharedColumns(const LineRecords& a, const LineRecords& b) {
    const auto [leftA, rightA] = LineColumns(a);
    const auto [leftB, rightB] = LineColumns(b);
    return std::max(0, std::min(rightA, rightB) - std::max(leftA, leftB) + 1);
}

// Whether `line`, of another reading and at `base`'s place in its tree,
// holds words of another line of `present` (the first reading) on its rows:
// it shares more columns with that line than its own height, about a
// glyph's width (grain at a line's end reaches a few columns at most). Cuts
// may part one row of text in different places ("The Earth travels" and
// "around ... year." under one cut, "The Earth ... once a" and "year." under
// another); the lines at one place in the two trees then pair across the
// flow, and words chosen from both would read the words between the two
// partings twice.
bool HoldsAnotherLine(const LineRecords& line, const LineRecords& base, const RegionReading& present) {
    const auto [top, bottom] = LineRows(line);
    for (const LineRecords& other : present.lines) {
        if (other.treeLine == base.treeLine || !LinesPair(other, line)) continue;
        if (SharedColumns(line, other) > bottom - top + 1) return true;
    }
    return false;
}

CharCandidate SpaceBetween(const CharCandidate& before, const CharCandidate& after) {
    CharCandidate space = before;
    space.count = 1;
    std::fill(std::begin(space.codes), std::end(space.codes), uint16_t{0});
    space.codes[0] = kSpace;
    space.left = before.right + 1;
    space.right = std::max(space.left, after.left - 1);
    space.top = std::min(before.top, after.top);
    space.bottom = std::max(before.bottom, after.bottom);
    return space;
}

// The bare letter under a Latin-1 letter's accent, diaeresis, tilde, ring or
// cedilla ("a" for "ä", "C" for "Ç"); 0 for any other code.
uint16_t BareLetter(uint16_t code) {
    static constexpr char kBare[] = "AAAAAA\0CEEEEIIII\0NOOOOO\0\0UUUUY\0\0aaaaaa\0ceeeeiiii\0nooooo\0\0uuuuy\0y";
    static_assert(sizeof(kBare) == 0x41);
    if (code < 0xC0 || code > 0xFF) return 0;
    return static_cast<uint16_t>(static_cast<unsigned char>(kBare[code - 0xC0]));
}

// Whether the records [first, last] of `marked` are those of `bare` from
// `bareFirst` on, glyph for glyph, but for some letters of `language` that
// carry a mark in `marked` only (at least one): "Sää" against "Saa".
bool AddsMarks(const LineRecords& marked, size_t first, size_t last, const LineRecords& bare, size_t bareFirst,
               size_t bareLast, int16_t language) {
    if (last - first != bareLast - bareFirst) return false;
    bool added = false;
    for (size_t i = 0; first + i <= last; ++i) {
        const CharCandidate& m = marked.records[first + i];
        const CharCandidate& b = bare.records[bareFirst + i];
        const uint16_t codeM = FirstCode(m), codeB = FirstCode(b);
        if (codeM == codeB) continue;
        if (codeB == 0 || BareLetter(codeM) != codeB || !IsLanguageLetter(codeM, language)) return false;
        added = true;
    }
    return added;
}

// Whether the glyphs of `marked` from `first` on that differ from those of
// `bare` [bareFirst, bareLast] (AddsMarks) matched their classes nearly as
// well as a doubtful glyph (a mark as noisy as its line adds to a glyph's
// distance), and the others nearly as well on the mean as `bare`'s.
bool MarkedGlyphsMatchWell(const LineRecords& marked, size_t first, const LineRecords& bare, size_t bareFirst,
                           size_t bareLast) {
    int64_t sumMarked = 0, sumBare = 0, same = 0;
    for (size_t i = 0; bareFirst + i <= bareLast; ++i) {
        const CharCandidate& b = bare.records[bareFirst + i];
        if (IsSpace(b)) continue;
        const int64_t m = ConfidenceAt(marked, first + i);
        if (marked.records[first + i].codes[0] != b.codes[0]) {
            if (m >= kDoubtfulGlyph + kMostWorseConfidence) return false;
            continue;
        }
        sumMarked += m;
        sumBare += ConfidenceAt(bare, bareFirst + i);
        ++same;
    }
    return sumMarked <= sumBare + kMostWorseConfidence * same;
}

// A line whose glyphs matched their classes better than this on the mean
// is read as words, and a letter of it read in pieces is a fault to mend.
// Small text drowned in noise matches at 50 and more, its digits and marks
// as likely as its letters.
constexpr int64_t kLineReadAsWords = 45;

bool ReadAsWords(const LineRecords& line, int16_t language) {
    const size_t n = RecordCount(line);
    if (n == 0) return false;
    const SpanJudgement j = JudgeSpan(line, 0, n - 1, language, false);
    return j.glyphs > 0 && j.confidenceSum < kLineReadAsWords * j.glyphs;
}

// One word group: the words of each reading that overlap along the line,
// as a range of its words (first > last: none).
struct WordGroup {
    int32_t left = 0, right = 0;
    std::vector<std::pair<size_t, size_t>> words;
};

// A word group's letters and digits under one reading, a space between
// its words: its marks left out, as a cut that loses a full stop or grows
// a comma reads the same word, and its letters bare of accents (the marks
// over letters are weighed apart, see ChooseLineWords).
std::vector<uint16_t> LettersOfGroup(const LineRecords& line, size_t first, size_t last, int16_t language) {
    std::vector<uint16_t> key;
    for (size_t i = first; i <= last; ++i) {
        const CharCandidate& r = line.records[i];
        const uint16_t code = FirstCode(r);
        if (IsSpace(r))
            key.push_back(kSpace);
        else if (r.count > 0 && (IsLanguageLetter(code, language) || IsAsciiDigit(code)))
            key.push_back(BareLetter(code) != 0 ? BareLetter(code) : code);
    }
    return key;
}

// The marks of a word group glued to the head of a letter or standing
// between a letter and a letter or digit (not the apostrophe or hyphen that
// join a word's parts): the word list is asked without them (")\"our" is
// looked up as "our"), but no word holds them.
int MarksGluedToLetters(const LineRecords& line, size_t first, size_t last, int16_t language) {
    const auto letter = [&](size_t i) {
        return i >= first && i <= last && line.records[i].count > 0 && !IsSpace(line.records[i]) &&
               IsLanguageLetter(FirstCode(line.records[i]), language);
    };
    const auto letterOrDigit = [&](size_t i) {
        return letter(i) || (i >= first && i <= last && IsAsciiDigit(FirstCode(line.records[i])));
    };
    int marks = 0;
    for (size_t i = first; i <= last; ++i) {
        const CharCandidate& r = line.records[i];
        if (IsSpace(r) || r.count == 0 || letterOrDigit(i) || JoinsLetters(FirstCode(r))) continue;
        if (letter(i + 1) || (i > first && letter(i - 1) && letterOrDigit(i + 1))) ++marks;
    }
    return marks;
}

// A word group's reading is taken from another cut than the chosen one
// (`chosen`) when the other reads its words as much like words of the
// language (the same share of listed letters, no more stray marks) but
// other letters, matched nearly as well on the mean (kAgreementMargin), and
// more of the readings read those letters: a misread such as "Salts" for
// "Sales" or "art" for "are" is listed too, so the word list cannot tell
// them apart, but a cut that closes or opens a gap misreads its own
// letters, and the letters most cuts agree on are the picture's. With as
// many cuts for each, the better matched glyphs; not for words with more
// marks glued to their letters (MarksGluedToLetters), nor for another
// number of words: where the cuts part the words is the word spaces'
// business, and a name the list does not know reads as unlisted run
// together or apart ("ferrycarries"), nor for words that lost most of the
// chosen words' glyphs (KeepsMostGlyphs), or, on a `poorLine`, two letters
// of listed chosen words (LostLetters): fused and lost letters make short
// listed words too easily, under every thin cut alike. A group holding a "$"
// is left: the thinner cuts part the stroke through its S-shape and read a
// "5", and there are more of them than of the thicker ones; so is a group
// the word list cannot judge (a single letter: "I" and "i", "J." and "j."
// differ in size and dot, not in letters a word list knows). `ranges` are
// the group's words under each reading, `pieces` as for JudgeWord;
// `poorLine`: the chosen line is not read as words (ReadAsWords).
constexpr int64_t kAgreementMargin = 4;

size_t AgreedReading(const std::vector<const LineRecords*>& lines, const std::vector<std::vector<WordSpan>>& words,
                     const std::vector<std::pair<size_t, size_t>>& ranges, size_t chosen, int16_t language, bool pieces,
                     bool poorLine) {
    const size_t readings = lines.size();
    const auto present = [&](size_t r) { return ranges[r].first <= ranges[r].second; };
    if (!present(chosen)) return chosen;
    std::vector<std::vector<uint16_t>> keys(readings);
    std::vector<SpanJudgement> judgements(readings);
    std::vector<int> glued(readings, 0);
    for (size_t r = 0; r < readings; ++r) {
        if (!present(r)) continue;
        const size_t first = words[r][ranges[r].first].first, last = words[r][ranges[r].second].last;
        keys[r] = LettersOfGroup(*lines[r], first, last, language);
        judgements[r] = JudgeSpan(*lines[r], first, last, language, pieces);
        glued[r] = MarksGluedToLetters(*lines[r], first, last, language);
        if (r != chosen) continue;
        for (size_t i = first; i <= last; ++i)
            if (FirstCode(lines[r]->records[i]) == '$') return chosen;
    }
    const auto votes = [&](size_t r) {
        int n = 0;
        for (size_t o = 0; o < readings; ++o) n += present(o) && keys[o] == keys[r] ? 1 : 0;
        return n;
    };
    const SpanJudgement& current = judgements[chosen];
    if (current.glyphs == 0 || current.letters == 0) return chosen;
    size_t best = chosen;
    int bestVotes = votes(chosen);
    for (size_t r = 0; r < readings; ++r) {
        const SpanJudgement& j = judgements[r];
        if (r == chosen || !present(r) || j.glyphs == 0 || keys[r] == keys[chosen] ||
            ranges[r].second - ranges[r].first != ranges[chosen].second - ranges[chosen].first)
            continue;
        if (CompareKnownShares(j, current) != 0 || j.strayMarks > current.strayMarks || glued[r] > glued[chosen] ||
            !KeepsMostGlyphs(j, current))
            continue;
        if (j.confidenceSum * current.glyphs > (current.confidenceSum + kAgreementMargin * current.glyphs) * j.glyphs)
            continue;
        if (poorLine && current.known == current.letters && LostLetters(j, current)) continue;
        const int v = votes(r);
        const SpanJudgement& b = judgements[best];
        if (v > bestVotes || (v == bestVotes && j.confidenceSum * b.glyphs < b.confidenceSum * j.glyphs)) {
            best = r;
            bestVotes = v;
        }
    }
    return best;
}

// Whether `word` covers the greater part of two or more of `words`: a cut
// that closed the space between them ("areptwd" over "are pteawj").
bool BridgesWords(const WordSpan& word, const std::vector<WordSpan>& words) {
    int covered = 0;
    for (const WordSpan& w : words) {
        const int32_t overlap = std::min(word.right, w.right) - std::max(word.left, w.left) + 1;
        if (2 * overlap > w.right - w.left + 1) ++covered;
    }
    return covered >= 2;
}

// Whether the word's letters are all in listed runs: such a run-together
// word may be the whole of one the preferred line parted ("anyw here").
bool ListedWord(const LineRecords& line, const WordSpan& word, int16_t language) {
    const SpanJudgement j = JudgeSpan(line, word.first, word.last, language, false);
    return j.letters > 0 && j.known == j.letters;
}

LineRecords ChooseLineWords(const std::vector<const LineRecords*>& lines, int16_t language, bool mendPieces) {
    const size_t readings = lines.size();
    std::vector<std::vector<WordSpan>> words(readings);
    struct Placed {
        int32_t left, right;
        size_t reading, index;
    };
    std::vector<Placed> all, bridges;
    for (size_t r = 0; r < readings; ++r) words[r] = WordsOf(*lines[r]);
    for (size_t r = 0; r < readings; ++r) {
        for (size_t i = 0; i < words[r].size(); ++i) {
            const Placed p{words[r][i].left, words[r][i].right, r, i};
            const bool bridge =
                r > 0 && BridgesWords(words[r][i], words[0]) && !ListedWord(*lines[r], words[r][i], language);
            (bridge ? bridges : all).push_back(p);
        }
    }
    std::sort(all.begin(), all.end(), [](const Placed& a, const Placed& b) { return a.left < b.left; });
    std::vector<WordGroup> groups;
    for (const Placed& p : all) {
        if (groups.empty() || p.left > groups.back().right) {
            WordGroup g;
            g.left = p.left;
            g.right = p.right;
            g.words.assign(readings, {1, 0});
            groups.push_back(g);
        }
        WordGroup& g = groups.back();
        g.right = std::max(g.right, p.right);
        auto& range = g.words[p.reading];
        if (range.first > range.second) range = {p.index, p.index};
        range.first = std::min(range.first, p.index);
        range.second = std::max(range.second, p.index);
    }
    // A word of another reading that runs two of the preferred line's
    // words together (and is not listed) takes that reading out of every
    // group it overlaps. Left in, it would join those words into one group,
    // whose readings are compared whole: where the other cuts misread the
    // second word each their own way, the first word most of them read
    // alike would find no agreement ("arc ploxd" kept against "are pteawj",
    // "are ptosevj", "are pfowi" and "are ploxd").
    for (const Placed& p : bridges)
        for (WordGroup& g : groups)
            if (p.left <= g.right && p.right >= g.left) g.words[p.reading] = {1, 0};
    // The reading each group is taken from: the preferred one (first)
    // unless another knows more of its words. Letters in pieces are judged
    // only on a line read as words (ReadAsWords).
    const bool poorLine = !ReadAsWords(*lines[0], language);
    const bool readAsWords = mendPieces && !poorLine;
    std::vector<size_t> chosen(groups.size(), 0);
    bool changed = false;
    for (size_t g = 0; g < groups.size(); ++g) {
        const auto& range0 = groups[g].words[0];
        if (range0.first > range0.second) continue;
        auto judge = [&](size_t r) {
            const auto& range = groups[g].words[r];
            return JudgeSpan(*lines[r], words[r][range.first].first, words[r][range.second].last, language,
                             readAsWords);
        };
        const SpanJudgement preferred = judge(0);
        SpanJudgement best = preferred;
        for (size_t r = 1; r < readings; ++r) {
            const auto& range = groups[g].words[r];
            if (range.first > range.second) continue;
            const SpanJudgement other = judge(r);
            if (!ReadsMoreLikeWords(other, preferred) || !MatchedNearlyAsWell(other, preferred, readAsWords) ||
                !KeepsMostGlyphs(other, preferred) || (poorLine && LostLetters(other, preferred)) ||
                (chosen[g] != 0 && !JudgedBetter(other, best)))
                continue;
            best = other;
            chosen[g] = r;
            changed = true;
        }
        if (chosen[g] != 0) continue;
        // Words alike but for a mark over some letters ("Sää" and "Saa"): a
        // thin cut loses the dots and rings that a thicker one keeps, while a
        // speck beside a letter shows under one cut at most. The marked
        // words are taken when they are listed and read at least as much
        // like words, as many readings show the marks as do not, and their
        // glyphs matched well (MarkedGlyphsMatchWell): a mark adds to a
        // glyph's distance from classes drawn without noise, so the whole
        // words are not compared.
        const size_t first0 = words[0][range0.first].first, last0 = words[0][range0.second].last;
        size_t marked = 0, bare = 1, markedReading = 0;
        for (size_t r = 1; r < readings; ++r) {
            const auto& range = groups[g].words[r];
            if (range.first > range.second) continue;
            const size_t first = words[r][range.first].first, last = words[r][range.second].last;
            if (last - first != last0 - first0) continue;
            if (std::equal(lines[r]->records.begin() + static_cast<std::ptrdiff_t>(first),
                           lines[r]->records.begin() + static_cast<std::ptrdiff_t>(last + 1),
                           lines[0]->records.begin() + static_cast<std::ptrdiff_t>(first0),
                           [](const CharCandidate& a, const CharCandidate& b) {
                               return a.count > 0 && b.count > 0 && a.codes[0] == b.codes[0];
                           })) {
                ++bare;
                continue;
            }
            if (!AddsMarks(*lines[r], first, last, *lines[0], first0, last0, language)) continue;
            const SpanJudgement other = judge(r);
            if (other.letters == 0 || other.known < other.letters || CompareKnownShares(other, preferred) < 0 ||
                other.strayMarks > preferred.strayMarks)
                continue;
            if (!MarkedGlyphsMatchWell(*lines[r], first, *lines[0], first0, last0)) continue;
            ++marked;
            if (markedReading == 0) markedReading = r;
        }
        if (marked == 0 || marked < bare) continue;
        chosen[g] = markedReading;
        changed = true;
    }
    // Among words that read alike as words, the one more cuts agree on.
    for (size_t g = 0; g < groups.size(); ++g) {
        const size_t r = AgreedReading(lines, words, groups[g].words, chosen[g], language, readAsWords, poorLine);
        if (r == chosen[g]) continue;
        chosen[g] = r;
        changed = true;
    }
    if (!changed) return *lines[0];

    LineRecords out;
    for (size_t g = 0; g < groups.size(); ++g) {
        const size_t r = chosen[g];
        const auto& range = groups[g].words[r];
        if (range.first > range.second) continue;
        const LineRecords& line = *lines[r];
        const size_t first = words[r][range.first].first, last = words[r][range.second].last;
        if (!out.records.empty()) {
            const CharCandidate& before = out.records.back();
            out.records.push_back(first > 0 && IsSpace(line.records[first - 1])
                                      ? line.records[first - 1]
                                      : SpaceBetween(before, line.records[first]));
            out.confidences.push_back(0);
        }
        for (size_t i = first; i <= last; ++i) {
            out.records.push_back(line.records[i]);
            out.confidences.push_back(ConfidenceAt(line, i));
        }
    }
    out.records.push_back(lines[0]->records.back());
    return out;
}

// The language codes up to this one are read by the CJK recognisers, whose
// distances are on another scale: their lines are read under one cut.
constexpr int16_t kLastCjkCode = 4;

// The whole of a line judged as one span, letters in pieces not counted.
SpanJudgement JudgeLine(const LineRecords& line, int16_t language) {
    const size_t n = RecordCount(line);
    return n == 0 ? SpanJudgement{} : JudgeSpan(line, 0, n - 1, language, false);
}

// Whether `a` matched its glyphs better than `b`: a lower mean confidence
// value; a line without glyphs never does.
bool MatchedBetter(const SpanJudgement& a, const SpanJudgement& b) {
    if (a.glyphs == 0) return false;
    if (b.glyphs == 0) return true;
    return a.confidenceSum * b.glyphs < b.confidenceSum * a.glyphs;
}

// Whether line `a` is preferred to `b`: the better matched glyphs or, with
// `byListedLetters`, more letters in listed words and, with as many, the
// better matched glyphs. A poor scan read at the strong-noise cut matches
// every cut's glyphs poorly, and a cut that fuses letters matches its fused
// shapes to some class about as well as a thinner one matches the letters:
// there the mean says little of which cut reads the line, the word list more.
bool PreferredLine(const SpanJudgement& a, const SpanJudgement& b, bool byListedLetters) {
    if (byListedLetters && a.known != b.known) return a.known > b.known;
    return MatchedBetter(a, b);
}

// Whether every line of the tree (a doubled work image) is lower than
// `height` picture pixels; false without a line.
bool AllLinesLowerThan(const LayoutTree* tree, int height) {
    if (tree == nullptr) return false;
    bool any = false;
    for (const LayoutNode* group = tree->firstGroup; group != nullptr; group = group->next) {
        for (const LayoutNode* line = group->child; line != nullptr; line = line->next) {
            if (line->box.top - line->box.bottom + 1 >= 2 * height) return false;
            any = true;
        }
    }
    return any;
}

bool AllLinesSmall(const LayoutTree* tree) {
    return AllLinesLowerThan(tree, kSmallCutLineHeight);
}

// Whether the language is read by the English or West European module
// alone (Arabic lines are read by the English module too).
bool ReadByLatinModule(uint32_t modeMask) {
    FamilyOpen families[2];
    const int count = FamiliesForLanguage(ModeLanguageCode(modeMask), families);
    return count == 1 &&
           (families[0].family == LanguageFamily::English || families[0].family == LanguageFamily::WestEuropean);
}

// The lines of `tree`, all groups counted.
int32_t TreeLineCount(const LayoutTree* tree) {
    int32_t n = 0;
    if (tree == nullptr) return 0;
    for (const LayoutNode* group = tree->firstGroup; group != nullptr; group = group->next)
        for (const LayoutNode* line = group->child; line != nullptr; line = line->next) ++n;
    return n;
}

// Whether a comma read at a thicker cut than `stop` (the stop of the
// thickest cut that reads one) hangs a tail below it:
// a thicker cut grows a full stop by a row or so at every edge, a comma's
// tail reaches half the stop's height and more below its foot and makes it
// half as tall again.
bool CommaTailBelowStop(const CharCandidate& comma, const CharCandidate& stop) {
    const int32_t stopHeight = stop.bottom - stop.top + 1;
    const int32_t commaHeight = comma.bottom - comma.top + 1;
    return 2 * (comma.bottom - stop.bottom) >= std::max(4, stopHeight) && 2 * commaHeight >= 3 * stopHeight;
}

// A comma's thin tail is the first of its ink a thinner cut loses, and a
// full stop grows none under a thicker one. Where the cuts of a line
// disagree whether a word ends with a full stop or a comma, every one that
// reads a comma is thicker than every one that reads a full stop, and either
// two of them at least read a comma or the one comma reaches below the stop
// (CommaTailBelowStop), the chosen full stop (`line`, after a letter or
// digit, ending its word but not the line, not an abbreviation's) is that
// comma. `lines` are the paired lines of the readings, `cuts` their cuts.
void CommasOfThickerCuts(LineRecords* line, const std::vector<const LineRecords*>& lines,
                         const std::vector<int>& cuts) {
    const size_t n = RecordCount(*line);
    for (size_t i = 1; i < n; ++i) {
        const CharCandidate& stop = line->records[i];
        if (FirstCode(stop) != '.' || IsSpace(line->records[i - 1]) || line->records[i - 1].count == 0 ||
            !std::isalnum(FirstCode(line->records[i - 1]) < 128 ? FirstCode(line->records[i - 1]) : 0))
            continue;
        // A line's last full stop ends a sentence far more often than a
        // comma ends the line.
        if (i + 1 >= n || !IsSpace(line->records[i + 1])) continue;
        // An abbreviation keeps its stop: an initial ("L."), a title before
        // a name ("Mr.", "Mrs.", "Dr."; a capital and one or two small
        // letters) or a word holding a stop ("a.m.").
        size_t first = i;
        while (first > 0 && !IsSpace(line->records[first - 1])) --first;
        const auto lower = [&](size_t k) {
            return FirstCode(line->records[k]) >= 'a' && FirstCode(line->records[k]) <= 'z';
        };
        const uint16_t initial = FirstCode(line->records[first]);
        const bool capitalised = initial >= 'A' && initial <= 'Z';
        if (capitalised && i - first == 1) continue;
        if (capitalised && i - first <= 3 && lower(i - 1) && (i - first == 2 || lower(i - 2))) continue;
        bool stopInside = false;
        for (size_t k = first; k < i; ++k) stopInside = stopInside || FirstCode(line->records[k]) == '.';
        if (stopInside) continue;
        int commas = 0, thinnestComma = 0, thickestStop = 0;
        bool anyStop = false;
        const CharCandidate* comma = nullptr;
        const CharCandidate* thickStop = nullptr;
        for (size_t r = 0; r < lines.size(); ++r) {
            const LineRecords& other = *lines[r];
            for (size_t k = 0; k < RecordCount(other); ++k) {
                const CharCandidate& o = other.records[k];
                const uint16_t code = FirstCode(o);
                if ((code != '.' && code != ',') || o.left > stop.right || o.right < stop.left) continue;
                if (code == ',') {
                    if (commas == 0 || cuts[r] < thinnestComma) {
                        thinnestComma = cuts[r];
                        comma = &o;
                    }
                    ++commas;
                } else {
                    if (!anyStop || cuts[r] > thickestStop) {
                        thickestStop = cuts[r];
                        thickStop = &o;
                    }
                    anyStop = true;
                }
                break;
            }
        }
        if (anyStop && thinnestComma > thickestStop &&
            (commas >= 2 || (commas == 1 && CommaTailBelowStop(*comma, *thickStop))))
            line->records[i] = *comma;
    }
}

// The stroke through the S-shape of a "$" is as thin as a hairline in small
// blurred or noisy type: a thinner cut loses it, or leaves only its ends
// on the curves, and the sign reads "5" ("550" for "$50"), while a thicker
// cut only adds ink. Where the chosen line (`line`) reads "5" at the head
// of a number (no letter or digit before it, a digit after it) and the
// other readings (`lines`, read under `cuts`) read the glyph over it "$" or
// "5", at least one of them "$", every one that reads "$" thicker than every
// one that reads "5", the sign is a "$".
void DollarSignsOfThickerCuts(LineRecords* line, const std::vector<const LineRecords*>& lines,
                              const std::vector<int>& cuts, int16_t language) {
    const size_t n = RecordCount(*line);
    const auto letterOrDigit = [&](const CharCandidate& r) {
        return !IsSpace(r) && r.count > 0 && (IsLanguageLetter(FirstCode(r), language) || IsAsciiDigit(FirstCode(r)));
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        const CharCandidate& glyph = line->records[i];
        if (glyph.count == 0 || FirstCode(glyph) != '5' || !IsAsciiDigit(FirstCode(line->records[i + 1])) ||
            (i > 0 && letterOrDigit(line->records[i - 1])))
            continue;
        int dollars = 0, thinnestDollar = 0, thickestFive = 0;
        bool anyFive = false;
        const CharCandidate* sign = nullptr;
        uint16_t signConfidence = 0;
        for (size_t r = 0; r < lines.size(); ++r) {
            const LineRecords& other = *lines[r];
            const size_t k = GlyphOver(other, glyph);
            if (k >= RecordCount(other)) continue;
            const uint16_t code = FirstCode(other.records[k]);
            if (code == '$') {
                if (dollars == 0 || cuts[r] < thinnestDollar) thinnestDollar = cuts[r];
                if (sign == nullptr) {
                    sign = &other.records[k];
                    signConfidence = ConfidenceAt(other, k);
                }
                ++dollars;
            } else if (code == '5') {
                if (!anyFive || cuts[r] > thickestFive) thickestFive = cuts[r];
                anyFive = true;
            }
        }
        if (dollars == 0 || (anyFive && thinnestDollar <= thickestFive)) continue;
        line->records[i] = *sign;
        if (i < line->confidences.size()) line->confidences[i] = signConfidence;
    }
}

// A small full stop of blurred or noisy type is the first of a line's ink a
// cut loses: the binariser drops it as a speck at one cut and keeps it at
// the next. Where the chosen line (`line`) ends with a letter or digit of
// `language` and another cut's paired line (`lines`) ends with the same glyph
// and a full stop after it, no space between, the stop is added: a line
// seldom ends a sentence without one, and the grain of a poor scan that reads
// as a stop beside the last letter is dropped after the choice
// (DropSpecksAfterClosingStop).
void ClosingStopOfOtherCuts(LineRecords* line, const std::vector<const LineRecords*>& lines, int16_t language) {
    const auto lastGlyph = [](const LineRecords& l) {
        size_t i = RecordCount(l);
        while (i > 0 && IsSpace(l.records[i - 1])) --i;
        return i;  // one past the last glyph
    };
    const auto letterOrDigit = [&](const CharCandidate& r) {
        return r.count > 0 && (IsLanguageLetter(FirstCode(r), language) || IsAsciiDigit(FirstCode(r)));
    };
    const size_t end = lastGlyph(*line);
    if (end == 0 || !letterOrDigit(line->records[end - 1])) return;
    const CharCandidate& last = line->records[end - 1];
    for (const LineRecords* other : lines) {
        const size_t otherEnd = lastGlyph(*other);
        if (otherEnd < 2) continue;
        const CharCandidate& stop = other->records[otherEnd - 1];
        const CharCandidate& before = other->records[otherEnd - 2];
        if (FirstCode(stop) != '.' || !letterOrDigit(before) || FirstCode(before) != FirstCode(last)) continue;
        // The same last glyph, and the stop beyond it: beyond the chosen
        // glyph too, or at its right edge where that cut joined the two.
        if (before.right < last.left || before.left > last.right || stop.left < before.right ||
            stop.right <= before.right || stop.right + 1 < last.right)
            continue;
        const uint16_t confidence = otherEnd - 1 < other->confidences.size() ? other->confidences[otherEnd - 1] : 0;
        line->records.insert(line->records.begin() + static_cast<std::ptrdiff_t>(end), stop);
        if (line->confidences.size() >= end)
            line->confidences.insert(line->confidences.begin() + static_cast<std::ptrdiff_t>(end), confidence);
        return;
    }
}

// Whether the glyph's top stands above the middle top of the line's small
// letters without ascenders (at least three of them); the glyph must also
// reach the baseline those letters stand on.
bool RisesAboveSmallLetters(const LineRecords& line, const CharCandidate& glyph) {
    std::vector<int32_t> tops, bottoms;
    for (size_t i = 0; i < RecordCount(line); ++i) {
        const CharCandidate& x = line.records[i];
        if (x.count == 0 || IsSpace(x)) continue;
        const uint16_t c = FirstCode(x);
        if (c < 'a' || c > 'z' ||
            std::string_view("acemnorsuvwxz").find(static_cast<char>(c)) == std::string_view::npos)
            continue;
        tops.push_back(x.top);
        bottoms.push_back(x.bottom);
    }
    if (tops.size() < 3) return false;
    std::nth_element(tops.begin(), tops.begin() + tops.size() / 2, tops.end());
    std::nth_element(bottoms.begin(), bottoms.begin() + bottoms.size() / 2, bottoms.end());
    const int32_t top = tops[tops.size() / 2], bottom = bottoms[bottoms.size() / 2];
    return glyph.top + 1 < top && std::abs(glyph.bottom - bottom) <= 1;
}

// A crisp line's thicker cut keeps the hairlines the first cut drops
// (the binariser's hairline test), and the bar of a small "t", one light
// grey row at 11-16 pixels, is one: without it the "t" reads "l". A thicker
// cut only adds ink, so where it reads "t" in place of the chosen line's
// "l", glyph for glyph (the same glyphs either side, its box over the chosen
// glyph's and short of its neighbours), the bar is in the picture and the
// letter is taken from it, whether the word list knows the word or not
// ("lo" and "to" are both words), unless that trades a listed word for an
// unlisted one. Not on smoothed or sharpened lines, whose grain and halo a
// thicker cut grows into strokes. `lines` are the paired lines of the
// readings, `cuts` their cuts. The same holds for an "r" in place of a small
// "t" whose top stands a row above its bar in old-style faces: the first cut
// loses that row, and the thicker cut's glyph rises above its small letters.
void BarsOfThickerCuts(LineRecords* line, const std::vector<const LineRecords*>& lines, const std::vector<int>& cuts,
                       int16_t language) {
    const size_t n = RecordCount(*line);
    const auto sameGlyph = [](const CharCandidate& a, const CharCandidate& b) {
        return !IsSpace(a) && !IsSpace(b) && a.count > 0 && b.count > 0 && FirstCode(a) == FirstCode(b);
    };
    for (size_t i = 1; i + 1 < n; ++i) {
        const CharCandidate& glyph = line->records[i];
        if (glyph.count == 0 || (FirstCode(glyph) != 'l' && FirstCode(glyph) != 'r')) continue;
        const bool arm = FirstCode(glyph) == 'r';
        const CharCandidate &before = line->records[i - 1], &after = line->records[i + 1];
        // A letter between letters of its word, or at a word's edge beside one.
        if (IsSpace(before) && IsSpace(after)) continue;
        for (size_t r = 0; r < lines.size(); ++r) {
            if (cuts[r] <= 0) continue;
            const LineRecords& other = *lines[r];
            const size_t m = RecordCount(other);
            size_t k = 1;
            while (k + 1 < m && !(other.records[k].right >= glyph.left && other.records[k].left <= glyph.right)) ++k;
            if (k + 1 >= m) continue;
            const CharCandidate& o = other.records[k];
            if (o.count == 0 || FirstCode(o) != 't') continue;
            const bool covers = o.left <= glyph.left + 1 && o.right + 1 >= glyph.right;
            const bool apart = (IsSpace(before) || o.left > before.right) && (IsSpace(after) || o.right < after.left);
            const bool sides =
                (IsSpace(before) ? IsSpace(other.records[k - 1]) : sameGlyph(before, other.records[k - 1])) &&
                (IsSpace(after) ? IsSpace(other.records[k + 1]) : sameGlyph(after, other.records[k + 1]));
            if (!covers || !apart || !sides) continue;
            // An "r" is a "t" only where the thicker cut's glyph rises above
            // that cut's small letters: a thicker cut also grows an "r"'s arm
            // into a bar, but not above the x-height.
            if (arm && !RisesAboveSmallLetters(other, o)) continue;
            // A word the list knows is not traded for one it does not: a
            // thicker cut may also grow the foot of an "l" into a bar.
            size_t first = i, last = i;
            while (first > 0 && !IsSpace(line->records[first - 1])) --first;
            while (last + 1 < n && !IsSpace(line->records[last + 1])) ++last;
            LineRecords changed = *line;
            changed.records[i] = o;
            const SpanJudgement was = JudgeSpan(*line, first, last, language, false);
            const SpanJudgement becomes = JudgeSpan(changed, first, last, language, false);
            if (was.letters > 0 && was.known == was.letters && becomes.known < becomes.letters) continue;
            line->records[i] = o;
            if (i < line->confidences.size() && k < other.confidences.size())
                line->confidences[i] = other.confidences[k];
            break;
        }
    }
}

// A small "i" whose dot stands one light row above its stem: a thicker cut,
// or the grain of a noisy line, fills that row and the letter reads as a
// stroke, "I", "l" or "L" ("Is", "In", "lnside"), matching its class as well
// as the whole "i" matches its own, and the word list knows both words. A
// cut that keeps the row open shows the dot. Where more of the readings read
// "i" in place of the chosen stroke, glyph for glyph (the same glyphs either
// side), than read the stroke, the letter is an "i", unless that trades a
// listed word for an unlisted one. A stroke standing alone (the pronoun "I")
// is left: no word is a lone "i". `lines` are the paired lines of the
// readings.
void DotsOfOtherCuts(LineRecords* line, const std::vector<const LineRecords*>& lines, int16_t language) {
    const size_t n = RecordCount(*line);
    const auto sameSide = [](const CharCandidate* a, const CharCandidate* b) {
        if (a == nullptr || b == nullptr) return a == b;
        if (IsSpace(*a) || IsSpace(*b)) return IsSpace(*a) && IsSpace(*b);
        return a->count > 0 && b->count > 0 && FirstCode(*a) == FirstCode(*b);
    };
    for (size_t i = 0; i < n; ++i) {
        const CharCandidate& glyph = line->records[i];
        const uint16_t code = FirstCode(glyph);
        if (glyph.count == 0 || (code != 'I' && code != 'l' && code != 'L')) continue;
        const CharCandidate* before = i > 0 ? &line->records[i - 1] : nullptr;
        const CharCandidate* after = i + 1 < n ? &line->records[i + 1] : nullptr;
        const bool letterBefore = before != nullptr && !IsSpace(*before);
        const bool letterAfter = after != nullptr && !IsSpace(*after);
        if (!letterBefore && !letterAfter) continue;
        int dots = 0, strokes = 0;
        const LineRecords* dotLine = nullptr;
        size_t dotAt = 0;
        for (const LineRecords* other : lines) {
            const size_t m = RecordCount(*other);
            const size_t k = GlyphOver(*other, glyph);
            if (k >= m) continue;
            const CharCandidate* otherBefore = k > 0 ? &other->records[k - 1] : nullptr;
            const CharCandidate* otherAfter = k + 1 < m ? &other->records[k + 1] : nullptr;
            if (!sameSide(before, otherBefore) || !sameSide(after, otherAfter)) continue;
            const uint16_t otherCode = FirstCode(other->records[k]);
            if (otherCode == code) {
                ++strokes;
            } else if (otherCode == 'i') {
                if (dotLine == nullptr || ConfidenceAt(*other, k) < ConfidenceAt(*dotLine, dotAt)) {
                    dotLine = other;
                    dotAt = k;
                }
                ++dots;
            }
        }
        if (dotLine == nullptr || dots <= strokes) continue;
        size_t first = i, last = i;
        while (first > 0 && !IsSpace(line->records[first - 1])) --first;
        while (last + 1 < n && !IsSpace(line->records[last + 1])) ++last;
        LineRecords changed = *line;
        changed.records[i] = dotLine->records[dotAt];
        const SpanJudgement was = JudgeSpan(*line, first, last, language, false);
        const SpanJudgement becomes = JudgeSpan(changed, first, last, language, false);
        if (was.letters > 0 && was.known == was.letters && becomes.known < becomes.letters) continue;
        line->records[i] = dotLine->records[dotAt];
        if (i < line->confidences.size() && dotAt < dotLine->confidences.size())
            line->confidences[i] = dotLine->confidences[dotAt];
    }
}

}  // namespace

int FirstReadingCut(const LinePreparation& preparation, bool doubled, int32_t bitCount, uint32_t modeMask) {
    if (!doubled || bitCount == 1 || !preparation.strongNoise || ModeLanguageCode(modeMask) <= kLastCjkCode) return 0;
    return ReadByLatinModule(modeMask) ? kStrongNoiseCut : 0;
}

bool ReadsUnderOtherCuts(const LinePreparation& preparation, bool doubled, int32_t bitCount, uint32_t modeMask,
                         const LayoutTree* tree) {
    if (!doubled || bitCount == 1 || ModeLanguageCode(modeMask) <= kLastCjkCode) return false;
    if (preparation.noisy || preparation.sharpening != 0) return true;
    return ReadByLatinModule(modeMask) && AllLinesSmall(tree);
}

bool PartsBlurredInk(const LinePreparation& preparation, bool doubled, int32_t bitCount, uint32_t modeMask,
                     const LayoutTree* tree) {
    if (!doubled || bitCount == 1 || (preparation.sharpening == 0 && !preparation.strongNoise) ||
        ModeLanguageCode(modeMask) <= kLastCjkCode)
        return false;
    return AllLinesLowerThan(tree, kSmallestCutLineHeight);
}

int LargeNoisyCutShift(int firstCut, const LayoutTree* tree) {
    if (firstCut != kStrongNoiseCut || tree == nullptr) return 0;
    int lowest = -1;
    for (const LayoutNode* group = tree->firstGroup; group != nullptr; group = group->next) {
        for (const LayoutNode* line = group->child; line != nullptr; line = line->next) {
            const int height = line->box.top - line->box.bottom + 1;
            if (lowest < 0 || height < lowest) lowest = height;
        }
    }
    if (lowest < 0) return 0;
    const int height = lowest / 2;  // picture pixels of the doubled work image
    return std::clamp(
        (height - kLargeNoisyCutHeight) * kLargeNoisyCutShift / (kLargeNoisyCutFullHeight - kLargeNoisyCutHeight), 0,
        kLargeNoisyCutShift);
}

std::vector<int> OtherReadingCuts(int firstCut, const LayoutTree* tree, bool crispInk) {
    if (firstCut != kStrongNoiseCut) {
        const bool smallest = AllLinesLowerThan(tree, kSmallestCutLineHeight);
        if (!crispInk && smallest) return {std::begin(kSmallestSoftOtherCuts), std::end(kSmallestSoftOtherCuts)};
        if (smallest || (!crispInk && AllLinesSmall(tree)))
            return {std::begin(kSmallOtherCuts), std::end(kSmallOtherCuts)};
        return {std::begin(kOtherCuts), std::end(kOtherCuts)};
    }
    if (AllLinesSmall(tree)) return {std::begin(kSmallStrongNoiseOtherCuts), std::end(kSmallStrongNoiseOtherCuts)};
    return {std::begin(kStrongNoiseOtherCuts), std::end(kStrongNoiseOtherCuts)};
}

bool LineIsDoubtful(const LineRecords& line, int16_t language) {
    const SpanJudgement j = JudgeLine(line, language);
    if (j.known < j.letters || j.strayMarks > 0) return true;
    // A listed word or a number may still be a misread ("dosed" for
    // "closed", "5248" for "$248"): a glyph matched this poorly is as doubtful.
    for (size_t i = 0; i < RecordCount(line) && i < line.confidences.size(); ++i)
        if (!IsSpace(line.records[i]) && line.confidences[i] >= kDoubtfulGlyph) return true;
    return false;
}

bool MendsPiecesOfReadings(int firstCut, const LayoutTree* tree, bool crispInk) {
    if (firstCut == kStrongNoiseCut) return false;
    return crispInk || !AllLinesLowerThan(tree, kSmallestCutLineHeight);
}

namespace {

// Whether a glyph `r` of one line is read by `other` too: a glyph of
// `other` covers more than half of its columns.
bool ReadByLine(const CharCandidate& r, const LineRecords& other) {
    for (size_t i = 0; i < RecordCount(other); ++i) {
        const CharCandidate& o = other.records[i];
        if (IsSpace(o)) continue;
        const int32_t shared = std::min(r.right, o.right) - std::max(r.left, o.left) + 1;
        if (2 * shared > r.right - r.left + 1) return true;
    }
    return false;
}

}  // namespace

void DropGlyphsReadByTheNextLine(RegionReading* reading) {
    for (LineRecords& line : reading->lines) {
        for (const LineRecords& other : reading->lines) {
            if (&other == &line || RecordCount(other) == 0 || !LinesPair(line, other)) continue;
            const auto [left, right] = LineColumns(line);
            const auto [otherLeft, otherRight] = LineColumns(other);
            if (otherLeft <= left || otherRight <= right) continue;  // `other` is no line after this one
            // The glyphs to drop, with the spaces before them; one glyph at
            // least stays.
            size_t end = RecordCount(line), keep = end;
            for (size_t i = end; i-- > 0;) {
                const CharCandidate& r = line.records[i];
                if (IsSpace(r)) continue;
                if (r.left < otherLeft || !ReadByLine(r, other)) break;
                keep = i;
            }
            while (keep > 0 && keep < end && IsSpace(line.records[keep - 1])) --keep;
            bool glyphLeft = false;
            for (size_t i = 0; i < keep && !glyphLeft; ++i) glyphLeft = !IsSpace(line.records[i]);
            if (keep == end || !glyphLeft) continue;
            line.records.erase(line.records.begin() + static_cast<std::ptrdiff_t>(keep),
                               line.records.begin() + static_cast<std::ptrdiff_t>(end));
            if (line.confidences.size() > keep) line.confidences.resize(keep);
        }
    }
}

RegionReading ReadUnderCuts(LayoutTree* tree, BITMAPPTR image, uint32_t modeMask, const MakeCutFn& makeCut,
                            int firstCut, bool crispInk) {
    const int16_t language = ModeLanguageCode(modeMask);
    std::vector<RegionReading> readings(1);
    readings[0].cut = firstCut;
    ReadRegionLines(tree, modeMask, image, &readings[0]);
    DropGlyphsReadByTheNextLine(&readings[0]);
    const int32_t treeLines = TreeLineCount(tree);
    std::vector<bool> doubtful(static_cast<size_t>(treeLines), false);
    bool anyDoubtful = false;
    for (const LineRecords& line : readings[0].lines) {
        if (line.treeLine < 0 || line.treeLine >= treeLines || !LineIsDoubtful(line, language)) continue;
        doubtful[static_cast<size_t>(line.treeLine)] = true;
        anyDoubtful = true;
    }
    if (!anyDoubtful) {
        if (firstCut == kStrongNoiseCut) DropSpecksOfAPoorScan(&readings[0], language);
        return std::move(readings[0]);
    }
    // The readings that may be preferred: the first and those of the cuts
    // that read every doubtful line (kOtherCuts, kStrongNoiseOtherCuts and
    // theirs for small text).
    size_t preferable = 1;
    for (const int cut : OtherReadingCuts(firstCut, tree, crispInk)) {
        CutWork other;
        if (!makeCut(cut, &other)) continue;
        auto* otherTree = reinterpret_cast<LayoutTree*>(other.tree);
        if (TreeLineCount(otherTree) != treeLines) continue;
        readings.emplace_back().cut = cut;
        ReadRegionLines(otherTree, modeMask, other.image, &readings.back(), &doubtful);
        if (!IsWordSourceCut(firstCut, cut)) preferable = readings.size();
    }
    RegionReading chosen = ChooseWordsOfReadings(
        readings, language, preferable, MendsPiecesOfReadings(firstCut, tree, crispInk), crispInk && firstCut == 0);
    DropGlyphsReadByTheNextLine(&chosen);
    if (firstCut == kStrongNoiseCut) DropSpecksOfAPoorScan(&chosen, language);
    return chosen;
}

void DropSpecksAfterClosingStop(RegionReading* reading, int16_t language) {
    for (LineRecords& line : reading->lines) {
        const size_t n = RecordCount(line);
        auto code = [&](size_t i) { return FirstCode(line.records[i]); };
        size_t last = n;  // the last letter or digit
        for (size_t i = n; i-- > 0;) {
            if (IsSpace(line.records[i]) || !(IsLanguageLetter(code(i), language) || IsAsciiDigit(code(i)))) continue;
            last = i;
            break;
        }
        if (last >= n || last + 2 >= n) continue;
        const size_t stop = last + 1;
        if (code(stop) != '.' && code(stop) != '?' && code(stop) != '!') continue;
        const CharCandidate& s = line.records[stop];
        const int32_t mostWide = (s.right - s.left + 1) * 3 / 2 + 1, mostTall = (s.bottom - s.top + 1) * 3 / 2 + 1;
        // Marks standing apart from the stop, on a line whose glyphs matched
        // well.
        const SpanJudgement before = JudgeSpan(line, 0, stop, language);
        const bool apart = IsSpace(line.records[stop + 1]) &&
                           before.confidenceSum < static_cast<int64_t>(kDoubtfulGlyph) * before.glyphs;
        bool specks = true;
        for (size_t i = stop + 1; i < n && specks; ++i) {
            if (IsSpace(line.records[i])) continue;
            const CharCandidate& r = line.records[i];
            const bool poor = i < line.confidences.size() && line.confidences[i] >= kDoubtfulGlyph;
            const bool floatingStop = code(i) == '.' && r.bottom < s.top;
            const bool speckMark =
                apart && std::find(std::begin(kSpeckMarks), std::end(kSpeckMarks), code(i)) != std::end(kSpeckMarks);
            specks = (poor || floatingStop || speckMark) && r.right - r.left + 1 <= mostWide &&
                     r.bottom - r.top + 1 <= mostTall;
        }
        if (!specks) continue;
        line.records.erase(line.records.begin() + static_cast<std::ptrdiff_t>(stop + 1),
                           line.records.begin() + static_cast<std::ptrdiff_t>(n));
        if (line.confidences.size() > stop + 1) line.confidences.resize(stop + 1);
    }
}

namespace {

// The records a speck before the first word of `line` takes (its first
// record and the spaces after it), 0 when its first record is no speck
// (DropSpeckBeforeFirstWord).
size_t SpeckBeforeFirstWord(const LineRecords& line, int16_t language) {
    const size_t n = RecordCount(line);
    if (n < 2 || IsSpace(line.records[0])) return 0;
    const CharCandidate& mark = line.records[0];
    auto code = [&](size_t i) { return FirstCode(line.records[i]); };
    if (std::find(std::begin(kSpeckMarks), std::end(kSpeckMarks), code(0)) == std::end(kSpeckMarks)) return 0;
    size_t start = 1;
    while (start < n && IsSpace(line.records[start])) ++start;
    // Glued to the word: a comma before a letter, which no word starts with.
    if (start == 1 && !(code(0) == ',' && IsLanguageLetter(code(1), language))) return 0;
    // The word after it, up to the next space: its tallest glyph.
    int32_t tallest = 0;
    bool letterOrDigit = false;
    for (size_t i = start; i < n && !IsSpace(line.records[i]); ++i) {
        const CharCandidate& r = line.records[i];
        tallest = std::max(tallest, r.bottom - r.top + 1);
        letterOrDigit = letterOrDigit || IsLanguageLetter(code(i), language) || IsAsciiDigit(code(i));
    }
    if (!letterOrDigit || 2 * (mark.bottom - mark.top + 1) > tallest || 2 * (mark.right - mark.left + 1) > tallest)
        return 0;
    const SpanJudgement rest = JudgeSpan(line, start, n - 1, language);
    return rest.confidenceSum < static_cast<int64_t>(kDoubtfulGlyph) * rest.glyphs ? start : 0;
}

}  // namespace

void DropSpeckBeforeFirstWord(RegionReading* reading, int16_t language) {
    for (LineRecords& line : reading->lines) {
        // A speck standing alone, then one glued to the word (". ,See").
        for (int speck = 0; speck < 2; ++speck) {
            const size_t start = SpeckBeforeFirstWord(line, language);
            if (start == 0) break;
            line.records.erase(line.records.begin(), line.records.begin() + static_cast<std::ptrdiff_t>(start));
            line.confidences.erase(
                line.confidences.begin(),
                line.confidences.begin() + static_cast<std::ptrdiff_t>(std::min(start, line.confidences.size())));
        }
    }
}

void DropSpeckAfterLastWord(RegionReading* reading, int16_t language) {
    for (LineRecords& line : reading->lines) {
        const size_t n = RecordCount(line);
        if (n < 3 || IsSpace(line.records[n - 1])) continue;
        auto code = [&](size_t i) { return FirstCode(line.records[i]); };
        const CharCandidate& mark = line.records[n - 1];
        if (std::find(std::begin(kSpeckMarks), std::end(kSpeckMarks), code(n - 1)) == std::end(kSpeckMarks)) continue;
        size_t end = n - 1;  // the first space before the mark
        while (end > 0 && IsSpace(line.records[end - 1])) --end;
        if (end == n - 1 || end == 0) continue;
        int32_t tallest = 0;
        bool letterOrDigit = false;
        for (size_t i = end; i-- > 0 && !IsSpace(line.records[i]);) {
            const CharCandidate& r = line.records[i];
            tallest = std::max(tallest, r.bottom - r.top + 1);
            letterOrDigit = letterOrDigit || IsLanguageLetter(code(i), language) || IsAsciiDigit(code(i));
        }
        if (!letterOrDigit || 2 * (mark.bottom - mark.top + 1) > tallest || 2 * (mark.right - mark.left + 1) > tallest)
            continue;
        const SpanJudgement rest = JudgeSpan(line, 0, end - 1, language);
        if (rest.confidenceSum >= static_cast<int64_t>(kDoubtfulGlyph) * rest.glyphs) continue;
        line.records.erase(line.records.begin() + static_cast<std::ptrdiff_t>(end),
                           line.records.begin() + static_cast<std::ptrdiff_t>(n));
        if (line.confidences.size() > end) line.confidences.resize(end);
    }
}

namespace {

// Marks no word holds between two of its letters.
constexpr uint16_t kNeverInsideWord[] = {'`', ',', '"', 0x2018, 0x201C, 0x201D};

// Whether the letters of `line` from `first` to `last` (inclusive), leaving
// out the record `skipped`, make a word of the language's word list.
bool LettersListed(const LineRecords& line, size_t first, size_t last, size_t skipped, int16_t language) {
    char word[kLongestChecked + 1];
    int n = 0;
    for (size_t i = first; i <= last; ++i) {
        if (i == skipped) continue;
        if (n >= kLongestChecked) return false;
        word[n++] = static_cast<char>(UnicodeToCodePage(line.records[i].codes[0], language) & 0xFF);
    }
    if (n < kShortestChecked) return false;
    word[n] = 0;
    return DictLookupWord(language, word, 0xFFFF) == kWordFound;
}

}  // namespace

void DropSpecksInsideWords(RegionReading* reading, int16_t language) {
    for (LineRecords& line : reading->lines) {
        size_t n = RecordCount(line);
        auto code = [&](size_t i) { return FirstCode(line.records[i]); };
        auto letter = [&](size_t i) {
            return line.records[i].count > 0 && !IsSpace(line.records[i]) && IsLanguageLetter(code(i), language);
        };
        for (size_t i = 1; i + 1 < n; ++i) {
            if (!letter(i - 1) || !letter(i + 1)) continue;
            const uint16_t mark = code(i);
            // A comma before a capital is one whose space was lost ("Springfield,FL").
            const bool lostSpace = mark == ',' && code(i + 1) < 128 && std::isupper(code(i + 1)) != 0;
            bool speck = !lostSpace && std::find(std::begin(kNeverInsideWord), std::end(kNeverInsideWord), mark) !=
                                           std::end(kNeverInsideWord);
            if (!speck && (mark == '.' || mark == '\'' || mark == 0x2019)) {
                // The word's letters on both sides, up to spaces or marks.
                size_t first = i - 1, last = i + 1;
                while (first > 0 && letter(first - 1)) --first;
                while (last + 1 < n && letter(last + 1)) ++last;
                // Single letters parted by stops are an abbreviation ("p.m").
                const bool abbreviation = mark == '.' && (first + 1 == i || last == i + 1);
                speck = !abbreviation && LettersListed(line, first, last, i, language) &&
                        !LettersListed(line, first, last, n, language);
            }
            if (!speck) continue;
            line.records.erase(line.records.begin() + static_cast<std::ptrdiff_t>(i));
            if (i < line.confidences.size())
                line.confidences.erase(line.confidences.begin() + static_cast<std::ptrdiff_t>(i));
            --n;
        }
    }
}

void DropSpecksOfAPoorScan(RegionReading* reading, int16_t language) {
    DropSpeckBeforeFirstWord(reading, language);
    DropSpecksAfterClosingStop(reading, language);
    DropSpeckAfterLastWord(reading, language);
    DropSpecksInsideWords(reading, language);
}

void ReadRegionLines(LayoutTree* tree, uint32_t modeMask, BITMAPPTR image, RegionReading* reading,
                     const std::vector<bool>* wanted) {
    if (tree == nullptr) return;
    std::vector<CharCandidate> work(kLineRecords);
    std::vector<uint16_t> confidences(kLineRecords);
    reading->quality.confidences = confidences.data();
    reading->quality.confidenceCapacity = kLineRecords;
    int32_t place = -1;
    for (LayoutNode* group = tree->firstGroup; group != nullptr; group = group->next) {
        for (LayoutNode* line = group->child; line != nullptr; line = line->next) {
            ++place;
            if (wanted != nullptr &&
                (static_cast<size_t>(place) >= wanted->size() || !(*wanted)[static_cast<size_t>(place)]))
                continue;
            if (RecogLineToCandidates(tree, line, LineModeMask(modeMask, line), work.data(), kLineRecords, image,
                                      &reading->quality) < 0)
                continue;
            LineRecords records;
            size_t n = 0;
            while (n < work.size() && work[n].left != -1) ++n;
            records.records.assign(work.begin(),
                                   work.begin() + static_cast<std::ptrdiff_t>(std::min(n + 1, work.size())));
            records.confidences.assign(confidences.begin(), confidences.begin() + static_cast<std::ptrdiff_t>(n));
            records.treeLine = place;
            reading->lines.push_back(std::move(records));
        }
    }
    reading->quality.confidences = nullptr;
    reading->quality.confidenceCapacity = 0;
}

void WriteReadingRecords(const WorkImagePlacement& placement, const RegionReading& reading, uint16_t* output,
                         int32_t capacity) {
    int32_t n = 0;
    for (const LineRecords& line : reading.lines)
        if (line.records.empty() || !AppendPhraseRecord(placement, line.records.data(), output, capacity, &n)) break;
    output[n] = kPhraseListEnd;
}

int WriteReadingCandidates(const WorkImagePlacement& placement, const RegionReading& reading, CharCandidate* output,
                           int32_t capacity) {
    output[0].count = kCandidateListEnd;
    int32_t n = 0;
    for (const LineRecords& line : reading.lines)
        if (line.records.empty() || !AppendCandidateLine(placement, line.records.data(), output, capacity, &n)) break;
    if (n == 0) return kStatusNoResult;
    output[n - 1].count = kCandidateListEnd;
    return 0;
}

bool IsWordSourceCut(int firstCut, int cut) {
    return firstCut != kStrongNoiseCut &&
           std::find(std::begin(kOtherCuts), std::end(kOtherCuts), cut) == std::end(kOtherCuts);
}

RegionReading ChooseWordsOfReadings(const std::vector<RegionReading>& readings, int16_t language, size_t preferable,
                                    bool mendPieces, bool crispInk) {
    RegionReading out = readings[0];
    const bool byListedLetters = readings[0].cut == kStrongNoiseCut;
    for (LineRecords& base : out.lines) {
        std::vector<const LineRecords*> lines{&base};
        std::vector<size_t> readingOf{0};
        for (size_t r = 1; r < readings.size(); ++r) {
            for (const LineRecords& line : readings[r].lines) {
                if (line.treeLine != base.treeLine || !LinesPair(line, base) ||
                    HoldsAnotherLine(line, base, readings[0]))
                    continue;
                lines.push_back(&line);
                readingOf.push_back(r);
                break;
            }
        }
        if (lines.size() == 1) continue;
        const std::vector<const LineRecords*> byCut = lines;
        std::vector<int> cuts;
        for (const size_t r : readingOf) cuts.push_back(readings[r].cut);
        size_t preferred = 0;
        const SpanJudgement first = JudgeLine(*lines[0], language);
        SpanJudgement best = first;
        for (size_t i = 1; i < lines.size(); ++i) {
            if (readingOf[i] >= preferable) continue;
            const SpanJudgement j = JudgeLine(*lines[i], language);
            if (!PreferredLine(j, best, byListedLetters) || !KeepsMostGlyphs(j, first)) continue;
            best = j;
            preferred = i;
        }
        std::swap(lines[0], lines[preferred]);
        const int32_t place = base.treeLine;
        LineRecords chosen = ChooseLineWords(lines, language, mendPieces);
        CommasOfThickerCuts(&chosen, byCut, cuts);
        DollarSignsOfThickerCuts(&chosen, byCut, cuts, language);
        if (crispInk) BarsOfThickerCuts(&chosen, byCut, cuts, language);
        DotsOfOtherCuts(&chosen, byCut, language);
        ClosingStopOfOtherCuts(&chosen, byCut, language);
        base = std::move(chosen);
        base.treeLine = place;
    }
    return out;
}

}  // namespace engine
