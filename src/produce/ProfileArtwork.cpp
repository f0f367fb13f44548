/*
 * Draws small icons and larger scene cards with QPainter and saves them as PNG files, one set per
 * scale class. The glyph table ties the parts together: a name must be in it to be painted, and
 * drawGlyph has a branch for it that lays out shapes on a 16-unit grid. The same drawing serves
 * alone as an icon and as the badge on a card. WriteLibraryPictures runs through the scale classes
 * and names, and hands each painted image to one save helper.
 */
#include "produce/ProfileArtwork.h"

#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ProfileArtwork {

namespace {

// Percentages of the base sizes; each number also names its folder under the profiles folder.
constexpr int kScaleClasses[] = {100, 125, 150, 200};

// One colour per output, chosen to tell them apart at 16 pixels.
struct Glyph {
    const char* name;
    QRgb colour;
};
// A name is also the icon's file name and the key of its drawGlyph branch. An entry without such a
// branch would give an empty, fully transparent icon.
const Glyph kGlyphs[] = {
    {"computer", 0xFF5A7896}, {"youtube", 0xFFD8332E}, {"vimeo", 0xFF1AAFD8}, {"mp4", 0xFF2F6FD6},
    {"webm", 0xFF3C9A48},     {"gif", 0xFFE58A1F},     {"mp3", 0xFF8A4FC8},
};
// Each of these needs an entry in kGlyphs too; without one PaintAppearance returns a null image
// and the save fails.
const char* const kFormats[] = {"mp4", "webm", "gif", "mp3"};

// The match is case-sensitive. The result points into the static table, so it stays valid and is
// not to be freed.
const Glyph* findGlyph(const QString& name)
{
    for (const Glyph& g : kGlyphs)
        if (name == QLatin1String(g.name))
            return &g;
    return nullptr;
}

// The light parts of the glyphs: never white on white, never black.
const QColor kLight(0xF4, 0xF6, 0xF8);
const QColor kDeep(0x1C, 0x22, 0x2A);

// The left edge stands 18% of the width inside the box, while the tip touches the right side at
// half height.
QPainterPath playTriangle(const QRectF& box)
{
    QPainterPath path;
    path.moveTo(box.left() + box.width() * 0.18, box.top());
    path.lineTo(box.right(), box.center().y());
    path.lineTo(box.left() + box.width() * 0.18, box.bottom());
    path.closeSubpath();
    return path;
}

// A frame of film with holes down both sides.
void drawFilm(QPainter& p, const QRectF& r, const QColor& body)
{
    // The film's own unit: drawGlyph passes a rectangle 15 units wide, so this u is 15/16 of the
    // caller's.
    const qreal u = r.width() / 16.0;
    QPainterPath film;
    film.addRoundedRect(r, 1.5 * u, 1.5 * u);
    const qreal hole = 1.6 * u;
    for (int i = 0; i < 4; ++i) {
        // Spreads four holes evenly: i = 0 starts 1.4 u below the top, and i = 3 ends 1.4 u above
        // the bottom.
        const qreal y = r.top() + 1.4 * u + i * (r.height() - 2.8 * u - hole) / 3.0;
        film.addRect(QRectF(r.left() + 0.9 * u, y, hole, hole));
        film.addRect(QRectF(r.right() - 0.9 * u - hole, y, hole, hole));
    }
    // A hole lies inside the frame and so counts twice, which the odd-even rule leaves unpainted.
    // A winding fill would cover the holes.
    film.setFillRule(Qt::OddEvenFill);
    p.fillPath(film, body);
    // The picture window between the rows of holes.
    p.fillRect(QRectF(r.left() + 3.6 * u, r.top() + 1.4 * u, r.width() - 7.2 * u, r.height() - 2.8 * u),
               body.lighter(150));
}

void drawGlyph(QPainter& p, const QString& name, const QRectF& r, const QColor& body)
{
    const qreal u = r.width() / 16.0;
    // Turns grid units into pixels: on a 32-pixel icon u is 2, so at(2, 3, 12, 7) is a 24 by 14
    // rectangle at (4, 6). A size of 0 by 0 with topLeft() gives a single point.
    auto at = [&](qreal x, qreal y, qreal w, qreal h) { return QRectF(r.left() + x * u, r.top() + y * u, w * u, h * u); };
    if (name == QLatin1String("computer")) {
        // A screen on a stand.
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        p.drawRoundedRect(at(0.5, 1.5, 15, 10), 1.2 * u, 1.2 * u);
        p.setBrush(body.lighter(160));
        p.drawRect(at(2, 3, 12, 7));
        p.setBrush(body);
        p.drawRect(at(6.5, 11.5, 3, 2));
        p.drawRoundedRect(at(3.5, 13.5, 9, 1.8), 0.8 * u, 0.8 * u);
    } else if (name == QLatin1String("youtube") || name == QLatin1String("vimeo")) {
        // A player tile with its play mark; the sharing sites differ by
        // colour, and the second carries an upward arrow on its mark.
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        p.drawRoundedRect(at(0.5, 2.5, 15, 11), 3 * u, 3 * u);
        p.fillPath(playTriangle(at(5.5, 5, 6, 6)), kLight);
        if (name == QLatin1String("vimeo")) {
            p.setBrush(kDeep);
            p.drawEllipse(at(10, 0, 6, 6));
            QPainterPath arrow;
            arrow.moveTo(at(13, 1, 0, 0).topLeft());
            arrow.lineTo(at(15, 3.4, 0, 0).topLeft());
            arrow.lineTo(at(11, 3.4, 0, 0).topLeft());
            arrow.closeSubpath();
            p.fillPath(arrow, kLight);
            // The shaft starts at 3.2, above the arrowhead's base at 3.4, so the overlap leaves no
            // gap between them.
            p.fillRect(at(12.4, 3.2, 1.2, 1.8), kLight);
        }
    } else if (name == QLatin1String("mp4") || name == QLatin1String("webm")) {
        drawFilm(p, at(0.5, 1, 15, 14), body);
        // Drawn after the film, whose picture window would otherwise cover the mark.
        p.fillPath(playTriangle(at(5.6, 5, 5, 6)), kDeep.lighter(130));
        if (name == QLatin1String("webm")) {
            // A leaf-like corner tells the open format from the other film.
            p.setPen(Qt::NoPen);
            p.setBrush(kLight);
            p.drawEllipse(at(9.4, 10, 3.4, 3.4));
        }
    } else if (name == QLatin1String("gif")) {
        // Three frames behind each other: a short animation.
        p.setPen(Qt::NoPen);
        // Painted back to front: i = 2 sits at (5.5, 0.6) in the lightest shade, and i = 0 lands
        // last at (0.5, 5) in the full colour.
        for (int i = 2; i >= 0; --i) {
            p.setBrush(i == 0 ? body : body.lighter(120 + 25 * i));
            p.drawRoundedRect(at(0.5 + 2.5 * i, 5 - 2.2 * i, 10, 9), 1.2 * u, 1.2 * u);
        }
        p.setBrush(kLight);
        p.drawEllipse(at(3, 8, 3, 3));
    } else if (name == QLatin1String("mp3")) {
        // A pair of beamed notes.
        p.setPen(Qt::NoPen);
        p.setBrush(body);
        p.drawEllipse(at(0.8, 10.5, 5.4, 4.4));
        p.drawEllipse(at(9.3, 8.5, 5.4, 4.4));
        p.drawRect(at(4.8, 2.5, 1.4, 10.5));
        p.drawRect(at(13.3, 0.8, 1.4, 10.2));
        QPainterPath beam;
        beam.moveTo(at(4.8, 2.5, 0, 0).topLeft());
        // The beam ends flush with the right stem's outer edge, 13.3 + 1.4 = 14.7.
        beam.lineTo(at(14.7, 0.8, 0, 0).topLeft());
        beam.lineTo(at(14.7, 3.6, 0, 0).topLeft());
        beam.lineTo(at(4.8, 5.3, 0, 0).topLeft());
        beam.closeSubpath();
        p.fillPath(beam, body);
    }
}

bool save(const QImage& image, const QString& path, QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Encoding goes to memory first, so a null image or a failed encode returns before the file is
    // touched.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
        if (error)
            *error = QStringLiteral("cannot encode %1").arg(path);
        return false;
    }
    return platform::writeFileAtomically(path, bytes, error);
}

} // namespace

QStringList IconNames()
{
    QStringList names;
    for (const Glyph& g : kGlyphs)
        names << QString::fromLatin1(g.name);
    return names;
}

QStringList AppearanceNames()
{
    QStringList names;
    for (const char* f : kFormats)
        names << QString::fromLatin1(f);
    return names;
}

int IconSide(int scaleClass)
{
    // Gives 16, 20, 24 and 32 pixels for the four scale classes.
    return int(std::lround(16 * scaleClass / 100.0));
}

QSize AppearanceSize(int scaleClass)
{
    // Class 125 has a height of 112.5, which lround takes up to 113, so that card is 200 by 113.
    return QSize(int(std::lround(160 * scaleClass / 100.0)), int(std::lround(90 * scaleClass / 100.0)));
}

QImage PaintIcon(const QString& name, int side)
{
    const Glyph* glyph = findGlyph(name);
    if (!glyph || side <= 0)
        return QImage();
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; the fill makes those the glyph does not touch
    // transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    drawGlyph(p, name, QRectF(0, 0, side, side), QColor::fromRgba(glyph->colour));
    // The painter has to release the image before it is converted.
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage PaintAppearance(const QString& name, QSize size)
{
    const Glyph* glyph = findGlyph(name);
    if (!glyph || size.isEmpty())
        return QImage();
    const QColor body = QColor::fromRgba(glyph->colour);
    // Needs no initial fill, because the frame's fillRect below covers the whole card.
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(0, 0, size.width(), size.height());
    // The format's frame, then a small landscape as the produced picture.
    p.fillRect(all, body.darker(180));
    // The frame is 8% of the height on all four sides: 7.2 pixels on a card 90 high.
    const qreal m = size.height() * 0.08;
    const QRectF scene = all.adjusted(m, m, -m, -m);
    QLinearGradient sky(scene.topLeft(), scene.bottomLeft());
    sky.setColorAt(0, QColor(0x7F, 0xB8, 0xE8));
    sky.setColorAt(1, QColor(0xDD, 0xEE, 0xF7));
    p.fillRect(scene, sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF6, 0xC8, 0x4C));
    const qreal sun = scene.height() * 0.22;
    p.drawEllipse(QRectF(scene.left() + scene.width() * 0.12, scene.top() + scene.height() * 0.14, sun, sun));
    QPainterPath hills;
    // The outline climbs the left edge, crosses in two curves that meet at 55% of the width, and
    // comes down the right edge; closing it runs along the scene's bottom.
    hills.moveTo(scene.bottomLeft());
    hills.lineTo(scene.left(), scene.top() + scene.height() * 0.72);
    hills.quadTo(scene.left() + scene.width() * 0.3, scene.top() + scene.height() * 0.38,
                 scene.left() + scene.width() * 0.55, scene.top() + scene.height() * 0.68);
    hills.quadTo(scene.left() + scene.width() * 0.8, scene.top() + scene.height() * 0.5, scene.right(),
                 scene.top() + scene.height() * 0.62);
    hills.lineTo(scene.bottomRight());
    hills.closeSubpath();
    p.fillPath(hills, QColor(0x4E, 0x8F, 0x52));
    // The format's own glyph on a light disc in the lower right corner.
    const qreal g = size.height() * 0.42;
    // The badge is inset by half a margin, but its disc grows by 12% of g on each side. At height
    // 90 that is 4.5 pixels against an inset of 3.6, so the disc reaches about 0.9 pixels over the
    // frame.
    const QRectF badge(scene.right() - g - m * 0.5, scene.bottom() - g - m * 0.5, g, g);
    p.setBrush(kLight);
    p.drawEllipse(badge.adjusted(-g * 0.12, -g * 0.12, g * 0.12, g * 0.12));
    drawGlyph(p, name, badge, body);
    p.end();
    return image;
}

// Pictures written before a failure stay on disk; nothing is rolled back.
bool WriteLibraryPictures(const QString& profilesFolder, QString* error)
{
    for (int scale : kScaleClasses) {
        const QString folder = QStringLiteral("%1/%2/Icons/").arg(profilesFolder).arg(scale);
        for (const QString& name : IconNames())
            if (!save(PaintIcon(name, IconSide(scale)), folder + name + QStringLiteral(".png"), error))
                return false;
        // Cards share the folder with the icons, so the suffix keeps mp4_look.png from replacing
        // mp4.png.
        for (const QString& name : AppearanceNames())
            if (!save(PaintAppearance(name, AppearanceSize(scale)), folder + name + QStringLiteral("_look.png"), error))
                return false;
    }
    return true;
}

} // namespace ProfileArtwork
