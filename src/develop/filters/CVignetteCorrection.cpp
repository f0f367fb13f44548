/*
 * Adjusts each pixel of a 24- or 64-bit picture by an amount that depends on its distance from the
 * picture's centre. Run checks the input and picks the output, then applyVignetteMask turns
 * strength and radius into a mask level and has BuildVignetteMask supply the mask. Pixels then go
 * either through the gain table from buildGainTable or, in direct 16-bit mode, through a plain
 * multiplication by a mask-driven factor. The mask is kept between runs and reused while its
 * inputs match, whereas the gain table lives for a single run.
 */
#include "develop/filters/CVignetteCorrection.h"

#include "pimage/CDIBFactory.h"
#include "pimage/FilterClassTable.h"
#include "pimage/GeometryFunctions.h"
#include "pimage/RightAngleTransforms.h"
#include "pimage/RowBlocks.h"
#include "pimage/RowRandom.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace develop {

using pimage::CDIBRef;
using pimage::CFilterParams;

namespace {

constexpr int kVariants = 30;
// One column more than the 256 input steps, so that interpolation may read column hi + 1 even when
// hi is 255.
constexpr int kTableColumns = 257;
// The dither's generators start from this seed, so that every run and any
// number of threads give the same mask.
constexpr std::uint32_t kVignetteCorrectionDitherSeed = 0x56494721u;

} // namespace

CVignetteCorrection::CVignetteCorrection()
{
    SetClassDefaults(*pimage::FindFilterClass("CVignetteCorrection"));
    supportedFormats = {40, 48};
}

CDIBRef CVignetteCorrection::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CVignetteCorrectionParams>(source, params);
    if (!p)
        return CDIBRef();
    // Working in place is possible because a pixel's result depends only on its own old value and
    // the mask, never on neighbours.
    CDIBRef output = p->inPlace ? source
                                : pimage::GetDIBFactoryHandle()->GetDIB(source->GetWidth(), source->GetHeight(),
                                                                        source->GetBitCount(), source->GetColorCount(),
                                                                        source->GetColorTable());
    const int bits = source->GetBitCount();
    const bool ok = !output.IsEmpty() && (bits == 24 || bits == 64) && applyVignetteMask(output, source, *p);
    // Per-run state is dropped on success and failure alike; the mask members stay for the next
    // run.
    table_.clear();
    currentInput = CDIBRef();
    return ok ? output : CDIBRef();
}

// The mask holds, for the upper half of the picture and mirrored left to
// right, the level of the Gaussian profile at each pixel's distance inside
// the corner distance.  An 8-bit mask is dithered between neighbouring
// levels (30 variants, one picked per row) so that its steps leave no bands.
bool CVignetteCorrection::BuildVignetteMask(int R, int W, int H, int level, bool linear)
{
    const int depth = linear ? 16 : 8;
    // R is already half the radius parameter, so radii 50 and 51 share one mask. The depth belongs
    // to the key because linear and dithered masks differ in format.
    if (!m_dibMask.IsEmpty() && R == m_nMaskRadius && level == m_nMaskLevel && m_sizeMask == (pimage::SIZE{W, H})
        && m_dibMask->GetBitCount() == depth)
        return true;
    // Cleared before any early return, so a failed build cannot leave an old mask that matches a
    // later request.
    m_dibMask = CDIBRef();
    if (W < 1 || H < 1)
        return false;
    const int hw = W / 2, hh = H / 2;
    const double D = std::sqrt(double(hw) * hw + double(hh) * hh);
    const int N = std::max(1, int(std::trunc(D + 0.5)));
    // R counts in fiftieths of the centre-to-corner distance: R = 25 with N = 500 gives a spread
    // of 250 and a sigma of 62.5. The lower bound of 1 keeps sigma above zero.
    const int spread = std::clamp(int(std::trunc(R * 0.01 * 2 * N)), 1, N);
    const float sigma = float(spread) * 0.25f;
    std::vector<float> profile(std::size_t(N), 0.0f);
    pimage::ComputeGaussianCurve(0.0f, 0.0f, float(std::max(level, 0)), sigma, profile.data(), N);
    std::vector<int> levels(static_cast<std::size_t>(N));
    for (int k = 0; k < N; ++k)
        levels[std::size_t(k)] = int(std::trunc(profile[std::size_t(k)] + 0.5f));

    std::vector<std::vector<int>> variants;
    if (!linear) {
        // Holds each index whose level differs from the one before, that is, the starts of the
        // flat runs.
        std::vector<int> steps;
        for (int k = 1; k < N; ++k)
            if (levels[std::size_t(k)] != levels[std::size_t(k - 1)])
                steps.push_back(k);
        const int n = int(steps.size());
        variants.assign(kVariants, levels);
        // Row -1 gives this generator a stream key that no picture row uses. The draws are
        // consumed in loop order, so reordering these loops changes the mask.
        pimage::RowRandom random(kVignetteCorrectionDitherSeed, -1);
        for (std::vector<int>& v : variants)
            for (int t = 1; t < n; ++t) {
                // Across a run the chance of taking the next level climbs steadily from 0 to 1.
                // This loop does the second half and the one below the first half of the following
                // run. For a run from 100 to 110, index 102 switches with a chance of about 0.2,
                // 105 with 0.5 and 109 with 0.9.
                const int e = steps[std::size_t(t)], w = e - steps[std::size_t(t - 1)];
                if (w > 1)
                    for (int l = e - w / 2; l < e; ++l)
                        if (random.Next() > int(double(e - l) / w * 32767))
                            v[std::size_t(l)] = levels[std::size_t(e)];
                if (t < n - 1) {
                    const int next = steps[std::size_t(t + 1)], w2 = next - e;
                    if (w2 > 1)
                        for (int l = e; l < e + w2 / 2; ++l)
                            if (random.Next() < int(double(l - e) / w2 * 32767))
                                v[std::size_t(l)] = levels[std::size_t(next)];
                }
            }
    }
    CDIBRef mask = pimage::GetDIBFactoryHandle()->GetDIB(W, hh + 1, depth, linear ? 0 : 256);
    if (mask.IsEmpty())
        return false;
    const int cols = W / 2 + 1;
    std::vector<double> dx2(static_cast<std::size_t>(cols));
    // The distance runs from cols down to 1 and is never 0. With W = 6, j = 3 rewrites columns 3
    // and 2 after j = 2 did, so both middle columns get distance 1.
    for (int j = 0; j < cols; ++j)
        dx2[std::size_t(j)] = double(cols - j) * (cols - j);
    pimage::ForEachRowBlock(0, hh + 1, [&](int r, int) {
        const double dy = hh - r;
        // One variant for the whole row, from the row's own generator.
        pimage::RowRandom random(kVignetteCorrectionDitherSeed, r);
        // Next() yields 0 to 32767, which scales to a variant from 0 to 29.
        const std::vector<int>& values = linear ? levels : variants[std::size_t(random.Next() * kVariants / 32768)];
        std::uint8_t* row = mask->GetRow(r);
        for (int j = 0; j < cols && j < W; ++j) {
            const double d = std::sqrt(dy * dy + dx2[std::size_t(j)]);
            // Index 0 is the corner and N - 1 the centre. For 600 x 800, D is 500; the corner
            // pixel lies at about 500.6, and the clamp brings its negative difference to 0.
            const int index = std::clamp(int(std::trunc(D - d)), 0, N - 1);
            const int value = values[std::size_t(index)];
            if (linear) {
                auto* r16 = reinterpret_cast<std::uint16_t*>(row);
                r16[j] = r16[W - 1 - j] = std::uint16_t(std::clamp(value, 0, 65535));
            } else {
                row[j] = row[W - 1 - j] = std::uint8_t(std::clamp(value, 0, 255));
            }
        }
        return true;
    });
    m_dibMask = mask;
    m_nMaskRadius = R;
    m_nMaskLevel = level;
    m_sizeMask = {W, H};
    ++maskBuilds_;
    return true;
}

// Row i belongs to mask value i and column j to an input level, so a pixel needs only a lookup.
// The gain g is 1 at mask value 0 and moves towards 1/256 for negative strength or almost 3
// otherwise.
void CVignetteCorrection::buildGainTable(bool sixteen, int max16, int strength)
{
    const double scale = sixteen ? 256 : 1;
    // The lower bound of 1 keeps the division by M below valid. In 16-bit mode a column stands for
    // 256 levels, and columns beyond M saturate at 1.0.
    const int M = sixteen ? std::clamp(max16, 1, 65535) : 255;
    table_.assign(std::size_t(256) * kTableColumns, 0);
    pimage::ForEachRowBlock(0, 256, [&](int i, int) {
        const double g = strength < 0 ? (256.0 - i) / 256 : 1 + 2.0 * i / 256;
        std::uint16_t* row = table_.data() + std::size_t(i) * kTableColumns;
        for (int j = 0; j < 256; ++j)
            row[j] = std::uint16_t(std::clamp(
                int(std::trunc(pimage::ApplyLogGainCurve(std::min(j * scale / M, 1.0), g) * M + 0.5)), 0, M));
        row[256] = row[255];
        return true;
    });
}

bool CVignetteCorrection::applyVignetteMask(const CDIBRef& output, const CDIBRef& source,
                                            const CVignetteCorrectionParams& p)
{
    const bool sixteen = source->GetBitCount() == 64;
    const bool linear = sixteen && p.direct16Bit;
    const int width = source->GetWidth(), height = source->GetHeight();
    const bool cropped = p.wholeSize.cx > 0 && p.wholeSize.cy > 0;
    const pimage::RECT& rc = p.regionRect;
    // The region must lie inside the whole picture and match the source's size, since the mask is
    // built for the whole picture and read at an offset of left.
    if (cropped
        && (rc.left < 0 || rc.top < 0 || rc.right > p.wholeSize.cx || rc.bottom > p.wholeSize.cy
            || rc.right - rc.left != width || rc.bottom - rc.top != height))
        return false;
    const int W = cropped ? p.wholeSize.cx : width, H = cropped ? p.wholeSize.cy : height;
    const int strength = std::clamp(p.strength, -100, 100);
    // The complement of a negative whole number is its magnitude less one: strength 100 gives -256
    // and so 255, strength 50 gives 127. Strength 0 gives -1, which the maximum lifts to 0.
    int level = std::max(~int(std::trunc(-2.56 * std::abs(strength))), 0);
    if (linear)
        level *= 256;
    if (!BuildVignetteMask(p.radius / 2, W, H, level, linear))
        return false;
    if (!linear)
        buildGainTable(sixteen, p.maxLevel, strength);
    // The region is measured from the top while y counts from the bottom, so a region ending at
    // 300 of 800 starts at row 500.
    const int base = cropped ? p.wholeSize.cy - rc.bottom : 0;
    const int left = cropped ? rc.left : 0;
    const int maxValue = std::clamp(p.maxLevel, 0, 65535);
    const CDIBRef mask = m_dibMask;
    const std::uint16_t* table = table_.data();
    std::atomic<bool> go{true};
    const bool finished = pimage::ForEachRowBlock(0, height, [&](int y, int worker) {
        if (!go.load(std::memory_order_relaxed))
            return false;
        // The signed distance from the middle row folds both halves onto the stored one: with H =
        // 800, y = 0 reads mask row 0 and y = 400 reads row 400.
        const int b = base + y - H / 2;
        const int maskRow = std::clamp(H / 2 - std::abs(b), 0, mask->GetHeight() - 1);
        const std::uint8_t* m8 = mask->GetRow(maskRow) + left;
        const auto* m16 = reinterpret_cast<const std::uint16_t*>(mask->GetRow(maskRow)) + left;
        if (!sixteen) {
            const std::uint8_t* in = source->GetRow(y);
            std::uint8_t* out = output->GetRow(y);
            for (int x = 0; x < width; ++x) {
                const std::uint16_t* t = table + std::size_t(m8[x]) * kTableColumns;
                for (int c = 0; c < 3; ++c)
                    out[3 * x + c] = std::uint8_t(t[in[3 * x + c]]);
            }
        } else {
            const auto* in = reinterpret_cast<const std::uint16_t*>(source->GetRow(y));
            auto* out = reinterpret_cast<std::uint16_t*>(output->GetRow(y));
            for (int x = 0; x < width; ++x) {
                if (linear) {
                    // A mask value of 0 leaves the pixel unscaled and 28160 doubles it; the
                    // highest level, 65280, gives a factor of about 3.3.
                    const double A = 1 + m16[x] / 28160.0;
                    for (int c = 0; c < 4; ++c)
                        out[4 * x + c] = std::uint16_t(std::trunc(std::clamp(in[4 * x + c] * A, 0.0, double(maxValue))));
                } else {
                    const std::uint16_t* t = table + std::size_t(m8[x]) * kTableColumns;
                    for (int c = 0; c < 4; ++c) {
                        // The high byte picks the column and the low byte blends towards the next:
                        // 4736 lies halfway between columns 18 and 19.
                        const int v = in[4 * x + c], hi = v >> 8;
                        out[4 * x + c] =
                            std::uint16_t(t[hi] + int(std::lround((t[hi + 1] - t[hi]) * (v & 255) / 256.0)));
                    }
                }
            }
        }
        // Only worker 0 reports progress; a refusal clears go, which makes the other workers stop
        // at their next row.
        if (worker == 0 && y % 10 == 0 && !ReportRows(&p, y, height)) {
            go = false;
            return false;
        }
        return true;
    });
    return finished && go.load();
}

} // namespace develop
