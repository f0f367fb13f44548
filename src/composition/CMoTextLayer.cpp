#include "composition/CMoTextLayer.h"

#include "composition/CMoImageLayer.h"
#include "composition/TextPicture.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

QColor fromColorref(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

} // namespace

std::shared_ptr<CTransitionProperty> CMoTextLayer::GetInTransition() const
{
    CTransitionPropertyController* t = CTransitionPropertyController::Of(GetOwner().get());
    return t ? t->GetTransition(0) : nullptr;
}

std::shared_ptr<CTransitionProperty> CMoTextLayer::GetOutTransition() const
{
    CTransitionPropertyController* t = CTransitionPropertyController::Of(GetOwner().get());
    return t ? t->GetTransition(1) : nullptr;
}

CTextProperty* CMoTextLayer::textProperty() const
{
    auto* text = dynamic_cast<CTText*>(GetOwner().get());
    return text ? text->GetTextProperty() : nullptr;
}

gfx::BitmapPtr CMoTextLayer::Render(const LayerDrawContext& context, float)
{
    CTextProperty* property = textProperty();
    if (!property || !property->GetStyle())
        return nullptr;
    std::unique_ptr<QTextLayout> layout = property->CreateTextLayout();
    if (!layout || layout->lineCount() == 0)
        return nullptr;
    const CTextStyleData& style = *property->GetStyle();

    const QList<QTextLayout::FormatRange> colours = TextColourFormats(style, int(layout->text().size()));
    const QRectF box = TextLinesBox(*layout);
    const int w = std::clamp(int(std::ceil(box.width())), 1, kMaxTextFrameSide);
    const int h = std::clamp(int(std::ceil(box.height())), 1, kMaxTextFrameSide);
    gfx::BitmapPtr bitmap = gfx::Bitmap::Create({std::uint32_t(w), std::uint32_t(h)}, gfx::DxgiFormat::B8G8R8A8_UNorm,
                                                gfx::AlphaMode::Premultiplied, gfx::BITMAP_OPTIONS_TARGET);
    if (!bitmap)
        return nullptr;
    QImage image = bitmap->image(); // over the bitmap's memory
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(fromColorref(style.defaultColor));
        layout->draw(&painter, -box.topLeft(), colours);
    }
    picture_ = QSize(w, h);
    project_ = context.projectSize;
    return bitmap;
}

float CMoTextLayer::GetOpacityAt(double) const
{
    CTextProperty* property = textProperty();
    return property && property->GetTransform() ? property->GetTransform()->opacity : 100.0f;
}

LayerTransformState CMoTextLayer::GetTransformState(QSize size, double, float factor) const
{
    LayerTransformState state;
    CTextProperty* property = textProperty();
    if (!property || !property->GetTransform() || picture_.isEmpty())
        return state;
    const QSize project = project_.isEmpty() ? size : project_;
    const CImageProperty& transform = *property->GetTransform();
    const gfx::Matrix4x4F placed = ToMatrix4x4F(
        transform.ComputeTransformMatrix(picture_.width(), picture_.height(), project.width(), project.height()));
    gfx::Matrix4x4F onCanvas;
    onCanvas._11 = factor;
    onCanvas._22 = factor;
    onCanvas._41 = (float(size.width()) - float(project.width()) * factor) / 2.0f;
    onCanvas._42 = (float(size.height()) - float(project.height()) * factor) / 2.0f;
    state.matrix = MultiplyMatrix4x4F(placed, onCanvas);
    state.opacity = transform.opacity;
    return state;
}
