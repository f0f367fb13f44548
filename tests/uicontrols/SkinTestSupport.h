#pragma once

#include <QColor>
#include <QImage>
#include <QString>

class QWidget;

// Loads the skin built beside the test program at the given DPI (and puts
// the DPI back to 96 and the skin to its start state when it goes away).
class SkinAtDpi {
public:
    explicit SkinAtDpi(int dpi = 96);
    ~SkinAtDpi();
    SkinAtDpi(const SkinAtDpi&) = delete;
    SkinAtDpi& operator=(const SkinAtDpi&) = delete;
};

QString builtThemeFolder();

// The widget painted into an image of its size.
QImage renderWidget(QWidget& widget);

// Largest channel difference between two pixels.
int channelDistance(QRgb a, QRgb b);

// True when every pixel of `rect` in `image` equals `color` within `tolerance`.
bool regionIs(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 1);

// The expected look of one skin frame blended over a solid back colour.
QImage frameOver(const QImage& strip, const QRect& source, const QColor& back);

// True when `image` holds `expected` at `at` within `tolerance`; on failure
// writes both pictures under the test output folder for a look.
bool holdsImage(const QImage& image, QPoint at, const QImage& expected, const QString& name, int tolerance = 2);

// Folder for pictures the tests leave for reviewers (inside the build tree).
QString testArtifactFolder();
