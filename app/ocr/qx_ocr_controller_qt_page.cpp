// QXOCRControllerQt's page and snapshot calls: a whole image read into a
// context model with progress notifications, the text lines of a snapshot
// file, and the phrase at a point of a snapshot or pen-camera file.

#include <mutex>

#include "app/ocr/image_bitmap.h"
#include "app/ocr/qx_ocr_controller_qt.h"
#include "foundation/log/log_controller.h"

namespace skl::app {
namespace {

QRectF FrameOf(const engine::PhraseRect& r) {
    return QRectF(r.x, r.y, r.width, r.height);
}

QString TextOf(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::shared_ptr<WordModel> WordOf(const engine::RecognizedPhrase& character) {
    auto word = std::make_shared<WordModel>();
    word->setFrame(FrameOf(character.rect));
    word->setWord(TextOf(character.text));
    return word;
}

// Builds one word model per recognised character, in the engine's order. Page recognition passes
// true for withVertical; snapshot lines pass false, which leaves the model's vertical flag at its
// initial value.
std::shared_ptr<LineModel> LineOf(const engine::RecognizedLine& recognized, bool withVertical) {
    auto line = std::make_shared<LineModel>();
    line->setFrame(FrameOf(recognized.rect));
    if (withVertical) line->setVertical(recognized.vertical);
    for (const engine::RecognizedPhrase& c : recognized.characters) line->wordModels().append(WordOf(c));
    return line;
}

// Posts the progress notification of one block or line box.
void PostProgress(const engine::PageProgress& progress) {
    // The progress corners are inclusive pixels, hence the added 1: left 10 and right 19 give a
    // width of 10.
    const QRectF rect(progress.left, progress.top, progress.right - progress.left + 1,
                      progress.bottom - progress.top + 1);
    QVariantMap userInfo;
    userInfo.insert(QString::fromLatin1(QXOCRControllerQt::kUserInfoKeyRectInfo),
                    QXOCRControllerQt::stringFromRect(rect));
    // Type 2 is reported as a block and every other value as a line.
    userInfo.insert(
        QString::fromLatin1(QXOCRControllerQt::kUserInfoKeyRectType),
        QString::fromLatin1(progress.type == 2 ? QXOCRControllerQt::kRectTypeBlock : QXOCRControllerQt::kRectTypeLine));
    // Slots connected directly run inside this emit, so a slow slot holds up the caller that is
    // reporting progress.
    emit QXOCRNotificationCenter::defaultCenter()->notificationPosted(
        QString::fromLatin1(QXOCRControllerQt::kRecognizeImageProcessNotification), userInfo);
}

std::string PathBytes(const QString& path) {
    // The path is passed on as UTF-8 bytes whatever the local file name encoding is.
    return path.toUtf8().toStdString();
}

}  // namespace

QXOCRNotificationCenter* QXOCRNotificationCenter::defaultCenter() {
    // Created on the first call, which C++ makes thread-safe for a local static, and never
    // deleted, so it stays usable while other statics are being destroyed. As a QObject it belongs
    // to the thread that made that first call, which matters for queued connections.
    static QXOCRNotificationCenter* center = new QXOCRNotificationCenter;
    return center;
}

// Gives text such as "{{10, 20}, {30, 40}}" for x 10, y 20, width 30 and height 40.
// QString::number keeps six significant digits by default, so 1234.567 is written as 1234.57.
QString QXOCRControllerQt::stringFromRect(const QRectF& rect) {
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(QString::number(rect.x()), QString::number(rect.y()), QString::number(rect.width()),
             QString::number(rect.height()));
}

std::shared_ptr<ContextModel> QXOCRControllerQt::contextModelWithImage_modeMask_clipRect(const QImage& image,
                                                                                         quint32 modeMask,
                                                                                         const QRectF& clipRect) {
    engine::QXOCRController& facade = sharedInstance();
    // Taken before the image is looked at and kept until the model is built, so conversion,
    // recognition and copying of the results are not interleaved with other holders of the lock.
    std::lock_guard<std::recursive_mutex> guard(facade.lock());
    if (image.isNull()) return nullptr;
    // A picture the engine refuses (ImageBitmap::refusalOfSize) has no model.
    if (!ImageBitmap::refusalOfSize(image.size()).isEmpty()) return nullptr;
    const QRectF whole(0, 0, image.width(), image.height());
    // A clip with zero width or height means no clip, whatever its origin is.
    const bool emptyClip = clipRect.width() == 0 || clipRect.height() == 0;
    // The clip only decides whether the call goes ahead; the picture handed to the engine below is
    // the whole image. Normalising first lets a negative size pass: x 50 with width -20 is tested
    // as the span from 30 to 50.
    if (!emptyClip && !whole.contains(clipRect.normalized())) return nullptr;
    const QByteArray rgba = ImageBitmap::dataOfRGBA(image);
    if (rgba.isEmpty()) return nullptr;
    // The picture only points into the bytes of rgba, so rgba has to stay alive and unchanged
    // until the engine call has returned.
    const engine::RgbaImage picture{reinterpret_cast<const uint8_t*>(rgba.constData()),
                                    static_cast<size_t>(rgba.size()), image.width(), image.height()};
    const auto blocks = facade.contextModelWithImage(picture, modeMask, PostProgress);
    // No value means failure and gives no model. An empty list of blocks is a valid result and
    // gives a model that has the image size but no blocks.
    if (!blocks) return nullptr;
    auto model = std::make_shared<ContextModel>();
    model->setImageSize(QSizeF(image.width(), image.height()));
    for (const engine::RecognizedBlock& recognized : *blocks) {
        auto block = std::make_shared<BlockModel>();
        block->setFrame(FrameOf(recognized.rect));
        for (const engine::RecognizedLine& line : recognized.lines) block->lineModels().append(LineOf(line, true));
        model->blockModels().append(block);
    }
    return model;
}

std::shared_ptr<ContextModel> QXOCRControllerQt::contextModelWithImage_modeMask(const QImage& image, quint32 modeMask) {
    // A default QRectF has zero size, which the full call takes as no clip.
    return contextModelWithImage_modeMask_clipRect(image, modeMask, QRectF());
}

std::optional<QList<std::shared_ptr<LineModel>>> QXOCRControllerQt::snapshptRecognizeFromImageFile_modeMask(
    const QString& path, quint32 modeMask) {
    // An empty path gives no value at all, whereas a file in which the engine finds no lines gives
    // an empty list.
    if (path.isEmpty()) return std::nullopt;
    // The input kind is added to the mask here, so callers need not set it themselves.
    const auto lines = sharedInstance().snapshptRecognizeFromImageFile(
        PathBytes(path), modeMask | engine::QXOCRController::kInputKindSnapshot);
    QList<std::shared_ptr<LineModel>> models;
    for (const engine::RecognizedLine& line : lines) models.append(LineOf(line, false));
    return models;
}

std::optional<QList<std::shared_ptr<LineModel>>> QXOCRControllerQt::snapshptRecognizeFromImage_modeMask(
    const QImage& image, quint32 modeMask) {
    std::lock_guard<std::recursive_mutex> guard(sharedInstance().lock());
    // The file object has to remain in scope until the recognition below is done, because only its
    // path is passed on. The lock taken before it covers both writing and reading the file.
    const TemporaryImageFile file = imageFilePathStringFromImage(image);
    // An image that could not be written gives an empty list, unlike the empty path above, which
    // gives no value.
    if (file.isNull()) return QList<std::shared_ptr<LineModel>>();
    return snapshptRecognizeFromImageFile_modeMask(file.path(), modeMask);
}

QString QXOCRControllerQt::snapshptRecognizeSinglePhraseFromImageFile_corrdinate_modeMask(const QString& path,
                                                                                          QPointF point,
                                                                                          quint32 modeMask) {
    if (path.isEmpty()) return {};
    // The mask goes to the engine unchanged. Snapshot callers come in through the
    // snapshotRecognize variants, which add their input kind first.
    const auto phrase =
        sharedInstance().snapshptRecognizeSinglePhraseFromImageFile(PathBytes(path), point.x(), point.y(), modeMask);
    if (!phrase) return {};
    // An empty phrase is returned as a non-null empty string, so that it differs from the null
    // string that stands for no phrase.
    return phrase->text.empty() ? QString(QLatin1String("")) : TextOf(phrase->text);
}

QString QXOCRControllerQt::snapshotRecognizeSinglePhraseFromImageFile_corrdinate_modeMask(const QString& path,
                                                                                          QPointF point,
                                                                                          quint32 modeMask) {
    return snapshptRecognizeSinglePhraseFromImageFile_corrdinate_modeMask(
        path, point, modeMask | engine::QXOCRController::kInputKindSnapshot);
}

QString QXOCRControllerQt::snapshotRecognizeSinglePhraseFromImage_corrdinate_modeMask(const QImage& image,
                                                                                      QPointF point, quint32 modeMask) {
    std::lock_guard<std::recursive_mutex> guard(sharedInstance().lock());
    // Named so that it lives until the recognition of its path has returned.
    const TemporaryImageFile file = imageFilePathStringFromImage(image);
    if (file.isNull()) return {};
    return snapshotRecognizeSinglePhraseFromImageFile_corrdinate_modeMask(file.path(), point, modeMask);
}

std::shared_ptr<WordModel> QXOCRControllerQt::penCameraRecognizeSinglePhraseFromImageFilePath_modeMask_corrdinate(
    const QString& path, quint32 modeMask, QPointF point) {
    // The result is never a null pointer: with an empty path, or when the engine finds no phrase,
    // the caller gets this freshly made word without frame or text set. Callers have to look at
    // the word's contents to tell whether something was recognised.
    auto word = std::make_shared<WordModel>();
    if (!path.isEmpty()) {
        const auto phrase = sharedInstance().snapshptRecognizeSinglePhraseFromImageFile(PathBytes(path), point.x(),
                                                                                        point.y(), modeMask);
        // Copies the contents into the word made above, so the log call and the return use the
        // same object in either case.
        if (phrase) *word = *WordOf(*phrase);
    }
    // The word is the user's text: it goes to the log only when debug lines
    // are turned on.
    foundation::QXLogController::sharedLogWithMask_format(foundation::QXLogController::kDebugMask,
                                                          QStringLiteral("resultWordModel:") + word->description());
    return word;
}

// Uses the fixed point kPenCameraX, kPenCameraY in place of a caller's point.
std::shared_ptr<WordModel> QXOCRControllerQt::penCameraRecognizeSinglePhraseFromImageFilePath_modeMask(
    const QString& path, quint32 modeMask) {
    return penCameraRecognizeSinglePhraseFromImageFilePath_modeMask_corrdinate(
        path, modeMask, QPointF(engine::QXOCRController::kPenCameraX, engine::QXOCRController::kPenCameraY));
}

std::shared_ptr<WordModel> QXOCRControllerQt::penCameraRecognizeSinglePhraseFromImage_modeMask_corrdinate(
    const QImage& image, quint32 modeMask, QPointF point) {
    std::lock_guard<std::recursive_mutex> guard(sharedInstance().lock());
    const TemporaryImageFile file = imageFilePathStringFromImage(image);
    // The pen-camera kind is added here because the path versions hand on the mask exactly as they
    // receive it. A caller who starts from a path therefore decides the input kind alone.
    return penCameraRecognizeSinglePhraseFromImageFilePath_modeMask_corrdinate(
        file.path(), modeMask | engine::QXOCRController::kInputKindPenCamera, point);
}

std::shared_ptr<WordModel> QXOCRControllerQt::penCameraRecognizeSinglePhraseFromImage_modeMask(const QImage& image,
                                                                                               quint32 modeMask) {
    return penCameraRecognizeSinglePhraseFromImage_modeMask_corrdinate(
        image, modeMask, QPointF(engine::QXOCRController::kPenCameraX, engine::QXOCRController::kPenCameraY));
}

}  // namespace skl::app
