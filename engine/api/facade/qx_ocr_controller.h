#pragma once

// QXOCRController: the application's one object interface to the recognition
// engine. It gives the engine its resource directory when it is made,
// serialises every engine call with a recursive lock, and publishes the
// recognition languages as tables of "MLS_" keys and mode masks.
//
// This part uses no Qt: keys are UTF-8, words UTF-16. The Qt adapter
// (app/ocr) takes and returns QString, QStringList and QImage.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/facade/dictionary_services.h"
#include "api/line/line_driver.h"
#include "barcode/barcode_types.h"
#include "base/bitmap_record.h"
#include "base/image/binarize.h"

namespace engine {

// Releases an image record made by the facade (its block and the record).
struct BitmapRecordDeleter {
    void operator()(BITMAPPTR* record) const;
};
using BitmapRecordPtr = std::unique_ptr<BITMAPPTR, BitmapRecordDeleter>;

// A StarDict look-up's texts, or why there are none.
struct StarDictTexts {
    // The engine's look-up status: 0 (single look-up) or the number of
    // entries found (look-up of all) on success.
    int status = 0;
    // Set when an entry's text could not be allocated: its size + 1.
    std::optional<int64_t> failedAllocation;
    // The entries' dictionary texts as the .dict holds them (UTF-8 bytes,
    // zero bytes turned into line feeds).
    std::vector<std::string> texts;
};

// A caller's picture for the recognition calls: rows of 4 bytes a pixel
// (red, green, blue, alpha), bottom row first, at its pixel size.
struct RgbaImage {
    const uint8_t* pixels = nullptr;
    size_t size = 0;  // bytes of pixels
    int32_t width = 0;
    int32_t height = 0;

    // Pixels present, both sides positive and every row inside `size`.
    bool usable() const;
};

// A rectangle in pixels of the recognised picture, y counted from its top.
struct PhraseRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// One recognised phrase (or character) and its rectangle.
struct RecognizedPhrase {
    PhraseRect rect;
    std::u16string text;
};

// A recognised text line: its frame and its characters, one unit each.
struct RecognizedLine {
    PhraseRect rect;
    bool vertical = false;
    std::vector<RecognizedPhrase> characters;
};

// A recognised block of a page and its lines.
struct RecognizedBlock {
    PhraseRect rect;
    std::vector<RecognizedLine> lines;
};

// A progress report of the page call: the type (2 a block's box, 3 a line's
// box) and the box, left, top, right, bottom in page pixels.
struct PageProgress {
    int16_t type = 0;
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
};

class QXOCRController {
public:
    // The dictionary form is read into this many units, zero included; a
    // word must leave room for its own zero unit.
    static constexpr int32_t kPrototypeOutputUnits = 1024;
    static constexpr size_t kMaxPrototypeWordUnits = kPrototypeOutputUnits - 1;
    // Every requested prediction gets room for the longest record the engine
    // writes (a length unit and a phrase of up to 128 units), plus one unit
    // for the list's end; the engine's byte count stops at 32,767 bytes, so
    // the buffer never needs more than kMaxPredictionBufferUnits.
    static constexpr int32_t kPredictionSlotUnits = 129;
    static constexpr int32_t kMaxPredictionBufferUnits = 32767 / 2 + 1;
    // The longest prefix the engine measures.
    static constexpr size_t kMaxPredictionPrefixUnits = 259;
    static constexpr int64_t kMaxPredictionCount = 32767;

    // The application's localisation lookup: the display text of a key, or
    // the key itself when the table has no entry.
    using Localizer = std::function<std::string(const std::string& key)>;

    // Sets the engine's resource directory to `resourceDirectory` + "/".
    // `services` are the dictionary services this object calls; null means
    // the ones installed in the engine at the time of each call.
    explicit QXOCRController(const std::string& resourceDirectory, const DictionaryServices* services = nullptr);
    QXOCRController(const QXOCRController&) = delete;
    QXOCRController& operator=(const QXOCRController&) = delete;

    // The process-wide instance, made on first use over
    // sharedResourceDirectory() and never destroyed.
    static QXOCRController& sharedInstance();
    // The resource folder the shared instance is made with: the one given to
    // setSharedResourceDirectory before first use, else $SKL_RESOURCE_DIR,
    // else the build's resource folder.
    static void setSharedResourceDirectory(const std::string& directory);
    static std::string sharedResourceDirectory();

    static void setLocalizer(Localizer localizer);
    static std::string localized(const std::string& key);

    // The lock held around every engine call of this object.
    std::recursive_mutex& lock() { return m_lock; }

    // 2 when the mask's low 8 bits are below 5, else 1.
    int16_t documentAnalysisLanguageByModeMask(int32_t modeMask) const;

    // The 36 recognition languages: key to mode mask.
    const std::map<std::string, uint32_t>& dictionaryOfAvailableOCRLanguages() const;
    // Their keys, sorted; the same list on every call.
    static const std::vector<std::string>& arrayOfAvailableOCRLanguages();

    // The key of a mask's language, or null.
    static const char* stringFromModeMask(int32_t modeMask);
    // The mask of a key or its localised text; 0 when unknown.
    static uint32_t modeMaskFromString(std::string_view name);
    // The language table's mask of a key; 5 (English) when absent.
    static uint32_t modeMaskFromLanguageID(std::string_view key);

    // The dictionary form of a word, or nothing when it has none, the word is
    // longer than kMaxPrototypeWordUnits or the engine fails.
    std::optional<std::u16string> prototypeWordFromString(std::u16string_view word, uint32_t modeMask);
    // Up to maxPredictionCount words that begin with the prefix; nothing
    // when the engine fails, the count is negative or above
    // kMaxPredictionCount, or the prefix is longer than
    // kMaxPredictionPrefixUnits. A count of 0 gives an empty list.
    std::optional<std::vector<std::u16string>> prefixStringWithString(std::u16string_view prefix, uint32_t modeMask,
                                                                      int64_t maxPredictionCount);

    // ---- Images, characters and barcodes

    // A rectangle in pixels of an image, y counted from the top row.
    struct ClipRect {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };
    // The clip's pixels as an inclusive box: left and top truncated, right =
    // x + width - 1 and bottom = y + height - 1 truncated.
    static BinClipRect BinarizationBox(const ClipRect& clip);
    // A new 1-bit black-on-white image of the clip of `rgba` (width x height
    // pixels of 4 bytes, red first, bottom row first, `size` bytes) in *out,
    // at twice the clip's size when `interpolation` is non-zero. False when
    // the clip is empty or leaves the image, the data is shorter than its
    // rows or the engine fails; *out then holds no image. Release *out with
    // freeBinarizationBitmap.
    bool getBinarizationBitmap_rgbaData_imageSize_clipRect_interpolation(BITMAPPTR* out, const uint8_t* rgba,
                                                                         size_t size, int32_t width, int32_t height,
                                                                         const ClipRect& clip, int32_t interpolation);
    void freeBinarizationBitmap(BITMAPPTR* bitmap);
    // A bottom-up image record of the bytes of a BMP file, or null when they
    // are not a BMP file the engine reads (signature, header size, offsets,
    // sides, rows within the bytes). The record is a copy: the caller's bytes
    // are only read and need not outlive it.
    static BitmapRecordPtr imageMemoryFromImageData(const uint8_t* data, size_t size);
    // The character of one engine code: a private-use code becomes its real
    // character (a surrogate pair, high first, beyond the BMP); the unit 0
    // gives an empty text. Only *word is read.
    std::optional<std::u16string> stringConvertedToSurrogateFromWord(const uint16_t* word);
    // The text of a one-dimensional barcode of the symbologies of `mode`'s
    // low 16 bits in a packed image (header, palette and rows in one block,
    // as BitmapRecordInBlock lays them out), or nothing. With `kind`, the
    // symbology the text was read as is stored there when a text is returned.
    std::optional<std::u16string> recognizeImage_withBarcodeMode(const BITMAPPTR& image, uint32_t mode,
                                                                 barcode::BarcodeKind* kind = nullptr);

    // ---- StarDict dictionaries (paths in UTF-8)

    // StarDictSortIdxFile's status.
    int convertStarDictIdxFile_toSortedIdxFile(const std::string& sourceIdx, const std::string& targetIdx);
    bool openStarDictFileMappingWithIdxFile_dictFile(const std::string& idx, const std::string& dict);
    void closeStarDictFileMapping();
    // The text of the entry of a phrase (zero-ended UTF-16 units).
    StarDictTexts dictionaryResultFromStarDictWithSourcePhrase(const uint16_t* phrase);
    // The texts of the phrase's entry and its equal neighbours, up to three,
    // in index order.
    StarDictTexts dictionaryResultArrayFromStarDictWithSourcePhrase(const uint16_t* phrase);

    // ---- Recognition calls
    //
    // Each returns nothing for a picture without pixels, or one whose data is
    // shorter than its rows.

    // Result buffer sizes in 16-bit units.
    static constexpr int32_t kPhraseAtPointUnits = 36864;
    static constexpr int32_t kPhraseResultUnits = 25600;
    // Orientation codes: automatic, horizontal, vertical.
    static constexpr int32_t kFlowAutomatic = 1031;
    static constexpr int32_t kFlowHorizontal = 1032;
    static constexpr int32_t kFlowVertical = 1033;

    // Phrase records (left, top, right, bottom, the text, 0; 0xFFFF between
    // records, 0xFFFE at the end) of a buffer of `units` units; never reads
    // beyond it, and drops a record that it cuts.
    static std::vector<RecognizedPhrase> ReadPhraseRecords(const uint16_t* buffer, size_t units);
    // Character box records (code, left, top, right, bottom) up to a code 0
    // or the buffer's end; with kFlowVertical each box is turned back into
    // the upright picture of `imageHeight` rows.
    std::vector<RecognizedPhrase> readCharBoxRecords(const uint16_t* buffer, size_t units, int32_t orientation,
                                                     int32_t imageHeight);

    // With p1.x > 0 and p2.x <= 0 the phrase at p1 (p2.x is the engine's line
    // choice: -2 loose), else the text between p1 and p2. lineHeight (may be
    // null) receives the read line's height, firstWordRect (may be null) the
    // picked word's box (zero between two points). Nothing when the engine
    // fails.
    std::optional<std::vector<RecognizedPhrase>>
    recogPhraseWithImage_byCoordinate1_coordinate2_modeMask_enableInterpolation_lineHeight_firstWordRect(
        const RgbaImage& image, double x1, double y1, double x2, double y2, uint32_t modeMask, int32_t interpolation,
        int64_t* lineHeight, PhraseRect* firstWordRect);
    // Every line of the picture as one phrase.
    std::optional<std::vector<RecognizedPhrase>> recogPhraseWithImage_modeMask_enableInterpolation(
        const RgbaImage& image, uint32_t modeMask, int32_t interpolation);

    struct SinglePhraseResult {
        int32_t status = 0;            // the engine's status
        std::vector<uint16_t> buffer;  // its whole result buffer
        std::vector<RecognizedPhrase> characters;
    };
    // The picture read as one phrase, one entry per character; nothing for a
    // picture without pixels.
    std::optional<SinglePhraseResult> recogSinglePhraseWithImage_modeMask_orientation(const RgbaImage& image,
                                                                                      uint32_t modeMask,
                                                                                      int32_t orientation);
    // The characters of the first line that the caller's line and character
    // boxes (`boxUnits` units, ended by 0xFFFE) regroup into; the engine
    // reads no unit beyond them. Empty when the engine fails; nothing
    // without boxes.
    std::optional<std::vector<RecognizedPhrase>> extractLineRectDataFromImage_orientation_modeMask_boxListResult(
        const RgbaImage& image, int32_t orientation, uint32_t modeMask, const uint16_t* boxes, size_t boxUnits);

    // "OcrEngine Version : " and the engine's build date.
    std::string versionNumber();

    // ---- Page and snapshot calls

    // Units of the page call's block result buffer.
    static constexpr int32_t kPageResultUnits = 81925;
    // Records of the snapshot call's line list; units of a snapshot phrase.
    static constexpr int32_t kSnapshotLineRecords = 8192;
    static constexpr int32_t kSnapshotPhraseUnits = 1530;
    // The point of the pen-camera call without one.
    static constexpr double kPenCameraX = 640;
    static constexpr double kPenCameraY = 580;
    // The input-kind bits the class calls add to the mask.
    static constexpr uint32_t kInputKindSnapshot = 0x200000;
    static constexpr uint32_t kInputKindPenCamera = 0x100000;

    // A coordinate of the caller's picture as the engine's point calls take
    // it: truncated to an integer and cut to 16 bits; nothing for a value no
    // 32-bit integer holds.
    static std::optional<int16_t> EngineCoordinate(double v);

    // The blocks of a block result buffer of `units` units: box values read
    // as unsigned 16-bit numbers, frames (left, top, right - left, bottom -
    // top), counts as signed numbers (0 or less: none), a line vertical
    // unless its frame is wider than high. Never reads beyond the buffer; a
    // block, line or character cut by its end is left out.
    static std::vector<RecognizedBlock> ReadBlockResult(const int16_t* buffer, size_t units);
    // The lines of a candidate list of `records` records: characters up to a
    // mark, which closes the line with its box; the mark of count -2 (or the
    // list's end) ends the reading.
    static std::vector<RecognizedLine> ReadSnapshotLines(const CharCandidate* records, size_t count);

    using PageProgressHandler = std::function<void(const PageProgress&)>;
    // The whole picture read as a page, its blocks, lines and characters;
    // `progress` (may be empty) is called on this thread for every block and
    // line while the page is read. An engine failure gives no blocks;
    // nothing for an unusable picture.
    std::optional<std::vector<RecognizedBlock>> contextModelWithImage(const RgbaImage& image, uint32_t modeMask,
                                                                      const PageProgressHandler& progress);
    // The text lines of a BMP or JPEG file (the mask as given); empty when
    // the engine fails.
    std::vector<RecognizedLine> snapshptRecognizeFromImageFile(const std::string& path, uint32_t modeMask);
    // The first phrase at the point of a snapshot or pen-camera file (the
    // mask as given), with its box; nothing when the engine fails or finds
    // none.
    std::optional<RecognizedPhrase> snapshptRecognizeSinglePhraseFromImageFile(const std::string& path, double x,
                                                                               double y, uint32_t modeMask);

private:
    const DictionaryServices* services() const;

    std::recursive_mutex m_lock;
    const DictionaryServices* m_services;
};

}  // namespace engine
