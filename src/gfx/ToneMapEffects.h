#pragma once

#include "gfx/CustomEffect.h"

namespace gfx {

// The tone-map kernels take eight pixels at a time where the processor has
// the instructions for it, else one at a time; both give the same bytes.
// The program never chooses: only the tests switch the wide ones off, to
// hold the two to the same bytes on a processor that has both.
void SetToneMapWideKernelsForTesting(bool on);

struct RectL {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const RectL&) const = default;
};

// One level of the local tone map: input 0 the level's image, input 1 its
// blurred copy (edges clamped), read up to ceil(radius) pixels around each
// output pixel.  Radius (at least 1) is its 4-byte constant; the luminance
// mode (non-zero, the default) smooths brightness only, mode 0 each channel.
class CD2DTransformHybridSmooth : public CustomEffect {
public:
    CD2DTransformHybridSmooth();
    HRESULT SetRadius(float r);
    HRESULT SetLuminanceMode(std::int32_t mode);
    float GetRadius() const { return constant(0); }
    std::int32_t GetLuminanceMode() const { return luminanceMode_; }
    // Input 1's region for an output rectangle: grown by ceil(radius).
    RectL MapOutputRectToInputRect(std::uint32_t input, const RectL& output) const;

protected:
    Surface Render(const std::vector<Surface>& in) override;

private:
    std::int32_t luminanceMode_ = 1;
};

// The edge-preserving smooth: scale by s = 100 / R when R > 100, then L
// levels of hybrid smoothing with radii R' 2.5^-(L-1), ... R' (each fed by
// the level before and a Gaussian of deviation radius / 4 of it), then scale
// back.  Properties: 0 Radius (at least 1; NaN gives 1), 1 LuminanceMode
// (4 bytes unchanged), 2 MultiscaleLevels (at least 1, else refused).  The
// graph is built once and again only when a property it depends on changes.
class CD2DEffectLocalToneMap : public CustomEffect {
public:
    static constexpr const char* kClassId = "LocalToneMap";
    CD2DEffectLocalToneMap();
    static HRESULT Register(Factory& factory) { return RegisterCustomEffect<CD2DEffectLocalToneMap>(factory); }

    float GetRadius() const { return radius_; }
    // The graph for the current properties (built here when needed).
    void BuildGraph();
    float GetDownScale() const { return scale_; }
    std::vector<float> GetLevelRadii() const;
    std::vector<float> GetLevelBlurDeviations() const { return deviations_; }
    int GetBuildCount() const { return builds_; }

    // A row of the result, handed over as soon as it is stored (on the
    // worker that stored it, rows in any order).
    using RowDone = std::function<void(int y, const Bitmap& result)>;
    // The tone map of input, each finished row also given to eachRow when
    // set, so that a caller's own pass over the rows needs no loop of its
    // own.
    Surface RenderRows(const BitmapPtr& input, const RowDone& eachRow);

protected:
    Surface Render(const std::vector<Surface>& in) override;

private:
    float radius_ = 64.0f;
    std::int32_t luminanceMode_ = 1;
    std::uint32_t levels_ = 4;
    // The graph and the properties it was built for.
    bool built_ = false;
    float builtRadius_ = 0;
    std::int32_t builtMode_ = 0;
    std::uint32_t builtLevels_ = 0;
    float scale_ = 1;
    EffectPtr down_, up_;
    std::vector<std::shared_ptr<CD2DTransformHybridSmooth>> transforms_;
    std::vector<EffectPtr> blurs_, borders_;
    std::vector<float> deviations_;
    int builds_ = 0;
};

// Lighting correction: the source and its local tone map (radius a
// twentieth of the ImageSize diagonal) combined through a 256 x 16 curve
// texture (resource texture 2) of the pixel's brightness (x) and the local
// brightness (y).  Properties: 0 Brightening, 1 Darkening (0..1),
// 2..6 EqualizerValue0..4 (-1..1, stored only), 7 ImageSize (8 bytes).
class CD2DEffectLCE : public CustomEffect {
public:
    static constexpr const char* kClassId = "LCE";
    CD2DEffectLCE();
    static HRESULT Register(Factory& factory);

    // The curve's value, in float in the stated order.
    static float Curve(float x, float y, float brightening, float darkening);
    std::shared_ptr<CD2DEffectLocalToneMap> GetToneMap() const { return toneMap_; }
    // Brings the inner tone map's radius and the curve texture up to date.
    void Prepare();

protected:
    Surface Render(const std::vector<Surface>& in) override;

private:
    std::shared_ptr<CD2DEffectLocalToneMap> toneMap_;
    float curveFor_[2] = {-1, -1};
};

} // namespace gfx
