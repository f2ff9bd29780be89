/*
 * Maps a written list file into memory, looks up the words of its source and then a sample of
 * altered words, and stops at the first wrong answer. The byte lists, the classed list and the
 * wide list each have their own look-up, but share this course. A failure replaces the whole
 * result, so its word count falls back to zero. After a successful mapping control runs on to the
 * unmapping at the end, which is why failures inside are stored and not returned at once.
 */
#include "word_list_check.h"

#include <set>

#include "base/data_file.h"
#include "modules/english2/english2_classed_list.h"
#include "postproc/wordlists/word_lists.h"

namespace wordlists {
namespace {

constexpr size_t kNonWords = 1000;

CheckResult Fail(std::string message) {
    return CheckResult{false, 0, std::move(message)};
}

CheckResult Check8(const std::string& path, int16_t code, const WordList8& list, int shortest, bool root) {
    engine::DataFileMapping mapping;
    if (!engine::MapDataFile(path.c_str(), "CHECK", &mapping)) return Fail("cannot map " + path);
    CheckResult result;
    // Root lists are read in the plain layout whatever the code; for the others the code decides.
    const engine::WordListLayout layout = root ? engine::WordListLayout::kPlain : engine::WordListLayoutForCode(code);
    engine::WordListView view;
    const bool english = code >= 0 && code <= 5;
    if (!engine::ReadWordList(mapping.base, mapping.size, layout, &view)) {
        result = Fail("the header does not read back");
    } else {
        result.ok = true;
        for (const auto& [word, mask] : list.Sorted()) {
            const int n = static_cast<int>(word.size());
            // The engine-wide look-ups read words of up to 25 letters.
            if (n < shortest || n > kMaxWordLength) continue;
            ++result.words;
            // Zero means found. The mask 0xFFFF has each class bit set, so this look-up does not
            // test the masks of single words; `mask` stays unused here.
            if (engine::WordListLookup8(view, code, word.c_str(), n, 0xFFFF, english, root) != 0) {
                result = Fail("listed word not found: " + word);
                break;
            }
        }
        // After a failure the loop gets an empty vector, so the first message is kept.
        for (const std::string& w : result.ok ? MakeNonWords(list, kNonWords) : std::vector<std::string>{}) {
            if (static_cast<int>(w.size()) < shortest) continue;
            if (engine::WordListLookup8(view, code, w.c_str(), static_cast<int>(w.size()), 0xFFFF, english, root) ==
                0) {
                result = Fail("non-word found: " + w);
                break;
            }
        }
    }
    engine::UnmapDataFile(&mapping);
    return result;
}

}  // namespace

std::vector<std::string> MakeNonWords(const WordList8& list, size_t count) {
    const auto sorted = list.Sorted();
    std::set<std::string> keys;
    // Both sides of the later comparison are folded, so a word that differs from a listed one only
    // in ASCII capitals does not pass for a non-word.
    for (const auto& w : sorted) keys.insert(FoldKey(w.first));
    std::vector<std::string> out;
    if (sorted.empty()) return out;
    // Spreads the sample over the whole list: 2500 words and a count of 1000 give step 3 and at
    // most 834 tries. `count` must not be zero.
    const size_t step = sorted.size() / count + 1;
    for (size_t i = 0; i < sorted.size() && out.size() < count; i += step) {
        std::string w = FoldKey(sorted[i].first);
        if (w.size() < 2) continue;
        for (char c : std::string("qxzjkvw")) {
            // Changes the middle byte: "cat" becomes "cqt", or "cxt" if "cqt" is listed. A word
            // whose seven variants are all listed adds nothing, and two sources such as "cat" and
            // "cot" may yield the same non-word.
            w[w.size() / 2] = c;
            if (keys.count(w) == 0) {
                out.push_back(w);
                break;
            }
        }
    }
    return out;
}

CheckResult CheckWordList(const std::string& folder, int16_t code, const WordList8& list) {
    const engine::LanguageWordListFiles* files = engine::FindLanguageWordLists(code);
    if (files == nullptr) return Fail("no word list for the code");
    // Folder and file name are joined as they are, so the separator must already be in one of
    // them. Words of one letter are left out of the test.
    return Check8(folder + files->wordList, code, list, 2, false);
}

CheckResult CheckRootList(const std::string& folder, int16_t code, const WordList8& list) {
    const engine::LanguageWordListFiles* files = engine::FindLanguageWordLists(code);
    if (files == nullptr || files->rootList == nullptr) return Fail("no root list for the code");
    // Here words shorter than four letters are skipped, both listed and made up.
    return Check8(folder + files->rootList, code, list, 4, true);
}

CheckResult CheckClassedList(const std::string& path, const WordList8& list) {
    engine::DataFileMapping mapping;
    if (!engine::MapDataFile(path.c_str(), "CHECK", &mapping)) return Fail("cannot map " + path);
    auto lookup = [&](const std::string& w, uint16_t mask) {
        // Reads straight from the mapping, so it may be called only before the unmapping below.
        return engine::english2::LookupClassedListWord(mapping.base, mapping.size, w.c_str(), mask);
    };
    CheckResult result;
    if (!engine::english2::ClassedListFits(mapping.base, mapping.size)) {
        result = Fail("the header does not read back");
    } else {
        result.ok = true;
        for (const auto& [word, mask] : list.Sorted()) {
            if (!IsClassedWord(word)) continue;
            ++result.words;
            // The complement holds the classes that the word lacks: mask 0x0003 gives 0xFFFC,
            // which must be answered with -1. A mask of 0xFFFF leaves no other class to try.
            const uint16_t others = static_cast<uint16_t>(~mask);
            if (lookup(word, mask) != 1 || (others != 0 && lookup(word, others) != -1)) {
                result = Fail("listed word not found with its own mask: " + word);
                break;
            }
            // A capitalised word is found only in its capitals.
            const std::string lower = FoldKey(word);
            // The source cannot hold the small-letter form as well, because WordList8 keeps one
            // spelling for each folded key and prefers the small one.
            if (word[0] >= 'A' && word[0] <= 'Z' && lookup(lower, 0xFFFF) != -1) {
                result = Fail("capitalised word found in small letters: " + word);
                break;
            }
        }
        for (const std::string& w : result.ok ? MakeNonWords(list, kNonWords) : std::vector<std::string>{}) {
            if (IsClassedWord(w) && lookup(w, 0xFFFF) == 1) {
                result = Fail("non-word found: " + w);
                break;
            }
        }
    }
    engine::UnmapDataFile(&mapping);
    return result;
}

CheckResult CheckWideList(const std::string& path, const std::vector<std::u16string>& words) {
    engine::DataFileMapping mapping;
    if (!engine::MapDataFile(path.c_str(), "CHECK", &mapping)) return Fail("cannot map " + path);
    CheckResult result;
    engine::WordListView view;
    if (!engine::ReadWordList(mapping.base, mapping.size, engine::WordListLayout::kWide, &view)) {
        result = Fail("the header does not read back");
    } else {
        result.ok = true;
        std::set<std::u16string> unique(words.begin(), words.end());
        for (const auto& w : unique) {
            // WideBytes leaves out the same words, so they cannot be expected in the file.
            if (w.empty() || w.size() > static_cast<size_t>(kMaxWordLength)) continue;
            ++result.words;
            // No length is passed, so the zero that ends c_str() marks the end of the word.
            if (engine::WideWordLookup(&view, reinterpret_cast<const uint16_t*>(w.c_str())) != 0) {
                result = Fail("listed word not found");
                break;
            }
        }
        size_t tried = 0;
        for (auto it = unique.begin(); result.ok && it != unique.end() && tried < kNonWords; ++it) {
            std::u16string w = *it + u"\u02BC";  // no source word ends in this letter
            // The added letter counts towards the limit: a source word of 25 letters would give 26
            // and is passed over without using up a try.
            if (w.size() > 25 || unique.count(w) != 0) continue;
            ++tried;
            if (engine::WideWordLookup(&view, reinterpret_cast<const uint16_t*>(w.c_str())) == 0) {
                result = Fail("non-word found");
            }
        }
    }
    engine::UnmapDataFile(&mapping);
    return result;
}

}  // namespace wordlists
