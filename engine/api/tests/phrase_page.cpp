/*
 * Builds test pages and decodes what the phrase calls return. A page is drawn line by line onto
 * white paper while the ink boxes of its words are gathered from the glyph boxes, so a test can
 * point at a word and compare the box it gets back. The same lines feed the word list written to
 * the resource folder. A drawn page is then packed into a bitmap block for the calls, and the
 * 16-bit units they write are turned back into boxes and UTF-8 text.
 */
#include "phrase_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "base/bitmap_record.h"
#include "base/utf8_convert.h"
#include "testkit/packed_dib.h"
#include "word_list_writer.h"

namespace phrase_test {
namespace {

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

}  // namespace

TextPage RenderPage(const std::filesystem::path& font, const std::vector<std::string>& lines, int pixelSize,
                    int blankBelow) {
    testkit::RenderOptions options;
    options.pixelSize = pixelSize;
    options.margin = 0;
    std::vector<testkit::RenderedText> rendered;
    int width = 0;
    // The page width depends on the widest line, so the lines are all rendered before the page is
    // allocated.
    for (const std::string& line : lines) {
        rendered.push_back(testkit::RenderText(font, line, options));
        width = std::max(width, rendered.back().grey.width);
    }
    // Integer arithmetic rounds the pitch down: at 36 pixels it is 648 / 10 = 64, and two lines
    // give a page 72 + 128 = 200 rows high.
    const int margin = pixelSize, pitch = pixelSize * 18 / 10;
    TextPage page;
    page.grey.width = width + 2 * margin;
    page.grey.height = margin * 2 + pitch * static_cast<int>(lines.size()) + blankBelow;
    page.grey.pixels.assign(static_cast<size_t>(page.grey.width) * page.grey.height, 255);
    for (size_t i = 0; i < lines.size(); ++i) {
        const testkit::GreyImage& g = rendered[i].grey;
        const int x0 = margin, y0 = margin + pitch * static_cast<int>(i);
        // Rows are cut off at the foot of the page; columns need no check, as the page is wider
        // than its widest line.
        for (int y = 0; y < g.height && y0 + y < page.grey.height; ++y) {
            for (int x = 0; x < g.width; ++x) {
                page.grey.pixels[static_cast<size_t>(y0 + y) * page.grey.width + x0 + x] = g.at(x, y);
            }
        }
        // Words and their boxes: the code points between spaces.
        std::vector<WordOnPage> words;
        testkit::PageBox lineBox;
        WordOnPage current;
        // A word without text is dropped, so leading or repeated spaces add no entries.
        auto close = [&] {
            if (!current.text.empty()) words.push_back(current);
            current = WordOnPage();
        };
        const std::vector<std::string> texts = Words(lines[i]);
        size_t wordIndex = 0;
        for (const testkit::InkBox& b : rendered[i].boxes) {
            if (b.ch == U' ') {
                close();
                continue;
            }
            // The first glyph after a space takes the next split word, which keeps the text in
            // UTF-8 while the boxes go by code point.
            if (current.text.empty() && wordIndex < texts.size()) current.text = texts[wordIndex++];
            if (b.empty()) continue;
            const testkit::PageBox pb{b.left + x0, b.top + y0, b.right + x0, b.bottom + y0};
            auto grow = [&](testkit::PageBox* box) {
                // An empty box is replaced, not merged, so its initial coordinates never enter the
                // minimum and maximum.
                if (box->empty()) {
                    *box = pb;
                    return;
                }
                box->left = std::min(box->left, pb.left);
                box->top = std::min(box->top, pb.top);
                box->right = std::max(box->right, pb.right);
                box->bottom = std::max(box->bottom, pb.bottom);
            };
            grow(&current.box);
            grow(&lineBox);
        }
        // The last word has no space after it to close it.
        close();
        page.lines.push_back(words);
        page.lineBoxes.push_back(lineBox);
    }
    return page;
}

void WriteEnglishWords(const testkit::TempDir& dir, const std::vector<std::string>& lines) {
    wordlists::WordList8 list;
    std::vector<std::string> seen;
    for (const std::string& line : lines) {
        for (std::string word : Words(line)) {
            std::transform(word.begin(), word.end(), word.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            word.erase(std::remove_if(word.begin(), word.end(), [](char c) { return c == ',' || c == '.'; }),
                       word.end());
            if (std::find(seen.begin(), seen.end(), word) != seen.end()) continue;
            seen.push_back(word);
            // "state-of-the-art" is listed whole, then as state, of, the and art.
            list.Add(word, 1);
            // The parts of a hyphenated word are words too.
            std::istringstream parts(word);
            for (std::string part; std::getline(parts, part, '-');) {
                if (part != word && !part.empty() && std::find(seen.begin(), seen.end(), part) == seen.end()) {
                    seen.push_back(part);
                    list.Add(part, 1);
                }
            }
        }
    }
    dir.write("dict_eng.dat", list.EnglishBytes());
}

// A record is four box units, the text, 0 and 0xFFFF; 0xFFFE in place of a box ends the list.
// "cat" thus takes 4 + 3 + 2 = 9 units. A malformed record is left out and those before it are
// returned.
std::vector<PhraseRecordOut> ReadRecords(const uint16_t* units, int32_t capacity) {
    std::vector<PhraseRecordOut> records;
    int32_t at = 0;
    while (at < capacity && units[at] != 0xFFFE) {
        PhraseRecordOut r;
        if (at + 4 >= capacity) {
            ADD_FAILURE() << "a record's box runs past the buffer";
            return records;
        }
        for (int k = 0; k < 4; ++k) r.box[k] = units[at + k];
        at += 4;
        while (at < capacity && units[at] != 0) {
            uint8_t bytes[3];
            const int n = engine::EncodeUtf8Unit(bytes, units[at++]);
            r.text.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
        }
        // Also catches text that ran to the end of the buffer without a 0.
        if (at + 1 >= capacity || units[at + 1] != 0xFFFF) {
            ADD_FAILURE() << "a record is not closed with 0 and 0xFFFF";
            return records;
        }
        at += 2;
        records.push_back(r);
    }
    EXPECT_LT(at, capacity) << "the list end lies inside the buffer";
    return records;
}

const uint8_t* PackedPage::pixels() const {
    return block.data() + engine::kBitmapHeaderSize + 4 * engine::BitmapColours(bitCount);
}

PackedPage Pack(const testkit::GreyImage& grey, int bitCount) {
    PackedPage page;
    page.block = testkit::PackedDib(grey, bitCount, 1);
    page.width = grey.width;
    page.height = grey.height;
    page.bitCount = bitCount;
    return page;
}

testkit::GreyImage Defocus(const testkit::GreyImage& grey) {
    testkit::GreyImage blurred = grey;
    const int w = blurred.width, h = blurred.height;
    for (int pass = 0; pass < 3; ++pass) {
        // Each pass reads a copy, so pixels already blurred do not feed their neighbours.
        const testkit::GreyImage from = blurred;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        sum += (dx == 0 ? 3 : 1) * (dy == 0 ? 3 : 1) *
                               from.at(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1));
                // The weights are 9 in the centre, 3 beside it and 1 at the corners, 25 in all;
                // adding 12 rounds to nearest. A lone black pixel on white becomes (16 * 255 + 12)
                // / 25 = 163 after one pass.
                blurred.pixels[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>((sum + 12) / 25);
            }
    }
    return blurred;
}

}  // namespace phrase_test
