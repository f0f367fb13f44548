/*
 * Counts how often each channel value and luma occurs in a picture and keeps the counts in slots
 * for display and clipping figures. ComputeHistogram reads the pixels into plain arrays;
 * CHistogramSet::Compute hands it a slot's vectors, or counts grey formats itself into luma alone.
 * Both Compute and SetHistogram then bring the slot to 256 bins, mark it valid and refresh its
 * maxima, in that order. GetClippingFractions reads the current slot together with PixelCount and
 * IsGrey, which belong to the whole set and not to a slot.
 */
#include "develop/tables/ChannelHistograms.h"

#include <algorithm>
#include <cstring>

namespace develop {

using pimage::CDIB;

namespace {

// The weights add up to 1000, so white at 65535 gives exactly 65535 and the result can index a
// 65536-bin array.
int luma16(int r, int g, int b)
{
    return int((299LL * r + 587LL * g + 114LL * b) / 1000);
}

void clear(int* a, int n)
{
    if (a)
        std::memset(a, 0, sizeof(int) * std::size_t(n));
}

void count(int* a, int v)
{
    if (a)
        ++a[v];
}

} // namespace

// A format refused by the checks leaves the arrays untouched, but a missing colour table, a
// missing row or a stop by progress returns false after they were cleared, perhaps with part of
// the picture counted. Use the counts only when the result is true.
bool ComputeHistogram(const CDIB& image, int* red, int* green, int* blue, int* luma,
                      pimage::FilterProgressCallback progress, void* context)
{
    const auto* header = image.GetHeader();
    if (!header || !image.GetBits())
        return false;
    const std::uint32_t compression = header->biCompression;
    const int bpp = image.GetBitCount();
    if (compression != 0 && compression != pimage::kCompressionSixteenBpc
        && compression != pimage::kCompressionAligned32)
        return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32 && bpp != 64)
        return false;
    // The caller's arrays must have this many entries, since nothing here can check their length.
    const int bins = bpp == 64 ? 65536 : 256;
    for (int* a : {red, green, blue, luma})
        clear(a, bins);
    const pimage::RGBQUAD* table = image.GetColorTable();
    const int colours = image.GetColorCount();
    if (bpp <= 8 && (!table || colours <= 0))
        return false;
    const int w = image.GetWidth(), h = image.GetHeight();
    int reported = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = image.GetRow(y);
        if (!row)
            return false;
        for (int x = 0; x < w; ++x) {
            int r, g, b, l;
            if (bpp <= 8) {
                int index;
                // Packed pixels start at the high bits: in 4-bit rows even x is the upper nibble,
                // and in 1-bit rows x = 10 is byte 1 shifted right by 5.
                if (bpp == 8)
                    index = row[x];
                else if (bpp == 4)
                    index = (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
                else
                    index = (row[x >> 3] >> (7 - (x & 7))) & 1;
                // An index past the palette counts as its last colour: with 200 colours, index 250
                // reads entry 199.
                const pimage::RGBQUAD& c = table[std::min(index, colours - 1)];
                r = c.rgbRed, g = c.rgbGreen, b = c.rgbBlue;
                l = Luma8(r, g, b);
            } else if (bpp == 64) {
                // The 16-bit channels lie red first, unlike the blue-first bytes of the 24-bit and
                // 32-bit branch below.
                const auto* p = reinterpret_cast<const std::uint16_t*>(row) + 4 * x;
                r = p[0], g = p[1], b = p[2];
                l = luma16(r, g, b);
            } else {
                const std::uint8_t* p = row + x * (bpp / 8);
                b = p[0], g = p[1], r = p[2];
                l = Luma8(r, g, b);
            }
            count(red, r);
            count(green, g);
            count(blue, b);
            count(luma, l);
        }
        if (progress) {
            const int percent = int((y + 1) * 100LL / h);
            // Calls happen only when the whole percentage grows, so a picture of 1000 rows reports
            // every tenth row.
            if (percent > reported) {
                reported = percent;
                if (!progress(context, std::uint32_t(percent), 100))
                    return false;
            }
        }
    }
    return true;
}

CChannelHistogram::CChannelHistogram()
{
    Resize(256);
    // Resize has just set Valid to 1, and a new histogram must not pass for a counted one.
    Valid = 0;
}

// The maxima go to 0 with the bins; whoever fills the bins afterwards has to call UpdateMaxima.
void CChannelHistogram::Resize(int n)
{
    BinCount = n;
    for (auto* a : {&Red, &Green, &Blue, &Luma})
        a->assign(std::size_t(n), 0);
    MaxRed = MaxGreen = MaxBlue = MaxLuma = 0;
    Valid = 1;
}

void CChannelHistogram::SetValid(int valid)
{
    if (!valid)
        Resize(256);
    // This must follow Resize, which would otherwise leave an invalidated histogram marked valid.
    Valid = valid ? 1 : 0;
}

void CChannelHistogram::UpdateMaxima()
{
    auto largest = [](const std::vector<int>& a) { return a.empty() ? 0 : *std::max_element(a.begin(), a.end()); };
    MaxRed = largest(Red);
    MaxGreen = largest(Green);
    MaxBlue = largest(Blue);
    MaxLuma = largest(Luma);
}

// Bin k sums the bins k * 256 to k * 256 + 255, so level 51400 lands in bin 200, the same as a
// shift right by 8. Other bin counts are left alone, which lets callers use it without asking. The
// maxima are not adjusted.
void CChannelHistogram::ReduceTo256()
{
    if (BinCount != 65536)
        return;
    for (auto* a : {&Red, &Green, &Blue, &Luma}) {
        std::vector<int> reduced(256, 0);
        for (int k = 0; k < 256; ++k)
            for (int i = 0; i < 256; ++i)
                reduced[std::size_t(k)] += (*a)[std::size_t(k * 256 + i)];
        *a = std::move(reduced);
    }
    BinCount = 256;
}

// Empties the slot and returns false, so that a failing caller can leave in one statement without
// old counts staying behind.
bool CHistogramSet::invalid(CChannelHistogram& h)
{
    h.SetValid(0);
    return false;
}

bool CHistogramSet::Compute(const pimage::CDIBRef& image, int slot)
{
    CChannelHistogram& h = slots_[index(slot)];
    if (image.IsEmpty() || !image->GetBits() || !image->GetHeader())
        return invalid(h);
    // Written before the format is known, so it changes even when the count then fails.
    PixelCount = image->GetWidth() * image->GetHeight();
    const int format = image->GetPixelFormat();
    if (format == pimage::PF_GREY8 || format == pimage::PF_GREY16) {
        h.Resize(256);
        const int w = image->GetWidth();
        const pimage::RGBQUAD* table = image->GetColorTable();
        const int colours = image->GetColorCount();
        for (int y = 0; y < image->GetHeight(); ++y) {
            const std::uint8_t* row = image->GetRow(y);
            if (!row)
                return invalid(h);
            for (int x = 0; x < w; ++x) {
                int v;
                // The high byte is the bin ReduceTo256 would choose, so grey pictures need no
                // 65536-bin stage.
                if (format == pimage::PF_GREY16)
                    v = reinterpret_cast<const std::uint16_t*>(row)[x] >> 8;
                else
                    v = table && colours > 0 ? table[std::min<int>(row[x], colours - 1)].rgbGreen : row[x];
                ++h.Luma[std::size_t(v)];
            }
        }
    } else {
        const int bpp = image->GetBitCount();
        if (bpp == 64)
            h.Resize(65536);
        else if (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32)
            h.Resize(256);
        else
            return invalid(h);
        if (!ComputeHistogram(*image, h.Red.data(), h.Green.data(), h.Blue.data(), h.Luma.data()))
            return invalid(h);
        h.ReduceTo256();
    }
    h.Valid = 1;
    h.UpdateMaxima();
    // The grey branch leaves red and green at zero, while each pixel of a colour picture, even a
    // black one, adds to some red bin.
    IsGrey = h.MaxRed == 0 && h.MaxGreen == 0;
    return true;
}

bool CHistogramSet::SetHistogram(const int* red, const int* green, const int* blue, const int* luma, int binCount,
                                 int pixelCount, int slot)
{
    CChannelHistogram& h = slots_[index(slot)];
    PixelCount = pixelCount;
    // The set's BinCount keeps the count handed in, although the slot itself ends up with 256
    // bins.
    BinCount = binCount;
    if (binCount != 256 && binCount != 65536)
        return invalid(h);
    h.Resize(binCount);
    const int* sources[4] = {red, green, blue, luma};
    std::vector<int>* targets[4] = {&h.Red, &h.Green, &h.Blue, &h.Luma};
    // A null source leaves its channel at the zeros Resize wrote.
    for (int c = 0; c < 4; ++c)
        if (sources[c])
            std::copy(sources[c], sources[c] + binCount, targets[c]->begin());
    h.ReduceTo256();
    h.Valid = 1;
    h.UpdateMaxima();
    return true;
}

void CHistogramSet::SetValid(int slot, int valid)
{
    slots_[index(slot)].SetValid(valid);
}

void CHistogramSet::GetClippingFractions(double* high, double* low) const
{
    const CChannelHistogram& h = slots_[current_];
    if (!h.Valid || !high || !low || PixelCount <= 0)
        return;
    // The slot's own BinCount is used, because the set's may still say 65536.
    const std::size_t n = std::size_t(h.BinCount) - 1;
    if (IsGrey) {
        *high = double(h.Luma[n]) / PixelCount;
        *low = double(h.Luma[0]) / PixelCount;
    } else {
        *high = double(h.Red[n] + h.Green[n] + h.Blue[n]) / 3 / PixelCount;
        *low = double(h.Red[0] + h.Green[0] + h.Blue[0]) / 3 / PixelCount;
    }
}

} // namespace develop
