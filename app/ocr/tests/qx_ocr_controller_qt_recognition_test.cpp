/*
 * Checks the Qt facade against the engine it wraps. The comparison tests run an engine function
 * directly into a buffer of 16-bit units, turn those records into infos and expect the facade to
 * return the same for the same picture. The single-phrase tests replace the scan-eye process with
 * a script held in a global, which SetUp fills before a call is made. The phrase tests render a
 * line of text and point the engine's resource path at a temporary word list. Fixed texts and
 * rectangles are checked beside the comparisons, so an error common to both sides also shows.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/engine_state.h"
#include "api/line/scan_eye_process.h"
#include "api/line/sdk_calls.h"
#include "api/phrase/phrase_calls.h"
#include "app/ocr/image_bitmap.h"
#include "app/ocr/qx_ocr_controller_qt.h"
#include "app/ocr/tests/test_picture.h"
#include "base/scoped_injection.h"
#include "testkit/grey_image_ops.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"
#include "tools/wordlists/word_list_writer.h"

using namespace skl::app;

namespace {

using Facade = engine::QXOCRController;

// The infos of engine records, for comparing with what the facade returns.
QList<QXPhraseInfo> Infos(const std::vector<engine::RecognizedPhrase>& records) {
    QList<QXPhraseInfo> infos;
    for (const auto& r : records) {
        // The length is passed along with the pointer, so a record's text needs no closing zero.
        infos << QXPhraseInfo(QString::fromUtf16(r.text.data(), static_cast<qsizetype>(r.text.size())),
                              QRectF(r.rect.x, r.rect.y, r.rect.width, r.rect.height));
    }
    return infos;
}

// Turns a list into one line of text, which the comparisons print when they fail.
std::string Describe(const QList<QXPhraseInfo>& infos) {
    std::string text;
    for (const QXPhraseInfo& info : infos) text += info.description().toStdString() + "; ";
    return text;
}

// ---- The single-phrase call over a scripted scan-eye process.

struct ScriptedProcess {
    int32_t status = 1;  // upright reading
    std::vector<uint16_t> list;
};
// A global because Process is a plain function with no object to read from. SetUp refills it for
// each test, and a test may change it between two calls.
ScriptedProcess g_process;

// Stands in for the scan-eye process: it ignores the picture and the parameters and hands out the
// scripted list and status. The list is filled in even when the status is a failure.
int32_t Process(engine::PackedDib*, engine::OcrParams*, bool, engine::ScanResult* scan) {
    scan->flow = 16;
    // Each call gets its own malloc block, so the script stays intact for the next call, such as
    // the second orientation. Sizes are in bytes, two per unit: the 14 units set in SetUp take 28.
    scan->list = static_cast<uint16_t*>(std::malloc(g_process.list.size() * 2));
    std::memcpy(scan->list, g_process.list.data(), g_process.list.size() * 2);
    return g_process.status;
}

class SinglePhrase : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts from the default status again, so a failure scripted by one test does not reach
        // the next.
        g_process = ScriptedProcess();
        // 'A' at (10, 20, 30, 60) with two candidates, then 'B'.
        g_process.list = {10, 20, 30, 60, 2, 'A', 'a', 50, 5, 60, 35, 1, 'B', 0xFFFF};
        // The height of 200 enters the expected results: rectangles of a vertical reading are
        // measured from it.
        m_image = QImage(80, 200, QImage::Format_RGB32);
        m_image.fill(Qt::white);
    }
    // Calls the facade with the fixture's picture, a fixed mode mask and two paths in the
    // temporary folder. The paths are passed even when save is false.
    std::optional<QList<QXPhraseInfo>> Call(qint32 orientation, QString* detail = nullptr, bool save = false) {
        return QXOCRControllerQt::
            recogSinglePhraseWithImage_modeMask_orientation_parameterDetail_saveToFiles_pathOfImageRaw_pathOfSDKResult(
                m_image, 0x1005, orientation, detail, save, path("raw"), path("result"));
    }
    QString path(const char* name) const { return QString::fromStdString(m_dir.file(name).string()); }

    // Held as a member, so the scripted process is in place before SetUp runs and through the
    // whole test body.
    engine::ScopedInjection m_process{engine::SetScanEyeProcess, Process};
    testkit::TempDir m_dir;
    QImage m_image;
};

TEST_F(SinglePhrase, CharactersEqualTheEngineRecordsInTheReadingsOrientation) {
    // Must outlive the direct engine calls, which are given a bare pointer into it.
    const QByteArray rgba = ImageBitmap::dataOfRGBA(m_image);
    for (const qint32 orientation : {Facade::kFlowHorizontal, Facade::kFlowVertical}) {
        // Filled with zeros, so the units after the last record written read as zero.
        std::vector<uint16_t> direct(Facade::kPhraseResultUnits, 0);
        ASSERT_EQ(engine::OcrRecogSinglePhrase(80, 200, 32, reinterpret_cast<const uint8_t*>(rgba.constData()), 0x1005,
                                               orientation, 0, direct.data(), Facade::kPhraseResultUnits, nullptr,
                                               nullptr, 0),
                  0);
        // The same picture, mask and orientation as in the direct call, so a difference can come
        // only from the way the facade passes them on or reads the result.
        const auto infos = Call(orientation);
        ASSERT_TRUE(infos.has_value());
        // The reader is given the picture's height along with the orientation, since a vertical
        // reading is turned back into picture coordinates with it.
        EXPECT_EQ(*infos,
                  Infos(Facade::sharedInstance().readCharBoxRecords(direct.data(), direct.size(), orientation, 200)))
            << Describe(*infos);
        // The script holds two characters. 'A' has the candidates 'A' and 'a', and the first of
        // them becomes the text.
        ASSERT_EQ(infos->size(), 2);
        EXPECT_EQ(infos->at(0).phraseString(), QStringLiteral("A"));
        // The scripted box is left 10, top 20, right 30, bottom 60. Horizontally this is 20 wide
        // and 40 high at (10, 20). Vertically it is a quarter turn: x is the old top, 20, y is 200
        // - 30 = 170, and width and height change places.
        const QRectF expected = orientation == Facade::kFlowVertical ? QRectF(20, 170, 40, 20) : QRectF(10, 20, 20, 40);
        EXPECT_EQ(infos->at(0).phraseRect(), expected) << orientation;
    }
}

TEST_F(SinglePhrase, ParameterReportAndDumpFiles) {
    QString detail;
    const auto infos = Call(Facade::kFlowHorizontal, &detail, true);
    ASSERT_TRUE(infos.has_value());
    const QStringList lines = detail.split(QLatin1Char('\n'));
    // The lines are read by index below, so a wrong count has to stop the test here.
    ASSERT_EQ(lines.size(), 10) << detail.toStdString();
    // The numbers are written in decimal: the mask 0x1005 appears as 4096 + 5 = 4101.
    EXPECT_EQ(lines.mid(0, 7), (QStringList{"iResult:0", "ImageWidth:80", "ImageHeight:200", "bitCount:32", "mode:4101",
                                            "iFlowOrient:1032", "rightHand:0"}));
    // The buffer's address differs from run to run, so only the start of the line is compared.
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("pResult:0x"))) << lines[7].toStdString();
    // The raw length is 80 * 200 pixels at 4 bytes each, 64000.
    EXPECT_EQ(lines.mid(8), (QStringList{"nResultSize:25600", "rawBufferDataLength:64000"}));

    QFile raw(path("raw"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The raw file holds exactly the bytes that the direct engine calls are given.
    EXPECT_EQ(raw.readAll(), ImageBitmap::dataOfRGBA(m_image));
    QFile result(path("result"));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const QByteArray dump = result.readAll();
    // The whole result buffer is dumped, used or not: 25600 units of 2 bytes.
    ASSERT_EQ(dump.size(), 51200);
    const auto* units = reinterpret_cast<const uint16_t*>(dump.constData());
    // In the dump a record is the character followed by its left, top, right and bottom, whereas
    // the scripted list has the box first. Two records of 5 units and the closing zero make the 11
    // units compared.
    EXPECT_EQ((std::vector<uint16_t>(units, units + 11)),
              (std::vector<uint16_t>{'A', 10, 20, 30, 60, 'B', 50, 5, 60, 35, 0}));

    // A report already held stays; a failed reading still writes the report
    // and the raw file, but no result file.
    QString held = QStringLiteral("kept");
    EXPECT_TRUE(Call(Facade::kFlowHorizontal, &held).has_value());
    EXPECT_EQ(held, QStringLiteral("kept"));
    // The files of the first call have to go, or the checks after the failing call would find
    // them.
    QFile::remove(path("raw"));
    QFile::remove(path("result"));
    // Takes effect at the next call, as Process reads the global each time.
    g_process.status = engine::kSdkFailure;
    QString failed;
    EXPECT_FALSE(Call(Facade::kFlowHorizontal, &failed, true).has_value());
    // The engine's status is the first line of the report, for a failure as for a success.
    EXPECT_TRUE(failed.startsWith(QStringLiteral("iResult:%1\n").arg(engine::kSdkFailure))) << failed.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path("raw")));
    EXPECT_FALSE(QFileInfo::exists(path("result")));
    // A null picture gives no value, which differs from an empty list.
    EXPECT_FALSE(
        QXOCRControllerQt::
            recogSinglePhraseWithImage_modeMask_orientation_parameterDetail_saveToFiles_pathOfImageRaw_pathOfSDKResult(
                QImage(), 0x1005, Facade::kFlowHorizontal, nullptr, false, {}, {})
                .has_value());
}

// ---- Line rectangles from another recogniser's boxes.

// A line box over characters 16 wide and 20 high at a pitch of 20 pixels.
QList<quint16> LineOf(const char* text, int left, int top) {
    // Builds the box list for one line of text: 4 units for the line's box, then 5 units per
    // character, its box and its code. It adds no end marks; the caller appends them where they
    // are wanted.
    const int n = static_cast<int>(std::strlen(text));
    // Edges are inclusive. For "abcd" at left 20 the right edge is 20 + 80 - 5 = 95, which is also
    // the right edge of the last character: 20 + 60 + 15.
    QList<quint16> units = {quint16(left), quint16(top), quint16(left + 20 * n - 5), quint16(top + 19)};
    for (int i = 0; i < n; ++i) {
        const int x = left + 20 * i;
        units << quint16(x) << quint16(top) << quint16(x + 15) << quint16(top + 19) << quint16(text[i]);
    }
    return units;
}

TEST(OcrFacadeQtRecognition, LineRectanglesEqualTheEngineRecords) {
    // A blank picture is enough here, because the characters and their places come from the box
    // list.
    QImage image(300, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QByteArray rgba = ImageBitmap::dataOfRGBA(image);
    QList<quint16> boxes = LineOf("abcd", 20, 20);
    // Two end marks close the list: 0xFFFF after the line and 0xFFFE after everything. A list with
    // no lines is 0xFFFE alone, as used further down.
    boxes << 0xFFFF << 0xFFFE;
    for (const qint32 orientation : {Facade::kFlowHorizontal, Facade::kFlowVertical}) {
        std::vector<uint16_t> direct(Facade::kPhraseResultUnits, 0);
        // The engine takes a bare pointer with no length, so the list passed here has to carry its
        // end marks.
        ASSERT_EQ(
            engine::OcrExtractLineRects(300, 60, 32, reinterpret_cast<const uint8_t*>(rgba.constData()), 0x1005,
                                        orientation, 0, boxes.constData(), direct.data(), Facade::kPhraseResultUnits),
            0);
        // The list goes in by pointer, which lets a missing list be told from one without lines.
        const auto infos = QXOCRControllerQt::extractLineRectDataFromImage_orientation_modeMask_boxListResult(
            image, orientation, 0x1005, &boxes);
        ASSERT_TRUE(infos.has_value());
        EXPECT_EQ(*infos,
                  Infos(Facade::sharedInstance().readCharBoxRecords(direct.data(), direct.size(), orientation, 60)))
            << Describe(*infos);
        // One info per character, not one for the line; this also guards the access to index 3
        // below.
        ASSERT_EQ(infos->size(), 4);
        EXPECT_EQ(infos->at(3).phraseString(), QStringLiteral("d"));
    }
    // A list cut short (no end marks) is read no further than it goes.
    QList<quint16> cut = LineOf("ab", 20, 20);
    // Gives back spare capacity, so the storage ends right after the 4 + 2 * 5 = 14 units and a
    // read beyond them would leave the allocation.
    cut.squeeze();
    const auto fromCut = QXOCRControllerQt::extractLineRectDataFromImage_orientation_modeMask_boxListResult(
        image, Facade::kFlowHorizontal, 0x1005, &cut);
    // Only the presence of an answer is checked for the cut list, not its content.
    ASSERT_TRUE(fromCut.has_value());
    // The engine's failure is an empty list; no boxes or no image, nothing.
    const QList<quint16> empty = {0xFFFE};
    const auto none = QXOCRControllerQt::extractLineRectDataFromImage_orientation_modeMask_boxListResult(
        image, Facade::kFlowHorizontal, 0x1005, &empty);
    // An engine failure still has a value, the empty list. The two calls after this one have none,
    // because an input is missing.
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
    EXPECT_FALSE(QXOCRControllerQt::extractLineRectDataFromImage_orientation_modeMask_boxListResult(
                     image, Facade::kFlowHorizontal, 0x1005, nullptr)
                     .has_value());
    EXPECT_FALSE(QXOCRControllerQt::extractLineRectDataFromImage_orientation_modeMask_boxListResult(
                     QImage(), Facade::kFlowHorizontal, 0x1005, &boxes)
                     .has_value());
}

// ---- Phrases of a rendered English line.

class Phrases : public ::testing::Test {
protected:
    void SetUp() override {
        const auto font = testkit::FindFont("DejaVuSans.ttf");
        // Skipping returns from SetUp and the test body is not run, but TearDown still is.
        // m_previous is then empty.
        if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
        testkit::RenderOptions options;
        options.pixelSize = 28;
        options.margin = 24;
        m_text = testkit::RenderText(font, "quiet river stones", options);
        m_image = FromGrey(m_text.grey);
        // The same conversion the facade is compared through; the bytes are kept in the fixture
        // because pixels() points into them.
        m_rgba = ImageBitmap::dataOfRGBA(m_image);
        wordlists::WordList8 words;
        // The dictionary holds just the three words of the rendered line. It is written before the
        // resource path is pointed at its folder.
        for (const char* w : {"quiet", "river", "stones"}) words.Add(w, 1);
        m_dir.write("dict_eng.dat", words.EnglishBytes());
        // Copied before the path is replaced, so that TearDown can put it back.
        m_previous = engine::OcrResourcePath();
        // The engine's path ends in a slash, which the folder's own path lacks.
        engine::OcrSetResourcePath((m_dir.path().string() + "/").c_str());
    }
    void TearDown() override {
        // Empty when SetUp was skipped before it saved a path; there is nothing to put back then.
        if (!m_previous.empty()) engine::OcrSetResourcePath(m_previous.c_str());
    }
    // Valid as long as m_rgba is neither changed nor destroyed.
    const uint8_t* pixels() const { return reinterpret_cast<const uint8_t*>(m_rgba.constData()); }
    // The centre of the ink of code point i.
    QPointF Centre(size_t i) const {
        // Dividing by 2.0 keeps halves: edges 10 and 15 give 12.5. The direct engine calls cut
        // this to 12 when they cast it to int16_t.
        const auto& b = m_text.boxes[i];
        return QPointF((b.left + b.right) / 2.0, (b.top + b.bottom) / 2.0);
    }

    testkit::TempDir m_dir;
    testkit::RenderedText m_text;
    QImage m_image;
    QByteArray m_rgba;
    std::string m_previous;
};

TEST_F(Phrases, PhraseAtAPointEqualsTheEngineRecords) {
    // Counting from 0 with the space at 5, "river" covers the code points 6 to 10, so 8 is its
    // 'v'.
    const QPointF point = Centre(8);  // inside "river"
    std::vector<uint16_t> direct(Facade::kPhraseAtPointUnits, 0);
    int32_t box[4] = {};
    // This call takes x, 0, y, 0, while the between-points call further down takes x, y, x, y. A
    // result of zero or more is success and is also the line height compared below.
    const int32_t r = engine::OcrRecogPhraseAtPoint(m_image.width(), m_image.height(), 32, pixels(),
                                                    static_cast<int16_t>(point.x()), 0, static_cast<int16_t>(point.y()),
                                                    0, 0x1005, direct.data(), Facade::kPhraseAtPointUnits, box);
    ASSERT_GE(r, 0);
    // Preset to a value the engine's result cannot have here, so the comparison also proves that
    // it was written.
    qint64 lineHeight = -1;
    QRectF word;
    // With (0, 0) as the second point the facade answers like the engine's one-point call. A real
    // second point, as in a later test, makes it answer like the between-points call.
    const auto infos = QXOCRControllerQt::
        recogPhraseWithImage_byCoordinate1_coordinate2_modeMask_enableInterpolation_lineHeight_firstWordRect(
            m_image, point, QPointF(0, 0), 0x1005, 0, &lineHeight, &word);
    ASSERT_TRUE(infos.has_value());
    EXPECT_EQ(*infos, Infos(Facade::ReadPhraseRecords(direct.data(), direct.size()))) << Describe(*infos);
    ASSERT_FALSE(infos->isEmpty());
    EXPECT_EQ(infos->first().phraseString(), QStringLiteral("river"));
    EXPECT_EQ(lineHeight, r);
    // The engine gives left, top, right and bottom; QRectF wants width and height, hence the
    // differences.
    EXPECT_EQ(word, QRectF(box[0], box[1], box[2] - box[0], box[3] - box[1]));
}

// The line far from the picture's top left corner, saved as PNG and loaded
// as a screenshot is: each word pointed at comes back whole with its box in
// the picture's pixels (the engine reads a window around the point), doubled
// or not.
TEST_F(Phrases, WordsOfALineFarIntoAPngPictureComeBackWithTheirBoxes) {
    // The offset is added to each point asked for and to each edge expected, so a box left in
    // window coordinates would be far off.
    constexpr int kLeft = 420, kTop = 500;
    QImage page(1280, 900, QImage::Format_RGB32);
    page.fill(qRgb(255, 255, 255));
    for (int y = 0; y < m_image.height(); ++y) {
        for (int x = 0; x < m_image.width(); ++x) page.setPixel(kLeft + x, kTop + y, m_image.pixel(x, y));
    }
    const QString file = QString::fromStdString((m_dir.path() / "screen.png").string());
    // Going through a file means the facade gets the picture in the format the PNG loader chooses,
    // not the one it was built in.
    ASSERT_TRUE(page.save(file, "PNG"));
    const QImage screen(file);
    ASSERT_FALSE(screen.isNull());
    // First and last are inclusive. The middle one is pointed at: 2 for "quiet", 8 for "river"
    // and, with 29 / 2 rounded down, 14 for "stones".
    const struct Word {
        size_t first, last;  // code points of the rendered text
        const char* text;
    } words[] = {{0, 4, "quiet"}, {6, 10, "river"}, {12, 17, "stones"}};
    for (const int interpolation : {0, 1}) {
        for (const Word& w : words) {
            SCOPED_TRACE(testing::Message() << w.text << ", interpolation " << interpolation);
            const QPointF centre = Centre((w.first + w.last) / 2) + QPointF(kLeft, kTop);
            qint64 lineHeight = -1;
            QRectF box;
            const auto infos = QXOCRControllerQt::
                recogPhraseWithImage_byCoordinate1_coordinate2_modeMask_enableInterpolation_lineHeight_firstWordRect(
                    screen, centre, QPointF(0, 0), 0x1005, interpolation, &lineHeight, &box);
            ASSERT_TRUE(infos.has_value());
            ASSERT_FALSE(infos->isEmpty());
            EXPECT_EQ(infos->first().phraseString(), QString::fromLatin1(w.text));
            // One more pixel of play is allowed when interpolation is on.
            const int tolerance = interpolation != 0 ? 2 : 1;
            EXPECT_NEAR(box.left(), kLeft + m_text.boxes[w.first].left, tolerance);
            EXPECT_NEAR(box.right(), kLeft + m_text.boxes[w.last].right, tolerance);
            // Height is checked loosely: the box has to lie strictly inside the pasted picture,
            // whose margin surrounds the ink.
            EXPECT_GT(box.top(), kTop);
            EXPECT_LT(box.bottom(), kTop + m_image.height());
        }
    }
}

TEST_F(Phrases, PhraseBetweenTwoPointsAndOfTheWholeImageEqualTheEngineRecords) {
    // The points lie on 'q', the first letter of the line, and on the 't' of "stones".
    const QPointF from = Centre(0), to = Centre(13);  // "quiet" to "stones"
    std::vector<uint16_t> between(Facade::kPhraseResultUnits, 0);
    ASSERT_GE(engine::OcrRecogPhraseBetweenPoints(m_image.width(), m_image.height(), 32, pixels(),
                                                  static_cast<int16_t>(from.x()), static_cast<int16_t>(from.y()),
                                                  static_cast<int16_t>(to.x()), static_cast<int16_t>(to.y()), 0, 0x1005,
                                                  between.data(), Facade::kPhraseResultUnits),
              0);
    qint64 lineHeight = -1;
    // Preset to a rectangle that is not empty, so the check below shows that the facade clears it.
    // For two points it reports no first word and a line height of 0.
    QRectF word(1, 1, 1, 1);
    const auto span = QXOCRControllerQt::
        recogPhraseWithImage_byCoordinate1_coordinate2_modeMask_enableInterpolation_lineHeight_firstWordRect(
            m_image, from, to, 0x1005, 0, &lineHeight, &word);
    ASSERT_TRUE(span.has_value());
    EXPECT_EQ(*span, Infos(Facade::ReadPhraseRecords(between.data(), between.size()))) << Describe(*span);
    EXPECT_FALSE(span->isEmpty());
    EXPECT_EQ(lineHeight, 0);
    EXPECT_EQ(word, QRectF());

    std::vector<uint16_t> whole(Facade::kPhraseResultUnits, 0);
    // The rectangle covers the whole picture, which is what the facade's call without points is
    // compared with. Success is exactly 0 here, not a line height.
    ASSERT_EQ(engine::OcrRecogPhraseImage(m_image.width(), m_image.height(), 32, pixels(),
                                          {0, 0, m_image.width(), m_image.height()}, 0, 0x1005, whole.data(),
                                          Facade::kPhraseResultUnits),
              0);
    const auto image = QXOCRControllerQt::recogPhraseWithImage_modeMask_enableInterpolation(m_image, 0x1005, 0);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(*image, Infos(Facade::ReadPhraseRecords(whole.data(), whole.size()))) << Describe(*image);
    EXPECT_FALSE(image->isEmpty());

    EXPECT_FALSE(QXOCRControllerQt::recogPhraseWithImage_modeMask_enableInterpolation(QImage(), 0x1005, 0));
}

TEST(OcrFacadeQtRecognition, VersionText) {
    // The buffer has the size the engine defines for its version text and starts as zeros.
    char text[engine::kOcrVersionSize] = {};
    engine::OcrGetVersion(text);
    EXPECT_EQ(QXOCRControllerQt::versionNumber(), QString::fromLatin1(text));
}

}  // namespace
