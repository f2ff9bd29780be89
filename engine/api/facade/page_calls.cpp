// QXOCRController's page and snapshot calls: a whole picture read as blocks,
// lines and characters with progress reports, the text lines of a snapshot
// file, and the phrase at a point of a snapshot or pen-camera file.


#include "api/document/document_calls.h"
#include "api/facade/qx_ocr_controller.h"
#include "api/snapshot_calls.h"

namespace engine {
namespace {

// The engine sends structured progress records for this tag; it only
// reads it.
constexpr char kProgressTag[] = "tarnwell";

// Turns edges into origin and size. The far edge is not counted in, so left 10 and right 30 give
// width 20.
PhraseRect FrameOf(double left, double top, double right, double bottom) {
    return {left, top, right - left, bottom - top};
}

// The unit at `at` as an unsigned box value.
double BoxUnit(const int16_t* buffer, size_t at) {
    // Going through uint16_t keeps coordinates above 32767 positive: a stored -25536 reads as
    // 40000.
    return static_cast<uint16_t>(buffer[at]);
}

// Reads left, top, right and bottom from four units in a row; the caller must have checked that
// they lie inside the buffer.
PhraseRect FrameAt(const int16_t* buffer, size_t at) {
    return FrameOf(BoxUnit(buffer, at), BoxUnit(buffer, at + 1), BoxUnit(buffer, at + 2), BoxUnit(buffer, at + 3));
}

// The handler of the page call running on this thread: the engine's
// progress callback carries no context of its own besides the tag.
thread_local const QXOCRController::PageProgressHandler* t_pageProgress = nullptr;

int PageProgressCallback(void* /*clientTag*/, const void* record) {
    const auto* progress = static_cast<const RecogProgressRecord*>(record);
    // The layout-done record is dropped here, so handlers never see that type.
    if (progress == nullptr || progress->type == kProgressLayoutDone) return 0;
    // Both tests are needed: the pointer is null outside a page call, and the caller may have
    // passed an empty handler.
    if (t_pageProgress != nullptr && *t_pageProgress) {
        (*t_pageProgress)({progress->type, progress->left, progress->top, progress->right, progress->bottom});
    }
    return 0;
}

}  // namespace

// Walks a flat buffer: a block count, then for each block a header, its line headers and their
// characters. A header is four box units and a count of children; a character is four box units
// and its code. One block with one line of two characters takes 1 + 5 + 5 + 10 = 21 units.
std::vector<RecognizedBlock> QXOCRController::ReadBlockResult(const int16_t* buffer, size_t units) {
    std::vector<RecognizedBlock> blocks;
    if (buffer == nullptr || units == 0) return blocks;
    // Every header and character is five units after the count at unit 0.
    const auto fits = [units](size_t at) { return at + 5 <= units; };
    // Index of the last unit consumed, so the next record is at j + 1 to j + 5. In the 21-unit
    // example it moves through 0, 5, 10, 15 and 20.
    size_t j = 0;
    for (int16_t b = 0; b < buffer[0] && fits(j + 1); ++b) {
        RecognizedBlock block;
        block.rect = FrameAt(buffer, j + 1);
        const int16_t lineCount = buffer[j + 5];
        j += 5;
        // Set when a record would run past the buffer. The line and block read so far are still
        // kept, but reading stops at once, since j no longer stands before a complete record.
        bool cut = false;
        for (int16_t l = 0; l < lineCount && !cut; ++l) {
            if (!fits(j + 1)) {
                cut = true;
                break;
            }
            RecognizedLine line;
            line.rect = FrameAt(buffer, j + 1);
            // A square box counts as vertical.
            line.vertical = !(line.rect.width > line.rect.height);
            const int16_t charCount = buffer[j + 5];
            j += 5;
            for (int16_t c = 0; c < charCount; ++c) {
                if (!fits(j + 1)) {
                    cut = true;
                    break;
                }
                const auto code = static_cast<char16_t>(static_cast<uint16_t>(buffer[j + 5]));
                line.characters.push_back({FrameAt(buffer, j + 1), std::u16string(1, code)});
                j += 5;
            }
            block.lines.push_back(std::move(line));
        }
        blocks.push_back(std::move(block));
        if (cut) break;
    }
    return blocks;
}

// Splits a flat record list into lines. A line's box comes from the mark that ends it, so
// characters are gathered first and the line is stored only at its mark; characters after the last
// mark are dropped.
std::vector<RecognizedLine> QXOCRController::ReadSnapshotLines(const CharCandidate* records, size_t count) {
    std::vector<RecognizedLine> lines;
    if (records == nullptr) return lines;
    std::optional<RecognizedLine> line;
    for (size_t i = 0; i < count; ++i) {
        const CharCandidate& r = records[i];
        // The count field doubles as the record type: read as signed, a negative value is a
        // line-end mark and anything else a character.
        const auto mark = static_cast<int16_t>(r.count);
        if (!line) line.emplace();
        if (mark >= 0) {
            line->characters.push_back({FrameOf(r.left, r.top, r.right, r.bottom), std::u16string(1, r.codes[0])});
            continue;
        }
        line->rect = FrameOf(r.left, r.top, r.right, r.bottom);
        lines.push_back(std::move(*line));
        line.reset();
        // Mark -2 ends the whole list, after its own line has been stored; records behind it are
        // not looked at.
        if (mark == -2) break;
    }
    return lines;
}

std::optional<std::vector<RecognizedBlock>> QXOCRController::contextModelWithImage(
    const RgbaImage& image, uint32_t modeMask, const PageProgressHandler& progress) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!image.usable()) return std::nullopt;
    std::vector<int16_t> buffer(kPageResultUnits, 0);
    // The previous handler is saved and put back, so a page call started from inside a handler on
    // this thread does not take the outer call's reports away from it.
    const PageProgressHandler* outer = t_pageProgress;
    t_pageProgress = &progress;
    // A failure leaves the block count 0.
    OcrRecogContextModel(image.pixels, image.width, image.height, 32, modeMask, buffer.data(), kPageResultUnits,
                         PageProgressCallback, const_cast<char*>(kProgressTag));
    t_pageProgress = outer;
    // An engine failure therefore gives an empty list, while nullopt means that the image was not
    // usable.
    return ReadBlockResult(buffer.data(), buffer.size());
}

std::vector<RecognizedLine> QXOCRController::snapshptRecognizeFromImageFile(const std::string& path,
                                                                            uint32_t modeMask) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<CharCandidate> records(kSnapshotLineRecords);
    // Failure returns an empty list, which callers cannot tell from a snapshot without text.
    if (OcrRecogSnapshotFile(path.c_str(), 0, -1, -1, -1, -1, 0, modeMask, records.data(), kSnapshotLineRecords) < 0) {
        return {};
    }
    return ReadSnapshotLines(records.data(), records.size());
}

std::optional<RecognizedPhrase> QXOCRController::snapshptRecognizeSinglePhraseFromImageFile(const std::string& path,
                                                                                            double x, double y,
                                                                                            uint32_t modeMask) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const auto px = EngineCoordinate(x), py = EngineCoordinate(y);
    if (!px || !py) return std::nullopt;
    std::vector<uint16_t> buffer(kSnapshotPhraseUnits, 0);
    int32_t box[4] = {0, 0, 0, 0};
    if (OcrRecogSnapshotPhraseFile(path.c_str(), 0, *px, *py, -2, 0, modeMask, buffer.data(), kSnapshotPhraseUnits,
                                   box) < 0) {
        return std::nullopt;
    }
    std::vector<RecognizedPhrase> phrases = ReadPhraseRecords(buffer.data(), buffer.size());
    // Success without a readable phrase is reported like a failure; of several phrases only the
    // first is returned.
    if (phrases.empty()) return std::nullopt;
    return std::move(phrases.front());
}

}  // namespace engine
