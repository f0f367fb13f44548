#include "gfx/ToneMapEffects.h"

namespace gfx {

CD2DTransformHybridSmooth::CD2DTransformHybridSmooth() : CustomEffect("HybridSmooth", {"Source", "Blurred"}, 4)
{
    setConstant(0, 40.0f);
}

HRESULT CD2DTransformHybridSmooth::SetRadius(float r)
{
    setConstant(0, std::fmax(1.0f, r));
    return S_OK;
}

HRESULT CD2DTransformHybridSmooth::SetLuminanceMode(std::int32_t mode)
{
    luminanceMode_ = mode;
    return S_OK;
}

RectL CD2DTransformHybridSmooth::MapOutputRectToInputRect(std::uint32_t input, const RectL& o) const
{
    if (input == 0)
        return o;
    const std::int32_t r = std::int32_t(std::ceil(GetRadius()));
    return {o.left - r, o.top - r, o.right + r, o.bottom + r};
}

// A cross filter between the level image I and its blurred copy B: I itself
// (weight 1) and the blurred values at the pixel and at radius r to its
// left, right, top and bottom are averaged, each blurred value weighted by
// exp(-d² / (2 x 0.07²)) with d the difference of its brightness (luma) from
// I's, so across an edge the far side counts little and the edge stays.
// Beyond the edges the blurred copy repeats its edge pixels.  The luminance kernel (HybridSmooth)
// gives I's colour scaled to the smoothed luma (alpha kept); the RGB kernel
// (HybridSmoothRGB) the weighted average of B itself, channel by channel.
Surface CD2DTransformHybridSmooth::Render(const std::vector<Surface>& in)
{
    const Bitmap& blurred = *in[1].bitmap;
    // The blurred copy's straight colour and luma once per pixel, and the
    // range weight from a table of d² (the weight is below 1e-4 past 0.3).
    // The table of pixels is the calling thread's, kept for the next level
    // and frame rather than cleared anew.
    struct Straight {
        float r, g, b, y, valid;
    };
    thread_local std::vector<Straight> store;
    std::vector<Straight>& bs = store; // the caller's, also in the row workers
    bs.resize(std::size_t(blurred.width()) * std::size_t(blurred.height()));
    parallelRows(blurred.height(), [&](int y) {
        thread_local std::vector<F4> row;
        const int w = blurred.width();
        row.resize(std::size_t(w));
        loadRow(blurred, y, 0, w, row.data());
        Straight* out = bs.data() + std::size_t(y) * std::size_t(w);
        for (int x = 0; x < w; ++x) {
            const F4 c = unpremultiply(row[std::size_t(x)]);
            out[x] = {c.r, c.g, c.b, luma(c.r, c.g, c.b), row[std::size_t(x)].a > 0 ? 1.0f : 0.0f};
        }
    });
    constexpr int kTable = 1024;
    constexpr float kMaxD2 = 0.09f;
    static const std::vector<float> weights = [] {
        std::vector<float> t(kTable + 1);
        for (int i = 0; i <= kTable; ++i)
            t[std::size_t(i)] = std::exp(-(float(i) / kTable * kMaxD2) * 100.0f);
        return t;
    }();
    const int r = int(std::ceil(GetRadius()));
    const bool lum = luminanceMode_ != 0;
    const int off[5][2] = {{0, 0}, {-r, 0}, {r, 0}, {0, -r}, {0, r}};
    const int bw = blurred.width(), bh = blurred.height();
    return mapPixels(in[0], [&](const F4& px, int x, int y) {
        const F4 c = unpremultiply(px);
        const float yi = luma(c.r, c.g, c.b);
        float sw = 1, acc[4] = {c.r, c.g, c.b, yi};
        for (const auto& o : off) {
            const int sx = std::clamp(x + o[0], 0, bw - 1), sy = std::clamp(y + o[1], 0, bh - 1);
            const Straight& b = bs[std::size_t(sy) * std::size_t(bw) + std::size_t(sx)];
            const float d2 = (b.y - yi) * (b.y - yi);
            if (d2 >= kMaxD2 || b.valid == 0)
                continue;
            const float w = weights[std::size_t(d2 * (kTable / kMaxD2))];
            sw += w;
            acc[0] += b.r * w, acc[1] += b.g * w, acc[2] += b.b * w, acc[3] += b.y * w;
        }
        if (lum) {
            const float ys = acc[3] / sw;
            if (yi <= 1e-4f)
                return premultiply(ys, ys, ys, px.a);
            const float k = ys / yi;
            return premultiply(c.r * k, c.g * k, c.b * k, px.a);
        }
        return premultiply(acc[0] / sw, acc[1] / sw, acc[2] / sw, px.a);
    });
}

CD2DEffectLocalToneMap::CD2DEffectLocalToneMap() : CustomEffect(kClassId, {"Source"}, 0)
{
    addProperty(Property{4,
                         [this](const void* d) {
                             float v;
                             std::memcpy(&v, d, 4);
                             radius_ = std::fmax(1.0f, v);
                             return S_OK;
                         },
                         [this](void* d) { std::memcpy(d, &radius_, 4); }});
    addProperty(Property{4,
                         [this](const void* d) {
                             std::memcpy(&luminanceMode_, d, 4);
                             return S_OK;
                         },
                         [this](void* d) { std::memcpy(d, &luminanceMode_, 4); }});
    addProperty(Property{4,
                         [this](const void* d) {
                             std::uint32_t v;
                             std::memcpy(&v, d, 4);
                             if (v < 1)
                                 return E_INVALIDARG;
                             levels_ = v;
                             return S_OK;
                         },
                         [this](void* d) { std::memcpy(d, &levels_, 4); }});
}

void CD2DEffectLocalToneMap::BuildGraph()
{
    if (built_ && builtRadius_ == radius_ && builtMode_ == luminanceMode_ && builtLevels_ == levels_)
        return;
    // A rebuild starts from an empty graph: nothing of the earlier build stays.
    transforms_.clear();
    blurs_.clear();
    borders_.clear();
    deviations_.clear();
    const float r = radius_;
    scale_ = r > 100 ? 100 / r : 1.0f;
    const float rw = r > 100 ? r * scale_ : r;
    down_ = CreateScaleEffect();
    up_ = CreateScaleEffect();
    for (const EffectPtr& s : {down_, up_})
        s->SetValue(SCALE_PROP_INTERPOLATION_MODE, std::uint32_t(Interpolation::HighQualityCubic));
    const float ds[2] = {scale_, scale_};
    down_->SetValue(SCALE_PROP_SCALE, ds, 8);
    float g = rw * std::pow(2.5f, -float(levels_ - 1));
    EffectPtr previous = down_;
    for (std::uint32_t i = 0; i < levels_; ++i) {
        EffectPtr blur = CreateGaussianBlurEffect();
        blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, g * 0.25f);
        blur->SetValue(GAUSSIANBLUR_PROP_BORDER_MODE, BORDER_MODE_HARD);
        blur->SetValue(GAUSSIANBLUR_PROP_OPTIMIZATION, std::uint32_t(2));
        blur->SetInputEffect(0, previous);
        EffectPtr border = CreateBorderEffect();
        border->SetValue(0, std::uint32_t(0));
        border->SetValue(1, std::uint32_t(0));
        border->SetInputEffect(0, blur);
        auto level = std::make_shared<CD2DTransformHybridSmooth>();
        level->SetRadius(g);
        level->SetLuminanceMode(luminanceMode_);
        level->SetInputEffect(0, previous);
        level->SetInputEffect(1, border);
        transforms_.push_back(level);
        blurs_.push_back(blur);
        borders_.push_back(border);
        deviations_.push_back(g * 0.25f);
        previous = level;
        g *= 2.5f;
    }
    up_->SetInputEffect(0, previous);
    built_ = true;
    builtRadius_ = radius_;
    builtMode_ = luminanceMode_;
    builtLevels_ = levels_;
    ++builds_;
}

std::vector<float> CD2DEffectLocalToneMap::GetLevelRadii() const
{
    std::vector<float> r;
    for (const auto& t : transforms_)
        r.push_back(t->GetRadius());
    return r;
}

Surface CD2DEffectLocalToneMap::Render(const std::vector<Surface>& in)
{
    BuildGraph();
    // The nodes run stage by stage, each once: a level's image feeds both
    // its blur and its own input 0, and pulling it twice would run every
    // earlier level again.
    Surface current = in[0];
    if (scale_ != 1) {
        down_->SetInput(0, in[0].bitmap);
        current = down_->Evaluate();
    }
    for (std::size_t i = 0; i < transforms_.size() && current.bitmap; ++i) {
        blurs_[i]->SetInput(0, current.bitmap);
        const Surface blurred = blurs_[i]->Evaluate();
        borders_[i]->SetInput(0, blurred.bitmap);
        transforms_[i]->SetInput(0, current.bitmap);
        current = blurred.bitmap ? transforms_[i]->Evaluate() : Surface{};
    }
    Surface out = current;
    if (current.bitmap && scale_ != 1) {
        // Back to exactly the input's size, whatever the rounding of the
        // reduced one.
        const int w = in[0].bitmap->width(), h = in[0].bitmap->height();
        const float us[2] = {float(double(w) / current.bitmap->width()), float(double(h) / current.bitmap->height())};
        up_->SetValue(SCALE_PROP_SCALE, us, 8);
        up_->SetInput(0, current.bitmap);
        out = up_->Evaluate();
    }
    for (std::size_t i = 0; i < transforms_.size(); ++i) {
        blurs_[i]->SetInput(0, nullptr);
        borders_[i]->SetInput(0, nullptr);
        transforms_[i]->SetInput(0, nullptr);
    }
    down_->SetInput(0, nullptr);
    up_->SetInput(0, nullptr);
    out.clampEdges = false;
    return out;
}

CD2DEffectLCE::CD2DEffectLCE() : CustomEffect(kClassId, {"Source"}, 36)
{
    addFractions(2);
    for (std::uint32_t i = 0; i < 5; ++i)
        addClamped(8 + 4 * i, -1, 1, 0);
    addVector2At(28, 1000, 1000);
    toneMap_ = std::make_shared<CD2DEffectLocalToneMap>();
}

HRESULT CD2DEffectLCE::Register(Factory& factory)
{
    const HRESULT hr = CD2DEffectLocalToneMap::Register(factory);
    if (!Succeeded(hr))
        return hr;
    return RegisterCustomEffect<CD2DEffectLCE>(factory);
}

float CD2DEffectLCE::Curve(float x, float y, float b, float d)
{
    float a = x + (1 - std::sqrt(y)) * b * 4 * (1 - (1 - x) * (1 - x) - x);
    a = a + y * y * d * 3 * (a * a - a);
    return std::isnan(a) || a < 0 ? 0.0f : (a > 1 ? 1.0f : a);
}

void CD2DEffectLCE::Prepare()
{
    const float w = constant(28), h = constant(32);
    toneMap_->SetValue(0, std::sqrt(w * w + h * h) * 0.05f);
    const float b = constant(0), d = constant(4);
    if (curveFor_[0] == b && curveFor_[1] == d && GetResourceTexture(2))
        return;
    std::vector<float> values(256 * 16);
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 256; ++j)
            values[std::size_t(i) * 256 + std::size_t(j)] = Curve(float(j) * (1.0f / 255), float(i) * (1.0f / 15), b, d);
    SetResourceTexture(2, ResourceTexture::Create(SizeU{256, 16}, 1, values.data()));
    curveFor_[0] = b;
    curveFor_[1] = d;
}

// Brightness is the straight luma of the pixel (x) and of its local tone
// map (y); the curve gives the new brightness, and the colour is scaled to
// it (black lifted as grey), alpha kept.
Surface CD2DEffectLCE::Render(const std::vector<Surface>& in)
{
    Prepare();
    toneMap_->SetInput(0, in[0].bitmap);
    const Surface local = toneMap_->Evaluate();
    toneMap_->SetInput(0, nullptr);
    const ResourceTexturePtr curve = GetResourceTexture(2);
    if (!local.bitmap || !curve)
        return {};
    const Plane l = toPlane(local);
    return mapPixels(in[0], [&](const F4& px, int x, int y) {
        if (px.a <= 0)
            return px;
        const F4 c = unpremultiply(px);
        const F4 ls = unpremultiply(l.at(x, y));
        const float yx = luma(c.r, c.g, c.b), yl = luma(ls.r, ls.g, ls.b);
        // Texel centres: column j at (j + 0.5) / 256 holds x = j / 255.
        const float u = (yx * 255 + 0.5f) / 256, v = (yl * 15 + 0.5f) / 16;
        const float target = curve->SampleScalar(u, v);
        if (yx <= 1e-4f)
            return premultiply(target, target, target, px.a);
        const float k = target / yx;
        return premultiply(c.r * k, c.g * k, c.b * k, px.a);
    });
}

} // namespace gfx
