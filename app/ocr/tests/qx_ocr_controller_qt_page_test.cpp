/*
 * Runs the facade's page recognition calls on a rendered page with two columns of known text. The
 * fixture draws the page, writes a small word list and points the engine's resource path to it
 * before each test. The first test reads the same pixels directly through the engine and demands
 * the same blocks, lines and progress from the facade. The others cover clips, nested calls from
 * an observer, snapshots from files and images, the phrase at a point, and pictures that are
 * refused. The resource path and the notification centre outlive a test, so each change to them is
 * undone.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <vector>

#include "api/document/document_calls.h"
#include "api/engine_state.h"
#include "app/ocr/image_additions.h"
#include "app/ocr/image_bitmap.h"
#include "app/ocr/qx_ocr_controller_qt.h"
#include "app/ocr/tests/test_picture.h"
#include "testkit/bmp_writer.h"
#include "testkit/page_render.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"
#include "tools/wordlists/word_list_writer.h"

using namespace skl::app;

namespace {

using Facade = engine::QXOCRController;

// The lines serve both to draw the page and to check what was read. The left column is expected as
// block 0 and the right one as block 1.
const std::vector<std::string> kLeft = {"quick brown foxes", "jumped over lazy"};
const std::vector<std::string> kRight = {"garden walls", "stand tall"};

// The progress records the engine sends for the facade's tag, straight from
// the document call.
std::vector<engine::RecogProgressRecord>& Records() {
    // The callback is a plain function and cannot capture a local list, so the records live in a
    // static one. It keeps its content between calls and has to be cleared before use.
    static std::vector<engine::RecogProgressRecord> records;
    return records;
}
int Collect(void*, const void* record) {
    // The record is copied at once, so the list does not rely on the engine's memory after the
    // callback returns.
    Records().push_back(*static_cast<const engine::RecogProgressRecord*>(record));
    return 0;
}

QString Text(const std::shared_ptr<LineModel>& line) {
    return line->lineString();
}

// Supplies the page as grey pixels for writing files and as a QImage for direct calls, along with
// a word list in a folder of its own.
class PageCalls : public ::testing::Test {
protected:
    void SetUp() override {
        const auto font = testkit::FindFont("DejaVuSans.ttf");
        // Skipping here leaves m_previous empty. TearDown still runs after a skip, and its check
        // for an empty path keeps it from setting one that was never saved.
        if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
        testkit::PageComposer composer(1000, 300);
        // The columns start at x = 60 and x = 600, with baselines at 100 and 172. The wide gap
        // between them is what lets the page be read as two blocks.
        composer.AddLine(font, kLeft[0], 40, 60, 100, 0);
        composer.AddLine(font, kLeft[1], 40, 60, 172, 0);
        composer.AddLine(font, kRight[0], 40, 600, 100, 1);
        composer.AddLine(font, kRight[1], 40, 600, 172, 1);
        m_grey = composer.Finish().grey;
        m_image = FromGrey(m_grey);
        // The word list holds exactly the ten words drawn on the page, so the test does not depend
        // on an installed dictionary.
        wordlists::WordList8 words;
        for (const char* w :
             {"quick", "brown", "foxes", "jumped", "over", "lazy", "garden", "walls", "stand", "tall"}) {
            words.Add(w, 1);
        }
        m_dir.write("dict_eng.dat", words.EnglishBytes());
        // The old path must be read before the new one is set, as the engine keeps a single path
        // for the whole process.
        m_previous = engine::OcrResourcePath();
        engine::OcrSetResourcePath((m_dir.path().string() + "/").c_str());
    }
    void TearDown() override {
        if (!m_previous.empty()) engine::OcrSetResourcePath(m_previous.c_str());
    }
    QString path(const char* name) const { return QString::fromStdString(m_dir.file(name).string()); }

    // Members are destroyed after TearDown, so the engine has been given its previous path back
    // before this folder goes away.
    testkit::TempDir m_dir;
    testkit::GreyImage m_grey;
    QImage m_image;
    std::string m_previous;
};

TEST_F(PageCalls, ContextModelEqualsTheEngineBufferAndPostsItsProgress) {
    // The engine's own reading of the same pixels.
    const QByteArray rgba = ImageBitmap::dataOfRGBA(m_image);
    std::vector<int16_t> direct(Facade::kPageResultUnits, 0);
    Records().clear();
    // Size, depth and the mask 0x1005 must match what the facade call below uses, otherwise the
    // two readings could not be compared. The const_cast is there because the last parameter does
    // not accept a pointer to const.
    engine::OcrRecogContextModel(reinterpret_cast<const uint8_t*>(rgba.constData()), m_image.width(), m_image.height(),
                                 32, 0x1005, direct.data(), Facade::kPageResultUnits, Collect,
                                 const_cast<char*>("tarnwell"));
    const auto expected = Facade::ReadBlockResult(direct.data(), direct.size());
    // One block for each column. The loops below index both blocks, so any other count has to stop
    // the test.
    ASSERT_EQ(expected.size(), 2u);

    QList<std::pair<QString, QVariantMap>> posted;
    // The lambda holds a reference to the local list, so the connection is kept and cut right
    // after the call. Left connected, a notification from a later test would write into a list
    // that no longer exists.
    const QMetaObject::Connection connection =
        QObject::connect(QXOCRNotificationCenter::defaultCenter(), &QXOCRNotificationCenter::notificationPosted,
                         [&](const QString& name, const QVariantMap& info) {
                             posted.append({name, info});
                         });
    const auto model = QXOCRControllerQt::contextModelWithImage_modeMask(m_image, 0x1005);
    QObject::disconnect(connection);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->imageSize(), QSizeF(m_image.width(), m_image.height()));
    ASSERT_EQ(model->blockModels().size(), 2);
    for (qsizetype b = 0; b < 2; ++b) {
        const auto& block = model->blockModels()[b];
        const engine::RecognizedBlock& want = expected[static_cast<size_t>(b)];
        EXPECT_EQ(block->frame(), QRectF(want.rect.x, want.rect.y, want.rect.width, want.rect.height));
        EXPECT_EQ(block->index(), -1);
        ASSERT_EQ(block->lineModels().size(), static_cast<qsizetype>(want.lines.size()));
        const std::vector<std::string>& truth = b == 0 ? kLeft : kRight;
        for (size_t l = 0; l < want.lines.size(); ++l) {
            const auto& line = block->lineModels()[static_cast<qsizetype>(l)];
            EXPECT_FALSE(line->vertical());
            EXPECT_EQ(line->frame(), QRectF(want.lines[l].rect.x, want.lines[l].rect.y, want.lines[l].rect.width,
                                            want.lines[l].rect.height));
            EXPECT_EQ(Text(line).toStdString(), truth[l]);
            // A word model stands for one recognised character here, so the count is compared with
            // the line's characters and not with its words.
            ASSERT_EQ(line->wordModels().size(), static_cast<qsizetype>(want.lines[l].characters.size()));
        }
    }

    // One notification a block and a line, in the engine's order, with the
    // inclusive box as width and height.
    const std::vector<engine::RecogProgressRecord>& records = Records();
    // The first record has type 1 and is not posted as a notification. Notification i therefore
    // belongs to record i + 1, and there is one notification fewer than there are records.
    ASSERT_EQ(records.front().type, 1);
    ASSERT_EQ(posted.size(), static_cast<qsizetype>(records.size() - 1));
    for (qsizetype i = 0; i < posted.size(); ++i) {
        const engine::RecogProgressRecord& r = records[static_cast<size_t>(i) + 1];
        EXPECT_EQ(posted[i].first, QString::fromLatin1(QXOCRControllerQt::kRecognizeImageProcessNotification));
        const QVariantMap& info = posted[i].second;
        EXPECT_EQ(info.value(QXOCRControllerQt::kUserInfoKeyRectType).toString(),
                  QString::fromLatin1(r.type == 2 ? "RectType_Block" : "RectType_Line"));
        // Right and bottom belong to the box, hence the + 1: left 5 and right 105 give a width of
        // 101.
        EXPECT_EQ(info.value(QXOCRControllerQt::kUserInfoKeyRectInfo).toString(), QStringLiteral("{{%1, %2}, {%3, %4}}")
                                                                                      .arg(r.left)
                                                                                      .arg(r.top)
                                                                                      .arg(r.right - r.left + 1)
                                                                                      .arg(r.bottom - r.top + 1));
    }
}

TEST_F(PageCalls, ClipRectanglesAndNullImages) {
    QImage small(100, 100, QImage::Format_RGB32);
    small.fill(Qt::white);
    // (10, 10, 0, 50) is empty and stands for the whole image; a clip that
    // leaves the image gives nothing.
    const auto whole = QXOCRControllerQt::contextModelWithImage_modeMask_clipRect(small, 0x1005, QRectF(10, 10, 0, 50));
    // A blank page is a success: the model exists, has no blocks and carries the full image size.
    // Null is kept for calls that could not run.
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(whole->blockModels().isEmpty());
    EXPECT_EQ(whole->imageSize(), QSizeF(100, 100));
    // 10 + 5000 goes far beyond the width of 100, and the clip is refused instead of being cut to
    // the image. The clip below ends at 60 on both axes and is accepted.
    EXPECT_EQ(QXOCRControllerQt::contextModelWithImage_modeMask_clipRect(small, 0x1005, QRectF(10, 10, 5000, 50)),
              nullptr);
    EXPECT_NE(QXOCRControllerQt::contextModelWithImage_modeMask_clipRect(small, 0x1005, QRectF(10, 10, 50, 50)),
              nullptr);
    EXPECT_EQ(QXOCRControllerQt::contextModelWithImage_modeMask(QImage(), 0x1005), nullptr);
}

TEST_F(PageCalls, AnObserverMayCallTheFacadeFromTheNotification) {
    int nested = 0;
    const QMetaObject::Connection connection =
        QObject::connect(QXOCRNotificationCenter::defaultCenter(), &QXOCRNotificationCenter::notificationPosted,
                         [&](const QString&, const QVariantMap&) {
                             // Runs inside the page call, on its thread, under the facade's lock.
                             QImage tiny(8, 8, QImage::Format_RGB32);
                             // The nested picture is blank on purpose. If a block were found in
                             // it, the nested call would notify again and enter this observer once
                             // more.
                             tiny.fill(Qt::white);
                             // The outer call still holds the lock on this thread, so the nested
                             // call can return only if the same thread may take that lock again.
                             EXPECT_NE(QXOCRControllerQt::contextModelWithImage_modeMask(tiny, 0x1005), nullptr);
                             ++nested;
                         });
    const auto model = QXOCRControllerQt::contextModelWithImage_modeMask(m_image, 0x1005);
    QObject::disconnect(connection);
    ASSERT_NE(model, nullptr);
    // Without this check the test would also pass if no notification had been sent and the nested
    // call had never run.
    EXPECT_GT(nested, 0);
}

TEST_F(PageCalls, SnapshotLinesFromAFileAndFromAnImage) {
    testkit::WriteBmp(m_dir.file("page.bmp"), m_grey);
    const auto lines = QXOCRControllerQt::snapshptRecognizeFromImageFile_modeMask(path("page.bmp"), 0x1005);
    ASSERT_TRUE(lines.has_value());
    QStringList texts;
    for (const auto& line : *lines) {
        // Lines without word models carry no text and are left out, here and in the second list,
        // so that the two can be compared.
        if (!line->wordModels().isEmpty()) texts << Text(line);
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("quick brown foxes"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("stand tall"))) << texts.join('|').toStdString();

    // Through a private temporary JPEG that is gone afterwards (in a
    // temporary folder of this test's own, as other tests make such files at
    // the same time).
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray previousTmp = qgetenv("TMPDIR");
    // The folder must exist before TMPDIR names it, as the facade creates its file inside it.
    std::filesystem::create_directory(m_dir.file("tmp"));
    qputenv("TMPDIR", QFile::encodeName(path("tmp")));
    const QDir temp = QDir::temp();
    // Confirms that the redirection took effect; otherwise the check for an empty folder at the
    // end would look in the wrong place.
    ASSERT_EQ(temp.path(), path("tmp"));
    const auto fromImage = QXOCRControllerQt::snapshptRecognizeFromImage_modeMask(m_image, 0x1005);
    // The variable is restored before the result is asserted, so a failed recognition does not
    // leave the process pointing at this test's folder.
    if (hadTmp) {
        qputenv("TMPDIR", previousTmp);
    } else {
        qunsetenv("TMPDIR");
    }
    ASSERT_TRUE(fromImage.has_value());
    QStringList imageTexts;
    for (const auto& line : *fromImage) {
        if (!line->wordModels().isEmpty()) imageTexts << Text(line);
    }
    EXPECT_EQ(imageTexts, texts);
    // The QDir object still names the test's own folder although TMPDIR has been restored by now.
    EXPECT_TRUE(temp.entryList(QDir::Files).isEmpty());

    // A missing file gives an empty list; no path gives nothing.
    const auto missing = QXOCRControllerQt::snapshptRecognizeFromImageFile_modeMask(path("missing.bmp"), 0x1005);
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->isEmpty());
    EXPECT_FALSE(QXOCRControllerQt::snapshptRecognizeFromImageFile_modeMask(QString(), 0x1005).has_value());
}

TEST_F(PageCalls, PhraseAtAPointOfASnapshotAndOfAPenCameraFile) {
    testkit::WriteBmp(m_dir.file("page.bmp"), m_grey);
    // A point inside "brown" (the left block's first line, baseline 100).
    const QPointF point(60 + testkit::ShapedAdvance(testkit::FindFont("DejaVuSans.ttf"), "quick br", 40), 88);
    EXPECT_EQ(QXOCRControllerQt::snapshotRecognizeSinglePhraseFromImageFile_corrdinate_modeMask(path("page.bmp"), point,
                                                                                                0x1005),
              QStringLiteral("brown"));
    EXPECT_EQ(QXOCRControllerQt::snapshotRecognizeSinglePhraseFromImage_corrdinate_modeMask(m_image, point, 0x1005),
              QStringLiteral("brown"));
    EXPECT_TRUE(QXOCRControllerQt::snapshptRecognizeSinglePhraseFromImageFile_corrdinate_modeMask(path("missing.bmp"),
                                                                                                  point, 0x1005)
                    .isNull());

    const auto word = QXOCRControllerQt::penCameraRecognizeSinglePhraseFromImageFilePath_modeMask_corrdinate(
        path("page.bmp"), 0x1005, point);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->word(), QStringLiteral("brown"));
    // The frame has to be in the coordinates of the whole page, as the point is, for this to hold.
    EXPECT_TRUE(word->frame().contains(point)) << word->description().toStdString();

    // A failure is a word model without a word and with a zero frame.
    const auto none =
        QXOCRControllerQt::penCameraRecognizeSinglePhraseFromImageFilePath_modeMask(path("missing.bmp"), 0x1005);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->word().isNull());
    EXPECT_EQ(none->frame(), QRectF());
}

TEST(PageNotification, RectangleText) {
    EXPECT_EQ(QXOCRControllerQt::stringFromRect(QRectF(5, 6, 101, 51)), QStringLiteral("{{5, 6}, {101, 51}}"));
    // Whole numbers are written without a decimal point, fractions and signs are kept.
    EXPECT_EQ(QXOCRControllerQt::stringFromRect(QRectF(-1, 0, 0.5, 2)), QStringLiteral("{{-1, 0}, {0.5, 2}}"));
}

// A JPEG of a few hundred bytes that declares 16000 x 16000 pixels, handed to
// the application's image bridge: it is refused from its header at once,
// with the engine's reason, and the recognition calls given it (or a picture
// far longer than wide) answer at once with nothing instead of working for
// minutes.
TEST_F(PageCalls, PicturesTheEngineRefusesGetAnAnswerAtOnce) {
    QByteArray jpeg;
    {
        // The buffer lives in its own block so that it is finished with the array before the bytes
        // are patched below.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(m_image.copy(0, 0, 16, 16).save(&buffer, "JPEG"));
    }
    // FF C0 starts the frame header of a baseline JPEG, which is where the picture's size is
    // declared.
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    // Counted from the marker, two bytes of marker, two of length and one of precision come first,
    // so the height is at offset 5 and the width at 7. Both are stored high byte first: 16000 is
    // 0x3E80, written as 3E 80.
    for (const int at : {5, 7}) {
        jpeg[frame + at] = static_cast<char>(16000 >> 8);
        jpeg[frame + at + 1] = static_cast<char>(16000 & 0xFF);
    }
    QElapsedTimer timer;
    timer.start();
    QString refusal;
    EXPECT_TRUE(ImageAdditions::imageWithData(jpeg, &refusal).isNull());
    EXPECT_TRUE(refusal.contains(QStringLiteral("too large"))) << refusal.toStdString();
    QFile file(path("declares-16000.jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();
    const auto lines = QXOCRControllerQt::snapshptRecognizeFromImageFile_modeMask(path("declares-16000.jpg"), 0x1005);
    // Either form of nothing is accepted here, no list or an empty one.
    EXPECT_TRUE(!lines || lines->isEmpty());

    // 20000 x 20 is just 400,000 pixels, far fewer than the 256 million of 16000 x 16000, so this
    // picture is refused for its shape of 1000 to 1 and not for its area.
    QImage thin(20000, 20, QImage::Format_RGB32);
    thin.fill(Qt::white);
    EXPECT_TRUE(ImageBitmap::refusalOfSize(thin.size()).contains(QStringLiteral("too long and thin")));
    EXPECT_EQ(QXOCRControllerQt::contextModelWithImage_modeMask(thin, 0x1005), nullptr);
    EXPECT_TRUE(ImageBitmap::refusalOfSize(QSize(16000, 16000)).contains(QStringLiteral("too large")));
    EXPECT_TRUE(ImageBitmap::refusalOfSize(m_image.size()).isEmpty());
    // The limit covers all the refusals above together. It is generous for a slow machine but far
    // below the time that real work on such pictures would take.
    EXPECT_LT(timer.elapsed(), 5000);

    // The picture as it is still decodes.
    QByteArray good;
    QBuffer buffer(&good);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(m_image.save(&buffer, "JPEG"));
    // The refusal text still holds the "too large" message from the first call, so finding it
    // empty afterwards shows that a successful decode clears it.
    EXPECT_EQ(ImageAdditions::imageWithData(good, &refusal).size(), m_image.size());
    EXPECT_TRUE(refusal.isEmpty());
}

}  // namespace
