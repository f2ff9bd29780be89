/*
 * Feeds arbitrary bytes to the conversion, either as one of its data files or as text over
 * well-formed files. Both functions write to one shared temporary folder, load it with TST_Initial
 * and ignore what the conversions return, so they look for crashes and bad memory accesses, not
 * for wrong text. The first loads and releases the tables for each input, while the second loads
 * them once and relies on them staying loaded. The character conversion changes its text in place,
 * so it runs after the calls that read the same text.
 */
#include "language/chineseconv/fuzz/chineseconv_fuzz_targets.h"

#include <algorithm>
#include <string>
#include <vector>

#include "language/chineseconv/conversion_format.h"
#include "language/chineseconv/tst_convert.h"
#include "testkit/fuzz/fuzz_input.h"
#include "tools/chineseconv/conversion_writer.h"

namespace skl::chineseconv {
namespace {

// Well-formed files for the slots the input does not fill, made once.
const std::vector<std::string>& PartnerFiles() {
    static const std::vector<std::string> files = [] {
        namespace w = chineseconv_tools;
        const std::vector<w::WordPair> phrasesSt = {{u"中国", u"中國"}, {u"头发", u"頭髮"}, {u"计算机", u"電腦"}};
        const std::vector<w::WordPair> phrasesTs = {{u"中國", u"中国"}, {u"頭髮", u"头发"}, {u"電腦", u"计算机"}};
        const std::vector<w::WordPair> wordsSt = {{u"中国", u"中國"}, {u"发展", u"發展"}};
        const std::vector<w::WordPair> wordsTs = {{u"中國", u"中国"}, {u"發展", u"发展"}};
        w::BigramCounts counts;
        counts.AddText(u"中国人民发展计算机");
        counts.AddText(u"中國人民發展電腦");
        return std::vector<std::string>{
            w::PhraseTableBytes(phrasesSt),
            w::PhraseTableBytes(phrasesTs),
            w::WordTableBytes(wordsSt),
            w::WordTableBytes(wordsTs),
            w::SegmentDictionaryBytes({u"中國", u"中國人", u"頭髮", u"發展"}),
            w::SegmentDictionaryBytes({u"中国", u"中国人", u"头发", u"发展"}),
            w::BigramBytes(counts),
        };
    }();
    return files;
}

}  // namespace

int FuzzConversionFiles(const uint8_t* data, size_t size) {
    static const std::u16string kSentences[] = {
        u"中国人民发展计算机头发", u"中國人民發展電腦頭髮", u"abc中国123かなカナ한국", u"中", u"",
        u"发发发发发发发发发发",
    };
    fuzzkit::InputReader input(data, size);
    // The remainder folds all byte values onto the seven slots: 9 gives slot 2, ppwwbge.dat.
    const int slot = input.Byte() % 7;
    const fuzzkit::TempFolder& folder = fuzzkit::TempFolder::Shared();
    const std::vector<std::string>& partners = PartnerFiles();
    // The partners are written once; a slot the last input filled gets its
    // partner back.
    static int s_filled = -1;
    // The first call writes all seven files. After that at most two change: if the last input
    // filled slot 2 and this one fills slot 5, slot 5 gets the input and slot 2 its partner. The
    // input's slot is tested first, so it wins when both are the same.
    for (int i = 0; i < 7; ++i) {
        if (i == slot) {
            if (!folder.Write(kConversionFiles[i].name, input.Rest())) return 0;
        } else if (s_filled == -1 || i == s_filled) {
            if (!folder.Write(kConversionFiles[i].name, partners[i])) return 0;
        }
    }
    s_filled = slot;
    if (TST_Initial(folder.Path().c_str()) == 1) {
        std::vector<uint16_t> output(256);
        for (const std::u16string& sentence : kSentences) {
            std::vector<uint16_t> text(sentence.begin(), sentence.end());
            text.push_back(0);
            for (int mode = 0; mode < 2; ++mode) {
                for (int direction = 0; direction < 2; ++direction) {
                    (void)TST_Big5_GB_SentenceConvert(text.data(), output.data(), static_cast<int32_t>(output.size()),
                                                      mode, direction);
                }
            }
            if (sentence.size() >= 2 && sentence.size() <= 7) {
                uint16_t segment[16] = {};
                (void)TST_SegmentConvert(static_cast<int>(sentence.size()), text.data(), segment, 0, 0);
                (void)TST_SegmentConvert(static_cast<int>(sentence.size()), text.data(), segment, 0, 1);
            }
        }
    }
    // Runs after a refused load too, so the next input does not start with tables from this one.
    TST_Release();
    return 0;
}

int FuzzConversionText(const uint8_t* data, size_t size) {
    // The tables are loaded once, from the partners alone.
    static const bool loaded = [] {
        const fuzzkit::TempFolder& folder = fuzzkit::TempFolder::Shared();
        const std::vector<std::string>& partners = PartnerFiles();
        for (int i = 0; i < 7; ++i) {
            if (!folder.Write(kConversionFiles[i].name, partners[i])) return false;
        }
        return TST_Initial(folder.Path().c_str()) == 1;
    }();
    if (!loaded) return 0;
    fuzzkit::InputReader input(data, size);
    const uint8_t flags = input.Byte();
    const int mode = flags & 1;
    const int direction = (flags >> 1) & 1;
    std::vector<uint16_t> text;
    while (input.Remaining() >= 2 && text.size() < 4096) text.push_back(input.U16());
    // Taken before the closing zero is added, so the segments below are cut from the text alone.
    const size_t length = text.size();
    text.push_back(0);
    // Output capacities from 1 unit to several times the text (phrases may
    // grow up to 7 units from 2).
    const auto capacity = static_cast<int32_t>(1 + (length + 1) * ((flags >> 2) % 8) / 2);
    std::vector<uint16_t> output(static_cast<size_t>(capacity));
    (void)TST_Big5_GB_SentenceConvert(text.data(), output.data(), capacity, mode, direction);
    // Starts at 0, 3, 6, 9, 12, 15 and 18 give lengths 1, 4, 7, 3, 6, 2 and 5, so a long enough
    // text meets each segment length; the minimum cuts the last ones at the text's end.
    for (size_t at = 0; at < length; at += 3) {
        const int n = static_cast<int>(std::min<size_t>(1 + at % 7, length - at));
        std::vector<uint16_t> segment(text.begin() + static_cast<std::ptrdiff_t>(at),
                                      text.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(n)));
        segment.push_back(0);
        // The largest growth is a two-unit phrase becoming seven units, which with the closing
        // zero needs 8 = 2 + 6.
        std::vector<uint16_t> converted(static_cast<size_t>(n) + 6);
        (void)TST_SegmentConvert(n, segment.data(), converted.data(), mode, direction);
    }
    (void)TST_CharConvert(text.data(), static_cast<int>(length), direction);
    return 0;
}

}  // namespace skl::chineseconv
