#pragma once

#include <QImage>
#include <QString>

// Saves a picture in the format its name asks for: ".png" as PNG, ".jpg"
// and ".jpeg" as JPEG (either case).  Any other name, and ".gif" (there
// is no writer for it), is refused before anything is touched.  The file
// is written through a temporary file renamed over the target, so a
// refused or failed save leaves an existing file as it was.
bool SaveImageAsPng(const QImage& image, const QString& path, QString* error);

// The product logo the artwork program paints beside the theme, as a
// premultiplied picture; false (and `out` emptied) when it is missing or
// unreadable.  With an empty path, the logo of the program's theme folder.
bool LoadPngResourceBitmap(QImage* out, const QString& path = QString());
