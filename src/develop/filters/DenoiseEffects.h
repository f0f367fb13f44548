#pragma once

#include "gfx/CustomEffect.h"
#include "gfx/ToneMapEffects.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace develop {

// One smoothing pass of the denoise pyramid, over a luma/chroma split of the
// straight colour: luma is averaged with weights from the luma difference of
// the neighbourhoods, chroma with weights from the chroma difference.  The
// strengths reach the kernel as the terms of its constant block, computed
// when the pass is prepared for drawing (SetDrawInfo); the setters only
// store.  Factor A moves the pixel toward the average (1: all the way);
// factor B scales the differences before they are weighed.
class CD2DTransformDenoise : public gfx::CustomEffect {
public:
    void SetLumaStrength(float v) { lumaStrength_ = v; }
    void SetColorStrength(float v) { colorStrength_ = v; }
    void SetFactorA(float v) { factorA_ = v; }
    void SetFactorB(float v) { factorB_ = v; }
    float GetLumaStrength() const { return lumaStrength_; }
    float GetColorStrength() const { return colorStrength_; }
    float GetFactorA() const { return factorA_; }
    float GetFactorB() const { return factorB_; }

    // Fills the constant block from the stored values.
    virtual void SetDrawInfo() = 0;
    // Pixels read around each output pixel.
    virtual int Margin() const = 0;

    // One input rectangle: the output rectangle grown by the margin.
    gfx::HRESULT MapOutputRectToInputRects(const gfx::RectL& output, gfx::RectL* inputs, std::uint32_t count) const;
    // One input rectangle: the output equals it and is remembered; nothing
    // is reported opaque.
    gfx::HRESULT MapInputRectsToOutputRect(const gfx::RectL* inputs, std::uint32_t count, gfx::RectL* output,
                                           gfx::RectL* opaque);
    gfx::RectL MapInvalidRect(std::uint32_t) const { return inputRect_; }

    // The output keeps 16 bits a channel (a 16-bit picture) or takes 8.
    void SetWideOutput(bool wide) { wide_ = wide; }

protected:
    CD2DTransformDenoise(const char* name, std::uint32_t blockSize, float factorA);
    float lumaStrength_ = 0.0f;
    float colorStrength_ = 0.0f;
    float factorA_;
    float factorB_ = 1.0f;
    bool wide_ = false;

private:
    gfx::RectL inputRect_;
};

// Non-local means: 3 x 3 neighbourhoods compared over a 5 x 5 search
// window (3 pixels of margin), weight exp(-term * factor B * mean squared
// difference).  Block (16 bytes): FactorA, FactorB, LumaTerm, ColorTerm,
// each term 0.5 / c^3 with c = strength * 0.37 + 0.001.
class CD2DTransformDenoiseNLM : public CD2DTransformDenoise {
public:
    CD2DTransformDenoiseNLM();
    void SetDrawInfo() override;
    int Margin() const override { return 3; }

protected:
    gfx::Surface Render(const std::vector<gfx::Surface>& in) override;
};

// Similarity-weighted average over a disc of WindowRadius (4) pixels:
// weight exp(-(factor B * difference)^2 / term) times a spatial falloff
// exp(-FixedHalf * distance^2 / WindowRadius^2).  Block (24 bytes):
// WindowRadius, FactorA, FactorB, LumaTerm = ((s + 0.001)^2)^2 * 0.1,
// ColorTerm = ((s + 0.001)^2)^2 * 0.03, FixedHalf 0.5.
class CD2DTransformDenoiseSWA : public CD2DTransformDenoise {
public:
    CD2DTransformDenoiseSWA();
    void SetDrawInfo() override;
    int Margin() const override { return int(std::ceil(radius_)); }
    float GetRadius() const { return radius_; }

protected:
    gfx::Surface Render(const std::vector<gfx::Surface>& in) override;

private:
    float radius_ = 4.0f;
};

// The render layer's noise reduction: a three-level Laplacian pyramid of
// Scale and ArithmeticComposite nodes with one smoothing pass per level,
// coarsest first, the luma strength halved at every step down.  Input 0
// "Source".  Properties by index: 0 LumaAmount, 1 ColorAmount (0..1, NaN
// or negative gives 0), 2 ImageSize (two floats, unchanged), 3 Scale
// (0..1 like the amounts), 4 QualityLevel (uint32, unchanged; 1 takes the
// non-local-means pass, anything else the similarity-weighted one).  A new
// effect holds the registered defaults 0.5, 0.5, (1000, 1000), 1, 1.
class CD2DEffectDenoise : public gfx::CustomEffect {
public:
    static constexpr const char* kClassId = "Denoise";
    static constexpr std::uint32_t kPropLumaAmount = 0;
    static constexpr std::uint32_t kPropColorAmount = 1;
    static constexpr std::uint32_t kPropImageSize = 2;
    static constexpr std::uint32_t kPropScale = 3;
    static constexpr std::uint32_t kPropQualityLevel = 4;

    CD2DEffectDenoise();
    static gfx::HRESULT Register(gfx::Factory& factory);

    // One node of the graph: a built-in Scale or ArithmeticComposite effect
    // or a smoothing pass.  Inputs are node indexes, -1 the effect's input.
    enum class NodeKind { Scale, Composite, Transform };
    struct Node {
        NodeKind kind;
        gfx::EffectPtr effect;
        int input0 = -1;
        int input1 = -1;
        std::array<float, 4> settings{}; // scale x, y, or the four coefficients
    };

    // Clears the graph and builds the one QualityLevel selects.
    gfx::HRESULT SetGraph();
    gfx::HRESULT SetGraphNLM() { return setGraph(true); }
    gfx::HRESULT SetGraphSWA() { return setGraph(false); }
    const std::vector<Node>& GetNodes() const { return nodes_; }
    int GetOutputNode() const { return int(nodes_.size()) - 1; }
    // The smoothing passes of the graph last built, coarsest level first.
    std::vector<std::shared_ptr<CD2DTransformDenoise>> GetTransforms() const;
    // Level sizes: 0 the picture, 1 half, 2 a quarter (each rounded up).
    static std::array<float, 2> LevelSize(const float imageSize[2], int level);

protected:
    gfx::Surface Render(const std::vector<gfx::Surface>& in) override;

private:
    gfx::HRESULT setGraph(bool nlm);
    float lumaAmount_ = 0.5f;
    float colorAmount_ = 0.5f;
    float imageSize_[2] = {1000.0f, 1000.0f};
    float scale_ = 1.0f;
    std::uint32_t quality_ = 1;
    std::vector<Node> nodes_;
};

} // namespace develop
