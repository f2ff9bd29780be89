// QXOCRControllerQt's recognition calls on images: phrases at a point,
// between two points and of a small image, the single-phrase call with its
// report and dump files, the characters of a caller's line boxes.

#include <QFile>
#include <QSaveFile>
#include <mutex>

#include "app/ocr/image_bitmap.h"
#include "app/ocr/qx_ocr_controller_qt.h"

namespace skl::app {
namespace {

// The image's engine input: its RGBA rows at its pixel size.
struct Picture {
    QByteArray rgba;
    // Points into the bytes of rgba and owns nothing, so it is valid only while that array lives
    // and is not modified. Keep the two together.
    engine::RgbaImage image;
};

std::optional<Picture> PictureOf(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    Picture p;
    p.rgba = ImageBitmap::dataOfRGBA(image);
    if (p.rgba.isEmpty()) return std::nullopt;
    // The pointer stays good when the struct is returned, since moving or copying a QByteArray
    // hands over or shares its heap buffer without relocating the bytes.
    p.image = {reinterpret_cast<const uint8_t*>(p.rgba.constData()), static_cast<size_t>(p.rgba.size()), image.width(),
               image.height()};
    return p;
}

QList<QXPhraseInfo> Infos(const std::vector<engine::RecognizedPhrase>& phrases) {
    QList<QXPhraseInfo> infos;
    infos.reserve(static_cast<qsizetype>(phrases.size()));
    for (const engine::RecognizedPhrase& p : phrases) {
        QXPhraseInfo info;
        info.setPhraseRect(QRectF(p.rect.x, p.rect.y, p.rect.width, p.rect.height));
        info.setPhraseString(QString::fromUtf16(p.text.data(), static_cast<qsizetype>(p.text.size())));
        infos << info;
    }
    return infos;
}

// Passes a missing result on as missing, so callers can tell a failed call from one that found no
// phrases, which gives an empty list.
std::optional<QList<QXPhraseInfo>> Infos(const std::optional<std::vector<engine::RecognizedPhrase>>& phrases) {
    if (!phrases) return std::nullopt;
    return Infos(*phrases);
}

}  // namespace

std::optional<QList<QXPhraseInfo>>
QXOCRControllerQt::recogPhraseWithImage_byCoordinate1_coordinate2_modeMask_enableInterpolation_lineHeight_firstWordRect(
    const QImage& image, QPointF p1, QPointF p2, quint32 modeMask, qint32 interpolation, qint64* lineHeight,
    QRectF* firstWordRect) {
    engine::QXOCRController& facade = sharedInstance();
    std::lock_guard<std::recursive_mutex> guard(facade.lock());
    const auto picture = PictureOf(image);
    if (!picture) return std::nullopt;
    // The engine writes to these locals, and the caller's variables are set only after success. On
    // failure they keep their old values, and either pointer may be null when the caller does not
    // want that output.
    int64_t height = 0;
    engine::PhraseRect word;
    const auto phrases =
        facade.recogPhraseWithImage_byCoordinate1_coordinate2_modeMask_enableInterpolation_lineHeight_firstWordRect(
            picture->image, p1.x(), p1.y(), p2.x(), p2.y(), modeMask, interpolation, &height, &word);
    if (!phrases) return std::nullopt;
    if (lineHeight != nullptr) *lineHeight = height;
    if (firstWordRect != nullptr) *firstWordRect = QRectF(word.x, word.y, word.width, word.height);
    return Infos(*phrases);
}

std::optional<QList<QXPhraseInfo>> QXOCRControllerQt::recogPhraseWithImage_modeMask_enableInterpolation(
    const QImage& image, quint32 modeMask, qint32 interpolation) {
    // A named local is needed, as the engine input refers to bytes owned by this object.
    const auto picture = PictureOf(image);
    if (!picture) return std::nullopt;
    return Infos(
        sharedInstance().recogPhraseWithImage_modeMask_enableInterpolation(picture->image, modeMask, interpolation));
}

std::optional<QList<QXPhraseInfo>> QXOCRControllerQt::
    recogSinglePhraseWithImage_modeMask_orientation_parameterDetail_saveToFiles_pathOfImageRaw_pathOfSDKResult(
        const QImage& image, quint32 modeMask, qint32 orientation, QString* detail, bool saveToFiles,
        const QString& pathOfImageRaw, const QString& pathOfSDKResult) {
    engine::QXOCRController& facade = sharedInstance();
    std::lock_guard<std::recursive_mutex> guard(facade.lock());
    const auto picture = PictureOf(image);
    if (!picture) return std::nullopt;
    const auto result = facade.recogSinglePhraseWithImage_modeMask_orientation(picture->image, modeMask, orientation);
    // There are two kinds of failure. Without a result the call ends here and writes nothing; a
    // result with a nonzero status still gets its raw file and report before no value is returned
    // further down.
    if (!result) return std::nullopt;

    // Written before the status is looked at, so the input pixels are on disk for a failed
    // recognition as well. The file holds bare RGBA bytes with no header, so width and height must
    // be known from elsewhere, such as the report. A file that cannot be opened is skipped without
    // changing the outcome.
    if (saveToFiles && !pathOfImageRaw.isEmpty()) {
        QFile raw(pathOfImageRaw);
        if (raw.open(QIODevice::WriteOnly | QIODevice::Truncate)) raw.write(picture->rgba);
    }
    // Fills in the report only when the caller's string is null; a string that already has a
    // value, even an empty one, is left alone. The report includes the failing status when there
    // is one.
    if (detail != nullptr && detail->isNull()) {
        *detail = QString::asprintf(
            "iResult:%i\nImageWidth:%i\nImageHeight:%i\nbitCount:%i\nmode:%lu\niFlowOrient:%i\nrightHand:%i\n"
            "pResult:%p\nnResultSize:%i\nrawBufferDataLength:%i",
            result->status, picture->image.width, picture->image.height, 32, static_cast<unsigned long>(modeMask),
            orientation, 0, static_cast<const void*>(result->buffer.data()),
            engine::QXOCRController::kPhraseResultUnits, static_cast<int>(picture->rgba.size()));
    }
    if (result->status != 0) return std::nullopt;
    if (saveToFiles && !pathOfSDKResult.isEmpty()) {
        // QSaveFile replaces the target only at commit, so an interrupted dump leaves an earlier
        // file as it was.
        QSaveFile dump(pathOfSDKResult);
        if (dump.open(QIODevice::WriteOnly)) {
            // The buffer counts 16-bit units and write() counts bytes: 100 units become 200 bytes,
            // in the machine's byte order.
            dump.write(reinterpret_cast<const char*>(result->buffer.data()),
                       static_cast<qsizetype>(result->buffer.size() * sizeof(uint16_t)));
            dump.commit();
        }
    }
    return Infos(result->characters);
}

std::optional<QList<QXPhraseInfo>> QXOCRControllerQt::extractLineRectDataFromImage_orientation_modeMask_boxListResult(
    const QImage& image, qint32 orientation, quint32 modeMask, const QList<quint16>* boxListResult) {
    // A null list is refused, while an empty one is passed on with a count of 0.
    if (image.isNull() || boxListResult == nullptr) return std::nullopt;
    engine::QXOCRController& facade = sharedInstance();
    std::lock_guard<std::recursive_mutex> guard(facade.lock());
    const auto picture = PictureOf(image);
    if (!picture) return std::nullopt;
    // The list is read in place, and the length passed is its number of 16-bit values, not of
    // bytes or boxes.
    return Infos(facade.extractLineRectDataFromImage_orientation_modeMask_boxListResult(
        picture->image, orientation, modeMask, boxListResult->constData(), static_cast<size_t>(boxListResult->size())));
}

QString QXOCRControllerQt::versionNumber() {
    return QString::fromLatin1(sharedInstance().versionNumber());
}

}  // namespace skl::app
