#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "postproc/stardict/stardict.h"
#include "testkit/temp_dir.h"

// A StarDict dictionary written at test time: the .idx (UTF-8 headwords, then
// the big-endian offset and size of each definition) and the .dict, and the
// engine's sorted index made from them.
class StarDictFolder {
public:
    ~StarDictFolder() { engine::StarDictCloseMapping(); }

    static std::string IdxBytes(const std::vector<std::pair<std::string, std::string>>& entries,
                                std::string* dict = nullptr) {
        std::string idx;
        std::string definitions;
        for (const auto& [word, definition] : entries) {
            idx += word;
            idx.push_back('\0');
            AppendBe(&idx, static_cast<uint32_t>(definitions.size()));
            AppendBe(&idx, static_cast<uint32_t>(definition.size()));
            definitions += definition;
        }
        if (dict != nullptr) *dict = definitions;
        return idx;
    }

    // Writes words.idx and words.dict, sorts the index into words.sidx and
    // returns the sort's status.
    int Write(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string dict;
        m_dir.write("words.idx", IdxBytes(entries, &dict));
        m_dir.write("words.dict", dict);
        return engine::StarDictSortIdxFile(path("words.idx").c_str(), path("words.sidx").c_str());
    }
    // Words whose definition is the word itself.
    int WriteWords(const std::vector<std::string>& words) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& w : words) entries.emplace_back(w, w);
        return Write(entries);
    }
    int Open() { return engine::StarDictOpenMapping(path("words.sidx").c_str(), path("words.dict").c_str()); }

    std::string path(const std::string& name) const { return (m_dir.path() / name).string(); }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void write(const std::string& name, const std::string& bytes) const { m_dir.write(name, bytes); }

    static void AppendBe(std::string* s, uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s->push_back(static_cast<char>(v >> shift));
    }

private:
    testkit::TempDir m_dir;
};
