#pragma once

#include "gfx/Bitmap.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <cstdlib>
#include <gtest/gtest.h>

// The composed frame as it is shown: the compositor keeps the bottom row
// first, the canvas flips it.
inline QImage Shown(const gfx::BitmapPtr& frame)
{
    if (!frame)
        return QImage();
    return frame->image().mirrored(false, true).convertToFormat(QImage::Format_ARGB32);
}

// Writes the frame under the build's test artifacts.
inline void KeepArtifact(const QString& name, const QImage& image)
{
    QDir().mkpath(QStringLiteral(VELMORA_TEST_ARTIFACTS));
    image.save(QStringLiteral(VELMORA_TEST_ARTIFACTS "/%1.png").arg(name));
}

inline int MaxChannelDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

// Compares with the reference picture of the name (kept beside the tests)
// within the tolerance per channel; the composed frame is kept as an
// artifact either way.  VELMORA_WRITE_REFERENCES=1 writes missing ones.
inline void ExpectMatchesReference(const QString& name, const QImage& image, int tolerance = 2)
{
    KeepArtifact(name, image);
    const QString path = QStringLiteral(VELMORA_COMPOSITION_REFERENCES "/%1.png").arg(name);
    QImage reference(path);
    if (reference.isNull() && qEnvironmentVariableIntValue("VELMORA_WRITE_REFERENCES") == 1) {
        QDir().mkpath(QStringLiteral(VELMORA_COMPOSITION_REFERENCES));
        image.save(path);
        reference = image;
    }
    ASSERT_FALSE(reference.isNull()) << "no reference picture " << path.toStdString();
    EXPECT_LE(MaxChannelDifference(image, reference.convertToFormat(QImage::Format_ARGB32)), tolerance)
        << name.toStdString() << ": see " VELMORA_TEST_ARTIFACTS;
}

inline void ExpectPixel(const QImage& image, int x, int y, QColor expected, int tolerance = 2)
{
    const QRgb p = image.pixel(x, y);
    EXPECT_LE(std::abs(qRed(p) - expected.red()), tolerance) << "at " << x << "," << y << " red " << qRed(p);
    EXPECT_LE(std::abs(qGreen(p) - expected.green()), tolerance) << "at " << x << "," << y << " green " << qGreen(p);
    EXPECT_LE(std::abs(qBlue(p) - expected.blue()), tolerance) << "at " << x << "," << y << " blue " << qBlue(p);
}
