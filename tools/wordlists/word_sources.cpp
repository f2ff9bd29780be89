/*
 * Turns word sources on disk into UTF-16 words, and a hunspell dictionary's affix flags into
 * word-class masks. Word text takes one path: ReadLines loads the bytes, DecodeLines converts them
 * and drops empty lines, and the reader for each format then cuts off flags, tabs or index
 * columns. The suffix-class path skips that conversion and keys its map by the dictionary's raw
 * bytes. Readers add to the caller's container without clearing it, and add nothing when they
 * return false. ClassedWordMask expects the map ReadHunspellSuffixClasses filled; with an empty
 * map every word gets 8.
 */
#include "word_sources.h"

#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "word_list_writer.h"

// Handed to posix_spawn in RunToFile, so the child runs with this process's environment.
extern char** environ;

namespace wordlists {
namespace {

// The whole text from `charset` to UTF-8 with iconv; a line that does not
// convert is left out.
bool ToUtf8Text(const std::string& text, const std::string& charset, std::string* out) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::istringstream in(text);
    std::string line;
    std::string converted;
    while (std::getline(in, line)) {
        // Four output bytes for each input byte and four spare: a 10-byte line gets 44. A line
        // needing more would make iconv fail and be left out.
        converted.assign(line.size() * 4 + 4, '\0');
        char* inPtr = line.data();
        size_t inLeft = line.size();
        char* outPtr = converted.data();
        size_t outLeft = converted.size();
        // Puts the descriptor back in its initial state, so a line that failed halfway cannot
        // affect the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) continue;
        // iconv lowers outLeft by what it writes, so the difference is the converted length; the
        // rest of the buffer is still zero padding.
        out->append(converted.data(), converted.size() - outLeft);
        out->push_back('\n');
    }
    iconv_close(cd);
    return true;
}

// An empty charset counts as UTF-8 and bypasses iconv. As empty lines are dropped, an index into
// `lines` is not a line number of the file: callers that skip index 0 skip the first line that is
// not empty.
bool DecodeLines(const std::string& text, const std::string& charset, std::vector<std::u16string>* lines) {
    std::string utf8;
    const bool isUtf8 = charset.empty() || charset == "UTF-8";
    if (!isUtf8 && !ToUtf8Text(text, charset, &utf8)) return false;
    for (auto& u : Utf8Lines(isUtf8 ? text : utf8)) {
        if (!u.empty()) lines->push_back(std::move(u));
    }
    return true;
}

// Runs argv with stdout into `outPath`, stderr discarded; true on exit 0 or
// when the program wrote output before failing on a bad affix.
bool RunToFile(const std::vector<std::string>& argv, const std::string& outPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // The pointers refer to the strings in `argv`, which must stay alive and unchanged until the
    // spawn call returns.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] has to be a path to the program. It returns the
    // error number itself, hence the test against 0.
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    int status = 0;
    // Waiting for the child also ensures its output is complete before the caller opens the file.
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool ReadLines(const std::string& path, const std::string& charset, std::vector<std::u16string>* lines) {
    std::string text;
    return ReadFileBytes(path, &text) && DecodeLines(text, charset, lines);
}

bool ReadHunspellForms(const std::string& unmunch, const std::string& dic, const std::string& aff,
                       const std::string& charset, const std::string& tempDir, std::vector<std::u16string>* words) {
    // The name is fixed, so calls sharing a `tempDir` must run one after another.
    const std::string out = tempDir + "/unmunch.txt";
    if (!RunToFile({unmunch, dic, aff}, out)) return false;
    std::vector<std::u16string> lines;
    const bool ok = ReadLines(out, charset, &lines);
    // Removed before `ok` is tested, so the file goes whether or not it could be read.
    std::remove(out.c_str());
    if (!ok) return false;
    for (auto& l : lines) {
        const size_t slash = l.find(u'/');  // a form unmunch left with its flags
        words->push_back(slash == std::u16string::npos ? std::move(l) : l.substr(0, slash));
    }
    return true;
}

bool ReadHunspellStems(const std::string& dic, const std::string& charset, std::vector<std::u16string>* words) {
    std::vector<std::u16string> lines;
    if (!ReadLines(dic, charset, &lines)) return false;
    for (size_t i = 1; i < lines.size(); ++i) {  // the first line is the count
        const std::u16string& l = lines[i];
        // Without a delimiter `end` is npos and substr keeps the whole line.
        const size_t end = l.find_first_of(u"/\t ");
        words->push_back(l.substr(0, end));
    }
    return true;
}

// Each character is one flag and the bits add up: "DGS" gives 4 | 4 | 5 = 5, "RT" gives 2. Other
// flags add nothing, so the result may be 0, which ClassedWordMask treats like a missing stem.
uint16_t SuffixClassesOfFlags(const std::string& flags) {
    uint16_t classes = 0;
    for (char f : flags) {
        if (f == 'S') classes |= kNoun | kVerb;
        if (f == 'D' || f == 'G') classes |= kVerb;
        if (f == 'R' || f == 'T') classes |= kAdjective;
    }
    return classes;
}

uint16_t ClassedWordMask(const std::map<std::string, uint16_t>& suffixClasses, const std::string& word) {
    auto it = suffixClasses.find(word);
    uint16_t mask = it != suffixClasses.end() ? it->second : 0;
    // The folded spelling is tried also when the exact one is listed with mask 0: "March" without
    // suffix classes takes those of "march".
    if (mask == 0 && (it = suffixClasses.find(FoldKey(word))) != suffixClasses.end()) mask = it->second;
    return mask != 0 ? mask : static_cast<uint16_t>(kOtherWord);
}

bool ReadHunspellSuffixClasses(const std::string& dic, std::map<std::string, uint16_t>* classes) {
    std::string text;
    if (!ReadFileBytes(dic, &text)) return false;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // the count
    while (std::getline(in, line)) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos || slash == 0) continue;
        // If nothing follows the flags, `end` is npos and the count below becomes larger than the
        // line, so substr stops at its end. For "cat/SM" the slash is at 3 and the flags are "SM".
        const size_t end = line.find_first_of("\t \r", slash);
        (*classes)[line.substr(0, slash)] |= SuffixClassesOfFlags(line.substr(slash + 1, end - slash - 1));
    }
    return true;
}

namespace {

// Keeps empty fields: "a,,b" gives "a", "" and "b", and an empty string gives one empty field. The
// `<=` in the loop yields the empty field after a trailing separator.
std::vector<std::u16string> SplitFields(const std::u16string& s, char16_t sep) {
    std::vector<std::u16string> out;
    size_t at = 0;
    while (at <= s.size()) {
        const size_t end = s.find(sep, at);
        out.push_back(s.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at));
        if (end == std::u16string::npos) break;
        at = end + 1;
    }
    return out;
}

}  // namespace

bool ReadHunspellStrippedStems(const std::string& dic, const std::string& aff, const std::string& charset,
                               std::vector<std::pair<std::u16string, std::u16string>>* stems,
                               std::set<std::pair<std::u16string, std::u16string>>* rules) {
    std::vector<std::u16string> affLines, dicLines;
    if (!ReadLines(aff, charset, &affLines) || !ReadLines(dic, charset, &dicLines)) return false;
    std::vector<std::u16string> aliases;                       // AF n: the flags of alias n
    std::map<std::u16string, std::set<std::u16string>> strips;  // class -> the texts its rules strip
    for (const auto& l : affLines) {
        std::vector<std::u16string> f;
        // Affix files pad columns with runs of spaces; dropping the empty fields keeps the column
        // numbers below fixed.
        for (const auto& t : SplitFields(l, u' ')) {
            if (!t.empty()) f.push_back(t);
        }
        if (f.size() == 2 && f[0] == u"AF") aliases.push_back(f[1]);
        // A class's SFX header has four fields and its rules at least five, so the size test
        // passes only rules. "0" in the third field means the rule strips nothing.
        if (f.size() < 5 || f[0] != u"SFX" || f[2] == u"0") continue;
        strips[f[1]].insert(f[2]);
        if (rules != nullptr) rules->emplace(f[2], f[3].substr(0, f[3].find(u'/')));
    }
    for (size_t i = 1; i < dicLines.size(); ++i) {  // the first line is the count
        const std::u16string& l = dicLines[i];
        const size_t slash = l.find(u'/');
        if (slash == std::u16string::npos || slash == 0) continue;
        const std::u16string word = l.substr(0, slash);
        std::u16string flags = l.substr(slash + 1, l.find_first_of(u"\t ", slash) - slash - 1);
        if (!aliases.empty()) {
            size_t n = 0;
            // A character that is no digit puts n past the last alias, and digits after it only
            // raise it. With 5 aliases "1,2" runs 1, 6, 62 and the entry is skipped, as is one
            // with empty flags (n stays 0).
            for (char16_t c : flags) n = c >= u'0' && c <= u'9' ? n * 10 + (c - u'0') : aliases.size() + 1;
            if (n == 0 || n > aliases.size()) continue;
            flags = aliases[n - 1];
        }
        // Several classes of one entry may strip the same text; `seen` lets it produce one pair
        // for that entry.
        std::set<std::u16string> seen;
        for (const auto& flag : SplitFields(flags, u',')) {
            auto it = strips.find(flag);
            if (it == strips.end()) continue;
            for (const auto& s : it->second) {
                // The strict `<` keeps a stem from being empty. The insert comes last so that only
                // texts that match the word's end are recorded.
                if (s.size() < word.size() && word.compare(word.size() - s.size(), s.size(), s) == 0 &&
                    seen.insert(s).second) {
                    stems->emplace_back(word.substr(0, word.size() - s.size()), s);
                }
            }
        }
    }
    return true;
}

bool ReadDictdHeadwords(const std::string& index, std::vector<std::u16string>* words) {
    std::vector<std::u16string> lines;
    if (!ReadLines(index, "UTF-8", &lines)) return false;
    for (const auto& l : lines) {
        const std::u16string head = l.substr(0, l.find(u'\t'));
        // rfind from position 0 tests the prefix only; it leaves out the entries in which dictd
        // indexes hold data about the dictionary itself.
        if (!head.empty() && head.rfind(u"00database", 0) != 0) words->push_back(head);
    }
    return true;
}

}  // namespace wordlists
