/*
 * Writes pictures to PNG or JPEG files and reads the logo picture back. Saving encodes into memory
 * first and hands the finished bytes to platform::writeFileAtomically, so a failed encoding never
 * reaches the target. Loading checks the size the reader reports before it decodes the pixels.
 */
#include "pimage/PictureFiles.h"

#include "core/AppPaths.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace {

// Larger pictures are refused before anything is allocated.
constexpr int kMaxLogoSide = 8192;

} // namespace

// A null error pointer just drops the message. The suffix is what follows the last dot, so
// "a.b.PNG" is saved as PNG.
bool SaveImageAsPng(const QImage& image, const QString& path, QString* error)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    QByteArray format;
    if (ext == QLatin1String("png"))
        format = "png";
    else if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        format = "jpeg";
    if (format.isEmpty()) {
        if (error != nullptr)
            *error = QStringLiteral("Pictures can be saved as .png, .jpg or .jpeg files only: %1").arg(path);
        return false;
    }
    if (image.isNull()) {
        if (error != nullptr)
            *error = QStringLiteral("There is no picture to save.");
        return false;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // JPEG has no alpha: flatten onto black rather than let the writer guess.
    const QImage source = format == "jpeg" ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!writer.write(source)) {
        if (error != nullptr)
            *error = QStringLiteral("The picture could not be encoded: %1").arg(writer.errorString());
        return false;
    }
    return platform::writeFileAtomically(path, bytes, error);
}

// The output is emptied before the file is looked at, so a false result leaves no earlier picture
// behind.
bool LoadPngResourceBitmap(QImage* out, const QString& path)
{
    if (out == nullptr)
        return false;
    *out = QImage();
    const QString file = path.isEmpty() ? AppPaths::ThemeFolder() + QStringLiteral("/Product_Logo.png") : path;
    QImageReader reader(file, "png");
    const QSize size = reader.size();
    // A side of exactly 8192 still passes; such a square takes 256 MiB at four bytes per pixel. A
    // file whose size cannot be read is refused here too.
    if (!size.isValid() || size.width() > kMaxLogoSide || size.height() > kMaxLogoSide)
        return false;
    QImage img = reader.read();
    if (img.isNull())
        return false;
    *out = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return true;
}
