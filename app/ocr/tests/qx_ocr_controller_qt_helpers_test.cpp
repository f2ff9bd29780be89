/*
 * Checks the static Qt helpers of the OCR facade for images, barcodes, temporary files, characters
 * and StarDict dictionaries. The binarisation and barcode tests give the same picture to the
 * facade and straight to the engine and compare the results, so the engine call is the reference
 * and no expected bitmap is stored. The StarDict tests write small files into a temporary folder,
 * convert the index, open it with its dictionary file and look words up. The look-ups take no
 * handle: the open mapping is state behind the static calls, so the order convert, open, look up,
 * close matters.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <cstring>
#include <functional>
#include <vector>

#include "app/ocr/image_bitmap.h"
#include "app/ocr/qx_ocr_controller_qt.h"
#include "app/ocr/tests/test_picture.h"
#include "barcode/barcode_reader.h"
#include "base/image/binarize.h"
#include "base/image/bmp_file.h"
#include "engine/postproc/tests/stardict_fixture.h"
#include "testkit/packed_dib.h"
#include "testkit/temp_dir.h"

using namespace skl::app;
using skl::foundation::QXError;

namespace {

// A light picture with a dark bar, red-tinted so that every channel counts.
QImage BarPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(240, 230, 220));
    // Integer division sets the bar's edges, and the end values are exclusive. A 100 x 60 picture
    // gets a bar in rows 20 to 39 and columns 20 to 79, a 7 x 5 picture one in rows 1 to 2 and
    // columns 1 to 4.
    for (int y = h / 3; y < 2 * h / 3; ++y) {
        for (int x = w / 5; x < 4 * w / 5; ++x) image.setPixel(x, y, qRgb(60, 20, 20));
    }
    return image;
}

// Copies the one-bit rows at their full stride, padding included, so two bitmaps compare equal
// only if their padding agrees too. The header must be set and its height positive, since the
// height goes into the byte count as it stands. The result is a copy and outlives the bitmap.
std::vector<uint8_t> Bits(const engine::BITMAPPTR& image) {
    const uint64_t bytes = engine::BitmapStride(image.header->biWidth, 1) * image.header->biHeight;
    return {image.bits, image.bits + bytes};
}

// The engine's binarisation of a whole image's RGBA data.
std::vector<uint8_t> EngineBinarised(const QImage& image, bool enlarge) {
    const QByteArray rgba = ImageBitmap::dataOfRGBA(image);
    const auto* pixels = reinterpret_cast<const uint8_t*>(rgba.constData());
    // The box names its last column and row, not its size: a 100 x 60 image gives 0, 0, 99, 59.
    const engine::BinClipRect box{0, 0, image.width() - 1, image.height() - 1};
    engine::BITMAPPTR out;
    // Enlarging doubles both sides, so 100 x 60 pixels need an output bitmap of 200 x 120. The
    // caller has to create it at that size before the engine fills it.
    const int scale = enlarge ? 2 : 1;
    EXPECT_TRUE(engine::BitmapCreate(&out, image.width() * scale, image.height() * scale, 1, 0, 0));
    // The engine is called twice. Without an output and a work area it returns the number of work
    // bytes it needs; the second call gets an area of that size and writes the bits.
    const int64_t work =
        engine::BinarizeBuffer(image.width(), image.height(), 32, pixels, nullptr, nullptr, box, enlarge);
    std::vector<uint8_t> area(static_cast<size_t>(work), 0);
    EXPECT_GE(engine::BinarizeBuffer(image.width(), image.height(), 32, pixels, &out, area.data(), box, enlarge), 0);
    // The bits have to be copied out before the release, which gives the bitmap's memory back.
    std::vector<uint8_t> bits = Bits(out);
    engine::BitmapRelease(&out);
    return bits;
}

TEST(OcrFacadeQtImages, BinarisationOfImagesEqualsTheEngineCall) {
    const QImage image = BarPicture(100, 60);
    struct Case {
        const char* reason;
        QRectF clip;
        QImage expectedSource;  // the picture the engine binarises whole
    } cases[] = {
        {"the whole image", QRectF(0, 0, 100, 60), image},
        {"a clip is cropped first", QRectF(10, 20, 30, 25), image.copy(10, 20, 30, 25)},
    };
    // Both clips run with and without interpolation. The expected bits come from a picture that
    // has already been cropped, so pixels outside the clip must not influence the result.
    for (const Case& c : cases) {
        for (const int interpolation : {0, 1}) {
            engine::BITMAPPTR out;
            // This has to be an ASSERT, as the lines below read through out.header and must not
            // run after a failed call.
            ASSERT_TRUE(QXOCRControllerQt::getBinarizationBitmap_image_clipRect_interpolation(&out, image, c.clip,
                                                                                              interpolation))
                << c.reason;
            // Interpolation 1 doubles the width: the clip that is 30 wide gives 30 pixels without
            // it and 60 with it.
            EXPECT_EQ(out.header->biWidth, c.clip.width() * (interpolation + 1)) << c.reason;
            EXPECT_EQ(Bits(out), EngineBinarised(c.expectedSource, interpolation != 0)) << c.reason;
            QXOCRControllerQt::freeBinarizationBitmap(&out);
            // Freeing also resets the header to null, which lets the same variable be filled again
            // later.
            EXPECT_EQ(out.header, nullptr);
        }
    }
    // An image of two pixels a point reaches the engine at its pixel size.
    QImage doubled = image;
    // At a ratio of 2 the 100 x 60 pixels count as 50 x 30 points. The clip below is still 100 x
    // 60, so it fits only if the facade measures in pixels, and the bits must equal those of the
    // plain image.
    doubled.setDevicePixelRatio(2);
    engine::BITMAPPTR out;
    ASSERT_TRUE(
        QXOCRControllerQt::getBinarizationBitmap_image_clipRect_interpolation(&out, doubled, QRectF(0, 0, 100, 60), 0));
    EXPECT_EQ(Bits(out), EngineBinarised(image, false));
    QXOCRControllerQt::freeBinarizationBitmap(&out);

    // The refused clips have no width, run past the right edge (90 + 20 = 110 on a width of 100),
    // or start left of the image. They are rejected, not trimmed to fit.
    for (const QRectF& refused : {QRectF(0, 0, 0, 10), QRectF(90, 0, 20, 10), QRectF(-1, 0, 10, 10)}) {
        EXPECT_FALSE(QXOCRControllerQt::getBinarizationBitmap_image_clipRect_interpolation(&out, image, refused, 0));
    }
    EXPECT_FALSE(
        QXOCRControllerQt::getBinarizationBitmap_image_clipRect_interpolation(&out, QImage(), QRectF(0, 0, 1, 1), 0));
    // RGBA data shorter than its rows.
    const QByteArray rgba = ImageBitmap::dataOfRGBA(image);
    // Four bytes are one RGBA pixel, the last one of the image. It lies outside the 10 x 10 clip,
    // so the refusal shows that the length is checked against the whole image size and not just
    // against the part that is used.
    EXPECT_FALSE(QXOCRControllerQt::getBinarizationBitmap_rgbaData_imageSize_clipRect_interpolation(
        &out, rgba.left(rgba.size() - 4), QSizeF(100, 60), QRectF(0, 0, 10, 10), 0));
}

TEST(OcrFacadeQtImages, BarcodeOfAnImageEqualsTheEngineCall) {
    // A machine without zint fails this test instead of skipping it, so the barcode path cannot go
    // untested unnoticed.
    ASSERT_TRUE(testkit::HaveZint()) << "zint is not installed (scripts/install-deps)";
    testkit::TempDir dir;
    const testkit::GreyImage symbol =
        testkit::ZintImage({"-b", "8", "-d", "CODE-39", "--notext", "--scale", "1"}, dir.path());
    ASSERT_GT(symbol.width, 0) << "zint failed";
    const QImage image = FromGrey(symbol);
    constexpr quint32 kCode39 = 0x20;

    const QString text = QXOCRControllerQt::recognizeImage_withBarcodeMode(image, kCode39);
    EXPECT_EQ(text.toStdString(), "CODE-39") << "exactly the characters, no trailing zero characters";
    // The reference call reads the same symbol as a packed 24-bit DIB, a header followed directly
    // by its pixels, while the facade starts from the QImage.
    std::vector<uint8_t> packed = testkit::PackedDib(symbol, 24);
    // The buffer starts as zeros, so the text the engine writes is followed by a zero unit. The
    // conversion below is given no length and stops there.
    uint16_t units[256] = {};
    ASSERT_TRUE(
        engine::OcrRecogBarcode(reinterpret_cast<const engine::tagBITMAPINFOHEADER*>(packed.data()), kCode39, units));
    EXPECT_EQ(text, QString::fromUtf16(reinterpret_cast<const char16_t*>(units)));
    // A QString counts embedded zero characters in its size, so a facade that converted the whole
    // 256-unit buffer would fail here; "CODE-39" has 7 characters.
    EXPECT_EQ(text.size(), 7);

    // Only the low 16 bits select symbologies; none of them reads this code.
    EXPECT_TRUE(QXOCRControllerQt::recognizeImage_withBarcodeMode(image, 0x10000 | 0x1).isNull());
    EXPECT_TRUE(QXOCRControllerQt::recognizeImage_withBarcodeMode(QImage(), kCode39).isNull());
}

TEST(OcrFacadeQtImages, TemporaryJpegIsPrivateUniqueAndRemoved) {
    const QImage image = BarPicture(40, 30);
    QString firstPath;
    {
        // Both files have to exist at the same time, otherwise the second could reuse the first
        // one's name and the comparison of the paths would prove nothing.
        const TemporaryImageFile first = QXOCRControllerQt::imageFilePathStringFromImage(image);
        const TemporaryImageFile second = QXOCRControllerQt::imageFilePathStringFromImage(image);
        ASSERT_FALSE(first.isNull());
        // The path is kept outside the block because the object that knows it is destroyed at the
        // closing brace, and the file's removal is checked after that.
        firstPath = first.path();
        EXPECT_NE(first.path(), second.path());
        EXPECT_EQ(QFileInfo(first.path()).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(first.path()).constData(), &st), 0);
        // The mask 0777 strips the file type bits from st_mode. What remains must be read and
        // write for the owner and nothing for group or others.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        QImageReader reader(first.path());
        EXPECT_EQ(reader.format(), QByteArray("jpeg"));
        // JPEG is lossy, so the size is compared and not the pixels.
        EXPECT_EQ(reader.read().size(), image.size());
    }
    EXPECT_FALSE(QFileInfo::exists(firstPath)) << "the owner removes the file";
    EXPECT_TRUE(QXOCRControllerQt::imageFilePathStringFromImage(QImage()).isNull());
}

TEST(OcrFacadeQtImages, CharactersAndBmpBytes) {
    const quint16 a = 0x41;
    EXPECT_EQ(QXOCRControllerQt::stringConvertedToSurrogateFromWord(&a), QStringLiteral("A"));
    const quint16 zero = 0;
    const QString empty = QXOCRControllerQt::stringConvertedToSurrogateFromWord(&zero);
    // A zero unit gives an empty string that is not null, whereas a null pointer gives a null
    // string. Callers can tell the two apart only with isNull.
    EXPECT_TRUE(empty.isEmpty() && !empty.isNull());
    EXPECT_TRUE(QXOCRControllerQt::stringConvertedToSurrogateFromWord(nullptr).isNull());

    const QImage image = BarPicture(7, 5);
    const QByteArray bmp = ImageBitmap::bmpData(image);
    const engine::BitmapRecordPtr record = QXOCRControllerQt::imageMemoryFromImageData(bmp);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->header->biWidth, 7);
    EXPECT_EQ(record->header->biHeight, 5);
    // Sixty bytes have room for the 14-byte file header and a 40-byte info header, but leave just
    // 6 bytes behind them. The rows of a 7 x 5 picture are therefore missing, and the answer is a
    // null record.
    EXPECT_EQ(QXOCRControllerQt::imageMemoryFromImageData(bmp.left(60)), nullptr);
    EXPECT_EQ(QXOCRControllerQt::imageMemoryFromImageData(QByteArray()), nullptr);
}

// ---- StarDict

QString Path(const StarDictFolder& folder, const char* name) {
    return QString::fromStdString(folder.path(name));
}

// Checks every part of a facade error against the expected reason. A failed ASSERT in here leaves
// only this helper, so the calling test goes on with its next step.
void ExpectError(const QXError& error, const QString& reason, const char* what) {
    ASSERT_FALSE(error.isNull()) << what;
    EXPECT_EQ(error.domain(), QStringLiteral("QXOCRController")) << what;
    EXPECT_EQ(error.code(), 2) << what;
    EXPECT_EQ(error.localizedFailureReason().toStdString(), reason.toStdString()) << what;
    // toInt gives 0 for a missing or non-numeric value, so a result above 0 proves that a line
    // number was stored.
    EXPECT_GT(error.userInfo().value(QXError::kLineNumberKey).toString().toInt(), 0) << what;
}

TEST(OcrFacadeQtStarDict, ConvertOpenLookUpReadAndClose) {
    StarDictFolder folder;
    std::string dict;
    // IdxBytes returns the index and fills dict with the definitions it points into, so words.dict
    // can be written only after this call. The explicit length 11 (5 + 1 + 5) keeps the zero byte
    // inside "money\0house"; a plain literal would end after "money".
    folder.write("words.idx", StarDictFolder::IdxBytes({{"apple", "fruit"},
                                                        {"bank", "river side"},
                                                        {"bank", std::string("money\0house", 11)},
                                                        {"zebra", "animal"}},
                                                       &dict));
    folder.write("words.dict", dict);
    QXError error;
    // Opening needs the sorted index that this step writes, not the original one.
    ASSERT_TRUE(QXOCRControllerQt::convertStarDictIdxFile_toSortedIdxFile_error(Path(folder, "words.idx"),
                                                                                Path(folder, "words.sidx"), &error));
    ASSERT_TRUE(QXOCRControllerQt::openStarDictFileMappingWithIdxFile_dictFile_error(
        Path(folder, "words.sidx"), Path(folder, "words.dict"), &error));
    EXPECT_TRUE(error.isNull());

    EXPECT_EQ(QXOCRControllerQt::dictionaryResultFromStarDictWithSourcePhrase_error(QStringLiteral("zebra"), &error),
              QStringLiteral("animal"));
    const auto banks =
        QXOCRControllerQt::dictionaryResultArrayFromStarDictWithSourcePhrase_error(QStringLiteral("bank"), &error);
    ASSERT_TRUE(banks.has_value());
    EXPECT_EQ(*banks, (QStringList{QStringLiteral("river side"), QStringLiteral("money\nhouse")}))
        << "both equal words in index order, zero bytes as line feeds";
    EXPECT_TRUE(error.isNull());

    // Not found: the single look-up's status (the last word probed sorts
    // before / after the phrase), the list look-up's plain reason.
    EXPECT_TRUE(QXOCRControllerQt::dictionaryResultFromStarDictWithSourcePhrase_error(QStringLiteral("zzzzz"), &error)
                    .isNull());
    // "zzzzz" sorts after "zebra", the last word, so the search ends on a word before the phrase
    // and reports -1. "aaaaa" below sorts before "apple" and gives -5. Both mean not found.
    ExpectError(error, QStringLiteral("error while searching StarDict, errorCode:-1"), "not found, after all");
    EXPECT_TRUE(QXOCRControllerQt::dictionaryResultFromStarDictWithSourcePhrase_error(QStringLiteral("aaaaa"), &error)
                    .isNull());
    ExpectError(error, QStringLiteral("error while searching StarDict, errorCode:-5"), "not found, before all");
    EXPECT_FALSE(
        QXOCRControllerQt::dictionaryResultArrayFromStarDictWithSourcePhrase_error(QStringLiteral("zzzzz"), &error));
    ExpectError(error, QStringLiteral("error while searching StarDict"), "none of all");

    QXOCRControllerQt::closeStarDictFileMapping();
    // The same phrase was found while the mapping was open, so status -2 can come only from the
    // closing.
    EXPECT_TRUE(QXOCRControllerQt::dictionaryResultFromStarDictWithSourcePhrase_error(QStringLiteral("zebra"), &error)
                    .isNull());
    ExpectError(error, QStringLiteral("error while searching StarDict, errorCode:-2"), "closed");
    QXOCRControllerQt::closeStarDictFileMapping();  // nothing open: nothing happens
}

TEST(OcrFacadeQtStarDict, FailuresReportTheirReasons) {
    StarDictFolder folder;
    ASSERT_EQ(folder.WriteWords({"word"}), 0);
    // An index entry is a word, a zero byte and then its offset and size. These three bytes have
    // no terminator, so the conversion must fail with -4.
    folder.write("broken.idx", std::string("cut", 3));
    const QString idx = Path(folder, "words.idx");
    const QString sidx = Path(folder, "words.sidx");
    const QString dict = Path(folder, "words.dict");
    const QString missing = Path(folder, "none");
    const QString dir = QString::fromStdString(folder.path(""));
    using Call = std::function<bool(QXError*)>;
    // These helpers only bind their arguments. The inner lambda copies the paths, so a table entry
    // can be called several times with different error pointers and does not depend on the
    // temporaries it was built from.
    auto convert = [](const QString& s, const QString& t) -> Call {
        return [=](QXError* e) { return QXOCRControllerQt::convertStarDictIdxFile_toSortedIdxFile_error(s, t, e); };
    };
    auto open = [](const QString& i, const QString& d) -> Call {
        return
            [=](QXError* e) { return QXOCRControllerQt::openStarDictFileMappingWithIdxFile_dictFile_error(i, d, e); };
    };
    auto lookUp = [](const QString& p) -> Call {
        return [=](QXError* e) {
            // The single look-up signals failure by a null string, the list look-up below by an
            // empty optional. Both are turned into a bool so that one loop can handle every call.
            return !QXOCRControllerQt::dictionaryResultFromStarDictWithSourcePhrase_error(p, e).isNull();
        };
    };
    auto lookUpAll = [](const QString& p) -> Call {
        return [=](QXError* e) {
            return QXOCRControllerQt::dictionaryResultArrayFromStarDictWithSourcePhrase_error(p, e).has_value();
        };
    };
    // In the entries for the second argument the first one is valid, so the reason can come only
    // from the second. No mapping is opened successfully in this test, yet an empty phrase reports
    // itself and not status -2: the phrase is checked first.
    struct Case {
        const char* reason;
        Call call;
        QString message;
    } cases[] = {
        {"empty source", convert(QString(""), sidx), QStringLiteral("sourceIdxFilePath: is nil or length 0")},
        {"null source", convert(QString(), sidx), QStringLiteral("sourceIdxFilePath: is nil or length 0")},
        {"missing source", convert(missing, sidx), QStringLiteral("sourceIdxFilePath:%1 does not exist.").arg(missing)},
        {"source folder", convert(dir, sidx), QStringLiteral("sourceIdxFilePath:%1 is directory.").arg(dir)},
        {"null target", convert(idx, QString()), QStringLiteral("targetIdxFilePath: is nil or length 0")},
        {"malformed source", convert(Path(folder, "broken.idx"), Path(folder, "b.sidx")),
         QStringLiteral("error while converting idx file, errorCode:-4")},
        {"empty index", open(QString(), dict), QStringLiteral("idxFilePath: is nil or length 0")},
        {"missing index", open(missing, dict), QStringLiteral("idxFilePath:%1 does not exist.").arg(missing)},
        {"index folder", open(dir, dict), QStringLiteral("idxFilePath:%1 is directory.").arg(dir)},
        {"empty dictionary", open(sidx, QString()), QStringLiteral("dictFilePath: is nil or length 0")},
        {"missing dictionary", open(sidx, missing), QStringLiteral("dictFilePath:%1 does not exist.").arg(missing)},
        {"dictionary folder", open(sidx, dir), QStringLiteral("dictFilePath:%1 is directory.").arg(dir)},
        {"empty phrase", lookUp(QString()), QStringLiteral("sourcePhrase: is nil or length 0")},
        {"empty phrase, all", lookUpAll(QString("")), QStringLiteral("sourcePhrase: is nil or length 0")},
    };
    for (const Case& c : cases) {
        QXError error;
        EXPECT_FALSE(c.call(&error)) << c.reason;
        ExpectError(error, c.message, c.reason);
        // An error already held is replaced; without an error pointer the
        // failure is the same and nothing is stored.
        const QXError old(QStringLiteral("Old"), 9);
        // The held error starts with domain "Old" and code 9, so a call that failed without
        // storing its own error would leave it equal to old.
        QXError held = old;
        EXPECT_FALSE(c.call(&held)) << c.reason;
        EXPECT_FALSE(held == old) << c.reason;
        EXPECT_EQ(held.localizedFailureReason().toStdString(), c.message.toStdString()) << c.reason;
        EXPECT_FALSE(c.call(nullptr)) << c.reason;
    }
    EXPECT_FALSE(QFileInfo::exists(Path(folder, "b.sidx"))) << "a failed conversion writes nothing";
    // An index the engine cannot map fails without an error.
    QXError error;
    // Both files exist, so the path checks pass and the engine is what refuses the unsorted index.
    // The error stays null here, so a caller must test the returned bool and not the error.
    EXPECT_FALSE(QXOCRControllerQt::openStarDictFileMappingWithIdxFile_dictFile_error(idx, dict, &error));
    EXPECT_TRUE(error.isNull());
}

}  // namespace
