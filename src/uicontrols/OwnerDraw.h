#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <utility>

class QFont;
class QPainter;

namespace uicontrols {

// Where a frame of `frame` size sits centred in `area` (truncating, as the
// controls have always placed their pictures).
inline QPoint centredOrigin(QSize area, QSize frame)
{
    return {(area.width() - frame.width()) / 2, (area.height() - frame.height()) / 2};
}

// Runs `emitter` later on the object's thread: the form of a posted
// notification.  Nothing runs when the object is gone by then.
template <typename Emitter>
void postNotification(QObject* object, Emitter&& emitter)
{
    QMetaObject::invokeMethod(object, std::forward<Emitter>(emitter), Qt::QueuedConnection);
}

// Text layout flags for DrawText, with the bit values the skins and
// stored layouts use.
namespace dt {
constexpr unsigned LEFT = 0x0;
constexpr unsigned CENTER = 0x1;
constexpr unsigned RIGHT = 0x2;
constexpr unsigned VCENTER = 0x4;
constexpr unsigned BOTTOM = 0x8;
constexpr unsigned WORDBREAK = 0x10;
constexpr unsigned SINGLELINE = 0x20;
constexpr unsigned NOPREFIX = 0x800;
constexpr unsigned EDITCONTROL = 0x2000;
constexpr unsigned PATH_ELLIPSIS = 0x4000;
constexpr unsigned END_ELLIPSIS = 0x8000;
constexpr unsigned WORD_ELLIPSIS = 0x40000;
} // namespace dt

// Draws `text` into `rect` with the painter's font and pen, laid out by the
// DrawText flags above.  Without NOPREFIX, "&" marks a mnemonic ("&&" is a
// literal ampersand).
// Without SINGLELINE, WORDBREAK with EDITCONTROL breaks lines between
// words and inside a word only where it is wider than the rectangle.
void drawTextWithFormat(QPainter& painter, const QRect& rect, const QString& text, unsigned format);

// The height `text` takes when drawn by drawTextWithFormat in `font` into a
// rectangle `width` wide.
int wrappedTextHeight(const QFont& font, int width, const QString& text, unsigned format);

// The lines of `text` as drawn by drawTextWithFormat with WORDBREAK and
// EDITCONTROL into a rectangle `width` wide: a word wider than that breaks
// after a separator of its own ("/", "_", "-", "." and the like) where it
// has one.
QStringList wrappedLines(const QFont& font, int width, const QString& text, unsigned format);

// The text as drawn on one line of `width` pixels with the ellipsis rule of
// `format` (none, end, path or word ellipsis).
QString elideForFormat(const QPainter& painter, const QString& text, int width, unsigned format);

} // namespace uicontrols
