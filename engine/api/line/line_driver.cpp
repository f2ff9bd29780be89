/*
 * Reads one text line and writes it as 16-bit text or as candidate records. The entry functions
 * check their arguments and meet in RecogLineTo, which decodes the mode, has ReadWorkLine read a
 * copy of the line held in a temporary group of the same tree, post-processes and writes that
 * copy, then releases its group. The line's flow and the rotation in the options decide whether
 * characters are written in reverse. RecogLineCJK reaches the recogniser for codes 1 to 4 through
 * a shared pointer that has to be set first.
 */
#include "api/line/line_driver.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "api/language_resources.h"
#include "api/line/cjk_line_dispatch.h"
#include "api/line/mixed_latin.h"
#include "api/line/module_line.h"
#include "base/code_table.h"
#include "base/engine_status.h"
#include "base/node_ops.h"
#include "base/ocr_cancel.h"
#include "postproc/linepost/line_postprocess.h"

namespace engine {
namespace {

constexpr uint16_t kClassFlagsCjk = kClassCjkTraditional | kClassCjkSimplified;

// The constant null is in place before any dynamic initialiser runs, so a recogniser installed
// from another file at start-up is not overwritten.
CjkLineRecognizerFn g_cjkRecognizer = nullptr;

// Reads the line on a work copy with the path the options choose. The copy
// is returned in *copy (null when it could not be made); 1 when read.
int ReadWorkLine(LayoutTree* tree, LayoutNode* line, const RecogModeOptions& options, BITMAPPTR image,
                 LayoutNode** copy) {
    const int16_t code = options.language;
    *copy = MakeWorkLine(tree, line);
    if (*copy == nullptr) return 0;
    // Tested before the CJK flags, because a mixed line may carry those flags too and would
    // otherwise take the plain CJK path.
    if ((options.classFlags & kClassMixedLatin) != 0 && code >= 1 && code <= 4)
        return RecogLineMixed(tree, options, *copy, image);
    if ((options.classFlags & kClassFlagsCjk) != 0) return RecogLineCJK(tree, options, *copy, code, image);
    return RecogLineByLangModule(options, tree, *copy, options.classFlags, image);
}

void ReleaseWorkLine(LayoutTree* tree, LayoutNode* copy) {
    // Releases the whole parent group, so this must get a copy from MakeWorkLine; a line of the
    // page would take its neighbours with it.
    if (copy != nullptr && copy->parent != nullptr) LayoutTree::ReleaseGroup(tree, copy->parent);
}

}  // namespace

// Counts from 0 across group borders: with three lines in the first group, n = 3 is the first line
// of the next. Work copies live in the same tree, so look an index up before making one.
LayoutNode* FindLineByIndex(LayoutTree* tree, int32_t n) {
    if (tree == nullptr || n < 0) return nullptr;
    int32_t index = 0;
    for (LayoutNode* group = tree->firstGroup; group != nullptr; group = group->next) {
        for (LayoutNode* line = group->child; line != nullptr; line = line->next) {
            if (index == n) return line;
            ++index;
        }
    }
    return nullptr;
}

LayoutNode* MakeWorkLine(LayoutTree* tree, LayoutNode* line) {
    if (tree == nullptr || line == nullptr) return nullptr;
    LayoutNode* group = LayoutTree::InsertGroup(tree, nullptr, tree->firstGroup, line->box, 0);
    if (group == nullptr) return nullptr;
    group->mark = line->parent != nullptr ? line->parent->mark : 0;
    LayoutNode* copy = LayoutTree::InsertLine(tree, group, nullptr, group->child, line->box, 0);
    if (copy == nullptr) {
        // Without this the empty group would stay behind in the tree.
        LayoutTree::ReleaseGroup(tree, group);
        return nullptr;
    }
    LayoutTree::CopyLine(tree, copy, line);
    return copy;
}

int16_t LineCharRotation(const RecogModeOptions& options, const LayoutNode* line) {
    const uint16_t flow = NodeFlowOrient(line);
    if (flow == kFlowVertical) return 3;
    if (flow == kFlowHorizontal) {
        if (options.rotation == 1) return 0;
        if (options.rotation == 3) return 2;
    }
    return options.rotation;
}

bool LineReadsReversed(const RecogModeOptions& options, const LayoutNode* line) {
    const uint16_t flow = NodeFlowOrient(line);
    if (flow == kFlowHorizontal) return options.rotation == 2 || options.rotation == 3;
    if (flow == kFlowVertical) return options.rotation == 1 || options.rotation == 2;
    return false;
}

// The two codes mirror each other: with a bit common to outputSet and classFlags code 1 gives 16
// and code 2 gives 32, without one they swap.
int16_t LineConversionForm(const RecogModeOptions& options) {
    const int16_t code = options.language;
    if (code != 1 && code != 2) return 0;
    const bool shared = (static_cast<uint16_t>(options.outputSet) & options.classFlags) != 0;
    if (code == 1) return shared ? 16 : 32;
    return shared ? 32 : 16;
}

// Returns the former pointer so that a caller can put it back. Null is accepted and makes
// RecogLineCJK fail for codes 1 to 4.
CjkLineRecognizerFn SetCjkLineRecognizer(CjkLineRecognizerFn fn) {
    CjkLineRecognizerFn before = g_cjkRecognizer;
    g_cjkRecognizer = fn;
    return before;
}

// Null means that nothing is missing; otherwise the result names the first absent module. A
// recogniser other than the engine's own is taken to read all four CJK codes.
const char* MissingLineModule(int16_t code) {
    // The CJK codes are read by the CJK line recogniser alone.
    if (code >= 1 && code <= 4) {
        // The engine's own recogniser reads only the codes it has modules for.
        if (g_cjkRecognizer != nullptr && (g_cjkRecognizer != RecognizeCjkLine || CjkLineCodeReadable(code)))
            return nullptr;
        return code <= 2 ? "Chinese" : code == 3 ? "Japanese" : "Korean";
    }
    // Indexed by the family value, so the order here must follow the family enumeration.
    static constexpr const char* kFamilyNames[kLanguageFamilyCount] = {
        "English", "West European",  "Turkish", "Russian",    "Central European",
        "Greek",   "second English", "Arabic",  "Vietnamese", "Thai",
    };
    FamilyOpen families[2];
    const int count = FamiliesForLanguage(code, families);
    for (int i = 0; i < count; ++i) {
        const LanguageModuleOps* ops = InstalledLanguageModule(families[i].family);
        if (ops == nullptr || ops->recognizeLine == nullptr) return kFamilyNames[static_cast<int>(families[i].family)];
    }
    return nullptr;
}

int RecogLineCJK(LayoutTree* tree, const RecogModeOptions& options, LayoutNode* line, int16_t code, BITMAPPTR image) {
    if (line == nullptr) return 0;
    LayoutTree::SortChildrenByX(line, 1);
    const int16_t flow = static_cast<int16_t>(NodeFlowOrient(line));
    // A code outside 1 to 4 skips the recogniser, but the line is still marked as read, merged and
    // reported as 1.
    if (code >= 1 && code <= 4) {
        if (g_cjkRecognizer == nullptr) return 0;
        if (g_cjkRecognizer(tree, line, options, code, options.rotation, flow, image) == 0) return 0;
    }
    line->state = kLineReadByCjk;
    MergeTouchingLetterPairs(tree, line, options.rotation, flow);
    return 1;
}

int WriteLineBytes(LayoutNode* line, const RecogModeOptions& options, uint8_t* bytes, int32_t limit) {
    if (line == nullptr || bytes == nullptr || limit < 1) return 0;
    if (LineReadsReversed(options, line)) LayoutTree::SortChildrenByX(line, 0);
    int32_t count = 0;
    for (LayoutNode* c = line->child; c != nullptr; c = c->next) {
        const uint16_t code = c->cand.codes[0];
        // Low byte first, and the high byte is written when it is not 0: 0x0627 gives 27 06, while
        // 0x0041 gives the single byte 41.
        const uint8_t parts[2] = {static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8)};
        for (int part = 0; part < (parts[1] != 0 ? 2 : 1); ++part) {
            if (count >= limit - 1) {
                // Full: the last written byte (if any) ends the string.
                bytes[count > 0 ? count - 1 : 0] = 0;
                return 0;
            }
            bytes[count++] = parts[part];
        }
        // A string that ends exactly at the last free place is also reported as full. With limit
        // 4, two bytes succeed and three fail, so the limit must exceed the data by two.
        if (count >= limit - 1 && c->next == nullptr) {
            bytes[count - 1] = 0;
            return 0;
        }
    }
    bytes[count] = 0;
    return 1;
}

// A character without candidates also has count 0, so the box of -1 is what tells the end record
// apart.
void WriteCandidateEnd(CharCandidate* record) {
    record->left = record->top = record->right = record->bottom = -1;
    record->count = 0;
}

int WriteLineCandidates(LayoutNode* line, const BITMAPPTR& image, const RecogModeOptions& options,
                        CharCandidate* records, int32_t capacity) {
    if (records == nullptr || capacity < 1) return 0;
    if (line == nullptr) {
        WriteCandidateEnd(records);
        return 0;
    }
    if (LineReadsReversed(options, line)) LayoutTree::SortChildrenByX(line, 0);
    const int16_t form = LineConversionForm(options);
    const int32_t width = PageWidth(image);
    const int32_t height = PageHeight(image);
    const bool vertical = NodeFlowOrient(line) == kFlowVertical;
    int32_t count = 0;
    for (LayoutNode* c = line->child; c != nullptr; c = c->next) {
        if (count >= capacity - 1) {
            // Full: the end record goes over the last written record.
            WriteCandidateEnd(&records[count > 0 ? count - 1 : 0]);
            return 0;
        }
        CharCandidate& r = records[count];
        std::memset(&r, 0, sizeof r);
        r.count = c->cand.count;
        const int n = c->cand.count < kMaxCandidates ? c->cand.count : kMaxCandidates;
        for (int i = 0; i < n; ++i) r.codes[i] = CodeToUnicode(c->cand.codes[i], options.language, form);
        BoxRect box = c->box;
        if (vertical) RotateBoxRightAngle(&box, 1, static_cast<int16_t>(height), static_cast<int16_t>(width));
        r.left = box.left;
        r.right = box.right;
        // Boxes have y growing upward while records count down from the top: on a page 100 high, a
        // top of 90 becomes 9 and a bottom of 70 becomes 29.
        r.top = height - 1 - box.top;
        r.bottom = height - 1 - box.bottom;
        ++count;
        if (count >= capacity - 1 && c->next == nullptr) {
            WriteCandidateEnd(&records[count - 1]);
            return 0;
        }
    }
    WriteCandidateEnd(&records[count]);
    return 1;
}

namespace {

constexpr uint16_t kSpaceCode = 32;
constexpr uint16_t kUnrecognisedConfidence = 255;

// How well a character of `line` matched its class: the module's match byte
// where a language module gave one (a glyph of a line it judged unreadable,
// whose confidence says less), else its confidence.
uint16_t MatchConfidence(const LayoutNode* line, const LayoutNode* c) {
    if (c->cand.count == 0) return kUnrecognisedConfidence;
    // aux holds the match value plus one, so 0 can mean that none was given: a stored 1 stands for
    // a match of 0.
    if (line->state == kLineReadByModule && c->cand.aux[0] != 0) return static_cast<uint16_t>(c->cand.aux[0] - 1);
    return std::min(c->cand.dist[0], kUnrecognisedConfidence);
}

// Adds to the totals without clearing them, so they must be set up beforehand and can run over
// several lines. Spaces and characters without candidates are left out.
void AddReadingQuality(const LayoutNode* line, ReadingQuality* quality) {
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        if (c->cand.count == 0 || c->cand.codes[0] == kSpaceCode) continue;
        ++quality->glyphs;
        quality->confidenceSum += MatchConfidence(line, c);
    }
}

// The match confidences of the records WriteLineCandidates wrote, in its
// order.
void WriteRecordConfidences(const LayoutNode* line, ReadingQuality* quality) {
    // Spaces and unread characters keep their slot, so that index i belongs to the same character
    // in both arrays.
    int32_t i = 0;
    for (const LayoutNode* c = line->child; c != nullptr && i < quality->confidenceCapacity; c = c->next, ++i)
        quality->confidences[i] = MatchConfidence(line, c);
}

// One body for both node entries: text when `text` is given, else records.
int RecogLineTo(LayoutTree* tree, LayoutNode* line, uint32_t modeMask, uint16_t* text, int32_t size,
                CharCandidate* records, int32_t capacity, BITMAPPTR image, ReadingQuality* quality = nullptr) {
    if (line == nullptr) return kStatusNotFound;
    RecogModeOptions options;
    DecodeRecogMode(modeMask, &options);
    GiveMixedReadingCjkClass(&options);
    const int16_t code = ModeLanguageCode(modeMask);

    uint8_t* bytes = nullptr;
    if (text != nullptr) {
        if (size < 1) return kStatusNoResult;
        const size_t byteSize = (static_cast<size_t>(size) * 2 + 3) / 4 * 4;
        bytes = static_cast<uint8_t*>(std::malloc(byteSize));
        if (bytes == nullptr) return kStatusBadArgument;
        bytes[0] = 0;
    }

    LayoutNode* copy = nullptr;
    int written = 0;
    if (ReadWorkLine(tree, line, options, image, &copy) != 0) {
        PostProcessLine(image, options, tree, copy);
        if (quality != nullptr) AddReadingQuality(copy, quality);
        written = text != nullptr ? WriteLineBytes(copy, options, bytes, size)
                                  : WriteLineCandidates(copy, image, options, records, capacity);
        if (text == nullptr && quality != nullptr && quality->confidences != nullptr)
            WriteRecordConfidences(copy, quality);
    }

    int status = kStatusOk;
    if (text != nullptr) {
        if (written == 0) {
            status = kStatusNoResult;
        } else {
            // Every character fitted: its 16-bit code (in the order written)
            // becomes one unit.
            const int16_t form = LineConversionForm(options);
            // The units come from the copy's children, not from the byte string, which served to
            // tell whether the line fits. WriteLineBytes has already put the children in writing
            // order.
            int32_t n = 0;
            for (LayoutNode* c = copy->child; c != nullptr && n < size - 1; c = c->next)
                text[n++] = CodeToUnicode(c->cand.codes[0], code, form);
            text[n] = 0;
        }
        std::free(bytes);
    } else {
        status = written == 1 ? kStatusOk : kStatusNoResult;
    }
    // The returns above all happen before a copy exists, so this one call covers both a line that
    // was read and one that failed.
    ReleaseWorkLine(tree, copy);
    return status;
}

}  // namespace

int RecogLineToText(LayoutTree* tree, LayoutNode* line, uint32_t modeMask, uint16_t* text, int32_t size,
                    BITMAPPTR image) {
    // RecogLineTo takes a null text as a request for records, so it has to be caught here.
    if (text == nullptr) return line == nullptr ? kStatusNotFound : kStatusNoResult;
    return RecogLineTo(tree, line, modeMask, text, size, nullptr, 0, image);
}

int RecogLineToCandidates(LayoutTree* tree, LayoutNode* line, uint32_t modeMask, CharCandidate* records,
                          int32_t capacity, BITMAPPTR image, ReadingQuality* quality) {
    if (OcrTestCancel() != 0) return kStatusCancelled;
    if (line == nullptr) return kStatusNotFound;
    if (records == nullptr || capacity < 1) return kStatusNoResult;
    return RecogLineTo(tree, line, modeMask, nullptr, 0, records, capacity, image, quality);
}

int RecogLineText(LayoutTree* tree, int32_t n, uint32_t modeMask, uint16_t* text, int32_t size, BITMAPPTR image) {
    if (tree == nullptr) return kStatusBadArgument;
    // A named local keeps the languages in scope until the reading is done. Loading comes before
    // the line search, so a failed load is reported ahead of a bad index.
    RecogLanguageScope languages(modeMask);
    if (!languages.loaded()) return kStatusFailed;
    LayoutNode* line = FindLineByIndex(tree, n);
    if (line == nullptr) return kStatusNotFound;
    return RecogLineToText(tree, line, modeMask, text, size, image);
}

int RecogLineResult(LayoutTree* tree, int32_t n, uint32_t modeMask, CharCandidate* records, int32_t capacity,
                    BITMAPPTR image) {
    // Checks run in the same order as in RecogLineText, so a null tree, a failed load or a bad
    // index gives the same status from both.
    if (tree == nullptr) return kStatusBadArgument;
    RecogLanguageScope languages(modeMask);
    if (!languages.loaded()) return kStatusFailed;
    LayoutNode* line = FindLineByIndex(tree, n);
    if (line == nullptr) return kStatusNotFound;
    return RecogLineToCandidates(tree, line, modeMask, records, capacity, image);
}

}  // namespace engine
