// Writes the seven data files of the Simplified/Traditional conversion from
// Debian's opencc:
//   ppgbe.dat, ppwwgbe.dat  Simplified words to Traditional (phrase, word table)
//   ppbge.dat, ppwwbge.dat  Traditional words to Simplified
//   phgbk30.dat, phbig30.dat the Simplified and Traditional word lists that
//                           segment the text
//   bigram.dat              character and pair counts
//
// The words are the keys and values of opencc's phrase dictionaries
// (STPhrases, TSPhrases), kept when they are 2-7 CJK units; each word's
// conversion is what `opencc` itself makes of it (s2t.json / t2s.json), so a
// word converts exactly as opencc converts it.
//
// The bigram counts are taken over the Traditional form of every word of
// those dictionaries, each counted once. The bigram model decides a
// character with several Traditional forms from its converted neighbours;
// opencc's phrase lists are made of just the contexts that decide those
// characters, so they are the corpus that best covers the choices the model
// has to make.
//
// usage: chineseconv_builder OUTPUT_DIR OPENCC_DICT OPENCC OPENCC_DATA_DIR
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "conversion_writer.h"
#include "language/chineseconv/conversion_format.h"
#include "opencc_text.h"

namespace {

using chineseconv_tools::WordPair;

bool IsCjkWord(const std::u32string& w, size_t maxLength) {
    if (w.size() < 2 || w.size() > maxLength) return false;
    for (char32_t c : w) {
        if (c > 0xFFFF || !skl::chineseconv::IsCjkUnit(static_cast<uint16_t>(c))) return false;
    }
    return true;
}

std::u16string ToU16(const std::u32string& s) {
    std::u16string out;
    for (char32_t c : s) {
        if (c > 0xFFFF) return {};
        out.push_back(static_cast<char16_t>(c));
    }
    return out;
}

// What `opencc -c config` makes of each word (one per line).
bool ConvertWithOpencc(const std::string& opencc, const std::string& config, const std::string& tempDir,
                       const std::vector<std::u32string>& words, std::vector<std::u32string>* converted) {
    const std::string in = tempDir + "/words-" + config + ".txt";
    const std::string out = tempDir + "/converted-" + config + ".txt";
    {
        std::ofstream f(in);
        for (const auto& w : words) f << tools::ToUtf8(w) << "\n";
    }
    if (!tools::RunProgram({opencc, "-c", config, "-i", in, "-o", out})) return false;
    std::ifstream f(out);
    std::string line;
    while (std::getline(f, line)) converted->push_back(tools::FromUtf8(line));
    std::remove(in.c_str());
    std::remove(out.c_str());
    return converted->size() == words.size();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: chineseconv_builder OUTPUT_DIR OPENCC_DICT OPENCC OPENCC_DATA_DIR\n";
        return 2;
    }
    const std::string outDir = argv[1], openccDict = argv[2], opencc = argv[3], dataDir = argv[4];
    std::vector<tools::OpenccEntry> st, ts;
    if (!tools::ReadOpenccDictionary(openccDict, dataDir + "/STPhrases.ocd2", outDir, &st) ||
        !tools::ReadOpenccDictionary(openccDict, dataDir + "/TSPhrases.ocd2", outDir, &ts)) {
        std::cerr << "chineseconv_builder: cannot read opencc's phrase tables\n";
        return 1;
    }
    const size_t longest = skl::chineseconv::kMaxSegmentLength;
    std::set<std::u32string> simplifiedSet, traditionalSet;
    for (const auto& e : st) {
        if (IsCjkWord(e.key, longest)) simplifiedSet.insert(e.key);
        if (IsCjkWord(e.values[0], longest)) traditionalSet.insert(e.values[0]);
    }
    for (const auto& e : ts) {
        if (IsCjkWord(e.key, longest)) traditionalSet.insert(e.key);
        if (IsCjkWord(e.values[0], longest)) simplifiedSet.insert(e.values[0]);
    }
    const std::vector<std::u32string> simplified(simplifiedSet.begin(), simplifiedSet.end());
    const std::vector<std::u32string> traditional(traditionalSet.begin(), traditionalSet.end());
    std::vector<std::u32string> toTraditional, toSimplified;
    if (!ConvertWithOpencc(opencc, "s2t.json", outDir, simplified, &toTraditional) ||
        !ConvertWithOpencc(opencc, "t2s.json", outDir, traditional, &toSimplified)) {
        std::cerr << "chineseconv_builder: opencc failed\n";
        return 1;
    }

    std::vector<WordPair> pairs[2];
    std::vector<std::u16string> words[2];
    std::set<std::u16string> corpus;
    for (size_t i = 0; i < simplified.size(); ++i) {
        pairs[skl::chineseconv::kToTraditional].push_back({ToU16(simplified[i]), ToU16(toTraditional[i])});
        words[skl::chineseconv::kToTraditional].push_back(ToU16(simplified[i]));
        corpus.insert(ToU16(toTraditional[i]));
    }
    for (size_t i = 0; i < traditional.size(); ++i) {
        pairs[skl::chineseconv::kToSimplified].push_back({ToU16(traditional[i]), ToU16(toSimplified[i])});
        words[skl::chineseconv::kToSimplified].push_back(ToU16(traditional[i]));
        corpus.insert(ToU16(traditional[i]));
    }
    chineseconv_tools::BigramCounts counts;
    for (const auto& text : corpus) counts.AddText(text);

    const std::string folder = outDir + "/";
    using namespace chineseconv_tools;
    const bool ok = WriteFile(folder + "ppgbe.dat", PhraseTableBytes(pairs[0])) &&
                    WriteFile(folder + "ppwwgbe.dat", WordTableBytes(pairs[0])) &&
                    WriteFile(folder + "ppbge.dat", PhraseTableBytes(pairs[1])) &&
                    WriteFile(folder + "ppwwbge.dat", WordTableBytes(pairs[1])) &&
                    WriteFile(folder + "phgbk30.dat", SegmentDictionaryBytes(words[0])) &&
                    WriteFile(folder + "phbig30.dat", SegmentDictionaryBytes(words[1])) &&
                    WriteFile(folder + "bigram.dat", BigramBytes(counts));
    if (!ok) {
        std::cerr << "chineseconv_builder: cannot write into " << outDir << "\n";
        return 1;
    }
    std::cerr << "chineseconv_builder: " << simplified.size() << " Simplified and " << traditional.size()
              << " Traditional words\n";
    return 0;
}
