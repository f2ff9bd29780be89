// The word-lattice search, reading its coverings: words of the English word
// list (with endings and marks around them), then readings without the
// dictionary (numbers, amounts, units), and the choice between the two.
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "base/engine_status.h"
#include "modules/common/line_stage_support.h"
#include "modules/english/affix_stems.h"
#include "modules/english/english_module.h"
#include "modules/english/word_lattice_search.h"

namespace engine::english {

using namespace lattice;
using modules::line_support::CodeIn;

namespace {

// Candidates worse than this are not read into words.
constexpr uint16_t kWordCandidateLimit = 3300;
constexpr int kMaxKept = 15;
constexpr int32_t kSegmentCostLimit = 2300;
// The longest word the closeness score looks at.
constexpr int kClosenessMaxLength = 25;
// Look-ups one path may spend on all its word enumerations: a bound on
// word lists whose prefix scores prune little.
constexpr int kLookUpsPerPath = 100000;

bool IsLetter(uint16_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(uint16_t c) {
    return c >= '0' && c <= '9';
}
uint16_t Lower(uint16_t c) {
    return c >= 'A' && c <= 'Z' ? static_cast<uint16_t>(c + 32) : c;
}
uint16_t OtherCase(uint16_t c) {
    if (c >= 'A' && c <= 'Z') return static_cast<uint16_t>(c + 32);
    if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(c - 32);
    return c;
}
bool IsMark(uint16_t c) {
    return IsPrintableMark(c);
}

// 1-based position of the first of n characters that differ under ASCII
// case folding; 0 when all agree.
int FirstMismatchPosition(const char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i) {
        const auto x = static_cast<uint8_t>(a[i]), y = static_cast<uint8_t>(b[i]);
        if (Lower(x) != Lower(y)) return i + 1;
    }
    return 0;
}

// The candidates of each path node worth reading, as candidate indexes.
struct Kept {
    int count;
    uint8_t index[kMaxKept];
};

// Letters once per letter whatever the case, digits only for a one-glyph
// path, a raised apostrophe after the first node, anything else only in
// the last node. False when a node keeps nothing.
bool SelectPathCandidates(const LatticeSearch& s, const LatticePath& path, Kept* kept) {
    const int n = path.nodeCount;
    for (int j = 0; j < n; ++j) {
        const LatticeNode& ln = s.Node(path.ids[j]);
        Kept& k = kept[j];
        k.count = 0;
        for (int i = 0; i < ln.count && ln.distances[i] <= kWordCandidateLimit && k.count < kMaxKept; ++i) {
            const uint16_t c = ln.codes[i];
            bool keep;
            if (IsLetter(c)) {
                keep = std::none_of(k.index, k.index + k.count,
                                    [&](uint8_t other) { return Lower(ln.codes[other]) == Lower(c); });
            } else if (IsDigit(c)) {
                keep = n == 1;
            } else if (c == '\'' && j > 0) {
                // Raised: its lowest row lies above the lowest fifth of the
                // glyph before it (rows count upward).
                const LatticeNode& prev = s.Node(path.ids[j - 1]);
                keep = ln.bottom > prev.top - (prev.top - prev.bottom + 1) * 8 / 10;
            } else {
                keep = j == n - 1;
            }
            if (keep) k.index[k.count++] = static_cast<uint8_t>(i);
        }
        if (k.count == 0) return false;
    }
    return true;
}

// Kept candidate of a node that is `code` (letters in either case); kNoIndex.
int FindKept(const LatticeNode& ln, const Kept& k, uint16_t code) {
    for (int i = 0; i < k.count; ++i) {
        const uint16_t c = ln.codes[k.index[i]];
        if (c == code || (IsLetter(code) && Lower(c) == Lower(code))) return k.index[i];
    }
    return kNoIndex;
}

// 500 for each case change inside a two- or three-letter word that its
// letters' shapes do not explain.
int32_t CaseChangePenalty(const char* word, int n) {
    if (n != 2 && n != 3) return 0;
    int32_t penalty = 0;
    for (int i = 1; i < n; ++i) {
        const auto a = static_cast<uint8_t>(word[i - 1]), b = static_cast<uint8_t>(word[i]);
        if (IsLookAlikeChar(a, OtherCase(a)) || IsLookAlikeChar(b, OtherCase(b))) continue;
        const bool up = b >= 'A' && b <= 'Z' && a >= 'a' && a <= 'z';
        const bool down = i >= 2 && b >= 'a' && b <= 'z' && a >= 'A' && a <= 'Z';
        if (up || down) penalty += 500;
    }
    return penalty;
}

enum class LookUp { kWord, kStem };

// One enumeration of words over the path nodes [from, to): choice[j] pins
// node j's candidate (-1: the node runs through its kept candidates);
// nodes outside the range carry their mark's candidate and add baseCost.
struct WordRange {
    int from, to;
    int32_t baseCost;
    int choice[kLatticeSegments];
};

class PathWordSearch {
public:
    PathWordSearch(LatticeSearch& s, LatticePath& path, const Kept* kept) : m_s(s), m_path(path), m_kept(kept) {}

    // The words of the range, and for English those with a listed stem.
    void Words(const WordRange& range) {
        Enumerate(range, LookUp::kWord);
        if (m_s.languageIndex == 1) SuffixWords(range);
    }

private:
    const LatticeNode& NodeAt(int j) const { return m_s.Node(m_path.ids[j]); }

    // The combinations, odometer-style with the last node fastest and each
    // node's candidates cheapest first. A combination past the cost limits
    // skips the rest of the candidates of the node the last step changed; a
    // word whose first m letters begin no listed word skips every
    // combination with those letters; a look-up below 0 ends the visit.
    void Enumerate(const WordRange& range, LookUp mode) {
        const int from = range.from, to = range.to, n = to - from;
        if (n < 1 || n > kMaxWordNodes) return;
        int at[kLatticeSegments] = {};
        int changed = from;
        char word[kLatticeSegments + 1];
        while (true) {
            int32_t cost = range.baseCost;
            bool digit = false;
            for (int j = from; j < to; ++j) {
                const int i = Option(range, j, at[j]);
                const LatticeNode& ln = NodeAt(j);
                cost += SpanOf(m_path.ids[j]) * ln.distances[i];
                word[j - from] = static_cast<char>(ln.codes[i] & 0xFF);
                digit = digit || IsDigit(ln.codes[i]);
            }
            word[n] = '\0';
            const int64_t cost64 = cost;
            const bool within = cost64 < int64_t{kSegmentCostLimit} * m_s.segmentCount &&
                                100 * cost64 < 145 * int64_t{m_s.referenceCost} && cost < m_path.bestWord.cost;
            int advance = to - 1;
            if (!within) {
                if (changed > from) advance = changed - 1;
            } else if (!(digit && m_path.nodeCount > 1)) {
                if (++m_lookUps > kLookUpsPerPath) return;
                const int16_t score = mode == LookUp::kWord
                                          ? EnglishModule::WordCloseness(m_s.languageIndex, word, 0xFFFF)
                                          : EnglishModule::StripAffixesCloseness(m_s.languageIndex, word);
                if (score < 0) return;
                if (score == 0)
                    Accept(range, at, cost + (mode == LookUp::kWord ? CaseChangePenalty(word, n) : 0));
                else if (score < n)
                    advance = from + score - 1;
            }
            for (int j = advance + 1; j < to; ++j) at[j] = 0;
            int p = advance;
            while (p >= from && ++at[p] == OptionCount(range, p)) at[p--] = 0;
            if (p < from) return;
            changed = p;
        }
    }

    int Option(const WordRange& range, int j, int k) const {
        return range.choice[j] >= 0 ? range.choice[j] : m_kept[j].index[k];
    }
    int OptionCount(const WordRange& range, int j) const { return range.choice[j] >= 0 ? 1 : m_kept[j].count; }

    void Accept(const WordRange& range, const int* at, int32_t cost) {
        if (cost >= m_path.bestWord.cost) return;
        LatticeWord& w = m_path.bestWord;
        w.cost = cost;
        w.lookUpFlag = 0;
        w.length = m_path.nodeCount;
        for (int j = 0; j < m_path.nodeCount; ++j)
            w.choices[j] =
                static_cast<uint16_t>(j >= range.from && j < range.to ? Option(range, j, at[j]) : range.choice[j]);
        m_path.wordCount = 1;
    }

    // The English endings found among the candidates of the range's last
    // nodes are pinned in turn, and the stems before them enumerated.
    void SuffixWords(const WordRange& range) {
        static constexpr const char* kEndings[] = {"s",   "'s",  "es",   "ies", "ed",  "ied", "er",
                                                   "ier", "est", "iest", "ly",  "ing", "able"};
        const int n = range.to - range.from;
        for (const char* ending : kEndings) {
            WordRange pinned = range;
            if (PinEnding(&pinned, ending, range.to)) Enumerate(pinned, LookUp::kStem);
        }
        // A doubled letter before "ed" or "ing".
        for (const char* ending : {"ed", "ing"}) {
            const int length = static_cast<int>(std::strlen(ending));
            if (length + 2 >= n) continue;
            WordRange pinned = range;
            if (!PinEnding(&pinned, ending, range.to)) continue;
            const int second = range.to - length - 1, first = second - 1;
            for (int k = 0; k < m_kept[second].count; ++k) {
                const int i = m_kept[second].index[k];
                const uint16_t c = NodeAt(second).codes[i];
                if (!IsLetter(c)) continue;
                const int before = FindKept(NodeAt(first), m_kept[first], c);
                if (before < 0) continue;
                WordRange doubled = pinned;
                doubled.choice[second] = i;
                doubled.choice[first] = before;
                Enumerate(doubled, LookUp::kStem);
            }
        }
    }

    // Pins `ending` on the nodes before `end`; false when the range is too
    // short for a stem or a node lacks the letter.
    bool PinEnding(WordRange* range, const char* ending, int end) const {
        const int length = static_cast<int>(std::strlen(ending));
        if (length >= end - range->from) return false;
        for (int i = 0; i < length; ++i) {
            const int j = end - length + i;
            const int index = FindKept(NodeAt(j), m_kept[j], static_cast<uint8_t>(ending[i]));
            if (index < 0) return false;
            range->choice[j] = index;
        }
        return true;
    }

    LatticeSearch& m_s;
    LatticePath& m_path;
    const Kept* m_kept;
    int m_lookUps = 0;
};

// The path's words: all its nodes, then without a mark at its end, at its
// start, or at both.
void SearchOnePath(LatticeSearch& s, LatticePath& path, const Kept* kept) {
    const int n = path.nodeCount;
    PathWordSearch search(s, path, kept);
    WordRange all{0, n, 0, {}};
    std::fill(all.choice, all.choice + n, -1);
    search.Words(all);
    if (n < 2) return;

    const LatticeNode& last = s.Node(path.ids[n - 1]);
    int lastMark = -1;
    for (int k = 0; k < kept[n - 1].count && lastMark < 0; ++k)
        if (IsMark(last.codes[kept[n - 1].index[k]])) lastMark = kept[n - 1].index[k];
    const LatticeNode& first = s.Node(path.ids[0]);
    int firstMark = -1;
    for (int i = 0; i < first.count && firstMark < 0; ++i)
        if (IsMark(first.codes[i])) firstMark = i;
    const int32_t lastCost = lastMark < 0 ? 0 : SpanOf(path.ids[n - 1]) * last.distances[lastMark];
    const int32_t firstCost = firstMark < 0 ? 0 : SpanOf(path.ids[0]) * first.distances[firstMark];

    if (lastMark >= 0) {
        WordRange r = all;
        r.to = n - 1;
        r.baseCost = lastCost;
        r.choice[n - 1] = lastMark;
        search.Words(r);
    }
    if (firstMark >= 0) {
        WordRange r = all;
        r.from = 1;
        r.baseCost = firstCost;
        r.choice[0] = firstMark;
        search.Words(r);
    }
    if (firstMark >= 0 && lastMark >= 0 && n >= 3) {
        WordRange r = all;
        r.from = 1;
        r.to = n - 1;
        r.baseCost = firstCost + lastCost;
        r.choice[0] = firstMark;
        r.choice[n - 1] = lastMark;
        search.Words(r);
    }
}

// Plain readings follow the dictionary word, cheapest first; the list has
// room for six records.
void AddPlainReading(LatticeSearch& s, const LatticePath& path, int32_t cost, const uint16_t* choices) {
    int at = s.resultCount;
    while (at > s.dictionaryCount && s.results[at - 1].cost > cost) --at;
    if (at >= kMaxResults) return;
    for (int i = std::min(s.resultCount, kMaxResults - 1); i > at; --i) s.results[i] = s.results[i - 1];
    LatticeResult& r = s.results[at];
    r.cost = cost;
    r.flags = kPlainReading;
    r.count = path.nodeCount;
    for (int j = 0; j < path.nodeCount; ++j) {
        r.ids[j] = path.ids[j];
        r.choices[j] = choices[j];
    }
    s.resultCount = std::min(s.resultCount + 1, kMaxResults);
}

// What a node's first candidate looks like, for the readings without the
// dictionary.
enum class Glyph { kDigitLookAlike, kLetterLookAlike, kDigit, kLetter, kMoney, kOther };

Glyph Classify(uint16_t c) {
    if (c == '0' || c == '1') return Glyph::kDigitLookAlike;
    if (c == 'O' || c == 'l' || c == 'o') return Glyph::kLetterLookAlike;
    if (IsDigit(c)) return Glyph::kDigit;
    if (IsLetter(c)) return Glyph::kLetter;
    if (c == '$' || c == '%') return Glyph::kMoney;
    return Glyph::kOther;
}
bool IsLetterGlyph(Glyph g) {
    return g == Glyph::kLetter || g == Glyph::kLetterLookAlike;
}
bool IsDigitGlyph(Glyph g) {
    return g == Glyph::kDigit || g == Glyph::kDigitLookAlike;
}

// First candidate after the first that passes `test`; kNoIndex.
template <typename Test>
int NextCandidate(const LatticeNode& ln, Test test) {
    for (int i = 1; i < ln.count; ++i)
        if (test(ln.codes[i])) return i;
    return kNoIndex;
}
// First candidate of a node that is one of `codes`; kNoIndex.
int CandidateIn(const LatticeNode& ln, const char* codes) {
    for (int i = 0; i < ln.count; ++i)
        if (CodeIn(ln.codes[i], codes)) return i;
    return kNoIndex;
}

// One path read without the dictionary; false when it does not qualify.
bool ReadWithoutDictionary(const LatticeSearch& s, const LatticePath& path, uint16_t* choice, int32_t* cost) {
    const int n = path.nodeCount;
    Glyph kind[kLatticeSegments];
    int lookAlikes = 0, digitLookAlikes = 0, digits = 0, letters = 0, money = 0;
    bool digitRun = false;
    for (int j = 0; j < n; ++j) {
        const LatticeNode& ln = s.Node(path.ids[j]);
        if (ln.count == 0) return false;
        choice[j] = 0;
        kind[j] = Classify(ln.codes[0]);
        lookAlikes += kind[j] == Glyph::kDigitLookAlike || kind[j] == Glyph::kLetterLookAlike;
        digitLookAlikes += kind[j] == Glyph::kDigitLookAlike;
        digits += kind[j] == Glyph::kDigit;
        letters += kind[j] == Glyph::kLetter;
        money += kind[j] == Glyph::kMoney;
        const auto digitLike = [](Glyph g) { return IsDigitGlyph(g) || g == Glyph::kMoney; };
        if (j > 0 && digitLike(kind[j]) && digitLike(kind[j - 1])) digitRun = true;
    }

    // Amounts and measures: a currency prefix (NT$, US$), a unit suffix (mm,
    // pm, rpm) or a percent sign; their glyphs are read as the pattern's.
    bool currency = false, percent = false;
    int unitStart = n;
    bool inPattern[kLatticeSegments] = {};
    if (n >= 4) {
        const LatticeNode& a = s.Node(path.ids[0]);
        const LatticeNode& b = s.Node(path.ids[1]);
        const LatticeNode& c = s.Node(path.ids[2]);
        const int ia = CandidateIn(a, "NU"), ib = CandidateIn(b, "ST"), ic = CandidateIn(c, "$");
        if (ia >= 0 && ib >= 0 && ic >= 0) {
            currency = true;
            choice[0] = static_cast<uint16_t>(ia), choice[1] = static_cast<uint16_t>(ib);
            choice[2] = static_cast<uint16_t>(ic);
            inPattern[0] = inPattern[1] = inPattern[2] = true;
        }
        const LatticeNode& y = s.Node(path.ids[n - 3]);
        const LatticeNode& z = s.Node(path.ids[n - 2]);
        const LatticeNode& last = s.Node(path.ids[n - 1]);
        const int ir = CandidateIn(y, "r"), iz = CandidateIn(z, "p"), im = CandidateIn(last, "m");
        const int izz = CandidateIn(z, "mp");
        const int unitFrom = currency ? 3 : 0;
        if (ir >= 0 && iz >= 0 && im >= 0 && n - 3 >= unitFrom) {
            unitStart = n - 3;
            choice[n - 3] = static_cast<uint16_t>(ir), choice[n - 2] = static_cast<uint16_t>(iz);
        } else if (izz >= 0 && im >= 0 && n - 2 >= unitFrom) {
            unitStart = n - 2;
            choice[n - 2] = static_cast<uint16_t>(izz);
        }
        if (unitStart < n) {
            choice[n - 1] = static_cast<uint16_t>(im);
            for (int j = unitStart; j < n; ++j) inPattern[j] = true;
        }
        for (int j = 0; j < n; ++j) percent = percent || s.Node(path.ids[j]).codes[0] == '%';
    }
    const bool pattern = currency || unitStart < n || percent;

    auto nextDigit = [&](int j) { return NextCandidate(s.Node(path.ids[j]), IsDigit); };
    auto nextLetter = [&](int j) { return NextCandidate(s.Node(path.ids[j]), IsLetter); };
    const bool number = !pattern && ((digits > 0 && 3 * (lookAlikes + digits) >= 2 * n) || digits + lookAlikes == n);
    const bool wordLike =
        !pattern &&
        ((digits + money + digitLookAlikes) * 10 < (digits + lookAlikes + letters) * 4 || (n >= 5 && !digitRun)) &&
        (letters + digits > 2 || (digits == 0 && digitLookAlikes == 0));
    if (number) {
        // A letter becomes its next digit candidate when that is nearly as
        // close.
        for (int j = 0; j < n; ++j) {
            if (!IsLetterGlyph(kind[j])) continue;
            const LatticeNode& ln = s.Node(path.ids[j]);
            const int k = nextDigit(j);
            if (k > 0 && int64_t{ln.distances[k]} * 1000 < int64_t{ln.distances[0]} * 1175)
                choice[j] = static_cast<uint16_t>(k);
        }
    } else if (wordLike) {
        if (digits > 0)
            for (int j = 0; j < n; ++j) {
                if (kind[j] != Glyph::kDigit) continue;
                const int k = nextLetter(j);
                if (k > 0) choice[j] = static_cast<uint16_t>(k);
            }
    } else {
        // Letters among digits, or after a currency prefix or before a unit,
        // become digits when a digit candidate is close enough.
        for (int j = 0; j < n; ++j) {
            if (!IsLetterGlyph(kind[j]) || inPattern[j]) continue;
            const bool digitBefore = j == 0 || IsDigitGlyph(kind[j - 1]);
            const bool digitAfter = j == n - 1 || IsDigitGlyph(kind[j + 1]) || kind[j + 1] == Glyph::kOther;
            const bool afterCurrency = currency && j >= 3, beforeUnit = unitStart < n && j < unitStart;
            if (!afterCurrency && !beforeUnit && !(digitBefore && digitAfter)) continue;
            const LatticeNode& ln = s.Node(path.ids[j]);
            const int k = nextDigit(j);
            if (k < 0) continue;
            const int32_t d = ln.distances[k], d0 = ln.distances[0];
            if (10 * d < 11 * d0 || (4 * d < 5 * d0 && d <= 1799)) choice[j] = static_cast<uint16_t>(k);
        }
    }

    int32_t total = 0;
    for (int j = 0; j < n; ++j) total += SpanOf(path.ids[j]) * s.Node(path.ids[j]).distances[choice[j]];
    *cost = pattern ? s.referenceCost - 100 : total;
    return 100 * int64_t{*cost} < 145 * int64_t{s.referenceCost};
}

}  // namespace

namespace lattice {

bool IsLookAlikeChar(uint16_t a, uint16_t b) {
    if (a == b) return true;
    static constexpr const char* kGroups[] = {"1l", "cC", "kK", "0oO", "pP", "sS", "vV", "wW", "xX", "zZ"};
    for (const char* g : kGroups)
        if (CodeIn(a, g) && CodeIn(b, g)) return true;
    return false;
}

bool IsPrintableMark(uint16_t c) {
    return c >= 33 && c <= 128 && !IsLetter(c) && !IsDigit(c);
}

int16_t TwoWordCloseness(int16_t languageIndex, const char* word, int cut, uint16_t mask) {
    if (word == nullptr) return kWordListNoLookup;
    const size_t length = std::strlen(word);
    if (cut < 1 || cut > kClosenessMaxLength || static_cast<size_t>(cut) >= length) return kWordListNoLookup;
    char first[kClosenessMaxLength + 1];
    std::memcpy(first, word, static_cast<size_t>(cut));
    first[cut] = 0;
    const int16_t head = EnglishModule::WordCloseness(languageIndex, first, mask);
    if (head != 0) return head;
    const int16_t tail = EnglishModule::WordCloseness(languageIndex, word + cut, mask);
    if (tail <= 0) return tail;
    return static_cast<int16_t>(cut + tail);
}

bool InsertCandidateCode(CandidateCodes& list, int at, uint16_t code) {
    if (at < 0 || at > list.count || at >= kCandidateListSize) return false;
    if (std::find(list.codes, list.codes + list.count, code) != list.codes + list.count) return false;
    const int last = std::min(list.count, kCandidateListSize - 1);
    for (int i = last; i > at; --i) list.codes[i] = list.codes[i - 1];
    list.codes[at] = code;
    list.count = std::min(list.count + 1, kCandidateListSize);
    return true;
}

int AddLookAlikeCodes(const modules::LangModule& module, CandidateCodes& list) {
    const modules::ModuleDescription& description = module.description;
    const int listed = list.count;
    int added = 0;
    for (int i = 0; i < listed && list.count < kCandidateListSize; ++i) {
        const uint16_t cls = modules::ClassWithCode(description, list.codes[i]);
        if (cls >= description.classCount) continue;
        for (int k = 0; k < module.lookAlikeCount[cls] && list.count < kCandidateListSize; ++k) {
            const uint16_t code = modules::ClassCode(description, module.lookAlikes[cls][k]);
            if (InsertCandidateCode(list, list.count, code)) ++added;
        }
    }
    return added;
}

int FindEqualReading(const LatticeSearch& s, const LatticeResult& reading) {
    auto codeAt = [&](const LatticeResult& r, int j) { return s.Node(r.ids[j]).codes[r.choices[j]]; };
    for (int i = 0; i < s.resultCount; ++i) {
        const LatticeResult& r = s.results[i];
        if (r.count != reading.count) continue;
        int j = 0;
        while (j < r.count && codeAt(r, j) == codeAt(reading, j)) ++j;
        if (j == r.count) return i;
    }
    return kNoIndex;
}

void SearchPathWords(LatticeSearch& s) {
    Kept kept[kLatticeSegments];
    for (int p = 0; p < s.pathCount; ++p) {
        LatticePath& path = s.paths[p];
        if (!SelectPathCandidates(s, path, kept)) continue;
        if (s.dictionaryCount > 0 && path.cost >= s.results[0].cost) continue;
        SearchOnePath(s, path, kept);
        if (path.wordCount == 0) continue;
        if (s.dictionaryCount > 0 && path.bestWord.cost >= s.results[0].cost) continue;
        LatticeResult& r = s.results[0];
        r.cost = path.bestWord.cost;
        r.flags = kDictionaryWord;
        r.count = path.nodeCount;
        for (int j = 0; j < path.nodeCount; ++j) {
            r.ids[j] = path.ids[j];
            r.choices[j] = path.bestWord.choices[j];
        }
        s.dictionaryCount = 1;
        s.resultCount = 1;
    }
}

void ScorePathsWithoutDictionary(LatticeSearch& s) {
    uint16_t choices[kLatticeSegments];
    for (int p = 0; p < s.pathCount; ++p) {
        const LatticePath& path = s.paths[p];
        int32_t firstCost = 0;
        for (int j = 0; j < path.nodeCount; ++j) firstCost += SpanOf(path.ids[j]) * s.Node(path.ids[j]).distances[0];
        const int64_t score = int64_t{std::max(firstCost, s.referenceCost)} + path.cost - s.referenceCost;
        if (100 * score >= 145 * int64_t{s.referenceCost}) continue;
        int32_t cost = 0;
        if (ReadWithoutDictionary(s, path, choices, &cost)) AddPlainReading(s, path, cost, choices);
    }
}

void ChooseLatticeResult(LatticeSearch& s) {
    if (s.dictionaryCount == 0 || s.resultCount < 2) return;
    const LatticeResult& first = s.results[0];
    const LatticeResult& second = s.results[1];
    int digits = 0, others = 0;
    bool money = false;
    for (int j = 0; j < second.count; ++j) {
        const uint16_t c = s.Node(second.ids[j]).codes[second.choices[j]];
        digits += IsDigit(c);
        others += IsMark(c);
        money = money || c == '$' || c == '%';
    }
    const int n = second.count;
    const bool muchCheaper = int64_t{second.cost} * 115 < int64_t{first.cost} * 100;
    bool swap = digits > 0 && 100 * (digits + others) > 33 * n && (muchCheaper || money || 100 * digits > 90 * n);
    // A plain reading with more nodes than the word's reads a glyph the word
    // keeps whole as several letters ("nn" for the halves of an "m"): each
    // node costs its distance times its segments, so cutting a letter into
    // halves that read a little better looks cheaper whatever the letter
    // is. Cheaper alone does not beat the word then.
    if (!swap) swap = first.count < 10 && muchCheaper && second.count <= first.count;
    if (swap) std::swap(s.results[0], s.results[1]);
}

}  // namespace lattice

int16_t EnglishModule::WordCloseness(int16_t languageIndex, const char* word, uint16_t mask, uint8_t* flag) {
    if (flag != nullptr) *flag = 0;
    const modules::LangModule& module = State();
    if (!modules::ModuleWordListLoaded(module.wordList) || word == nullptr) return kWordListNoLookup;
    const size_t length = std::strlen(word);
    if (length == 1) return 0;
    if (length < 2 || length > kClosenessMaxLength) return kWordListNoLookup;
    const int n = static_cast<int>(length);
    const WordListView& view = module.wordList.view;
    const int32_t count = std::min<int32_t>(WordListCount(view, n), 32768);
    if (count == 0) return kWordListNoLookup;
    auto entry = [&](int k) { return reinterpret_cast<const char*>(WordListRecord(view, n, k)); };
    int lo = 0, hi = count - 1, mid = hi / 2;
    while (lo <= hi) {
        const int cmp = strncasecmp(word, entry(mid), length);
        if (cmp == 0) {
            const bool masks = module.description.maskedIndex != 0 && languageIndex == module.description.maskedIndex;
            return !masks || (WordListMask(view, n, mid) & mask) != 0 ? 0 : static_cast<int16_t>(n);
        }
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
        const int next = (lo + hi) / 2;
        if (next == mid) break;
        mid = next;
    }
    // Absent: the longest beginning shared with the entries the search
    // ended between.
    const int a = std::max(0, std::min(lo, hi)), b = std::min(count - 1, std::max(lo, hi));
    int best = 0;
    for (int k = a; k <= b; ++k) best = std::max(best, FirstMismatchPosition(word, entry(k), n));
    return static_cast<int16_t>(std::max(best, 1));
}

int16_t EnglishModule::StripAffixesCloseness(int16_t languageIndex, const char* word) {
    if (word == nullptr) return kNoStemScore;
    const size_t n = std::strlen(word);
    if (n < 3 || n > 29) return kNoStemScore;
    int16_t best = kNoStemScore;
    WalkAffixStems(word, [&](const char* stem, uint16_t mask, bool nounSuffix) {
        const int16_t score = WordCloseness(languageIndex, stem, mask);
        if (score == 0 || nounSuffix) {
            best = score;
            return true;
        }
        best = std::max(best, score);
        return false;
    });
    return best;
}

}  // namespace engine::english
