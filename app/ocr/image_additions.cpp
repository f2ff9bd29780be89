/*
 * Turns one QImage into another, or into and out of file bytes, without keeping any state between
 * calls. Scaling and turning share one path: sizeRotatedByDegrees_scalingToFitSize settles the
 * target size and imageRotatedByDegrees_scalingMaxLength draws into it. The stretching methods
 * copy strips through Slice, and a solid colour of a given size is a nine-slice stretch of a
 * single pixel. Brightness and contrast leave Qt for a 24-bit engine record, which ImageBitmap
 * builds, decodes again and frees. Refused input mostly shows as a null image, empty bytes or zero
 * margins, so callers test the result.
 */
#include "app/ocr/image_additions.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

#include "app/ocr/image_bitmap.h"
#include "base/engine_status.h"
#include "base/picture_limits.h"

namespace skl::app {

namespace {

// A null image or a failed write gives empty data, never a partly written file. A negative quality
// leaves the writer at its own default.
QByteArray Encode(const QImage& image, const char* format, int quality) {
    if (image.isNull()) return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0) writer.setQuality(quality);
    if (!writer.write(image)) return {};
    return data;
}

// Draws the source rectangle into the target rectangle of a painter.
void Slice(QPainter& painter, const QImage& image, const QRect& target, const QRect& source) {
    // Zero caps produce empty strips. They are skipped because QPainter takes a source width or
    // height of 0 as the rest of the image, not as nothing.
    if (target.isEmpty() || source.isEmpty()) return;
    painter.drawImage(target, image, source);
}

}  // namespace

QSize ImageAdditions::actualSize(const QImage& image) {
    return image.size();
}

QByteArray ImageAdditions::jpegRepresentationWithCompressQuality(const QImage& image, double quality) {
    // Rounding matters: 0.29 * 100 is slightly below 29 in floating point and would be cut to 28.
    // The clamp comes first, so 1.7 becomes 100.
    const int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    // JPEG stores no alpha, so it is dropped before encoding. A null image stays null through the
    // conversion and Encode answers with empty data.
    return Encode(image.convertToFormat(QImage::Format_RGB32), "JPEG", q);
}

QByteArray ImageAdditions::pngRepresentation(const QImage& image) {
    return Encode(image, "PNG", -1);
}

QImage ImageAdditions::imageWithData(const QByteArray& data, QString* refusal) {
    // Cleared up front so that a null result with an empty text means undecodable data, and a null
    // result with a text means a refused size.
    if (refusal != nullptr) refusal->clear();
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QSize declared = reader.size();
    if (declared.isValid()) {
        // Only a JPEG's size is weighed against its data: other formats
        // (a blank PNG) may compress far better and honestly.
        const bool jpeg = reader.format() == "jpeg" || reader.format() == "jpg";
        // For formats other than JPEG only the too-large status counts; any other status of
        // CheckPictureSize is turned into kStatusOk and the picture is decoded.
        const int status =
            jpeg ? engine::CheckDeclaredPictureSize(declared.width(), declared.height(),
                                                    static_cast<uint64_t>(data.size()))
            : engine::CheckPictureSize(declared.width(), declared.height()) == engine::kStatusPictureTooLarge
                ? engine::kStatusPictureTooLarge
                : engine::kStatusOk;
        if (status != engine::kStatusOk) {
            if (refusal != nullptr) *refusal = ImageBitmap::refusalText(status);
            return {};
        }
    }
    return reader.read();
}

QImage ImageAdditions::imageWithColor(const QColor& color) {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

QImage ImageAdditions::imageWithColor_size(const QColor& color, QSize size) {
    // With a cap of 0 the corners and edges are empty, so only the centre slice draws and spreads
    // the one pixel over the whole size. An empty size gives a null image.
    return imageExpandedWithFixedCornerCap_newSize(imageWithColor(color), 0, size);
}

QImage ImageAdditions::imageWithName(const QString& name, const QString& root) {
    const QStringList parts = name.split(QLatin1Char('.'));
    // Splitting an empty name still yields one part, so without its own test it would look up
    // ".png". "a.b" has two parts and is used as it stands; "a.b.c" has three and is refused.
    if (name.isEmpty() || parts.size() > 2) return {};
    const QString file = parts.size() == 1 ? name + QStringLiteral(".png") : name;
    const QString path = root + QLatin1Char('/') + file;
    if (!QFile::exists(path)) return {};
    return QImage(path);
}

QMarginsF ImageAdditions::capInsetsForImageName(const QString& name, const QString& root) {
    if (name.isEmpty()) return {};
    QFile file(root + QLatin1Char('/') + name + QStringLiteral(".plist"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // A property list dictionary: <key>Name</key> followed by <integer> or
    // <real>.
    QXmlStreamReader xml(&file);
    QString key;
    double top = 0, left = 0, bottom = 0, right = 0;
    // One bit for each inset: 1 top, 2 left, 4 bottom, 8 right. Only 15 means that all four were
    // read; a repeated key overwrites its value and leaves the bit set.
    int found = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto element = xml.name();
        if (element == QLatin1String("key")) {
            // The key is remembered until the next number. Nesting is not tracked, so a matching
            // key counts at any depth of the list.
            key = xml.readElementText();
        } else if (element == QLatin1String("integer") || element == QLatin1String("real")) {
            bool ok = false;
            const double value = xml.readElementText().toDouble(&ok);
            if (!ok) continue;
            if (key == QLatin1String("CapInsetsTop")) top = value, found |= 1;
            if (key == QLatin1String("CapInsetsLeft")) left = value, found |= 2;
            if (key == QLatin1String("CapInsetsBottom")) bottom = value, found |= 4;
            if (key == QLatin1String("CapInsetsRight")) right = value, found |= 8;
            // Forgetting the key ties it to one number: in an array of numbers after a key, only
            // the first is taken.
            key.clear();
        }
    }
    // Malformed XML after the fourth value still discards them all, so the caller gets complete
    // insets or zeros.
    if (xml.hasError() || found != 15) return {};
    // QMarginsF takes left, top, right, bottom, which differs from the order of the variables
    // above.
    return QMarginsF(left, top, right, bottom);
}

QImage ImageAdditions::imageInRect(const QImage& image, const QRect& rect) {
    if (image.isNull()) return {};
    // Clipping first keeps copy() from padding the parts outside the image: (90, 70, 20 x 20) on a
    // 100 x 80 image gives 10 x 10 pixels. The empty test is needed because copy() takes a null
    // rectangle as the whole image.
    const QRect inside = rect.intersected(image.rect());
    if (inside.isEmpty()) return {};
    return image.copy(inside);
}

QImage ImageAdditions::imageCroppedByRect(const QImage& image, const QRect& rect) {
    // Angle 0 and length 0 hand the image back unchanged, so the rectangle is in the image's own
    // pixels.
    return imageInRect(imageRotatedByDegrees_scalingMaxLength(image, 0, 0), rect);
}

QImage ImageAdditions::imageAdjustWithBrightness_contrast(const QImage& image, int64_t brightness, int64_t contrast) {
    engine::BITMAPPTR record;
    if (!ImageBitmap::createBitmapPTR_image(&record, image)) {
        // Release frees whatever header the record holds, even when nothing was laid out, so the
        // record has to start with a null header.
        ImageBitmap::releaseBitmapPTR(&record);
        return {};
    }
    uint8_t table[256];
    for (int64_t i = 0; i < 256; ++i) {
        int64_t v;
        // Raising contrast steepens the line around 127. At contrast 50 and brightness 0, 150
        // becomes 2205750 / 12800 = 172, and 200 becomes 271, cut to 255 below. At 100 it is a
        // threshold: 127 gives 0 and 128 gives 255.
        if (contrast > 0) {
            const int64_t divisor = 25500 - 254 * contrast;
            v = divisor != 0 ? (25500 * (brightness + i) - 32385 * contrast) / divisor : 0;
        } else {
            // Lowering contrast flattens the line towards 128: at -50 the range 0..255 becomes
            // 64..192, at -100 every entry is 128. With both settings 0 each value maps to itself;
            // 255 comes out as 256 and needs the min.
            const int64_t d = 256 * (contrast + 100);
            const int64_t n = (brightness + i) * d - 32640 * contrast;
            v = n <= 25499 ? 0 : std::min<int64_t>(255, n / 25500);
        }
        // Without the clamp the cast would wrap, turning 271 into 15.
        table[i] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
    }
    const int width = record.header->biWidth;
    const uint64_t stride = ImageBitmap::bytesPerRowWithWidth_bitCount(static_cast<uint64_t>(width), 24);
    for (int y = 0; y < record.header->biHeight; ++y) {
        uint8_t* row = record.bits + stride * y;
        // Only the colour bytes are mapped; the padding is left alone. A row 5 pixels wide has 15
        // colour bytes in a stride of 16.
        for (uint64_t k = 0; k < static_cast<uint64_t>(width) * 3; ++k) row[k] = table[row[k]];
    }
    const QImage adjusted = ImageBitmap::imageWithBitmapPTR(&record);
    ImageBitmap::releaseBitmapPTR(&record);
    return adjusted;
}

QSize ImageAdditions::sizeRotatedByDegrees_scalingToFitSize(const QImage& image, double degrees, QSizeF box) {
    double w = image.width(), h = image.height();
    if (w <= 0 || h <= 0) return {};
    // The longer side is the same before and after a quarter turn, so the default box can be set
    // before the swap.
    if (box.width() <= 0 || box.height() <= 0) box = QSizeF(std::max(w, h), std::max(w, h));
    const double a = std::fabs(degrees);
    if (a == 90 || a == 270) std::swap(w, h);
    const double bw = box.width(), bh = box.height();
    // The side that hits the box first sets the scale: 1000 x 500 in a 200 box gives 200 x 100. A
    // very thin image can round down to 0, as 1000 x 1 at length 100 does.
    if (bw / bh < w / h) return QSize(static_cast<int>(std::floor(bw)), static_cast<int>(std::floor(h * bw / w)));
    return QSize(static_cast<int>(std::floor(w * bh / h)), static_cast<int>(std::floor(bh)));
}

QSize ImageAdditions::sizeRotatedByDegrees_scalingToMaxLength(const QImage& image, double degrees, double length) {
    return sizeRotatedByDegrees_scalingToFitSize(image, degrees, QSizeF(length, length));
}

QImage ImageAdditions::imageRotatedByDegrees_scalingMaxLength(const QImage& image, double degrees, double length) {
    if (image.isNull()) return {};
    const QSize target = sizeRotatedByDegrees_scalingToMaxLength(image, degrees, length);
    // The size alone is not enough: a square image turned by 90 keeps its size but must still be
    // drawn.
    if (target == image.size() && static_cast<int64_t>(degrees) % 360 == 0) return image;
    if (target.isEmpty()) return {};
    QImage surface(target, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The origin moves to the centre before turning, so the image spins around its middle.
    painter.translate(target.width() / 2.0, target.height() / 2.0);
    painter.rotate(degrees);  // Qt turns positive angles clockwise on screen
    const double a = std::fabs(degrees);
    // The rectangle is given in the turned axes. A 400 x 300 image turned by 90 has a 300 x 400
    // target and is drawn as 400 x 300.
    const QSizeF drawn = (a == 90 || a == 270) ? QSizeF(target.height(), target.width()) : QSizeF(target);
    painter.drawImage(QRectF(-drawn.width() / 2, -drawn.height() / 2, drawn.width(), drawn.height()), image);
    painter.end();
    return surface;
}

QImage ImageAdditions::imageRotatedByDegrees(const QImage& image, double degrees) {
    return imageRotatedByDegrees_scalingMaxLength(image, degrees, 0);
}

QImage ImageAdditions::imageRotatedByRadians(const QImage& image, double radians) {
    return imageRotatedByDegrees_scalingMaxLength(image, radians * 180 / M_PI, 0);
}

QImage ImageAdditions::imageScalingMaxLength(const QImage& image, double length) {
    // Unlike imageByAdjustOrientationWithMaxLength this also enlarges: 100 x 50 at length 400
    // becomes 400 x 200.
    return imageRotatedByDegrees_scalingMaxLength(image, 0, length);
}

QImage ImageAdditions::imageByAdjustOrientationWithMaxLength(const QImage& image, int64_t length) {
    if (image.isNull()) return image;
    QSize size = image.size();
    const int longer = std::max(size.width(), size.height());
    // Only shrinks: 4000 x 3000 at length 1000 becomes 1000 x 750. The products are 64-bit so that
    // large sides do not overflow.
    if (length > 0 && longer > length) {
        if (size.width() >= size.height()) {
            size = QSize(static_cast<int>(length), static_cast<int>(int64_t{size.height()} * length / longer));
        } else {
            size = QSize(static_cast<int>(int64_t{size.width()} * length / longer), static_cast<int>(length));
        }
    }
    // A short side can round down to 0, as 5000 x 2 at length 1000 does; the image then comes back
    // at its full size.
    if (size.isEmpty()) return image;
    QImage surface(size, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    painter.end();
    return surface;
}

QImage ImageAdditions::imageHorzExpandedWithLeftCap_rightCap_newWidth(const QImage& image, int left, int right,
                                                                      int width) {
    const int w = image.width(), h = image.height();
    if (image.isNull() || width <= 0 || left < 0 || right < 0 || left + right > std::min(w, width)) return {};
    QImage out(width, h, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    Slice(painter, image, QRect(0, 0, left, h), QRect(0, 0, left, h));
    // With 30 columns, caps of 10 and a width of 100, the 10 middle columns are stretched over 80.
    // If the caps use up the whole source, there is no middle to draw and the gap stays
    // transparent.
    Slice(painter, image, QRect(left, 0, width - left - right, h), QRect(left, 0, w - left - right, h));
    Slice(painter, image, QRect(width - right, 0, right, h), QRect(w - right, 0, right, h));
    painter.end();
    return out;
}

QImage ImageAdditions::imageExpandedWithFixedCornerCap_newSize(const QImage& image, int cap, QSize size) {
    const int w = image.width(), h = image.height();
    const int W = size.width(), H = size.height();
    if (image.isNull() || size.isEmpty() || cap < 0 || 2 * cap > std::min({w, h, W, H})) return {};
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Lower-case arrays hold the source cut lines, upper-case ones the target's. A 30 x 30 image
    // with cap 10 stretched to 100 x 60 cuts the target at 0, 10, 90, 100 and 0, 10, 50, 60, so
    // the 10 x 10 centre covers 80 x 40.
    const int xs[] = {0, cap, w - cap, w}, ys[] = {0, cap, h - cap, h};
    const int Xs[] = {0, cap, W - cap, W}, Ys[] = {0, cap, H - cap, H};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Slice(painter, image, QRect(Xs[col], Ys[row], Xs[col + 1] - Xs[col], Ys[row + 1] - Ys[row]),
                  QRect(xs[col], ys[row], xs[col + 1] - xs[col], ys[row + 1] - ys[row]));
        }
    }
    painter.end();
    return out;
}

}  // namespace skl::app
