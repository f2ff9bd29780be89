// QXOCRControllerQt's image helpers: binarised copies of images, image
// records of BMP bytes, single characters, temporary JPEG files and the
// barcode reader.

#include <mutex>

#include "app/ocr/image_additions.h"
#include "app/ocr/image_bitmap.h"
#include "app/ocr/qx_ocr_controller_qt.h"

namespace skl::app {
namespace {

engine::QXOCRController::ClipRect ToClip(const QRectF& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

// Requires a positive size and every edge within the image. Touching the right or bottom edge is
// allowed: in an image 100 wide, x 60 with width 40 ends at 100 and passes, while width 41 fails.
// A NaN coordinate fails too, because comparisons with it are false.
bool ClipInside(const QRectF& clip, QSize size) {
    return clip.width() > 0 && clip.height() > 0 && clip.x() >= 0 && clip.y() >= 0 &&
           clip.x() + clip.width() <= size.width() && clip.y() + clip.height() <= size.height();
}

}  // namespace

bool QXOCRControllerQt::getBinarizationBitmap_image_clipRect_interpolation(engine::BITMAPPTR* out, const QImage& image,
                                                                           const QRectF& clip, qint32 interpolation) {
    engine::QXOCRController& facade = sharedInstance();
    // Held until return, so the crop and the binarisation form one step for other users of this
    // lock. It is recursive, so calls made further down on this thread may take it again.
    std::lock_guard<std::recursive_mutex> guard(facade.lock());
    if (out == nullptr || image.isNull() || !ClipInside(clip, image.size())) return false;
    QImage source = image;
    QRectF area = clip;
    // A clip that lies inside the image and has its size must also start at its origin, so
    // comparing sizes is enough to tell that no crop is needed.
    if (clip.size() != QSizeF(image.size())) {
        // Crop to the clip's pixels and binarise the whole cropped image.
        const engine::BinClipRect box = engine::QXOCRController::BinarizationBox(ToClip(clip));
        // Both corners of the box are inclusive: equal left and right mean one pixel column, and
        // only right below left means none.
        if (box.right < box.left || box.bottom < box.top) return false;
        source =
            ImageAdditions::imageCroppedByRect(image, QRect(QPoint(box.left, box.top), QPoint(box.right, box.bottom)));
        if (source.isNull()) return false;
        // The cropped image has its own origin, so the clip becomes its whole area; keeping the
        // old offset would apply it twice.
        area = QRectF(QPointF(0, 0), QSizeF(source.size()));
    }
    const QByteArray rgba = ImageBitmap::dataOfRGBA(source);
    if (rgba.isEmpty()) return false;
    return getBinarizationBitmap_rgbaData_imageSize_clipRect_interpolation(out, rgba, QSizeF(source.size()), area,
                                                                           interpolation);
}

bool QXOCRControllerQt::getBinarizationBitmap_rgbaData_imageSize_clipRect_interpolation(
    engine::BITMAPPTR* out, const QByteArray& rgba, const QSizeF& size, const QRectF& clip, qint32 interpolation) {
    if (rgba.isEmpty()) return false;
    // Written as a negated conjunction so that NaN is refused as well. The bounds also have to
    // hold before the casts below, which drop fractions: a width of 10.9 is passed as 10.
    if (!(size.width() >= 1 && size.height() >= 1 && size.width() <= engine::kMaxBitmapSide &&
          size.height() <= engine::kMaxBitmapSide)) {
        return false;
    }
    return sharedInstance().getBinarizationBitmap_rgbaData_imageSize_clipRect_interpolation(
        out, reinterpret_cast<const uint8_t*>(rgba.constData()), static_cast<size_t>(rgba.size()),
        static_cast<int32_t>(size.width()), static_cast<int32_t>(size.height()), ToClip(clip), interpolation);
}

void QXOCRControllerQt::freeBinarizationBitmap(engine::BITMAPPTR* bitmap) {
    sharedInstance().freeBinarizationBitmap(bitmap);
}

engine::BitmapRecordPtr QXOCRControllerQt::imageMemoryFromImageData(const QByteArray& data) {
    // Only a null array is turned away here; an empty but non-null one goes on with length 0.
    if (data.isNull()) return nullptr;
    return engine::QXOCRController::imageMemoryFromImageData(reinterpret_cast<const uint8_t*>(data.constData()),
                                                             static_cast<size_t>(data.size()));
}

QString QXOCRControllerQt::stringConvertedToSurrogateFromWord(const quint16* word) {
    const auto text = sharedInstance().stringConvertedToSurrogateFromWord(word);
    // No result gives a null string, an empty result an empty non-null one, so callers can tell
    // them apart with isNull().
    if (!text) return {};
    return text->empty() ? QString(QLatin1String(""))
                         : QString::fromUtf16(text->data(), static_cast<qsizetype>(text->size()));
}

TemporaryImageFile QXOCRControllerQt::imageFilePathStringFromImage(const QImage& image) {
    return TemporaryImageFile::writeJpeg(image);
}

QString QXOCRControllerQt::recognizeImage_withBarcodeMode(const QImage& image, quint32 mode) {
    engine::QXOCRController& facade = sharedInstance();
    std::lock_guard<std::recursive_mutex> guard(facade.lock());
    engine::BITMAPPTR record;
    // The record is released on both ways out, after a failed creation too, so whatever that call
    // may have stored in it is not left behind.
    if (!ImageBitmap::createBitmapPTR_image(&record, image)) {
        ImageBitmap::releaseBitmapPTR(&record);
        return {};
    }
    const auto text = facade.recognizeImage_withBarcodeMode(record, mode);
    ImageBitmap::releaseBitmapPTR(&record);
    return text ? QString::fromUtf16(text->data(), static_cast<qsizetype>(text->size())) : QString();
}

void QXOCRControllerQt::saveImageToFile_withPhraseInfo_withOptionInfo(const QImage&, const QVariant&, const QVariant&) {
    std::lock_guard<std::recursive_mutex> guard(sharedInstance().lock());
}

}  // namespace skl::app
