/*
 * Counts neighbouring character pairs of words, ranks the counts for each key index and lays the
 * ranked lists out as an offset table followed by a body of codes. The byte builder and the
 * read-back both take the ranked map together with `limit`, so the two must be given the same
 * values. The read-back works on a file on disk, which has to be written before it is called.
 */
#include "phrase_context_writer.h"

#include <algorithm>

#include "base/resource_path.h"
#include "modules/cjk/cjk_phrase_context.h"

namespace wordlists {

void PhraseContextCounts::AddWord(const std::vector<NationalCode>& word, bool forward) {
    // The set drops repeats within the word: A B A B gives (A, B) and (B, A), one count each.
    std::set<std::pair<NationalCode, NationalCode>> pairs;
    for (size_t i = 0; i + 1 < word.size(); ++i) {
        // A zero code joins no pair, and the characters on its two sides are not paired with each
        // other either.
        if (word[i] == 0 || word[i + 1] == 0) continue;
        pairs.insert(forward ? std::make_pair(word[i + 1], word[i]) : std::make_pair(word[i], word[i + 1]));
    }
    for (const auto& p : pairs) AddPair(p.first, p.second);
}

void PhraseContextCounts::AddPair(NationalCode key, NationalCode related) {
    ++m_counts[key][related];
}

std::map<int, std::vector<NationalCode>> PhraseContextCounts::Ranked(
    const std::function<int(NationalCode)>& indexOf, int limit, const std::function<bool(NationalCode)>& inSet) const {
    std::map<int, std::vector<NationalCode>> out;
    for (const auto& [key, related] : m_counts) {
        const int index = indexOf(key);
        if (index < 0 || index > limit) continue;
        std::vector<std::pair<int, NationalCode>> ranked;
        for (const auto& [code, count] : related) {
            // The negated count lets a plain ascending sort put frequent codes first: 0xB0A3 with
            // 5, 0xB0A1 with 2 and 0xB0A2 with 5 rank as 0xB0A2, 0xB0A3, 0xB0A1.
            if (inSet(code)) ranked.push_back({-count, code});
        }
        std::sort(ranked.begin(), ranked.end());
        if (ranked.size() > static_cast<size_t>(kContextCodesPerKey)) ranked.resize(kContextCodesPerKey);
        std::vector<NationalCode>& codes = out[index];
        // Two keys of one index (not in these sets) would share the entry.
        for (const auto& r : ranked) {
            if (codes.size() < static_cast<size_t>(kContextCodesPerKey)) codes.push_back(r.second);
        }
    }
    return out;
}

std::string PhraseContextFileBytes(const std::map<int, std::vector<NationalCode>>& entries, int limit) {
    // Offsets count from the start of the file. With limit 1 and two codes under index 0 only, the
    // table takes 12 bytes and holds 12, 16, 16.
    const size_t tableBytes = 4 * (static_cast<size_t>(limit) + 2);
    std::string body;
    std::string table;
    auto put32 = [&table](uint32_t v) {
        for (int k = 0; k < 4; ++k) table.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    };
    for (int i = 0; i <= limit; ++i) {
        put32(static_cast<uint32_t>(tableBytes + body.size()));
        const auto it = entries.find(i);
        // An index without codes shares its offset with the next one, so its length comes out as
        // zero.
        if (it == entries.end()) continue;
        for (NationalCode c : it->second) {
            body.push_back(static_cast<char>(c >> 8));
            body.push_back(static_cast<char>(c & 0xFF));
        }
    }
    put32(static_cast<uint32_t>(tableBytes + body.size()));
    return table + body;
}

std::string CheckPhraseContextFile(const std::string& folder, const std::string& name, int limit,
                                   const std::map<int, std::vector<NationalCode>>& entries) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    // The open below takes a bare file name, so the folder must be set first; it stays set on
    // return.
    engine::OcrSetResourcePath(path.c_str());
    engine::cjk::PhraseContextFile file;
    if (!engine::cjk::OpenPhraseContextFile(name.c_str(), "CHECK", limit, &file)) return name + " does not open";
    std::string message;
    uint8_t buffer[2 * kContextCodesPerKey + 2];
    for (int i = 0; i <= limit && message.empty(); ++i) {
        const int n = engine::cjk::CopyPhraseContextEntry(file, i, buffer, sizeof buffer);
        const auto it = entries.find(i);
        const size_t expected = it == entries.end() ? 0 : it->second.size();
        // A negative count turns into a huge size here and fails as well. Past this test n > 0
        // means that the entry exists, so the loop below may use `it`.
        if (static_cast<size_t>(n) != expected) {
            message = name + ": entry " + std::to_string(i) + " reads back with another length";
            break;
        }
        for (int k = 0; k < n; ++k) {
            const NationalCode c = static_cast<NationalCode>(buffer[2 * k] << 8 | buffer[2 * k + 1]);
            if (c != it->second[static_cast<size_t>(k)]) {
                message = name + ": entry " + std::to_string(i) + " reads back with other codes";
                break;
            }
        }
    }
    engine::cjk::ClosePhraseContextFile(&file);
    return message;
}

}  // namespace wordlists
