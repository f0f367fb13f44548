/*
 * Holds an image element's decoded picture and mask, turns them into device bitmaps on demand and
 * works out where the picture lies at a given time. Pictures enter through SetDIB or
 * SetFramePicture, which also drop the bitmap cached in the base class; Render then returns the
 * cached bitmap or uploads and stores a new one. For geometry, the owner's controller supplies the
 * image property at the asked time, and placed turns it into a matrix over the held picture's own
 * pixels. Picture and mask have a mutex each, and their setters take the base class's bitmap lock
 * inside it, an order to be kept.
 */
#include "composition/CMoImageLayer.h"

#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/elements/CTElement.h"
#include "model/properties/CAnnotationProperty.h"
#include "model/properties/CImageProperty.h"
#include "model/properties/CPropertyLayer.h"
#include "model/properties/CTextProperty.h"
#include "model/properties/CTransitionProperty.h"

#include <cmath>
#include <cstdlib>

// Copies the sixteen values in storage order, which relies on the matrix keeping its fields as
// consecutive floats from _11 on.
gfx::Matrix4x4F ToMatrix4x4F(const std::array<float, 16>& m)
{
    gfx::Matrix4x4F r;
    float* out = &r._11;
    for (int i = 0; i < 16; ++i)
        out[i] = m[std::size_t(i)];
    return r;
}

// Row vectors are multiplied from the left, so a is applied first and b second. With a scaling by
// 2 and b moving by 5, x = 3 becomes 11; swapped, it would become 16.
gfx::Matrix4x4F MultiplyMatrix4x4F(const gfx::Matrix4x4F& a, const gfx::Matrix4x4F& b)
{
    const float* x = &a._11;
    const float* y = &b._11;
    gfx::Matrix4x4F r;
    float* out = &r._11;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += x[i * 4 + k] * y[k * 4 + j];
            out[i * 4 + j] = s;
        }
    return r;
}

// The crop values are edge positions counted from the picture's left and top, not amounts cut
// away: 0, 0, 1, 1 leaves the whole picture. With h = 100, cropTop = 0.1 and cropBottom = 0.8, the
// rows 20 to 90 of the bottom-up picture remain.
gfx::RectF VisibleCropRect(float w, float h, const ImageTransform& t)
{
    return gfx::RectF{w * t.cropLeft, h * (1.0f - t.cropBottom), w * t.cropRight, h * (1.0f - t.cropTop)};
}

CMoImageLayer::CMoImageLayer()
    : picture_(std::make_shared<pimage::CDIBAndCachedVersions>()),
      mask_(std::make_shared<pimage::CDIBAndCachedVersions>())
{
}

CMoImageLayer::~CMoImageLayer() = default;

// The pointer carries no ownership. The local reference to the element ends with the call, and it
// is the layer's own owner_ that keeps the element afterwards.
CPropertyController* CMoImageLayer::controller() const
{
    const auto owner = GetOwner();
    return owner ? owner->GetController() : nullptr;
}

// SetScale, GetScale and SetOffset all go through here, so they read and write the same stored
// property. Null means there is nowhere to keep a placement, and those methods then do nothing.
std::shared_ptr<CImageProperty> CMoImageLayer::targetImageProperty() const
{
    const auto owner = GetOwner();
    CPropertyController* c = owner ? owner->GetController() : nullptr;
    if (!c)
        return nullptr;
    // Annotations and texts keep their placement inside their own property.
    if (owner->GetTypeCode() == ElementTypeCode::Annotation) {
        const auto& a = c->GetAnnotationProperty();
        return a ? a->GetImageProperty() : nullptr;
    }
    if (owner->GetTypeCode() == ElementTypeCode::Text) {
        const auto& t = c->GetTextProperty();
        return t ? t->GetTransform() : nullptr;
    }
    return c->GetImageProperty();
}

// The size of the pixels really held; size_ counts only while there are none. PlacementSize
// prefers them the other way round, so a 960 x 540 picture standing for 1920 x 1080 media gives
// 960 x 540 here and 1920 x 1080 there.
QSize CMoImageLayer::pictureSize() const
{
    std::lock_guard<std::mutex> lock(pictureLock_);
    const pimage::CDIBRef& p = picture_->GetDIB();
    return p.IsEmpty() ? size_ : p->GetSize();
}

void CMoImageLayer::SetPictureSize(QSize size)
{
    std::lock_guard<std::mutex> lock(pictureLock_);
    size_ = size;
}

QSize CMoImageLayer::PlacementSize() const
{
    std::lock_guard<std::mutex> lock(pictureLock_);
    const pimage::CDIBRef& p = picture_->GetDIB();
    return !size_.isEmpty() || p.IsEmpty() ? size_ : p->GetSize();
}

// The picture size must not be empty, since it is divided by below; the callers return the
// identity or a default state before it comes to that.
gfx::Matrix4x4F CMoImageLayer::placed(const CImageProperty& p, QSize picture, QSize frame) const
{
    const QSize at = PlacementSize();
    if (at.isEmpty() || at == picture)
        return ToMatrix4x4F(p.ComputeTransformMatrix(picture.width(), picture.height(), frame.width(), frame.height()));
    // A picture decoded at another size than the media it shows (a still
    // at the size it is drawn): placed as the media would be, its own
    // pixels spread over the media's.
    gfx::Matrix4x4F spread;
    // A 960 x 540 picture of 1920 x 1080 media gets 2 and 2 here. It has to be the first factor of
    // the product, so that the media's matrix receives coordinates in media pixels.
    spread._11 = float(at.width()) / float(picture.width());
    spread._22 = float(at.height()) / float(picture.height());
    const Matrix4x4 media = p.ComputeTransformMatrix(at.width(), at.height(), frame.width(), frame.height());
    return MultiplyMatrix4x4F(spread, ToMatrix4x4F(media));
}

// The two locks are taken one after the other and never together, so the sum may mix a picture and
// a mask from different moments. A stride can be negative for the row order, hence its absolute
// value: 1080 rows at -7680 count as 8294400 bytes.
std::size_t CMoImageLayer::HeldPictureBytes() const
{
    const auto bytes = [](const pimage::CDIBRef& d) {
        return d.IsEmpty() ? std::size_t(0) : std::size_t(d->GetHeight()) * std::size_t(std::abs(d->GetStride()));
    };
    std::size_t n = 0;
    {
        std::lock_guard<std::mutex> lock(pictureLock_);
        n += bytes(picture_->GetDIB());
    }
    std::lock_guard<std::mutex> lock(maskHolderLock_);
    return n + bytes(mask_->GetDIB());
}

// Makes a bitmap without storing it. With pooled set, the context's flag tells the caller to hand
// the bitmap back after drawing; otherwise that flag is left as the caller set it.
gfx::BitmapPtr CMoImageLayer::upload(const LayerDrawContext& context, int pooled)
{
    if (!context.wrapper)
        return nullptr;
    const pimage::CDIBRef picture = GetDIB(0);
    if (picture.IsEmpty())
        return nullptr;
    gfx::BitmapPtr bitmap = context.wrapper->GetD2DBitmapFromDIB(picture, pooled, 0, 1);
    if (bitmap && pooled && context.pooled)
        *context.pooled = 1;
    return bitmap;
}

// A failed upload is not remembered, so the next call tries again.
gfx::BitmapPtr CMoImageLayer::Render(const LayerDrawContext& context, float)
{
    if (gfx::BitmapPtr cached = GetImage())
        return cached;
    // The upload runs outside every lock; two callers may upload at once
    // and the last one stored wins.
    gfx::BitmapPtr bitmap = upload(context, 0);
    if (bitmap)
        SetImage(bitmap);
    return bitmap;
}

gfx::BitmapPtr CMoImageLayer::RenderMask(const LayerDrawContext& context)
{
    return uploadMask(context, 0);
}

// A cached mask is returned even when a pooled one is asked for; the context's flag then stays
// untouched and the caller does not give the layer's own bitmap to the pool.
gfx::BitmapPtr CMoImageLayer::uploadMask(const LayerDrawContext& context, int pooled)
{
    if (gfx::BitmapPtr cached = GetMaskImage())
        return cached;
    if (!context.wrapper)
        return nullptr;
    const pimage::CDIBRef mask = GetMaskDIB();
    if (mask.IsEmpty())
        return nullptr;
    // A pooled mask changes with every frame: handed back, never kept.
    gfx::BitmapPtr bitmap = context.wrapper->GetD2DBitmapFromDIB(mask, pooled, pooled ? 0 : 1, 0);
    if (bitmap && !pooled)
        SetMaskImage(bitmap);
    if (bitmap && pooled && context.pooled)
        *context.pooled = 1;
    return bitmap;
}

std::shared_ptr<CImageProperty> CMoImageLayer::GetImagePropertyAt(double time) const
{
    CPropertyController* c = controller();
    return c ? c->GetImagePropertyAt(time) : nullptr;
}

int CMoImageLayer::GetBlendMode() const
{
    CPropertyController* c = controller();
    return c ? c->blendMode : 0;
}

// Percent, as in LayerTransformState: without a property the layer counts as fully opaque.
float CMoImageLayer::GetOpacityAt(double time) const
{
    const auto p = GetImagePropertyAt(time);
    return p ? p->opacity : 100.0f;
}

gfx::Matrix4x4F CMoImageLayer::GetFlatTransform(QSize frame, double time) const
{
    const auto p = GetImagePropertyAt(time);
    if (!p || pictureSize().isEmpty())
        return gfx::Matrix4x4F::Identity();
    return ToMatrix4x4F(p->ComputeFlatTransformMatrix(frame.width(), frame.height()));
}

gfx::Matrix4x4F CMoImageLayer::GetTransform(QSize frame, double time) const
{
    const auto p = GetImagePropertyAt(time);
    const QSize picture = pictureSize();
    if (!p || picture.isEmpty())
        return gfx::Matrix4x4F::Identity();
    return placed(*p, picture, frame);
}

// Works on a copy of the property, so the element's stored scale is not touched. The larger of the
// two ratios is taken because both displayed sides must reach the diagonal: a picture shown at
// 1920 x 1080 in a frame of that size has a diagonal of about 2203, ratios of 1.15 and 2.04, and
// is scaled by 2.04.
gfx::Matrix4x4F CMoImageLayer::GetCoverTransform(QSize frame, double time) const
{
    const auto p = GetImagePropertyAt(time);
    const QSize picture = pictureSize();
    if (!p || picture.isEmpty())
        return gfx::Matrix4x4F::Identity();
    CImageProperty cover(nullptr);
    cover.CopyFrom(*p);
    const float diagonal = std::sqrt(float(frame.width()) * float(frame.width())
                                     + float(frame.height()) * float(frame.height()));
    const int a = int(float(cover.matrixWidth) * cover.internalScaleX);
    const int b = int(float(cover.matrixHeight) * cover.internalScaleY);
    // A property whose picture size was never stored has no displayed size
    // to compare with; its own scale stays.
    const float qa = a > 0 ? diagonal / float(a) : 0.0f;
    const float qb = b > 0 ? diagonal / float(b) : 0.0f;
    const float s = (qa > 0 || qb > 0) ? std::max(qa, qb) : 1.0f;
    cover.transform.xScale = s;
    cover.transform.yScale = s;
    return placed(cover, picture, frame);
}

gfx::Matrix4x4F CMoImageLayer::GetBackdropMatrix(QSize size, double time) const
{
    return GetCoverTransform(size, time);
}

// Without a controller, a picture size or a property the default state is returned, whose opacity
// is 100 and whose empty destination means the whole picture.
LayerTransformState CMoImageLayer::GetTransformState(QSize size, double time, float) const
{
    LayerTransformState state;
    CPropertyController* c = controller();
    const QSize picture = pictureSize();
    if (!c || picture.isEmpty())
        return state;
    std::shared_ptr<CImageProperty> p = GetImagePropertyAt(time);
    if (!p)
        return state;
    // Behaviours may yield nothing or a property of another kind; the cast then gives null and the
    // plain property stays in use.
    if (auto behaved = std::dynamic_pointer_cast<CImageProperty>(c->ApplyBehaviorsAt(p, time)))
        p = behaved;
    state.matrix = placed(*p, picture, size);
    state.opacity = p->opacity;
    const float w = float(picture.width()), h = float(picture.height());
    const ImageTransform& t = p->transform;
    // The picture's first row is its bottom row, so the top crop is taken
    // from the high rows and the bottom crop from the low ones.
    state.destination = VisibleCropRect(w, h, t);
    return state;
}

std::shared_ptr<CTransitionProperty> CMoImageLayer::GetInTransition() const
{
    CPropertyController* c = controller();
    CTransitionPropertyController* t = c ? c->GetTransitionController() : nullptr;
    return t ? t->GetTransition(0) : nullptr;
}

std::shared_ptr<CTransitionProperty> CMoImageLayer::GetOutTransition() const
{
    CPropertyController* c = controller();
    CTransitionPropertyController* t = c ? c->GetTransitionController() : nullptr;
    return t ? t->GetTransition(1) : nullptr;
}

std::vector<std::shared_ptr<CPropertyLayer>> CMoImageLayer::GetPropertyLayers() const
{
    return FilterRowsOf(controller());
}

// Null rows are skipped, and a null controller gives an empty list.
std::vector<std::shared_ptr<CPropertyLayer>> FilterRowsOf(const CPropertyController* c)
{
    std::vector<std::shared_ptr<CPropertyLayer>> rows;
    if (!c)
        return rows;
    for (const auto& row : c->GetLayers())
        if (row && PropertyTypeId::IsFilter(row->GetLayerType()))
            rows.push_back(row);
    return rows;
}

// A size with a zero side changes the scales alone and keeps the stored matrixWidth and
// matrixHeight, which GetCoverTransform multiplies by these scales to get the displayed size.
void CMoImageLayer::SetScale(float x, float y, QSize size)
{
    const auto p = targetImageProperty();
    if (!p)
        return;
    p->internalScaleX = x;
    p->internalScaleY = y;
    if (size.width() != 0 && size.height() != 0) {
        p->matrixWidth = size.width();
        p->matrixHeight = size.height();
    }
}

// Either output may be null. Without a property neither is written, so callers set their own
// defaults beforehand.
void GetInternalScale(const CImageProperty* p, float* x, float* y)
{
    if (!p)
        return;
    if (x)
        *x = p->internalScaleX;
    if (y)
        *y = p->internalScaleY;
}

void SetInternalOffset(CImageProperty* p, QPoint offset, QSize canvas)
{
    if (!p)
        return;
    p->internalOffsetX = offset.x();
    p->internalOffsetY = offset.y();
    p->fitCanvasWidth = canvas.width();
    p->fitCanvasHeight = canvas.height();
}

void CMoImageLayer::GetScale(float* x, float* y) const
{
    GetInternalScale(targetImageProperty().get(), x, y);
}

void CMoImageLayer::SetOffset(QPoint offset, QSize canvas)
{
    SetInternalOffset(targetImageProperty().get(), offset, canvas);
}

void CMoImageLayer::SetOffsetEx(QPoint offset, QSize canvas)
{
    SetOffset(offset, canvas);
}

// A nonzero pending makes IsReady answer 0 until a later picture arrives with pending 0. The
// cached bitmap has to go together with the old picture, or Render would keep returning it.
void CMoImageLayer::SetDIB(pimage::CDIBRef image, int pending, int)
{
    std::lock_guard<std::mutex> lock(pictureLock_);
    picture_->SetDIB(std::move(image), 0);
    source_ = KerboVE::SourceFrame();
    pending_ = pending;
    ClearImage();
}

void CMoImageLayer::SetFramePicture(pimage::CDIBRef image, KerboVE::SourceFrame source)
{
    std::lock_guard<std::mutex> lock(pictureLock_);
    // Without a picture there is no frame to know.
    if (image.IsEmpty())
        source = KerboVE::SourceFrame();
    // The emptiness test comes before this move, after which image no longer tells whether there
    // was a picture.
    picture_->SetDIB(std::move(image), 0);
    source_ = std::move(source);
    pending_ = 0;
    ClearImage();
}

// Picture and source are read under one lock, so the source handed out belongs to the picture
// returned. A null source asks for the picture alone.
pimage::CDIBRef CMoImageLayer::GetFramePicture(KerboVE::SourceFrame* source) const
{
    std::lock_guard<std::mutex> lock(pictureLock_);
    if (source)
        *source = source_;
    return picture_->GetDisplayDIB(0);
}

pimage::CDIBRef CMoImageLayer::GetDIB(int version) const
{
    std::lock_guard<std::mutex> lock(pictureLock_);
    return picture_->GetDisplayDIB(version);
}

QRect CMoImageLayer::GetDIBRect(int) const
{
    const QSize s = pictureSize();
    return QRect(0, 0, s.width(), s.height());
}

int CMoImageLayer::IsReady() const
{
    std::lock_guard<std::mutex> lock(pictureLock_);
    return pending_ == 0 ? 1 : 0;
}

// Drops the cached mask bitmap too, since uploadMask looks there first and would go on showing the
// old mask.
void CMoImageLayer::SetMaskDIB(pimage::CDIBRef mask, int)
{
    std::lock_guard<std::mutex> lock(maskHolderLock_);
    mask_->SetDIB(std::move(mask), 0);
    ClearMaskImage();
}

pimage::CDIBRef CMoImageLayer::GetMaskDIB() const
{
    std::lock_guard<std::mutex> lock(maskHolderLock_);
    return mask_->GetDisplayDIB(0);
}
