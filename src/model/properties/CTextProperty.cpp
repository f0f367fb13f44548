/*
 * Holds a text element's placement and style, turns the style into a Qt text layout and measures
 * the frame that the text needs. The transform leads for placement: the transform setters write it
 * first and then copy its values into the style, while taking a whole style works the other way
 * round. Measuring builds a layout, widens its box by overhanging ink, compares it with the styled
 * frame and brings the result under the side limit. The helpers for limiting a scale and centring
 * a frame also serve the text animation, so both treat frames alike.
 */
#include "model/properties/CTextProperty.h"
#include "model/ProjectFileKeys.h"
#include "model/properties/TextFrameFit.h"

#include "core/CMultiLanguage.h"
#include "model/CTDocument.h"
#include "model/controllers/CPropertyController.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <json/value.h>

#include <algorithm>
#include <cmath>

namespace K = ProjectFileKeys;

namespace {

// Line breaks of the content become line separators of the layout, one
// character for one, so the style's ranges keep their positions.
QString layoutText(const QString& content)
{
    // An empty text is laid out as one letter, so that it still has a line height to measure.
    QString text = content.isEmpty() ? QStringLiteral("T") : content;
    for (int i = 0; i < text.size(); ++i) {
        // In a CR LF pair only the LF breaks the line; the CR becomes a zero-width space. So "a",
        // CR, LF, "b" stays four characters long and makes two lines, not three.
        if (text[i] == u'\r')
            text[i] = (i + 1 < text.size() && text[i + 1] == u'\n') ? QChar(0x200B) : QChar(QChar::LineSeparator);
        else if (text[i] == u'\n')
            text[i] = QChar(QChar::LineSeparator);
    }
    return text;
}

QFont baseFont(const CTextStyleData& style)
{
    QFont font;
    // "Arial" resolves to its metric twin; the fallback covers what it lacks.
    font.setFamilies({style.defaultFontName, QStringLiteral("DejaVu Sans")});
    // Qt rejects pixel sizes of 0 or less, so a damaged style still gets a usable font.
    font.setPixelSize(std::clamp(style.defaultFontSize, 1, 500));
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    font.setKerning(true);
    return font;
}

// The ranges that lie in the text, cut to it; the rest are left out.
template <typename Apply>
void addRanges(const TextRangeList& ranges, int length, QList<QTextLayout::FormatRange>& out, Apply apply)
{
    for (const TextRange& r : ranges) {
        // Style ranges include their last index, while Qt wants a length: 2 to 4 becomes start 2,
        // length 3. In a text of 10 characters, 8 to 20 is cut to 8 to 9, length 2.
        const int first = std::max(r.startIndex, 0);
        const int last = std::min(r.endIndex, length - 1);
        if (first > last)
            continue;
        QTextLayout::FormatRange f;
        f.start = first;
        f.length = last - first + 1;
        apply(f.format);
        out.append(f);
    }
}

} // namespace

float ClampScaleToFrame(float s, int n)
{
    if (n <= 0)
        return s;
    // The rounded side decides: for n = 1000 a scale of 4.0962 still gives 4096 and is kept, while
    // 5 becomes 4.096.
    return int(float(n) * s + 0.5f) <= kMaxTextFrameSide ? s : float(kMaxTextFrameSide) / float(n);
}

bool CanLayOutTextHere()
{
    // Fonts need the GUI application.  Qt 6 keeps a font cache per thread
    // and no longer has a query for threaded font rendering (it is always
    // there), so produce may lay text out on its own thread.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Both parts exist from construction on and no method here resets them to null. The text animation
// relies on this when it dereferences them without a test.
CTextProperty::CTextProperty(CPropertyController* owner)
    : CPropertyBase(owner), transform_(std::make_shared<CImageProperty>(owner)), style_(CTextStyleData::Create())
{
}

QString CTextProperty::GetDisplayName() const
{
    return LoadLangString(QStringLiteral("PropertyText"), QStringLiteral("IDS_PROPERTY_TEXT_TITLE"),
                          QStringLiteral("Text"));
}

// Copies one way, from transform to style. Opacity and the font scales are not included, so
// callers that change those must set them separately.
void CTextProperty::SyncStyleTransform()
{
    if (!style_ || !transform_)
        return;
    const ImageTransform& t = transform_->transform;
    style_->xRotate = t.xRotate;
    style_->yRotate = t.yRotate;
    style_->zRotate = t.zRotate;
    style_->xOffset = t.xOffset;
    style_->yOffset = t.yOffset;
    style_->xScale = t.xScale;
    style_->yScale = t.yScale;
    style_->cropTop = t.cropTop;
    style_->cropLeft = t.cropLeft;
    style_->cropBottom = t.cropBottom;
    style_->cropRight = t.cropRight;
}

void CTextProperty::WriteJson(Json::Value& object) const
{
    CPropertyController* owner = GetOwner();
    if (transform_) {
        object[K::kBlendMode] = owner ? owner->blendMode : 0;
        transform_->WriteJson(object);
    }
    if (style_) {
        // The style is brought up to date just before it is written, so its copies of blend mode,
        // opacity and placement agree with the owner and the transform. Saving therefore changes
        // the style object, although the method is const.
        if (owner)
            style_->blendMode = owner->blendMode;
        if (transform_) {
            style_->opacity = transform_->opacity;
            const_cast<CTextProperty*>(this)->SyncStyleTransform();
        }
    }
    // Written even without a style, as an empty object.
    Json::Value data(Json::objectValue);
    if (style_)
        style_->WriteJson(data);
    object[K::kTextStyleData] = data;
}

void CTextProperty::ReadJson(const Json::Value& object)
{
    // Anything but an object leaves the transform, the style and the owner's blend mode unchanged.
    if (!object.isObject())
        return;
    if (CPropertyController* owner = GetOwner()) {
        const Json::Value& b = object[K::kBlendMode];
        // The blend mode belongs to the owner, not to this property; a missing or non-integer
        // value resets it to 0.
        owner->blendMode = b.isInt() ? b.asInt() : 0;
    }
    if (!transform_)
        transform_ = std::make_shared<CImageProperty>(GetOwner());
    transform_->ReadJson(object);
    // The reader appends to the lists: it reads into a new style.
    style_ = CTextStyleData::Create();
    // Whoever still holds the previous style pointer keeps the old data, so GetStyle must be
    // called again after a read.
    style_->ReadJson(object[K::kTextStyleData]);
}

// Copies into the existing parts, which keeps their pointers valid. A part that the source lacks
// stays as it is here, and a source of another type changes nothing.
void CTextProperty::CopyFrom(const CPropertyBase& other)
{
    const auto* o = dynamic_cast<const CTextProperty*>(&other);
    if (!o || o == this)
        return;
    if (o->transform_) {
        if (!transform_)
            transform_ = std::make_shared<CImageProperty>(GetOwner());
        transform_->CopyFrom(*o->transform_);
    }
    if (o->style_) {
        if (!style_)
            style_ = CTextStyleData::Create();
        style_->CopyFrom(*o->style_);
    }
}

void CTextProperty::SetTextStyleData(const CTextStyleData& style)
{
    if (!style_)
        style_ = CTextStyleData::Create();
    style_->CopyFrom(style);
    if (!transform_)
        return;
    ImageTransform& t = transform_->transform;
    transform_->opacity = style.opacity;
    t.xRotate = style.xRotate;
    t.yRotate = style.yRotate;
    t.zRotate = style.zRotate;
    // A style without a transform of its own (a preset file without one
    // reads all zeros) would shrink the text to nothing: its scales and crop
    // are taken only when they describe a visible text.
    if (style.xScale > 0 && style.yScale > 0) {
        t.xScale = style.xScale;
        t.yScale = style.yScale;
    }
    // The four sides are taken together or not at all, so a crop that is empty in one direction
    // cannot mix with the old one.
    if (style.cropRight > style.cropLeft && style.cropBottom > style.cropTop) {
        t.cropTop = style.cropTop;
        t.cropLeft = style.cropLeft;
        t.cropBottom = style.cropBottom;
        t.cropRight = style.cropRight;
    }
}

// Takes the scales unlimited and leaves the maximum font scale alone; ApplyTransformClamped is the
// variant that respects the frame limit.
void CTextProperty::ApplyTransform(const CImageProperty* value)
{
    if (!value || !transform_)
        return;
    transform_->CopyFrom(*value);
    SyncStyleTransform();
    if (style_)
        style_->SetFontSizeScale(std::min(value->transform.xScale, value->transform.yScale));
}

void CTextProperty::ApplyTransformClamped(const CImageProperty* value)
{
    if (!value || !transform_ || !style_)
        return;
    const float sx = ClampScaleToFrame(value->transform.xScale, style_->editFrameWidth);
    const float sy = ClampScaleToFrame(value->transform.yScale, style_->editFrameHeight);
    // The copy brings in the unlimited scales, so the limited ones go over them, and the sync
    // comes last so that the style sees the final values.
    transform_->CopyFrom(*value);
    transform_->transform.xScale = sx;
    transform_->transform.yScale = sy;
    SyncStyleTransform();
    style_->SetFontSizeScale(std::min(sx, sy));
}

void CTextProperty::EnsureTransformAndApply(const CImageProperty* value)
{
    if (!transform_)
        transform_ = std::make_shared<CImageProperty>(GetOwner());
    ApplyTransform(value);
}

// Differs from ApplyTransformClamped in creating missing parts and in moving the maximum font
// scale as well as the current one.
void CTextProperty::SetTransform(const CImageProperty* value)
{
    if (!value)
        return;
    if (!transform_)
        transform_ = std::make_shared<CImageProperty>(GetOwner());
    if (!style_)
        style_ = CTextStyleData::Create();
    transform_->CopyTransformFrom(value);
    const float sx = ClampScaleToFrame(value->transform.xScale, style_->editFrameWidth);
    const float sy = ClampScaleToFrame(value->transform.yScale, style_->editFrameHeight);
    transform_->transform.xScale = sx;
    transform_->transform.yScale = sy;
    SyncStyleTransform();
    // The maximum goes first; in the reverse order the new size could be held to the old maximum.
    style_->SetFontMaxSizeScale(std::min(sx, sy));
    style_->SetFontSizeScale(std::min(sx, sy));
}

void CTextProperty::SetTextEffects(const CTextStyleData& style)
{
    if (style_)
        style_->CopyEffectsFrom(style);
}

std::unique_ptr<QTextLayout> CTextProperty::CreateTextLayout(float sizeFactor) const
{
    // A factor that is NaN, infinite, zero or negative counts as 1.
    if (!std::isfinite(sizeFactor) || sizeFactor <= 0)
        sizeFactor = 1.0f;
    if (!style_ || !CanLayOutTextHere())
        return nullptr;
    const CTextStyleData& s = *style_;
    const QString text = layoutText(s.content);
    const int length = int(text.size());
    auto layout = std::make_unique<QTextLayout>(text, baseFont(s));
    QTextOption option;
    // Lines end only at the separators that layoutText put in, never because of width.
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);

    // Each attribute adds ranges of its own, and Qt merges those that overlap, so a word can be
    // bold and underlined at once.
    QList<QTextLayout::FormatRange> formats;
    for (const FontNameRun& run : s.textFontName)
        addRanges(run.index, length, formats, [&](QTextCharFormat& f) {
            // A range's family list replaces the base font's, so the fallback has to be named
            // again.
            f.setFontFamilies(QStringList{run.fontName, QStringLiteral("DejaVu Sans")});
        });
    for (const FontSizeRun& run : s.textFontSize)
        addRanges(run.index, length, formats,
                  [&](QTextCharFormat& f) {
            // The product is cut, not rounded: 33 at factor 1.5 gives 49. The bounds are those of
            // the base font, so 400 at factor 2 stops at 500.
            const int size = sizeFactor == 1.0f ? run.fontSize : int(float(run.fontSize) * sizeFactor);
            f.setProperty(QTextFormat::FontPixelSize, std::clamp(size, 1, 500));
        });
    addRanges(s.textBold, length, formats, [](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); });
    addRanges(s.textItalic, length, formats, [](QTextCharFormat& f) { f.setFontItalic(true); });
    addRanges(s.textUnderline, length, formats, [](QTextCharFormat& f) { f.setFontUnderline(true); });
    addRanges(s.textStrikethrough, length, formats, [](QTextCharFormat& f) { f.setFontStrikeOut(true); });
    for (QTextLayout::FormatRange& f : formats)
        f.format.setFontKerning(true);
    layout->setFormats(formats);

    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // Setting the width is what lays the line out, so it must come before the height is read.
        // The width is far beyond normal text, so it does not cut a line short.
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    if (layout->lineCount() == 0)
        return nullptr;
    return layout;
}

QRectF GlyphInkRect(const QTextLayout& layout)
{
    // Each glyph's box from the font's metrics: building outlines for every
    // glyph made a long text's measuring far slower than its layout.
    QRectF ink;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
            // The box is relative to the glyph's origin on the baseline; adding the glyph's
            // position brings it into the layout's coordinates. Glyphs with an empty box, such as
            // spaces, add nothing.
            const QRectF box = font.boundingRect(glyphs[g]);
            if (!box.isEmpty())
                ink |= box.translated(positions[g]);
        }
    }
    return ink;
}

QSize CTextProperty::fallbackFrame() const
{
    const float sx = transform_ ? transform_->transform.xScale : 1.0f;
    const float sy = transform_ ? transform_->transform.yScale : 1.0f;
    // Rounded up so that no partial pixel is lost: 101 at scale 1.5 gives 152. Without a style the
    // 0 is raised to 1 below.
    const int w = style_ ? int(std::ceil(double(style_->editFrameWidth) * sx)) : 0;
    const int h = style_ ? int(std::ceil(double(style_->editFrameHeight) * sy)) : 0;
    return QSize(std::clamp(w, 1, kMaxTextFrameSide), std::clamp(h, 1, kMaxTextFrameSide));
}

// Not const, because a text over the side limit has the font sizes in its style reduced. The
// result is the larger of the measured text and the styled frame at its scale, taken for each side
// separately.
QSize CTextProperty::MeasureTextFrame()
{
    std::unique_ptr<QTextLayout> layout = CreateTextLayout();
    if (!layout)
        return fallbackFrame();
    CTextStyleData& s = *style_;

    // The text box: the widest line with its trailing spaces, all lines high.
    qreal boxWidth = 0, boxHeight = 0, lineHeight = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        boxWidth = std::max(boxWidth, line.horizontalAdvance());
        // Lines are stacked downwards, so the bottom of the last one is the full height.
        boxHeight = line.y() + line.height();
        lineHeight = std::max(lineHeight, line.height());
    }
    // Ink beyond the box (overhanging italics, tall accents).
    const QRectF inkRect = GlyphInkRect(*layout);
    qreal inkWidth = boxWidth, inkHeight = boxHeight;
    if (!inkRect.isEmpty()) {
        // Only the part outside the box is added: a box 100 wide with ink from -3 to 104 becomes
        // 100 + 3 + 4 = 107.
        inkWidth += std::max<qreal>(0, -inkRect.left()) + std::max<qreal>(0, inkRect.right() - boxWidth);
        inkHeight += std::max<qreal>(0, -inkRect.top()) + std::max<qreal>(0, inkRect.bottom() - boxHeight);
    }
    if (!s.horizontal) {
        // Vertical text: characters top to bottom in columns that follow
        // each other from left to right, one column per line, each
        // character a line high.
        int columns = 0, longest = 0;
        for (const QString& column : (s.content.isEmpty() ? QStringLiteral("T") : s.content).split(u'\n')) {
            ++columns;
            longest = std::max(longest, int(QString(column).remove(u'\r').size()));
        }
        // Replaces the horizontal measure, ink included. Two lines of 2 and 3 characters at a line
        // height of 20 give 40 x 60, and a text of nothing but line breaks still counts as one
        // character high.
        inkWidth = qreal(columns) * lineHeight;
        inkHeight = qreal(std::max(longest, 1)) * lineHeight;
    }

    const float sx = transform_ ? transform_->transform.xScale : 1.0f;
    const float sy = transform_ ? transform_->transform.yScale : 1.0f;
    // The frame acts as a minimum: text 300 wide in a frame of 200 at scale 2 gives 400.
    double width = std::max(double(inkWidth), double(s.editFrameWidth) * sx);
    double height = std::max(double(inkHeight), double(s.editFrameHeight) * sy);
    if (width > kMaxTextFrameSide || height > kMaxTextFrameSide) {
        // One factor for both sides keeps the proportions: 8192 x 1024 gives k = 0.5 and 4096 x
        // 512.
        const double k = kMaxTextFrameSide / std::max(width, height);
        width *= k;
        height *= k;
        for (FontSizeRun& run : s.textFontSize) {
            // The default size is reduced first because the other two are derived from it. With k
            // = 0.5, a maximum scale of 3 and a size scale of 1.5, a default of 40 becomes 20, the
            // maximum 60 and the size 30. The change stays in the style, so later layouts use the
            // smaller sizes.
            run.fontDefaultSize = std::max(1, int(run.fontDefaultSize * k));
            run.fontMaxSize = std::max(1, int(float(run.fontDefaultSize) * s.fontMaxSizeScale + 0.5f));
            run.fontSize = std::max(1, int(float(run.fontDefaultSize) * s.fontSizeScale + 0.5f));
        }
    }
    // Rounding of the scaled side may leave a hair over the limit.
    return QSize(std::min(int(std::ceil(width - 1e-9)), kMaxTextFrameSide),
                 std::min(int(std::ceil(height - 1e-9)), kMaxTextFrameSide));
}

// Centres the unscaled frame on the project canvas: 400 x 300 on 1920 x 1080 gives offsets 760 and
// 390, and a frame larger than the canvas gets negative ones.
void CentreTextFrame(CImageProperty& t, int w, int h)
{
    const ProjectCanvasValues canvas = CTDocument::GetProjectCanvasValues();
    t.internalOffsetX = (canvas.width - w) / 2;
    t.internalOffsetY = (canvas.height - h) / 2;
    t.fitCanvasWidth = canvas.width;
    t.fitCanvasHeight = canvas.height;
    // A frame without a side keeps the previous matrix size, though the offsets have already
    // changed.
    if (w != 0 && h != 0) {
        t.matrixWidth = w;
        t.matrixHeight = h;
    }
}
