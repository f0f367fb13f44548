/*
 * Implements four image effects: a tinted blurred shadow, a 3x3 convolution, per-channel look-up
 * tables and a brightness curve. Each constructor binds member fields to effect properties, and
 * Render reads those fields, allocates an output of the input's size and fills it row by row
 * through parallelRows. The table and brightness effects share mapStraight, which unpremultiplies,
 * calls them and premultiplies again. The shadow hands its blurring to an inner effect, and the
 * convolution works from a padded float copy of its input. A failed output allocation gives an
 * empty Surface, and a finished one carries on the input's clampEdges flag.
 */
#include "gfx/StyleEffects.h"

#include "gfx/Parallel.h"
#include "gfx/Pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace gfx {

namespace {

// Outputs carry colour, so an A8 input gives BGRA 8-bit; 16-bit stays 16-bit.
DxgiFormat colourFormat(const Bitmap& s)
{
    // Formats other than 16-bit UNorm, float included, come out as BGRA 8-bit.
    return s.GetFormat() == DxgiFormat::R16G16B16A16_UNorm ? DxgiFormat::R16G16B16A16_UNorm : DxgiFormat::B8G8R8A8_UNorm;
}

BitmapPtr newOutput(const Bitmap& s)
{
    return Bitmap::Create(s.GetPixelSize(), colourFormat(s), AlphaMode::Premultiplied, BITMAP_OPTIONS_TARGET);
}

// NaN and infinities from a caller's blob would poison every pixel.
float finite(float v, float lo, float hi)
{
    // NaN fails ordinary comparisons, so it is tested by name and becomes lo. Negative infinity
    // falls to lo and positive infinity to hi.
    return std::isnan(v) || v < lo ? lo : (v > hi ? hi : v);
}

// fn(row, n) over float rows of s, written to out (of s's size).
template <typename Fn>
void rowsInto(const Bitmap& s, Bitmap& out, Fn&& fn)
{
    // fn edits the row in place between load and store. The buffer is thread_local, so rows
    // running in parallel do not share it and its memory is reused from row to row.
    const int w = s.width();
    parallelRows(s.height(), [&](int y) {
        thread_local std::vector<F4> row;
        row.resize(std::size_t(w));
        loadRow(s, y, 0, w, row.data());
        fn(row.data(), w);
        storeRow(out, y, 0, w, row.data());
    });
}

// fn(straight colour, n) works on unpremultiplied rows; its result is
// premultiplied again by whatever alpha it leaves.
template <typename Fn>
Surface mapStraight(const Surface& in, Fn&& fn)
{
    // A premultiplied red of 0.25 at alpha 0.5 reaches fn as 0.5; if fn raises alpha to 0.8, red
    // is stored as 0.4.
    const Bitmap& s = *in.bitmap;
    BitmapPtr out = newOutput(s);
    if (!out)
        return {};
    rowsInto(s, *out, [&](F4* p, int w) {
        for (int x = 0; x < w; ++x) {
            // Zero alpha has no straight colour to recover, so fn sees black there and the
            // division is avoided.
            const float k = p[x].a > 0 ? 1.0f / p[x].a : 0.0f;
            p[x].r = unitClamp(p[x].r * k), p[x].g = unitClamp(p[x].g * k), p[x].b = unitClamp(p[x].b * k);
        }
        // fn may leave values outside 0..1, as the loop after it clamps both colour and alpha
        // before multiplying.
        fn(p, w);
        for (int x = 0; x < w; ++x) {
            const float a = unitClamp(p[x].a);
            p[x] = F4{unitClamp(p[x].r) * a, unitClamp(p[x].g) * a, unitClamp(p[x].b) * a, a};
        }
    });
    return {out, in.clampEdges};
}

// ---------------------------------------------------------------- shadow

class ShadowEffect : public Effect {
public:
    // The inner blur is created once and kept; Render gives it fresh settings and a fresh input
    // each time.
    ShadowEffect() : Effect(1), blur_(CreateGaussianBlurEffect())
    {
        addFloat(&sigma_, 0, 250);
        // The value arrives as 16 untyped bytes, copied by memcpy so that d needs no float
        // alignment. Each component is held to 0..1, which the byte loop in Render depends on.
        addProperty(Property{16,
                             [this](const void* d) {
                                 float c[4];
                                 std::memcpy(c, d, 16);
                                 for (int i = 0; i < 4; ++i)
                                     colour_[i] = finite(c[i], 0, 1);
                                 return S_OK;
                             },
                             [this](void* d) { std::memcpy(d, colour_, 16); }});
        addUInt(&optimization_, 0, 2);
    }

protected:
    // A blur is linear, so the blurred input's alpha is the blurred alpha;
    // the tint is applied after it to keep the colour's full precision.
    Surface Render(const std::vector<Surface>& in) override
    {
        blur_->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, sigma_);
        blur_->SetValue(GAUSSIANBLUR_PROP_OPTIMIZATION, optimization_);
        // SetInput passes the bitmap without the clampEdges flag, so a border effect placed in
        // front of the blur stands in for it.
        if (in[0].clampEdges) {
            EffectPtr border = CreateBorderEffect();
            border->SetInput(0, in[0].bitmap);
            blur_->SetInputEffect(0, border);
        } else {
            blur_->SetInput(0, in[0].bitmap);
        }
        const Surface blurred = blur_->Evaluate();
        // The input is detached after Evaluate, which needs it, and before the early return, so
        // that a failed blur leaves none attached either.
        blur_->SetInput(0, nullptr);
        if (!blurred.bitmap)
            return {};
        const Bitmap& b = *blurred.bitmap;
        // The output takes its size from the input while the loops below run over the blurred
        // bitmap, so the two sizes must agree.
        BitmapPtr out = newOutput(*in[0].bitmap);
        if (!out)
            return {};
        const float a = colour_[3];
        // Premultiplying the tint once leaves a single multiplication by the blurred alpha per
        // channel.
        const F4 tint{colour_[0] * a, colour_[1] * a, colour_[2] * a, a};
        const int w = b.width();
        // The direct byte path needs 8-bit BGRA on both sides and a meaningful alpha byte.
        // Anything else, such as 16-bit, goes through float rows.
        if (isPremultipliedBgra8(b) && out->GetFormat() == DxgiFormat::B8G8R8A8_UNorm) {
            const float k[4] = {tint.b, tint.g, tint.r, tint.a}; // byte order B, G, R, A
            parallelRows(b.height(), [&](int y) {
                const std::uint8_t* s = b.row(y);
                std::uint8_t* o = out->row(y);
                for (int i = 0; i < 4 * w; i += 4) {
                    // Alpha stays in 0..255 and k in 0..1, so the largest result, 255.5, truncates
                    // to 255 and fits the byte. A blurred alpha of 128 with a tint alpha of 0.5
                    // gives 64.5, stored as 64.
                    const float al = float(s[i + 3]);
                    for (int c = 0; c < 4; ++c)
                        o[i + c] = std::uint8_t(al * k[c] + 0.5f);
                }
            });
        } else {
            rowsInto(b, *out, [&](F4* p, int n) {
                for (int x = 0; x < n; ++x) {
                    const float al = unitClamp(p[x].a);
                    p[x] = F4{tint.r * al, tint.g * al, tint.b * al, tint.a * al};
                }
            });
        }
        return {out, in[0].clampEdges};
    }

private:
    EffectPtr blur_;
    float sigma_ = 3.0f;
    float colour_[4] = {0, 0, 0, 1};
    std::uint32_t optimization_ = 1;
};

// ---------------------------------------------------------------- convolution

class ConvolveMatrixEffect : public Effect {
public:
    ConvolveMatrixEffect() : Effect(1)
    {
        addFloat(&unitLength_, 1, 1e6f);
        addUInt(&scaleMode_, 0, 5);
        addUInt(&sizeX_, 3, 3);
        addUInt(&sizeY_, 3, 3);
        // Nine floats, row by row. The bounds keep NaN and infinities out of the sums in Render.
        addProperty(Property{36,
                             [this](const void* d) {
                                 float k[9];
                                 std::memcpy(k, d, 36);
                                 for (int i = 0; i < 9; ++i)
                                     kernel_[i] = finite(k[i], -1e6f, 1e6f);
                                 return S_OK;
                             },
                             [this](void* d) { std::memcpy(d, kernel_, 36); }});
        addFloat(&divisor_, -1e6f, 1e6f);
        addFloat(&bias_, -1e6f, 1e6f);
        addVector2(offset_);
        addUInt(&preserveAlpha_, 0, 1);
        addUInt(&border_, 0, 1);
        addUInt(&clampOutput_, 0, 1);
    }

protected:
    // A true convolution (the kernel turned half a turn, as image filters
    // define it) over premultiplied colour, or over straight colour with the
    // alpha kept when preserving alpha.  Beyond the input counts as
    // transparent, or as its edge after a border effect.
    Surface Render(const std::vector<Surface>& in) override
    {
        const Bitmap& s = *in[0].bitmap;
        const int w = s.width(), h = s.height();
        BitmapPtr out = newOutput(s);
        if (!out)
            return {};
        // The offset moves the kernel by whole pixels; it is bounded so the
        // padding below stays small.
        constexpr int kMaxOffset = 64;
        // The offset is registered without a range, so it is bounded here, before lround, which
        // has no usable result for NaN or huge values.
        const int ox = int(std::lround(finite(offset_[0], -kMaxOffset, kMaxOffset)));
        const int oy = int(std::lround(finite(offset_[1], -kMaxOffset, kMaxOffset)));
        // One pixel for the 3x3 reach plus the larger offset keeps every tap inside the plane.
        // With ox = -2 and oy = 1, pad is 3 and the leftmost tap of column 0 reads plane column 3
        // - 2 - 1 = 0.
        const int pad = 1 + std::max(std::abs(ox), std::abs(oy));
        const int pw = w + 2 * pad, ph = h + 2 * pad;
        const bool straight = preserveAlpha_ != 0;
        const bool clamp = in[0].clampEdges;
        // Holds the source pixels for their alpha, which is put back after the convolution; it
        // stays empty when alpha is not preserved.
        std::vector<F4> alpha(straight ? std::size_t(w) * std::size_t(h) : 0);
        // The zero fill is what makes pixels beyond the input transparent when edges are not
        // clamped.
        std::vector<F4> plane(std::size_t(pw) * std::size_t(ph), F4{0, 0, 0, 0});
        parallelRows(h, [&](int y) {
            F4* p = plane.data() + std::size_t(y + pad) * std::size_t(pw) + std::size_t(pad);
            loadRow(s, y, 0, w, p);
            if (straight)
                for (int x = 0; x < w; ++x) {
                    alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)] = p[x];
                    const float k = p[x].a > 0 ? 1.0f / p[x].a : 0.0f;
                    p[x] = F4{p[x].r * k, p[x].g * k, p[x].b * k, p[x].a};
                }
            // This follows the unpremultiplying, so the copied edge pixels are in the same form as
            // the interior.
            if (clamp)
                for (int x = 0; x < pad; ++x) {
                    p[-1 - x] = p[0];
                    p[w + x] = p[w - 1];
                }
        });
        // Whole padded rows are copied, side margins included, which also fills the corners. It
        // must therefore come after the row loop above has finished.
        if (clamp)
            for (int y = 0; y < pad; ++y) {
                std::copy_n(plane.begin() + std::ptrdiff_t(pad) * pw, pw, plane.begin() + std::ptrdiff_t(y) * pw);
                std::copy_n(plane.begin() + std::ptrdiff_t(pad + h - 1) * pw, pw,
                            plane.begin() + std::ptrdiff_t(pad + h + y) * pw);
            }
        // A divisor near zero counts as 1, so the taps stay finite.
        const float divisor = std::fabs(divisor_) < 1e-6f ? 1.0f : divisor_;
        float taps[9];
        // Reversing the index turns the kernel by half a turn: kernel_[0] lands in taps[8], which
        // reads the neighbour below and to the right.
        for (int i = 0; i < 9; ++i)
            taps[i] = kernel_[8 - i] / divisor;
        const float bias = bias_;
        const bool clampOut = clampOutput_ != 0;
        parallelRows(h, [&](int y) {
            thread_local std::vector<F4> row;
            // The row is reused memory and the taps add into it, so it has to start from zero.
            row.assign(std::size_t(w), F4{0, 0, 0, 0});
            float* acc = &row[0].r;
            const std::size_t n = 4 * std::size_t(w);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    const float c = taps[i * 3 + j];
                    // Zero taps add nothing, so the default kernel costs one pass over the row
                    // instead of nine.
                    if (c == 0)
                        continue;
                    // Points at the tap's source for x = 0; the loop then runs along the row. For
                    // the centre tap (i = j = 1) and no offset this is plane row y + pad, column
                    // pad, the pixel itself.
                    const F4* from = plane.data() + std::size_t(y + pad + oy + i - 1) * std::size_t(pw)
                        + std::size_t(pad + ox + j - 1);
                    const float* f = &from->r;
                    for (std::size_t t = 0; t < n; ++t)
                        acc[t] += f[t] * c;
                }
            // The bias goes to all four channels; when alpha is preserved, the sum in the alpha
            // lane is dropped below.
            for (std::size_t t = 0; t < n; ++t)
                acc[t] += bias;
            F4* p = row.data();
            if (straight) {
                const F4* a = alpha.data() + std::size_t(y) * std::size_t(w);
                for (int x = 0; x < w; ++x) {
                    const float al = a[x].a;
                    p[x] = F4{unitClamp(p[x].r) * al, unitClamp(p[x].g) * al, unitClamp(p[x].b) * al, al};
                }
            } else if (clampOut) {
                // Colour is also held to alpha, since a premultiplied channel may not exceed it:
                // red 0.9 over alpha 0.5 becomes 0.5.
                for (int x = 0; x < w; ++x) {
                    const float al = unitClamp(p[x].a);
                    p[x] = F4{std::min(unitClamp(p[x].r), al), std::min(unitClamp(p[x].g), al),
                              std::min(unitClamp(p[x].b), al), al};
                }
            }
            storeRow(*out, y, 0, w, p);
        });
        return {out, in[0].clampEdges};
    }

private:
    float unitLength_ = 1;
    std::uint32_t scaleMode_ = 1;
    std::uint32_t sizeX_ = 3, sizeY_ = 3;
    // A single 1 in the centre, with divisor 1 and no bias, passes the image through.
    float kernel_[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    float divisor_ = 1;
    float bias_ = 0;
    float offset_[2] = {0, 0};
    std::uint32_t preserveAlpha_ = 0;
    std::uint32_t border_ = 0;
    std::uint32_t clampOutput_ = 0;
};

// ---------------------------------------------------------------- transfer tables

class TableTransferEffect : public Effect {
public:
    TableTransferEffect() : Effect(1)
    {
        for (int c = 0; c < 4; ++c) {
            // The lambdas keep a pointer to this array element. It stays valid when the vector is
            // resized, but ties them to this effect object's lifetime.
            std::vector<float>* table = &tables_[c];
            const auto setTable = [table](const void* d, std::uint32_t size) {
                const std::uint32_t n = size / 4;
                table->resize(n);
                std::memcpy(table->data(), d, size);
                for (float& v : *table)
                    v = finite(v, -1e6f, 1e6f);
                return S_OK;
            };
            Property p{4 * TABLETRANSFER_MAX_TABLE,
                       [setTable](const void* d) { return setTable(d, 4 * TABLETRANSFER_MAX_TABLE); },
                       [table](void* d) {
                           // A table shorter than the maximum is padded with zeros, so the whole
                           // fixed-size value is defined.
                           std::memset(d, 0, 4 * TABLETRANSFER_MAX_TABLE);
                           std::memcpy(d, table->data(), 4 * table->size());
                       }};
            // The same setter also takes a caller's own size, which is how a table gets fewer
            // entries than the maximum.
            p.setSized = setTable;
            addProperty(std::move(p));
            addUInt(&disable_[c], 0, 1);
        }
        addUInt(&clampOutput_, 0, 1);
    }

protected:
    // Straight colour through each enabled channel's table; a pixel's alpha
    // is its own table's output (or kept), and the colour is premultiplied by
    // that new alpha.
    Surface Render(const std::vector<Surface>& in) override
    {
        struct Table {
            std::vector<float> t;
            bool on;
        };
        // The rows work on copies of the tables. An empty table counts as switched off, so apply
        // can read t[0] without a check.
        Table tables[4];
        for (int c = 0; c < 4; ++c)
            tables[c] = Table{tables_[c], disable_[c] == 0 && !tables_[c].empty()};
        const bool clampOut = clampOutput_ != 0;
        auto apply = [clampOut](const Table& tb, float v) {
            if (!tb.on)
                return v;
            // Linear interpolation between evenly spaced entries. For {0, 1, 0} and v = 0.75, pos
            // is 1.5 and k is 1, giving 1 + 0.5 * (0 - 1) = 0.5. A single entry gives a constant.
            const int n = int(tb.t.size()) - 1;
            float r = tb.t[0];
            if (n > 0) {
                const float pos = unitClamp(v) * float(n);
                // At v = 1, pos equals n; holding k to n - 1 keeps k + 1 inside the table, and the
                // fraction of 1 then yields the last entry.
                const int k = std::min(int(pos), n - 1);
                r = tb.t[std::size_t(k)] + (pos - float(k)) * (tb.t[std::size_t(k) + 1] - tb.t[std::size_t(k)]);
            }
            // Without the clamp the stored pixel still holds 0..1 only.
            return clampOut ? unitClamp(r) : r;
        };
        return mapStraight(in[0], [&](F4* p, int n) {
            for (int x = 0; x < n; ++x)
                p[x] = F4{apply(tables[0], p[x].r), apply(tables[1], p[x].g), apply(tables[2], p[x].b),
                          apply(tables[3], p[x].a)};
        });
    }

private:
    // Two entries, 0 and 1, form the identity, so an untouched channel keeps its value.
    std::vector<float> tables_[4] = {{0, 1}, {0, 1}, {0, 1}, {0, 1}};
    std::uint32_t disable_[4] = {0, 0, 0, 0};
    std::uint32_t clampOutput_ = 0;
};

// ---------------------------------------------------------------- brightness

class BrightnessEffect : public Effect {
public:
    BrightnessEffect() : Effect(1)
    {
        addPoint(white_);
        addPoint(black_);
    }

protected:
    Surface Render(const std::vector<Surface>& in) override
    {
        // The curve is by up to bx, wy from wx on, and a straight line between. With black (0.2,
        // 0) and white (0.8, 1), an input of 0.5 gives 0.3 / 0.6 = 0.5. Alpha is left alone.
        const float bx = black_[0], by = black_[1], wx = white_[0], wy = white_[1];
        // A white point at or left of the black point makes a step there.
        const float inv = wx > bx ? 1.0f / (wx - bx) : 1e30f;
        const float rise = wy - by;
        return mapStraight(in[0], [=](F4* p, int n) {
            for (int x = 0; x < n; ++x) {
                p[x].r = by + rise * unitClamp((p[x].r - bx) * inv);
                p[x].g = by + rise * unitClamp((p[x].g - bx) * inv);
                p[x].b = by + rise * unitClamp((p[x].b - bx) * inv);
            }
        });
    }

private:
    // Registers an x, y pair held to 0..1. The lambdas keep slot itself, so it must point into
    // this object and not at a temporary.
    void addPoint(float* slot)
    {
        addProperty(Property{8,
                             [slot](const void* d) {
                                 float v[2];
                                 std::memcpy(v, d, 8);
                                 slot[0] = finite(v[0], 0, 1);
                                 slot[1] = finite(v[1], 0, 1);
                                 return S_OK;
                             },
                             [slot](void* d) { std::memcpy(d, slot, 8); }});
    }

    // With black at (0, 0) and white at (1, 1) the curve is the identity.
    float white_[2] = {1, 1};
    float black_[2] = {0, 0};
};

} // namespace

// The classes are local to this source, so callers get them through these functions and use them
// as EffectPtr.
EffectPtr CreateShadowEffect() { return std::make_shared<ShadowEffect>(); }
EffectPtr CreateConvolveMatrixEffect() { return std::make_shared<ConvolveMatrixEffect>(); }
EffectPtr CreateTableTransferEffect() { return std::make_shared<TableTransferEffect>(); }
EffectPtr CreateBrightnessEffect() { return std::make_shared<BrightnessEffect>(); }

} // namespace gfx
