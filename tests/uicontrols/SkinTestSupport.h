#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <QObject>

#include <tuple>
#include <type_traits>
#include <vector>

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

// A strip of `colours.size()` opaque frames of `frame` size, each one colour.
QImage makeStrip(const std::vector<QColor>& colours, QSize frame, bool horizontal);

// Synthetic pointer input, delivered at once.
void sendEnter(QWidget& w);
void sendLeave(QWidget& w);
void sendPress(QWidget& w, QPoint at);
void sendRelease(QWidget& w, QPoint at);
void sendDoubleClick(QWidget& w, QPoint at);
void sendMove(QWidget& w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton);
void sendKey(QWidget& w, int key);

// Records the arguments of every emission of a signal.
template <typename Sender, typename... Args>
class SignalRecorder {
public:
    SignalRecorder(Sender* sender, void (Sender::*signal)(Args...))
    {
        QObject::connect(sender, signal, sender, [this](Args... args) { calls.emplace_back(args...); });
    }
    int count() const { return int(calls.size()); }
    std::vector<std::tuple<std::decay_t<Args>...>> calls;
};
