/*
 * Draws bitmaps, effect results, rectangles, masked fills and paths into a target bitmap, and
 * keeps the table that turns class ids into effects. Apart from FillGeometry, which hands the path
 * to QPainter, a transformed draw bounds the touched box with boundsOf and maps each pixel centre
 * in it back through the inverse matrix. The 8-bit integer path is tried first, then the wide
 * path, and paint blends float pixels for whatever is left. These blends work on premultiplied
 * colour and run rows in parallel, so a row callback may write only its own row. Draws use target_
 * and transform_ as they stand at the call.
 */
#include "gfx/DeviceContext.h"

#include "gfx/MaskedFill.h"
#include "gfx/Parallel.h"
#include "gfx/Pixels.h"
#include "gfx/WideDrawing.h"

#include <QPainter>
#include <QTransform>
#include <cmath>

namespace gfx {

HRESULT Factory::RegisterEffect(const std::string& classId, Creator creator)
{
    // An empty std::function would throw when CreateEffect calls it, so it is refused here, before
    // the table is touched.
    if (classId.empty() || !creator)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    // Assignment through operator[] makes a second registration under the same id replace the
    // first.
    creators_[classId] = std::move(creator);
    return S_OK;
}

bool Factory::IsRegistered(const std::string& classId) const
{
    // The lookup is locked too, because a registration on another thread may rebalance the map
    // meanwhile.
    std::lock_guard<std::mutex> lock(mutex_);
    return creators_.count(classId) != 0;
}

HRESULT Factory::CreateEffect(const std::string& classId, EffectPtr* effect) const
{
    // The creator is copied out under the lock and run after it is released. Running it inside
    // would deadlock as soon as an effect's constructor used this factory, since std::mutex is not
    // recursive.
    Creator creator;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = creators_.find(classId);
        if (it == creators_.end())
            return E_FAIL;
        creator = it->second;
    }
    *effect = creator();
    // A creator may return null, which is reported as a failure. For an unknown id the function
    // has already returned with *effect unwritten, which is why DeviceContext::CreateEffect nulls
    // its output first.
    return *effect ? S_OK : E_FAIL;
}

DeviceContext::DeviceContext(std::shared_ptr<Factory> factory) : factory_(std::move(factory)) {}

void DeviceContext::BeginDraw()
{
    drawing_ = true;
}

HRESULT DeviceContext::EndDraw()
{
    // The flag is read before it is cleared, so a second EndDraw without a new BeginDraw returns
    // the wrong-state error.
    const bool was = drawing_;
    drawing_ = false;
    return was ? S_OK : D2DERR_WRONG_STATE;
}

bool DeviceContext::IsBufferPrecisionSupported(BufferPrecision precision) const
{
    // Only the UNorm16 answer depends on sixteenBit_; every other precision is reported as
    // supported.
    return precision != BufferPrecision::UNorm16 || sixteenBit_;
}

void DeviceContext::SetMemoryBudget(std::int64_t bytes)
{
    // Every call makes a new counter starting at the full amount, so nothing charged to an earlier
    // counter carries over. Zero or a negative amount leaves a null pointer, which CreateBitmap
    // then hands on in place of a counter.
    budget_ = bytes > 0 ? std::make_shared<std::atomic<std::int64_t>>(bytes) : nullptr;
}

HRESULT DeviceContext::CreateBitmap(SizeU size, const void* data, std::uint32_t pitch, DxgiFormat format,
                                    AlphaMode alpha, std::uint32_t options, BitmapPtr* out)
{
    *out = nullptr;
    // Bad arguments are sorted out first, so that a null from Bitmap::Create below can be reported
    // as lack of memory. The output is already null on both failures.
    if (BytesPerPixel(format) == 0 || size.width == 0 || size.height == 0)
        return E_INVALIDARG;
    *out = Bitmap::Create(size, format, alpha, options, data, pitch, budget_);
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT DeviceContext::CreateEffect(const std::string& classId, EffectPtr* out)
{
    *out = nullptr;
    return factory_ ? factory_->CreateEffect(classId, out) : E_FAIL;
}

void DeviceContext::Clear(const ColorF& c)
{
    if (!target_)
        return;
    Bitmap& t = *target_;
    const int w = t.width();
    // The colour arrives straight and is stored premultiplied: (1, 0.5, 0, 0.5) becomes (0.5,
    // 0.25, 0, 0.5).
    const F4 px{c.r * c.a, c.g * c.a, c.b * c.a, c.a};
    // Fully transparent black is all zero bytes, so the rows can be wiped without converting a
    // pixel.
    if (c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0) {
        parallelMemoryRows(t.height(),
                           [&](int y) { std::memset(t.row(y), 0, std::size_t(w * BytesPerPixel(t.GetFormat()))); });
        return;
    }
    if (BytesPerPixel(t.GetFormat()) == 4 && w > 0 && t.height() > 0) {
        // One pixel converted, then copied: the same bytes as converting each.
        storeRow(t, 0, 0, 1, &px);
        std::uint32_t pattern;
        std::memcpy(&pattern, t.row(0), 4);
        parallelMemoryRows(t.height(),
                           [&](int y) { std::fill_n(reinterpret_cast<std::uint32_t*>(t.row(y)), w, pattern); });
        return;
    }
    parallelRows(t.height(), [&](int y) {
        thread_local std::vector<F4> row;
        // The buffer outlives this call on its thread and may hold another row's pixels, so it is
        // refilled in full each time.
        row.assign(std::size_t(w), px);
        storeRow(t, y, 0, w, row.data());
    });
}

// Source-over of colorAt(x, y, out) over the target for the pixels of a box;
// colorAt returns false where it adds nothing.
template <typename ColorAt>
void DeviceContext::paint(int x0, int y0, int x1, int y1, ColorAt&& colorAt)
{
    // The caller guarantees a target. The box may reach outside it, as boundsOf does not clip, and
    // is cut to the target here before any row is loaded.
    Bitmap& t = *target_;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, t.width());
    y1 = std::min(y1, t.height());
    if (x0 >= x1 || y0 >= y1)
        return;
    const int n = x1 - x0;
    parallelRows(y1 - y0, [&](int i) {
        const int y = y0 + i;
        thread_local std::vector<F4> dst;
        dst.resize(std::size_t(n));
        loadRow(t, y, x0, n, dst.data());
        for (int k = 0; k < n; ++k) {
            F4 s;
            // A skipped pixel keeps the value loaded into dst and is written back with the rest of
            // the row.
            if (!colorAt(x0 + k, y, s))
                continue;
            F4& d = dst[std::size_t(k)];
            // What the source leaves uncovered shows the target. Half-covering red (0.5, 0, 0,
            // 0.5) over opaque white gives inv = 0.5 and the result (1, 0.5, 0.5, 1).
            const float inv = 1 - s.a;
            d = {s.r + d.r * inv, s.g + d.g * inv, s.b + d.b * inv, s.a + d.a * inv};
        }
        storeRow(t, y, x0, n, dst.data());
    });
}

namespace {

// Bilinear sample of premultiplied pixels at a continuous position (pixel
// centres at +0.5); outside the box [bx0, bx1) x [by0, by1) counts as
// transparent, or wraps when asked.
struct Sampler {
    const Bitmap* bitmap;
    float bx0, by0, bx1, by1;
    bool wrap;
    // Takes precedence over wrap: positions outside the box then repeat its nearest edge texel
    // instead of turning transparent.
    bool clampEdge = false;

    F4 texel(int x, int y) const
    {
        if (clampEdge) {
            // The box is half open and may end inside a texel, hence the ceil and the -1: with bx1
            // = 4.5 the last usable texel is 4.
            x = std::clamp(x, int(bx0), int(std::ceil(bx1)) - 1);
            y = std::clamp(y, int(by0), int(std::ceil(by1)) - 1);
        } else if (wrap) {
            // Needs a box at least one texel wide and high, or the remainder would divide by zero;
            // the fills check this before they sample a tile. The second remainder handles
            // negative positions: with bx0 = 0 and w = 4, x = -1 gives -1, then 3.
            const int w = int(bx1 - bx0), h = int(by1 - by0);
            x = int(bx0) + ((x - int(bx0)) % w + w) % w;
            y = int(by0) + ((y - int(by0)) % h + h) % h;
        } else if (x < bx0 || y < by0 || x >= bx1 || y >= by1) {
            return F4{0, 0, 0, 0};
        }
        // The box may itself reach beyond the bitmap, so clamped and wrapped positions are checked
        // again before the row is read.
        if (x < 0 || y < 0 || x >= bitmap->width() || y >= bitmap->height())
            return F4{0, 0, 0, 0};
        F4 p;
        loadRow(*bitmap, y, x, 1, &p);
        return p;
    }

    F4 operator()(float u, float v) const
    {
        // Moves from pixel centres to texel indices. For u = 2.75, fx is 2.25, so texel 2 weighs
        // 0.75 and texel 3 weighs 0.25.
        const float fx = u - 0.5f, fy = v - 0.5f;
        const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
        const float ax = fx - x0, ay = fy - y0;
        // Exactly on a texel centre the other three weights are zero, so one texel load replaces
        // four.
        if (ax == 0 && ay == 0)
            return texel(x0, y0);
        const F4 a = texel(x0, y0), b = texel(x0 + 1, y0), c = texel(x0, y0 + 1), d = texel(x0 + 1, y0 + 1);
        const float w00 = (1 - ax) * (1 - ay), w10 = ax * (1 - ay), w01 = (1 - ax) * ay, w11 = ax * ay;
        return {a.r * w00 + b.r * w10 + c.r * w01 + d.r * w11, a.g * w00 + b.g * w10 + c.g * w01 + d.g * w11,
                a.b * w00 + b.b * w10 + c.b * w01 + d.b * w11, a.a * w00 + b.a * w10 + c.a * w01 + d.a * w11};
    }
};

// Bilinear sampling of premultiplied BGRA 8-bit pixels in integers, weights
// in 1/256 steps; texels outside [xmin, xmax] x [ymin, ymax] are transparent.
// The channels come out scaled by the opacity (16.16) and rounded; colour
// never exceeds alpha, as in the texels.
struct Sampler8 {
    const Bitmap* bitmap;
    // Inclusive on all four sides, unlike the half-open box of Sampler. They must lie within the
    // bitmap, because texel() tests nothing else before it forms a pointer.
    int xmin, ymin, xmax, ymax;

    const std::uint8_t* texel(int x, int y) const
    {
        // Returning a pointer to four zero bytes lets the blend below treat outside texels like
        // any others.
        static const std::uint8_t kClear[4] = {0, 0, 0, 0};
        if (x < xmin || y < ymin || x > xmax || y > ymax)
            return kClear;
        return bitmap->row(y) + 4 * x;
    }

    void operator()(float u, float v, std::uint32_t op16, std::uint32_t out[4]) const
    {
        const float fx = u - 0.5f, fy = v - 0.5f;
        const float flx = std::floor(fx), fly = std::floor(fy);
        const int x0 = int(flx), y0 = int(fly);
        // The weight can round up to 256, for example from a fraction of 0.999. The other weight
        // is then 0, so the unsigned subtraction does not wrap.
        const std::uint32_t wx = std::uint32_t((fx - flx) * 256.0f + 0.5f);
        const std::uint32_t wy = std::uint32_t((fy - fly) * 256.0f + 0.5f);
        const std::uint8_t *p00, *p10, *p01, *p11;
        // The upper tests are strict because the right and lower neighbours must be inside as
        // well. One row pointer and the stride then give all four texels.
        if (x0 >= xmin && x0 < xmax && y0 >= ymin && y0 < ymax) {
            p00 = bitmap->row(y0) + 4 * x0;
            p10 = p00 + 4;
            p01 = p00 + bitmap->stride();
            p11 = p01 + 4;
        } else {
            p00 = texel(x0, y0);
            p10 = texel(x0 + 1, y0);
            p01 = texel(x0, y0 + 1);
            p11 = texel(x0 + 1, y0 + 1);
        }
        for (int c = 0; c < 4; ++c) {
            // The sums fit 32 bits when op16 is at most 65536. A white channel gives top = 255 *
            // 256 = 65280 and value = 65280; times 65536 plus the rounding term this is
            // 4286578688, just under 2^32, and shifts down to 255.
            const std::uint32_t top = p00[c] * (256 - wx) + p10[c] * wx;
            const std::uint32_t bottom = p01[c] * (256 - wx) + p11[c] * wx;
            const std::uint32_t value = (top * (256 - wy) + bottom * wy) >> 8; // 8.8
            out[c] = (value * op16 + (1u << 23)) >> 24;
        }
    }
};

QTransform toQTransform(const Matrix3x2F& m)
{
    return QTransform(m._11, m._12, m._21, m._22, m._31, m._32);
}

QTransform toQTransform(const Matrix4x4F& m)
{
    // The drawn plane has z = 0 and the resulting z is not used, so the third row and column drop
    // out. The fourth column stays as the perspective divisor.
    return QTransform(m._11, m._12, m._14, m._21, m._22, m._24, m._41, m._42, m._44);
}

void boundsOf(const QTransform& t, const RectF& r, int* x0, int* y0, int* x1, int* y1, int w, int h)
{
    // The result is a bounding box in target pixels and is not clipped; w and h serve only the
    // case where the whole target is taken.
    const QPolygonF poly = t.map(QPolygonF(QRectF(r.left, r.top, r.width(), r.height())));
    // A corner behind the viewer (w <= 0) makes the box meaningless: use all.
    const bool behind = t.isAffine() ? false : [&]() {
        // This is the homogeneous divisor at each corner. It is linear over the rectangle, so if
        // all four corners are positive, every point inside is too.
        for (const QPointF& p : {QPointF(r.left, r.top), QPointF(r.right, r.top), QPointF(r.left, r.bottom), QPointF(r.right, r.bottom)})
            if (t.m13() * p.x() + t.m23() * p.y() + t.m33() <= 0)
                return true;
        return false;
    }();
    if (behind) {
        *x0 = 0; *y0 = 0; *x1 = w; *y1 = h;
        return;
    }
    // The extra pixel on each side leaves room for the soft edge that bilinear sampling spreads
    // beyond the shape. Callers still test each pixel, so a box that is too large costs time but
    // does not change the picture.
    const QRectF b = poly.boundingRect();
    *x0 = int(std::floor(b.left())) - 1;
    *y0 = int(std::floor(b.top())) - 1;
    *x1 = int(std::ceil(b.right())) + 1;
    *y1 = int(std::ceil(b.bottom())) + 1;
}

} // namespace

void DeviceContext::DrawImage(const EffectPtr& effect, PointF offset, const RectF* imageRect, Interpolation interpolation)
{
    if (!effect)
        return;
    // An evaluation that yields no bitmap draws nothing, as the overload below returns on it.
    DrawImage(effect->Evaluate(), offset, imageRect, interpolation);
}

void DeviceContext::DrawImage(const Surface& image, PointF offset, const RectF* imageRect, Interpolation)
{
    if (!target_ || !image.bitmap)
        return;
    const Bitmap& s = *image.bitmap;
    RectF r = imageRect ? *imageRect : RectF{0, 0, float(s.width()), float(s.height())};
    r.right = std::min(r.right, float(s.width()));
    r.bottom = std::min(r.bottom, float(s.height()));
    // The offset comes before the context's transform and is therefore scaled and turned with it:
    // an offset of 3 under a scale of 2 moves the image by 6 pixels.
    const Matrix3x2F m = Matrix3x2F::Translation(offset.x, offset.y) * transform_;
    // True for a pure whole-pixel shift with a whole-numbered source corner. Each target pixel
    // then matches exactly one source pixel, found by subtracting the shift.
    const bool integral = m._11 == 1 && m._12 == 0 && m._21 == 0 && m._22 == 1 && m._31 == std::floor(m._31)
        && m._32 == std::floor(m._32) && r.left == std::floor(r.left) && r.top == std::floor(r.top);
    if (integral) {
        // Straight row blending, no resampling.
        Bitmap& t = *target_;
        const int dx = int(m._31), dy = int(m._32);
        const int sx0 = int(r.left), sy0 = int(r.top), sx1 = int(std::ceil(r.right)), sy1 = int(std::ceil(r.bottom));
        // The range is in target columns, and the source column is x - dx. With dx = -3 and sx0 =
        // 0 it starts at target column 0, which reads source column 3.
        const int x0 = std::max(dx + sx0, 0), x1 = std::min(dx + sx1, t.width());
        const int y0 = std::max(dy + sy0, 0), y1 = std::min(dy + sy1, t.height());
        if (x0 >= x1 || y0 >= y1)
            return;
        const int n = x1 - x0;
        if (isPremultipliedBgra8(s) && isPremultipliedBgra8(t)) {
            parallelRows(y1 - y0, [&](int i) {
                const int y = y0 + i;
                std::uint8_t* d = t.row(y) + 4 * x0;
                // The target row is passed both as output and as backdrop, so the blend happens in
                // place.
                sourceOverRow8(d, s.row(y - dy) + 4 * (x0 - dx), d, n);
            });
            return;
        }
        if (drawsWide(s, t)) {
            parallelRows(y1 - y0, [&](int i) { sourceOverRowWide(s, x0 - dx, y0 + i - dy, t, x0, y0 + i, n); });
            return;
        }
        parallelRows(y1 - y0, [&](int i) {
            const int y = y0 + i;
            thread_local std::vector<F4> src, dst;
            src.resize(std::size_t(n));
            dst.resize(std::size_t(n));
            loadRow(s, y - dy, x0 - dx, n, src.data());
            loadRow(t, y, x0, n, dst.data());
            for (int k = 0; k < n; ++k) {
                const F4& a = src[std::size_t(k)];
                F4& d = dst[std::size_t(k)];
                const float inv = 1 - a.a;
                d = {a.r + d.r * inv, a.g + d.g * inv, a.b + d.b * inv, a.a + d.a * inv};
            }
            storeRow(t, y, x0, n, dst.data());
        });
        return;
    }
    Matrix4x4F identity;
    // The destination has the source's size and carries only the offset; DrawBitmap applies
    // transform_ itself, so it must not be folded in here as well.
    const RectF dst{offset.x + r.left, offset.y + r.top, offset.x + r.right, offset.y + r.bottom};
    const Matrix3x2F saved = transform_;
    DrawBitmap(image.bitmap, &dst, 1.0f, Interpolation::Linear, &r, &identity);
    transform_ = saved;
}

void DeviceContext::drawBitmap8(const Bitmap& bitmap, const RectF& src, const QTransform& total, const QTransform& inv,
                                float opacity, int x0, int y0, int x1, int y1)
{
    // DrawBitmap ensures what this relies on: both bitmaps are premultiplied BGRA with 8-bit
    // channels, the box is already cut to the target, and inv is the inverse of total.
    Bitmap& t = *target_;
    const std::uint32_t op16 = opacity16(opacity);
    if (op16 == 0)
        return;
    // Texels inside the source rectangle and the bitmap.
    const int sx0 = std::max(0, int(std::ceil(src.left))), sy0 = std::max(0, int(std::ceil(src.top)));
    // The last texel is inclusive, as Sampler8 expects: a right edge of 4.5 in a bitmap 10 wide
    // gives ceil 5, minus 1, so texel 4.
    const int sx1 = std::min(bitmap.width(), int(std::ceil(src.right))) - 1;
    const int sy1 = std::min(bitmap.height(), int(std::ceil(src.bottom))) - 1;
    if (sx0 > sx1 || sy0 > sy1)
        return;
    // The size limit keeps the casts of the shift to int within range.
    const bool integralShift = total.m11() == 1 && total.m12() == 0 && total.m13() == 0 && total.m21() == 0
        && total.m22() == 1 && total.m23() == 0 && total.m33() == 1 && total.dx() == std::floor(total.dx())
        && total.dy() == std::floor(total.dy()) && std::abs(total.dx()) < 1e9 && std::abs(total.dy()) < 1e9;
    if (integralShift) {
        // Every pixel centre falls on a texel centre: blend whole rows.
        const int dx = int(total.dx()), dy = int(total.dy());
        // Back to half-open ranges, hence sx1 + 1. Source texels 0 to 9 shifted by dx = -3 end
        // before target column 7, and column 0 reads texel 3.
        const int xa = std::max(x0, sx0 + dx), xb = std::min(x1, sx1 + 1 + dx);
        const int ya = std::max(y0, sy0 + dy), yb = std::min(y1, sy1 + 1 + dy);
        if (xa >= xb || ya >= yb)
            return;
        // Needs both conditions: with any transparency in the bitmap or the opacity, the target
        // would show through and a plain copy would be wrong.
        if (bitmap.IsKnownOpaque() && op16 >= 65536) {
            // Source-over of a full alpha is the source itself.
            parallelMemoryRows(yb - ya, [&](int i) {
                const int y = ya + i;
                std::memcpy(t.row(y) + 4 * xa, bitmap.row(y - dy) + 4 * (xa - dx), std::size_t(xb - xa) * 4);
            });
            return;
        }
        parallelRows(yb - ya, [&](int i) {
            const int y = ya + i;
            sourceOverRowOpacity8(t.row(y) + 4 * xa, bitmap.row(y - dy) + 4 * (xa - dx), xb - xa, op16);
        });
        return;
    }
    const Sampler8 sample{&bitmap, sx0, sy0, sx1, sy1};
    const double m11 = inv.m11(), m12 = inv.m12(), m13 = inv.m13(), m21 = inv.m21(), m22 = inv.m22(), m23 = inv.m23(),
                 m31 = inv.m31(), m32 = inv.m32(), m33 = inv.m33();
    // Without perspective the divisor stays 1, so the division per pixel can be left out.
    const bool affine = m13 == 0 && m23 == 0 && m33 == 1;
    parallelRows(y1 - y0, [&](int i) {
        const int y = y0 + i;
        // Each row starts from its own exact position, so rounding from the stepping does not
        // build up from row to row and rows do not depend on each other.
        const double py = y + 0.5, px = x0 + 0.5;
        // The mapping is linear along a row: step its numerators and divisor.
        double mu = m11 * px + m21 * py + m31, mv = m12 * px + m22 * py + m32, mw = m13 * px + m23 * py + m33;
        std::uint8_t* d = t.row(y) + 4 * x0;
        // All stepping sits in the loop header because the body leaves early with continue; a
        // skipped pixel must still advance the position and the output pointer.
        for (int x = x0; x < x1; ++x, mu += m11, mv += m12, mw += m13, d += 4) {
            float u, v;
            if (affine) {
                u = float(mu);
                v = float(mv);
            } else {
                // Points with a divisor of zero or less lie behind the viewer and have no place in
                // the source.
                if (mw <= 0)
                    continue;
                u = float(mu / mw);
                v = float(mv / mw);
            }
            // Written as a negated conjunction so that a NaN coordinate, which fails every
            // comparison, is skipped before it reaches the cast to int in the sampler.
            if (!(u >= src.left - 1 && v >= src.top - 1 && u <= src.right + 1 && v <= src.bottom + 1))
                continue;
            std::uint32_t s[4];
            sample(u, v, op16, s);
            if (s[3] == 0)
                continue;
            // The sample already includes the opacity, so its alpha alone decides how much of the
            // target stays. The cap at 255 keeps the sum inside a byte before the narrowing cast.
            const std::uint32_t keep = 255u - s[3];
            for (int c = 0; c < 4; ++c)
                d[c] = std::uint8_t(std::min(255u, s[c] + mulDiv255(d[c], keep)));
        }
    });
}

QRect DeviceContext::drawnBounds(const RectF& src, const RectF& dst, const Matrix4x4F* perspective, SizeU target,
                                 QTransform* total) const
{
    // An empty or reversed rectangle draws nothing, and total is left unset, so callers may use it
    // only when the result is not empty. For the placement below, source 10..20 onto destination
    // 100..140 gives scale 4 and shift 100 - 10 * 4 = 60, which takes 15 to 120.
    if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0)
        return {};
    // Source rectangle -> destination rectangle, then the perspective, then
    // the context's transform; every output pixel is mapped back.
    const QTransform place = QTransform::fromScale(dst.width() / src.width(), dst.height() / src.height())
        * QTransform::fromTranslate(dst.left - src.left * dst.width() / src.width(),
                                    dst.top - src.top * dst.height() / src.height());
    *total = place * (perspective ? toQTransform(*perspective) : QTransform()) * toQTransform(transform_);
    bool invertible = false;
    (void)total->inverted(&invertible);
    // DrawBitmap inverts the matrix again without a check and relies on a non-empty result to mean
    // that this is possible.
    if (!invertible)
        return {};
    const int w = int(target.width), h = int(target.height);
    int x0, y0, x1, y1;
    boundsOf(*total, src, &x0, &y0, &x1, &y1, w, h);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w);
    y1 = std::min(y1, h);
    if (x0 >= x1 || y0 >= y1)
        return {};
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

QRect DeviceContext::DrawBitmapBounds(SizeU bitmap, const RectF* destination, const RectF* source,
                                      const Matrix4x4F* perspective, SizeU target) const
{
    // The defaults here must match those in DrawBitmap, or the reported box would no longer cover
    // what is drawn. The box is an upper bound and may include pixels that stay unchanged.
    const RectF src = source ? *source : RectF{0, 0, float(bitmap.width), float(bitmap.height)};
    const RectF dst = destination ? *destination : RectF{0, 0, src.width(), src.height()};
    QTransform total;
    return drawnBounds(src, dst, perspective, target, &total);
}

void DeviceContext::DrawBitmap(const BitmapPtr& bitmap, const RectF* destination, float opacity, Interpolation,
                               const RectF* source, const Matrix4x4F* perspective)
{
    // The interpolation argument has no name and no effect; the float and 8-bit paths sample
    // bilinearly whatever is passed.
    if (!target_ || !bitmap)
        return;
    const RectF src = source ? *source : RectF{0, 0, float(bitmap->width()), float(bitmap->height())};
    const RectF dst = destination ? *destination : RectF{0, 0, src.width(), src.height()};
    QTransform total;
    const QRect drawn = drawnBounds(src, dst, perspective, SizeU{std::uint32_t(target_->width()),
                                                                std::uint32_t(target_->height())}, &total);
    if (drawn.isEmpty())
        return;
    const QTransform inv = total.inverted();
    // QRect's right and bottom are the last pixels inside, so one is added to get the half-open
    // ranges used by the loops.
    const int x0 = drawn.left(), y0 = drawn.top(), x1 = drawn.right() + 1, y1 = drawn.bottom() + 1;
    Bitmap& t = *target_;
    if (isPremultipliedBgra8(*bitmap) && isPremultipliedBgra8(t)) {
        drawBitmap8(*bitmap, src, total, inv, opacity, x0, y0, x1, y1);
        return;
    }
    if (drawsWide(*bitmap, t)) {
        drawBitmapWide(*bitmap, src, total, inv, opacity, t, x0, y0, x1, y1);
        return;
    }
    const Sampler sample{bitmap.get(), src.left, src.top, src.right, src.bottom, false};
    const double m11 = inv.m11(), m12 = inv.m12(), m13 = inv.m13(), m21 = inv.m21(), m22 = inv.m22(), m23 = inv.m23(),
                 m31 = inv.m31(), m32 = inv.m32(), m33 = inv.m33();
    paint(x0, y0, x1, y1, [&](int x, int y, F4& out) {
        const double px = x + 0.5, py = y + 0.5;
        const double w = m13 * px + m23 * py + m33;
        if (w <= 0)
            return false;
        const float u = float((m11 * px + m21 * py + m31) / w), v = float((m12 * px + m22 * py + m32) / w);
        // Bilinear sampling reaches half a texel past the edge, so a margin of one loses nothing.
        // With src.left = 0, u = -0.25 still takes a quarter of texel 0, while at u = -1 both
        // columns are outside.
        if (u < src.left - 1 || v < src.top - 1 || u > src.right + 1 || v > src.bottom + 1)
            return false;
        out = sample(u, v);
        out = {out.r * opacity, out.g * opacity, out.b * opacity, out.a * opacity};
        return out.a > 0;
    });
}

void DeviceContext::FillRectangle(const RectF& rect, const Brush& brush)
{
    if (!target_)
        return;
    const QTransform world = toQTransform(transform_);
    bool invertible = false;
    const QTransform inv = world.inverted(&invertible);
    if (!invertible)
        return;
    int x0, y0, x1, y1;
    boundsOf(world, rect, &x0, &y0, &x1, &y1, target_->width(), target_->height());
    const RectF tile = brush.sourceRect;
    // A tile under one texel cannot be wrapped. Such a brush also skips the integer and wide paths
    // below and is painted with its plain colour.
    const bool useImage = brush.image && tile.width() >= 1 && tile.height() >= 1;
    // A null mask means full coverage. Either helper returns true once it has dealt with the fill,
    // even if there was nothing to draw, and the float loop runs only when both decline.
    if ((useImage || !brush.image)
        && (fillOpacityMask8(nullptr, brush, rect, rect, x0, y0, x1, y1)
            || fillOpacityMaskWide(nullptr, brush, transform_, rect, rect, *target_, x0, y0, x1, y1)))
        return;
    const Sampler sample{brush.image.get(), tile.left, tile.top, tile.right, tile.bottom, true};
    const F4 solid{brush.color.r * brush.color.a * brush.opacity, brush.color.g * brush.color.a * brush.opacity,
                   brush.color.b * brush.color.a * brush.opacity, brush.color.a * brush.opacity};
    paint(x0, y0, x1, y1, [&](int x, int y, F4& out) {
        const QPointF p = inv.map(QPointF(x + 0.5, y + 0.5));
        // Coverage is decided by the pixel centre, without soft edges. A rectangle from 10 to 20
        // takes centres 10.5 to 19.5, ten pixels, and the half-open test keeps adjoining
        // rectangles from both painting a shared centre.
        if (p.x() < rect.left || p.y() < rect.top || p.x() >= rect.right || p.y() >= rect.bottom)
            return false;
        if (!useImage) {
            out = solid;
        } else {
            // The tile is sampled at the position in the brush's untransformed space, so the
            // pattern is anchored to that space and not to the rectangle's corner: with a tile of
            // 0..4, x = 5.5 reads texel 1.
            const F4 c = sample(float(p.x()), float(p.y()));
            out = {c.r * brush.opacity, c.g * brush.opacity, c.b * brush.opacity, c.a * brush.opacity};
        }
        return out.a > 0;
    });
}

// The masked layer's usual case in integers: a 1:1 mask, a whole-pixel
// translation, premultiplied BGRA 8-bit target and brush (or a solid one).
// Gives the float path's pixels within one level; false when it does not
// apply.
bool DeviceContext::fillOpacityMask8(const Bitmap* maskIn, const Brush& brush, const RectF& src, const RectF& dst,
                                     int x0, int y0, int x1, int y1)
{
    // Without a mask every pixel of dst is covered (a rectangle fill).
    const bool maskAlpha = !maskIn || maskIn->GetFormat() == DxgiFormat::A8_UNorm || isPremultipliedBgra8(*maskIn);
    if (!isPremultipliedBgra8(*target_) || !maskAlpha || (brush.image && !isPremultipliedBgra8(*brush.image)))
        return false;
    const std::optional<MaskedFillWalk> walk =
        MaskedFillWalk::Make(maskIn, brush, transform_, src, dst, *target_, x0, y0, x1, y1);
    // No walk means this path does not apply and the caller must try another; an empty walk means
    // the fill is finished with no pixel touched.
    if (!walk)
        return false;
    if (walk->empty())
        return true;
    const std::uint32_t op16 = opacity16(brush.opacity);
    std::uint8_t solid[4] = {0, 0, 0, 0};
    if (!brush.image) {
        const ColorF& c = brush.color;
        // Stored in the bitmap's byte order of blue, green, red, alpha. The brush opacity is left
        // out because the cover value below brings it in.
        solid[0] = to8(c.b * c.a), solid[1] = to8(c.g * c.a), solid[2] = to8(c.r * c.a), solid[3] = to8(c.a);
    }
    const bool a8 = maskIn && maskIn->GetFormat() == DxgiFormat::A8_UNorm;
    Bitmap& target = *target_;
    parallelRows(walk->y1 - walk->y0, [&](int i) {
        const int y = walk->y0 + i;
        std::uint8_t* out = target.row(y);
        walk->row(y, [&](int x, const std::uint8_t* mrow, int mx, const std::uint8_t* brow, int bx) {
            // An A8 mask has one byte per pixel; in a BGRA mask the alpha is the fourth byte.
            const std::uint32_t coverage = !mrow ? 255u : (a8 ? mrow[mx] : mrow[4 * mx + 3]);
            // Rounds to the nearest level: full coverage with op16 = 32768 gives (255 * 32768 +
            // 32768) >> 16 = 128, and with 65536 it stays 255.
            const std::uint32_t cover = (coverage * op16 + 32768u) >> 16;
            if (cover == 0)
                return;
            const std::uint8_t* b = brow ? brow + 4 * bx : solid;
            std::uint32_t sp[4];
            for (int c = 0; c < 4; ++c)
                sp[c] = mulDiv255(b[c], cover);
            const std::uint32_t inv = 255u - sp[3];
            std::uint8_t* d = out + 4 * x;
            for (int c = 0; c < 4; ++c)
                d[c] = std::uint8_t(std::min(255u, sp[c] + mulDiv255(d[c], inv)));
        });
    });
    return true;
}

void DeviceContext::FillOpacityMask(const BitmapPtr& mask, const Brush& brush, const RectF* destination, const RectF* source)
{
    if (!target_ || !mask)
        return;
    const RectF src = source ? *source : RectF{0, 0, float(mask->width()), float(mask->height())};
    const RectF dst = destination ? *destination : RectF{0, 0, src.width(), src.height()};
    // Besides skipping empty fills, this protects the divisions by the destination size further
    // down.
    if (dst.width() <= 0 || dst.height() <= 0 || src.width() <= 0 || src.height() <= 0)
        return;
    const QTransform world = toQTransform(transform_);
    bool invertible = false;
    const QTransform inv = world.inverted(&invertible);
    if (!invertible)
        return;
    int x0, y0, x1, y1;
    boundsOf(world, dst, &x0, &y0, &x1, &y1, target_->width(), target_->height());
    if (fillOpacityMask8(mask.get(), brush, src, dst, x0, y0, x1, y1)
        || fillOpacityMaskWide(mask.get(), brush, transform_, src, dst, *target_, x0, y0, x1, y1))
        return;
    // The mask repeats its edge texels, so a stretched mask keeps its coverage up to the border of
    // the destination instead of fading out there.
    const Sampler maskSample{mask.get(), src.left, src.top, src.right, src.bottom, false, true};
    const RectF tile = brush.sourceRect;
    const bool useImage = brush.image && tile.width() >= 1 && tile.height() >= 1;
    const Sampler brushSample{brush.image.get(), tile.left, tile.top, tile.right, tile.bottom, true};
    const float sx = src.width() / dst.width(), sy = src.height() / dst.height();
    // Unlike in FillRectangle, the opacity is not included, because it is already a factor of the
    // coverage; adding it here would apply it twice.
    const F4 solid{brush.color.r * brush.color.a, brush.color.g * brush.color.a, brush.color.b * brush.color.a, brush.color.a};
    paint(x0, y0, x1, y1, [&](int x, int y, F4& out) {
        const QPointF p = inv.map(QPointF(x + 0.5, y + 0.5));
        if (p.x() < dst.left || p.y() < dst.top || p.x() >= dst.right || p.y() >= dst.bottom)
            return false;
        // Carries the position from destination to mask: with a mask 10 wide on a destination 40
        // wide, sx is 0.25 and 20 units in reads u = 5.
        const float u = src.left + float(p.x() - dst.left) * sx, v = src.top + float(p.y() - dst.top) * sy;
        const float coverage = maskSample(u, v).a * brush.opacity;
        if (coverage <= 0)
            return false;
        // The brush is sampled at the destination position and not at u, v, so stretching the mask
        // does not stretch the pattern.
        const F4 c = useImage ? brushSample(float(p.x()), float(p.y())) : solid;
        out = {c.r * coverage, c.g * coverage, c.b * coverage, c.a * coverage};
        return out.a > 0;
    });
}

void DeviceContext::FillGeometry(const QPainterPath& path, const Brush& brush)
{
    if (!target_)
        return;
    QImage image = target_->image();
    if (image.isNull())
        return;
    // Declared after the image so that it is destroyed first; a QPainter must finish before its
    // paint device goes away.
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, antialias_ == AntialiasMode::PerPrimitive);
    p.setTransform(toQTransform(transform_));
    // QColor takes straight colour, so the channels are not multiplied by alpha here as they are
    // in the other fills; the opacity goes into the alpha alone.
    p.fillPath(path, QColor::fromRgbF(brush.color.r, brush.color.g, brush.color.b, brush.color.a * brush.opacity));
}

} // namespace gfx
