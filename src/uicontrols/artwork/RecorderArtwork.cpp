// The screen recorder's window pictures: the main window's background and
// buttons, the level meter, the switch, the countdown's backdrop, the menu
// check and the region frame's handles.  Everything is drawn from geometry
// at the size the recorder's layout gives the control in each DPI class.

#include "uicontrols/artwork/RecorderArtwork.h"

#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

// The recorder's dark panel and its accents.
const QColor kPanel(0x1E, 0x25, 0x2B);
const QColor kStrip(0x11, 0x15, 0x18);
const QColor kGroupBorder(0x33, 0x3D, 0x46);
const QColor kGlyph(0xC8, 0xC2, 0xBA);
const QColor kGlyphHover(0xFF, 0xFF, 0xFF);
const QColor kGlyphPressed(0x5C, 0xAE, 0xFF);
const QColor kGlyphDisabled(0x5A, 0x55, 0x4E);
const QColor kAccent(0x14, 0x73, 0xE6);
const QColor kRecord(0xE0, 0x3A, 0x3A);
const QColor kRecordHover(0xFF, 0x55, 0x55);
const QColor kRecordPressed(0xA8, 0x26, 0x26);
const QColor kLevelLow(0x3C, 0xC8, 0x64);
const QColor kLevelMid(0xF2, 0xB1, 0x2A);
const QColor kLevelEmpty(0x2F, 0x38, 0x3F);

// The recorder's stepped scaling: a 96-DPI coordinate times the class's
// factor, truncated.
int S(int v, double scale) { return int(v * scale); }

// Scales the two corners and subtracts, so the picture matches a control whose edges were stepped
// one by one. At 1.25 the 50 by 50 record button becomes 62 by 63: x runs from 776 to 838, y from
// 28 to 91.
QSize SpanSize(int x1, int y1, int x2, int y2, double scale)
{
    return {S(x2, scale) - S(x1, scale), S(y2, scale) - S(y1, scale)};
}

// The values are frame positions in a button strip: ButtonStrip passes its loop index on as the
// state, so changing a number here moves that state's picture to another frame.
enum FrameState { Normal = 0, Hover = 1, Disabled = 2, Pressed = 3 };

QColor GlyphColour(int state)
{
    switch (state) {
    case Hover: return kGlyphHover;
    case Disabled: return kGlyphDisabled;
    case Pressed: return kGlyphPressed;
    default: return kGlyph;
    }
}

// The fill of the record dot and the start triangle. Disabled borrows the grey of the glyphs, so
// no red is left on a button that cannot be used.
QColor RecordColour(int state)
{
    switch (state) {
    case Hover: return kRecordHover;
    case Disabled: return kGlyphDisabled;
    case Pressed: return kRecordPressed;
    default: return kRecord;
    }
}

// A new QImage has undefined pixels, so it must be cleared before shapes that leave gaps are
// painted on it.
QImage Transparent(QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The control each four-frame button picture belongs to, at 96 DPI.
struct ButtonPlace {
    const char* base;
    int x1, y1, x2, y2;
};
// Record, Start and Pause share one box, and so do Extend and Shrink, so the strips within each
// set come out equal in size at any scale.
const ButtonPlace kButtons[] = {
    {"Screen_Capture_Lock", 381, 24, 403, 72},     {"Screen_Capture_Save", 545, 16, 569, 40},
    {"Screen_Capture_Discard", 544, 55, 570, 79},  {"Screen_Capture_Record", 621, 23, 671, 73},
    {"Screen_Capture_Start", 621, 23, 671, 73},    {"Screen_Capture_Pause", 621, 23, 671, 73},
    {"Screen_Capture_Extend", 333, 100, 359, 121}, {"Screen_Capture_Shrink", 333, 100, 359, 121},
};

// Paints the round face under the record, start and pause symbols. Hover and disabled change only
// the outline, while pressed turns the shading round, with the darker tone in the middle. The
// painter keeps the ring's pen and brush afterwards, so the caller must set its own.
void Ring(QPainter& p, const QRectF& cell, int state, double scale)
{
    const QPointF c = cell.center();
    // The inset leaves room for the outline. In a 50 pixel cell at scale 1 the radius is 23, and
    // the 1.5 pixel pen reaches 23.75 of the 25 available.
    const double r = std::min(cell.width(), cell.height()) / 2 - 2 * scale;
    QRadialGradient face(c, r);
    face.setColorAt(0, state == Pressed ? QColor(0x16, 0x1B, 0x1F) : QColor(0x34, 0x3D, 0x45));
    face.setColorAt(1, state == Pressed ? QColor(0x22, 0x29, 0x2F) : QColor(0x24, 0x2C, 0x33));
    p.setPen(QPen(state == Hover ? kGlyphHover : (state == Disabled ? kGlyphDisabled : QColor(0x5F, 0x68, 0x70)),
                  std::max(1.0, 1.5 * scale)));
    p.setBrush(face);
    p.drawEllipse(c, r, r);
}

// Paints one state of one button into its cell. Shapes are placed by fractions of the cell, and
// scale sets only stroke widths and the ring's inset. A base name without a branch here leaves the
// cell transparent.
void PaintButtonFrame(QPainter& p, const QString& base, const QRectF& cell, int state, double scale)
{
    const QColor g = GlyphColour(state);
    const double w = cell.width(), h = cell.height();
    const QPointF c = cell.center();
    const double stroke = std::max(1.0, 1.6 * scale);
    // The two helpers each switch the other tool off, so an outline is not filled by the last
    // brush and a filled shape gets no border from the last pen.
    auto pen = [&](const QColor& colour, double width) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    };
    auto brush = [&](const QColor& colour) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
    };
    if (base == "Screen_Capture_Record") {
        Ring(p, cell, state, scale);
        brush(RecordColour(state));
        const double r = std::min(w, h) * 0.24;
        p.drawEllipse(c, r, r);
    } else if (base == "Screen_Capture_Start") {
        Ring(p, cell, state, scale);
        brush(RecordColour(state));
        const double r = std::min(w, h) * 0.22;
        QPolygonF play;
        // In a 50 pixel cell r is 11, so the triangle runs from 7.7 left of the centre to 11 right
        // of it, and 11 up and down.
        play << QPointF(c.x() - r * 0.7, c.y() - r) << QPointF(c.x() + r, c.y()) << QPointF(c.x() - r * 0.7, c.y() + r);
        p.drawPolygon(play);
    } else if (base == "Screen_Capture_Pause") {
        Ring(p, cell, state, scale);
        // Normal and hover use the same white bars, so hovering shows only in the ring's outline.
        brush(state == Disabled ? kGlyphDisabled : (state == Pressed ? kGlyphPressed : kGlyphHover));
        // In a 50 pixel cell the bars are 5 wide and 20 high, each starting 3.5 from the centre,
        // which leaves 7 between them.
        const double bh = std::min(w, h) * 0.4, bw = std::min(w, h) * 0.1, gap = std::min(w, h) * 0.07;
        p.drawRoundedRect(QRectF(c.x() - gap - bw, c.y() - bh / 2, bw, bh), bw / 4, bw / 4);
        p.drawRoundedRect(QRectF(c.x() + gap, c.y() - bh / 2, bw, bh), bw / 4, bw / 4);
    } else if (base == "Screen_Capture_Save") {
        // Stop, and keep the recording: a square over a tray.
        const double side = std::min(w, h) * 0.5;
        // Only normal and hover are red; disabled and pressed take the glyph colour, so the square
        // then matches its tray.
        brush(state == Normal ? kRecord : (state == Hover ? kRecordHover : g));
        p.drawRoundedRect(QRectF(c.x() - side / 2, cell.top() + h * 0.14, side, side), side * 0.18, side * 0.18);
        pen(g, stroke);
        p.drawPolyline(QPolygonF{QPointF(cell.left() + w * 0.16, cell.top() + h * 0.7),
                                 QPointF(cell.left() + w * 0.16, cell.top() + h * 0.86),
                                 QPointF(cell.right() - w * 0.16, cell.top() + h * 0.86),
                                 QPointF(cell.right() - w * 0.16, cell.top() + h * 0.7)});
    } else if (base == "Screen_Capture_Discard") {
        // A bin: lid, handle and a tapering body with two ribs.
        pen(g, stroke);
        const double l = cell.left() + w * 0.27, r = cell.right() - w * 0.27;
        const double lid = cell.top() + h * 0.24;
        p.drawLine(QPointF(cell.left() + w * 0.2, lid), QPointF(cell.right() - w * 0.2, lid));
        p.drawLine(QPointF(c.x() - w * 0.08, lid - h * 0.08), QPointF(c.x() + w * 0.08, lid - h * 0.08));
        QPolygonF body;
        // The body is left open at the top, just under the lid line, and narrows by 4 percent of
        // the cell's width on each side.
        body << QPointF(l, lid + h * 0.06) << QPointF(l + w * 0.04, cell.bottom() - h * 0.14)
             << QPointF(r - w * 0.04, cell.bottom() - h * 0.14) << QPointF(r, lid + h * 0.06);
        p.drawPolyline(body);
        p.drawLine(QPointF(c.x() - w * 0.07, lid + h * 0.18), QPointF(c.x() - w * 0.07, cell.bottom() - h * 0.24));
        p.drawLine(QPointF(c.x() + w * 0.07, lid + h * 0.18), QPointF(c.x() + w * 0.07, cell.bottom() - h * 0.24));
    } else if (base == "Screen_Capture_Lock") {
        // A bracket joining the width and height edits with a padlock on
        // it, closed in the accent colour while the ratio is locked.
        const bool locked = state == Pressed;
        const QColor colour = locked ? kAccent.lighter(130) : g;
        pen(colour, stroke);
        const double x = cell.left() + w * 0.35;
        // The bracket comes in two pieces that leave the middle free for the padlock: in a 48
        // pixel high cell the gap runs from about 16.3 to 31.7.
        p.drawPolyline(QPolygonF{QPointF(cell.left() + w * 0.05, cell.top() + h * 0.1), QPointF(x, cell.top() + h * 0.1),
                                 QPointF(x, cell.top() + h * 0.34)});
        p.drawPolyline(QPolygonF{QPointF(x, cell.top() + h * 0.66), QPointF(x, cell.top() + h * 0.9),
                                 QPointF(cell.left() + w * 0.05, cell.top() + h * 0.9)});
        const double bw = w * 0.62, bh = h * 0.16;
        const QRectF body(x - bw / 2 + w * 0.12, c.y() - bh / 2 + h * 0.03, bw, bh);
        brush(colour);
        p.drawRoundedRect(body, bw * 0.15, bw * 0.15);
        pen(colour, stroke);
        const double sr = bw * 0.28;
        const QRectF shackle(body.center().x() - sr, body.top() - sr * 1.6, 2 * sr, 2.4 * sr);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right. The closed
        // shackle is the full upper half. The open one is moved right and up and starts at 20
        // degrees, so its right end stops short.
        if (locked)
            p.drawArc(shackle, 0, 180 * 16);
        else
            p.drawArc(shackle.translated(sr * 0.9, -sr * 0.35), 20 * 16, 160 * 16);
    } else if (base == "Screen_Capture_Extend" || base == "Screen_Capture_Shrink") {
        pen(g, stroke * 1.2);
        const double dx = w * 0.2, dy = h * 0.14;
        // Y grows downwards, so a sign of 1 puts the middle point below the ends and the chevron
        // points down; -1 makes it point up.
        const double sign = base == "Screen_Capture_Extend" ? 1 : -1;
        p.drawPolyline(QPolygonF{QPointF(c.x() - dx, c.y() - sign * dy), QPointF(c.x(), c.y() + sign * dy),
                                 QPointF(c.x() + dx, c.y() - sign * dy)});
    }
}

// Lays the states side by side, frame i starting at i times the frame width. Frame numbers past 3
// would be painted in the normal colours.
QImage ButtonStrip(const ButtonPlace& place, int frames, double scale)
{
    const QSize frame = SpanSize(place.x1, place.y1, place.x2, place.y2, scale);
    QImage img = Transparent(QSize(frame.width() * frames, frame.height()));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < frames; ++i) {
        const QRectF cell(QPointF(i * frame.width(), 0), QSizeF(frame));
        p.save();
        // The clip keeps strokes and their smoothed edges from spilling into the neighbouring
        // state, where they would show as stray pixels at the frame's border.
        p.setClipRect(cell);
        PaintButtonFrame(p, QString::fromLatin1(place.base), cell, i, scale);
        p.restore();
    }
    return img;
}

// The main window's client area: the dark strip of the expand button, the
// dividers of the size, time, save and record groups, and the outlines of
// the camera position and the three inputs.
QImage Background(double scale)
{
    QImage img(S(691, scale), S(410, scale), QImage::Format_ARGB32_Premultiplied);
    img.fill(kPanel);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The controls fill their own boxes with the panel colour, so the
    // panel stays flat wherever a control may sit.
    const int band = S(96, scale);
    p.fillRect(QRect(0, band, img.width(), S(125, scale) - band), kStrip);
    // Below scale 1, S(1) truncates to 0 and the line would vanish, hence the minimum of one
    // pixel.
    p.fillRect(QRect(0, band, img.width(), std::max(1, S(1, scale))), kGroupBorder);
    // Dividers between the size, time, save and record groups.
    p.setPen(QPen(kGroupBorder, std::max(1, S(1, scale))));
    // The lines fall between the button boxes: the lock ends at 403, save and discard start at 544
    // or later, and record starts at 621.
    for (int x : {410, 532, 600})
        p.drawLine(QPointF(S(x, scale), S(18, scale)), QPointF(S(x, scale), S(78, scale)));
    auto panel = [&](int x1, int y1, int x2, int y2) {
        // The half pixel puts a one pixel line on pixel centres, so smoothing does not spread it
        // over two. At scale 1 the first panel's outline runs from 8.5 to 367.5 and fills pixels 8
        // to 367 exactly.
        const QRectF r(S(x1, scale) + 0.5, S(y1, scale) + 0.5, S(x2, scale) - S(x1, scale) - 1.0,
                       S(y2, scale) - S(y1, scale) - 1.0);
        p.setPen(QPen(kGroupBorder, std::max(1, S(1, scale))));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 4 * scale, 4 * scale);
    };
    panel(8, 131, 368, 401);
    panel(437, 134, 680, 204);
    panel(437, 218, 680, 322);
    panel(437, 336, 680, 378);
    return img;
}

// The level meter's lit and unlit channels: the same segments, green up to
// 70 percent, amber to 88 and red beyond.
QImage LevelChannel(bool lit, double scale)
{
    // The width is again a difference of stepped ends: at 1.5 it is 1005 - 667 = 338, while
    // scaling the 225 directly would give 337.
    const QSize size(S(670, scale) - S(445, scale), S(10, scale));
    QImage img = Transparent(size);
    QPainter p(&img);
    // The minimums keep the step at 3 or more, so the loop always advances and the segments stay
    // apart at small scales. At scale 1 a step of 5 gives 45 segments over 225 pixels.
    const int segment = std::max(2, S(4, scale)), gap = std::max(1, S(1, scale));
    for (int x = 0; x < size.width(); x += segment + gap) {
        const double at = double(x) / size.width();
        // A segment has one colour, chosen by its left edge. At scale 1, x = 155 lies at 0.69 and
        // is green, 160 at 0.71 is amber, and 200 at 0.89 is red.
        const QColor on = at < 0.7 ? kLevelLow : (at < 0.88 ? kLevelMid : kRecord);
        // The last segment is cut at the picture's edge: at 1.5 it starts at 336 of 338 and is
        // only 2 wide instead of 6.
        p.fillRect(QRect(x, 0, std::min(segment, size.width() - x), size.height()), lit ? on : kLevelEmpty);
    }
    return img;
}

// The switch's own size scaled, not a span of one of its places: the three
// switches sit at different heights, so their stepped spans differ by a
// pixel, and the centred picture must fit each.
QSize SwitchSize(double scale) { return {S(38, scale), S(22, scale)}; }
// The thumb's inset from the switch's edge: one pixel scaled unstepped.
int SwitchInset(double scale) { return std::max(1, int(scale)); }
// The switch's height less the inset above and below: 22 - 2 = 20 at scale 1, and 33 - 2 = 31 at
// 1.5, where the inset is still 1. The track and the separate thumb both use it, so their discs
// match.
QSize ThumbSize(double scale)
{
    const int side = SwitchSize(scale).height() - 2 * SwitchInset(scale);
    return {side, side};
}

void Pill(QPainter& p, const QRectF& r, const QColor& fill, const QColor& border, double scale)
{
    p.setPen(QPen(border, std::max(1.0, scale)));
    p.setBrush(fill);
    // A pen is centred on its path, so the path moves in by half the border to keep the stroke
    // inside the cell. Half the height as corner radius makes the ends round.
    const QRectF in = r.adjusted(0.5 * scale, 0.5 * scale, -0.5 * scale, -0.5 * scale);
    p.drawRoundedRect(in, in.height() / 2, in.height() / 2);
}

void Thumb(QPainter& p, const QRectF& r, bool input)
{
    // The gradient's centre sits up and left of the disc's, which makes the thumb look lit from
    // that side. Without input it uses darker greys.
    QRadialGradient g(r.center() - QPointF(r.width() * 0.15, r.height() * 0.15), r.width() * 0.7);
    g.setColorAt(0, input ? QColor(0xFF, 0xFF, 0xFF) : QColor(0x7A, 0x75, 0x70));
    g.setColorAt(1, input ? QColor(0xD8, 0xD4, 0xCF) : QColor(0x5A, 0x55, 0x4E));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(r);
}

// Frame 1 off, frame 2 off without input; the thumb sits at the left in both.
QImage SwitchTrack(double scale)
{
    const QSize frame = SwitchSize(scale);
    QImage img = Transparent(QSize(frame.width() * 2, frame.height()));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const int e = SwitchInset(scale);
    for (int i = 0; i < 2; ++i) {
        const QRectF cell(i * frame.width(), 0, frame.width(), frame.height());
        Pill(p, cell, i == 0 ? QColor(0x3A, 0x43, 0x4B) : QColor(0x2A, 0x30, 0x36),
             i == 0 ? QColor(0x55, 0x5F, 0x68) : QColor(0x3A, 0x40, 0x46), scale);
        Thumb(p, QRectF(cell.left() + e, e, ThumbSize(scale).width(), ThumbSize(scale).height()), i == 0);
    }
    return img;
}

// One frame without a thumb, the same size as a track frame, so it can cover the track without a
// shift. The thumb is a picture of its own.
QImage SwitchActive(double scale)
{
    QImage img = Transparent(SwitchSize(scale));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Pill(p, QRectF(QPointF(0, 0), QSizeF(img.size())), kAccent, kAccent.lighter(125), scale);
    return img;
}

// The frames keep the track's order, with input first and without input second, so one index fits
// both pictures.
QImage SwitchThumb(double scale)
{
    const QSize t = ThumbSize(scale);
    QImage img = Transparent(QSize(t.width() * 2, t.height()));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 2; ++i)
        Thumb(p, QRectF(i * t.width(), 0, t.width(), t.height()), i == 0);
    return img;
}

// The countdown's backdrop, stretched over its window.
QImage TimeCount(double scale)
{
    QImage img(S(480, scale), S(270, scale), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, QColor(0x2A, 0x33, 0x3B));
    g.setColorAt(1, kStrip);
    // The gradient covers the whole picture, so the image needs no clearing beforehand.
    p.fillRect(img.rect(), g);
    p.setPen(QPen(kAccent, std::max(1, S(2, scale))));
    p.setBrush(Qt::NoBrush);
    // Half the pen's width, so the frame lies fully inside the picture: at 1.5 the pen is 3 wide
    // and the inset 1.5.
    const double in = S(2, scale) / 2.0;
    p.drawRect(QRectF(img.rect()).adjusted(in, in, -in, -in));
    return img;
}

QImage MenuCheck(double scale)
{
    // The tick's points are fractions of this side: at 16 pixels it goes from about (3.2, 8.3)
    // down to (6.7, 11.8) and up to (12.8, 4.5).
    const int side = S(16, scale);
    QImage img = Transparent(QSize(side, side));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kGlyphPressed, std::max(1.5, 2 * scale), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{QPointF(side * 0.2, side * 0.52), QPointF(side * 0.42, side * 0.74),
                             QPointF(side * 0.8, side * 0.28)});
    return img;
}

// The region frame's move handle: a grey disc with a white four-way arrow
// on the colour key RGB(254, 254, 254), drawn without smoothing so that
// only the key itself is see-through.
QImage RegionMoveHandle()
{
    QImage img(29, 29, QImage::Format_RGB32);
    img.fill(QColor(254, 254, 254));
    QPainter p(&img);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x70, 0x70, 0x70));
    p.drawEllipse(QRect(0, 0, 29, 29));
    // White is 255 in each channel, one step away from the key's 254, so the arrow stays solid
    // while the corners drop out.
    p.setBrush(Qt::white);
    p.drawRect(QRect(13, 6, 3, 17));
    p.drawRect(QRect(6, 13, 17, 3));
    auto head = [&](QPoint tip, QPoint a, QPoint b) { p.drawPolygon(QPolygon{tip, a, b}); };
    // The heads mirror each other about pixel 14, the middle of the 29: the tips lie 12 away from
    // it, at 2 and 26.
    head({14, 2}, {9, 7}, {19, 7});
    head({14, 26}, {9, 21}, {19, 21});
    head({2, 14}, {7, 9}, {7, 19});
    head({26, 14}, {21, 9}, {21, 19});
    return img;
}

QImage RegionSizeHandle()
{
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::black);
    // The fill leaves a black border one pixel wide. The unnamed painter ends with this statement,
    // so the image is no longer being painted on when it is returned.
    QPainter(&img).fillRect(QRect(1, 1, 8, 8), Qt::white);
    return img;
}

// The program's icon: a dark rounded screen with a red record dot.
QImage ProgramIcon(int side)
{
    QImage img = Transparent(QSize(side, side));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = side;
    QLinearGradient g(0, 0, 0, s);
    g.setColorAt(0, QColor(0x3A, 0x45, 0x50));
    g.setColorAt(1, QColor(0x16, 0x1B, 0x20));
    p.setPen(QPen(QColor(0x8A, 0x95, 0xA0), std::max(1.0, s / 32)));
    p.setBrush(g);
    // The screen ends at 0.12 + 0.66 = 0.78 of the side, where the neck begins, and the neck ends
    // at 0.86, where the foot begins. Changing one height means moving the parts below it.
    p.drawRoundedRect(QRectF(s * 0.06, s * 0.12, s * 0.88, s * 0.66), s * 0.1, s * 0.1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8A, 0x95, 0xA0));
    p.drawRect(QRectF(s * 0.42, s * 0.78, s * 0.16, s * 0.08));
    p.drawRoundedRect(QRectF(s * 0.28, s * 0.86, s * 0.44, s * 0.06), s * 0.03, s * 0.03);
    p.setBrush(kRecord);
    // The height 0.45 is the middle of the screen part, 0.12 + 0.33, not of the whole icon.
    p.drawEllipse(QPointF(s * 0.5, s * 0.45), s * 0.17, s * 0.17);
    return img;
}

} // namespace

// Picks the painter by the file's name alone: the folder and the last suffix are dropped, and the
// file is not opened. The frames argument reaches only the button strips; the switch's track and
// thumb have two frames by construction.
QImage PaintRecorderPicture(const QString& file, int frames, bool /*horizontal*/, double scale)
{
    const QString base = QFileInfo(file).completeBaseName();
    for (const ButtonPlace& b : kButtons)
        if (base == QLatin1String(b.base))
            return ButtonStrip(b, frames, scale);
    if (base == "Screen_Capture_Background")
        return Background(scale);
    // Left is the lit channel and Right the unlit one. Both come from the same routine, so their
    // segments line up when one is drawn over the other.
    if (base == "Screen_Capture_Volume_Left" || base == "Screen_Capture_Volume_Right")
        return LevelChannel(base.endsWith("Left"), scale);
    if (base == "Screen_Capture_SwitchButton")
        return SwitchTrack(scale);
    if (base == "Screen_Capture_SwitchButton_Background")
        return SwitchActive(scale);
    if (base == "Screen_Capture_SwitchButton_Slider")
        return SwitchThumb(scale);
    if (base == "Screen_Capture_Time_Count")
        return TimeCount(scale);
    if (base == "Menu_Checked")
        return MenuCheck(scale);
    // The two region handles take no scale and keep their pixel size in every DPI class.
    if (base == "Screen_Capture_Region_Move")
        return RegionMoveHandle();
    if (base == "Screen_Capture_Region_Size")
        return RegionSizeHandle();
    if (base == "Screen_Capture_Icon")
        return ProgramIcon(S(32, scale));
    // An unknown name gives a null image, which the caller can tell by isNull().
    return {};
}
