// Writes the seed inputs of the fuzz targets from files the project's own
// writers make: `fuzz_seed_writer SOURCE_ROOT` fills each target's corpus
// folder with small well-formed inputs (names "seed-*"; other files there,
// the regression cases of past findings, are left alone).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/bitmap_record.h"
#include "base/jpeg_io.h"
#include "phonelink/protocol/protocol_message_data_factory.h"
#include "testkit/text_render.h"
#include "tools/chineseconv/conversion_writer.h"
#include "tools/wordlists/word_list_writer.h"

#ifdef SKL_SEEDS_WITH_QT
#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QVariant>

#include "language/dictionary/language_preference.h"
#endif

namespace {

namespace fs = std::filesystem;
using skl::protocol::ByteData;
using Factory = skl::protocol::SKLProtocolMessageDataFactory;

fs::path g_root;
int g_written = 0;

// Overwrites an earlier seed of the same name, so a second run replaces the seeds. Within one run
// a name must be used once per folder, or the later seed takes the earlier one's place.
void Put(const std::string& folder, const std::string& name, const std::string& bytes) {
    const fs::path dir = g_root / folder;
    fs::create_directories(dir);
    std::ofstream out(dir / ("seed-" + name), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ++g_written;
}

std::string Bytes(const ByteData& data) {
    return std::string(data.begin(), data.end());
}

// Low byte first, and bits above the lowest 16 are dropped: 0x1234 gives 34 12.
void U16(std::string* out, uint32_t v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8 & 0xFF));
}

void U32(std::string* out, uint32_t v) {
    U16(out, v & 0xFFFF);
    U16(out, v >> 16);
}

// High byte first, unlike U16 and U32: 32265 is 0x7E09 and gives 00 00 7E 09.
void U32Be(std::string* out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out->push_back(static_cast<char>(v >> (8 * i)));
}

// A BMP file: bits per pixel 1, 4, 8, 16, 24 or 32, a grey palette up to 8
// bits, rows of a simple pattern; a negative height is stored top-down.
std::string Bmp(int width, int height, int bits) {
    // Only the row count loses its sign. The header below keeps the negative height, so -3 is
    // stored as FD FF FF FF and three rows follow.
    const int rows = height < 0 ? -height : height;
    const uint32_t colours = bits <= 8 ? 1u << bits : 0;
    // Rows fill whole 32-bit words: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 = 4
    // words make 16 bytes, one more than the pixels need.
    const uint32_t stride = ((static_cast<uint32_t>(width) * bits + 31) / 32) * 4;
    const uint32_t offset = 14 + 40 + 4 * colours;
    std::string out = "BM";
    U32(&out, offset + stride * rows);
    U32(&out, 0);
    U32(&out, offset);
    U32(&out, 40);
    U32(&out, static_cast<uint32_t>(width));
    U32(&out, static_cast<uint32_t>(height));
    U16(&out, 1);
    U16(&out, static_cast<uint32_t>(bits));
    U32(&out, 0);
    U32(&out, stride * rows);
    U32(&out, 2835);
    U32(&out, 2835);
    U32(&out, colours);
    U32(&out, 0);
    for (uint32_t i = 0; i < colours; ++i) {
        // Spreads the entries evenly from black to white: 16 colours go up in steps of 255 / 15 =
        // 17, two colours are 0 and 255.
        const auto v = static_cast<char>(colours == 1 ? 0 : i * 255 / (colours - 1));
        out += std::string{v, v, v, 0};
    }
    // The pattern runs through the padding bytes as well, so they are not zeroed. Rows come in
    // file order for either sign of the height.
    for (int y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < stride; ++x) out.push_back(static_cast<char>((x * 37 + y * 11) & 0xFF));
    }
    return out;
}

std::string Jpeg(int width, int height, int bits) {
    engine::BITMAPPTR record;
    if (!engine::BitmapCreate(&record, width, height, bits, 2835, 2835)) return {};
    const uint64_t stride = engine::BitmapStride(width, bits);
    // height has to be positive here: it is converted to an unsigned 64-bit number, so a negative
    // one would make the loop run far past the bitmap.
    for (uint64_t i = 0; i < stride * height; ++i) record.bits[i] = static_cast<uint8_t>((i * 7) & 0xFF);
    std::vector<uint8_t> out(65536);
    const size_t n = engine::JpegWriteMemory(&record, out.data(), out.size());
    std::free(record.header);
    return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

void ImageSeeds() {
    Put("engine/base/image/fuzz/corpus/bmp_file", "1bit.bmp", Bmp(19, 5, 1));
    Put("engine/base/image/fuzz/corpus/bmp_file", "4bit.bmp", Bmp(7, 3, 4));
    Put("engine/base/image/fuzz/corpus/bmp_file", "8bit.bmp", Bmp(9, 4, 8));
    Put("engine/base/image/fuzz/corpus/bmp_file", "16bit.bmp", Bmp(3, 3, 16));
    Put("engine/base/image/fuzz/corpus/bmp_file", "24bit.bmp", Bmp(5, 2, 24));
    Put("engine/base/image/fuzz/corpus/bmp_file", "32bit-topdown.bmp", Bmp(2, -3, 32));
    Put("engine/base/image/fuzz/corpus/jpeg", "grey.jpg", Jpeg(16, 8, 8));
    Put("engine/base/image/fuzz/corpus/jpeg", "colour.jpg", Jpeg(9, 7, 24));
    // A small file whose header declares 16000 x 16000 pixels.
    std::string large = Jpeg(16, 8, 8);
    // Looks for the baseline frame header, marker FF C0, after the two bytes that start the file.
    // Behind the marker stand a 2-byte length and 1 byte of precision, so the height is at i + 5
    // and i + 6 and the width at i + 7 and i + 8; the loop bound keeps all of them inside the
    // string.
    for (size_t i = 2; i + 9 < large.size(); ++i) {
        if (static_cast<uint8_t>(large[i]) == 0xFF && static_cast<uint8_t>(large[i + 1]) == 0xC0) {
            // JPEG stores both sizes high byte first: 16000 is 0x3E80, so 3E goes before 80. The
            // compressed data still holds 16 x 8 pixels.
            large[i + 5] = large[i + 7] = static_cast<char>(16000 >> 8);
            large[i + 6] = large[i + 8] = static_cast<char>(16000 & 0xFF);
            break;
        }
    }
    Put("engine/base/image/fuzz/corpus/jpeg", "declares-16000x16000.jpg", large);
}

void CodeTableSeeds() {
    // [file][length][bytes repeated to the length], each table at its size.
    const uint32_t sizes[] = {4 * 18526, 4 * 8178, 2 * 20034, 2 * 7332, 2 * 18526, 2 * 8178};
    const char* names[] = {"big5", "gb", "sjis", "ksc", "big5-gb", "gb-big5"};
    // The index ties sizes and names together and is also the input's first byte, so an entry
    // added to one array needs its partner in the other and a higher loop bound.
    for (int kind = 0; kind < 6; ++kind) {
        std::string input(1, static_cast<char>(kind));
        U32(&input, sizes[kind]);
        for (int i = 0; i < 64; ++i) U16(&input, 0x4E00 + i * 5);
        Put("engine/base/image/fuzz/corpus/code_table", names[kind], input);
        std::string shortFile(1, static_cast<char>(kind));
        // A table cut short: half its full size less 2 bytes, for sjis 40068 / 2 - 2 = 20032. The
        // pattern to repeat is just the two letters.
        U32(&shortFile, sizes[kind] / 2 - 2);
        Put("engine/base/image/fuzz/corpus/code_table", std::string(names[kind]) + "-short", shortFile + "ab");
    }
}

wordlists::WordList8 SampleWords() {
    // The second argument of Add comes from the low three bits of the first letter and lies
    // between 1 and 8: 'a' is 0x61 and gives 1 + 1 = 2. Words with the same first letter therefore
    // share the number.
    wordlists::WordList8 list;
    for (const char* word : {"a", "an", "apple", "Berlin", "boxes", "cat", "dogs", "kind", "unkind", "word", "zebra",
                             "quick", "brown", "foxes", "jumped", "interesting", "Haus", "straat"})
        list.Add(word, static_cast<uint16_t>(1 + (word[0] & 7)));
    return list;
}

void WordListSeeds() {
    const wordlists::WordList8 list = SampleWords();
    const std::vector<std::u16string> wide = {u"ab", u"\u0627\u0644", u"\u0e01\u0e02\u0e03", u"vi\u1ec7t",
                                              u"\uac00\ub098"};
    // Codes in order: English, French, German, Russian, Arabic, Vietnamese, Thai.
    Put("engine/postproc/fuzz/corpus/word_list", "english", std::string(1, '\0') + list.EnglishBytes());
    // The leading byte is the position in the list above, counted from 0; 5, Vietnamese, has no
    // seed of its own. French, German and Russian share the same PlainBytes list and differ in
    // this byte alone.
    Put("engine/postproc/fuzz/corpus/word_list", "french", std::string(1, '\1') + list.PlainBytes());
    Put("engine/postproc/fuzz/corpus/word_list", "german", std::string(1, '\2') + list.PlainBytes());
    Put("engine/postproc/fuzz/corpus/word_list", "russian", std::string(1, '\3') + list.PlainBytes());
    Put("engine/postproc/fuzz/corpus/word_list", "arabic", std::string(1, '\4') + wordlists::WideBytes(wide));
    Put("engine/postproc/fuzz/corpus/word_list", "thai", std::string(1, '\6') + wordlists::WideBytes(wide));
    Put("engine/postproc/fuzz/corpus/root_word_list", "plain", std::string(1, '\0') + list.PlainBytes());
    Put("engine/postproc/fuzz/corpus/root_word_list", "wide", std::string(1, '\1') + wordlists::WideBytes(wide));
    for (int kind = 0; kind < 3; ++kind)
        Put("engine/modules/fuzz/corpus/module_word_list", "english-" + std::to_string(kind),
            std::string(1, static_cast<char>(kind)) + list.EnglishBytes());

    // Phrase files in the short form: N, k, k offsets, the records.
    for (int kind = 0; kind < 4; ++kind) {
        std::string input(1, static_cast<char>(kind));
        U32Be(&input, 32265);
        input += std::string{0, 4};  // k = 4 (little-endian)
        // Each offset closes one run and opens the next, counted in bytes from the first record.
        // Records take 3 bytes, so 0 to 6 holds two, 6 to 6 is an empty run and 6 to 9 holds one;
        // a change to the records has to be carried into these numbers.
        for (const uint32_t offset : {0u, 6u, 6u, 9u}) U32Be(&input, offset);
        // Runs of U+3041 (two phrases) and U+3043 (one).
        for (const uint16_t c : {0x3042, 0x4E00, 0x3044}) {
            // A record is a 2 and then one character, high byte first: U+3042 gives 02 30 42.
            input.push_back(2);
            input.push_back(static_cast<char>(c >> 8));
            input.push_back(static_cast<char>(c & 0xFF));
        }
        Put("engine/postproc/fuzz/corpus/phrase_dictionary", "phrases-" + std::to_string(kind), input);
    }
    Put("engine/postproc/fuzz/corpus/phrase_dictionary", "korean-grammar",
        std::string(1, '\4') + wordlists::WideBytes(wide));
    Put("engine/postproc/fuzz/corpus/phrase_dictionary", "korean-root",
        std::string(1, '\5') + wordlists::WideBytes(wide));
}

void ConversionSeeds() {
    namespace w = chineseconv_tools;
    // Each pair has the simplified form first. Slots 0 and 1 get the same table, as do 2 and 3, so
    // those seeds differ only in their slot byte.
    const std::vector<w::WordPair> phrases = {{u"中国", u"中國"}, {u"头发", u"頭髮"}, {u"计算机", u"電腦"}};
    const std::vector<w::WordPair> words = {{u"中国", u"中國"}, {u"发展", u"發展"}};
    w::BigramCounts counts;
    counts.AddText(u"中国人民发展");
    const std::string files[7] = {
        w::PhraseTableBytes(phrases),
        w::PhraseTableBytes(phrases),
        w::WordTableBytes(words),
        w::WordTableBytes(words),
        "",
        "",
        w::BigramBytes(counts),
    };
    const char* names[7] = {"ppbge", "ppgbe", "ppwwbge", "ppwwgbe", "phbig30", "phgbk30", "bigram"};
    for (int slot = 0; slot < 7; ++slot) {
        std::string file = files[slot];
        if (slot == 4 || slot == 5) {
            // A segmentation dictionary whose offset table stops after the
            // first characters: short, and still well formed.
            U32Be(&file, 4);
            // Four offsets bound three runs: the first covers bytes 0 to 5, the others are empty.
            // The record below takes just these 5 bytes, a 4 and then U+3042 and U+3043, high byte
            // first.
            for (const uint32_t offset : {0u, 5u, 5u, 5u}) U32Be(&file, offset);
            file += std::string{4, 0x30, 0x42, 0x30, 0x43};
        }
        Put("language/chineseconv/fuzz/corpus/conversion_files", names[slot],
            std::string(1, static_cast<char>(slot)) + file);
    }
}

// Draws one pixel row of an EAN-13 symbol as characters, '1' for a bar and '0' for a space. digits
// must hold 13 decimal digits, check digit included, because each is used directly as a table
// index and no check digit is worked out here. The row has 10 + 3 + 42 + 5 + 42 + 3 + 10 = 115
// modules, each repeated moduleWidth times.
std::string Ean13Row(const std::string& digits, int moduleWidth) {
    static const char* kL[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                               "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char* kParity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                    "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    // The G form of a digit is its L form read backwards and inverted: 0 is 0001101, backwards
    // 1011000, inverted 0100111.
    auto g = [](const char* l) {
        std::string r;
        for (int i = 6; i >= 0; --i) r.push_back(l[i] == '0' ? '1' : '0');
        return r;
    };
    // The right half inverts the L form without turning it round, so 0 becomes 1110010.
    auto r = [](const char* l) {
        std::string out;
        for (int i = 0; i < 7; ++i) out.push_back(l[i] == '0' ? '1' : '0');
        return out;
    };
    std::string modules = std::string(10, '0') + "101";
    // The first digit has no bars of its own; it selects which of the next six use the L or the G
    // form. For 5 the pattern is LGGLLG, so in 5901234123457 the digits 9, 0, 1, 2, 3, 4 are drawn
    // as L, G, G, L, L, G.
    const char* parity = kParity[digits[0] - '0'];
    for (int i = 1; i <= 6; ++i)
        modules += parity[i - 1] == 'L' ? std::string(kL[digits[i] - '0']) : g(kL[digits[i] - '0']);
    modules += "01010";
    for (int i = 7; i <= 12; ++i) modules += r(kL[digits[i] - '0']);
    modules += "101" + std::string(10, '0');
    std::string pixels;
    for (const char m : modules) pixels += std::string(static_cast<size_t>(moduleWidth), m);
    return pixels;
}

void BarcodeSeeds() {
    // [flags: 1 bit, rows copied][width][height][all symbologies][one row]
    const std::string row = Ean13Row("5901234123457", 2);
    const int width = static_cast<int>(row.size());
    std::string oneBit(1, '\x04');
    U16(&oneBit, static_cast<uint32_t>(width - 1));
    oneBit.push_back(23);
    U16(&oneBit, 0);
    // The palette (black, white) is the reader's; 1 is white here, so bars
    // are clear bits.
    for (int x = 0; x < width; x += 8) {
        // The leftmost pixel takes the highest bit. The 115 modules of 2 pixels make 230 pixels
        // and need 29 bytes; the last byte holds 6 pixels and leaves its two low bits clear.
        uint8_t byte = 0;
        for (int b = 0; b < 8 && x + b < width; ++b)
            if (row[static_cast<size_t>(x + b)] == '0') byte = static_cast<uint8_t>(byte | (0x80 >> b));
        oneBit.push_back(static_cast<char>(byte));
    }
    Put("engine/barcode/fuzz/corpus/barcode", "ean13-1bit", oneBit);
    std::string grey(1, '\x05');
    U16(&grey, static_cast<uint32_t>(width - 1));
    grey.push_back(15);
    U16(&grey, 0);
    for (const char m : row) grey.push_back(m == '1' ? '\x10' : '\xF0');
    Put("engine/barcode/fuzz/corpus/barcode", "ean13-8bit", grey);
}

// Units go low byte first, with neither a length nor an end mark, so the text has to be the last
// field of an input.
void U16Text(std::string* out, const std::u16string& text) {
    for (const char16_t unit : text) U16(out, unit);
}

// One line of text rendered small enough for the recognition targets.
testkit::RenderedText Rendered(const fs::path& font, const char* text, int pixelSize, int margin) {
    testkit::RenderOptions options;
    options.pixelSize = pixelSize;
    options.margin = margin;
    return testkit::RenderText(font, text, options);
}

// 1-bit rows as the engine's pixel calls read them: set bits white.
std::string WhiteSetRows(const testkit::BitImage& bits) {
    // A BitImage has its ink as set bits, so each byte is inverted. The unused bits at a row's end
    // are inverted with the rest.
    std::string rows(bits.bits.begin(), bits.bits.end());
    for (char& byte : rows) byte = static_cast<char>(~byte);
    return rows;
}

std::string GreyRows(const testkit::GreyImage& grey) {
    return std::string(grey.pixels.begin(), grey.pixels.end());
}

void RecognitionSeeds() {
    // Without the font this function writes nothing and returns, and the run goes on with the
    // other seeds.
    const fs::path font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) {
        std::fprintf(stderr, "DejaVuSans.ttf missing: no recognition seeds\n");
        return;
    }
    // Each module's line pipeline: [module, 1 bit][width - 8][height - 8][rows, set bits black]
    const char* lines[4] = {"the fox", "to London", "Tr\xC3\xA8s bien",
                            "Gr\xC3\xBC\xC3\x9F"
                            "e"};
    // In step with lines, whose index is the module byte of the input. The German word above is
    // split into two literals, because an e right after \x9F would be read as another hex digit.
    const char* names[4] = {"english", "english2", "french", "german"};
    for (int module = 0; module < 4; ++module) {
        const testkit::BitImage bits = Rendered(font, lines[module], 15, 3).bits;
        if (bits.width > 103 || bits.height > 39) {
            std::fprintf(stderr, "line seed '%s' too large (%d x %d)\n", lines[module], bits.width, bits.height);
            continue;
        }
        std::string input(1, static_cast<char>(module));
        // The size check above keeps these two bytes at no more than 103 - 8 = 95 and 39 - 8 = 31,
        // which leaves bit 7 of the height free for the flag set below.
        input.push_back(static_cast<char>(bits.width - 8));
        input.push_back(static_cast<char>(bits.height - 8));
        input.append(bits.bits.begin(), bits.bits.end());
        Put("engine/api/fuzz/corpus/line_pipeline", names[module], input);
        // English and French read as candidates too (bit 7 of the height byte).
        if (module == 0 || module == 2) {
            input[2] = static_cast<char>(input[2] | 0x80);
            Put("engine/api/fuzz/corpus/line_pipeline", std::string(names[module]) + "-candidates", input);
        }
    }

    // Whole pages: [depth, rotation, order, language][width - 8][height - 8][units][rows]
    {
        const testkit::RenderedText text = Rendered(font, "the fox", 14, 3);
        const testkit::BitImage& bits = text.bits;
        // The height checked is that of one line; stacked twice it is at most 70, stored as 62.
        if (bits.width <= 71 && bits.height <= 35) {
            // Two copies of the line, one under the other.
            std::string rows = WhiteSetRows(bits);
            std::string page(1, '\0');
            page.push_back(static_cast<char>(bits.width - 8));
            page.push_back(static_cast<char>(2 * bits.height - 8));
            page.push_back('\0');
            Put("engine/api/fuzz/corpus/page_reading", "english-1bit", page + rows + rows);
            std::string grey(1, static_cast<char>(0x01 | 0x10 | 0x40));
            grey.push_back(static_cast<char>(text.grey.width - 8));
            grey.push_back(static_cast<char>(text.grey.height - 8));
            grey.push_back(static_cast<char>(64));
            Put("engine/api/fuzz/corpus/page_reading", "english-8bit-topdown-progress", grey + GreyRows(text.grey));
        }
        const testkit::RenderedText french = Rendered(font, "Tr\xC3\xA8s", 14, 3);
        if (french.grey.width <= 71) {
            std::string page(1, static_cast<char>(0x02 | 0x04 | 0x20 | 0x40 | 0x80));
            page.push_back(static_cast<char>(french.grey.width - 8));
            page.push_back(static_cast<char>(french.grey.height - 8));
            page.push_back('\0');
            std::string rows;
            // A pixel of 24 bits is its grey value three times over, so each row takes 3 * width
            // bytes with no padding.
            for (const uint8_t v : french.grey.pixels) rows += std::string(3, static_cast<char>(v));
            Put("engine/api/fuzz/corpus/page_reading", "french-24bit-turned", page + rows);
        }
    }

    // The point and region calls: [call][depth][language][width - 8][height - 8]
    // [five coordinates][angle][capacity][doubling][rows]
    const testkit::RenderedText phrase = Rendered(font, "quick fox", 15, 3);
    const testkit::BitImage& bits = phrase.bits;
    if (bits.width > 135 || bits.height > 47) {
        std::fprintf(stderr, "phrase seed too large (%d x %d)\n", bits.width, bits.height);
    } else {
        const int w = bits.width, h = bits.height;
        const int midY = h / 2;
        struct PhraseSeed {
            const char* name;
            int call;
            int depth;  // index: 1, 8, 16, 24, 32 bits
            int coordinates[5];
            uint16_t angle;
            uint16_t capacity;
            uint8_t doubling;
            char language = 0;  // 0 English, 1 the second English module, 2 French, 3 German
        };
        // A row that leaves out language gets 0, English. The region seeds end at w - 1 and h - 1,
        // the last column and row, so they cover the whole picture whatever size the font renders
        // to.
        const PhraseSeed seeds[] = {
            {"point", 0, 0, {w / 4, midY, -1, 0, 0}, 0, 256, 2},
            {"point-autoscale", 1, 1, {3 * w / 4, midY, -2, 0, 0}, 0, 256, 0},
            {"between-points", 2, 0, {2, midY, w - 3, midY, 0}, 0, 512, 0},
            {"region", 3, 0, {0, 0, w - 1, h - 1, 0}, 0, 512, 0},
            {"region-candidates", 4, 0, {0, 0, w - 1, h - 1, 0}, 0, 64, 0},
            {"snapshot-phrase", 5, 0, {w / 4, midY, -2, 0, 0}, 0, 256, 2},
            {"snapshot-region-turned", 6, 0, {0, 0, w - 1, h - 1, 0}, 2, 512, 1},
            {"snapshot-span", 7, 0, {2, midY, w - 3, midY, 0}, 0, 512, 0},
            {"single-phrase", 8, 0, {0, 0, 0, 0, 4096}, 0, 256, 1},
            {"single-phrase-bmp", 9, 0, {0, 0, 0, 0, 4096}, 0, 256, 1},
            {"region-french", 3, 1, {0, 0, w - 1, h - 1, 0}, 0, 512, 0, 2},
            {"single-phrase-german", 8, 1, {0, 0, 0, 0, 4096}, 0, 256, 1, 3},
            {"between-points-english2", 2, 0, {2, midY, w - 3, midY, 0}, 0, 512, 0, 1},
        };
        for (const PhraseSeed& seed : seeds) {
            std::string input{static_cast<char>(seed.call), static_cast<char>(seed.depth), seed.language,
                              static_cast<char>(w - 8), static_cast<char>(h - 8)};
            // Negative values are stored as 16-bit two's complement, low byte first: -1 gives FF
            // FF and -2 gives FE FF.
            for (const int v : seed.coordinates) U16(&input, static_cast<uint32_t>(v) & 0xFFFF);
            U16(&input, seed.angle);
            U16(&input, seed.capacity);
            input.push_back(static_cast<char>(seed.doubling));
            // The table uses depth indexes 0 and 1 only. A row with another index would still get
            // 8-bit grey bytes here, so it needs its own encoding first.
            input += seed.depth == 0 ? WhiteSetRows(bits) : GreyRows(phrase.grey);
            Put("engine/api/fuzz/corpus/phrase_calls", seed.name, input);
        }
    }
}

void WordServiceSeeds() {
    // [language][most predictions][capacity][word]: English, German, Russian, Thai.
    const struct {
        const char* name;
        // These numbers differ from the codes of the word list seeds: Russian is 5 here and 3
        // there, Thai 8 here and 6 there.
        int language;
        std::u16string word;
    } words[] = {{"english", 0, u"apples"},
                 {"german", 2, u"H\u00e4user"},
                 {"russian", 5, u"\u0434\u043e\u043c\u0430"},
                 {"thai", 8, u"\u0e20\u0e32"},
                 {"english-prefix", 0, u"ap"}};
    for (const auto& w : words) {
        // Three header bytes, then the word up to the end of the input. 200 is beyond a signed
        // char, so the braces would reject it without the cast.
        std::string input{static_cast<char>(w.language), 10, static_cast<char>(200)};
        U16Text(&input, w.word);
        Put("engine/api/fuzz/corpus/word_forms", w.name, input);
    }
    // StarDict entries: [count - 1][offset, size of each][the .dict]
    const std::string dict = "the first letter\nan indefinite article\nround fruit of a tree\nunit of language";
    std::string entries(1, '\3');
    for (const auto& [offset, length] : {std::pair{0, 16}, {17, 22}, {40, 21}, {62, 16}}) {
        U16(&entries, static_cast<uint32_t>(offset));
        U16(&entries, static_cast<uint32_t>(length));
    }
    Put("engine/api/fuzz/corpus/stardict_entries", "four-words", entries + dict);
    // The converter: [mode, direction, capacity][text]
    const struct {
        const char* name;
        uint8_t flags;
        std::u16string text;
    } texts[] = {{"simplified-phrases", 0x0C, u"\u4e2d\u56fd\u4eba\u6c11\u53d1\u5c55\u8ba1\u7b97\u673a\u5934\u53d1"},
                 {"traditional-words", 0x0F, u"\u4e2d\u570b\u4eba\u6c11\u767c\u5c55\u96fb\u8166"},
                 {"mixed-short-output", 0x04, u"abc\u4e2d\u56fd123\u304b\u306a\ud55c\uad6d"}};
    for (const auto& t : texts) {
        std::string input(1, static_cast<char>(t.flags));
        U16Text(&input, t.text);
        Put("language/chineseconv/fuzz/corpus/conversion_text", t.name, input);
    }
}

// The texts the application reads from web services and its own files.
void ServiceSeeds() {
    // Two JSON objects, one to a line: the first has an empty result list and the transcript is in
    // the second, so a reader that stops after the first finds no text.
    const char* google =
        "{\"result\":[]}\n{\"result\":[{\"alternative\":[{\"transcript\":\"hello world\","
        "\"confidence\":0.9}],\"final\":true}],\"result_index\":0}\n";
    // The first byte tells which kind of text follows: 0 and 1 are the two services' replies, 2 a
    // token and 3 the keys file.
    Put("app/voice/fuzz/corpus/speech_replies", "google-reply", std::string(1, '\0') + google);
    Put("app/voice/fuzz/corpus/speech_replies", "baidu-reply",
        std::string(1, '\1') + "{\"err_no\":0,\"err_msg\":\"success.\",\"result\":[\"\xE4\xBD\xA0\xE5\xA5\xBD\"]}");
    Put("app/voice/fuzz/corpus/speech_replies", "baidu-token",
        std::string(1, '\2') + "{\"access_token\":\"24.abc\",\"expires_in\":2592000}");
    Put("app/voice/fuzz/corpus/speech_replies", "keys-file",
        std::string(1, '\3') +
            "[google]\norigin=https://www.google.com\napiKeys=key1, key2\n[baidu]\nclientIds=id1\n"
            "clientSecrets=secret1\n[ffmpeg]\ndownloadAddress=https://example.invalid/ffmpeg\n");
    std::string feed;
    // Both feeds offer a version above this 100, namely 101 and 200. What sets the second apart is
    // its file URL.
    U32(&feed, 100);
    Put("app/fuzz/corpus/update_feed", "newer",
        feed + "{\"version\": 101, \"url\": \"https://example.invalid/s.deb\"}");
    Put("app/fuzz/corpus/update_feed", "not-http", feed + "{\"version\": 200, \"url\": \"file:///etc/passwd\"}");
    Put("language/dictionary/fuzz/corpus/dictionary_pages", "google-spans",
        std::string(1, '\0') +
            "<div><span title=\"cat\">chat</span> <span title=\"dog\">chien &amp; "
            "loup<br>x</span></div>");
    Put("language/dictionary/fuzz/corpus/dictionary_pages", "google-result-box",
        std::string(1, '\0') + "<span id=result_box class=short_text><span>bonjour</span></span>");
    Put("language/dictionary/fuzz/corpus/dictionary_pages", "yahoo-japanese",
        std::string(1, '\1') + "<html><!-- DSm1 --><b>cat</b> \xE7\x8C\xAB<!-- /DSm1 --></html>");
    Put("language/dictionary/fuzz/corpus/dictionary_pages", "yahoo-arabic",
        std::string(1, '\2') + "<!-- DSm1 -->x<!-- /DSm1 -->");
    Put("language/dictionary/fuzz/corpus/dictionary_pages", "yahoo-taiwanese",
        std::string(1, '\3') + "<div class=\"pos_button\">n.</div><div class=\"explanation\">\xE8\xB2\x93</div>");
}

// A voice transfer as the phone runs it: [event][identifier pick][fields]
void VoiceTransferSeeds() {
    std::string run;
    // Braces list the bytes themselves, so zeros stay in the string. Parentheses would mean
    // something else for two numbers: std::string(9, 1) is nine characters of value 1.
    run += std::string{0, 0, 1};  // request: one file
    U32(&run, 10);
    run += std::string{1, 0};  // file information
    const std::string path = "/phone/notes/memo 1.wav";
    // The length takes one byte, so a path here can have at most 255 bytes; this one has 23.
    run.push_back(static_cast<char>(path.size()));
    run += path;
    U32(&run, 10);
    U32(&run, 2);  // two segments
    for (int segment = 0; segment < 2; ++segment) {
        run += std::string{2, 0};
        U16(&run, static_cast<uint32_t>(segment));
        U16(&run, 5);
        run += segment == 0 ? "RIFF-" : "data.";
    }
    Put("phonelink/fuzz/corpus/voice_transfer", "two-segments", run);
    // Dropped after the first segment, resumed, the caches unwritable, then
    // a segment of no file and a cancel.
    std::string resumed = run.substr(0, run.size() - 11);
    // The 11 bytes cut off above are the whole second segment: 2 for event and pick, 2 for the
    // index, 2 for the length and 5 of data. A change to that layout or data changes this number.
    resumed += std::string{3, 0, 4, 0};
    resumed += std::string{9, 1};
    resumed += std::string{2, 0};
    U16(&resumed, 1);
    U16(&resumed, 3);
    resumed += "end";
    // The last two bytes start a segment with identifier pick 2, which no file information in this
    // run has used.
    resumed += std::string{9, 0, 2, 2};
    U16(&resumed, 7);
    U16(&resumed, 1);
    resumed += "x";
    resumed += std::string{8, 0};
    Put("phonelink/fuzz/corpus/voice_transfer", "resumed-and-refused", resumed);
    // A file that claims some 2^63 segments, one segment of it, then another
    // file: the first one's segments are cleared away at once.
    std::string absurd{1, 0, 1, 'a'};
    U32(&absurd, 10);
    U32(&absurd, 0x80000001u);
    absurd += std::string{2, 0};
    U16(&absurd, 0);
    U16(&absurd, 2);
    absurd += "ab";
    // The second file has pick 1 and a one-byte path, so it is a different file from the first,
    // which used pick 0 and has had one segment of its many.
    absurd += std::string{1, 1, 1, 'b'};
    U32(&absurd, 10);
    U32(&absurd, 1);
    absurd += std::string{8, 0};
    Put("phonelink/fuzz/corpus/voice_transfer", "absurd-segment-count", absurd);
}

void ProtocolSeeds() {
    const std::vector<skl::protocol::StrokePoint> points = {{{1, 2}, {0, 0}}, {{3, 5}, {2, 3}}, {{8, 13}, {5, 8}}};
    // The packages come from the program's own message factory, so a change of the wire format
    // reaches the seeds on the next run. The three file messages share one identifier and so
    // concern one file.
    const std::vector<std::pair<std::string, ByteData>> packages = {
        {"connect", Factory::messageDataWithConnectStatus(1)},
        {"text", Factory::messageDataWithOriginalString_originalStringCategoryType("héllo 文字", 4)},
        {"media", Factory::messageDataWithMediaCommandAction(3)},
        {"laser", Factory::messageDataWithPresentLaserPoint({0.25, 0.75})},
        {"screen", Factory::messageDataWithPresentScreenSize({1280, 800})},
        {"pen", Factory::messageDataWithPenWidth_penColor(3, skl::protocol::ProtocolColor{1, 0, 0, 1})},
        {"stroke-begin", Factory::messageDataWithStrokeBeginPoint({10, 20})},
        {"stroke-move", Factory::messageDataWithStrokeMovePointArray(points)},
        {"stroke-end", Factory::messageDataWithStrokeEndPointArray(points)},
        {"command", Factory::messageDataWithQXCommandString_fontStyle_inRect("cmd", 1, {1, 2, 3, 4})},
        {"link", Factory::messageDataWithSharedLinkString_cloudType("https://example.invalid/x", 1)},
        {"wifi", Factory::messageDataWithWifiSSID_sourceIP_port_password("net", "192.168.1.2", 1111, "pw")},
        {"status", Factory::messageDataWithStatusNotification_content(2, 1)},
        {"file-count", Factory::messageDataWithNumberOfFile_totalSize_fileUse_fileGuid(
                           1, 10, 1, "01234567-89ab-cdef-0123-456789abcdef")},
        {"file-info", Factory::messageDataWithFilePath_fileSize_totalSegment_fileGuid(
                          "/a/b.wav", 10, 1, "01234567-89ab-cdef-0123-456789abcdef")},
        {"file-segment", Factory::messageDataWithFileUse_language_segmentIndex_content_fileGuid(
                             1, 2, 0, ByteData{1, 2, 3, 4, 5}, "01234567-89ab-cdef-0123-456789abcdef")},
    };
    std::string tcp(1, '\x11');
    std::string dongle(1, '\x2A');
    // Each package becomes a seed of its own and also goes into the streams, in list order after
    // one leading byte. The dongle stream takes only those under 300 bytes and puts seven FF bytes
    // after each, while the tcp stream has them back to back.
    for (const auto& [name, package] : packages) {
        Put("phonelink/protocol/fuzz/corpus/protocol_package", name, Bytes(package));
        tcp += Bytes(package);
        if (package.size() < 300) dongle += Bytes(package) + std::string(7, '\xFF');
    }
    Put("phonelink/protocol/fuzz/corpus/tcp_framing", "stream", tcp);
    Put("phonelink/protocol/fuzz/corpus/dongle_framing", "reports", dongle);
}

#ifdef SKL_SEEDS_WITH_QT
std::string Settings(const QMap<QString, QVariant>& map) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Fixing the stream version before the first write keeps the format the same when a newer Qt
    // builds the tool.
    out.setVersion(QDataStream::Qt_6_4);
    out << quint32(0x534B4C53) << quint32(1) << map;
    return bytes.toStdString();
}

void QtSeeds() {
    QMap<QString, QVariant> map;
    // The qint64 matters: a plain 42 would be stored as an int variant, which has another type.
    map.insert(QStringLiteral("number"), qint64(42));
    map.insert(QStringLiteral("text"), QStringLiteral("Grüße"));
    map.insert(QStringLiteral("data"), QByteArray("\x01\x02\x03", 3));
    map.insert(QStringLiteral("flag"), true);
    map.insert(QStringLiteral("real"), 2.5);
    map.insert(QStringLiteral("list"), QVariantList{1, QStringLiteral("two"), QVariantList{3.0}});
    map.insert(QStringLiteral("map"), QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), QStringList{"x"}}});
    map.insert(QStringLiteral("date"), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
    // The same clock time as above but 3600 seconds ahead of UTC, so the instant is 06:08:09 UTC.
    map.insert(QStringLiteral("offset"), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::OffsetFromUTC, 3600));
    Put("foundation/settings/fuzz/corpus/typed_settings", "values", Settings(map));
    Put("foundation/settings/fuzz/corpus/typed_settings", "empty-map", Settings({}));

    skl::dictionary::QXLanguagePreference languages;
    languages.setEngineType(2);
    languages.setFromLanguage_ofEngineType(QStringLiteral("en"), 2);
    languages.setToLanguage_ofEngineType(QStringLiteral("zh-TW"), 2);
    // Engine type 3 gets a source language and no target, unlike type 2, which has both.
    languages.setFromLanguage_ofEngineType(QStringLiteral("ja"), 3);
    Put("language/dictionary/fuzz/corpus/preference_record", "languages", "\0" + languages.archive().toStdString());
    skl::dictionary::QXSpecialDictionaryPreference dictionaries;
    dictionaries.dictionaryModelArray().append({QStringLiteral("Finnish"), QStringLiteral("fin-eng")});
    dictionaries.dictionaryModelArray().append({QStringLiteral("Mine"), QStringLiteral("mine")});
    dictionaries.setCurrentDictionaryID(QStringLiteral("mine"));
    Put("language/dictionary/fuzz/corpus/preference_record", "dictionaries",
        "\x01" + dictionaries.archive().toStdString());
}
#endif

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seed_writer SOURCE_ROOT\n");
        return 2;
    }
    // Has to come before the seed functions, which write below g_root. Their order among
    // themselves does not matter, as each builds its seeds from its own data.
    g_root = argv[1];
    ImageSeeds();
    CodeTableSeeds();
    WordListSeeds();
    ConversionSeeds();
    BarcodeSeeds();
    RecognitionSeeds();
    WordServiceSeeds();
    ServiceSeeds();
    VoiceTransferSeeds();
    ProtocolSeeds();
#ifdef SKL_SEEDS_WITH_QT
    QtSeeds();
#endif
    // Seeds left out because of a missing font or a line too large lower this count but do not
    // change the exit code.
    std::printf("wrote %d seeds\n", g_written);
    return 0;
}
