/*
 * Divides the colour channels of each pixel by white-balance gains derived from a temperature and
 * a tint offset, with the effect fading out towards white. Run checks the input, allocates an
 * output of the same size and depth, and passes both to one row template, instantiated for 8-bit
 * or 16-bit channels. The source is read and not written; the caller gets a new image, or an empty
 * reference when a check, the allocation or the row pass fails.
 */
#include "develop/CWhiteBalanceTintTemp.h"

#include "gfx/ColorTemperature.h"
#include "pimage/CDIBFactory.h"
#include "pimage/FilterClassTable.h"
#include "pimage/PixelFormatConversion.h"
#include "pimage/RowBlocks.h"

#include <algorithm>
#include <cstdint>

namespace develop {

using pimage::CDIBRef;

bool CWhiteBalanceTintTempParams::IsEqual(const pimage::CFilterParams* other) const
{
    // The cast gives null for a null or differently typed argument, which then compares unequal.
    const auto* o = dynamic_cast<const CWhiteBalanceTintTempParams*>(other);
    return o && TemperatureOffset == o->TemperatureOffset && TintOffset == o->TintOffset && Amount == o->Amount;
}

pimage::CFilterParams* CWhiteBalanceTintTempParams::Clone() const
{
    return pimage::CloneFilterParams(*this);
}

CWhiteBalanceTintTemp::CWhiteBalanceTintTemp()
{
    // The lookup is dereferenced at once, so this exact name must already be in the filter class
    // table.
    SetClassDefaults(*pimage::FindFilterClass("CWhiteBalanceTintTemp"));
}

CWhiteBalanceTintTemp::~CWhiteBalanceTintTemp() = default;

namespace {

// Pixels laid out as four channels of T, colour first, alpha last.
template <typename T, typename Report>
bool balanceRows(const CDIBRef& out, const CDIBRef& in, const float gain[3], float amount, int max, Report&& report)
{
    const int w = in->GetWidth(), h = in->GetHeight();
    // Channel order in memory: blue, green, red for 32-bit, red, green, blue for 64-bit.
    const bool bgr = sizeof(T) == 1;
    // Gains arrive as red, green, blue; the inverses are put in memory order, so that c below
    // indexes pixel and gain alike.
    const float inverse[3] = {bgr ? 1 / gain[2] : 1 / gain[0], 1 / gain[1], bgr ? 1 / gain[0] : 1 / gain[2]};
    return pimage::ForEachRowBlock(0, h, [&](int y, int worker) {
        const T* s = reinterpret_cast<const T*>(in->GetRow(y));
        T* d = reinterpret_cast<T*>(out->GetRow(y));
        for (int x = 0; x < w; ++x, s += 4, d += 4) {
            const int r = bgr ? s[2] : s[0], b = bgr ? s[0] : s[2];
            // The weights add up to 1024, so white maps exactly to max: (1024 * 255 + 512) >> 10 =
            // 255.
            const std::int64_t luma = (306 * std::int64_t(r) + 601 * std::int64_t(s[1]) + 117 * std::int64_t(b) + 512) >> 10;
            // (Y / max)^8 rather than Y^8 / max^8: the 16-bit factor would be
            // a denormal float.
            const float t = float(luma) / float(max), t2 = t * t, t4 = t2 * t2;
            // For an 8-bit luma of 230, t is about 0.90 and its eighth power 0.44, which leaves
            // 56% of amount.
            const float weight = amount * (1.0f - t4 * t4);
            for (int c = 0; c < 3; ++c) {
                const float v = float(s[c]);
                d[c] = T(std::clamp(int(v + (v * inverse[c] - v) * weight), 0, max));
            }
            d[3] = s[3];
        }
        // Rows run by workers other than 0 go on without reporting, so a stop request enters
        // through worker 0's rows.
        return worker != 0 || report(y + 1, h);
    });
}

} // namespace

CDIBRef CWhiteBalanceTintTemp::Run(const CDIBRef& source, const pimage::CFilterParams* params)
{
    const auto* p = BeginRun<CWhiteBalanceTintTempParams>(source, params);
    if (!p)
        return CDIBRef();
    const int bits = source->GetBitCount();
    if (bits != 32 && bits != 64)
        return CDIBRef();
    CDIBRef out = pimage::GetDIBFactoryHandle()->GetDIB(source->GetWidth(), source->GetHeight(), bits, 0, nullptr);
    if (out.IsEmpty())
        return CDIBRef();
    float gain[3];
    gfx::ComputeWhiteBalanceGains(p->TemperatureOffset, p->TintOffset, &gain[0], &gain[1], &gain[2]);
    auto report = [p](int done, int total) { return ReportRows(p, done, total); };
    const bool ok = bits == 32 ? balanceRows<std::uint8_t>(out, source, gain, p->Amount, 255, report)
                               : balanceRows<std::uint16_t>(out, source, gain, p->Amount, 65535, report);
    currentInput = CDIBRef();
    return ok ? out : CDIBRef();
}

} // namespace develop
