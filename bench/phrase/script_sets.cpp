/*
 * Renders strips of synthetic phrases and measures how well the central line survives grouping
 * and, where ocrtool can read the language, how many characters are misread. A row of the script
 * table supplies the word list, letter range, faces and language codes. Words become phrases,
 * phrases become a strip with neighbouring lines plus a clean render of the central line alone,
 * and the grouping result for the first is checked against the ink of the second. The reading
 * stage works on the strip written as a BMP and compares normalised text. Fixed seeds and a
 * running strip index choose the content, so runs with equal options and inputs can be compared.
 */
#include "bench/phrase/script_sets.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "base/cc_node_tree.h"
#include "base/hd_bitmap.h"
#include "base/image/image_tools.h"
#include "base/image/packed_dib.h"
#include "bench/lineocr/edit_distance.h"
#include "bench/lineocr/timed_process.h"
#include "pagelayout/scaneye/grouping_scan_eye.h"
#include "testkit/bmp_writer.h"
#include "testkit/packed_dib.h"
#include "testkit/strip_render.h"
#include "testkit/temp_dir.h"

namespace phrase {
namespace {

using engine::CCNodeTree;
using engine::LayoutNode;

struct Script {
    const char* name;
    const char* display;
    uint16_t modeWord;          // the language's RecogModeWord
    // In both rows this is the mask's value in decimal: 0x20 is 32 and 0x1C is 28.
    const char* code;           // ocrtool's --lang
    // Compared as text in LanguageReads, so the spelling, letter case and 0x prefix have to match
    // the tool's listing exactly.
    const char* mask;           // the language's mask as `ocrtool languages` lists it
    const char* tesseractLang;  // tesseract's -l
    const char* wordList;       // hunspell word list (Debian hunspell-th, hunspell-ar)
    char32_t first, last;       // the letters words are made of
    // Also stands for right-to-left text: MakePhrases uses it to allow Arabic-Indic digits and
    // VisualText to reverse numbers. A spaced left-to-right script would need a flag of its own.
    bool spaced;                // words apart by spaces
    // Used in turn over the strips; RunScriptSet refuses the set if a single one is not found.
    std::vector<const char*> faces;
    const char* reference;  // ink from the highest mark to the lowest descender
};

// Rows are filled by position, so a new field in Script has to be added at the same place in each
// row.
const Script kScripts[] = {
    {"thai",
     "Thai",
     0x2100,
     "32",
     "0x20",
     "tha",
     "/usr/share/hunspell/th_TH.dic",
     0x0E01,
     0x0E4E,
     false,
     {"NotoSansThai-Regular.ttf", "NotoSerifThai-Regular.ttf", "Garuda.ttf", "Loma.ttf"},
     "\xe0\xb8\x9f\xe0\xb9\x89\xe0\xb8\xb2\xe0\xb8\x9b\xe0\xb8\xb9\xe0\xb9\x88\xe0\xb8\x97\xe0\xb8\xb5\xe0\xb9\x88"},
    {"arabic",
     "Arabic",
     0x1D00,
     "28",
     "0x1C",
     "ara",
     "/usr/share/hunspell/ar.dic",
     0x0621,
     0x064A,
     true,
     {"NotoNaskhArabic-Regular.ttf", "NotoSansArabic-Regular.ttf", "Amiri-Regular.ttf"},
     "\xd8\xa3\xd9\x84\xd8\xac\xd9\x8a"},
};

// Handles code points up to U+FFFF, in one to three bytes, which covers both scripts' ranges.
// U+0621 gives D8 A1 and U+0E01 gives E0 B8 81.
std::string Utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The words of a hunspell word list made only of the script's letters, 2 to
// 7 letters long.
std::vector<std::u32string> ReadWords(const Script& s) {
    std::vector<std::u32string> words;
    // A file that cannot be opened just makes the reads below fail, so the result is empty and
    // RunScriptSet reports it.
    std::ifstream in(s.wordList);
    std::string line;
    std::getline(in, line);  // the count
    while (std::getline(in, line)) {
        // Hunspell puts affix flags after a slash. Without one, find returns npos and substr keeps
        // the whole line.
        const std::u32string word = testkit::DecodeUtf8(line.substr(0, line.find('/')));
        // The length counts code points, since the line is already decoded; Thai vowel and tone
        // marks within the range count as letters too.
        if (word.size() < 2 || word.size() > 7) continue;
        if (std::all_of(word.begin(), word.end(), [&](char32_t c) { return c >= s.first && c <= s.last; })) {
            words.push_back(word);
        }
    }
    return words;
}

// Covers ASCII and Arabic-Indic digits, the two kinds MakePhrases writes.
bool IsDigit(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= 0x0660 && c <= 0x0669);
}

// Phrases of two to four words; every third one ends in a number (Arabic:
// Arabic-Indic and ASCII digits in turn).
std::vector<std::u32string> MakePhrases(const Script& s, const std::vector<std::u32string>& words, size_t count) {
    // A fixed seed with plain remainders, not a library distribution, gives the same phrases on
    // every platform. Adding or moving a draw changes the phrases after it. The word list must not
    // be empty, as its size is a divisor below.
    std::mt19937 random(7);
    std::vector<std::u32string> out;
    for (size_t i = 0; i < count; ++i) {
        std::u32string text;
        const unsigned n = 2 + random() % 3;
        for (unsigned w = 0; w < n; ++w) {
            if (w > 0 && s.spaced) text += U' ';
            text += words[random() % words.size()];
        }
        if (i % 3 == 2) {
            std::u32string number = testkit::DecodeUtf8(std::to_string(1 + random() % 999));
            // Numbers fall on i = 2, 5, 8 and so on; for Arabic, 2 and 8 get Arabic-Indic digits
            // and 5 keeps ASCII ones.
            if (s.spaced && i % 2 == 0) {
                for (char32_t& c : number) c = 0x0660 + (c - U'0');
            }
            // Added for Thai as well, although its words are joined without spaces; Normalised
            // removes it before the comparison.
            text += U' ';
            text += number;
        }
        out.push_back(text);
    }
    return out;
}

// The strip renderer shapes a line as one run of its direction and leaves
// bidirectional reordering out: in right-to-left text, numbers are given in
// the order they are seen.
std::string VisualText(const Script& s, const std::u32string& text) {
    if (!s.spaced) return Utf8(text);
    std::u32string out = text;
    // Each pass either skips a whole run of digits or moves on by one character, so the loop ends.
    // A number stored as 123 becomes 321, which a right-to-left run then shows as 123.
    for (size_t i = 0; i < out.size();) {
        size_t j = i;
        while (j < out.size() && IsDigit(out[j])) ++j;
        if (j > i) {
            std::reverse(out.begin() + static_cast<long>(i), out.begin() + static_cast<long>(j));
            i = j;
        } else {
            ++i;
        }
    }
    return Utf8(out);
}

// The boxes of the 8-connected pieces of ink (below 128) of which at least
// one pixel passes `select`.
template <class Select>
std::vector<testkit::PageBox> InkPieces(const testkit::GreyImage& grey, Select select) {
    // A flood fill from each unvisited ink pixel, scanning row by row. It uses its own stack
    // instead of recursion, so a large piece cannot exhaust the call stack.
    std::vector<testkit::PageBox> pieces;
    std::vector<uint8_t> seen(grey.pixels.size(), 0);
    std::vector<std::pair<int, int>> stack;
    for (int y0 = 0; y0 < grey.height; ++y0) {
        for (int x0 = 0; x0 < grey.width; ++x0) {
            const size_t i0 = static_cast<size_t>(y0) * grey.width + x0;
            if (seen[i0] != 0 || grey.pixels[i0] >= 128) continue;
            testkit::PageBox box{x0, y0, x0, y0};
            bool selected = false;
            seen[i0] = 1;
            stack.assign(1, {x0, y0});
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                // Once one pixel has passed, select is no longer called for this piece, so it must
                // not rely on seeing every pixel.
                selected = selected || select(x, y);
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= grey.width || ny >= grey.height) continue;
                        const size_t i = static_cast<size_t>(ny) * grey.width + nx;
                        if (seen[i] != 0 || grey.pixels[i] >= 128) continue;
                        // Marked when pushed, not when popped, so that a pixel with several ink
                        // neighbours enters the stack only once.
                        seen[i] = 1;
                        stack.emplace_back(nx, ny);
                    }
                }
            }
            if (selected) pieces.push_back(box);
        }
    }
    return pieces;
}

// The components of a strip as the scan-eye process prepares them, grouped:
// whether the central line comes out whole, and the grouping's time.
struct Grouped {
    bool whole = false;
    // Not whole only because pieces of ink too small for the preparation's
    // noise pass were left out (they never reached the grouping).
    bool noiseOnly = false;
    // Time of the Group call alone, in milliseconds; component building and noise removal are
    // outside it.
    double ms = 0;
    // What went wrong; empty on return exactly when whole is true.
    std::string why;
};

// Runs preparation and grouping on the full strip, then judges the result against `alone`, the
// same central line without its surroundings. Pixel positions are compared directly between the
// two images, so both renders must put the line in the same place.
Grouped GroupStrip(const Script& s, const testkit::Strip& strip, const testkit::GreyImage& alone) {
    Grouped result;
    std::vector<uint8_t> block = testkit::PackedDib(strip.grey, 1, 1);
    engine::BITMAPPTR record = engine::PackedDibView(reinterpret_cast<engine::PackedDib>(block.data()));
    engine::CHDBitmap bitmap(record);
    CCNodeTree tree{};
    // Once Init has succeeded, all paths must reach the Free at the end; that is why later
    // failures fill in `why` and do not return early.
    if (CCNodeTree::Init(&tree, 1000, 500) != 1) {
        result.why = "no tree";
        return result;
    }
    engine::PrepBuildComponents(&tree, &record);
    engine::PrepRemoveNoiseForMode(&tree, s.modeWord, 2, 2, &record);
    // The components the grouping is given, in node rows.
    std::vector<engine::BoxRect> given;
    // Copied after noise removal and before grouping, because Group works on this same tree. The
    // copies later tell ink the grouping lost from ink it never received.
    for (const LayoutNode* g = tree.firstGroup; g != nullptr; g = g->next) {
        for (const LayoutNode* l = g->child; l != nullptr; l = l->next) {
            for (const LayoutNode* c = l->child; c != nullptr; c = c->next) given.push_back(c->box);
        }
    }
    // The grouping is handed a pointer to this local, so it has to stay alive through the Group
    // call.
    const uint16_t modeWord = s.modeWord;
    engine::CGroupingScanEye grouping(&bitmap);
    grouping.paramsModeWord = &modeWord;
    grouping.modeValue = 16 + 2;
    grouping.languageWord = s.modeWord;
    const auto start = std::chrono::steady_clock::now();
    const bool kept = grouping.Group(&tree);
    result.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    const LayoutNode* line = kept ? tree.firstGroup->child : nullptr;
    const int H = strip.grey.height;
    // Success needs exactly one group holding exactly one line; neighbouring text kept as a second
    // line fails the strip.
    if (line == nullptr || line->next != nullptr || tree.firstGroup->next != nullptr) {
        result.why = kept ? "more than one line" : "no line";
    } else {
        // Node rows count upwards from the bottom and page rows downwards from the top, hence H -
        // 1 - row. With H = 40, a node box from top 29 to bottom 10 becomes page rows 10 to 29.
        const testkit::PageBox got{line->box.left, H - 1 - line->box.top, line->box.right, H - 1 - line->box.bottom};
        const auto inside = [&](int x, int y) {
            for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
                if (x >= c->box.left && x <= c->box.right && H - 1 - y >= c->box.bottom && H - 1 - y <= c->box.top) {
                    return true;
                }
            }
            return false;
        };
        int lost = 0, noise = 0;
        std::ostringstream lostPieces;
        // A piece counts as lost if even one of its pixels lies outside all of the line's
        // character boxes, so a partly covered letter is lost too.
        for (const testkit::PageBox& piece : InkPieces(alone, [&](int x, int y) { return !inside(x, y); })) {
            ++lost;
            // The piece's box overlaps a component that was passed to Group, so the grouping
            // itself dropped it; otherwise it had gone before.
            const bool reached = std::any_of(given.begin(), given.end(), [&](const engine::BoxRect& b) {
                return b.left <= piece.right && b.right >= piece.left && H - 1 - b.top <= piece.bottom &&
                       H - 1 - b.bottom >= piece.top;
            });
            if (!reached) ++noise;
            lostPieces << piece.width() << "x" << piece.height() << "@" << piece.left << "," << piece.top
                       << (reached ? " " : " (noise) ");
        }
        int foreign = 0;
        const testkit::PageBox& ink = strip.central;
        for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
            const int top = H - 1 - c->box.top, bottom = H - 1 - c->box.bottom;
            // One pixel of overhang is tolerated on each side: with ink starting at column 50, a
            // box starting at 49 passes and one at 48 is foreign.
            if (c->box.left < ink.left - 1 || c->box.right > ink.right + 1 || top < ink.top - 1 ||
                bottom > ink.bottom + 1) {
                ++foreign;
            }
        }
        std::ostringstream why;
        if (testkit::BoxIoU(got, strip.central) < 0.8) why << "IoU " << testkit::BoxIoU(got, strip.central) << " ";
        if (lost > 0) why << lost << " pieces of the line's ink left out (" << lostPieces.str() << ") ";
        if (foreign > 0) why << foreign << " characters reaching past the line ";
        result.why = why.str();
        // Any message written to `why` fails the strip, so purely informative text must not be
        // added there.
        result.whole = result.why.empty();
        // Every lost piece was noise and the other two tests pass. It excludes `whole`, so the two
        // counts in the report never overlap.
        result.noiseOnly = !result.whole && lost == noise && foreign == 0 && testkit::BoxIoU(got, strip.central) >= 0.8;
    }
    CCNodeTree::Free(&tree);
    return result;
}

// Whether `ocrtool languages` says the language reads.
bool LanguageReads(const SetOptions& o, const Script& s) {
    // Looks for the row whose second field is the script's mask and searches the rest of that row
    // for "reads". No output or no such row gives false, and the set is then run for grouping
    // only.
    const lineocr::ProcessResult r = lineocr::RunTimed({o.ocrtool, "languages"});
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string name, mask, state;
        fields >> name >> mask;
        std::getline(fields, state);
        if (mask == s.mask) return state.find("reads") != std::string::npos;
    }
    return false;
}

// Applied to the truth and to both readings, so spacing differences cost nothing in Thai and only
// single inner spaces count in Arabic. "ab  12 " becomes "ab 12" when spaced and "ab12" when not.
std::u32string Normalised(const Script& s, const std::string& text) {
    std::u32string out;
    for (char32_t c : testkit::DecodeUtf8(text)) {
        if (c == U' ' && (!s.spaced || out.empty() || out.back() == U' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == U' ') out.pop_back();
    return out;
}

// Sums over all strips, so the rate is weighted by length: 3 errors in 10 characters and 1 in 30
// give 4 / 40 = 10 %, not the mean of the two rates. An empty reading costs the full length of the
// truth, and extra characters can push the rate above 100 %.
struct Tally {
    size_t errors = 0, chars = 0, failures = 0, strips = 0;
    double wallMs = 0;
    void Add(const lineocr::ProcessResult& r, const std::u32string& read, const std::u32string& truth) {
        ++strips;
        chars += truth.size();
        errors += EditDistance(read, truth);
        wallMs += r.wallMs;
        // Judged by exit status alone; such a strip still adds its characters, errors and time to
        // the sums.
        if (r.exitStatus != 0) ++failures;
    }
    void Print(const char* name) const {
        std::printf("%-10s CER %6.2f %%  (%zu errors / %zu chars)  %7.1f ms per strip  %zu without text\n", name,
                    chars > 0 ? 100.0 * static_cast<double>(errors) / static_cast<double>(chars) : 0.0, errors, chars,
                    strips > 0 ? wallMs / static_cast<double>(strips) : 0.0, failures);
    }
};

// Text after the first newline stays out of the comparison; output without a newline is taken
// whole.
std::string FirstLine(const std::string& output) {
    return output.substr(0, output.find('\n'));
}

}  // namespace

bool RunScriptSet(const std::string& name, const SetOptions& o) {
    const Script* found = nullptr;
    for (const Script& s : kScripts) {
        if (name == s.name) found = &s;
    }
    if (found == nullptr) {
        std::fprintf(stderr, "phrase_bench: no set %s\n", name.c_str());
        return false;
    }
    const Script& s = *found;
    std::vector<std::filesystem::path> faces;
    for (const char* face : s.faces) {
        const auto path = testkit::FindFont(face);
        if (path.empty()) {
            std::fprintf(stderr, "%s is not installed; run scripts/install-deps\n", face);
            return false;
        }
        faces.push_back(path);
    }
    const std::vector<std::u32string> words = ReadWords(s);
    if (words.empty()) {
        std::fprintf(stderr, "no words in %s; run scripts/install-deps\n", s.wordList);
        return false;
    }
    const std::vector<std::u32string> phrases = MakePhrases(s, words, o.lines);
    const bool reads = LanguageReads(o, s);
    // The order of the tests avoids starting tesseract when ocrtool cannot read the language or
    // tesseract was turned off.
    const bool tesseract =
        reads && o.useTesseract &&
        lineocr::RunTimed({o.tesseract, "--list-langs"}).output.find(s.tesseractLang) != std::string::npos;
    testkit::TempDir temp;
    const std::filesystem::path folder = o.keep.empty() ? temp.path() : std::filesystem::path(o.keep);
    std::filesystem::create_directories(folder);

    size_t whole = 0, noiseOnly = 0, strips = 0;
    double groupMs = 0;
    Tally ours, theirs;
    // Runs on across sizes and is not reset. With 30 phrases and four faces, the first phrase uses
    // face 0 at the first size and face 30 % 4 = 2 at the second. It also keeps image names
    // distinct.
    size_t index = 0;
    for (int size : o.sizes) {
        for (size_t i = 0; i < phrases.size(); ++i, ++index) {
            const std::filesystem::path& face = faces[index % faces.size()];
            testkit::StripOptions options;
            options.pixelSize = size;
            // Cycles through 0.45, 0.50, 0.55, 0.60 and 0.65.
            options.fill = 0.45 + 0.05 * static_cast<double>(index % 5);
            // Neighbours are the next two phrases, wrapping round: phrase 29 of 30 gets phrase 0
            // above and phrase 1 below.
            options.above = VisualText(s, phrases[(i + 1) % phrases.size()]);
            options.below = VisualText(s, phrases[(i + 2) % phrases.size()]);
            options.seed = static_cast<unsigned>(index + 1);
            options.shaped = true;
            options.reference = s.reference;
            const std::string text = VisualText(s, phrases[i]);
            const testkit::Strip strip = testkit::RenderStrip(face, text, options);
            // A copy that differs only in the surroundings; text, face, size and seed stay equal,
            // as GroupStrip's position comparison requires.
            testkit::StripOptions clean = options;
            clean.neighbours = false;
            clean.rightBar = false;
            clean.specks = 0;
            const Grouped g = GroupStrip(s, strip, testkit::RenderStrip(face, text, clean).grey);
            ++strips;
            groupMs += g.ms;
            if (g.whole) ++whole;
            if (g.noiseOnly) ++noiseOnly;
            const std::filesystem::path image = folder / (std::string(s.name) + std::to_string(index) + ".bmp");
            // The image is needed only if it is to be kept or will be read by the tools below; the
            // grouping works from memory.
            if (!o.keep.empty() || reads) testkit::WriteBmp(image, strip.grey);
            if (o.verbose && !g.whole) {
                std::printf("%s (%d px, %s): %s\n", image.filename().c_str(), size, face.filename().c_str(),
                            g.why.c_str());
            }
            if (!reads) continue;
            // Taken from the phrase in its stored order, not from `text`, where Arabic numbers are
            // reversed for the renderer.
            const std::u32string truth = Normalised(s, Utf8(phrases[i]));
            const lineocr::ProcessResult r =
                lineocr::RunTimed({o.ocrtool, "phrase", image.string(), "--lang", s.code, "--resources", o.resources});
            const std::u32string ourText = Normalised(s, FirstLine(r.output));
            ours.Add(r, ourText, truth);
            std::u32string theirText;
            if (tesseract) {
                // Page segmentation mode 7 treats the image as a single text line, and the
                // environment setting holds tesseract to one thread.
                const lineocr::ProcessResult t =
                    lineocr::RunTimed({o.tesseract, image.string(), "stdout", "-l", s.tesseractLang, "--psm", "7"},
                                      {"OMP_THREAD_LIMIT=1"});
                theirText = Normalised(s, FirstLine(t.output));
                theirs.Add(t, theirText, truth);
            }
            if (o.verbose && (ourText != truth || (tesseract && theirText != truth))) {
                std::printf("%s (%d px, %s)\n  truth:     %s\n  ocrtool:   %s\n", image.filename().c_str(), size,
                            face.filename().c_str(), Utf8(truth).c_str(), Utf8(ourText).c_str());
                if (tesseract) std::printf("  tesseract: %s\n", Utf8(theirText).c_str());
            }
        }
    }
    std::printf("%s: %zu strips (%zu phrases x %zu sizes), faces", s.name, strips, phrases.size(), o.sizes.size());
    for (const auto& f : faces) std::printf(" %s", f.filename().c_str());
    std::printf("\n");
    std::printf("grouping   central line whole in %zu of %zu strips (%.1f %%)  %7.3f ms per strip\n", whole, strips,
                strips > 0 ? 100.0 * static_cast<double>(whole) / static_cast<double>(strips) : 0.0,
                strips > 0 ? groupMs / static_cast<double>(strips) : 0.0);
    std::printf("           %zu more lose only dots or marks that the preparation's noise pass removed\n", noiseOnly);
    if (!reads) {
        std::printf("CER        the %s module is not built (ocrtool languages): no CER rows\n", s.display);
    } else {
        ours.Print("ocrtool");
        if (tesseract) {
            theirs.Print("tesseract");
        } else if (o.useTesseract) {
            std::printf("tesseract  no %s data (tesseract --list-langs)\n", s.tesseractLang);
        }
    }
    // True means that the set ran, whatever the grouping and reading results were.
    return true;
}

}  // namespace phrase
