/*
 * Corrects lens distortion by asking, for each output pixel, where in the source its red, green
 * and blue come from, then sampling there. Run checks the parameters, has BuildEdgeMask prepare
 * the fringe mask and hands over to CorrectDistortion, which moves a pixel through the optional
 * lens map and then through PlaneSources. DistortionSourceReach runs the same geometry to find
 * which source area a region needs, and the two point functions carry single points either way.
 * The solved curve and the last source map are shared by the process behind mutexes; the fringe
 * mask belongs to the filter object.
 */
#include "pimage/CDistortionCorrection.h"

#include "pimage/BlendModes.h"
#include "pimage/CDIBFactory.h"
#include "pimage/CEdgeDetect.h"
#include "pimage/CFreeAngleRotate.h"
#include "pimage/CGaussianBlur.h"
#include "pimage/DevelopFilterParams.h"
#include "pimage/PerChannelBilinear.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/RoundDownScope.h"
#include "pimage/RowBlocks.h"
#include "pimage/SubPixelInterpolation.h"
#include "platform/Trace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace pimage {

namespace {

// Turns the user's amount into the curve's coefficient: 30 gives 0.3 for type 0, -0.3 for type 1
// and about 0.94 for type 2, where it scales an angle. An unknown type gives 0, which the point
// functions take as no distortion.
double distortionK(int amount, int type)
{
    switch (type) {
    case 0:
        return amount * 0.01;
    case 1:
        return -amount * 0.01;
    case 2:
        return amount * 0.0314159265;
    default:
        return 0.0;
    }
}

// std::pow gives NaN for a negative base with a fractional exponent, so the sign is taken off
// first and put back after.
double signedCbrt(double v)
{
    return v < 0 ? -std::pow(-v, 1.0 / 3.0) : std::pow(v, 1.0 / 3.0);
}

using SourceMapKey = std::array<double, 13>;
// The kept map holds one double a pixel (the radial factor; the positions
// follow from it in two steps), and at most 256 MB of them: a 24-megapixel
// clip keeps its 192 MB between frames, larger pictures recompute it.
constexpr std::int64_t kMaxCachedMapPixels = (std::int64_t(256) << 20) / std::int64_t(sizeof(double));

std::mutex& sourceMapLock()
{
    static std::mutex lock;
    return lock;
}

// Hands out references to the one kept map and its key, so the caller must hold sourceMapLock for
// as long as it uses either.
std::shared_ptr<const std::vector<double>>& lastSourceMap(SourceMapKey** key)
{
    static SourceMapKey lastKey{};
    static std::shared_ptr<const std::vector<double>> last;
    *key = &lastKey;
    return last;
}

// The returned pointer is a counted copy: a run goes on reading its map even if another run
// replaces the kept one meanwhile. Keys are compared exactly, so the slightest change of geometry
// is a miss.
std::shared_ptr<const std::vector<double>> cachedSourceMap(const SourceMapKey& key)
{
    const std::lock_guard<std::mutex> hold(sourceMapLock());
    SourceMapKey* lastKey = nullptr;
    auto& last = lastSourceMap(&lastKey);
    return last && *lastKey == key ? last : nullptr;
}

void keepSourceMap(const SourceMapKey& key, std::shared_ptr<const std::vector<double>> map)
{
    const std::lock_guard<std::mutex> hold(sourceMapLock());
    SourceMapKey* lastKey = nullptr;
    auto& last = lastSourceMap(&lastKey);
    last = std::move(map);
    *lastKey = key;
}

} // namespace

// Finds r with k*r^3 + r = u, the inverse of the polynomial in MapPointsByDistortion; k must not
// be 0. Dividing by k gives r^3 + p*r + q = 0, and the constant is 1/27. With k = 1 and u = 2, D
// is 1.037 and the two cube roots, 1.264 and -0.264, add up to 1.
double SolveCubic(double k, double u)
{
    const double p = 1.0 / k, q = -u / k;
    const double D = p * p * p * 0.037037037037037035 + q * q / 4.0;
    if (D > 0)
        return signedCbrt(-q / 2 + std::sqrt(D)) + signedCbrt(-q / 2 - std::sqrt(D));
    // Three real roots, which needs a negative k. The trigonometric form picks the root that is 0
    // at u = 0 and grows with u: k = -0.25 and u = 0.75 give m = 1.54, g = 1.155 and the root 1.
    const double m = std::sqrt(-p * p * p * 0.037037037037037035);
    const double g = std::pow(m, 1.0 / 3.0);
    // Rounding can push the quotient a hair past -1 or 1, where acos would return NaN.
    const double theta = std::acos(std::clamp(-q / (2 * m), -1.0, 1.0));
    return -g * (std::cos(theta / 3) - 1.7320508075688772 * std::sin(theta / 3));
}

// The curve solved for each tenth of a pixel of radius, shared by every
// frame that asks for the same strength and length (a clip's frames do);
// the entries are independent, so they are solved on the row team.
static std::shared_ptr<const std::vector<float>> solvedCurve(double k, int N)
{
    static std::mutex lock;
    static std::shared_ptr<const std::vector<float>> last;
    static double lastK = 0;
    static int lastN = -1;
    {
        // Held only for the look-up and the later store, not while solving. Two threads that miss
        // together both solve the curve, and the later one's result stays.
        const std::lock_guard<std::mutex> hold(lock);
        if (last && lastN == N && lastK == k)
            return last;
    }
    auto curve = std::make_shared<std::vector<float>>(std::size_t(N) + 1, 0.0f);
    float* entries = curve->data();
    constexpr int kBlock = 256;
    // The curve has N + 1 entries, so the block count is N / 256 + 1: for N = 600 the blocks are
    // 0-255, 256-511 and 512-600, and for N = 512 the third holds just the last entry.
    ForEachRowBlock(0, N / kBlock + 1, [&](int b, int) {
        const int end = std::min(N, (b + 1) * kBlock - 1);
        for (int i = b * kBlock; i <= end; ++i)
            entries[std::size_t(i)] = float(SolveCubic(k, N ? double(i) / N : 0.0));
        return true;
    }, 2);
    // Huge frames' curves are not worth holding on to.
    if (N <= (1 << 22)) {
        const std::lock_guard<std::mutex> hold(lock);
        last = curve, lastK = k, lastN = N;
    }
    return curve;
}

namespace {

// Where the three colours of an output pixel are read from: positions
// relative to the frame R of a picture W x H (rows from the bottom), after
// the lens map moved them.  The filter and the reach of a region share it.
struct PlaneSources {
    // R is the part of the W x H picture that the source image holds; its edges count from the
    // top, while pixel rows count from the bottom.
    RECT R{};
    // N is the table index of a radius of one diagonal, at ten entries a pixel.
    int W = 0, H = 0, N = 0, type = 0;
    bool D = false, P = false;
    // The centre is kept twice, in the picture (cx, cy) and relative to the frame (cxr, cyr). d is
    // the diagonal, z the inverse scale, and sR and sB stretch the red and blue radii.
    double cx = 0, cy = 0, cxr = 0, cyr = 0, d = 0, z = 1, k = 0, sR = 1, sB = 1;
    const float* table = nullptr;

    // The table holds the solved radius, so dividing by r gives the factor to multiply an offset
    // by. At the centre that would be 0 / 0, hence the early 1.0.
    double radial(double r) const // f(r)
    {
        if (!(r > 0))
            return 1.0;
        const int index = std::clamp(int(std::floor(N * r)), 0, N);
        return table ? double(table[std::size_t(index)]) / r : 0.0;
    }
    // Gives the radial factor of the green position, which with the frame's
    // geometry is all a kept map needs to place the pixel again.
    double Map(const double px[3], const double py[3], double ox[3], double oy[3]) const
    {
        double dx[3], dy[3];
        // H - R.bottom is the number of picture rows below the frame: with H = 1000 and a bottom
        // edge of 800, the frame's row 0 is row 200 of the picture.
        for (int c = 0; c < 3; ++c) {
            dx[c] = (R.left + px[c] - cx) * z;
            dy[c] = (H - R.bottom + py[c] - cy) * z;
        }
        // This type bends by an arctangent instead of the table: s = 1 gives a factor of 0.785.
        // All three colours take the green position, so colour shifts have no effect here. The
        // factor tends to 1 as s nears 0, which is the value used at the centre.
        if (type == 2) {
            const double gx = z * dx[1], gy = z * dy[1];
            const double s = std::hypot(gx, gy) * k / W;
            const double factor = s != 0 ? std::atan(s) / s : 1.0;
            for (int c = 0; c < 3; ++c)
                ox[c] = gx * factor + cxr, oy[c] = gy * factor + cyr;
            return factor;
        }
        // Radii are fractions of the diagonal. Without a per-channel lens map the three colours
        // start from the same place, so the green radius serves for all.
        const double rG = std::hypot(dx[1], dy[1]) / d;
        const double rR = P ? std::hypot(dx[0], dy[0]) / d : rG, rB = P ? std::hypot(dx[2], dy[2]) / d : rG;
        const double g1 = std::min(rG, 1.0);
        double r1 = sR * rR, b1 = sB * rB;
        // A shifted radius beyond one diagonal lies past the table's end, so that colour borrows
        // the green factor; its own stretch still applies below.
        if (r1 > 1)
            r1 = g1;
        if (b1 > 1)
            b1 = g1;
        // Without colour shifts the three radii are one: one division and
        // one look-up instead of three.
        const double fG = D ? radial(g1) : 1.0;
        const double fR = r1 == g1 ? fG : D ? radial(r1) : 1.0, fB = b1 == g1 ? fG : D ? radial(b1) : 1.0;
        // With redShift 50, sR is 0.996, so red that would be read 1000 pixels from the centre is
        // read 996 pixels from it.
        ox[0] = sR * dx[0] * fR + cxr, oy[0] = sR * dy[0] * fR + cyr;
        ox[1] = dx[1] * fG + cxr, oy[1] = dy[1] * fG + cyr;
        ox[2] = sB * dx[2] * fB + cxr, oy[2] = sB * dy[2] * fB + cyr;
        return fG;
    }
    // The lens map's positions (whole picture) for the three colours,
    // made relative to the frame; a position the map leaves negative is
    // the frame's edge.
    void Place(const float*& m, double px[3], double py[3]) const
    {
        auto place = [&](int c, float vx, float vy) {
            px[c] = vx >= 0 ? vx - R.left : 0.0;
            py[c] = vy >= 0 ? vy - (H - R.bottom) : 0.0;
        };
        // A per-channel map holds x, y for red, green and blue, six floats a pixel; otherwise one
        // pair serves all three. The pointer moves on by one pixel, so callers must place every
        // pixel of a row once, in column order.
        if (P) {
            place(0, m[0], m[1]);
            place(1, m[2], m[3]);
            place(2, m[4], m[5]);
            m += 6;
        } else {
            place(0, m[0], m[1]);
            place(1, m[0], m[1]);
            place(2, m[0], m[1]);
            m += 2;
        }
    }
};

// The geometry of one run; false for a frame of no size.
bool planeSourcesOf(const CDistortionCorrectionParams& p, int ws, int hs, bool useFrame, bool lensMap,
                    bool perChannelLens, PlaneSources* g)
{
    // With a frame, the source image is only a piece of a larger picture, and centre and diagonal
    // come from that picture, so that a piece is bent just as it would be within the whole.
    g->W = useFrame ? p.sourceSize.cx : ws;
    g->H = useFrame ? p.sourceSize.cy : hs;
    if (g->W <= 0 || g->H <= 0)
        return false;
    g->R = RECT{0, 0, g->W, g->H};
    if (useFrame) {
        // The edges are exclusive: a frame that reaches the picture's right
        // or bottom ends at W or H, and the bottom edge places every row.
        g->R = p.sourceRect;
        g->R.right = std::clamp(g->R.right, 0, g->W);
        g->R.bottom = std::clamp(g->R.bottom, 0, g->H);
    }
    // The centre is given in thousandths of the size: 500 on a width of 4000 is column 2000.
    g->cx = g->W * p.centerX * 0.001, g->cy = g->H * p.centerY * 0.001;
    // In 64 bits: W^2 + H^2 leaves 32 bits from 46341 pixels on.
    g->d = std::sqrt(double(std::int64_t(g->H) * g->H + std::int64_t(g->W) * g->W));
    // Positions are looked up backwards, from output to source, so a scale of 200 percent halves
    // the distance from the centre. A scale of 0 counts as 100.
    g->z = p.scalePercent != 0 ? 100.0 / p.scalePercent : 1.0;
    g->cxr = g->cx - g->R.left, g->cyr = g->cy - (g->H - g->R.bottom);
    g->k = distortionK(p.amount, p.distortionType);
    g->sR = 1.0 - p.redShift * 0.00008, g->sB = 1.0 + p.blueShift * 0.00008;
    // The cap keeps N at 100 million at most, within an int. A 6000 x 4000 picture has a diagonal
    // of 7211.1 and gets N = 72110.
    g->N = int(std::min(g->d, 1e7)) * 10;
    g->type = p.distortionType;
    g->D = p.amount != 0;
    g->P = lensMap && perChannelLens;
    return true;
}

} // namespace

CDistortionCorrection::CDistortionCorrection() : CTableFilter("CDistortionCorrection")
{
    // A Gaussian of spread 8 entries, peak 1 at the middle.
    for (int i = 0; i < 256; ++i)
        hueWeights_[std::size_t(i)] = float(std::exp(-(i - 128.0) * (i - 128.0) / (2.0 * 8.0 * 8.0)));
}

// Leaves in edgeMask_ a grey, blurred picture of the source's edges, which tells the defringe step
// where to act and how strongly. Returns 1 when the mask is ready, kept or new, and 0 when a step
// fails.
int CDistortionCorrection::BuildEdgeMask(const CDIBRef& source, SIZE size, RECT rect, float radius)
{
    // The source's identity and content are part of the key: a different
    // picture of the same size must not get the last picture's fringe mask.
    const CachedImageKey key = CachedImageKey::Of(source);
    if (!edgeMask_.IsEmpty() && size == maskSize_ && rect == maskRect_ && std::fabs(maskRadius_ - radius) < 1e-5f
        && key == maskSource_)
        return 1;
    CEdgeDetect edges;
    CEdgeDetectParams edgeParams;
    CDIBRef e = edges.Apply(source, &edgeParams);
    if (!e.IsEmpty())
        e = ConvertDIBPixelFormat(e, PF_GREY8);
    if (e.IsEmpty())
        return 0;
    CGaussianBlur blur;
    CGaussianBlurParams blurParams;
    blurParams.radius = radius;
    CDIBRef blurred = blur.Apply(e, &blurParams);
    if (blurred.IsEmpty())
        return 0;
    // The mask and its key are stored only after every step worked, so a failure leaves the former
    // mask paired with its own key.
    edgeMask_ = blurred;
    maskSize_ = size;
    maskRect_ = rect;
    maskRadius_ = radius;
    maskSource_ = key;
    ++edgeMaskBuilds_;
    return 1;
}

// Draws the whole output and returns 1, or 0 for unsupported or unequal formats, failed allocation
// or a stopped run; after a stop some rows may be unwritten. The fringe mask must already have
// been built, since it is only read here.
int CDistortionCorrection::CorrectDistortion(CDIB& output, const CDIB& source, CDistortionCorrectionParams& p)
{
    const int bits = source.GetBitCount();
    if ((bits != 8 && bits != 24 && bits != 32 && bits != 64) || output.GetBitCount() != bits
        || output.GetSize() != source.GetSize())
        return 0;
    const std::uint8_t* block = source.GetBits();
    if (!block)
        return 0;
    // D, M, P, C and F say whether the curve, the lens map, its per-channel form, the colour
    // shifts and the defringing take part.
    const bool D = p.amount != 0;
    bool M = p.useLensMap != 0 && p.lensModel;
    bool P = p.perChannelLensMap != 0 && p.lensModel;
    bool C = p.blueShift != 0 || p.redShift != 0;
    bool F = p.defringeAmount > 0;
    // A grey picture has one channel, so nothing that treats colours apart applies. The lens
    // object is told too, because its rows would otherwise hold six floats a pixel.
    if (source.IsGreyscale()) {
        P = C = F = false;
        if (p.lensModel)
            p.lensModel->SetPerChannel(0);
    }
    // Strength grows with the radius: amount 50 gives 5.0, and radius 10 at scale 1 multiplies it
    // by (10.5 - 1) * 0.1 + 1 = 1.95, making 9.75.
    float fringe = float(p.defringeAmount) * 0.1f;
    if (F)
        fringe *= (std::max(1.0f, float(p.defringeRadius) * p.scale + 0.5f) - 1.0f) * 0.1f + 1.0f;
    const int ws = source.GetWidth(), hs = source.GetHeight();
    PlaneSources g;
    if (!planeSourcesOf(p, ws, hs, p.useSourceFrame != 0, M, P, &g))
        return 0;
    const int W = g.W, H = g.H, N = g.N;
    const RECT R = g.R;
    const double cx = g.cx, cy = g.cy, cxr = g.cxr, cyr = g.cyr, z = g.z, k = g.k;
    std::shared_ptr<const std::vector<float>> curve;
    std::vector<const std::uint8_t*> rows;
    try {
        // Allocation happens here, before any row is drawn, so running out of memory ends the run
        // with the output untouched.
        rows.resize(std::size_t(hs));
        if (D && p.distortionType != 2)
            curve = solvedCurve(k, N);
    } catch (...) {
        platform::traceException(QStringLiteral("distortion correction: the row table of %1 rows").arg(hs));
        return 0;
    }
    g.table = curve ? curve->data() : nullptr;
    for (int y = 0; y < hs; ++y)
        rows[std::size_t(y)] = source.GetRow(y);
    // A lens model that cannot be prepared for this size is left out, and the picture is still
    // corrected by the curve.
    if (M && !p.lensModel->Prepare(H, W))
        M = false;
    // The model fills as many positions per pixel as the row buffer holds.
    if (M)
        p.lensModel->SetPerChannel(P ? 1 : 0);
    const BackgroundFill fill = MakeBackgroundFill(p.backgroundColor, p.transparentBackground != 0);
    // Keeping the edges wins over smoothing them: smoothing blends with the background, which a
    // kept edge does not show.
    const bool E = p.smoothEdges != 0 && p.keepEdges == 0;
    const bool perChannel = C || P;
    const int bpp = bits / 8;
    const int stride = source.GetStride();
    // The mask is looked up by source pixel, so one of another size is ignored and the defringe
    // step then does nothing.
    const CDIB* mask = F && !edgeMask_.IsEmpty() && edgeMask_->GetSize() == source.GetSize() ? edgeMask_.Get() : nullptr;
    // Hue setting 50 aims at 0.8; each step moves the target by 0.005, so 0 aims at 0.55 and 100
    // at 1.05.
    const double target = 0.8 + (p.defringeHue - 50) * 0.005;
    CLensFunModWrapper* lens = M ? p.lensModel.get() : nullptr;
    // Rows finish in no fixed order, so progress is a count of finished rows, not a row number.
    std::atomic<int> done{0};

    // Takes colour out of one drawn pixel when its source lies near an edge and its hue is near
    // the target. Hue and lightness are passed on as they were; only the saturation is lowered.
    auto defringe = [&](std::uint8_t* px, double xg, double yg) {
        if (!mask)
            return;
        const int mx = std::clamp(int(std::floor(xg)), 0, ws - 1), my = std::clamp(int(std::floor(yg)), 0, hs - 1);
        const int m = mask->GetRow(my)[mx];
        const int w = p.useChannelMultipliers ? m * 16 : m * 2;
        if (w == 0)
            return;
        float h, s, l;
        double mr = 1, mg = 1, mb = 1;
        int r16 = 0, g16 = 0, b16 = 0;
        auto* words = reinterpret_cast<std::uint16_t*>(px);
        if (bits == 64) {
            // The hue is judged on the channels after multiplication, while the pixel itself
            // stores them unmultiplied; that is why the result is carried back by ratios at the
            // end.
            if (p.useChannelMultipliers && p.channelMultipliers.size() >= 3)
                mr = p.channelMultipliers[0], mg = p.channelMultipliers[1], mb = p.channelMultipliers[2];
            r16 = int(std::floor(float(words[0] * mr)));
            g16 = int(std::floor(float(words[1] * mg)));
            b16 = int(std::floor(float(words[2] * mb)));
            RgbToHsl16(std::clamp(r16, 0, 65535), std::clamp(g16, 0, 65535), std::clamp(b16, 0, 65535), &h, &s, &l);
        } else {
            RgbToHsl8(px[2], px[1], px[0], &h, &s, &l);
        }
        // A grey has no hue to be near the fringe's.
        if (h < 0)
            return;
        // The further the hue is from the target, the lower the index and the weight. Index 111, a
        // hue about 0.133 away, still weighs 0.105; index 110 weighs 0.08 and is skipped.
        const int index = std::clamp(int(128.0 - std::fabs(h - target) * 128.0), 0, 255);
        const float t = hueWeights_[std::size_t(index)];
        if (t <= 0.1f)
            return;
        // With mask value 20 and no multipliers w is 40, so at t = 1 and fringe 5 the saturation
        // is multiplied by 1 - 200 / 256 = 0.22. Stronger settings would go negative and stop at
        // 0, a plain grey.
        const float s2 = std::max(0.0f, std::min(1.0f, (1.0f - float(w) * t * fringe / 256.0f) * s));
        if (bits != 64) {
            HslToRgb8(h, s2, l, &px[2], &px[1], &px[0]);
            return;
        }
        const std::uint16_t g0 = words[1], r0 = words[0], b0 = words[2];
        std::uint16_t rn, gn, bn;
        HslToRgb16(h, s2, l, &rn, &gn, &bn);
        if (!p.useChannelMultipliers) {
            words[0] = rn, words[1] = gn, words[2] = bn;
            return;
        }
        words[1] = g0;
        // Zero channels or a zero new green leave the pixel as it was.
        if (r16 <= 0 || g16 <= 0 || b16 <= 0 || gn == 0)
            return;
        // Green keeps its stored value, so red and blue are scaled relative to it. If red falls to
        // 0.75 of its multiplied value and green rises to 1.25, the stored red is multiplied by
        // 0.75 / 1.25 = 0.6.
        const double greenRatio = double(gn) / g16;
        words[0] = std::uint16_t(std::clamp(std::trunc(r0 * (double(rn) / r16) / greenRatio), 0.0, 65535.0));
        words[2] = std::uint16_t(std::clamp(std::trunc(b0 * (double(bn) / b16) / greenRatio), 0.0, 65535.0));
    };

    // Without a lens map or colour shifts every channel samples one source
    // point, which depends on the geometry alone: a clip's frames share it.
    std::shared_ptr<const std::vector<double>> sourceMap;
    std::shared_ptr<std::vector<double>> newMap;
    SourceMapKey key{};
    // A lens map or colour shifts give the channels separate or model-dependent positions, which
    // one factor a pixel cannot describe, so such runs neither use nor fill the kept map.
    const bool mappable = !lens && !perChannel && std::int64_t(ws) * hs <= kMaxCachedMapPixels;
    if (mappable) {
        // Every input that moves a shared sample point must be in the key, or a later run would
        // draw with a stale map. The frame's top and right edges are absent because positions do
        // not depend on them.
        key = {double(ws), double(hs), double(W), double(H), double(R.left), double(R.bottom), cx, cy, z, k,
               double(p.distortionType), double(D), double(N)};
        sourceMap = cachedSourceMap(key);
        if (!sourceMap) {
            try {
                newMap = std::make_shared<std::vector<double>>(std::size_t(ws) * std::size_t(hs));
            } catch (...) {
                // Drawn without a kept map, point by point.
                platform::traceException(QStringLiteral("distortion correction: the source map of %1 x %2").arg(ws).arg(hs));
                newMap.reset();
            }
        }
    }
    const bool ok = ForEachRowBlock(0, hs, [&](int i, int worker) {
        RoundDownScope roundDown;
        // Each thread keeps its own buffer from row to row, so rows share no memory and seldom
        // allocate.
        thread_local std::vector<float> mapBuffer;
        if (lens) {
            // From the picture's first column, as the whole picture's rows:
            // the model steps along a row in single precision, so a row
            // started elsewhere lands a little apart.
            mapBuffer.resize(std::size_t(R.left + ws) * (P ? 6 : 2));
            lens->MapRow(0.0f, float(H - R.bottom + i), R.left + ws, 1, mapBuffer.data());
        }
        // Skips the columns left of the frame, which were computed only so that the model steps
        // from column 0.
        const float* m = lens ? mapBuffer.data() + std::size_t(R.left) * (P ? 6 : 2) : nullptr;
        std::uint8_t* out = output.GetRow(i);
        const double* cachedRow = sourceMap ? sourceMap->data() + std::size_t(i) * std::size_t(ws) : nullptr;
        double* mapRow = newMap ? newMap->data() + std::size_t(i) * std::size_t(ws) : nullptr;
        // The same steps as the full computation below takes from the factor.
        const double rowDy = (H - R.bottom + double(i) - cy) * z;
        for (int j = 0; j < ws; ++j) {
            double ox[3], oy[3];
            if (cachedRow) {
                const double dx = (R.left + double(j) - cx) * z, f = cachedRow[j];
                // Must follow the arithmetic of PlaneSources::Map step by step, or a frame drawn
                // from the kept map would differ slightly from the one that filled it.
                if (p.distortionType == 2)
                    ox[1] = z * dx * f + cxr, oy[1] = z * rowDy * f + cyr;
                else
                    ox[1] = dx * f + cxr, oy[1] = rowDy * f + cyr;
                ox[0] = ox[2] = ox[1];
                oy[0] = oy[2] = oy[1];
            } else {
                double px[3] = {double(j), double(j), double(j)}, py[3] = {double(i), double(i), double(i)}; // R, G, B
                if (m)
                    g.Place(m, px, py);
                const double f = g.Map(px, py, ox, oy);
                if (mapRow)
                    mapRow[j] = f;
            }
            bool outside = false;
            auto inX = [&](double v) { return v >= 0 && v < ws; };
            auto inY = [&](double v) { return v >= 0 && v < hs; };
            // One colour outside is enough to count the pixel as outside. With keepEdges all three
            // go back to the pixel's own column together, so the colours do not part; the rows
            // below are handled separately in the same way.
            if (!inX(ox[0]) || !inX(ox[1]) || !inX(ox[2])) {
                if (p.keepEdges)
                    ox[0] = ox[1] = ox[2] = j;
                else
                    outside = true;
            }
            if (!inY(oy[0]) || !inY(oy[1]) || !inY(oy[2])) {
                if (p.keepEdges)
                    oy[0] = oy[1] = oy[2] = i;
                else
                    outside = true;
            }
            std::uint8_t* dst = out + std::size_t(j) * bpp;
            // Only the bicubic samplers with smooth edges can blend an outside position into the
            // background; all other outside pixels get the plain fill.
            if (outside && !(p.interpolation >= 2 && E)) {
                WriteBackground(dst, bits, fill);
                continue;
            }
            // Positions just outside (smooth edges) are held near the image
            // for the samplers, whose outside taps take the background.
            for (int c = 0; c < 3; ++c) {
                ox[c] = std::clamp(ox[c], -2.0, ws + 1.0);
                oy[c] = std::clamp(oy[c], -2.0, hs + 1.0);
            }
            auto nearestOf = [&](int c) {
                const int x = std::clamp(int(std::floor(ox[c])), 0, ws - 1), y = std::clamp(int(std::floor(oy[c])), 0, hs - 1);
                return rows[std::size_t(y)] + std::size_t(x) * bpp;
            };
            if (p.interpolation == 0 || (outside && p.interpolation < 2)) {
                // With one shared sample point the whole pixel is copied. Otherwise each colour
                // comes from its own point and alpha from the green one; 64-bit pixels store red
                // first, 24- and 32-bit pixels blue first.
                if (!perChannel || bits == 8) {
                    std::memcpy(dst, nearestOf(1), std::size_t(bpp));
                } else if (bits == 64) {
                    auto* w16 = reinterpret_cast<std::uint16_t*>(dst);
                    w16[0] = reinterpret_cast<const std::uint16_t*>(nearestOf(0))[0];
                    w16[1] = reinterpret_cast<const std::uint16_t*>(nearestOf(1))[1];
                    w16[2] = reinterpret_cast<const std::uint16_t*>(nearestOf(2))[2];
                    w16[3] = reinterpret_cast<const std::uint16_t*>(nearestOf(1))[3];
                } else {
                    dst[2] = nearestOf(0)[2];
                    dst[1] = nearestOf(1)[1];
                    dst[0] = nearestOf(2)[0];
                    if (bits == 32)
                        dst[3] = nearestOf(1)[3];
                }
            } else if (p.interpolation == 1) {
                const double gx = std::clamp(ox[1], 0.0, ws - 1.0), gy = std::clamp(oy[1], 0.0, hs - 1.0);
                // The per-channel bilinear samplers take their points in the order red, blue,
                // green, unlike the bicubic ones further down, which take green, red, blue.
                if (bits == 32)
                    BilinearPerChannelBGRA32(rows.data(), dst, ws, hs, ox[0], oy[0], ox[2], oy[2], ox[1], oy[1]);
                else if (bits == 64)
                    BilinearPerChannelRGBA64(rows.data(), dst, ws, hs, ox[0], oy[0], ox[2], oy[2], ox[1], oy[1]);
                else if (bits == 24 && perChannel)
                    BilinearPerChannelRGB24(rows.data(), dst, ws, hs, ox[0], oy[0], ox[2], oy[2], ox[1], oy[1]);
                else if (bits == 24)
                    InterpolateQuarterPelRGB24(block, stride, dst, ws, hs, gx, gy);
                else
                    InterpolateQuarterPel8(block, stride, dst, ws, hs, gx, gy);
            } else if (perChannel && bits != 8) {
                if (bits == 24)
                    InterpolateBicubicPerChannelRGB24(block, stride, dst, ws, hs, ox[1], oy[1], ox[0], oy[0], ox[2],
                                                      oy[2], E, p.backgroundColor);
                else if (bits == 32)
                    InterpolateBicubicPerChannelBGRA32(rows.data(), dst, ws, hs, ox[1], oy[1], ox[0], oy[0], ox[2],
                                                       oy[2], E, p.backgroundColor);
                else
                    InterpolateBicubicPerChannelRGBA64(rows.data(), dst, ws, hs, ox[1], oy[1], ox[0], oy[0], ox[2],
                                                       oy[2], E, p.backgroundColor);
            } else if (bits == 32 || bits == 64) {
                // The sampler gets the four rows around the point, from one below y0 to two above.
                // Rows past the picture repeat its edge row: y0 = 0 gives rows 0, 0, 1 and 2.
                const int y0 = int(std::floor(oy[1]));
                const std::uint8_t* taps[4];
                for (int t = 0; t < 4; ++t)
                    taps[t] = rows[std::size_t(std::clamp(y0 - 1 + t, 0, hs - 1))];
                const bool sampled =
                    bits == 32 ? InterpolateBicubicBGRA32(taps, dst, ws, hs, ox[1], oy[1], y0, E, fill.packed32, 0)
                               : InterpolateBicubicRGBA64(taps, dst, ws, hs, ox[1], oy[1], y0, E, fill.packed64, 0);
                // When the sampler reports that it drew nothing, the nearest source pixel fills
                // the place, so the output pixel is never left unset.
                if (!sampled)
                    std::memcpy(dst, nearestOf(1), std::size_t(bpp));
            } else if (bits == 24) {
                InterpolateBicubicRGB24(block, stride, dst, ws, hs, ox[1], oy[1], E, p.backgroundColor);
            } else {
                InterpolateBicubic8(block, stride, dst, ws, hs, ox[1], oy[1], E, fill.grey);
            }
            // Background-blended pixels have no single source place to look up in the mask, and
            // 8-bit pixels have no hue.
            if (F && !outside && bits != 8)
                defringe(dst, ox[1], oy[1]);
        }
        const int rowsDone = done.fetch_add(1) + 1;
        // Only worker 0 reports, so the callback is not entered by several threads at once. A zero
        // from it stops the run, and the result is then 0.
        if (worker == 0 && p.progressCallback)
            return p.progressCallback(p.progressContext, std::uint32_t(rowsDone), std::uint32_t(hs)) != 0;
        return true;
    });
    // A stopped run leaves part of the map unfilled, so only a complete one is kept for later
    // frames.
    if (ok && newMap)
        keepSourceMap(key, newMap);
    return ok ? 1 : 0;
}

// Returns the corrected picture, or an empty reference for missing input, missing parameters or
// any failed step.
CDIBRef CDistortionCorrection::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* given = ParamsAs<CDistortionCorrectionParams>(params);
    if (!given || source.IsEmpty() || !source->GetHeader())
        return CDIBRef();
    // The lens object may be told to drop its per-channel mode; the rest of
    // the parameters stay the caller's.
    auto* p = const_cast<CDistortionCorrectionParams*>(given);
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory)
        return CDIBRef();
    // With nothing to correct the source is simply copied; a scale other than 100 does not by
    // itself start the filter.
    if (p->amount == 0 && p->useLensMap == 0 && p->blueShift == 0 && p->redShift == 0 && p->defringeAmount == 0)
        return factory->CopyDIB(source);
    // The mask has to be ready before CorrectDistortion runs. Its blur radius is at least 1:
    // defringeRadius 2 at scale 1 gives 2.5, and 0 gives 1.
    if (p->defringeAmount > 0 && !source->IsGreyscale()) {
        const RECT rect = p->useSourceFrame ? p->sourceRect : RECT{0, 0, source->GetWidth(), source->GetHeight()};
        const float radius = std::max(1.0f, float(p->defringeRadius) * p->scale + 0.5f);
        if (!BuildEdgeMask(source, p->sourceSize, rect, radius))
            return CDIBRef();
    }
    currentInput = source;
    // Some samplers address pixels by a base pointer and a stride, so a source without one block
    // of bits is first made contiguous.
    CDIBRef work = source->GetBits() ? source : MakeContiguousDIB(source);
    CDIBRef out = p->destination;
    if (out.IsEmpty())
        out = factory->GetDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount(), source->GetColorCount(),
                              source->GetColorTable());
    // The caller's destination is drawn into directly. On failure only the reference is dropped
    // here, so that picture may already hold some new rows.
    if (!out.IsEmpty() && (work.IsEmpty() || !CorrectDistortion(*out, *work, *p)))
        out.Reset();
    ReleaseInput();
    return out;
}

namespace {

// The lens map's position of one point; false when the map has none.
bool lensPoint(CLensFunModWrapper* lens, float x, float y, float* ex, float* ey)
{
    if (!lens)
        return false;
    // In per-channel mode the model writes six floats, so the buffer always has room for them, and
    // the green pair at 2 and 3 stands for the point.
    const bool per = lens->IsPerChannel() != 0;
    float buffer[6] = {};
    lens->MapRow(x, y, 1, 1, buffer);
    *ex = per ? buffer[2] : buffer[0];
    *ey = per ? buffer[3] : buffer[1];
    return true;
}

// Converting a double beyond int's range is undefined, so values are clamped first: 3e9 becomes
// 2147483647. NaN and infinity become 0.
int distortionCorrectionToInt(double v)
{
    return std::isfinite(v) ? int(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0)) : 0;
}

} // namespace

// Tells which source rectangle is needed to draw the wanted output rectangle, both with rows
// counted from the top. The result is not clipped to the picture, and a wanted area wholly outside
// comes back as it is.
RECT DistortionSourceReach(const CDistortionCorrectionParams& p, SIZE size, const RECT& wanted)
{
    // The filter's output is the picture's size: pixels beyond it read
    // nothing.
    const RECT output{std::max(wanted.left, 0), std::max(wanted.top, 0), std::min(wanted.right, int(size.cx)),
                      std::min(wanted.bottom, int(size.cy))};
    if (output.right <= output.left || output.bottom <= output.top)
        return wanted;
    CLensFunModWrapper* lens = p.useLensMap != 0 && p.lensModel ? p.lensModel.get() : nullptr;
    if (lens && !lens->Prepare(size.cy, size.cx))
        lens = nullptr;
    PlaneSources g;
    if (!planeSourcesOf(p, size.cx, size.cy, false, lens != nullptr, p.perChannelLensMap != 0, &g))
        return wanted;
    if (lens)
        lens->SetPerChannel(g.P ? 1 : 0);
    std::shared_ptr<const std::vector<float>> curve;
    try {
        if (g.D && g.type != 2)
            curve = solvedCurve(g.k, g.N);
    } catch (...) {
        platform::traceException(QStringLiteral("distortion correction: the curve for the corrected bounds"));
        // Without the curve the bounds cannot be worked out, so the whole picture is asked for.
        return RECT{0, 0, size.cx, size.cy};
    }
    g.table = curve ? curve->data() : nullptr;
    // The map is continuous, so the sources of the rectangle's border
    // pixels bound those of its inside.
    const int H = g.H;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    std::vector<float> map;
    // Sends count pixels of row i, from column x0, through the filter's own mapping and widens the
    // bounds by all three colours' positions.
    auto visit = [&](int x0, int count, int i) {
        if (lens) {
            map.assign(std::size_t(count) * (g.P ? 6 : 2), 0.0f);
            lens->MapRow(float(x0), float(i), count, 1, map.data());
        }
        const float* m = lens ? map.data() : nullptr;
        for (int j = x0; j < x0 + count; ++j) {
            double px[3] = {double(j), double(j), double(j)}, py[3] = {double(i), double(i), double(i)};
            double ox[3], oy[3];
            if (m)
                g.Place(m, px, py);
            g.Map(px, py, ox, oy);
            for (int c = 0; c < 3; ++c) {
                // A non-finite position counts as 0, and the clamp keeps the later conversions to
                // int in range.
                const double x = std::isfinite(ox[c]) ? std::clamp(ox[c], -1e9, 1e9) : 0.0;
                const double y = std::isfinite(oy[c]) ? std::clamp(oy[c], -1e9, 1e9) : 0.0;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
    };
    // Rows from the bottom: the output's top row is H - 1 - top.
    const int first = H - output.bottom, last = H - 1 - output.top, w = output.right - output.left;
    for (int i = first; i <= last; ++i) {
        // The first and last rows are walked in full, the rows between only at their two ends; a
        // one-pixel width has a single end.
        if (i == first || i == last) {
            visit(output.left, w, i);
        } else {
            visit(output.left, 1, i);
            if (w > 1)
                visit(output.right - 1, 1, i);
        }
    }
    // A sample reads its pixel and the next one along each axis.
    const int y0 = int(std::floor(minY)), y1 = int(std::floor(maxY)) + 1;
    // Turns the rows back to counting from the top, with exclusive right and bottom edges. For H =
    // 100 and rows 69.4 to 90.2, y0 is 69 and y1 is 91, which gives top 8 and bottom 31.
    return RECT{int(std::floor(minX)), H - 1 - y1, int(std::floor(maxX)) + 2, H - y0};
}

// Replaces each point of the corrected picture by its place in the source, in the filter's order:
// lens map first, then the curve. A null array is ignored.
void UnmapPointsByDistortion(SIZE size, int amount, int type, int scalePercent, POINT* points, int count,
                             std::shared_ptr<CLensFunModWrapper> lens)
{
    if (!points)
        return;
    const double k = distortionK(amount, type);
    const int w = size.cx, h = size.cy;
    // The halves are whole-number divisions, so a width of 5 puts the centre at 2.
    const double hw = w / 2, hh = h / 2;
    const double d = std::sqrt(double(std::int64_t(h) * h + std::int64_t(w) * w));
    const double z = scalePercent != 0 ? 100.0 / scalePercent : 1.0;
    for (int i = 0; i < count; ++i) {
        POINT& pt = points[i];
        double e = pt.x, f = pt.y;
        float ex, ey;
        if (lensPoint(lens.get(), float(pt.x), float(pt.y), &ex, &ey)) {
            pt.x = int(std::lround(ex));
            pt.y = int(std::lround(ey));
            e = ex, f = ey;
        }
        const double dx = (e - hw) * z, dy = (f - hh) * z;
        // Without distortion the point keeps what the lens step stored, and the scale is not
        // applied.
        if (k == 0 || d <= 0)
            continue;
        if (type == 0 || type == 1) {
            // Works in polar form: the angle stays, and the radius, as a fraction of the diagonal,
            // is solved and scaled back to pixels.
            const double u = SolveCubic(k, std::hypot(dx, dy) / d) * d, phi = std::atan2(dy, dx);
            pt.x = distortionCorrectionToInt(std::cos(phi) * u + hw + 0.5);
            pt.y = distortionCorrectionToInt(std::sin(phi) * u + hh + 0.5);
        } else if (type == 2 && w != 0) {
            const double s = std::hypot(z * dx, z * dy) * k / w;
            const double factor = s != 0 ? std::atan(s) / s : 1.0;
            pt.x = distortionCorrectionToInt(factor * z * dx + hw + 0.5);
            pt.y = distortionCorrectionToInt(factor * z * dy + hh + 0.5);
        }
    }
    lens.reset();
}

// The opposite direction, from source to corrected picture: the curve and scale come first here
// and the lens step last.
void MapPointsByDistortion(SIZE size, int amount, int type, int scalePercent, POINT* points, int count,
                           std::shared_ptr<CLensFunModWrapper> lens)
{
    if (!points)
        return;
    const double k = distortionK(amount, type);
    const int w = size.cx, h = size.cy;
    const double hw = w / 2, hh = h / 2;
    const double d = std::sqrt(double(std::int64_t(h) * h + std::int64_t(w) * w));
    const double l = scalePercent * 0.01;
    for (int i = 0; i < count; ++i) {
        POINT& pt = points[i];
        if (k != 0 && d > 0) {
            const double dx = pt.x - hw, dy = pt.y - hh;
            if (type == 0 || type == 1) {
                const double rho = std::hypot(dx, dy) / d;
                // The polynomial that SolveCubic inverts: k = 0.3 and rho = 0.5 give 0.5375, and
                // solving for 0.5375 gives 0.5 again.
                const double u = (k * rho * rho + 1) * rho * d, phi = std::atan2(dy, dx);
                pt.x = distortionCorrectionToInt(std::cos(phi) * u * l + hw + 0.5);
                pt.y = distortionCorrectionToInt(std::sin(phi) * u * l + hh + 0.5);
            } else if (type == 2 && w != 0) {
                const double s = std::hypot(dx, dy) * k / w;
                // The tangent undoes the arctangent of UnmapPointsByDistortion; at the centre,
                // where s is 0, the factor is its limit, 1.
                const double factor = s != 0 ? std::tan(s) / s : 1.0;
                pt.x = distortionCorrectionToInt(factor * dx * l + hw + 0.5);
                pt.y = distortionCorrectionToInt(factor * dy * l + hh + 0.5);
            }
        }
        float ex, ey;
        if (lensPoint(lens.get(), float(pt.x), float(pt.y), &ex, &ey)) {
            pt.x = distortionCorrectionToInt(ex);
            pt.y = distortionCorrectionToInt(ey);
        }
    }
    lens.reset();
}

} // namespace pimage
