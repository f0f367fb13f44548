/*
 * Reduces luma and colour noise on a three-level image pyramid. The effect's Render has setGraph
 * lay out a list of nodes, then evaluates them in list order: the picture is shrunk to half and
 * quarter size, the detail lost at each step is kept as a band image, and smoothing runs from the
 * quarter size back up, each band being added back before the next pass. The smoothing passes come
 * in two kinds, one comparing small neighbourhoods and one comparing single pixels over a disc;
 * quality 1 picks the first. Both split pixels into luma and colour differences, average the two
 * parts with separate weights and leave alpha alone. A pass writes its settings into its constant
 * block and reads them back from there, so SetDrawInfo has to run before the block is fetched.
 */
#include "develop/filters/DenoiseEffects.h"

#include "gfx/Parallel.h"
#include "gfx/Pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace develop {

using gfx::E_INVALIDARG;
using gfx::F4;
using gfx::HRESULT;
using gfx::RectL;
using gfx::S_OK;
using gfx::Surface;

namespace {

// Straight colour as luma and two colour differences, with the planes grown
// by a margin of edge copies so that the kernels read without clamps.
struct LumaChroma {
    // stride is width + 2 * margin, and the four planes share this one layout, so a single index
    // serves them all.
    int width = 0, height = 0, margin = 0, stride = 0;
    std::vector<float> y, cb, cr, a;

    // Valid for x from -margin to width - 1 + margin, and likewise for rows. With width 10 and
    // margin 3 the stride is 16 and pixel (0, 0) lies at 3 * 16 + 3 = 51.
    std::size_t index(int x, int yy) const
    {
        return std::size_t(yy + margin) * std::size_t(stride) + std::size_t(x + margin);
    }
};

// The margin must cover the farthest sample a kernel reads from a picture pixel, since nothing
// checks the index later. Green is not stored: it follows from luma and the two differences.
LumaChroma split(const gfx::Bitmap& b, int margin)
{
    LumaChroma p;
    p.width = b.width();
    p.height = b.height();
    p.margin = margin;
    p.stride = p.width + 2 * margin;
    const std::size_t n = std::size_t(p.stride) * std::size_t(p.height + 2 * margin);
    p.y.resize(n);
    p.cb.resize(n);
    p.cr.resize(n);
    p.a.resize(n);
    gfx::parallelRows(p.height, [&](int y) {
        thread_local std::vector<F4> row;
        row.resize(std::size_t(p.width));
        gfx::loadRow(b, y, 0, p.width, row.data());
        for (int x = 0; x < p.width; ++x) {
            const F4 s = gfx::unpremultiply(row[std::size_t(x)]);
            const float l = gfx::luma(s.r, s.g, s.b);
            const std::size_t i = p.index(x, y);
            p.y[i] = l;
            p.cb[i] = s.b - l;
            p.cr[i] = s.r - l;
            p.a[i] = row[std::size_t(x)].a;
        }
    });
    // Edge copies: the columns of each picture row, then whole rows.
    for (int y = 0; y < p.height; ++y)
        for (std::vector<float>* v : {&p.y, &p.cb, &p.cr, &p.a}) {
            float* r = v->data() + p.index(0, y);
            for (int k = 1; k <= margin; ++k) {
                r[-k] = r[0];
                r[p.width - 1 + k] = r[p.width - 1];
            }
        }
    // Whole strides are copied, side margins included, so the corners get the corner pixel's
    // value. This needs the column pass to be finished; run first, it would copy margins that
    // still hold zeros.
    for (std::vector<float>* v : {&p.y, &p.cb, &p.cr, &p.a})
        for (int k = 1; k <= margin; ++k) {
            std::memcpy(v->data() + p.index(-margin, -k), v->data() + p.index(-margin, 0),
                        sizeof(float) * std::size_t(p.stride));
            std::memcpy(v->data() + p.index(-margin, p.height - 1 + k), v->data() + p.index(-margin, p.height - 1),
                        sizeof(float) * std::size_t(p.stride));
        }
    return p;
}

// The inverse of the split: red and blue come straight from their differences, and green is solved
// from l = 0.299 r + 0.587 g + 0.114 b. With both differences 0 this gives r = b = l and g = (l -
// 0.413 l) / 0.587 = l, so greys stay grey.
inline F4 joined(float l, float cb, float cr, float a)
{
    const float r = cr + l, b = cb + l;
    const float g = (l - 0.299f * r - 0.114f * b) / 0.587f;
    return gfx::premultiply(r, g, b, a);
}

// Copies the bytes because the block is a plain byte array; offset + 4 must not pass its end.
float constantAt(const std::vector<std::uint8_t>& block, std::size_t offset)
{
    float v = 0;
    std::memcpy(&v, block.data() + offset, 4);
    return v;
}

// A weight term the kernels can use: a NaN or negative one counts as "no
// smoothing" (the largest term) rather than poisoning every sum.
float usableTerm(float t)
{
    return t >= 0 && std::isfinite(t) ? t : 3.0e38f;
}

} // namespace

// ---- smoothing passes ----

CD2DTransformDenoise::CD2DTransformDenoise(const char* name, std::uint32_t blockSize, float factorA)
    : CustomEffect(name, {"Source"}, blockSize), factorA_(factorA)
{
}

// The input needed is the output rectangle grown on all four sides by the pass's reach.
HRESULT CD2DTransformDenoise::MapOutputRectToInputRects(const RectL& o, RectL* inputs, std::uint32_t count) const
{
    if (count != 1 || !inputs)
        return E_INVALIDARG;
    const int m = Margin();
    inputs[0] = RectL{o.left - m, o.top - m, o.right + m, o.bottom + m};
    return S_OK;
}

HRESULT CD2DTransformDenoise::MapInputRectsToOutputRect(const RectL* inputs, std::uint32_t count, RectL* output,
                                                        RectL* opaque)
{
    if (count != 1 || !inputs || !output || !opaque)
        return E_INVALIDARG;
    *output = inputs[0];
    inputRect_ = inputs[0];
    *opaque = RectL{};
    return S_OK;
}

CD2DTransformDenoiseNLM::CD2DTransformDenoiseNLM() : CD2DTransformDenoise("DenoiseNLM", 16, 0.5f) {}

void CD2DTransformDenoiseNLM::SetDrawInfo()
{
    // Turns a strength into the factor of a negative exponent, so a stronger setting gives a
    // smaller term and wider averaging. Strength 1 gives 0.5 / 0.371^3, about 9.8; strength 0
    // gives about 5e8, which leaves only almost identical neighbourhoods with any weight. The
    // added 0.001 keeps the division finite at strength 0.
    auto term = [](float strength) {
        const float c = strength * 0.37f + 0.001f;
        return 0.5f / (c * c * c);
    };
    setConstant(0, factorA_);
    setConstant(4, factorB_);
    setConstant(8, term(lumaStrength_));
    setConstant(12, term(colorStrength_));
}

// Non-local means: every pixel becomes a weighted mean of the 25 pixels around it, each weighed by
// how alike the 3 x 3 neighbourhoods of the two pixels are. Rows depend only on the split planes,
// so they can run in parallel.
Surface CD2DTransformDenoiseNLM::Render(const std::vector<Surface>& in)
{
    SetDrawInfo();
    const std::vector<std::uint8_t> block = GetConstantBuffer();
    const float factorA = constantAt(block, 0), factorB = constantAt(block, 4);
    const float lumaTerm = usableTerm(constantAt(block, 8) * factorB);
    const float colorTerm = usableTerm(constantAt(block, 12) * factorB);
    const gfx::Bitmap& source = *in[0].bitmap;
    gfx::BitmapPtr out = takeOutput(source.GetPixelSize(), wide_ ? gfx::DxgiFormat::R16G16B16A16_UNorm
                                                                 : gfx::DxgiFormat::B8G8R8A8_UNorm);
    if (!out)
        return {};
    // The margin of 3 is the shift of up to 2 plus 1 for the neighbourhood's own radius.
    const LumaChroma p = split(source, 3);
    const int w = p.width;
    gfx::parallelRows(p.height, [&](int y) {
        thread_local std::vector<float> sl, sc, accL, accB, accR, sumL, sumC;
        thread_local std::vector<F4> row;
        // The buffers outlive a row on their thread, so the sums must be zeroed for each new row.
        for (auto* v : {&accL, &accB, &accR, &sumL, &sumC})
            v->assign(std::size_t(w), 0.0f);
        sl.resize(std::size_t(w) + 2);
        sc.resize(std::size_t(w) + 2);
        row.resize(std::size_t(w));
        // Each shift of the 5 x 5 window: the squared differences of the
        // 3 x 3 neighbourhoods as column sums, then sums of three columns.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                // Columns -1 to w are summed, one beyond the row at either side, and stored one
                // place up; entries i, i + 1 and i + 2 are then the columns left of, at and right
                // of pixel i. Each column sum serves three pixels instead of being computed for
                // each.
                for (int c = -1; c <= w; ++c) {
                    float l = 0, ch = 0;
                    for (int k = -1; k <= 1; ++k) {
                        const std::size_t a = p.index(c, y + k), b = p.index(c + dx, y + k + dy);
                        const float e = p.y[a] - p.y[b], f = p.cb[a] - p.cb[b], g = p.cr[a] - p.cr[b];
                        l += e * e;
                        ch += f * f + g * g;
                    }
                    sl[std::size_t(c + 1)] = l;
                    sc[std::size_t(c + 1)] = ch;
                }
                const std::size_t q0 = p.index(dx, y + dy);
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = std::size_t(x);
                    // Mean squared differences: nine luma samples here, and nine samples of two
                    // colour planes, hence 18, below. Noise that differs by 0.1 throughout gives
                    // 0.01, and at luma strength 1 a weight of exp(-0.098), about 0.91.
                    const float dl = (sl[i] + sl[i + 1] + sl[i + 2]) * (1.0f / 9.0f);
                    const float dc = (sc[i] + sc[i + 1] + sc[i + 2]) * (1.0f / 18.0f);
                    const float wl = std::exp(-lumaTerm * dl), wc = std::exp(-colorTerm * dc);
                    const std::size_t q = q0 + i;
                    accL[i] += wl * p.y[q];
                    sumL[i] += wl;
                    accB[i] += wc * p.cb[q];
                    accR[i] += wc * p.cr[q];
                    sumC[i] += wc;
                }
            }
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(x), c = p.index(x, y);
            // The centre always weighs 1, so the sums are never 0.
            const float l = p.y[c] + factorA * (accL[i] / sumL[i] - p.y[c]);
            // Both colour planes share one weight and so one sum. Factor A blends from the source
            // value (0) to the mean (1).
            const float cb = p.cb[c] + factorA * (accB[i] / sumC[i] - p.cb[c]);
            const float cr = p.cr[c] + factorA * (accR[i] / sumC[i] - p.cr[c]);
            row[i] = joined(l, cb, cr, p.a[c]);
        }
        gfx::storeRow(*out, y, 0, w, row.data());
    });
    return {out, false};
}

// The 24-byte block is six floats, laid out as SetDrawInfo writes them.
CD2DTransformDenoiseSWA::CD2DTransformDenoiseSWA() : CD2DTransformDenoise("DenoiseSWA", 24, 1.0f) {}

void CD2DTransformDenoiseSWA::SetDrawInfo()
{
    // These terms divide the squared difference rather than multiply it, so here a larger term
    // means more smoothing, the reverse of the neighbourhood pass. Strength 1 gives a luma term of
    // about 0.1; strength 0 gives about 1e-13, which suppresses all but practically equal samples.
    auto fourth = [](float strength) {
        const float s = strength + 0.001f;
        const float q = s * s;
        return q * q;
    };
    setConstant(0, radius_);
    setConstant(4, factorA_);
    setConstant(8, factorB_);
    setConstant(12, fourth(lumaStrength_) * 0.1f);
    setConstant(16, fourth(colorStrength_) * 0.03f);
    setConstant(20, 0.5f);
}

// A bilateral filter: each sample in a disc is weighed by its distance and by its own difference
// from the centre pixel, separately for luma and colour.
Surface CD2DTransformDenoiseSWA::Render(const std::vector<Surface>& in)
{
    SetDrawInfo();
    const std::vector<std::uint8_t> block = GetConstantBuffer();
    const float radius = constantAt(block, 0), factorA = constantAt(block, 4), factorB = constantAt(block, 8);
    const float lumaTerm = constantAt(block, 12), colorTerm = constantAt(block, 16), half = constantAt(block, 20);
    const gfx::Bitmap& source = *in[0].bitmap;
    gfx::BitmapPtr out = takeOutput(source.GetPixelSize(), wide_ ? gfx::DxgiFormat::R16G16B16A16_UNorm
                                                                 : gfx::DxgiFormat::B8G8R8A8_UNorm);
    if (!out)
        return {};
    // The same reach sizes the margin and bounds the taps, so a tap at a picture edge still lands
    // inside the planes.
    const int reach = Margin();
    const LumaChroma p = split(source, reach);
    struct Tap {
        int dx, dy;
        float spatial;
    };
    // The taps and their distance weights are the same at every pixel, so they are worked out
    // once. The weight runs from 1 at the centre to exp(-0.5), about 0.61, at the rim; a radius of
    // 2 admits 13 taps.
    std::vector<Tap> disc;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const float d2 = float(dx * dx + dy * dy);
            if (d2 <= radius * radius)
                disc.push_back({dx, dy, std::exp(-half * d2 / (radius * radius))});
        }
    // Differences are scaled by factor B and weighed against the terms; a
    // term of 0 (or a damaged one) leaves only equal samples.
    const float il = lumaTerm > 0 && std::isfinite(lumaTerm) ? factorB * factorB / lumaTerm : 3.0e38f;
    const float ic = colorTerm > 0 && std::isfinite(colorTerm) ? factorB * factorB / colorTerm : 3.0e38f;
    const int w = p.width;
    gfx::parallelRows(p.height, [&](int y) {
        thread_local std::vector<F4> row;
        row.resize(std::size_t(w));
        for (int x = 0; x < w; ++x) {
            const std::size_t c = p.index(x, y);
            float accL = 0, sumL = 0, accB = 0, accR = 0, sumC = 0;
            for (const Tap& t : disc) {
                const std::size_t q = p.index(x + t.dx, y + t.dy);
                const float e = p.y[q] - p.y[c], f = p.cb[q] - p.cb[c], g = p.cr[q] - p.cr[c];
                const float wl = t.spatial * std::exp(-il * e * e);
                // The 0.5 takes the mean of the two colour planes' squared differences.
                const float wc = t.spatial * std::exp(-ic * 0.5f * (f * f + g * g));
                accL += wl * p.y[q];
                sumL += wl;
                accB += wc * p.cb[q];
                accR += wc * p.cr[q];
                sumC += wc;
            }
            // The centre tap has no distance and no difference, so with a positive radius it
            // weighs 1 and keeps both sums above 0.
            const float l = p.y[c] + factorA * (accL / sumL - p.y[c]);
            const float cb = p.cb[c] + factorA * (accB / sumC - p.cb[c]);
            const float cr = p.cr[c] + factorA * (accR / sumC - p.cr[c]);
            row[std::size_t(x)] = joined(l, cb, cr, p.a[c]);
        }
        gfx::storeRow(*out, y, 0, w, row.data());
    });
    return {out, false};
}

// ---- the effect ----

CD2DEffectDenoise::CD2DEffectDenoise() : CustomEffect(kClassId, {"Source"}, 0)
{
    addFloat(&lumaAmount_, 0.0f, 1.0f);
    addFloat(&colorAmount_, 0.0f, 1.0f);
    addVector2(imageSize_);
    addFloat(&scale_, 0.0f, 1.0f);
    // Any value is stored; SetGraph reads 1 as the neighbourhood pass and everything else as the
    // disc pass.
    addProperty(Property{4,
                         [this](const void* d) {
                             std::memcpy(&quality_, d, 4);
                             return S_OK;
                         },
                         [this](void* d) { std::memcpy(d, &quality_, 4); }});
}

HRESULT CD2DEffectDenoise::Register(gfx::Factory& factory)
{
    return gfx::RegisterCustomEffect<CD2DEffectDenoise>(factory);
}

// Both smaller levels are taken from the full size and rounded up, so a positive size never
// becomes 0: 1001 x 667 gives 501 x 334 and 251 x 167. Level 0 is returned unrounded.
std::array<float, 2> CD2DEffectDenoise::LevelSize(const float imageSize[2], int level)
{
    const float k = level == 0 ? 1.0f : level == 1 ? 0.5f : 0.25f;
    if (level == 0)
        return {imageSize[0], imageSize[1]};
    return {std::ceil(imageSize[0] * k), std::ceil(imageSize[1] * k)};
}

HRESULT CD2DEffectDenoise::SetGraph()
{
    return quality_ == 1 ? SetGraphNLM() : SetGraphSWA();
}

// The order is that of the graph: quarter size, half size, full size. The objects are those of the
// graph last built, and the next build replaces them.
std::vector<std::shared_ptr<CD2DTransformDenoise>> CD2DEffectDenoise::GetTransforms() const
{
    std::vector<std::shared_ptr<CD2DTransformDenoise>> out;
    for (const Node& n : nodes_)
        if (n.kind == NodeKind::Transform)
            out.push_back(std::static_pointer_cast<CD2DTransformDenoise>(n.effect));
    return out;
}

HRESULT CD2DEffectDenoise::setGraph(bool nlm)
{
    nodes_.clear();
    const auto l0 = LevelSize(imageSize_, 0), l1 = LevelSize(imageSize_, 1), l2 = LevelSize(imageSize_, 2);
    // A smaller scale weakens the smoothing, at a different rate for each kind: 0.25 becomes about
    // 0.44 for the neighbourhood pass and 0.5 for the disc pass.
    const float scaleTerm = nlm ? std::pow(scale_, 0.6f) : std::sqrt(scale_);
    const float colorStrength = colorAmount_ * scaleTerm;
    // Each helper appends a node and returns its index. An input must therefore be appended before
    // its reader, which makes list order a valid evaluation order. Index -1 as an input stands for
    // the effect's source.
    auto scaleNode = [&](int input, float x, float y) {
        Node n{NodeKind::Scale, gfx::CreateScaleEffect(), input, -1, {x, y, 0, 0}};
        const float pair[2] = {x, y};
        n.effect->SetValue(gfx::SCALE_PROP_SCALE, pair, 8);
        n.effect->SetValue(gfx::SCALE_PROP_BORDER_MODE, gfx::BORDER_MODE_HARD);
        nodes_.push_back(n);
        return int(nodes_.size()) - 1;
    };
    auto compositeNode = [&](int input0, int input1, std::array<float, 4> c) {
        Node n{NodeKind::Composite, gfx::CreateArithmeticCompositeEffect(), input0, input1, c};
        n.effect->SetValue(gfx::ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, c.data(), 16);
        nodes_.push_back(n);
        return int(nodes_.size()) - 1;
    };
    auto transformNode = [&](int input, float levelFactor) {
        std::shared_ptr<CD2DTransformDenoise> t;
        if (nlm)
            t = std::make_shared<CD2DTransformDenoiseNLM>();
        else
            t = std::make_shared<CD2DTransformDenoiseSWA>();
        // Luma strength shrinks with the level factor, while colour strength is equal on all
        // levels.
        t->SetLumaStrength(lumaAmount_ * scaleTerm * levelFactor);
        t->SetColorStrength(colorStrength);
        t->SetFactorA(1.0f);
        t->SetFactorB(1.0f);
        nodes_.push_back(Node{NodeKind::Transform, t, input, -1, {}});
        return int(nodes_.size()) - 1;
    };
    // The band is half the difference of the finer image and the enlarged coarser one, plus 0.5,
    // so differences from -1 to 1 fit in 0 to 1; the rebuild undoes it. A fine value of 0.7 over a
    // coarse 0.6 is stored as 0.55 and returns as 0.6 + 2 * 0.55 - 1 = 0.7. Input 0 must be the
    // coarse image in both.
    const std::array<float, 4> band{0.0f, -0.5f, 0.5f, 0.5f}, rebuild{0.0f, 1.0f, 2.0f, -1.0f};
    // The ratios come from the rounded sizes, not from a fixed 0.5, so that shrinking and
    // enlarging land on the same level sizes: 501 / 1001 for a width of 1001.
    const int d1 = scaleNode(-1, l1[0] / l0[0], l1[1] / l0[1]);
    const int u1 = scaleNode(d1, l0[0] / l1[0], l0[1] / l1[1]);
    const int b0 = compositeNode(u1, -1, band);
    const int d2 = scaleNode(d1, l2[0] / l1[0], l2[1] / l1[1]);
    const int u2 = scaleNode(d2, l1[0] / l2[0], l1[1] / l2[1]);
    const int b1 = compositeNode(u2, d1, band);
    const int t2 = transformNode(d2, 0.25f);
    // This has to use the same scale as u2, against which the band was made; if smoothing changes
    // nothing, the rebuild then gives the half-size image back, apart from rounding.
    const int s2 = scaleNode(t2, l1[0] / l2[0], l1[1] / l2[1]);
    const int r1 = compositeNode(s2, b1, rebuild);
    const int t1 = transformNode(r1, 0.5f);
    const int s1 = scaleNode(t1, l0[0] / l1[0], l0[1] / l1[1]);
    const int r0 = compositeNode(s1, b0, rebuild);
    transformNode(r0, 1.0f);
    for (const Node& n : nodes_)
        if (!n.effect)
            return gfx::E_OUTOFMEMORY;
    return S_OK;
}

Surface CD2DEffectDenoise::Render(const std::vector<Surface>& in)
{
    // A size the levels cannot be made from is read as the input's own.
    const float given[2] = {imageSize_[0], imageSize_[1]};
    // The test is written so that NaN fails it as well. Each axis is replaced on its own.
    for (int i = 0; i < 2; ++i)
        if (!(imageSize_[i] >= 1.0f && imageSize_[i] < 1e9f))
            imageSize_[i] = float(i == 0 ? in[0].bitmap->width() : in[0].bitmap->height());
    const HRESULT hr = SetGraph();
    // Restored before the result is tested, so the property keeps the value it was given even when
    // the build fails.
    std::memcpy(imageSize_, given, sizeof(given));
    if (hr != S_OK)
        return {};
    // The passes write 16 bits per channel only for a 16-bit source; any other format gets 8-bit
    // output.
    const bool wide = in[0].bitmap->GetFormat() == gfx::DxgiFormat::R16G16B16A16_UNorm;
    std::vector<Surface> done(nodes_.size());
    // Each level image is let go after its last reader: on a large picture
    // the full-size bands and rebuilt levels dominate the memory.
    std::vector<std::size_t> lastUse(nodes_.size(), 0);
    // Later readers overwrite earlier ones, leaving the last. The half-size image, node 0, is read
    // by nodes 1, 3 and 5 and is let go after node 5; the full-size band, node 2, has to wait for
    // node 11.
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        for (int k : {nodes_[i].input0, nodes_[i].input1})
            if (k >= 0)
                lastUse[std::size_t(k)] = i;
    auto surfaceOf = [&](int index) { return index < 0 ? in[0] : done[std::size_t(index)]; };
    for (std::size_t i = 0; i < nodes_.size(); ++i) {
        Node& n = nodes_[i];
        if (n.kind == NodeKind::Transform)
            std::static_pointer_cast<CD2DTransformDenoise>(n.effect)->SetWideOutput(wide);
        n.effect->SetInput(0, surfaceOf(n.input0).bitmap);
        if (n.kind == NodeKind::Composite)
            n.effect->SetInput(1, surfaceOf(n.input1).bitmap);
        done[i] = n.effect->Evaluate();
        // The nodes live on in the graph, so an input left set could keep its bitmap alive after
        // the list below drops it.
        for (int k = 0; k < n.effect->GetInputCount(); ++k)
            n.effect->SetInput(k, nullptr);
        if (!done[i].bitmap)
            return {};
        for (std::size_t k = 0; k < i; ++k)
            if (lastUse[k] == i)
                done[k] = Surface{};
    }
    // The final full-size pass has no reader, so the release loop never reaches its image.
    return done.back();
}

} // namespace develop
