/*
 * Places the eyes on the target image, weighs pixels by their distance from the eye centres and
 * recolours those inside. SetContext comes first, because the region it stores must have the
 * source's size or the run fails. Run builds the geometry mapper if settings were given, prepares
 * the result image and calls correctEyes, which fills the weight tables and eye rectangles before
 * the rows are split among workers. GetEyeWeights and CorrectPixel only read those members, so the
 * workers can share them.
 */
#include "develop/filters/CDevelopRedEye.h"

#include "pimage/CDIBFactory.h"
#include "pimage/FilterClassTable.h"
#include "pimage/RowBlocks.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace develop {

using pimage::CDIBRef;
using pimage::CFilterParams;

namespace {

// The clamp keeps the cast inside the int range, and a value that is not finite becomes 0.
// CorrectPixel relies on this when it turns computed values into table indices.
int developRedEyeTruncated(double v)
{
    return std::isfinite(v) ? int(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0)) : 0;
}

} // namespace

CDevelopRedEye::CDevelopRedEye()
{
    SetClassDefaults(*pimage::FindFilterClass("CDevelopRedEye"));
}

CDevelopRedEye::~CDevelopRedEye() = default;

// The orientation is copied, but the settings are kept as a bare pointer, so they must stay alive
// until Run has built its mapper from them.
void CDevelopRedEye::SetContext(const pimage::RECT& region, pimage::SIZE full, pimage::SIZE target,
                                const DevelopSourceOrientation* source, const CDevelopParams* settings)
{
    m_rcRegion = region;
    m_sizeFull = full;
    m_sizeTarget = target;
    m_source = source ? *source : DevelopSourceOrientation{};
    m_pDevelopParams = settings;
    m_bUseGeometry = settings != nullptr;
}

CDIBRef CDevelopRedEye::Run(const CDIBRef& source, const CFilterParams* params)
{
    const auto* p = BeginRun<CRedEyeParams>(source, params);
    if (!p)
        return CDIBRef();
    // Borrowed for the length of the run: GetEyeWeights reads the darkening amounts through it,
    // and it is cleared before returning.
    m_pRunParams = p;
    m_pGeometry.reset();
    if (m_pDevelopParams && m_bUseGeometry) {
        m_pGeometry = std::make_unique<CDevelopGeometryMapper>(m_pDevelopParams, m_sizeFull, m_source.angle,
                                                               m_source.mirror != 0);
        m_pGeometry->ComputeSizes();
        // The size filled in here stays in m_sizeTarget for later runs until SetContext sets it
        // again.
        if (m_sizeTarget.cx == 0 && m_sizeTarget.cy == 0)
            m_sizeTarget = m_pGeometry->m_sizeOutput;
    }
    // Working in place is possible because a corrected pixel depends on its own old value alone,
    // which is read before it is written. A run stopped midway has then already changed some of
    // the source's rows.
    CDIBRef result = p->inPlace ? source : pimage::GetDIBFactoryHandle()->CopyDIB(source);
    // Other depths leave the table size as it was; correctEyes refuses them later.
    if (source->GetBitCount() == 24)
        m_nTableMax = 255;
    else if (source->GetBitCount() == 64)
        m_nTableMax = 65535;
    const bool ok = !result.IsEmpty() && correctEyes(source, result);
    currentInput = CDIBRef();
    m_pRunParams = nullptr;
    return ok ? result : CDIBRef();
}

void CDevelopRedEye::buildWeightTables()
{
    const int N = m_nTableMax;
    // The tables are rebuilt when the sample range changes. On the first run at 8 bits both
    // numbers are already 255, and it is the empty hue table that lets the build go ahead.
    if (N != m_nTableMaxBuilt)
        m_hueWeights.clear();
    else if (!m_hueWeights.empty())
        return;
    m_hueWeights.resize(std::size_t(N) + 1);
    m_saturationWeights.resize(std::size_t(N) + 1);
    m_lightnessWeights.resize(std::size_t(N) + 1);
    const double e = 2.718281828459045;
    for (int i = 0; i <= N; ++i) {
        const double b = double(i) / N;
        // Gaussians of width 0.2 about hue 1 (red to magenta) and 0.05 about
        // hue 0 (red to orange).
        m_hueWeights[std::size_t(i)] =
            std::max(std::pow(e, -12.499999999999998 * (b - 1) * (b - 1)), std::pow(e, -199.99999999999997 * b * b));
        // Saturation counts in proportion. Lightness fades the darkening toward white: 0.5 gives a
        // weight of 0.75 and 1 gives 0.
        m_saturationWeights[std::size_t(i)] = b;
        m_lightnessWeights[std::size_t(i)] = 1 - b * b;
    }
    m_nTableMaxBuilt = N;
}

// Adds to falloff and darkening rather than setting them, so the caller has to start both at 0. If
// the number of amounts differs from the number of eyes no pixel counts as inside, and the run
// leaves the picture unchanged.
bool CDevelopRedEye::GetEyeWeights(int x, int y, double& falloff, double& darkening) const
{
    const std::vector<double>& amounts = m_pRunParams->darkeningAmounts;
    if (amounts.size() != m_vEyeRects.size() || m_vEyeRects.empty())
        return false;
    bool inside = false;
    for (std::size_t k = 0; k < m_vEyeRects.size(); ++k) {
        const pimage::RECT& rc = m_vEyeRects[k];
        // The edges are summed in 64 bits because MapCircle can return values at the ends of the
        // int range.
        const int cx = int((std::int64_t(rc.left) + rc.right) / 2), cy = int((std::int64_t(rc.top) + rc.bottom) / 2);
        const double dx = double(x) - cx, dy = double(y) - cy;
        // The radius comes from the width alone, so the area stays a circle even if the rectangle
        // is not square.
        const double R = (double(rc.right) - rc.left) * 0.5;
        // The negated test also skips a radius of 0 or less, which keeps the divisions by R below
        // valid.
        if (!(std::sqrt(dx * dx + dy * dy) < R))
            continue;
        const double m = std::sqrt((dx / R) * (dx / R) + (dy / R) * (dy / R));
        // Full strength up to half the radius, then a linear fade to 0 at the rim: m = 0.75 gives
        // 0.5. Overlapping eyes add up, limited to 1.
        falloff = std::clamp(falloff + std::clamp(2 * (1 - m), 0.0, 1.0), 0.0, 1.0);
        const double amount = std::isfinite(amounts[k]) ? amounts[k] : 0.0;
        // Darkening is confined to the inner part: about full up to m = 0.35, half at 0.525 and
        // none from 0.7 on.
        darkening = std::clamp(darkening + std::clamp((0.7 - m) * 2.857, 0.0, 1.0) * amount, 0.0, 1.0);
        inside = true;
    }
    return inside;
}

// Desaturates by the falloff weight in proportion to how red and saturated
// the pixel is, and darkens by the darkening weight (less for light pixels),
// in HSL with tables over hue, saturation and lightness.
void CDevelopRedEye::CorrectPixel(int max, int& R, int& G, int& B, double D, double F)
{
    const int N = m_nTableMax;
    const int twice = 2 * max;
    const int mx = std::max({R, G, B}), mn = std::min({R, G, B}), s = mx + mn;
    const float L = float(s) * (1.0f / float(twice));
    // Hue -1 marks a grey pixel. Its saturation weight is 0, so w and A become 0 and the lightness
    // is kept.
    float H = -1, S = 0;
    if (mx != mn) {
        S = L <= 0.5f ? float(mx - mn) / float(s) : float(mx - mn) / float(twice - s);
        const float d = (1.0f / 6.0f) / float(mx - mn);
        // The order of the branches settles ties. Pure red (255, 0, 0) has G as minimum and takes
        // this one, giving 5/6 + 1/6 = 1, the peak of the hue weight; a red leaning to orange
        // takes the next branch and lands just above 0.
        if (R == mx && G == mn)
            H = 5.0f / 6 + float(mx - B) * d;
        else if (R == mx)
            H = 1.0f / 6 - float(mx - G) * d;
        else if (G == mx && B == mn)
            H = 1.0f / 6 + float(mx - R) * d;
        else if (G == mx)
            H = 0.5f - float(mx - B) * d;
        else if (R == mn)
            H = 0.5f + float(mx - G) * d;
        else
            H = 5.0f / 6 - float(mx - R) * d;
    }
    auto index = [N](double v) { return std::size_t(std::clamp(developRedEyeTruncated(N * v), 0, N)); };
    // The factor 3.5 makes a pure red reach full weight from a saturation of about 0.29. The test
    // on the next line also turns NaN into 0.
    double w = m_hueWeights[index(H)] * m_saturationWeights[index(S)] * 3.5;
    w = w >= 0 ? std::min(w, 1.0) : 0.0;
    const double A = w * m_lightnessWeights[index(L)] * F;
    // Equal to L * (1 - D * A). Pure red at 8 bits with D = 0.5 and F = 1 has w = 1 and A about
    // 0.75, so L falls from 0.5 to 0.312 while the saturation drops to 0: the result is grey 80.
    const float Lp = float((1 - D) * L * A + (1 - A) * L);
    const float Sp = float((1 - w * F) * S);
    float r, g, b;
    if (Sp == 0 || H == -1) {
        r = g = b = Lp;
    } else {
        const float q = Lp <= 0.5f ? Lp * (1 + Sp) : Lp + Sp - Lp * Sp;
        const float p = 2 * Lp - q;
        const float h = 6 * H;
        const int k = int(h);
        const float f = h - float(k);
        // Hue 1 gives sector 6 with f = 0, which the default branch turns into red just as it does
        // sector 0.
        switch (k) {
        case 1: r = q - f * (q - p), g = q, b = p; break;
        case 2: r = p, g = q, b = p + f * (q - p); break;
        case 3: r = p, g = q - f * (q - p), b = q; break;
        case 4: r = p + f * (q - p), g = p, b = q; break;
        case 5: r = q, g = p, b = q - f * (q - p); break;
        default: r = q, g = p + f * (q - p), b = p; break;
        }
    }
    auto channel = [max](float v) { return std::clamp(int(std::trunc(double(v) * max + 0.5)), 0, max); };
    R = channel(r);
    G = channel(g);
    B = channel(b);
}

bool CDevelopRedEye::correctEyes(const CDIBRef& source, const CDIBRef& result)
{
    buildWeightTables();
    m_vEyeRects.clear();
    const CRedEyeParams& p = *m_pRunParams;
    if (p.eyePositions.size() != p.eyeSizes.size())
        return false;
    for (std::size_t i = 0; i < p.eyePositions.size(); ++i) {
        const auto [x, y] = p.eyePositions[i];
        pimage::RECT rc;
        if (m_bUseGeometry && m_pGeometry) {
            m_pGeometry->MapCircle(x, y, p.eyeSizes[i], m_sizeTarget, nullptr, &rc);
        } else {
            const double Wf = m_sizeFull.cx, Hf = m_sizeFull.cy, Wt = m_sizeTarget.cx, Ht = m_sizeTarget.cy;
            // Without the geometry the radius is cut to whole pixels on the full picture first,
            // and the finished rectangle is then scaled to the target along each axis separately.
            const double r = std::trunc(std::sqrt(Wf * Wf + Hf * Hf) * p.eyeSizes[i]);
            rc = {developRedEyeTruncated(Wf * x - r), developRedEyeTruncated(Hf * y - r), developRedEyeTruncated(Wf * x + r), developRedEyeTruncated(Hf * y + r)};
            if (!(m_sizeFull == m_sizeTarget) && Wf > 0 && Hf > 0)
                rc = {developRedEyeTruncated(Wt * (rc.left / Wf)), developRedEyeTruncated(Ht * (rc.top / Hf)), developRedEyeTruncated(Wt * (rc.right / Wf)),
                      developRedEyeTruncated(Ht * (rc.bottom / Hf))};
        }
        m_vEyeRects.push_back(rc);
    }
    const pimage::RECT& region = m_rcRegion;
    // Columns and rows are matched one to one with the region below, so the sizes must agree. The
    // differences are taken in 64 bits so that extreme edges cannot overflow.
    if (std::int64_t(source->GetWidth()) != std::int64_t(region.right) - region.left
        || std::int64_t(source->GetHeight()) != std::int64_t(region.bottom) - region.top)
        return false;
    const int bits = source->GetBitCount();
    if (bits != 24 && bits != 64)
        return false;
    const int rows = source->GetHeight(), width = source->GetWidth();
    std::atomic<int> done{0};
    std::atomic<bool> cancelled{false};
    pimage::ForEachRowBlock(0, rows, [&](int r, int worker) {
        if (cancelled.load(std::memory_order_relaxed))
            return false;
        // Stored row r (0 the bottom) is top-down row bottom - 1 - r of the target.
        const int y = region.bottom - 1 - r;
        for (int j = 0; j < width; ++j) {
            double F = 0, D = 0;
            if (!GetEyeWeights(region.left + j, y, F, D))
                continue;
            // 64-bit pixels are stored R, G, B, A and 24-bit ones B, G, R. The fourth sample is
            // not written, so it keeps its value in the result.
            if (bits == 64) {
                const auto* in = reinterpret_cast<const std::uint16_t*>(source->GetRow(r)) + 4 * j;
                auto* out = reinterpret_cast<std::uint16_t*>(result->GetRow(r)) + 4 * j;
                int R = in[0], G = in[1], B = in[2];
                CorrectPixel(65535, R, G, B, D, F);
                out[0] = std::uint16_t(R), out[1] = std::uint16_t(G), out[2] = std::uint16_t(B);
            } else {
                const std::uint8_t* in = source->GetRow(r) + 3 * j;
                std::uint8_t* out = result->GetRow(r) + 3 * j;
                int R = in[2], G = in[1], B = in[0];
                CorrectPixel(255, R, G, B, D, F);
                out[0] = std::uint8_t(B), out[1] = std::uint8_t(G), out[2] = std::uint8_t(R);
            }
        }
        // Counts the rows finished by the whole group, but worker 0 alone reports them, so the
        // progress call is not made from several workers at once. A refusal there makes the others
        // stop at their next row.
        const int finished = ++done;
        if (worker == 0 && !ReportRows(&p, finished, rows)) {
            cancelled = true;
            return false;
        }
        return true;
    });
    return !cancelled.load();
}

} // namespace develop
