// QXOCRController's recognition calls: the phrase at a point or between two
// points, a small picture read as phrases, the single-phrase call, the
// characters of a caller's line boxes, and the engine's version text.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "api/engine_state.h"
#include "api/facade/qx_ocr_controller.h"
#include "api/line/scan_eye_process.h"
#include "api/line/sdk_calls.h"
#include "api/phrase/phrase_calls.h"
#include "layout/box_list_lines.h"

namespace engine {
namespace {

constexpr uint16_t kRecordEnd = 0xFFFF;
constexpr uint16_t kListEnd = 0xFFFE;

}  // namespace

std::optional<int16_t> QXOCRController::EngineCoordinate(double v) {
    // The test is written as a negated range so that a NaN, which fails both comparisons, is
    // refused too. Without it the conversion to int32_t below would be undefined for values
    // outside the range.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return std::nullopt;
    // Truncates toward zero first, then keeps the low 16 bits, so large coordinates wrap instead
    // of failing: 12.9 gives 12, -0.5 gives 0, and 70000 gives 70000 - 65536 = 4464.
    return static_cast<int16_t>(static_cast<int32_t>(v));
}

bool RgbaImage::usable() const {
    if (pixels == nullptr || width <= 0 || height <= 0) return false;
    // Divides the size rather than multiplying the sides, so huge sides cannot overflow. For 10 x
    // 3 pixels, 120 bytes give 120 / 4 / 10 = 3 rows and pass, while 119 bytes give 29 / 10 = 2
    // rows and are refused.
    return size / 4 / static_cast<uint64_t>(width) >= static_cast<uint64_t>(height);
}

std::vector<RecognizedPhrase> QXOCRController::ReadPhraseRecords(const uint16_t* buffer, size_t units) {
    std::vector<RecognizedPhrase> phrases;
    if (buffer == nullptr || units == 0 || buffer[0] == kListEnd) return phrases;
    size_t at = 0;
    while (at < units && buffer[at] != kListEnd) {
        // After a record the cursor rests on its 0xFFFF, which is stepped over here; several marks
        // in a row add no empty phrases.
        if (buffer[at] == kRecordEnd) {
            ++at;
            continue;
        }
        // A record: its box, then its text up to a 0 that 0xFFFF follows.
        if (units - at < 6) break;
        // The search starts behind the four box units, so a box value of 0 is not taken for the
        // end of the text. The units 10, 20, 50, 40, 'H', 'i', 0, 0xFFFF stop it at index 6 and
        // give "Hi" in a box 40 wide and 20 high at (10, 20).
        size_t end = at + 4;
        while (end + 1 < units && !(buffer[end] == 0 && buffer[end + 1] == kRecordEnd)) ++end;
        if (end + 1 >= units) break;  // the record is cut by the buffer's end
        const double left = buffer[at], top = buffer[at + 1], right = buffer[at + 2], bottom = buffer[at + 3];
        phrases.push_back({{left, top, right - left, bottom - top}, std::u16string(buffer + at + 4, buffer + end)});
        at = end + 1;
    }
    return phrases;
}

std::vector<RecognizedPhrase> QXOCRController::readCharBoxRecords(const uint16_t* buffer, size_t units,
                                                                  int32_t orientation, int32_t imageHeight) {
    // The calls that pass their result buffer here already hold this lock, so it has to be
    // recursive; a plain mutex would block the thread on itself.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<RecognizedPhrase> characters;
    if (buffer == nullptr) return characters;
    // Only whole records of five units are read. The callers fill their buffers with 0 beforehand,
    // so the part the engine leaves untouched reads as the closing code 0.
    for (size_t at = 0; at + 5 <= units && buffer[at] != 0; at += 5) {
        const double left = buffer[at + 1], top = buffer[at + 2], right = buffer[at + 3], bottom = buffer[at + 4];
        PhraseRect rect{left, top, right - left, bottom - top};
        if (orientation == kFlowVertical) {
            // The reading's boxes lie in the picture turned a quarter: turn
            // them back, then make width and height positive.
            rect = {top, imageHeight - left, bottom - top, -(right - left)};
            if (rect.width < 0) rect.x += rect.width, rect.width = -rect.width;
            if (rect.height < 0) rect.y += rect.height, rect.height = -rect.height;
        }
        const auto text = stringConvertedToSurrogateFromWord(buffer + at);
        // A code that cannot be converted keeps its box with an empty text, so the list still has
        // one entry per record.
        characters.push_back({rect, text.value_or(std::u16string())});
    }
    return characters;
}

std::optional<std::vector<RecognizedPhrase>>
QXOCRController::recogPhraseWithImage_byCoordinate1_coordinate2_modeMask_enableInterpolation_lineHeight_firstWordRect(
    const RgbaImage& image, double x1, double y1, double x2, double y2, uint32_t modeMask, int32_t interpolation,
    int64_t* lineHeight, PhraseRect* firstWordRect) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!image.usable()) return std::nullopt;
    const auto px1 = EngineCoordinate(x1), py1 = EngineCoordinate(y1), px2 = EngineCoordinate(x2),
               py2 = EngineCoordinate(y2);
    // All four values must convert, including y2, which the call at a point does not use.
    if (!px1 || !py1 || !px2 || !py2) return std::nullopt;

    // Decided on the caller's doubles, not on the truncated values: x1 = 0.5 still selects the
    // call at a point, although the engine then receives 0.
    const bool atPoint = x1 > 0 && x2 <= 0;
    std::vector<uint16_t> buffer(atPoint ? kPhraseAtPointUnits : kPhraseResultUnits, 0);
    // Only the call at a point fills this box; between two points it stays zero, and so does the
    // word rectangle made from it.
    int32_t box[4] = {};
    int32_t r;
    if (atPoint) {
        // The second x goes in ahead of the first y, because here it carries the line choice and
        // not a position.
        r = OcrRecogPhraseAtPoint(image.width, image.height, 32, image.pixels, *px1, *px2, *py1, interpolation,
                                  modeMask, buffer.data(), static_cast<int32_t>(buffer.size()), box);
    } else {
        r = OcrRecogPhraseBetweenPoints(image.width, image.height, 32, image.pixels, *px1, *py1, *px2, *py2,
                                        interpolation, modeMask, buffer.data(), static_cast<int32_t>(buffer.size()));
    }
    // The result is both status and measure: negative means failure, anything else carries the
    // line height in its low 16 bits. On failure the caller's lineHeight and firstWordRect are
    // left as they were.
    if (r < 0) return std::nullopt;
    if (lineHeight != nullptr) *lineHeight = static_cast<uint16_t>(r);
    if (firstWordRect != nullptr) {
        *firstWordRect = {static_cast<double>(box[0]), static_cast<double>(box[1]),
                          std::fabs(static_cast<double>(box[2]) - box[0]),
                          std::fabs(static_cast<double>(box[3]) - box[1])};
    }
    return ReadPhraseRecords(buffer.data(), buffer.size());
}

std::optional<std::vector<RecognizedPhrase>> QXOCRController::recogPhraseWithImage_modeMask_enableInterpolation(
    const RgbaImage& image, uint32_t modeMask, int32_t interpolation) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!image.usable()) return std::nullopt;
    std::vector<uint16_t> buffer(kPhraseResultUnits, 0);
    const BinClipRect whole{0, 0, image.width, image.height};
    // Here any non-zero result is a failure, unlike the two coordinate calls, where a positive
    // result is a height.
    if (OcrRecogPhraseImage(image.width, image.height, 32, image.pixels, whole, interpolation, modeMask, buffer.data(),
                            kPhraseResultUnits) != 0) {
        return std::nullopt;
    }
    return ReadPhraseRecords(buffer.data(), buffer.size());
}

std::optional<QXOCRController::SinglePhraseResult> QXOCRController::recogSinglePhraseWithImage_modeMask_orientation(
    const RgbaImage& image, uint32_t modeMask, int32_t orientation) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!image.usable()) return std::nullopt;
    SinglePhraseResult result;
    result.buffer.assign(kPhraseResultUnits, 0);
    result.status = OcrRecogSinglePhrase(image.width, image.height, 32, image.pixels, modeMask, orientation, 0,
                                         result.buffer.data(), kPhraseResultUnits, nullptr, nullptr, 0);
    // The character records are read only on status 0. With another status the result is still
    // returned, with its buffer and no characters, so callers must check status and not just
    // whether a value came back.
    if (result.status == 0) {
        result.characters = readCharBoxRecords(result.buffer.data(), result.buffer.size(), orientation, image.height);
    }
    return result;
}

std::optional<std::vector<RecognizedPhrase>>
QXOCRController::extractLineRectDataFromImage_orientation_modeMask_boxListResult(const RgbaImage& image,
                                                                                 int32_t orientation, uint32_t modeMask,
                                                                                 const uint16_t* boxes,
                                                                                 size_t boxUnits) {
    if (boxes == nullptr) return std::nullopt;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!image.usable()) return std::nullopt;
    // The engine reads the list up to its end mark, at most kBoxListMaxUnits
    // units; a shorter list is given end marks behind it, so that a list cut
    // inside a record still ends within this copy.
    constexpr size_t kEndPadding = 8;
    // Both the caller's count and the engine's limit bound the copy. With 12 units given, and a
    // limit no lower, the list becomes 12 units and 8 end marks, 20 in all; with 0 units it holds
    // end marks only. The list is passed on without its length, so these marks are what stops the
    // reading.
    const size_t kept = std::min<size_t>(boxUnits, kBoxListMaxUnits);
    std::vector<uint16_t> list(boxes, boxes + kept);
    list.resize(kept + kEndPadding, kBoxListEnd);

    std::vector<uint16_t> buffer(kPhraseResultUnits, 0);
    const int32_t status = OcrExtractLineRects(image.width, image.height, 32, image.pixels, modeMask, orientation, 0,
                                               list.data(), buffer.data(), kPhraseResultUnits);
    // An engine failure gives an empty list, which callers can tell from the missing value
    // returned for absent boxes or an unusable picture.
    if (status != 0) return std::vector<RecognizedPhrase>{};
    return readCharBoxRecords(buffer.data(), buffer.size(), orientation, image.height);
}

std::string QXOCRController::versionNumber() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    char text[kOcrVersionSize + 96] = {};
    OcrGetVersion(text);
    // The return below builds a string up to the first zero byte, so the last byte is set to zero
    // to keep that search inside the array whatever the engine wrote.
    text[sizeof text - 1] = '\0';
    return text;
}

}  // namespace engine
