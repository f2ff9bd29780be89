/*
 * Prepares two independent things for the fuzz targets: a temporary folder of small word lists,
 * and bottom-up pictures cut from the fuzz input. The folder is filled on the first request, and
 * later requests return the same path. A picture takes its row length from the shared padding
 * rule, starts out white and is then overwritten row by row until the input runs out.
 */
#include "api/fuzz/fuzz_pictures.h"

#include <string>

#include "tools/wordlists/word_list_writer.h"

namespace engine::fuzzpictures {

const char* LanguageFolder() {
    // A function-local static is initialised once, even with several threads, and keeps the
    // returned pointer valid after the call.
    static const std::string folder = [] {
        const fuzzkit::TempFolder& temp = fuzzkit::TempFolder::Shared();
        wordlists::WordList8 english;
        for (const char* word : {"quick", "brown", "foxes", "fox",     "jump", "jumps",  "the", "line", "read", "over",
                                 "lazy",  "dog",   "Send",  "letters", "to",   "London", "in",  "May",  "a",    "is"})
            english.Add(word, 1);
        for (size_t n = 2; n <= 25; ++n) english.Add(std::string(n, 'q'), 8);
        temp.Write("dict_eng.dat", english.EnglishBytes());
        temp.Write("dicteng.dat", english.ClassedBytes());
        for (const int16_t code : {6, 7}) {
            wordlists::WordList8 list(wordlists::LongestWordOfCode(code));
            for (const char16_t* word :
                 {u"Très", u"bien", u"merci", u"Grüße", u"aus", u"München", u"le", u"la", u"der", u"die", u"Straße"}) {
                std::string encoded;
                // A word that the code cannot encode is left out of that list, not treated as an
                // error.
                if (wordlists::EncodeWord8(word, code, &encoded)) list.Add(encoded);
            }
            temp.Write(code == 6 ? "dict_fr.dat" : "dict_ger.dat", list.PlainBytes());
            if (code == 7) temp.Write("rootword_ger.dat", list.PlainBytes());
        }
        return temp.Path();
    }();
    return folder.c_str();
}

size_t RowBytes(int width, int bitCount) {
    // Rounds up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 units,
    // so 12 bytes.
    return ((static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32) * 4;
}

std::vector<uint8_t> PictureRows(fuzzkit::InputReader* input, int width, int height, int bitCount) {
    const size_t stride = RowBytes(width, bitCount);
    // Only the bytes that hold pixels are taken from the input, 9 of the 12 in that case; the
    // padding stays 0xFF.
    const size_t used = (static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 7) / 8;
    std::vector<uint8_t> rows(stride * static_cast<size_t>(height), 0xFF);
    for (int y = 0; y < height && input->Remaining() > 0; ++y) {
        const std::string_view row = input->Take(used);
        uint8_t* out = rows.data() + stride * static_cast<size_t>(height - 1 - y);
        for (size_t i = 0; i < row.size(); ++i) out[i] = static_cast<uint8_t>(row[i]);
    }
    return rows;
}

}  // namespace engine::fuzzpictures
