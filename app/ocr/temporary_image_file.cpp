/*
 * Writes an image as a JPEG under a fresh name in the temporary folder and ties the file's life to
 * the object that holds its path. A non-empty m_path is the one sign of ownership: writeJpeg sets
 * it, moves hand it on and leave the source empty, and remove deletes the file and clears it.
 */
#include "app/ocr/temporary_image_file.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdlib>

#include "app/ocr/image_additions.h"

namespace skl::app {
namespace {

// The quality of the engine's own JPEG writer.
constexpr double kJpegQuality = 0.75;

bool WriteAll(int fd, const QByteArray& bytes) {
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as failure too, since left would not shrink and the loop would
        // not end.
        if (n <= 0) return false;
        at += n;
        left -= n;
    }
    return true;
}

}  // namespace

TemporaryImageFile TemporaryImageFile::writeJpeg(const QImage& image) {
    if (image.isNull()) return {};
    const QByteArray jpeg = ImageAdditions::jpegRepresentationWithCompressQuality(image, kJpegQuality);
    if (jpeg.isEmpty()) return {};
    // mkstemps makes the file with mode 0600 under a name no other caller
    // gets.
    QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/tempImage-XXXXXX.jpg"));
    // The 4 is the length of the suffix .jpg, which stays unchanged while the X's are filled in
    // place.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) return {};
    TemporaryImageFile file(QFile::decodeName(name));
    const bool written = WriteAll(fd, jpeg);
    // close runs first, so the descriptor is released even after a failed write.
    if (::close(fd) != 0 || !written) return {};  // the owner removes the file
    return file;
}

TemporaryImageFile::~TemporaryImageFile() {
    remove();
}

TemporaryImageFile::TemporaryImageFile(TemporaryImageFile&& other) noexcept : m_path(std::move(other.m_path)) {
    other.m_path.clear();
}

TemporaryImageFile& TemporaryImageFile::operator=(TemporaryImageFile&& other) noexcept {
    if (this != &other) {
        remove();
        m_path = std::move(other.m_path);
        other.m_path.clear();
    }
    return *this;
}

void TemporaryImageFile::remove() {
    if (!m_path.isEmpty()) ::unlink(QFile::encodeName(m_path).constData());
    m_path.clear();
}

}  // namespace skl::app
