#pragma once

// A JPEG file of an image for the file-based recognition calls: made
// privately (a unique name in the temporary folder, readable and writable
// by the owner only) and removed when its owner goes.

#include <QImage>
#include <QString>

namespace skl::app {

class TemporaryImageFile {
public:
    TemporaryImageFile() = default;
    // Writes the image (at its pixel size) as a JPEG file; the owner is
    // empty when the file cannot be made or written.
    static TemporaryImageFile writeJpeg(const QImage& image);

    ~TemporaryImageFile();
    TemporaryImageFile(TemporaryImageFile&& other) noexcept;
    TemporaryImageFile& operator=(TemporaryImageFile&& other) noexcept;
    TemporaryImageFile(const TemporaryImageFile&) = delete;
    TemporaryImageFile& operator=(const TemporaryImageFile&) = delete;

    // The file's path; empty when there is no file.
    const QString& path() const { return m_path; }
    bool isNull() const { return m_path.isEmpty(); }

private:
    explicit TemporaryImageFile(QString path) : m_path(std::move(path)) {}
    void remove();

    QString m_path;
};

}  // namespace skl::app
