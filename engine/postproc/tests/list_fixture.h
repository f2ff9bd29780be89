#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "opencc_text.h"
#include "postproc/phrase/phrase_dictionary.h"
#include "postproc/wordlists/word_lists.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

// A temporary engine data folder holding small word lists, and the release
// of everything the engine mapped when a test ends.
class ListFolder {
public:
    ListFolder() { Release(); }
    ~ListFolder() { Release(); }

    static void Release() {
        engine::DictFreeAll();
        engine::FreePhraseDictionary(&engine::EnginePhraseDictionary());
    }

    std::string folder() const { return m_dir.path().string() + "/"; }

    // An 8-bit list of UTF-8 words converted to the code page of `code`,
    // plain or (codes 0-5, or `english`) with word classes.
    void WriteList(const std::string& name, int16_t code, std::initializer_list<const char*> words,
                   uint16_t mask = wordlists::kOtherWord, bool english = false) const {
        WriteMasked(name, code, ToMasked(words, mask), english || (code >= 0 && code <= 5));
    }
    void WriteMasked(const std::string& name, int16_t code, const std::vector<std::pair<std::string, uint16_t>>& words,
                     bool english) const {
        wordlists::WordList8 list;
        for (const auto& [w, m] : words) {
            std::string e;
            if (wordlists::EncodeWord8(wordlists::FromUtf8(w), code, &e)) list.Add(e, m);
        }
        m_dir.write(name, english ? list.EnglishBytes() : list.PlainBytes());
    }
    void WriteWide(const std::string& name, std::initializer_list<const char*> words) const {
        std::vector<std::u16string> list;
        for (const char* w : words) {
            std::u16string e;
            if (wordlists::EncodeWide(wordlists::FromUtf8(w), &e)) list.push_back(e);
        }
        m_dir.write(name, wordlists::WideBytes(list));
    }
    void WriteBytes(const std::string& name, const std::string& bytes) const { m_dir.write(name, bytes); }

private:
    static std::vector<std::pair<std::string, uint16_t>> ToMasked(std::initializer_list<const char*> words,
                                                                  uint16_t mask) {
        std::vector<std::pair<std::string, uint16_t>> out;
        for (const char* w : words) out.emplace_back(w, mask);
        return out;
    }

    testkit::TempDir m_dir;
};

// UTF-16 of a UTF-8 literal, zero-terminated in the string's buffer.
inline std::u16string U(const char* utf8) {
    return wordlists::FromUtf8(utf8);
}
inline const uint16_t* P(const std::u16string& s) {
    return reinterpret_cast<const uint16_t*>(s.c_str());
}
inline std::string Utf8(const uint16_t* s) {
    std::u32string units;
    for (; *s != 0; ++s) units.push_back(*s);
    return tools::ToUtf8(units);
}
