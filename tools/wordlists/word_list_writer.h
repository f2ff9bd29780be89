#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Writers of the engine's word-list files (plain, English-with-classes and
// wide layouts) and the encoding of source words into a language's code page.
namespace wordlists {

constexpr int kMaxWordLength = 25;
// The West European lists (engine codes 6-15, main and root-word lists)
// describe words of up to 30 letters.
constexpr int kWestEuropeanWordLength = 30;
// The longest word the 8-bit plain list of engine language `code` holds.
int LongestWordOfCode(int16_t code);

// English word classes, as the suffix rules and the English module ask for
// them: nouns 1, adjectives and adverbs 2, verbs 4, any other word 8.
enum WordClass : uint16_t { kNoun = 1, kAdjective = 2, kVerb = 4, kOtherWord = 8 };

// True for a word the classed list holds: 2-25 letters A-Z / a-z.
bool IsClassedWord(const std::string& word);

// One source word in UTF-16 to the 8-bit page of engine language `code`:
// every character must have a code there (Romanian comma-below s and t take
// the page's cedilla letters), non-ASCII letters are stored in the lower case
// CodePageToLower gives. False when a character does not convert.
bool EncodeWord8(const std::u16string& word, int16_t code, std::string* out);
// A wide-list word: ASCII letters lowered, control characters refused.
bool EncodeWide(const std::u16string& word, std::u16string* out);

// A word of the Thai list in the order the Thai module's classifier reads a
// cluster: after each consonant its vowel mark above or below (or
// THANTHAKHAT, NIKHAHIT), then its tone mark; SARA AM written as U+0E33
// where it was typed as NIKHAHIT and SARA AA (a tone mark between them
// staying before it). ASCII letters lowered. False for a word of fewer than
// 2 or more than 20 units, or one EncodeWide refuses.
constexpr size_t kThaiWordMin = 2, kThaiWordMax = 20;
bool EncodeThaiWord(const std::u16string& word, std::u16string* out);

// An 8-bit list: words of 1 to `longest` bytes (at most 25 in the English
// layout), case duplicates (equal with 'A'-'Z' folded) merged into one record,
// the all-lower-case spelling kept when there is one. Masks are merged too
// (English layout). The plain layout's header has a block bound for every
// length up to `longest`.
class WordList8 {
public:
    explicit WordList8(int longest = kMaxWordLength) : m_longest(longest) {}
    void Add(const std::string& word, uint16_t mask = kOtherWord);
    size_t size() const { return m_words.size(); }
    int longest() const { return m_longest; }
    // The records in file order, with their masks.
    std::vector<std::pair<std::string, uint16_t>> Sorted() const;
    std::string PlainBytes() const;
    std::string EnglishBytes() const;
    // The second English module's classed list: the words of 2-25 letters
    // A-Z / a-z with their masks (layout: modules/english2/english2_classed_list.h).
    std::string ClassedBytes() const;

private:
    struct Entry {
        std::string spelling;
        uint16_t mask = 0;
    };
    int m_longest;
    std::map<std::string, Entry> m_words;  // by folded key
};

// A wide list: words of 1-25 units in unsigned unit order.
std::string WideBytes(const std::vector<std::u16string>& words);

// The folded key of an 8-bit word: 'A'-'Z' to 'a'-'z', other bytes as they are.
std::string FoldKey(const std::string& word);

// Reads UTF-8 text lines; a line's end and '\r' are removed.
std::vector<std::u16string> Utf8Lines(const std::string& text);
// UTF-8 to UTF-16; empty when a character lies beyond U+FFFF.
std::u16string FromUtf8(const std::string& s);

bool WriteFileBytes(const std::string& path, const std::string& bytes);
bool ReadFileBytes(const std::string& path, std::string* bytes);

}  // namespace wordlists
