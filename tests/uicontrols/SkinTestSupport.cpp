/*
 * Gives the control tests a loaded skin at a chosen dpi, rendering to comparable images, pixel
 * checks and synthetic input. SkinAtDpi sets up the shared skin state and clears it on
 * destruction. Widgets are rendered to plain ARGB images, which regionIs and holdsImage compare
 * through channelDistance. The input helpers send events straight to the widget and return once it
 * has handled them, without touching the real cursor.
 */
#include "SkinTestSupport.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QEnterEvent>

#include <cstdlib>

// Taken from the executable's place and not the working directory, so tests can be started from
// anywhere.
QString builtThemeFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/theme");
}

// The order matters: folder and scale follow the dpi, so it is set first, and Initialize skips a
// skin that is already loaded, so the old one is reset before.
SkinAtDpi::SkinAtDpi(int dpi)
{
    CDpiHelper::SetDpiForTesting(dpi, dpi);
    CSkinResources::ResetForTesting();
    CColorScheme::ResetForTesting();
    CSkinResources::SetThemeFolder(builtThemeFolder());
    CSkinResources::Initialize(0);
}

// Goes back to 96, not to the dpi found at the start. Two of these alive at once would therefore
// undo each other's state.
SkinAtDpi::~SkinAtDpi()
{
    CSkinResources::ResetForTesting();
    CColorScheme::ResetForTesting();
    CDpiHelper::SetDpiForTesting(96, 96);
}

// grab() also works on a widget that was never shown. The conversion gives all renderings one
// format, so their pixels compare directly with QColor values.
QImage renderWidget(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// The result is the largest difference in one channel, not a sum: (10, 20, 30) against (14, 18,
// 30) at equal alpha gives 4.
int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// A pixel outside the image counts as a mismatch, so a rectangle that is too large fails. An empty
// rectangle has nothing to compare and gives true.
bool regionIs(const QImage& image, const QRect& rect, const QColor& color, int tolerance)
{
    const QRgb want = color.rgba();
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (!image.rect().contains(x, y) || channelDistance(image.pixel(x, y), want) > tolerance)
                return false;
    return true;
}

QImage frameOver(const QImage& strip, const QRect& source, const QColor& back)
{
    QImage out(source.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(back);
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), strip, source);
    // Painting has to be finished before the image is read for the conversion.
    p.end();
    return out.convertToFormat(QImage::Format_ARGB32);
}

QString testArtifactFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/uicontrols");
    QDir().mkpath(folder);
    return folder;
}

// Stops at the first pixel that is off or outside the image and saves both pictures under the
// given name for a look by eye. A later failure with the same name overwrites them.
bool holdsImage(const QImage& image, QPoint at, const QImage& expected, const QString& name, int tolerance)
{
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QPoint q(at.x() + x, at.y() + y);
            if (!image.rect().contains(q) || channelDistance(image.pixel(q), expected.pixel(x, y)) > tolerance) {
                const QString base = testArtifactFolder() + QLatin1Char('/') + name;
                image.save(base + QStringLiteral("-actual.png"));
                expected.save(base + QStringLiteral("-expected.png"));
                return false;
            }
        }
    return true;
}

QImage makeStrip(const std::vector<QColor>& colours, QSize frame, bool horizontal)
{
    const int n = int(colours.size());
    // The new image's pixels start undefined; the n frames filled below cover it completely, so no
    // clearing is needed.
    QImage strip(horizontal ? QSize(frame.width() * n, frame.height()) : QSize(frame.width(), frame.height() * n),
                 QImage::Format_ARGB32_Premultiplied);
    QPainter p(&strip);
    for (int i = 0; i < n; ++i) {
        const QPoint at = horizontal ? QPoint(i * frame.width(), 0) : QPoint(0, i * frame.height());
        p.fillRect(QRect(at, frame), colours[size_t(i)]);
    }
    return strip;
}

namespace {

void sendMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(w.mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &event);
}

} // namespace

void sendEnter(QWidget& w)
{
    QEnterEvent event(QPointF(1, 1), QPointF(1, 1), QPointF(w.mapToGlobal(QPoint(1, 1))));
    QCoreApplication::sendEvent(&w, &event);
}

void sendLeave(QWidget& w)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &event);
}

void sendPress(QWidget& w, QPoint at)
{
    // Qt's buttons argument is the state after the event: a press already includes the left
    // button, the release below no longer does.
    sendMouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}

void sendRelease(QWidget& w, QPoint at)
{
    sendMouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void sendDoubleClick(QWidget& w, QPoint at)
{
    sendMouse(w, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
}

// A move is caused by no button, so the held ones are passed separately; with the left button
// among them it is a drag.
void sendMove(QWidget& w, QPoint at, Qt::MouseButtons buttons)
{
    sendMouse(w, QEvent::MouseMove, at, Qt::NoButton, buttons);
}

// Sends a full stroke, press then release. The events carry no text, so this suits control keys
// such as arrows and not typing.
void sendKey(QWidget& w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &release);
}
