/*
 * Converts text in narrowing steps: ConvertText copies units outside runs as they are, SegmentRun
 * cuts each run by dictionary, ConvertSegment looks for a known word at the segment's start, and
 * ConvertCharacters handles what is left. Towards Traditional, a character with several possible
 * forms is settled by ChooseCandidate from its neighbours where it can. The tables sit in the one
 * global g_tables, filled by TST_Initial and emptied by TST_Release; sentence and segment
 * conversion refuse to run until all seven files are mapped.
 */
#include "language/chineseconv/tst_convert.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "language/chineseconv/character_tables.h"
#include "language/chineseconv/conversion_format.h"
#include "language/chineseconv/conversion_tables.h"

using namespace skl::chineseconv;

namespace {

// Library state: the seven mappings in kConversionFiles order and the views
// over them. Every view is empty while its file is not mapped.
struct LoadedTables {
    engine::DataFileMapping files[7];
    PhraseTable phrases[2];  // by direction
    WordTable words[2];
    SegmentDictionary segments[2];
    BigramModel bigram;

    bool AllMapped() const {
        return std::all_of(std::begin(files), std::end(files), [](const auto& f) { return f.base != nullptr; });
    }
};

LoadedTables g_tables;

// File slots of each direction (direction 1 uses the Big5 files).
constexpr int kPhraseFile[2] = {1, 0};
// Indexed by direction, so direction 0 reads slot 3 and direction 1 slot 2.
constexpr int kWordFile[2] = {3, 2};
constexpr int kSegmentFile[2] = {5, 4};
constexpr int kBigramFile = 6;

bool OpenView(int slot) {
    const engine::DataFileMapping& f = g_tables.files[slot];
    for (int d = 0; d < 2; ++d) {
        if (slot == kPhraseFile[d]) return g_tables.phrases[d].Open(f);
        if (slot == kWordFile[d]) return g_tables.words[d].Open(f);
        if (slot == kSegmentFile[d]) return g_tables.segments[d].Open(f);
    }
    return g_tables.bigram.Open(f);
}

// Kind of context around a one-to-many character.
enum ContextKind { kNoContext = 0, kLeft = 1, kRight = 2, kBoth = 3 };

// The bigram choice among the candidates of a one-to-many entry; 0 when no
// candidate scores above zero.
uint16_t ChooseCandidate(const OneToManyEntry& entry, ContextKind kind, uint16_t left, uint16_t right) {
    const BigramModel& model = g_tables.bigram;
    const double total = model.Total();
    // Weight of the plain frequency, 0.1 against 0.9 for the neighbour pair, so a candidate with
    // no pair value beside this neighbour can still score.
    const double w = 1.0 - 0.9;
    const double ul = model.Unigram(left);
    const double ur = model.Unigram(right);
    // ul is a divisor below. Returning 0 sends the caller on to the pair and direct tables.
    if ((kind == kLeft || kind == kBoth) && ul == 0) return 0;
    uint16_t best = 0;
    double bestScore = 0;
    for (int i = 0; i < 5 && entry.candidates[i] != 0; ++i) {
        const uint16_t c = entry.candidates[i];
        const double uc = model.Unigram(c);
        double score = 0;
        if (kind == kLeft) {
            // With total 1000, ul 50, uc 20 and a bigram value of 10, the bracket is 0.1 * 20 /
            // 1000 + 0.9 * 10 / 50 = 0.182 and the score 0.182 * 0.05 = 0.0091.
            const double bracket = w * uc / total + 0.9 * model.Bigram(left, c) / ul;
            score = bracket == 0 ? 0 : bracket * (ul / total);
        } else if (kind == kRight) {
            // uc is the divisor here, so a candidate with no unigram value keeps score 0 and
            // cannot win.
            if (uc != 0) {
                const double bracket = 0.9 * model.Bigram(c, right) / uc + w * ur / total;
                score = bracket == 0 ? 0 : (uc / total) * bracket;
            }
        } else if (uc != 0) {
            const double leftBracket = w * uc / total + 0.9 * model.Bigram(left, c) / ul;
            const double rightBracket = 0.9 * model.Bigram(c, right) / uc + w * ur / total;
            score = leftBracket == 0 || rightBracket == 0 ? 0 : leftBracket * (ul / total) * rightBracket;
        }
        // Strictly greater, so on a tie the candidate listed first stays.
        if (score > bestScore) {
            bestScore = score;
            best = c;
        }
    }
    return best;
}

const OneToManyEntry* FindOneToMany(uint16_t unit) {
    for (const OneToManyEntry* e = kOneToMany; e->key != 0; ++e) {
        if (e->key == unit) return e;
    }
    return nullptr;
}

// The exception pairs are searched first and override the direct tables; the first match wins.
uint16_t ConvertByPairsAndDirectTables(uint16_t u, int direction) {
    for (const CharacterPair& p : kExceptionPairs) {
        if (direction == kToTraditional && p.simplified == u) return p.traditional;
        if (direction == kToSimplified && p.traditional == u) return p.simplified;
    }
    return direction == kToTraditional ? ToTraditionalCharacter(u) : ToSimplifiedCharacter(u);
}

// Character conversion of `count` units in place; contexts stay inside them.
void ConvertCharacters(char16_t* units, size_t count, int direction) {
    for (size_t i = 0; i < count && units[i] != 0; ++i) {
        const auto u = static_cast<uint16_t>(units[i]);
        if (direction == kToTraditional && count >= 2) {
            if (const OneToManyEntry* entry = FindOneToMany(u)) {
                const bool hasLeft = i > 0 && IsCjkUnit(units[i - 1]);
                const bool hasRight = i + 1 < count && IsCjkUnit(units[i + 1]);
                const auto kind = static_cast<ContextKind>((hasLeft ? kLeft : 0) | (hasRight ? kRight : 0));
                if (kind != kNoContext) {
                    // Conversion is in place, so the left neighbour has already been converted
                    // while the right one is still source text; both pass through
                    // ToTraditionalCharacter before scoring.
                    const uint16_t left = hasLeft ? ToTraditionalCharacter(units[i - 1]) : 0;
                    const uint16_t right = hasRight ? ToTraditionalCharacter(units[i + 1]) : 0;
                    if (const uint16_t chosen = ChooseCandidate(*entry, kind, left, right)) {
                        units[i] = chosen;
                        continue;
                    }
                }
            }
        }
        units[i] = ConvertByPairsAndDirectTables(u, direction);
    }
}

// Looks up a key of 2-6 units in the direction's tables; appends the result.
bool LookUpWord(const uint16_t* key, int length, int mode, int direction, std::u16string* out) {
    if (length < kMinKeyLength || length > kMaxKeyLength) return false;
    if (mode == 0) {
        const PhraseTable& phrases = g_tables.phrases[direction];
        // With no phrase block for this length the lookup ends here, before the word table; a
        // length that has one but lacks this key goes on to it.
        if (phrases.BlockCount(length) == 0) return false;
        if (phrases.Find(key, length, out)) return true;
    }
    return g_tables.words[direction].Find(key, length, out);
}

// Converts one segment: its longest known prefix as a word, the rest (or the
// whole segment) character by character.
void ConvertSegment(const uint16_t* segment, size_t length, int mode, int direction, std::u16string* out) {
    // Tries the longest prefix first. In a five-unit segment whose longest known prefix has three
    // units, lengths 5 and 4 miss, the result for 3 is appended and the last two units go through
    // character conversion.
    for (size_t p = length; p >= 2; --p) {
        if (LookUpWord(segment, static_cast<int>(p), mode, direction, out)) {
            // A copy of its own, so the first unit after the word sees no left neighbour.
            std::u16string rest(segment + p, segment + length);
            ConvertCharacters(rest.data(), rest.size(), direction);
            *out += rest;
            return;
        }
    }
    std::u16string all(segment, segment + length);
    ConvertCharacters(all.data(), all.size(), direction);
    *out += all;
}

// Segment starts of the run [start, start + runLength) of `text`, as offsets
// from the run's start. Candidates may reach past the run into the text;
// the segment is then cut at the run's end.
void SegmentRun(const uint16_t* text, size_t textLength, size_t start, size_t runLength, int direction,
                std::vector<size_t>* starts) {
    starts->clear();
    if (runLength == 1) {
        starts->push_back(0);
        return;
    }
    const SegmentDictionary& dictionary = g_tables.segments[direction];
    const size_t longest = std::min<size_t>(runLength, kMaxSegmentLength);
    size_t covered = 0;
    while (covered < runLength) {
        const size_t position = start + covered;
        size_t length = 1;
        // A miss does not stop the search, so a four-unit entry is found even if its first two or
        // three units are no entry. The largest matching k wins; with no match the segment is one
        // unit.
        for (size_t k = 2; k <= longest; ++k) {
            // Near the end of the text the candidate is capped while k grows on, so length can
            // exceed what is left. If the last two units match and longest is 3, length becomes 3;
            // the loop then ends and ConvertText cuts the segment at the run's end.
            const size_t available = std::min(k, textLength - position);
            if (available >= 2 && dictionary.Contains(text + position, static_cast<int>(available))) length = k;
        }
        starts->push_back(covered);
        covered += length;
    }
}

void ConvertText(const uint16_t* input, size_t n, int mode, int direction, std::u16string* out) {
    std::vector<size_t> starts;
    size_t i = 0;
    while (i < n) {
        size_t run = 0;
        while (i + run < n && IsRunUnit(input[i + run])) ++run;
        if (run == 0) {
            out->push_back(static_cast<char16_t>(input[i]));
            ++i;
            continue;
        }
        SegmentRun(input, n, i, run, direction, &starts);
        for (size_t s = 0; s < starts.size(); ++s) {
            const size_t end = s + 1 < starts.size() ? starts[s + 1] : run;
            ConvertSegment(input + i + starts[s], std::min(end, run) - starts[s], mode, direction, out);
        }
        i += run;
    }
}

bool ValidDirection(int direction) {
    return direction == kToTraditional || direction == kToSimplified;
}

}  // namespace

int TST_Initial(const char* dataFolder) {
    if (dataFolder == nullptr) return 0;
    for (int slot = 0; slot < 7; ++slot) {
        // Lets a repeated call resume after a failure. It also means a new folder has no effect on
        // slots already mapped until TST_Release.
        if (g_tables.files[slot].base != nullptr) continue;
        std::string path = dataFolder;
        path += '/';
        path += kConversionFiles[slot].name;
        if (!engine::MapDataFile(path.c_str(), kConversionFiles[slot].mappingName, &g_tables.files[slot])) return 0;
        if (!OpenView(slot)) {
            std::fprintf(stderr, "chineseconv: %s is malformed\n", path.c_str());
            // Without this the slot would keep its base, and the next call would take the
            // malformed file for loaded.
            engine::UnmapDataFile(&g_tables.files[slot]);
            return 0;
        }
    }
    return 1;
}

void TST_Release() {
    // Direction-1 phrase and word files, then direction 0's, then the rest.
    for (int slot : {0, 2, 1, 3, 4, 5, 6}) engine::UnmapDataFile(&g_tables.files[slot]);
    // Resets the views as well, which must not outlive the files they look into.
    g_tables = LoadedTables{};
}

int TST_Big5_GB_SentenceConvert(const uint16_t* input, uint16_t* output, int32_t outputCapacity, int mode,
                                int direction) {
    if (input == nullptr || output == nullptr || outputCapacity < 1 || !ValidDirection(direction)) return 0;
    if (!g_tables.AllMapped()) return 0;
    // The checks above return without touching the output.
    output[0] = 0;
    size_t n = 0;
    while (input[n] != 0) ++n;
    std::u16string converted;
    int result = 1;
    try {
        // Running out of memory is caught below, and the text converted up to then is still
        // written out.
        converted.reserve(n + 8);
        ConvertText(input, n, mode, direction, &converted);
    } catch (const std::bad_alloc&) {
        result = 0;
    }
    // An equal size is too long as well, because the terminator needs a unit: a capacity of 4
    // holds three units of text.
    if (converted.size() >= static_cast<size_t>(outputCapacity)) {
        converted.resize(static_cast<size_t>(outputCapacity) - 1);
        result = 0;
    }
    std::copy(converted.begin(), converted.end(), output);
    output[converted.size()] = 0;
    return result;
}

int TST_SegmentConvert(int segmentLength, const uint16_t* segment, uint16_t* output, int mode, int direction) {
    if (segment == nullptr || output == nullptr || segmentLength < 1 || segmentLength > kMaxSegmentLength ||
        !ValidDirection(direction) || !g_tables.AllMapped()) {
        return -1;
    }
    std::u16string converted;
    ConvertSegment(segment, static_cast<size_t>(segmentLength), mode, direction, &converted);
    std::copy(converted.begin(), converted.end(), output);
    output[converted.size()] = 0;
    return static_cast<int>(converted.size());
}

// Each unit becomes exactly one, so the copy goes back into the same space. A count of zero or
// less changes nothing and returns 1.
int TST_CharConvert(uint16_t* units, int count, int direction) {
    if (units == nullptr || !ValidDirection(direction)) return 0;
    int length = 0;
    while (length < count && units[length] != 0) ++length;
    std::u16string text(units, units + length);
    ConvertCharacters(text.data(), text.size(), direction);
    std::copy(text.begin(), text.end(), units);
    return 1;
}

int TST_PhraseIndex(uint16_t character) {
    return SegmentIndex(character) * 4;
}

uint16_t TST_ToLower(uint16_t u) {
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE)) return static_cast<uint16_t>(u + 32);
    if (u == 0xB5) return 0x03BC;
    return u;
}

int TST_StrNICmp(const uint16_t* a, const uint16_t* b, int n) {
    for (int i = 0; i < n; ++i) {
        const int fa = TST_ToLower(a[i]);
        const int fb = TST_ToLower(b[i]);
        // The sign gives the order: 'B' against 'a' folds to 98 - 97 = 1.
        if (fa != fb) return fa - fb;
        // The units are equal, so both strings end here; reading on would pass their terminators.
        if (fa == 0) return 0;
    }
    return 0;
}

// Has no length limit, so equal strings must both be zero-ended for the loop to stop.
int TST_StrICmp(const uint16_t* a, const uint16_t* b) {
    for (size_t i = 0;; ++i) {
        const int fa = TST_ToLower(a[i]);
        const int fb = TST_ToLower(b[i]);
        if (fa != fb) return fa - fb;
        if (fa == 0) return 0;
    }
}
