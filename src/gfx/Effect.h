#pragma once

#include "gfx/Bitmap.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gfx {

// What an effect's evaluation yields: a surface and how it samples beyond its
// edges (transparent, or clamped to the edge pixels after a border effect).
struct Surface {
    BitmapPtr bitmap;
    bool clampEdges = false;
};

// A node of the effect graph.  Inputs are bitmaps or other effects; values
// are set by index as 4-byte or 8-byte blobs.  Evaluation pulls the inputs
// (whole frame, one pass per node) and runs the node's kernel over rows in
// parallel.  Kernels see premultiplied colour.
class Effect {
public:
    explicit Effect(int inputCount);
    virtual ~Effect();
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    int GetInputCount() const { return int(inputs_.size()); }
    void SetInput(int index, BitmapPtr bitmap, bool invalidate = true);
    void SetInputEffect(int index, std::shared_ptr<Effect> effect, bool invalidate = true);
    BitmapPtr GetInputBitmap(int index) const;

    // Size other than the property's gives E_INVALIDARG; the index past the
    // table gives E_INVALIDARG too.
    HRESULT SetValue(std::uint32_t index, const void* data, std::uint32_t size);
    HRESULT GetValue(std::uint32_t index, void* data, std::uint32_t size, std::uint32_t* actual = nullptr) const;
    template <typename T>
    HRESULT SetValue(std::uint32_t index, const T& value)
    {
        return SetValue(index, &value, sizeof(T));
    }
    std::uint32_t GetPropertyCount() const { return std::uint32_t(properties_.size()); }

    // Null bitmap when an input is missing or memory ran out.
    Surface Evaluate();

    // Lets the next evaluation write its output into target, saving a copy,
    // when the output has target's size and format (only the two-input
    // kernels take it); the evaluation then returns target.  Every pixel of
    // target is overwritten.
    void SetOutputTarget(BitmapPtr target) { outputTarget_ = std::move(target); }

    // An effect that on this input would only scale every channel of its
    // premultiplied 8-bit pixels, to the very bytes that drawing it at some
    // opacity gives, tells that opacity; -1 otherwise.  Drawn at it, the
    // input stands for the effect's output.
    virtual float OpacityFor(const Bitmap&) const { return -1.0f; }

protected:
    struct Property {
        std::uint32_t size;
        std::function<HRESULT(const void*)> set;
        std::function<void(void*)> get;
        // Arrays of floats: when given, any whole number of floats up to size
        // is taken (get then writes the current length, zero-filled after).
        std::function<HRESULT(const void*, std::uint32_t)> setSized = {};
    };
    void addFloat(float* slot, float lo, float hi);
    void addUInt(std::uint32_t* slot, std::uint32_t lo, std::uint32_t hi);
    void addVector2(float* slot);
    void addProperty(Property p) { properties_.push_back(std::move(p)); }

    // Renders from evaluated inputs (all present).
    virtual Surface Render(const std::vector<Surface>& inputs) = 0;

    static BitmapPtr newSurface(SizeU size, DxgiFormat format);
    // The output target when it fits, else a new surface.
    BitmapPtr takeOutput(SizeU size, DxgiFormat format);

private:
    struct Input {
        BitmapPtr bitmap;
        std::shared_ptr<Effect> effect;
    };
    std::vector<Input> inputs_;
    std::vector<Property> properties_;
    BitmapPtr outputTarget_;
};

using EffectPtr = std::shared_ptr<Effect>;

// Blend modes; the numbers are stored in project files, so they never change.
enum BlendMode : std::uint32_t {
    BLEND_MODE_MULTIPLY = 0, BLEND_MODE_SCREEN = 1, BLEND_MODE_DARKEN = 2, BLEND_MODE_LIGHTEN = 3,
    BLEND_MODE_DISSOLVE = 4, BLEND_MODE_COLOR_BURN = 5, BLEND_MODE_LINEAR_BURN = 6, BLEND_MODE_DARKER_COLOR = 7,
    BLEND_MODE_LIGHTER_COLOR = 8, BLEND_MODE_COLOR_DODGE = 9, BLEND_MODE_LINEAR_DODGE = 10, BLEND_MODE_OVERLAY = 11,
    BLEND_MODE_SOFT_LIGHT = 12, BLEND_MODE_HARD_LIGHT = 13, BLEND_MODE_VIVID_LIGHT = 14, BLEND_MODE_LINEAR_LIGHT = 15,
    BLEND_MODE_PIN_LIGHT = 16, BLEND_MODE_HARD_MIX = 17, BLEND_MODE_DIFFERENCE = 18, BLEND_MODE_EXCLUSION = 19,
    BLEND_MODE_HUE = 20, BLEND_MODE_SATURATION = 21, BLEND_MODE_COLOR = 22, BLEND_MODE_LUMINOSITY = 23,
    BLEND_MODE_SUBTRACT = 24, BLEND_MODE_DIVISION = 25,
};

// One pixel of a blend: destination (input 0) and source (input 1), both
// premultiplied; x and y seed Dissolve's fixed noise.
F4 BlendPixel(std::uint32_t mode, const F4& destination, const F4& source, int x, int y);

// Built-in effects.  Property indexes are fixed: callers set them by number.
EffectPtr CreateCompositeEffect();                 // input 0 under input 1; 0: mode (source-over)
EffectPtr CreateBlendEffect();                     // 0: mode (uint32)
EffectPtr CreateArithmeticCompositeEffect();       // 0: coefficients C1..C4 (four floats), 1: clamp output
EffectPtr CreatePremultiplyEffect();               // straight input made premultiplied
EffectPtr CreateScaleEffect();                     // 0: scale (vector2), 2: interpolation (uint32)
EffectPtr CreateGaussianBlurEffect();              // 0: deviation, 1: optimisation, 2: border (0 soft, 1 hard)
EffectPtr CreateDirectionalBlurEffect();           // 0: deviation, 1: angle in degrees, 2: optimisation, 3: border
EffectPtr CreateMorphologyEffect();                // 0: mode (0 erode, 1 dilate), 1: width, 2: height (1..100)
EffectPtr CreateBorderEffect();                    // 0: edge mode x, 1: edge mode y (0 clamp)
EffectPtr CreateAffineTransformEffect();           // 0: interpolation, 1: border, 2: matrix (3x2), 3: sharpness

constexpr std::uint32_t GAUSSIANBLUR_PROP_STANDARD_DEVIATION = 0;
constexpr std::uint32_t GAUSSIANBLUR_PROP_OPTIMIZATION = 1;
constexpr std::uint32_t GAUSSIANBLUR_PROP_BORDER_MODE = 2;
constexpr std::uint32_t BORDER_MODE_SOFT = 0;
constexpr std::uint32_t BORDER_MODE_HARD = 1;
constexpr std::uint32_t SCALE_PROP_SCALE = 0;
constexpr std::uint32_t SCALE_PROP_INTERPOLATION_MODE = 2;
constexpr std::uint32_t BLEND_PROP_MODE = 0;
constexpr std::uint32_t ARITHMETICCOMPOSITE_PROP_COEFFICIENTS = 0;
constexpr std::uint32_t SCALE_PROP_BORDER_MODE = 3;
// Composite modes (property 0): input 1 (source) over, inside or atop input 0.
constexpr std::uint32_t COMPOSITE_PROP_MODE = 0;
constexpr std::uint32_t COMPOSITE_MODE_SOURCE_OVER = 0;
constexpr std::uint32_t COMPOSITE_MODE_SOURCE_IN = 2;
constexpr std::uint32_t COMPOSITE_MODE_SOURCE_ATOP = 6;
constexpr std::uint32_t AFFINETRANSFORM_PROP_INTERPOLATION_MODE = 0;
constexpr std::uint32_t AFFINETRANSFORM_PROP_TRANSFORM_MATRIX = 2;

} // namespace gfx
