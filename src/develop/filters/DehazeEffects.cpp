#include "develop/filters/DehazeEffects.h"

#include "gfx/Pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace develop {

using gfx::E_INVALIDARG;
using gfx::F4;
using gfx::HRESULT;
using gfx::RectL;
using gfx::S_OK;
using gfx::Surface;

namespace {

// Straight colour of a row's pixel, or transparent black.
inline F4 straightAt(const std::vector<F4>& row, int x)
{
    return gfx::unpremultiply(row[std::size_t(std::clamp(x, 0, int(row.size()) - 1))]);
}

// One row of a surface, its rows and columns clamped to the surface: the
// inputs of a kernel may differ from its output by a rounding of a scale.
void loadClampedRow(const gfx::Bitmap& b, int y, int width, std::vector<F4>& row)
{
    row.resize(std::size_t(b.width()));
    gfx::loadRow(b, std::clamp(y, 0, b.height() - 1), 0, b.width(), row.data());
    if (b.width() < width)
        row.resize(std::size_t(width), row.back());
}

std::int32_t floorToInt32(float v)
{
    const float f = std::floor(v);
    if (!(f >= -2147483648.0f && f < 2147483648.0f))
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(f);
}

std::int32_t ceilToInt32(float v)
{
    const float c = std::ceil(v);
    if (!(c >= -2147483648.0f && c < 2147483648.0f))
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(c);
}

HRESULT dehazeEffectsReadFloat(const void* d, float* out)
{
    std::memcpy(out, d, 4);
    return S_OK;
}

} // namespace

// ---- clarity transform ----

CD2DTransformDehazeClarity::CD2DTransformDehazeClarity()
    : CustomEffect("DehazeClarityTransform", {"Source", "Blurred", "AmountMask"}, 8)
{
    setConstant(0, 8.0f);
    setConstant(4, 0.0f);
}

void CD2DTransformDehazeClarity::SetRadius(float r)
{
    setConstant(0, std::fmax(1.0f, r));
}

void CD2DTransformDehazeClarity::SetAmount(float a)
{
    setConstant(4, a);
}

HRESULT CD2DTransformDehazeClarity::MapOutputRectToInputRects(const RectL& o, RectL* inputs, std::uint32_t count) const
{
    if (count != 3 || !inputs)
        return E_INVALIDARG;
    const float r = GetRadius();
    inputs[0] = o;
    inputs[2] = o;
    inputs[1] = RectL{floorToInt32(float(o.left) - r), floorToInt32(float(o.top) - r),
                      ceilToInt32(float(o.right) + r), ceilToInt32(float(o.bottom) + r)};
    return S_OK;
}

HRESULT CD2DTransformDehazeClarity::MapInputRectsToOutputRect(const RectL* inputs, std::uint32_t count,
                                                               RectL* output, RectL* opaque)
{
    if (count != 3 || !inputs || !output || !opaque)
        return E_INVALIDARG;
    *output = inputs[0];
    outputRect_ = inputs[0];
    *opaque = RectL{};
    return S_OK;
}

// Clarity, per level: the detail is the brightness of the source less that
// of its blur.  Large differences are edges rather than texture, so the
// detail passes a soft limit d / (1 + |d| / 0.1) (near d for texture, never
// above 0.1 in size) before it is added back, twice the amount times the
// mask's brightness, to all three channels alike (hue and saturation stay).
// The mask is the scene's low-frequency light: the bright, hazy parts, where
// the haze flattened detail most, get the most back.  Alpha is the source's.
F4 CD2DTransformDehazeClarity::Combine(const F4& s, const F4& b, const F4& m, float amount)
{
    constexpr float kGain = 2.0f;
    constexpr float kLimit = 0.1f;
    const float weight = m.a > 0 ? amount * gfx::luma(m.r, m.g, m.b) : 0.0f;
    if (!(weight != 0.0f) || b.a <= 0)
        return s;
    const float d = gfx::luma(s.r, s.g, s.b) - gfx::luma(b.r, b.g, b.b);
    const float add = kGain * weight * d / (1.0f + std::fabs(d) / kLimit);
    return F4{gfx::clamp01(s.r + add), gfx::clamp01(s.g + add), gfx::clamp01(s.b + add), s.a};
}

Surface CD2DTransformDehazeClarity::Render(const std::vector<Surface>& in)
{
    const gfx::Bitmap& src = *in[0].bitmap;
    const gfx::Bitmap& blur = *in[1].bitmap;
    const gfx::Bitmap& mask = *in[2].bitmap;
    gfx::BitmapPtr out = outputLike(in[0]);
    if (!out)
        return {};
    const float amount = GetAmount();
    const int w = src.width();
    gfx::parallelRows(src.height(), [&](int y) {
        thread_local std::vector<F4> s, b, m;
        s.resize(std::size_t(w));
        gfx::loadRow(src, y, 0, w, s.data());
        loadClampedRow(blur, y, w, b);
        loadClampedRow(mask, y, w, m);
        for (int x = 0; x < w; ++x) {
            const F4 p = s[std::size_t(x)];
            if (p.a <= 0)
                continue;
            const F4 c = Combine(gfx::unpremultiply(p), straightAt(b, x), straightAt(m, x), amount);
            s[std::size_t(x)] = gfx::premultiply(c.r, c.g, c.b, p.a);
        }
        gfx::storeRow(*out, y, 0, w, s.data());
    });
    return {out, false};
}

// ---- clarity effect ----

CD2DEffectDehazeClarity::CD2DEffectDehazeClarity() : CustomEffect(kClassId, {"Source", "AmountMask"}, 0)
{
    addProperty(Property{4, [this](const void* d) { return dehazeEffectsReadFloat(d, &amount_); },
                         [this](void* d) { std::memcpy(d, &amount_, 4); }});
    addProperty(Property{4,
                         [this](const void* d) {
                             float v;
                             dehazeEffectsReadFloat(d, &v);
                             radius_ = std::fmax(1.0f, v);
                             return S_OK;
                         },
                         [this](void* d) { std::memcpy(d, &radius_, 4); }});
    addProperty(Property{4,
                         [this](const void* d) {
                             std::uint32_t v;
                             std::memcpy(&v, d, 4);
                             if (v == 0)
                                 return E_INVALIDARG;
                             levels_ = v;
                             return S_OK;
                         },
                         [this](void* d) { std::memcpy(d, &levels_, 4); }});
}

HRESULT CD2DEffectDehazeClarity::Register(gfx::Factory& factory)
{
    return gfx::RegisterCustomEffect<CD2DEffectDehazeClarity>(factory);
}

HRESULT CD2DEffectDehazeClarity::SetGraph()
{
    blurs_.clear();
    transforms_.clear();
    deviations_.clear();
    const std::uint32_t n = levels_;
    if (n == 0)
        return S_OK;
    // The levels below the last 32 would have radii under R / 2.5^31 and add
    // nothing but time; a damaged count keeps only those 32.
    const std::uint32_t count = n == 1 ? 1u : std::min(n - 1, 32u);
    float x = std::pow(2.5f, -float(n - 1)) * radius_;
    if (n >= 2)
        x *= 2.5f;
    if (n - 1 > 32)
        x = radius_ * std::pow(2.5f, -float(count - 1));
    for (std::uint32_t i = 0; i < count; ++i) {
        gfx::EffectPtr blur = gfx::CreateGaussianBlurEffect();
        if (!blur)
            return gfx::E_OUTOFMEMORY;
        blur->SetValue(gfx::GAUSSIANBLUR_PROP_STANDARD_DEVIATION, x * 0.25f);
        blur->SetValue(gfx::GAUSSIANBLUR_PROP_OPTIMIZATION, std::uint32_t(0));
        blur->SetValue(gfx::GAUSSIANBLUR_PROP_BORDER_MODE, gfx::BORDER_MODE_HARD);
        auto level = std::make_shared<CD2DTransformDehazeClarity>();
        level->SetRadius(x);
        level->SetAmount(amount_);
        blurs_.push_back(blur);
        transforms_.push_back(level);
        deviations_.push_back(x * 0.25f);
        x *= 2.5f;
    }
    return S_OK;
}

std::vector<float> CD2DEffectDehazeClarity::GetLevelRadii() const
{
    std::vector<float> r;
    for (const auto& t : transforms_)
        r.push_back(t->GetRadius());
    return r;
}

Surface CD2DEffectDehazeClarity::Render(const std::vector<Surface>& in)
{
    if (SetGraph() != S_OK)
        return {};
    // Level by level, each node once: a level's image feeds both its blur
    // and its transform.
    Surface current{in[0].bitmap, false};
    for (std::size_t i = 0; i < transforms_.size() && current.bitmap; ++i) {
        if (!ReportStage(double(i) / double(transforms_.size())))
            return {};
        blurs_[i]->SetInput(0, current.bitmap);
        const Surface blurred = blurs_[i]->Evaluate();
        blurs_[i]->SetInput(0, nullptr);
        if (!blurred.bitmap)
            return {};
        transforms_[i]->SetInput(0, current.bitmap);
        transforms_[i]->SetInput(1, blurred.bitmap);
        transforms_[i]->SetInput(2, in[1].bitmap);
        current = transforms_[i]->Evaluate();
        for (int k = 0; k < 3; ++k)
            transforms_[i]->SetInput(k, nullptr);
    }
    if (!ReportStage(1.0))
        return {};
    return current;
}

// ---- dehaze effect ----

CD2DEffectDehaze::CD2DEffectDehaze() : CustomEffect(kClassId, {"Source"}, 4)
{
    addClamped(0, 0.0f, 1.0f, 0.0f);
    addProperty(Property{8,
                         [this](const void* d) {
                             std::memcpy(imageSize_, d, 8);
                             return S_OK;
                         },
                         [this](void* d) { std::memcpy(d, imageSize_, 8); }});
    addProperty(Property{4,
                         [this](const void* d) {
                             std::memcpy(&quality_, d, 4);
                             return S_OK;
                         },
                         [this](void* d) { std::memcpy(d, &quality_, 4); }});
    addProperty(Property{4,
                         [this](const void* d) {
                             float v;
                             dehazeEffectsReadFloat(d, &v);
                             haze_ = std::isnan(v) || v < 0 ? 0.0f : std::fmin(v, 1.0f);
                             return S_OK;
                         },
                         [this](void* d) { std::memcpy(d, &haze_, 4); }});
}

HRESULT CD2DEffectDehaze::Register(gfx::Factory& factory)
{
    HRESULT hr = gfx::RegisterCustomEffect<CD2DEffectDehaze>(factory);
    if (hr == S_OK)
        hr = gfx::CD2DEffectLocalToneMap::Register(factory);
    if (hr == S_OK)
        hr = CD2DEffectDehazeClarity::Register(factory);
    return hr;
}

HRESULT CD2DEffectDehaze::SetGraph()
{
    toneMap_.reset();
    clarity_.reset();
    shrinkEffect_.reset();
    enlargeEffect_.reset();
    const float w = imageSize_[0], h = imageSize_[1];
    const float diagonal = std::sqrt(w * w + h * h);
    // Past the registration's maximum a stored level would ask for an
    // unbounded chain; it is read as the highest quality.
    const std::uint32_t quality = std::min(quality_, 2u);
    const std::uint32_t levels = quality + 2;
    toneMap_ = std::make_shared<gfx::CD2DEffectLocalToneMap>();
    // As the graph's own properties these may be refused (a damaged size);
    // the tone map then keeps its defaults.
    toneMap_->SetValue(0, diagonal * 0.0125f * float(levels));
    toneMap_->SetValue(1, std::int32_t(0));
    toneMap_->SetValue(2, levels);
    shrink_[0] = 6.0f / w;
    shrink_[1] = 6.0f / h;
    enlarge_[0] = w / 6.0f;
    enlarge_[1] = h / 6.0f;
    shrinkEffect_ = gfx::CreateScaleEffect();
    enlargeEffect_ = gfx::CreateScaleEffect();
    if (!shrinkEffect_ || !enlargeEffect_)
        return gfx::E_OUTOFMEMORY;
    // The shrink averages every source pixel into its cell (the widened
    // cubic); the plain linear taps of a 1000-fold reduction would sample
    // a handful of pixels and make the light estimate noise.
    shrinkEffect_->SetValue(gfx::SCALE_PROP_SCALE, shrink_, 8);
    shrinkEffect_->SetValue(gfx::SCALE_PROP_INTERPOLATION_MODE, std::uint32_t(gfx::Interpolation::HighQualityCubic));
    shrinkEffect_->SetValue(3, gfx::BORDER_MODE_HARD);
    enlargeEffect_->SetValue(gfx::SCALE_PROP_SCALE, enlarge_, 8);
    enlargeEffect_->SetValue(gfx::SCALE_PROP_INTERPOLATION_MODE, std::uint32_t(gfx::Interpolation::Linear));
    enlargeEffect_->SetValue(3, gfx::BORDER_MODE_HARD);
    if (quality > 0) {
        clarity_ = std::make_shared<CD2DEffectDehazeClarity>();
        HRESULT hr = clarity_->SetValue(CD2DEffectDehazeClarity::kPropAmount, GetAmount() * 0.5f);
        if (hr == S_OK)
            hr = clarity_->SetValue(CD2DEffectDehazeClarity::kPropRadius, diagonal * 0.00125f * float(levels));
        if (hr == S_OK)
            hr = clarity_->SetValue(CD2DEffectDehazeClarity::kPropMultiscaleLevels, levels);
        if (hr != S_OK)
            return hr;
    }
    ++builds_;
    return S_OK;
}

// Dehaze by the dark-channel prior.  In a haze-free picture most small
// regions have some channel near black, so the haze model I = J t + A (1 - t)
// gives, for the darkest channel of I / A, about 1 - t.  A (the atmospheric
// light) is the brightest cell of the 6 x 6 light estimate.  The darkest
// channel is read from the local tone map rather than from the pixel: the
// tone map is the edge-keeping smooth the graph already makes, so the
// transmission follows edges without a guided filter of its own.  Then
// t = max(1 - 0.95 dark, 0.1) (a little haze kept, as the eye expects, and
// no division blow-up in dense haze), J = (I - A) / t + A, and the amount
// blends from I to J.  Haze adds the model the other way round with a
// uniform transmission 1 - 0.6 haze, toward a grey of 0.9 with a quarter of A's tint.
// Alpha is the source's.
F4 CD2DEffectDehaze::Recover(const F4& i, const F4& tm, const F4& light, float amount, float haze)
{
    constexpr float kKeep = 0.95f;
    constexpr float kMinTransmission = 0.1f;
    constexpr float kHazeDepth = 0.6f;
    constexpr float kHazeBrightness = 0.9f;
    F4 out = i;
    if (amount > 0) {
        const float ar = std::fmax(light.r, 1e-3f), ag = std::fmax(light.g, 1e-3f), ab = std::fmax(light.b, 1e-3f);
        const float dark = gfx::clamp01(std::fmin(tm.r / ar, std::fmin(tm.g / ag, tm.b / ab)));
        const float t = std::fmax(1.0f - kKeep * dark, kMinTransmission);
        const float jr = (i.r - light.r) / t + light.r;
        const float jg = (i.g - light.g) / t + light.g;
        const float jb = (i.b - light.b) / t + light.b;
        out.r = gfx::clamp01(i.r + amount * (jr - i.r));
        out.g = gfx::clamp01(i.g + amount * (jg - i.g));
        out.b = gfx::clamp01(i.b + amount * (jb - i.b));
    }
    if (haze > 0) {
        // Added haze is a light grey with a quarter of the light's tint: a
        // clear picture's brightest cell may be dark or strongly coloured.
        const float top = std::fmax(light.r, std::fmax(light.g, light.b));
        auto tint = [&](float c) { return kHazeBrightness * (0.75f + 0.25f * (top > 1e-3f ? c / top : 1.0f)); };
        const F4 h{tint(light.r), tint(light.g), tint(light.b), 1};
        const float t = 1.0f - kHazeDepth * haze;
        out.r = out.r * t + h.r * (1 - t);
        out.g = out.g * t + h.g * (1 - t);
        out.b = out.b * t + h.b * (1 - t);
    }
    return out;
}

Surface CD2DEffectDehaze::Render(const std::vector<Surface>& in)
{
    if (SetGraph() != S_OK)
        return {};
    const gfx::BitmapPtr& source = in[0].bitmap;
    if (!ReportStage(0.0))
        return {};
    toneMap_->SetInput(0, source);
    const Surface toneMap = toneMap_->Evaluate();
    toneMap_->SetInput(0, nullptr);
    if (!toneMap.bitmap || !ReportStage(0.45))
        return {};
    shrinkEffect_->SetInput(0, source);
    const Surface cells = shrinkEffect_->Evaluate();
    shrinkEffect_->SetInput(0, nullptr);
    if (!cells.bitmap)
        return {};
    enlargeEffect_->SetInput(0, cells.bitmap);
    const Surface estimate = enlargeEffect_->Evaluate();
    enlargeEffect_->SetInput(0, nullptr);
    if (!estimate.bitmap || !ReportStage(0.55))
        return {};

    // The brightest cell (by luma; the first of equals, so the same on any
    // run), white when every cell is transparent.
    {
        const gfx::Bitmap& c = *cells.bitmap;
        std::vector<F4> row(std::size_t(c.width()));
        float best = -1.0f;
        light_ = F4{1, 1, 1, 1};
        for (int y = 0; y < c.height(); ++y) {
            gfx::loadRow(c, y, 0, c.width(), row.data());
            for (const F4& p : row) {
                if (p.a <= 0)
                    continue;
                const F4 s = gfx::unpremultiply(p);
                const float l = gfx::luma(s.r, s.g, s.b);
                if (l > best) {
                    best = l;
                    light_ = F4{s.r, s.g, s.b, 1};
                }
            }
        }
    }

    gfx::BitmapPtr out = outputLike(in[0]);
    if (!out)
        return {};
    const gfx::Bitmap& src = *source;
    const gfx::Bitmap& tm = *toneMap.bitmap;
    const float amount = GetAmount(), haze = haze_;
    const F4 light = light_;
    const int w = src.width();
    gfx::parallelRows(src.height(), [&](int y) {
        thread_local std::vector<F4> s, t;
        s.resize(std::size_t(w));
        gfx::loadRow(src, y, 0, w, s.data());
        loadClampedRow(tm, y, w, t);
        for (int x = 0; x < w; ++x) {
            const F4 p = s[std::size_t(x)];
            if (p.a <= 0)
                continue;
            const F4 c = Recover(gfx::unpremultiply(p), straightAt(t, x), light, amount, haze);
            s[std::size_t(x)] = gfx::premultiply(c.r, c.g, c.b, p.a);
        }
        gfx::storeRow(*out, y, 0, w, s.data());
    });
    Surface result{out, false};
    if (!ReportStage(0.75))
        return {};
    if (clarity_) {
        clarity_->SetStageCallback([this](double f) { return ReportStage(0.75 + 0.25 * f); });
        clarity_->SetInput(0, out);
        clarity_->SetInput(1, estimate.bitmap);
        result = clarity_->Evaluate();
        clarity_->SetInput(0, nullptr);
        clarity_->SetInput(1, nullptr);
        clarity_->SetStageCallback(nullptr);
    }
    return result;
}

} // namespace develop
