// Paints the editor's skin: every picture of the dark theme in every DPI
// class, plus the splash, the default watermark and the product logo.
// Run at build time; the output folder is the "theme" folder beside the
// program.  Everything is drawn here from geometry, so the pictures of one
// class are the pictures of another at a larger size, never resampled.

#include "platform/AtomicFile.h"
#include "uicontrols/SkinPictureTable.h"
#include "uicontrols/artwork/RecorderArtwork.h"
#include "uicontrols/artwork/RecorderSkinPictureTable.h"
#include "uicontrols/artwork/LibraryScene.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>
#include <QTextStream>
#include <QtMath>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The palette: warm dark greys of the theme and its blue accent.
const QColor kGlyph(0xC8, 0xC2, 0xBA);
// Hover white also serves the checked and alternate frames, as glyphColor returns it for all
// three.
const QColor kGlyphHover(0xFF, 0xFF, 0xFF);
const QColor kGlyphPressed(0x5C, 0xAE, 0xFF);
const QColor kGlyphDisabled(0x5A, 0x55, 0x4E);
const QColor kAccent(0x14, 0x73, 0xE6);
const QColor kAccentLight(0x2D, 0x8C, 0xFF);
const QColor kRecord(0xE0, 0x3A, 0x3A);
const QColor kWarning(0xF2, 0xB1, 0x2A);
const QColor kError(0xD9, 0x3F, 0x3F);
const QColor kHelp(0x2D, 0x8C, 0xE5);
const QColor kPanel(0x1E, 0x25, 0x2B);
const QColor kPanelLight(0x2A, 0x33, 0x3B);

// What a frame of a strip shows. Hover and Checked also get a plate behind the glyph in drawGlyph,
// while Pressed, Disabled and Alternate differ by glyph colour, apart from a few glyphs that test
// the state themselves.
enum class State { Normal, Hover, Pressed, Disabled, Checked, Alternate };

// Maps a state to the stroke and fill colour of its glyph. Checked is white because drawGlyph puts
// the accent-coloured plate under it. Normal leaves the switch and shares the final return with
// any value that has no case of its own.
QColor glyphColor(State s)
{
    switch (s) {
    case State::Hover: return kGlyphHover;
    case State::Pressed: return kGlyphPressed;
    case State::Disabled: return kGlyphDisabled;
    case State::Checked: return kGlyphHover;
    case State::Alternate: return kGlyphHover;
    case State::Normal: break;
    }
    return kGlyph;
}

// Which state each frame of a strip shows, after the controls that use it.
std::vector<State> frameStates(const QString& base, int frames)
{
    // The list may be shorter than the strip: stripPicture holds on to the last entry when the
    // frame index runs past it.
    if (frames == 1)
        return {State::Normal};
    if (frames == 2) {
        // Two-frame preview buttons are toggles, so their second frame is the bright Alternate
        // one. Preview_Close is left out and gets a disabled second frame like the other two-frame
        // strips.
        if (base.startsWith("Preview_") && base != "Preview_Close")
            return {State::Normal, State::Alternate};
        return {State::Normal, State::Disabled};
    }
    if (frames == 3) {
        // The combo box arrow has its frames the other way round, pressed first and normal last.
        // Sorting it with the other three-frame strips would show the pressed colour on an idle
        // box.
        if (base == "ComboBox_Arrow")
            return {State::Pressed, State::Hover, State::Normal};
        return {State::Normal, State::Checked, State::Disabled};
    }
    // Note that Disabled comes before Pressed. This is also the answer for more than four frames,
    // where stripPicture repeats Pressed: in a strip of six, frames 3, 4 and 5 look the same.
    return {State::Normal, State::Hover, State::Disabled, State::Pressed};
}

// One frame's size at 96 DPI.
QSize baseFrameSize(const QString& base, int frames)
{
    // One row of the size table: a prefix of the base name and the frame's width and height in
    // 96-DPI pixels, before stripPicture multiplies them by the scale.
    struct Size { const char* prefix; int w, h; };
    // Searched from the top by prefix, and the first hit wins, so a longer name must stand above a
    // shorter one that begins it. Track_Slider_Button_Small (8 x 8) is above Track_Slider_Button
    // (12 x 12), and Preview_Slider_Head is above the general Preview_ row.
    static const Size exact[] = {
        {"Caption_Percentage", 84, 22},
        {"Caption_Pixalto", 24, 24}, {"Caption_Close", 16, 16}, {"Caption_Min", 16, 16},
        {"Caption_Max", 16, 16}, {"Caption_Restore", 16, 16}, {"Caption_Record", 16, 16},
        {"Track_Slider_Channel_Left", 4, 6}, {"Track_Slider_Channel_Right", 4, 6},
        {"Track_Slider_Channel_Top", 6, 4}, {"Track_Slider_Channel_Bottom", 6, 4},
        {"Track_Slider_Button_Small", 8, 8}, {"Track_Slider_Button", 12, 12}, {"Slider_Flag", 10, 12},
        {"Track_Lock_Effect", 8, 8}, {"Freeze_Frame_Effect", 8, 8}, {"Missing_Media_Effect", 16, 16},
        {"Player_Slider_Head", 12, 12}, {"Player_Slider_Left", 4, 6}, {"Player_Slider_Right", 4, 6},
        {"Player_Volume_Slider_Head", 12, 12}, {"Player_Volume_Slider_Bottom", 6, 4},
        {"Player_Volume_Slider_Top", 6, 4}, {"Preview_Slider_Head", 12, 12}, {"Preview_Slider_Left", 4, 6},
        {"Preview_Slider_Right", 4, 6}, {"Watermark_Slider_Opacity_Head", 12, 12},
        {"Watermark_Slider_Opacity_Left", 4, 6}, {"Watermark_Slider_Opacity_Right", 4, 6},
        {"Media_Bin_Empty", 160, 100}, {"Media_Library_Empty", 160, 100}, {"Audio_Thumnail_Default", 120, 68},
        {"Thumbnail_", 48, 48}, {"Invalid_Media", 48, 48}, {"Missing_Media", 48, 48},
        {"Timeline_Playhead", 13, 16}, {"Timeline_Left", 8, 16}, {"Timeline_Right", 8, 16},
        {"AudioRecorder_CD_", 40, 40}, {"AudioRecorder_Volume_", 6, 10}, {"AudioRecorder_Record", 48, 48},
        {"AudioRecorder_Stop", 48, 48}, {"Behaviors_", 120, 68}, {"Msg_", 64, 64},
        {"Property_Switch", 32, 16}, {"App_Banner", 217, 430}, {"AboutDlg_Banner", 489, 90},
        {"Screen_Capture_About_Banner", 489, 90},
        {"Layer_Property_Arrow_", 10, 6}, {"Clip_Speed_Resize", 8, 16}, {"CustomTooltip_", 16, 16},
        {"Color_Picker_Hue_Slider_Header", 12, 8}, {"Color_Picker_Eyedropper", 16, 16}, {"Tree_Node_", 16, 16}, {"Preview_", 16, 16},
        {"Dialog_Close", 16, 16}, {"Dialog_Undo", 16, 16}, {"CaptionEdit_Option", 16, 16},
        {"Screen_Capture_Camera_View", 160, 120}, {"Screen_Capture_Watermark_Slider_Head", 12, 12},
        {"Screen_Capture_Watermark_Slider_Left", 4, 6}, {"Screen_Capture_Watermark_Slider_Right", 4, 6},
        {"ComboBox_Arrow", 16, 16}, {"Vertical_Scroll", 8, 24}, {"Horizontal_Scroll", 24, 8},
        {"Text_Effect_", 16, 16}, {"Media_Bin_Import", 32, 32},
        // The text pane's "Save as Custom" button carries its caption on
        // the picture, so the picture is the button's whole face.
        {"TextEdit_Save", 140, 28},
    };
    // Four-frame player and preview buttons are decided before the table, whose Preview_ row would
    // make them 16 x 16. With another frame count the same names go on to the table: a two-frame
    // Preview_Play is 16 x 16, a four-frame one 32 x 32.
    if (base.startsWith("Player_") || base.startsWith("Preview_Play") || base.startsWith("Preview_Pause")
        || base.startsWith("Preview_FullScreen") || base.startsWith("Preview_ExitFullScreen"))
        if (frames == 4)
            return {32, 32};
    // The comparison is case-sensitive and runs on the base name without folder or suffix.
    for (const Size& s : exact)
        if (base.startsWith(QLatin1String(s.prefix)))
            return {s.w, s.h};
    // Family defaults for names the table does not list. They must stay below the loop, or
    // Caption_Close would become 20 or 24 pixels instead of its listed 16.
    if (base.startsWith("Library_"))
        return {24, 24};
    if (base.startsWith("Caption_"))
        return frames == 1 ? QSize(20, 20) : QSize(24, 24);
    if (base.startsWith("Track_") && frames == 1)
        return {20, 20};
    return {24, 24};
}

// ---------------------------------------------------------------------------
// Glyph helpers: a glyph is drawn into a square box with a stroke width in
// device pixels that grows with the DPI class.

struct Pen {
    // A drawing context for one glyph. The painter is held by reference, so a copy of a Pen draws
    // on the same picture but can have its own box or colour; drawGlyph uses that for letters and
    // for the record dot.
    QPainter& p;
    // Methods take coordinates as fractions of this box, 0 to 1 from its top-left corner. Values
    // outside that range are not clamped and land outside the box.
    QRectF r;     // the glyph box
    QColor c;
    double w;     // stroke width

    // Turns a fraction into a device position. For a 24-pixel cell with the 12 percent inset of
    // stripPicture the box starts at 2.88 and is 18.24 wide, so x = 0.5 gives 2.88 + 9.12 = 12,
    // the middle of the cell.
    QPointF at(double x, double y) const { return {r.left() + x * r.width(), r.top() + y * r.height()}; }
    QRectF box(double x, double y, double w2, double h2) const
    {
        return {at(x, y), QSizeF(w2 * r.width(), h2 * r.height())};
    }
    // Sets up outline drawing and clears the brush, so that a fill colour left by an earlier shape
    // does not flood this one. The painter keeps these settings afterwards, which is why each
    // outline method calls this again.
    void stroke() const
    {
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    }
    // The counterpart of stroke(): no outline, only the brush. Filled shapes therefore end exactly
    // at their coordinates, while stroked ones reach half a stroke width further out.
    void fill() const
    {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
    }
    void line(double x1, double y1, double x2, double y2) const
    {
        stroke();
        p.drawLine(at(x1, y1), at(x2, y2));
    }
    void rect(double x, double y, double w2, double h2) const
    {
        stroke();
        p.drawRect(box(x, y, w2, h2));
    }
    // Uses the painter's own fillRect, which takes the colour directly and leaves the current pen
    // and brush as they were.
    void fillRect(double x, double y, double w2, double h2) const { p.fillRect(box(x, y, w2, h2), c); }
    // The corner radius is a fraction of the glyph box, not of the rectangle drawn. In a box that
    // is not square the corners become elliptical.
    void roundRect(double x, double y, double w2, double h2, double radius) const
    {
        stroke();
        p.drawRoundedRect(box(x, y, w2, h2), radius * r.width(), radius * r.height());
    }
    // The radius scales with width and height separately, so the result is round only in a square
    // box. The same holds for disc() and arc().
    void circle(double cx, double cy, double rad) const
    {
        stroke();
        p.drawEllipse(at(cx, cy), rad * r.width(), rad * r.height());
    }
    void disc(double cx, double cy, double rad) const
    {
        fill();
        p.drawEllipse(at(cx, cy), rad * r.width(), rad * r.height());
    }
    void poly(std::initializer_list<QPointF> pts, bool filled) const
    {
        QPolygonF poly;
        for (const QPointF& q : pts)
            poly << at(q.x(), q.y());
        if (filled)
            fill();
        else
            stroke();
        p.drawPolygon(poly);
    }
    void polyline(std::initializer_list<QPointF> pts) const
    {
        QPolygonF poly;
        for (const QPointF& q : pts)
            poly << at(q.x(), q.y());
        stroke();
        p.drawPolyline(poly);
    }
    // Angles are in degrees, counter-clockwise from three o'clock, and Qt wants them in sixteenths
    // of a degree: a start of 60 and a span of 280 are passed as 960 and 4480. A negative start is
    // fine, as the volume waves use -50.
    void arc(double cx, double cy, double rad, double startDeg, double spanDeg) const
    {
        stroke();
        const QRectF b(at(cx - rad, cy - rad), QSizeF(2 * rad * r.width(), 2 * rad * r.height()));
        p.drawArc(b, int(startDeg * 16), int(spanDeg * 16));
    }
    // The point (x, y) is the middle of the head's base, and the tip lies size further along the
    // direction. At (0.5, 0.66) pointing down with size 0.14, the tip is at y = 0.80 and the base
    // runs from x = 0.388 to 0.612. The direction may have any length except zero, since it is
    // divided by that length.
    void arrowHead(double x, double y, double dx, double dy, double size) const
    {
        // A filled head pointing along (dx, dy).
        const double len = std::hypot(dx, dy);
        dx /= len;
        dy /= len;
        // The normal to the direction, used to spread the two base corners by 0.8 of the size to
        // either side.
        const double nx = -dy, ny = dx;
        poly({{x + dx * size, y + dy * size}, {x + nx * size * 0.8, y + ny * size * 0.8},
              {x - nx * size * 0.8, y - ny * size * 0.8}},
             true);
    }
    // Draws a string centred in the glyph box. The size is a fraction of the box height, truncated
    // to whole pixels and kept at 4 or more: 0.75 in a box 18.24 high gives 13 pixels. To place a
    // letter elsewhere, copy the Pen and give the copy a smaller box, as the direction glyphs do.
    void text(const QString& s, double size, bool bold = false, bool italic = false, bool underline = false,
              bool strike = false) const
    {
        QFont f("DejaVu Sans");
        f.setPixelSize(std::max(4, int(size * r.height())));
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        f.setStrikeOut(strike);
        p.setFont(f);
        p.setPen(c);
        p.drawText(r, Qt::AlignCenter, s);
    }
};

// The body ends at x = 0.52, which leaves the right part of the box free for the waves or the
// cross that the callers add.
void speaker(const Pen& g)
{
    g.poly({{0.12, 0.38}, {0.3, 0.38}, {0.52, 0.18}, {0.52, 0.82}, {0.3, 0.62}, {0.12, 0.62}}, true);
}

void padlock(const Pen& g, bool open)
{
    g.fillRect(0.22, 0.45, 0.56, 0.42);
    if (open)
        g.arc(0.36, 0.38, 0.16, 0, 180);
    else
        g.arc(0.5, 0.38, 0.16, 0, 180);
    g.line(open ? 0.2 : 0.34, 0.38, open ? 0.2 : 0.34, 0.46);
    g.line(open ? 0.52 : 0.66, 0.38, open ? 0.52 : 0.66, open ? 0.32 : 0.46);
}

void floppy(const Pen& g)
{
    g.poly({{0.15, 0.15}, {0.72, 0.15}, {0.85, 0.28}, {0.85, 0.85}, {0.15, 0.85}}, false);
    g.rect(0.3, 0.15, 0.36, 0.22);
    g.rect(0.28, 0.55, 0.44, 0.3);
}

// The horizontal bar is common to both signs. A positive sign adds the vertical bar to make a
// plus; zero and negative values both give a minus.
void magnifier(const Pen& g, int sign)
{
    g.circle(0.42, 0.42, 0.26);
    g.line(0.62, 0.62, 0.86, 0.86);
    g.line(0.3, 0.42, 0.54, 0.42);
    if (sign > 0)
        g.line(0.42, 0.3, 0.42, 0.54);
}

// A half circle with a head pointing down at one end. The head's x is the arc's centre plus or
// minus its radius, 0.45 + 0.28 = 0.73 on the right and 0.55 - 0.28 = 0.27 on the left, so centre,
// radius and head have to be changed together.
void curvedArrow(const Pen& g, bool right)
{
    if (right) {
        g.arc(0.45, 0.58, 0.28, 0, 180);
        g.arrowHead(0.73, 0.6, 0, 1, 0.12);
    } else {
        g.arc(0.55, 0.58, 0.28, 0, 180);
        g.arrowHead(0.27, 0.6, 0, 1, 0.12);
    }
}

// The arc leaves a gap of 80 degrees. Its start at 60 degrees is the point (0.65, 0.24), where the
// head is attached; a different start angle or radius needs a new head position.
void circularArrow(const Pen& g)
{
    g.arc(0.5, 0.5, 0.3, 60, 280);
    g.arrowHead(0.66, 0.24, 1, 0.6, 0.13);
}

// Draws one of the four window buttons by key. An unknown key draws nothing.
void windowsGlyph(const Pen& g, const QString& k)
{
    if (k == "close") {
        g.line(0.22, 0.22, 0.78, 0.78);
        g.line(0.78, 0.22, 0.22, 0.78);
    } else if (k == "min") {
        g.line(0.2, 0.62, 0.8, 0.62);
    } else if (k == "max") {
        g.rect(0.2, 0.2, 0.6, 0.6);
    } else if (k == "restore") {
        g.rect(0.18, 0.34, 0.48, 0.48);
        // The window behind is an open line that starts on the top edge of the front window and
        // ends on its right edge. A full rectangle would show its hidden corner through the
        // unfilled front one.
        g.polyline({{0.34, 0.34}, {0.34, 0.18}, {0.82, 0.18}, {0.82, 0.66}, {0.66, 0.66}});
    }
}

// The corners and the triangle are fractions of the rectangle, so the mark keeps its proportions
// from a caption icon up to the splash. It leaves the painter with no pen and a white brush, so
// callers that write text afterwards have to set a pen.
void logoMark(QPainter& p, const QRectF& r)
{
    // A rounded tile with a play triangle cut by a diagonal band: the mark
    // of the suite.
    QLinearGradient grad(r.topLeft(), r.bottomRight());
    grad.setColorAt(0, kAccentLight);
    grad.setColorAt(1, QColor(0x6A, 0x3C, 0xE0));
    p.setPen(Qt::NoPen);
    p.setBrush(grad);
    p.drawRoundedRect(r, r.width() * 0.22, r.height() * 0.22);
    QPainterPath tri;
    tri.moveTo(r.left() + r.width() * 0.36, r.top() + r.height() * 0.26);
    tri.lineTo(r.left() + r.width() * 0.76, r.top() + r.height() * 0.5);
    tri.lineTo(r.left() + r.width() * 0.36, r.top() + r.height() * 0.74);
    tri.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(tri);
}

// Draws the glyph of a picture, by its base name, in one state.
void drawGlyph(QPainter& p, const QString& base, QRectF r, State state, double scale)
{
    const QColor c = glyphColor(state);
    // Stroke width in device pixels: 1.5 at scale 1 and 3 at scale 2, with a floor of one pixel
    // for smaller scales.
    const double w = std::max(1.0, 1.5 * scale);
    Pen g{p, r, c, w};
    // The tests below compare with lower-case text, so a literal with a capital letter in it would
    // not match.
    const QString k = base.toLower();

    // The plate goes down before the glyph so that the glyph stays on top. It reaches a tenth of
    // the box beyond the box: with the usual 12 percent inset, a 24-pixel cell has a plate of
    // about 21.9 pixels and a margin of about one pixel on each side.
    if (state == State::Checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawRoundedRect(r.adjusted(-r.width() * 0.1, -r.height() * 0.1, r.width() * 0.1, r.height() * 0.1),
                          2 * scale, 2 * scale);
    }
    // A faint white veil, 28 of 255 opaque, so it brightens whatever background the control has
    // instead of covering it.
    if (state == State::Hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 28));
        p.drawRoundedRect(r.adjusted(-r.width() * 0.1, -r.height() * 0.1, r.width() * 0.1, r.height() * 0.1),
                          2 * scale, 2 * scale);
    }

    // The chain below takes the first test that matches anywhere in the name, so the order of the
    // tests is part of their meaning. A new name should be checked against the earlier tests for a
    // chance match: one that merely contains the letters "pan" ends at the four-way arrow.
    auto has = [&](const char* s) { return k.contains(QLatin1String(s)); };

    if (has("close")) return windowsGlyph(g, "close");
    if (k.endsWith("_min")) return windowsGlyph(g, "min");
    if (k.endsWith("_max")) {
        windowsGlyph(g, "max");
        if (state == State::Alternate)
            g.fillRect(0.2, 0.2, 0.6, 0.14);
        return;
    }
    if (k.endsWith("_restore")) return windowsGlyph(g, "restore");
    // The record dot keeps its red instead of taking the state's glyph colour; hover lightens it,
    // pressed darkens it and disabled turns it grey.
    if (k == "caption_record" || k.startsWith("audiorecorder_record")) {
        // A copy, so that changing the colour leaves the common glyph settings alone.
        Pen red = g;
        red.c = state == State::Disabled ? kGlyphDisabled : (state == State::Hover ? QColor(0xFF, 0x5A, 0x5A) : kRecord);
        if (state == State::Pressed)
            red.c = QColor(0xA8, 0x22, 0x22);
        red.disc(0.5, 0.5, 0.28);
        return;
    }
    if (k.startsWith("audiorecorder_stop")) return g.fillRect(0.26, 0.26, 0.48, 0.48);
    // The mark has its own colours, so the frames of this strip differ only by the plate drawn
    // above for hover or checked.
    if (k == "caption_pixalto") return logoMark(p, r);
    if (has("pan")) {
        g.line(0.5, 0.15, 0.5, 0.85);
        g.line(0.15, 0.5, 0.85, 0.5);
        g.arrowHead(0.5, 0.12, 0, -1, 0.1);
        g.arrowHead(0.5, 0.88, 0, 1, 0.1);
        g.arrowHead(0.12, 0.5, -1, 0, 0.1);
        g.arrowHead(0.88, 0.5, 1, 0, 0.1);
        return;
    }
    if (has("dimension")) {
        g.rect(0.2, 0.28, 0.6, 0.44);
        g.line(0.2, 0.14, 0.8, 0.14);
        return g.line(0.9, 0.28, 0.9, 0.72);
    }
    if (has("share")) {
        g.polyline({{0.3, 0.45}, {0.2, 0.45}, {0.2, 0.85}, {0.8, 0.85}, {0.8, 0.45}, {0.7, 0.45}});
        g.line(0.5, 0.15, 0.5, 0.6);
        return g.arrowHead(0.5, 0.14, 0, -1, 0.14);
    }
    // A tray with an arrow into it. The head's tip ends at 0.66 + 0.14 = 0.80, just above the
    // tray's floor at 0.85.
    if (has("download") || has("import") || k == "media_bin_import") {
        g.polyline({{0.2, 0.6}, {0.2, 0.85}, {0.8, 0.85}, {0.8, 0.6}});
        g.line(0.5, 0.15, 0.5, 0.55);
        return g.arrowHead(0.5, 0.66, 0, 1, 0.14);
    }
    // Has to come before the general "save" test, which this name also satisfies and which would
    // draw a floppy disk across the caption.
    if (k == "textedit_save") {
        // A plain face: the button writes its own caption on it.
        g.p.setPen(QPen(g.c, g.w));
        g.p.setBrush(Qt::NoBrush);
        g.p.drawRoundedRect(g.r, 3 * scale, 3 * scale);
        return;
    }
    if (has("save")) return floppy(g);
    // The zoom box behind its number: the drop-down arrow at its right end,
    // nothing where the number is written.
    if (has("percentage")) return g.poly({{0.88, 0.4}, {1.0, 0.4}, {0.94, 0.62}}, true);
    if (k == "caption_edit") {
        g.line(0.25, 0.75, 0.7, 0.3);
        g.line(0.62, 0.22, 0.78, 0.38);
        return g.line(0.2, 0.85, 0.8, 0.85);
    }
    // Two L-shaped lines that overlap at opposite corners, like a pair of crop marks.
    if (has("crop")) {
        g.polyline({{0.3, 0.1}, {0.3, 0.7}, {0.9, 0.7}});
        return g.polyline({{0.1, 0.3}, {0.7, 0.3}, {0.7, 0.9}});
    }
    // The library tabs are finished inside this block: a name that fits none of its tests gets the
    // two slider lines at the end and does not reach the tests further down. Names caught earlier,
    // for instance by "share" or "import", do not get here.
    if (k.startsWith("library_")) {
        if (has("media")) {
            g.roundRect(0.12, 0.22, 0.76, 0.56, 0.06);
            // Film perforations: four squares along the top edge and four along the bottom, at x =
            // 0.18, 0.36, 0.54 and 0.72.
            for (int i = 0; i < 4; ++i) {
                g.fillRect(0.18 + i * 0.18, 0.26, 0.08, 0.08);
                g.fillRect(0.18 + i * 0.18, 0.66, 0.08, 0.08);
            }
            return;
        }
        if (has("audio_recorder")) {
            g.roundRect(0.38, 0.12, 0.24, 0.44, 0.12);
            g.arc(0.5, 0.46, 0.24, 180, 180);
            return g.line(0.5, 0.7, 0.5, 0.86);
        }
        if (has("audio_effect")) {
            const double hs[] = {0.2, 0.45, 0.7, 0.35, 0.55, 0.25};
            // Six bars of a sound wave, centred on the middle line and spaced 0.128 apart, so they
            // run from x = 0.18 to 0.82. The height 0.7 gives a bar from 0.15 to 0.85.
            for (int i = 0; i < 6; ++i)
                g.line(0.18 + i * 0.128, 0.5 - hs[i] / 2, 0.18 + i * 0.128, 0.5 + hs[i] / 2);
            return;
        }
        if (has("caption")) {
            g.roundRect(0.12, 0.2, 0.76, 0.5, 0.08);
            g.poly({{0.3, 0.7}, {0.42, 0.7}, {0.3, 0.84}}, true);
            g.line(0.24, 0.38, 0.76, 0.38);
            return g.line(0.24, 0.52, 0.6, 0.52);
        }
        if (has("text")) return g.text("T", 0.8, true);
        if (has("animation")) {
            g.disc(0.68, 0.5, 0.16);
            g.arc(0.5, 0.5, 0.3, 120, 120);
            return g.arc(0.5, 0.5, 0.4, 130, 100);
        }
        if (has("behavior")) {
            g.poly({{0.5, 0.12}, {0.58, 0.42}, {0.88, 0.5}, {0.58, 0.58}, {0.5, 0.88}, {0.42, 0.58}, {0.12, 0.5}, {0.42, 0.42}}, true);
            return;
        }
        // An outlined frame with a filled one over its lower right corner stands for one clip
        // replacing another.
        if (has("transition")) {
            g.rect(0.12, 0.22, 0.5, 0.4);
            g.fillRect(0.38, 0.38, 0.5, 0.4);
            return;
        }
        if (has("filter")) {
            g.circle(0.38, 0.4, 0.22);
            g.circle(0.62, 0.4, 0.22);
            return g.circle(0.5, 0.62, 0.22);
        }
        if (has("overlay")) {
            g.poly({{0.5, 0.15}, {0.88, 0.35}, {0.5, 0.55}, {0.12, 0.35}}, false);
            return g.polyline({{0.12, 0.55}, {0.5, 0.75}, {0.88, 0.55}});
        }
        // advanced tools
        g.line(0.2, 0.3, 0.8, 0.3);
        g.line(0.2, 0.7, 0.8, 0.7);
        g.disc(0.35, 0.3, 0.09);
        return g.disc(0.65, 0.7, 0.09);
    }
    if (has("zoomout")) return magnifier(g, -1);
    if (has("zoomin")) return magnifier(g, 1);
    // Four corner brackets pointing outward.
    if (has("zoomtofit")) {
        g.polyline({{0.12, 0.35}, {0.12, 0.12}, {0.35, 0.12}});
        g.polyline({{0.65, 0.12}, {0.88, 0.12}, {0.88, 0.35}});
        g.polyline({{0.88, 0.65}, {0.88, 0.88}, {0.65, 0.88}});
        return g.polyline({{0.35, 0.88}, {0.12, 0.88}, {0.12, 0.65}});
    }
    // Jump to the start: a bar with a triangle pointing at it. The single-frame step below has its
    // bar behind the triangle instead, which is what tells the two apart at small sizes.
    if (has("framehome") || has("previous_media")) {
        g.line(0.25, 0.25, 0.25, 0.75);
        return g.poly({{0.75, 0.25}, {0.32, 0.5}, {0.75, 0.75}}, true);
    }
    if (has("frameend") || has("next_media")) {
        g.line(0.75, 0.25, 0.75, 0.75);
        return g.poly({{0.25, 0.25}, {0.68, 0.5}, {0.25, 0.75}}, true);
    }
    if (has("previous_frame")) {
        g.poly({{0.55, 0.28}, {0.2, 0.5}, {0.55, 0.72}}, true);
        return g.line(0.7, 0.28, 0.7, 0.72);
    }
    if (has("next_frame")) {
        g.poly({{0.45, 0.28}, {0.8, 0.5}, {0.45, 0.72}}, true);
        return g.line(0.3, 0.28, 0.3, 0.72);
    }
    if (has("undo")) return curvedArrow(g, false);
    if (has("redo")) return curvedArrow(g, true);
    if (has("split")) {
        g.line(0.5, 0.12, 0.5, 0.88);
        g.poly({{0.15, 0.35}, {0.4, 0.5}, {0.15, 0.65}}, true);
        return g.poly({{0.85, 0.35}, {0.6, 0.5}, {0.85, 0.65}}, true);
    }
    if (has("copy")) {
        g.rect(0.18, 0.18, 0.44, 0.5);
        return g.rect(0.38, 0.34, 0.44, 0.5);
    }
    if (has("cut")) {
        g.circle(0.3, 0.72, 0.12);
        g.circle(0.7, 0.72, 0.12);
        g.line(0.38, 0.62, 0.72, 0.14);
        return g.line(0.62, 0.62, 0.28, 0.14);
    }
    if (has("paste")) {
        g.rect(0.2, 0.2, 0.6, 0.66);
        return g.fillRect(0.36, 0.12, 0.28, 0.14);
    }
    if (has("seekleft")) {
        g.line(0.8, 0.5, 0.3, 0.5);
        g.arrowHead(0.28, 0.5, -1, 0, 0.16);
        return g.line(0.14, 0.25, 0.14, 0.75);
    }
    if (has("seekright")) {
        g.line(0.2, 0.5, 0.7, 0.5);
        g.arrowHead(0.72, 0.5, 1, 0, 0.16);
        return g.line(0.86, 0.25, 0.86, 0.75);
    }
    // The marker's shape with a short stem below it. A one-frame Timeline_Playhead does not come
    // here, as specialPicture paints it first.
    if (has("seekplayhead") || has("timeline_playhead")) {
        g.poly({{0.25, 0.1}, {0.75, 0.1}, {0.75, 0.4}, {0.5, 0.6}, {0.25, 0.4}}, true);
        return g.line(0.5, 0.55, 0.5, 0.95);
    }
    // An eye from two flat arcs, each a quarter of a circle with radius 0.42 whose centre lies on
    // the far side of the eye. They span x from about 0.2 to 0.8. The disable picture adds a
    // slash.
    if (has("enable") || has("disable")) {
        g.arc(0.5, 0.75, 0.42, 45, 90);
        g.arc(0.5, 0.25, 0.42, 225, 90);
        g.disc(0.5, 0.5, 0.1);
        if (has("disable"))
            g.line(0.18, 0.82, 0.82, 0.18);
        return;
    }
    // "unlock" contains "lock", so the open padlock must be tested first.
    if (has("unlock")) return padlock(g, true);
    // The lock effect is the pattern laid over a locked track, not a button, and is kept away from
    // the padlock.
    if (has("lock") && !has("lock_effect")) return padlock(g, false);
    // Track buttons get a line under the plus, which stands for the track being added.
    if (has("add")) {
        if (k.startsWith("track"))
            g.line(0.12, 0.82, 0.88, 0.82);
        g.line(0.5, 0.2, 0.5, 0.68);
        return g.line(0.26, 0.44, 0.74, 0.44);
    }
    if (has("remove")) return g.line(0.24, 0.5, 0.76, 0.5);
    if (has("thumb_view")) {
        g.rect(0.16, 0.16, 0.28, 0.28);
        g.rect(0.56, 0.16, 0.28, 0.28);
        g.rect(0.16, 0.56, 0.28, 0.28);
        return g.rect(0.56, 0.56, 0.28, 0.28);
    }
    // Three rows of a small square and a line. The line's y of 0.27 is the square's top, 0.22,
    // plus half its height, which keeps them level.
    if (has("list_view")) {
        for (int i = 0; i < 3; ++i) {
            g.fillRect(0.14, 0.22 + i * 0.24, 0.1, 0.1);
            g.line(0.34, 0.27 + i * 0.24, 0.86, 0.27 + i * 0.24);
        }
        return;
    }
    if (has("refresh") || has("reset")) return circularArrow(g);
    // Three dots at x = 0.22, 0.50 and 0.78.
    if (has("_option")) {
        for (int i = 0; i < 3; ++i)
            g.disc(0.22 + i * 0.28, 0.5, 0.08);
        return;
    }
    if (has("bold")) return g.text("B", 0.75, true);
    if (has("italic")) return g.text("I", 0.75, false, true);
    if (has("underline")) return g.text("U", 0.7, false, false, true);
    if (has("strikethrough")) return g.text("S", 0.7, false, false, false, true);
    if (has("left_alignment") || has("center_alignment") || has("right_alignment") || has("normal_alignment")) {
        const double widths[] = {0.7, 0.45, 0.7, 0.45};
        for (int i = 0; i < 4; ++i) {
            const double lw = widths[i];
            double x = 0.15;
            if (has("center") || has("normal"))
                x = 0.5 - lw / 2;
            else if (has("right"))
                x = 0.85 - lw;
            g.line(x, 0.22 + i * 0.19, x + lw, 0.22 + i * 0.19);
        }
        return;
    }
    // Caption positions show a frame with one line at the matching height. Other names with
    // "_position" go on to the watermark grid further down.
    if (has("_position") && k.startsWith("captionedit")) {
        g.rect(0.14, 0.14, 0.72, 0.72);
        const double y = has("top") ? 0.3 : has("middle") ? 0.5 : 0.7;
        return g.line(0.28, y, 0.72, y);
    }
    // The long line is the edge being aligned to. Both bars end at top + 0.4, because the second
    // starts 0.1 lower and is 0.1 shorter; for the middle case that puts the taller bar from 0.3
    // to 0.7, evenly about the line.
    if (has("top_alignment") || has("middle_alignment") || has("bottom_alignment")) {
        const double y = has("top") ? 0.16 : has("middle") ? 0.5 : 0.84;
        g.line(0.12, y, 0.88, y);
        const double top = has("top") ? 0.26 : has("middle") ? 0.3 : 0.34;
        g.fillRect(0.3, top, 0.14, 0.4);
        return g.fillRect(0.56, top + 0.1, 0.14, 0.3);
    }
    if (has("horizontal_direction")) {
        g.line(0.15, 0.7, 0.8, 0.7);
        g.arrowHead(0.82, 0.7, 1, 0, 0.12);
        // The letter gets its own box above the arrow. Text size follows that box, so 0.9 here is
        // 0.9 x 0.6 = 0.54 of the whole glyph, close to the 0.56 of the vertical variant.
        Pen t = g;
        t.r = g.box(0.1, 0.0, 0.8, 0.6);
        return t.text("A", 0.9);
    }
    if (has("vertical_direction")) {
        g.line(0.75, 0.15, 0.75, 0.8);
        g.arrowHead(0.75, 0.82, 0, 1, 0.12);
        Pen t = g;
        t.r = g.box(0.0, 0.1, 0.6, 0.8);
        return t.text("A", 0.7);
    }
    if (has("combobox_arrow")) return g.poly({{0.25, 0.38}, {0.75, 0.38}, {0.5, 0.66}}, true);
    // The play picture itself, not every "Player_" button.
    if (k == "play" || k.endsWith("_play"))
        return g.poly({{0.32, 0.22}, {0.78, 0.5}, {0.32, 0.78}}, true);
    if (has("pause")) {
        g.fillRect(0.28, 0.24, 0.14, 0.52);
        return g.fillRect(0.58, 0.24, 0.14, 0.52);
    }
    // Tested before "volume", so a name holding both words gets the crossed-out speaker.
    if (has("mute")) {
        speaker(g);
        g.line(0.62, 0.38, 0.86, 0.62);
        return g.line(0.86, 0.38, 0.62, 0.62);
    }
    if (has("volume")) {
        speaker(g);
        // Both waves are centred on the speaker's mouth and run from 50 degrees below to 50
        // degrees above the horizontal.
        g.arc(0.52, 0.5, 0.16, -50, 100);
        return g.arc(0.52, 0.5, 0.3, -50, 100);
    }
    if (has("snapshot")) {
        g.roundRect(0.14, 0.3, 0.72, 0.5, 0.06);
        g.fillRect(0.36, 0.2, 0.28, 0.1);
        return g.circle(0.5, 0.55, 0.14);
    }
    // Must stand before the full-screen test, since "exitfullscreen" contains "fullscreen". The
    // corners here turn inward, those below outward.
    if (has("exitfullscreen")) {
        g.polyline({{0.14, 0.36}, {0.36, 0.36}, {0.36, 0.14}});
        g.polyline({{0.64, 0.14}, {0.64, 0.36}, {0.86, 0.36}});
        g.polyline({{0.86, 0.64}, {0.64, 0.64}, {0.64, 0.86}});
        return g.polyline({{0.36, 0.86}, {0.36, 0.64}, {0.14, 0.64}});
    }
    if (has("full_screen") || has("fullscreen")) {
        g.polyline({{0.14, 0.36}, {0.14, 0.14}, {0.36, 0.14}});
        g.polyline({{0.64, 0.14}, {0.86, 0.14}, {0.86, 0.36}});
        g.polyline({{0.86, 0.64}, {0.86, 0.86}, {0.64, 0.86}});
        return g.polyline({{0.36, 0.86}, {0.14, 0.86}, {0.14, 0.64}});
    }
    // Both show a window with a diagonal arrow: leaving it toward the upper right for detach,
    // coming back into it for reattach.
    if (has("detach") || has("reattach")) {
        g.rect(0.14, 0.3, 0.5, 0.56);
        if (has("reattach")) {
            g.line(0.86, 0.14, 0.5, 0.5);
            return g.arrowHead(0.46, 0.54, -1, 1, 0.14);
        }
        g.line(0.45, 0.55, 0.8, 0.2);
        return g.arrowHead(0.84, 0.16, 1, -1, 0.14);
    }
    if (has("scroll")) {
        const bool vertical = k.startsWith("vertical");
        const QRectF bar = vertical ? g.box(0.2, 0.05, 0.6, 0.9) : g.box(0.05, 0.2, 0.9, 0.6);
        p.setPen(Qt::NoPen);
        p.setBrush(state == State::Disabled ? QColor(0x3A, 0x35, 0x30) : c);
        p.drawRoundedRect(bar, std::min(bar.width(), bar.height()) / 2, std::min(bar.width(), bar.height()) / 2);
        return;
    }
    // A three by three grid of possible places, with squares starting at 0.15, 0.42 and 0.69 and a
    // disc in the centre cell.
    if (has("watermark_position")) {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) {
                if (x == 1 && y == 1)
                    g.disc(0.5, 0.5, 0.11);
                else
                    g.rect(0.15 + x * 0.27, 0.15 + y * 0.27, 0.16, 0.16);
            }
        return;
    }
    if (has("straw")) {
        g.line(0.2, 0.8, 0.62, 0.38);
        g.disc(0.72, 0.28, 0.14);
        return g.line(0.5, 0.3, 0.7, 0.5);
    }
    if (has("effect_function")) return g.text("fx", 0.7, false, true);
    if (has("question") || has("help")) {
        g.circle(0.5, 0.5, 0.38);
        Pen t = g;
        t.r = g.box(0.2, 0.16, 0.6, 0.68);
        return t.text("?", 0.95, true);
    }
    // Fallback for a name that no test recognises: a ring with a dot. A newly listed picture
    // therefore shows up as a visible placeholder rather than an empty cell.
    g.circle(0.5, 0.5, 0.3);
    g.disc(0.5, 0.5, 0.1);
}

// ---------------------------------------------------------------------------
// Thumbnails: a small landscape in two palettes, composed per effect.

QImage scene(QSize size, bool second)
{
    return LibraryScene(size, second);
}

// The 32-bit FNV-1a hash, taken over the UTF-16 units of the name. It depends on nothing but the
// name, so a filter keeps its colour from one build to the next. The multiplication is meant to
// wrap, which is well defined for unsigned values.
unsigned hashName(const QString& s)
{
    unsigned h = 2166136261u;
    for (QChar ch : s) {
        h ^= ch.unicode();
        h *= 16777619u;
    }
    return h;
}

// Replaces every pixel by f(pixel, x, y), row by row and in place. The image must have 32 bits per
// pixel, because rows are read as QRgb. A function that looks at other pixels has to read them
// from a separate image, or it would see values already replaced.
void mapPixels(QImage& img, const std::function<QRgb(QRgb, int, int)>& f)
{
    for (int y = 0; y < img.height(); ++y) {
        // The non-const scanLine detaches the image from copies that share its data. That is why a
        // plain "src = img" taken before the call is enough to keep the old pixels.
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            row[x] = f(row[x], x, y);
    }
}

// A cheap blur: shrink by the radius, then enlarge again with smooth filtering. At 120 x 68 a
// radius of 5 goes through 24 x 13. The radius must not be zero, and the lower bound of one pixel
// keeps small pictures from vanishing. The result is 32-bit, as mapPixels needs.
QImage blurred(const QImage& img, int radius)
{
    const QSize small(std::max(1, img.width() / radius), std::max(1, img.height() / radius));
    return img.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(img.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// The region where the second scene shows, for a transition.
QPainterPath transitionMask(const QString& k, double w, double h)
{
    QPainterPath m;
    // Adds a rectangle given in fractions of the picture. The names below are tested in order on
    // the lower-case name, and the first match decides the shape.
    auto rect = [&](double x, double y, double rw, double rh) { m.addRect(QRectF(x * w, y * h, rw * w, rh * h)); };
    if (k.contains("slideleft")) rect(0.5, 0, 0.5, 1);
    else if (k.contains("slideright")) rect(0, 0, 0.5, 1);
    else if (k.contains("slidetop")) rect(0, 0.5, 1, 0.5);
    else if (k.contains("slidebottom") || k.contains("depositup")) rect(0, 0, 1, 0.5);
    else if (k.contains("barn")) rect(0.3, 0, 0.4, 1);
    else if (k.contains("blinds") || k.contains("strips") || k.contains("randombars")) {
        // Six horizontal bands of one sixth of the height. Blinds and strips fill half of each
        // band. Random bars fill 0.1, 0.3, 0.5, 0.2, 0.4 and 0.1 of them, a fixed sequence that
        // looks irregular but comes out the same each time.
        for (int i = 0; i < 6; ++i)
            rect(0, i / 6.0, 1, (k.contains("randombars") ? ((i * 7) % 5 + 1) / 10.0 : 0.5) / 6.0);
    } else if (k.contains("checkerboard") || k.contains("puzzle") || k.contains("pixelate") || k.contains("dissolve")) {
        // Dissolve uses a 12 x 12 grid and takes the cells where x * 31 + y * 17 is divisible by
        // 3, a third of them. The others use a 6 x 6 checkerboard with half the cells.
        const int n = k.contains("dissolve") ? 12 : 6;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (k.contains("dissolve") ? ((x * 31 + y * 17) % 3 == 0) : ((x + y) % 2 == 0))
                    rect(double(x) / n, double(y) / n, 1.0 / n, 1.0 / n);
    } else if (k.contains("iris") || k.contains("roundzoom") || k.contains("circlestretch") || k.contains("ripple")) {
        // Both radii come from the height, which keeps the circle round in a wide picture.
        m.addEllipse(QPointF(w / 2, h / 2), h * 0.38, h * 0.38);
    } else if (k.contains("radialwipe") || k.contains("wheel") || k.contains("spiral")) {
        m.moveTo(w / 2, h / 2);
        // A wedge from the centre, opening counter-clockwise from twelve o'clock. The ellipse is
        // three times the picture's size around the same centre, so its curved edge lies outside
        // and only the straight sides are seen.
        m.arcTo(QRectF(-w, -h, 3 * w, 3 * h), 90, k.contains("wheel") ? 60 : 130);
        m.closeSubpath();
        // A wheel has a second wedge directly opposite the first.
        if (k.contains("wheel")) {
            m.moveTo(w / 2, h / 2);
            m.arcTo(QRectF(-w, -h, 3 * w, 3 * h), 270, 60);
            m.closeSubpath();
        }
    } else if (k.contains("zigzag")) {
        m.moveTo(w * 0.5, 0);
        // The ragged edge goes down the picture in six steps, alternating between 0.45 and 0.6 of
        // the width; the lines after the loop close the area over the right-hand side.
        for (int i = 0; i <= 6; ++i)
            m.lineTo(w * (i % 2 ? 0.6 : 0.45), h * i / 6.0);
        m.lineTo(w, h);
        m.lineTo(w, 0);
        m.closeSubpath();
    } else if (k.contains("skew") || k.contains("gradientwipe") || k.contains("fold")) {
        m.moveTo(w * 0.65, 0);
        m.lineTo(w, 0);
        m.lineTo(w, h);
        m.lineTo(w * 0.35, h);
        m.closeSubpath();
    } else if (k.contains("insert") || k.contains("stretch") || k.contains("cube") || k.contains("flip")) {
        rect(0.45, 0.1, 0.5, 0.8);
    } else {
        rect(0, 0, 1, 1);   // fades: handled by blending
    }
    return m;
}

// Composes the two scenes as they would look part-way through the transition. The first scene is
// the canvas, and the second is either blended over it or drawn through the mask. The name must
// already be in lower case.
QImage transitionThumb(const QString& k, QSize size)
{
    QImage a = scene(size, false);
    const QImage b = scene(size, true);
    QPainter p(&a);
    p.setRenderHint(QPainter::Antialiasing);
    // Tested before the plain fades, because "trans_fadethroughblack" contains "trans_fade" as
    // well and would otherwise get the simple half-and-half blend.
    if (k.contains("fadethroughblack") || k.contains("fadethroughwhite")) {
        // First a veil of black or white over the first scene, 150 of 255 opaque, then the second
        // scene at 35 percent, so that the in-between colour stays visible.
        p.fillRect(a.rect(), k.contains("black") ? QColor(0, 0, 0, 150) : QColor(255, 255, 255, 150));
        p.setOpacity(0.35);
        p.drawImage(0, 0, b);
        return a;
    }
    if (k.endsWith("fade") || k.contains("trans_fade")) {
        p.setOpacity(0.5);
        p.drawImage(0, 0, b);
        return a;
    }
    // The clip confines the second scene to the mask. A name that transitionMask does not know
    // gets a mask over the whole picture, so its thumbnail shows the second scene alone.
    p.setClipPath(transitionMask(k, size.width(), size.height()));
    p.drawImage(0, 0, b);
    p.setClipping(false);
    return a;
}

// Applies an imitation of the filter to the first scene, chosen by the first word found in the
// lower-case name. Unknown names still get a distinct look from the hue rotation at the end.
QImage filterThumb(const QString& k, QSize size)
{
    QImage img = scene(size, false);
    const int w = img.width(), h = img.height();
    if (k.contains("blackwhite")) {
        mapPixels(img, [](QRgb c, int, int) { const int g = qGray(c); return qRgb(g, g, g); });
    } else if (k.contains("rgb")) {
        mapPixels(img, [w](QRgb c, int x, int) {
            // Three vertical bands, each keeping one channel and cutting the other two to a third.
            // At a width of 120 the bands start at x = 0, 40 and 80; since x stays below w, the
            // band cannot reach 3.
            const int band = 3 * x / w;
            return qRgb(band == 0 ? qRed(c) : qRed(c) / 3, band == 1 ? qGreen(c) : qGreen(c) / 3,
                        band == 2 ? qBlue(c) : qBlue(c) / 3);
        });
    } else if (k.contains("exposure")) {
        mapPixels(img, [](QRgb c, int, int) {
            // One and a half times as bright, capped at 255: a value of 200 would become 300 and
            // is held there.
            return qRgb(std::min(255, qRed(c) * 3 / 2), std::min(255, qGreen(c) * 3 / 2), std::min(255, qBlue(c) * 3 / 2));
        });
    } else if (k.contains("blur")) {
        // Names spelled with a double r get the stronger blur.
        img = blurred(img, k.contains("blurr") ? 8 : 5);
    } else if (k.contains("sharpen") || k.contains("morphology") || k.contains("emboss")) {
        // The softened copy is made before the loop and stays unchanged while the image is
        // rewritten. The difference between the two is the local detail.
        const QImage soft = blurred(img, 4);
        mapPixels(img, [&soft, &k](QRgb c, int x, int y) {
            const QRgb s = soft.pixel(x, y);
            if (k.contains("emboss")) {
                // Relief: detail around a middle grey. Flat areas come out as 128, and a pixel 20
                // brighter than its surroundings as 128 + 60 = 188.
                const int g = std::clamp(128 + (qGray(c) - qGray(s)) * 3, 0, 255);
                return qRgb(g, g, g);
            }
            // Adds twice the detail back: 150 over a softened 130 becomes 190. The clamp catches
            // strong edges, which would leave the 0 to 255 range.
            auto sh = [](int v, int sv) { return std::clamp(v + (v - sv) * 2, 0, 255); };
            return qRgb(sh(qRed(c), qRed(s)), sh(qGreen(c), qGreen(s)), sh(qBlue(c), qBlue(s)));
        });
    } else if (k.contains("vignette")) {
        mapPixels(img, [w, h](QRgb c, int x, int y) {
            // Position relative to the centre, scaled so that the picture's edges are at -1 and 1
            // whatever its proportions.
            const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
            // Brightness falls with the squared distance from the centre. It stays full up to
            // half-way out (1.2 - 0.8 x 0.25 = 1), is 0.4 at the middle of an edge, and is clamped
            // to 0 at the corners, where the formula gives -0.4.
            const double f = std::clamp(1.2 - 0.8 * (dx * dx + dy * dy), 0.0, 1.0);
            return qRgb(int(qRed(c) * f), int(qGreen(c) * f), int(qBlue(c) * f));
        });
    } else if (k.contains("mirror") || k.contains("reflection") || k.contains("verticaldivide")) {
        // Keeps the unmirrored pixels, as the function reads from the opposite side of the
        // picture.
        const QImage src = img;
        mapPixels(img, [&src, w, h, &k](QRgb c, int x, int y) {
            // A reflection copies the upper half down; the others copy the left half to the right.
            // At a width of 120, column 61 takes column 58.
            if (k.contains("reflection"))
                return y > h / 2 ? src.pixel(x, h - 1 - y) : c;
            return x > w / 2 ? src.pixel(w - 1 - x, y) : c;
        });
    } else if (k.contains("mosaic") || k.contains("tvwall") || k.contains("pane")) {
        // Video wall and panes divide the width by 3, a mosaic by 12. The minimum of 2 keeps the
        // cell from reaching zero, which would break the divisions and remainders below.
        const int cell = std::max(2, w / (k.contains("tvwall") || k.contains("pane") ? 3 : 12));
        const QImage src = img;
        mapPixels(img, [&src, cell, &k](QRgb, int x, int y) {
            if (k.contains("tvwall") || k.contains("pane")) {
                // Position inside a tile. At a width of 120 a tile is 40 wide and 40 * 2 / 3 + 1 =
                // 27 high, and its first row and column become the dark gap.
                const int gx = x % cell, gy = y % (cell * 2 / 3 + 1);
                if (gx == 0 || gy == 0)
                    return qRgb(20, 20, 20);
                // Each tile shows the scene reduced to about a third. The limits matter: row 26 of
                // a tile asks for source row 78, but a picture 68 high ends at row 67.
                return src.pixel(std::min(src.width() - 1, (x % cell) * 3), std::min(src.height() - 1, gy * 3 / 2 * 2));
            }
            // Integer division takes the top-left pixel of the block for the whole block: with
            // cells of 10, x = 57 reads column 50.
            return src.pixel(x / cell * cell, y / cell * cell);
        });
    } else {
        // Colour changes: a hue rotation chosen by the name.
        const int shift = int(hashName(k) % 300) + 30;
        // The shift lies between 30 and 329 degrees, so the hue does not come back to where it
        // started.
        mapPixels(img, [shift](QRgb c, int, int) {
            QColor col(c);
            int hh, s, v;
            col.getHsv(&hh, &s, &v);
            // Qt reports a hue of -1 for greys, which is raised to 0 before the shift. The extra
            // saturation then gives greys a tint too, so the change shows in neutral parts of the
            // scene.
            col.setHsv((std::max(hh, 0) + shift) % 360, std::min(255, s + 30), v);
            return col.rgb();
        });
    }
    return img;
}

QImage framedThumb(const QString& k, QSize size)
{
    // Animations and tools: the scene behind a frame that shows the change.
    QImage img = scene(size, k.contains("remove") || k.contains("colorpass") || k.contains("text"));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    // Darkens the background scene so that the framed picture in front stands out.
    p.fillRect(img.rect(), QColor(0, 0, 0, 90));
    QTransform t;
    // The origin moves to the centre before any rotation, so the tilt turns the frame about the
    // middle of the thumbnail.
    t.translate(w / 2, h / 2);
    if (k.contains("tiltleft")) t.rotate(-12);
    if (k.contains("tiltright")) t.rotate(12);
    // The frame's share of the picture. The tests run one after another, so if a name matches
    // several of them the last one counts.
    double s = 0.6;
    if (k.contains("scaleup")) s = 0.8;
    if (k.contains("scaledown")) s = 0.4;
    if (k.contains("scaletofit") || k.contains("restore")) s = 0.9;
    p.setTransform(t);
    // Centred on the moved origin. At 0.6 a thumbnail of 120 x 68 gets a frame of 72 x 40.8.
    const QRectF r(-w * s / 2, -h * s / 2, w * s, h * s);
    p.setOpacity(k.contains("noopacity") ? 0.25 : 1.0);
    p.drawImage(r, scene(size, true));
    // Full opacity returns for the outline, so that the frame of a "noopacity" picture is still
    // clearly seen.
    p.setOpacity(1.0);
    p.setPen(QPen(Qt::white, std::max(1.0, h / 60)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    // Back to plain picture coordinates: the lettering, the speed lines and the colour bands below
    // must not be tilted or shifted with the frame.
    p.resetTransform();
    if (k.contains("text")) {
        QFont f("DejaVu Sans");
        f.setPixelSize(int(h * 0.36));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, w, h), Qt::AlignCenter, "Abc");
    }
    if (k.contains("clipspeed")) {
        p.setPen(QPen(Qt::white, h / 20));
        p.drawLine(QPointF(w * 0.25, h * 0.7), QPointF(w * 0.5, h * 0.35));
        p.drawLine(QPointF(w * 0.5, h * 0.5), QPointF(w * 0.75, h * 0.5));
    }
    if (k.contains("lut") || k.contains("colorpass") || k.contains("removecolor")) {
        const QColor bands[] = {QColor(0xE0, 0x3A, 0x3A), QColor(0x3A, 0xC0, 0x5A), QColor(0x2D, 0x8C, 0xFF)};
        for (int i = 0; i < 3; ++i)
            p.fillRect(QRectF(w * (0.1 + i * 0.09), h * 0.72, w * 0.07, h * 0.16), bands[i]);
    }
    return img;
}

// Draws a panel with three segments, for the start, middle and end of a clip, and a star above
// them. The segments in which the behaviour acts are lit. The name has to be in lower case.
QImage behaviorPicture(const QString& k, QSize size, double scale)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = size.width(), h = size.height();
    p.setPen(Qt::NoPen);
    p.setBrush(kPanel);
    p.drawRoundedRect(QRectF(0, 0, w, h), 4 * scale, 4 * scale);
    // The three flags are independent, so a name with both "_in" and "_out" lights the two outer
    // segments.
    const bool in = k.contains("_in"), during = k.contains("during"), out = k.contains("_out");
    const double y = h * 0.55, bh = h * 0.2;
    const double segs[3][2] = {{0.08, 0.3}, {0.36, 0.64}, {0.7, 0.92}};
    const bool on[3] = {in, during, out};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(on[i] ? kAccent : kPanelLight);
        p.drawRoundedRect(QRectF(w * segs[i][0], y, w * (segs[i][1] - segs[i][0]), bh), 2 * scale, 2 * scale);
    }
    // A star above the active parts.
    p.setBrush(on[0] || on[1] || on[2] ? kGlyphHover : kGlyphDisabled);
    const QPointF c(w / 2, h * 0.3);
    QPolygonF star;
    // A five-pointed star from ten corners, 36 degrees apart and starting at the top. Even corners
    // lie on the full radius of 0.16 of the height, odd ones at 0.35 of that.
    for (int i = 0; i < 10; ++i) {
        const double rr = (i % 2 ? 0.35 : 1.0) * h * 0.16;
        const double a = -M_PI / 2 + i * M_PI / 5;
        star << QPointF(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
    }
    p.drawPolygon(star);
    return img;
}

// The mark and the name, with the program's kind below the name when
// tagline is not empty.
void drawWordmark(QPainter& p, const QRectF& r, double markSize, const QString& tagline)
{
    // The mark sits at the left edge, centred vertically. Text sizes and gaps are fractions of the
    // mark, so markSize sets the scale of the whole group.
    const QRectF mark(r.left(), r.center().y() - markSize / 2, markSize, markSize);
    logoMark(p, mark);
    QFont f("DejaVu Sans");
    // Font sizes have a lower limit because Qt does not accept a pixel size of zero.
    f.setPixelSize(std::max(6, int(markSize * 0.55)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    const QRectF text(mark.right() + markSize * 0.3, r.top(), r.right() - mark.right(), r.height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, "Pixalto Velmora");
    if (!tagline.isEmpty()) {
        QFont t("DejaVu Sans");
        t.setPixelSize(std::max(5, int(markSize * 0.22)));
        p.setFont(t);
        p.setPen(kGlyph);
        // Moving only the top edge down by 0.75 of the mark lowers the vertical centre by half of
        // that. With a mark of 64 the tagline sits 24 pixels below the middle of the name.
        p.drawText(text.adjusted(0, markSize * 0.75, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, tagline);
    }
}

// tagline: what the about box's banner names the program (the editor's or
// the recorder's); the wide banner without one is the main window's.
QImage bannerPicture(QSize size, double scale, bool about, const QString& tagline = QStringLiteral("Video editor"))
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0x17, 0x1C, 0x22));
    g.setColorAt(1, QColor(0x22, 0x2E, 0x3E));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(kAccent, std::max(1.0, 2 * scale)));
    // The line is 2 x scale thick and centred one scale above the bottom edge, so its full
    // thickness stays inside the picture.
    p.drawLine(QPointF(0, size.height() - scale), QPointF(size.width(), size.height() - scale));
    // The shape selects the layout: a picture taller than wide gets the column, in which the
    // tagline is not used.
    if (size.height() > size.width()) {
        // The production assistant's column beside its first page: the
        // mark over the name and the assistant's, in the upper part.
        const double w = size.width();
        const double mark = w * 0.36;
        logoMark(p, QRectF((w - mark) / 2, size.height() * 0.16, mark, mark));
        QFont f("DejaVu Sans");
        f.setPixelSize(std::max(6, int(w * 0.085)));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // The name starts under the mark with a gap of 0.08 of the width. For 217 x 430 that is
        // 68.8 + 78.1 + 17.4, about 164 pixels from the top.
        const double below = size.height() * 0.16 + mark + w * 0.08;
        p.drawText(QRectF(0, below, w, w * 0.14), Qt::AlignHCenter | Qt::AlignVCenter, "Pixalto Velmora");
        QFont t("DejaVu Sans");
        t.setPixelSize(std::max(5, int(w * 0.06)));
        p.setFont(t);
        p.setPen(kGlyph);
        // Under the name, the window it stands in.
        p.drawText(QRectF(0, below + w * 0.14, w, w * 0.1), Qt::AlignHCenter | Qt::AlignVCenter, "Production Assistant");
        return img;
    }
    // With a tagline the mark is smaller, 45 instead of 60 percent of the height, to leave room
    // for the second line.
    const double mark = size.height() * (about ? 0.45 : 0.6);
    drawWordmark(p, QRectF(size.height() * 0.25, 0, size.width(), size.height()), mark, about ? tagline : QString());
    return img;
}

// Pictures that are not glyph strips.
QImage specialPicture(const QString& base, QSize size, double scale, bool* handled)
{
    *handled = true;
    // The flag is set before the tests, so a branch here has finished its picture and must return.
    // Falling out of a branch would reach the end, where the flag is cleared and the drawing
    // dropped.
    const QString k = base.toLower();
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(0, 0, size.width(), size.height());
    // A bar with fully rounded ends: the radius is half the shorter side.
    auto pill = [&](QColor c) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawRoundedRect(r, std::min(r.width(), r.height()) / 2, std::min(r.width(), r.height()) / 2);
    };
    // Slider track ends, plus the steps of the recorder's level meter. They are plain colour over
    // the full frame, without rounding or margin, so that they join the stretch of track beside
    // them.
    if (k.contains("slider_channel") || k.endsWith("slider_left") || k.endsWith("slider_right")
        || k.endsWith("slider_top") || k.endsWith("slider_bottom") || k.endsWith("opacity_left")
        || k.endsWith("opacity_right") || k.startsWith("audiorecorder_volume")) {
        // Track caps: the left (or top) cap is the filled part of a slider.
        const bool filled = k.endsWith("left") || k.endsWith("top") || k.endsWith("bottom");
        p.fillRect(r, filled ? kAccent : QColor(0x4A, 0x44, 0x3C));
        return img;
    }
    if (k.contains("slider_head") || k.contains("slider_button") || k.contains("opacity_head")) {
        p.setPen(QPen(QColor(0x10, 0x0D, 0x09), std::max(1.0, scale)));
        p.setBrush(kGlyphHover);
        // Drawn in by one scale unit so that the dark outline, which straddles the edge, is not
        // cut off by the picture's border.
        p.drawEllipse(r.adjusted(scale, scale, -scale, -scale));
        p.setPen(Qt::NoPen);
        p.setBrush(kAccent);
        p.drawEllipse(r.center(), r.width() * 0.18, r.height() * 0.18);
        return img;
    }
    if (k == "slider_flag") {
        p.setPen(Qt::NoPen);
        p.setBrush(kAccentLight);
        p.drawPolygon(QPolygonF({QPointF(0, 0), r.topRight(), QPointF(r.width(), r.height() * 0.6),
                                 QPointF(r.width() / 2, r.height()), QPointF(0, r.height() * 0.6)}));
        return img;
    }
    // A triangle with its point at the named side and its flat edge on the opposite one.
    if (k == "timeline_left" || k == "timeline_right") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x10, 0xC0, 0x20));
        if (k.endsWith("left"))
            p.drawPolygon(QPolygonF({r.topRight(), r.bottomRight(), QPointF(0, r.height() / 2)}));
        else
            p.drawPolygon(QPolygonF({r.topLeft(), r.bottomLeft(), QPointF(r.width(), r.height() / 2)}));
        return img;
    }
    if (k == "timeline_playhead") {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x23, 0x86, 0xEC));
        p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(r.width(), 0), QPointF(r.width(), r.height() * 0.6),
                                 QPointF(r.width() / 2, r.height()), QPointF(0, r.height() * 0.6)}));
        return img;
    }
    if (k == "track_lock_effect" || k == "freeze_frame_effect" || k == "missing_media_effect") {
        const QColor c = k.startsWith("track") ? QColor(255, 255, 255, 40)
                         : k.startsWith("freeze") ? QColor(0x7F, 0xD1, 0xFF, 70) : QColor(0xE0, 0x3A, 0x3A, 90);
        // A low alpha lets what lies underneath show through the stripes.
        p.setPen(QPen(c, std::max(1.0, 1.5 * scale)));
        p.drawLine(QPointF(0, r.height()), QPointF(r.width(), 0));
        // This line and the next only touch the top-left and bottom-right corners. They supply the
        // parts of the stripe that the main diagonal lacks there, so copies laid side by side form
        // unbroken stripes.
        p.drawLine(QPointF(-r.width() / 2, r.height() / 2), QPointF(r.width() / 2, -r.height() / 2));
        p.drawLine(QPointF(r.width() / 2, r.height() * 1.5), QPointF(r.width() * 1.5, r.height() / 2));
        return img;
    }
    if (k.startsWith("msg_") || k.startsWith("customtooltip_")) {
        // Names with neither "error" nor "warning" share the blue disc; below, "info" gets an i
        // and the rest a question mark.
        const QColor c = k.contains("error") ? kError : k.contains("warning") ? kWarning : kHelp;
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const QRectF in = r.adjusted(r.width() * 0.06, r.height() * 0.06, -r.width() * 0.06, -r.height() * 0.06);
        if (k.contains("warning"))
            p.drawPolygon(QPolygonF({QPointF(in.center().x(), in.top()), in.bottomRight(), in.bottomLeft()}));
        else
            p.drawEllipse(in);
        // The sign is drawn relative to the badge, not the full picture. On the yellow triangle it
        // is dark, elsewhere white.
        Pen g{p, in, k.contains("warning") ? QColor(0x20, 0x18, 0x08) : Qt::white, std::max(1.5, in.width() / 10)};
        if (k.contains("error")) {
            g.line(0.32, 0.32, 0.68, 0.68);
            g.line(0.68, 0.32, 0.32, 0.68);
        } else if (k.contains("warning")) {
            g.line(0.5, 0.38, 0.5, 0.66);
            g.disc(0.5, 0.8, 0.05);
        } else if (k.contains("info")) {
            // A notice, not a question.
            g.disc(0.5, 0.28, 0.07);
            g.line(0.5, 0.44, 0.5, 0.76);
        } else {
            g.text("?", 0.7, true);
        }
        return img;
    }
    if (k == "property_switch") {
        pill(kAccent);
        p.setBrush(Qt::white);
        // The knob is at the right end, half the height in from the edge. For 32 x 16 its centre
        // is at x = 24 with a radius of 5.76.
        p.drawEllipse(QPointF(r.width() - r.height() / 2, r.height() / 2), r.height() * 0.36, r.height() * 0.36);
        return img;
    }
    if (k.startsWith("audioeffect_fade")) {
        Pen g{p, r, kGlyph, std::max(1.0, 1.5 * scale)};
        // A ramp that rises to the right for fade-in, and one that falls for the other names.
        if (k.endsWith("in"))
            g.poly({{0.1, 0.85}, {0.9, 0.15}, {0.9, 0.85}}, true);
        else
            g.poly({{0.1, 0.15}, {0.9, 0.85}, {0.1, 0.85}}, true);
        return img;
    }
    if (k == "app_banner" || k == "aboutdlg_banner") {
        // The painter is ended here because the banner is a separate image with a painter of its
        // own, and img is no longer needed.
        p.end();
        return bannerPicture(size, scale, k.startsWith("about"));
    }
    if (k == "screen_capture_about_banner") {
        p.end();
        return bannerPicture(size, scale, true, QStringLiteral("Video recorder"));
    }
    if (k.startsWith("layer_property_arrow")) {
        Pen g{p, r, kGlyph, 1};
        // The arrow uses the whole frame, corner to corner. At 10 x 6 an inset would leave too
        // little of it.
        if (k.endsWith("up"))
            g.poly({{0.5, 0.0}, {1.0, 1.0}, {0.0, 1.0}}, true);
        else
            g.poly({{0.0, 0.0}, {1.0, 0.0}, {0.5, 1.0}}, true);
        return img;
    }
    if (k == "clip_speed_resize") {
        p.fillRect(r, QColor(0x2F, 0x5D, 0x88));
        p.fillRect(QRectF(r.width() * 0.35, r.height() * 0.25, r.width() * 0.3, r.height() * 0.5), Qt::white);
        return img;
    }
    if (k.startsWith("imageproperty_rotate")) {
        Pen g{p, r, kGlyph, std::max(1.0, 1.5 * scale)};
        circularArrow(g);
        // The letter gets a smaller box in the middle of the ring. X is the default when the name
        // mentions neither the y nor the z order.
        Pen t = g;
        t.r = g.box(0.25, 0.25, 0.5, 0.5);
        t.text(k.contains("zorder") ? "Z" : k.contains("yorder") ? "Y" : "X", 0.9, true);
        return img;
    }
    if (k == "color_picker_eyedropper") {
        // The eyedropper cursor: its tip, the hot spot, one pixel in from
        // the bottom-left corner; a dark rim keeps it visible on light pictures.
        const double u = r.width() / 16.0;
        // Coordinates are in sixteenths of the picture, so the tip keeps its relative place in the
        // larger DPI classes.
        QPainterPath body;
        body.moveTo(1.5 * u, 14.5 * u);
        body.lineTo(2.5 * u, 11.5 * u);
        body.lineTo(9.5 * u, 4.5 * u);
        body.lineTo(11.5 * u, 6.5 * u);
        body.lineTo(4.5 * u, 13.5 * u);
        body.closeSubpath();
        p.setPen(QPen(QColor(0x10, 0x0D, 0x09), std::max(1.0, 1.2 * scale)));
        p.setBrush(Qt::white);
        p.drawPath(body);
        // Only the brush changes; the dark pen set for the body also outlines the bulb and draws
        // the collar between them.
        p.setBrush(QColor(0xC8, 0xC2, 0xBA));
        p.drawEllipse(QPointF(12.0 * u, 4.0 * u), 2.6 * u, 2.6 * u);
        p.drawLine(QPointF(8.0 * u, 3.0 * u), QPointF(13.0 * u, 8.0 * u));
        return img;
    }
    if (k == "color_picker_hue_slider_header") {
        p.setPen(QPen(QColor(0x10, 0x0D, 0x09), std::max(1.0, scale)));
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(r.width(), 0), QPointF(r.width() / 2, r.height())}));
        return img;
    }
    if (k.startsWith("tree_node_")) {
        const QRectF box = r.adjusted(r.width() * 0.15, r.height() * 0.15, -r.width() * 0.15, -r.height() * 0.15);
        p.setPen(QPen(k.endsWith("disable") ? kGlyphDisabled : kGlyph, std::max(1.0, scale)));
        // A selected node is filled and gets a tick, the others stay hollow; "disable" just dims
        // the outline.
        p.setBrush(k.endsWith("select") ? kAccent : Qt::transparent);
        p.drawRoundedRect(box, 2 * scale, 2 * scale);
        if (k.endsWith("select")) {
            Pen g{p, box, Qt::white, std::max(1.5, 1.8 * scale)};
            g.polyline({{0.2, 0.5}, {0.42, 0.72}, {0.8, 0.28}});
        }
        return img;
    }
    if (k.startsWith("thumbnail_") || k == "invalid_media" || k == "missing_media") {
        p.setPen(Qt::NoPen);
        p.setBrush(kPanelLight);
        p.drawRoundedRect(r, 4 * scale, 4 * scale);
        const QRectF in = r.adjusted(r.width() * 0.22, r.height() * 0.22, -r.width() * 0.22, -r.height() * 0.22);
        Pen g{p, in, kGlyph, std::max(1.0, 1.5 * scale)};
        if (k.contains("video")) {
            g.roundRect(0.0, 0.15, 0.7, 0.7, 0.1);
            g.poly({{0.72, 0.4}, {1.0, 0.22}, {1.0, 0.78}, {0.72, 0.6}}, true);
        } else if (k.contains("audio")) {
            g.circle(0.3, 0.78, 0.14);
            g.line(0.44, 0.78, 0.44, 0.1);
            g.line(0.44, 0.1, 0.8, 0.22);
        } else if (k.contains("image")) {
            g.rect(0.0, 0.1, 1.0, 0.8);
            g.poly({{0.05, 0.85}, {0.4, 0.4}, {0.65, 0.7}, {0.8, 0.55}, {0.95, 0.85}}, true);
        } else {
            // The remaining names are media that cannot be shown: an exclamation mark, red for
            // invalid and yellow otherwise.
            g.c = k.startsWith("invalid") ? kError : kWarning;
            g.circle(0.5, 0.5, 0.45);
            g.line(0.5, 0.25, 0.5, 0.58);
            g.disc(0.5, 0.75, 0.06);
        }
        return img;
    }
    if (k == "audio_thumnail_default" || k == "media_bin_empty" || k == "media_library_empty") {
        p.setPen(Qt::NoPen);
        p.setBrush(kPanel);
        p.drawRoundedRect(r, 6 * scale, 6 * scale);
        Pen g{p, r, k.startsWith("audio") ? kAccentLight : QColor(0x57, 0x51, 0x47), std::max(1.0, 2 * scale)};
        if (k.startsWith("audio")) {
            for (int i = 0; i < 24; ++i) {
                // Half the height of a bar. The sine makes the wave uneven, and the last factor
                // shrinks it from 1 in the middle to 0.14 at the first bar. The value stays
                // between 0.1 and 0.4, so no bar leaves the range from 0.1 to 0.9 of the picture.
                const double amp = 0.1 + 0.3 * std::fabs(std::sin(i * 0.7)) * (1 - std::fabs(i - 12) / 14.0);
                g.line(0.08 + i * 0.036, 0.5 - amp, 0.08 + i * 0.036, 0.5 + amp);
            }
        } else {
            g.roundRect(0.3, 0.2, 0.4, 0.5, 0.03);
            g.line(0.5, 0.32, 0.5, 0.56);
            g.line(0.4, 0.44, 0.6, 0.44);
            g.line(0.22, 0.84, 0.78, 0.84);
        }
        return img;
    }
    if (k.startsWith("audiorecorder_cd") || k == "audiorecorder_device") {
        Pen g{p, r, kGlyph, std::max(1.0, 1.5 * scale)};
        if (k.contains("device")) {
            g.roundRect(0.38, 0.1, 0.24, 0.46, 0.12);
            g.arc(0.5, 0.44, 0.24, 180, 180);
            g.line(0.5, 0.7, 0.5, 0.88);
        } else {
            g.circle(0.5, 0.5, 0.44);
            g.circle(0.5, 0.5, 0.12);
            // The highlight on the disc starts half a turn further round in the picture for the
            // other side.
            g.arc(0.5, 0.5, 0.3, k.endsWith("left") ? 100 : 280, 70);
        }
        return img;
    }
    if (k.startsWith("behaviors_")) {
        p.end();
        return behaviorPicture(k, size, scale);
    }
    *handled = false;
    // A null picture together with the cleared flag: stripPicture then draws the name as an
    // ordinary glyph.
    return {};
}

// The folder at the start of the path chooses the kind of thumbnail, and this test is
// case-sensitive because the path is used as given. Only the base name is lowered for the word
// tests. A mosaic outside the filter folder still uses the filter's picture.
QImage thumbnailPicture(const QString& file, QSize size)
{
    const QString k = QFileInfo(file).completeBaseName().toLower();
    if (file.startsWith("Transitions/"))
        return transitionThumb(k, size);
    if (file.startsWith("Filters/"))
        return filterThumb(k, size);
    if (k.contains("mosaic"))
        return filterThumb("mosaic", size);
    return framedThumb(k, size);
}

// The scroll-bar strips: each frame is a row of slices along the bar, cut
// by the scroll control at fixed offsets (first arrow 0..17, channel 17..26,
// thumb 26..54 with caps, body and grip, channel 54..63, second arrow
// 63..80, in 96-DPI pixels).  Frames: disabled, pressed, hover, normal.
QImage scrollStrip(bool vertical, double scale)
{
    // Cuts at truncated positions, and every offset along the bar goes through here so that slices
    // and drawing agree. At scale 1.25 the offsets 17, 26, 54, 63 and 80 become 21, 32, 67, 78 and
    // 100.
    auto at = [scale](int n) { return int(n * scale); };
    // The thickness is rounded, unlike the offsets: 14 x 1.25 = 17.5 gives 18.
    const int along = at(80), across = std::max(4, int(std::lround(14 * scale)));
    // This order belongs to the scroll strips and differs from the one in frameStates.
    const State states[4] = {State::Disabled, State::Pressed, State::Hover, State::Normal};
    QImage sheet(along, across * 4, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    for (int f = 0; f < 4; ++f) {
        const State st = states[f];
        const double top = f * across;
        const QColor channel(0x1E, 0x1A, 0x16);
        const QColor thumb = st == State::Disabled ? QColor(0x3A, 0x35, 0x30)
                             : st == State::Pressed ? kAccent
                             : st == State::Hover   ? QColor(0x7A, 0x72, 0x69)
                                                    : QColor(0x5A, 0x53, 0x4B);
        p.fillRect(QRectF(0, top, along, across), channel);
        // Arrows: a small triangle in each end slice.
        const QColor glyph = glyphColor(st);
        p.setPen(Qt::NoPen);
        p.setBrush(glyph);
        const double cy = top + across / 2.0, h = across * 0.22;
        // The centres of the two end slices, 8.5 and 71.5 at scale 1. The second is measured from
        // the slice's own cut ends, so it stays centred after truncation.
        const double a1 = at(17) / 2.0, a2 = at(63) + (at(80) - at(63)) / 2.0;
        p.drawPolygon(QPolygonF({QPointF(a1 - h, cy), QPointF(a1 + h * 0.8, cy - h), QPointF(a1 + h * 0.8, cy + h)}));
        p.drawPolygon(QPolygonF({QPointF(a2 + h, cy), QPointF(a2 - h * 0.8, cy - h), QPointF(a2 - h * 0.8, cy + h)}));
        // Thumb slices: rounded start cap, flat body, grip, flat body, rounded end cap.
        const double inset = across * 0.2;
        const QRectF pill(at(26), top + inset, at(54) - at(26), across - 2 * inset);
        p.setBrush(thumb);
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        // The grip lines have the channel's colour, which makes them look cut into the thumb.
        p.setPen(QPen(channel, std::max(1.0, scale)));
        for (int i = 0; i < 3; ++i) {
            // Three lines that divide the 12-pixel grip slice in quarters, behind the 8-pixel cap
            // and body: x = 37, 40 and 43 at scale 1, around the thumb's centre at 40.
            const double x = at(26) + at(8) + (at(12) * (i + 1)) / 4.0;
            p.drawLine(QPointF(x, pill.top() + pill.height() * 0.25), QPointF(x, pill.bottom() - pill.height() * 0.25));
        }
        p.setPen(Qt::NoPen);
    }
    p.end();
    // At scale 1 the sheet is 80 x 56, and the vertical version becomes 56 x 80. Swapping the axes
    // rather than rotating keeps the disabled frame first and puts the first arrow at the top.
    if (!vertical)
        return sheet;
    // The vertical strip is the horizontal one transposed, frames side by side.
    return sheet.transformed(QTransform(0, 1, 1, 0, 0, 0));
}

// Chooses the painter for one table entry. Scroll bars come first, then the .jpg thumbnails, then
// one-frame special pictures, and what remains is drawn as a strip of glyphs, one cell per frame.
QImage stripPicture(const QString& file, int frames, bool horizontal, double scale)
{
    const QString base = QFileInfo(file).completeBaseName();
    // The scroll strips have a fixed layout of four frames, so the frame count and direction
    // passed in are not used for them.
    if (base == "Horizontal_Scroll" || base == "Vertical_Scroll")
        return scrollStrip(base == "Vertical_Scroll", scale);
    const QSize frame100 = file.endsWith(".jpg") ? QSize(120, 68) : baseFrameSize(base, frames);
    // Sizes are rounded, with halves going up, and kept at one pixel or more: a frame 10 wide at
    // 96 DPI is 13 wide at scale 1.25.
    const QSize frame(std::max(1, int(std::lround(frame100.width() * scale))),
                      std::max(1, int(std::lround(frame100.height() * scale))));
    if (file.endsWith(".jpg"))
        return thumbnailPicture(file, frame);
    // Special pictures exist for single frames only. The flag, not the picture, says whether the
    // name was recognised.
    if (frames == 1) {
        bool handled = false;
        QImage special = specialPicture(base, frame, scale, &handled);
        if (handled)
            return special;
    }
    const QSize whole = horizontal ? QSize(frame.width() * frames, frame.height())
                                   : QSize(frame.width(), frame.height() * frames);
    QImage img(whole, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const std::vector<State> states = frameStates(base, frames);
    for (int i = 0; i < frames; ++i) {
        const QPointF origin = horizontal ? QPointF(i * frame.width(), 0) : QPointF(0, i * frame.height());
        // Each frame occupies an equal cell. The control cuts the strip at these borders, so the
        // cell size must be the whole-pixel frame size and not the unrounded product.
        const QRectF cell(origin, QSizeF(frame));
        // A margin of 12 percent on each side holds the hover and checked plates. Scroll pictures
        // fill their cell instead.
        const double inset = base.contains("Scroll") ? 0.0 : 0.12;
        const QRectF box = cell.adjusted(cell.width() * inset, cell.height() * inset, -cell.width() * inset,
                                         -cell.height() * inset);
        p.save();
        // Keeps strokes and plates inside their own cell; without it they could show up as a stray
        // edge in the neighbouring frame. The restore after drawing removes the clip again.
        p.setClipRect(cell);
        // Holds the index at the last known state, in case the table asks for more frames than
        // frameStates lists.
        State s = states[size_t(std::min<int>(i, int(states.size()) - 1))];
        // This picture is the disabled form of a button as a file of its own, so its state comes
        // from the name and not from the frame.
        if (base == "Caption_Save_Disable")
            s = State::Disabled;
        drawGlyph(p, base, box, s, scale);
        p.restore();
    }
    return img;
}

// The size comes from the DPI table, and the scale only sets the corner radius of the film frames.
QImage splashPicture(QSize size, double scale)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0x14, 0x18, 0x1E));
    g.setColorAt(1, QColor(0x1E, 0x2B, 0x3C));
    p.fillRect(img.rect(), g);
    // Film frames drifting across the lower half.
    p.setPen(Qt::NoPen);
    // Seven frames from left to right, 0.14 of the width apart, the last ending at the right edge
    // (0.05 + 0.84 + 0.11 = 1). Their opacity climbs from 40 to 112 of 255, and the sine moves
    // them up and down by at most 4 percent of the height.
    for (int i = 0; i < 7; ++i) {
        QColor c = i % 2 ? kAccent : QColor(0x6A, 0x3C, 0xE0);
        c.setAlpha(40 + i * 12);
        p.setBrush(c);
        const double x = size.width() * (0.05 + i * 0.14), y = size.height() * (0.62 + 0.04 * std::sin(i));
        p.drawRoundedRect(QRectF(x, y, size.width() * 0.11, size.height() * 0.16), 6 * scale, 6 * scale);
    }
    drawWordmark(p, QRectF(size.width() * 0.1, size.height() * 0.2, size.width() * 0.85, size.height() * 0.3),
                 size.height() * 0.2, QStringLiteral("Video editor"));
    return img;
}

QImage watermarkPicture(QSize size)
{
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Applies to the mark and the name alike, so the picture under the watermark shows through
    // both.
    p.setOpacity(0.8);
    drawWordmark(p, QRectF(size.height() * 0.1, 0, size.width(), size.height()), size.height() * 0.5, QString());
    return img;
}

// Encodes the picture in memory and then hands the finished bytes to the file writer. If encoding
// fails, which includes a null picture, the function returns before the target path is touched.
// The suffix selects the format.
bool save(const QImage& img, const QString& path)
{
    const bool jpeg = path.endsWith(".jpg");
    // JPEG has no transparency, so it gets a plain 32-bit image. The painters work with
    // premultiplied alpha, which is turned into ordinary alpha for PNG.
    const QImage out = jpeg ? img.convertToFormat(QImage::Format_RGB32)
                            : (img.hasAlphaChannel() ? img.convertToFormat(QImage::Format_ARGB32) : img);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Quality 92 applies to JPEG; -1 leaves PNG at Qt's default.
    if (!buffer.open(QIODevice::WriteOnly) || !out.save(&buffer, jpeg ? "JPEG" : "PNG", jpeg ? 92 : -1))
        return false;
    QString error;
    if (!platform::writeFileAtomically(path, bytes, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

// The value slider's two patterns: 200 x 200 diagonal black and white
// stripes, 12 pixels wide, and a 200 x 50 field of grey noise from a fixed
// hash of the position, so every build paints the same pixels.
QImage stripesPattern()
{
    QImage img(200, 200, QImage::Format_RGB888);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            // Pixels with the same x + y share a colour, which gives the diagonal: sums 0 to 11
            // are black, 12 to 23 white, and so on.
            const int v = ((x + y) / 12) % 2 ? 255 : 0;
            img.setPixel(x, y, qRgb(v, v, v));
        }
    return img;
}

QImage noisePattern()
{
    QImage img(200, 50, QImage::Format_RGB888);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 200; ++x) {
            // The products are meant to wrap at 32 bits. Multiplication binds tighter than the
            // exclusive or, so x and y are spread separately and then combined; the next lines mix
            // the high bits down into the low ones used for the grey.
            std::uint32_t h = std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u;
            h ^= h >> 15;
            h *= 0x2C1B3C6Du;
            h ^= h >> 12;
            // Greys from 64 to 192, centred on 128.
            const int v = 64 + int(h % 129);
            img.setPixel(x, y, qRgb(v, v, v));
        }
    return img;
}

// The 21 photo looks, each a colour function painted as a tiled 3-D table of
// 64 entries per axis: picture pixel (c 64 + r, w 64 + g), counted from the
// top, holds the look of red r, green g and blue slice w 8 + c.
struct Rgb {
    // Channels run from 0 to 1. The steps of a look may go beyond that; lookPicture clamps once,
    // after the last step.
    double r, g, b;
};

double clamp1(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// The weights add up to 1, so a grey keeps its own value.
double lumaOf(const Rgb& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }
// Goes from a at t = 0 to b at t = 1. The factor is not limited.
Rgb mixRgb(const Rgb& a, const Rgb& b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
// Moves each channel away from or toward the luma: 0 gives grey, 1 leaves the colour alone, and
// larger values strengthen it. The luma itself stays the same.
Rgb saturate(const Rgb& c, double k)
{
    const double y = lumaOf(c);
    return {y + (c.r - y) * k, y + (c.g - y) * k, y + (c.b - y) * k};
}
// Stretches around the middle value 0.5, which stays put: 0.8 with a factor of 1.35 becomes 0.905.
double contrast(double v, double k) { return (v - 0.5) * k + 0.5; }
Rgb contrastRgb(const Rgb& c, double k) { return {contrast(c.r, k), contrast(c.g, k), contrast(c.b, k)}; }
// Multiplies by a colour filter and blends the result in by amount. Factors above 1 brighten a
// channel.
Rgb tint(const Rgb& c, const Rgb& t, double amount)
{
    return mixRgb(c, {c.r * t.r, c.g * t.g, c.b * t.b}, amount);
}
// Raises black to the given level and leaves white at 1, as in a faded print.
Rgb lift(const Rgb& c, double black) { return {black + c.r * (1 - black), black + c.g * (1 - black), black + c.b * (1 - black)}; }
// Darkens shadows and brightens highlights, leaving 0, 0.5 and 1 where they are: 0.25 becomes
// about 0.156. It relies on input from 0 to 1.
double sCurve(double v) { return v * v * (3 - 2 * v); }
Rgb grey(double y) { return {y, y, y}; }

// One photo look. The number ends up in the file name, Look_8859.png for instance. The function is
// a plain pointer, so a lambda in the table cannot capture anything.
struct Look {
    int picture;
    Rgb (*apply)(const Rgb&);
};

// The nested calls work from the inside out, and their order shows. In the first look the tint
// comes after the lift, so black turns slightly warm (0.04 x 1.08 in red), whereas 8862 tints
// first and lifts last, which keeps its black neutral.
const Look kLooks[] = {
    {8852, [](const Rgb& c) { return tint(lift(saturate(c, 0.85), 0.04), {1.08, 1.0, 0.9}, 1.0); }},          // Sophia
    {8863, [](const Rgb& c) { return contrastRgb(saturate({c.r * 0.9, c.g * 0.9, c.b * 0.95}, 0.45), 1.1); }}, // Somber
    {8847, [](const Rgb& c) { return lift(contrastRgb(saturate(c, 0.8), 0.8), 0.08); }},                      // Fade
    {8850, [](const Rgb& c) { return Rgb{sCurve(c.r), c.g, c.b * 0.85 + 0.1}; }},                             // Transfer
    {8848, [](const Rgb& c) { return contrastRgb(saturate(c, 1.35), 1.15); }},                                // Chrome
    {8853, [](const Rgb& c) { return tint(lift(c, 0.05), {1.1, 0.95, 1.0}, 1.0); }},                          // Madison
    {8855, [](const Rgb& c) { return mixRgb(c, {c.r * 0.9, c.g * 1.05, c.b * 1.12}, 1 - lumaOf(c)); }},       // Chloe
    {8856, [](const Rgb& c) { return tint(saturate(c, 1.1), {1.1, 1.03, 0.82}, 1.0); }},                      // Evelyn
    {8857, [](const Rgb& c) { return lift(saturate(c, 0.7), 0.1); }},                                         // Mila
    {8858, [](const Rgb& c) { return tint(saturate(c, 1.25), {0.95, 1.0, 1.1}, 1.0); }},                      // Riley
    {8851, [](const Rgb& c) { return tint(lift(contrastRgb(c, 0.9), 0.06), {1.08, 1.02, 0.88}, 1.0); }},      // Instant
    {8860, [](const Rgb& c) { return tint(saturate(c, 0.5), {0.85, 0.97, 1.2}, 1.0); }},                      // Blue Steel
    {8861, [](const Rgb& c) { return tint(c, {1.08, 0.85, 1.15}, 1.0); }},                                    // Purple Haze
    {8862, [](const Rgb& c) { return lift(tint(saturate(c, 0.8), {1.12, 1.0, 0.75}, 1.0), 0.06); }},          // Seventies
    {8849, [](const Rgb& c) { return Rgb{contrast(c.r, 1.2), c.g * 1.05 + 0.03, c.b * 0.75 + 0.12}; }},       // Process
    {8854, [](const Rgb& c) { return lift(saturate({c.r * 1.05, c.g * 1.05, c.b * 1.05}, 0.9), 0.03); }},     // Avery
    {8859, [](const Rgb& c) { const double y = lumaOf(c); return Rgb{y * 1.07, y * 0.9, y * 0.7}; }},         // Sepia
    {8844, [](const Rgb& c) { return grey(lumaOf(c)); }},                                                     // Mono
    {8864, [](const Rgb& c) { return grey(contrast(lumaOf(c), 1.35)); }},                                     // Mono Pro
    {8845, [](const Rgb& c) { return grey(0.08 + 0.84 * lumaOf(c)); }},                                       // Tonal
    {8846, [](const Rgb& c) { return grey(sCurve(sCurve(lumaOf(c)))); }},                                     // Noir
};

QImage lookPicture(const Look& look)
{
    QImage img(512, 512, QImage::Format_RGB888);
    for (int y = 0; y < 512; ++y) {
        uchar* row = img.scanLine(y);
        for (int x = 0; x < 512; ++x) {
            // Inverts the tiling. The pixel x = 130, y = 70 has red 130 % 64 = 2, green 70 % 64 =
            // 6 and blue (70 / 64) * 8 + 130 / 64 = 10.
            const int r = x % 64, g = y % 64, b = (y / 64) * 8 + x / 64;
            // Dividing by 63, not 64, makes the last entry of each axis exactly 1, so pure white
            // is part of the table.
            const Rgb out = look.apply({r / 63.0, g / 63.0, b / 63.0});
            // The format stores three bytes per pixel in the order red, green, blue. The clamp has
            // to come before the conversion, as a value above 255 would wrap in a byte.
            row[3 * x] = uchar(std::lround(clamp1(out.r) * 255));
            row[3 * x + 1] = uchar(std::lround(clamp1(out.g) * 255));
            row[3 * x + 2] = uchar(std::lround(clamp1(out.b) * 255));
        }
    }
    return img;
}

// One row of a picture table, with the file path relative to the DPI class folder. The strings are
// literals, so the pointers stay valid for the whole run.
struct Entry {
    const char* file;
    int frames;
    bool horizontal;
};

// Built from the shared picture list by the macro, which drops the accessor name. The recorder's
// table below uses the same macro, so it is undefined only after that one.
const Entry kEntries[] = {
#define VELMORA_ART_ENTRY(name, file, frames, horizontal) {file, frames, horizontal},
    VELMORA_SKIN_PICTURES(VELMORA_ART_ENTRY)
};

const Entry kRecorderEntries[] = {
    VELMORA_RECORDER_SKIN_PICTURES(VELMORA_ART_ENTRY)
#undef VELMORA_ART_ENTRY
};

// The number names the output folder and the scale drives the painting; they have to describe the
// same class.
struct DpiClass {
    int number;
    double scale;
    QSize splash;
};

// The splash sizes are written out because no single rounding yields them: 394 x 1.25 = 492.5 is
// listed as 493, but 659 x 1.5 = 988.5 as 988.
const DpiClass kClasses[] = {
    {100, 1.0, {659, 394}}, {125, 1.25, {824, 493}}, {150, 1.5, {988, 591}}, {200, 2.0, {1318, 788}}};

} // namespace

// Paints the DPI classes one after another, then the pictures that exist once. A failed picture is
// counted and the run goes on. Returns 0 when everything was written, 1 when something failed and
// 2 for a missing folder argument.
int main(int argc, char** argv)
{
    // Must exist before anything is painted, as Qt needs it for fonts and text.
    QGuiApplication app(argc, argv);
    // Taken from Qt and not from argv, because Qt removes its own options such as -platform first,
    // which would otherwise shift the positions used below.
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s THEME_FOLDER [--only NAME]\n", argv[0]);
        return 2;
    }
    const QString root = args.at(1);
    // An optional filter for repainting part of the shared pictures. It matches any part of the
    // relative path, case-sensitively, so a folder name works too. The option counts only when a
    // name follows it; otherwise the filter stays empty and everything is painted.
    QString only;
    if (args.size() >= 4 && args.at(2) == "--only")
        only = args.at(3);
    int failures = 0;
    for (const DpiClass& c : kClasses) {
        const QString folder = QStringLiteral("%1/Dark/%2/").arg(root).arg(c.number);
        for (const Entry& e : kEntries) {
            const QString file = QString::fromLatin1(e.file);
            if (!only.isEmpty() && !file.contains(only))
                continue;
            if (!save(stripPicture(file, e.frames, e.horizontal, c.scale), folder + file)) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(folder + file));
                ++failures;
            }
        }
        // A filtered run covers just the shared table: the watermark, the recorder's pictures and
        // the splash are left as they are, and so are the single pictures after the loop.
        if (!only.isEmpty())
            continue;
        // 160 x 48 at 96 DPI, so 200 x 60 in the 125 class.
        const QSize wm(int(std::lround(160 * c.scale)), int(std::lround(48 * c.scale)));
        // Adds one for a failure, as the negated result converts to 0 or 1.
        failures += !save(watermarkPicture(wm), folder + "Watermark_Opacity_Demo.png");
        // The screen recorder's own pictures, beside the shared ones.
        for (const Entry& e : kRecorderEntries) {
            const QString file = QString::fromLatin1(e.file);
            // A null result means the recorder's painter does not know the file, and the general
            // strip painter takes over. The null test must stay, since save() fails on a null
            // picture.
            const QImage own = PaintRecorderPicture(file, e.frames, e.horizontal, c.scale);
            failures += !save(own.isNull() ? stripPicture(file, e.frames, e.horizontal, c.scale) : own, folder + file);
        }
        failures += !save(splashPicture(c.splash, c.scale), folder + "Splash.png");
    }
    if (only.isEmpty()) {
        // The logo, the launcher icon, the patterns and the photo looks are not tied to a DPI
        // class and are written once, outside the class folders.
        QImage logo(421, 151, QImage::Format_ARGB32_Premultiplied);
        logo.fill(Qt::transparent);
        {
            // The braces end the painter's life before the logo is saved, so that painting is
            // complete when the image is read.
            QPainter p(&logo);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            drawWordmark(p, QRectF(8, 0, 413, 151), 64, QStringLiteral("Video editor"));
        }
        failures += !save(logo, root + "/Product_Logo.png");
        // The recorder's launcher icon.
        failures += !save(PaintRecorderPicture("Screen Capture/Screen_Capture_Icon.png", 1, true, 8.0),
                          root + "/pixalto-velmora-recorder.png");
        failures += !save(stripesPattern(), root + "/Patterns/Pattern_8832.png");
        failures += !save(noisePattern(), root + "/Patterns/Pattern_8896.png");
        // The file name comes from the look's number, so a duplicate number in the table would
        // overwrite the earlier look.
        for (const Look& look : kLooks)
            failures += !save(lookPicture(look), root + QStringLiteral("/PhotoLooks/Look_%1.png").arg(look.picture));
    }
    return failures == 0 ? 0 : 1;
}
