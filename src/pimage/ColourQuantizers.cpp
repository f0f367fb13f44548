/*
 * Maps image rows to fewer colours in two ways. The one-pass class builds its tables in Init, from
 * a regular colour cube or 5-bit rounding, and MapRow calls the member function chosen for mode
 * and source depth. The two-pass class must see the image first: Init, CountRow per row,
 * FinishHistogram, then MapRow, though SetPalette can replace the counting. Its histogram array
 * changes meaning halfway, from pixel counts to a cache of palette indexes. Both error-diffusing
 * mappers keep one row of errors between calls, so rows must arrive in image order.
 */
#include "pimage/ColourQuantizers.h"

#include <algorithm>
#include <cstring>

namespace pimage {

namespace {

const std::uint8_t kMatrixA[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// Not a permutation (50 and 26 twice, 25 and 40 missing): kept as it is so
// dithered output stays the same as in files made before.
const std::uint8_t kMatrixC[8][8] = {
    {44, 28, 35, 19, 47, 31, 32, 16}, {4, 52, 11, 59, 7, 55, 8, 56},   {36, 20, 43, 27, 39, 23, 50, 24},
    {14, 62, 1, 49, 13, 61, 2, 50},  {46, 30, 33, 17, 45, 29, 34, 18}, {6, 54, 9, 57, 5, 53, 10, 58},
    {38, 22, 41, 26, 37, 21, 42, 26}, {12, 60, 3, 51, 15, 63, 0, 48},
};

// Matrix B is A with its rows rotated by five.
int matrixA(int r, int c) { return kMatrixA[r][c]; }
int matrixB(int r, int c) { return kMatrixA[(r + 5) % 8][c]; }
int matrixC(int r, int c) { return kMatrixC[r][c]; }

// Entry v + 256 holds v limited to 0..255, so a caller adds 256 to its sum before indexing. Sums
// from -256 to 639 are covered.
void buildClampTable(std::uint8_t* table)
{
    for (int v = -256; v < 640; ++v)
        table[v + 256] = std::uint8_t(std::clamp(v, 0, 255));
}

// The second modulo keeps negative row numbers inside the matrix: -3 % 8 is -3 in C++, and this
// gives 5.
int phase(int n) { return ((n % 8) + 8) % 8; }

void store16(std::uint8_t* out, int x, int word)
{
    out[2 * x] = std::uint8_t(word & 0xFF);
    out[2 * x + 1] = std::uint8_t((word >> 8) & 0xFF);
}

// The error bookkeeping that both Floyd-Steinberg mappers share, per
// component: E[x] carries what the row above left for column x, in sixteenths.
struct Diffusion {
    // carry is the share for the next pixel of this row. below is the sixteenth already owed to
    // the next column of the row beneath, and belowPrev is the unfinished sum for the column just
    // handled.
    int carry = 0, below = 0, belowPrev = 0;
    // here points at this component's entry for the current column.
    void spread(std::int16_t* here, int d, int error)
    {
        // The column behind now has its last share, so its sum can be stored. That entry was
        // already read for this row, which lets one buffer serve both rows. An error of 16 gives 3
        // behind, 5 below, 1 below and ahead, and 7 to the next pixel, after the division by 16.
        here[-3 * d] = std::int16_t(belowPrev + 3 * error);
        // This must run before below is overwritten, as it still needs the sixteenth left by the
        // previous pixel.
        belowPrev = below + 5 * error;
        below = error;
        carry = 7 * error;
    }
};

} // namespace

// ---------------------------------------------------------------- one-pass

COnePassQuantizer* COnePassQuantizer::Init(int colours, int mode, int width, int sourceBits,
                                           const RGBQUAD* sourcePalette, int paletteCount)
{
    // Old buffers and the old row function go first, so after a refused Init MapRow does nothing
    // and GetPalette returns 0.
    Free();
    rowOperation_ = nullptr;
    actualColours_ = 0;
    const bool indexSource = sourceBits == 1 || sourceBits == 4 || sourceBits == 8;
    const bool cubeMode = mode == 1 || mode == 2;
    if (width < 1 || mode < 0 || mode > 4 || colours < 8)
        return nullptr;
    // The cube modes write one index byte per pixel, hence the limit of 256 colours. Sources of 1,
    // 4 or 8 bits need a palette; 16 and 24 bits carry their colour in the pixel.
    if (cubeMode && (colours > 256 || !(indexSource ? sourcePalette && paletteCount > 0
                                                    : sourceBits == 16 || sourceBits == 24)))
        return nullptr;
    if (!cubeMode && sourceBits != 24)
        return nullptr;

    mode_ = mode;
    width_ = width;
    wantedColours_ = colours;
    components_ = 3;
    sourceBits_ = sourceBits;
    std::memset(sourcePalette_, 0, sizeof sourcePalette_);
    if (sourcePalette) {
        // Entries past paletteCount stay zero, so a pixel index beyond the given palette reads as
        // black.
        const int n = std::clamp(paletteCount, 0, 256);
        for (int i = 0; i < n; ++i) {
            sourcePalette_[0][i] = sourcePalette[i].rgbRed;
            sourcePalette_[1][i] = sourcePalette[i].rgbGreen;
            sourcePalette_[2][i] = sourcePalette[i].rgbBlue;
        }
    }
    buildClampTable(clampTable_);
    // The cube has to exist before buildOrderedDither, which in mode 1 reads levels_ and
    // colourIndex_. Above 256 colours no cube is built and actualColours_ stays 0.
    if (colours <= 256)
        buildColourCube();
    // Three components per column, with a spare column at each end. The first pixel of a row
    // stores its backward share there, whichever way the row runs.
    if (mode == 2)
        errors_.assign(std::size_t(3 * (width + 2)), 0);
    if (mode == 1 || mode == 3 || mode == 4)
        buildOrderedDither();

    switch (mode) {
    // Mode 0 writes one index byte per pixel up to 256 colours, and a 16-bit word per pixel above
    // that. The output row must be sized to match.
    case 0: rowOperation_ = colours <= 256 ? &COnePassQuantizer::mapPlain : &COnePassQuantizer::mapTruncated555; break;
    case 1:
    case 2: {
        const bool ordered = mode == 1;
        switch (sourceBits) {
        case 1: rowOperation_ = ordered ? &COnePassQuantizer::mapOrdered<1> : &COnePassQuantizer::mapDiffused<1>; break;
        case 4: rowOperation_ = ordered ? &COnePassQuantizer::mapOrdered<4> : &COnePassQuantizer::mapDiffused<4>; break;
        case 8: rowOperation_ = ordered ? &COnePassQuantizer::mapOrdered<8> : &COnePassQuantizer::mapDiffused<8>; break;
        case 16: rowOperation_ = ordered ? &COnePassQuantizer::mapOrdered<16> : &COnePassQuantizer::mapDiffused<16>; break;
        default: rowOperation_ = ordered ? &COnePassQuantizer::mapOrdered<24> : &COnePassQuantizer::mapDiffused<24>; break;
        }
        break;
    }
    case 3: rowOperation_ = &COnePassQuantizer::mapOrdered555; break;
    default: rowOperation_ = &COnePassQuantizer::mapOrdered24; break;
    }
    return this;
}

void COnePassQuantizer::buildColourCube()
{
    int* nb = &levels_[0];
    int* ng = &levels_[1];
    int* nr = &levels_[2];
    if (wantedColours_ == 240) {
        *nb = 5;
        *ng = 8;
        *nr = 6;
    } else {
        // n becomes the largest integer whose cube fits. For 256 colours that is 6 (216); green
        // then goes to 7 (252), red at 7 would need 294, so the result is 6 blue, 7 green and 6
        // red levels. The minimum of 8 colours accepted by Init makes n at least 2, which keeps
        // the divisions by n - 1 valid.
        int n = 1;
        while ((n + 1) * (n + 1) * (n + 1) <= wantedColours_)
            ++n;
        *nb = *ng = *nr = n;
        // One pass only, green first: the first level that would not fit ends it.
        for (int* axis : {ng, nr, nb}) {
            ++*axis;
            if (*nb * *ng * *nr > wantedColours_) {
                --*axis;
                break;
            }
        }
    }
    actualColours_ = *nb * *ng * *nr;
    // A palette index is blue level * (green * red levels) + green level * red levels + red level.
    // With 6, 7 and 6 levels the factors are 42, 6 and 1.
    const int block[3] = {*ng * *nr, *nr, 1};
    std::memset(colourMap_, 0, sizeof colourMap_);
    for (int c = 0; c < 3; ++c) {
        const int n = levels_[c];
        // Every colour whose level on this axis is j gets level j's value.
        for (int i = 0; i < actualColours_; ++i) {
            const int j = (i / block[c]) % n;
            // Spreads the levels evenly over 0..255 with rounding: 6 levels give 0, 51, 102, 153,
            // 204 and 255.
            colourMap_[c][i] = std::uint8_t((j * 255 + (n - 1) / 2) / (n - 1));
        }
        // The pointer sits 255 entries into the store so that it can be indexed from -255 to 510.
        std::uint8_t* table = colourIndexStore_[c] + 255;
        int j = 0;
        for (int v = 0; v < 256; ++v) {
            // j moves up once v passes the rounded midpoint between two levels. With 6 levels the
            // first limit is 260 / 10 = 26, so 0..26 take level 0 and 27 starts level 1.
            while (v > ((2 * j + 1) * 255 + n - 1) / (2 * (n - 1)))
                ++j;
            // The level is stored already multiplied by its block size, so adding the three
            // lookups gives the palette index.
            table[v] = std::uint8_t(j * block[c]);
        }
        // Repeats the end entries on both sides, so a value pushed outside 0..255 by a dither
        // offset still finds the darkest or brightest level without a clamp.
        for (int v = 1; v < 256; ++v) {
            table[-v] = table[0];
            table[255 + v] = table[255];
        }
        colourIndex_[c] = table;
        colourPlane_[c] = colourMap_[c];
    }
}

namespace {
// Raises v to the next multiple of 8 where the matrix value says so.
int ditherTo5Bits(int v, int d)
{
    // The low three bits are weighed against the matrix value. For v = 13 they are 5, and 315 > 7
    // * (d - 1) holds up to d = 45: those cells give 16, the others 8.
    const int u = 63 * (v & 7) > 7 * (d - 1) ? 1 : 0;
    // Rounding up from 248 or more would give 256, which becomes 0 in a byte. The limit of 255
    // still yields 31 after a shift by 3.
    return std::min(((v >> 3) + u) << 3, 255);
}
} // namespace

void COnePassQuantizer::buildOrderedDither()
{
    // Mode 1 folds the dither offset into the colour index; modes 3 and 4
    // keep the dithered 5-bit value.  Blue, green, red take matrices A, B, C
    // in mode 1 and C, B, A in modes 3 and 4.
    orderedDither_.assign(64 * 3 * 256, 0);
    int (*const cubeMatrix[3])(int, int) = {matrixA, matrixB, matrixC};
    int (*const fiveBitMatrix[3])(int, int) = {matrixC, matrixB, matrixA};
    for (int cellIndex = 0; cellIndex < 64; ++cellIndex)
        for (int c = 0; c < 3; ++c) {
            // One 256-entry table per matrix cell and component, ordered by cell row, cell column,
            // then component. The ordered mappers step through it with the same 3 * 256 stride.
            std::uint8_t* entry = orderedDither_.data() + (cellIndex * 3 + c) * 256;
            if (mode_ == 1) {
                const int d = cubeMatrix[c](cellIndex / 8, cellIndex % 8);
                // The offset covers about half a level step either way. With 6 levels the step is
                // 51 and the offset runs from 25 (d = 0) down to -23 (d = 63). With 2 levels it
                // reaches 127, still within the padding of colourIndex_.
                const int offset = 255 * (65 - 2 * d) / (130 * (levels_[c] - 1));
                for (int v = 0; v < 256; ++v)
                    entry[v] = colourIndex_[c][v + offset];
            } else {
                const int d = fiveBitMatrix[c](cellIndex / 8, cellIndex % 8);
                for (int v = 0; v < 256; ++v)
                    entry[v] = std::uint8_t(ditherTo5Bits(v, d));
            }
        }
}

// Delivers blue, green, red for any supported depth. Packed pixels are read from the high bits
// down: an even x takes the high nibble, and x = 0 takes bit 7.
template <int Bits> void COnePassQuantizer::readPixel(const std::uint8_t* in, int x, int bgr[3]) const
{
    if constexpr (Bits == 24) {
        bgr[0] = in[3 * x];
        bgr[1] = in[3 * x + 1];
        bgr[2] = in[3 * x + 2];
    } else if constexpr (Bits == 16) {
        const int w = in[2 * x] | (in[2 * x + 1] << 8);
        // Each 5-bit field lands in the top bits with the low three left at zero, so a full field
        // reads as 248, not 255.
        bgr[0] = (w << 3) & 0xF8;
        bgr[1] = (w >> 2) & 0xF8;
        bgr[2] = (w >> 7) & 0xF8;
    } else {
        int index;
        if constexpr (Bits == 8)
            index = in[x];
        else if constexpr (Bits == 4)
            index = x % 2 ? in[x / 2] & 0x0F : in[x / 2] >> 4;
        else
            index = (in[x / 8] & (0x80 >> (x % 8))) ? 1 : 0;
        // The source palette is stored red first, so the plane numbers run backwards here.
        bgr[0] = sourcePalette_[2][index];
        bgr[1] = sourcePalette_[1][index];
        bgr[2] = sourcePalette_[0][index];
    }
}

void COnePassQuantizer::MapRow(const std::uint8_t* in, std::uint8_t* out, int row)
{
    if (rowOperation_)
        (this->*rowOperation_)(in, out, row);
}

void COnePassQuantizer::mapPlain(const std::uint8_t* in, std::uint8_t* out, int)
{
    for (int x = 0; x < width_; ++x)
        out[x] = std::uint8_t(colourIndex_[0][in[3 * x]] + colourIndex_[1][in[3 * x + 1]] + colourIndex_[2][in[3 * x + 2]]);
}

void COnePassQuantizer::mapTruncated555(const std::uint8_t* in, std::uint8_t* out, int)
{
    for (int x = 0; x < width_; ++x)
        store16(out, x, ((in[3 * x + 2] >> 3) << 10) | ((in[3 * x + 1] >> 3) << 5) | (in[3 * x] >> 3));
}

template <int Bits> void COnePassQuantizer::mapOrdered(const std::uint8_t* in, std::uint8_t* out, int row)
{
    // Skips 8 cells for each matrix row; x % 8 then picks the cell within that row.
    const std::uint8_t* cells = orderedDither_.data() + 8 * phase(row) * 3 * 256;
    for (int x = 0; x < width_; ++x) {
        int bgr[3];
        readPixel<Bits>(in, x, bgr);
        const std::uint8_t* entry = cells + (x % 8) * 3 * 256;
        out[x] = std::uint8_t(entry[bgr[0]] + entry[256 + bgr[1]] + entry[512 + bgr[2]]);
    }
}

template <int Bits> void COnePassQuantizer::mapDiffused(const std::uint8_t* in, std::uint8_t* out, int row)
{
    // The direction follows the row number so a restarted row runs the same way.
    const bool leftToRight = row % 2 == 0;
    const int d = leftToRight ? 1 : -1;
    const int first = leftToRight ? 0 : width_ - 1;
    Diffusion state[3];
    int x = first;
    for (int k = 0; k < width_; ++k, x += d) {
        int bgr[3];
        readPixel<Bits>(in, x, bgr);
        int index = 0;
        for (int c = 0; c < 3; ++c) {
            std::int16_t* e = errors_.data() + 3 * (x + 1) + c;
            // Adding 8 before the shift rounds the sixteenths to whole units.
            const int cur = (state[c].carry + *e + 8) >> 4;
            const int value = clamp(bgr[c] + cur);
            const int level = colourIndex_[c][value];
            index += level;
            // level is an index with the other two components at zero, so colourPlane_ returns
            // exactly this component's cube value. The error is taken from the clamped value,
            // which bounds it to -255..255 and keeps the sums within 16 bits.
            state[c].spread(e, d, value - colourPlane_[c][level]);
        }
        out[x] = std::uint8_t(index);
    }
    // Steps back to the last pixel handled. Its column has no later neighbour to complete it, so
    // its sum is stored here; otherwise the next row would read this row's old entry again.
    x -= d;
    for (int c = 0; c < 3; ++c)
        errors_[std::size_t(3 * (x + 1) + c)] = std::int16_t(state[c].belowPrev);
}

void COnePassQuantizer::mapOrdered555(const std::uint8_t* in, std::uint8_t* out, int row)
{
    // These modes take the matrix row from the row number plus one.
    const std::uint8_t* cells = orderedDither_.data() + 8 * phase(row + 1) * 3 * 256;
    for (int x = 0; x < width_; ++x) {
        const std::uint8_t* entry = cells + (x % 8) * 3 * 256;
        const int b = entry[in[3 * x]], g = entry[256 + in[3 * x + 1]], r = entry[512 + in[3 * x + 2]];
        store16(out, x, ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    }
}

void COnePassQuantizer::mapOrdered24(const std::uint8_t* in, std::uint8_t* out, int row)
{
    const std::uint8_t* cells = orderedDither_.data() + 8 * phase(row + 1) * 3 * 256;
    for (int x = 0; x < width_; ++x) {
        const std::uint8_t* entry = cells + (x % 8) * 3 * 256;
        out[3 * x] = entry[in[3 * x]];
        out[3 * x + 1] = entry[256 + in[3 * x + 1]];
        out[3 * x + 2] = entry[512 + in[3 * x + 2]];
    }
}

int COnePassQuantizer::GetPalette(RGBQUAD* out) const
{
    // out needs room for actualColours_ entries.
    for (int i = 0; i < actualColours_; ++i)
        out[i] = RGBQUAD{colourMap_[0][i], colourMap_[1][i], colourMap_[2][i], 0};
    return actualColours_;
}

void COnePassQuantizer::Free()
{
    // Swapping with an empty vector releases the memory, which clear() need not do. The ordered
    // and diffused modes need a new Init before mapping again.
    std::vector<std::uint8_t>().swap(orderedDither_);
    std::vector<std::int16_t>().swap(errors_);
}

// ---------------------------------------------------------------- two-pass

CTwoPassQuantizer* CTwoPassQuantizer::Init(int colours, int dither, int width)
{
    Free();
    rowOperation_ = nullptr;
    paletteReady_ = false;
    if (width < 1 || colours < 1 || colours > 256)
        return nullptr;
    std::memset(colourMap_, 0, sizeof colourMap_);
    histogram_.fill(0);
    colours_ = colours;
    width_ = width;
    dither_ = dither ? 1 : 0;
    rowOperation_ = dither_ ? &CTwoPassQuantizer::mapDiffused : &CTwoPassQuantizer::mapPlain;
    if (dither_) {
        errors_.assign(std::size_t(3 * (width + 2)), 0);
        for (int e = -255; e <= 255; ++e) {
            const int a = std::abs(e);
            // Small errors pass unchanged, those from 16 to 47 grow at half rate, and larger ones
            // stop at 32: 10 stays 10, 30 becomes 23, 100 becomes 32.
            const int limited = a < 16 ? a : a < 48 ? 16 + (a - 16) / 2 : 32;
            errorLimit_[e + 255] = e < 0 ? -limited : limited;
        }
        buildClampTable(clampTable_);
        oddRow_ = 0;
    }
    return this;
}

void CTwoPassQuantizer::CountRow(const std::uint8_t* row)
{
    // Once the palette is ready the cells hold cached indexes, and counting would corrupt them.
    if (paletteReady_ || !rowOperation_)
        return;
    for (int x = 0; x < width_; ++x) {
        std::uint16_t& n = histogram_[cell(row[3 * x] >> 3, row[3 * x + 1] >> 2, row[3 * x + 2] >> 3)];
        // The count stops at 65535; wrapping to 0 would make a heavily used cell look empty.
        if (n < 65535)
            ++n;
    }
}

namespace {

// A box of histogram cells with inclusive bounds. volume is the squared weighted diagonal, and is
// 0 for a single cell, which cannot be split. occupied counts cells in use, not pixels.
struct QuantizerBox {
    int min[3], max[3]; // blue 0..31, green 0..63, red 0..31
    long long volume = 0;
    long long occupied = 0;
};

// Cell width times component weight: 8 * 1 for blue, 4 * 3 for green and 8 * 2 for red, the same
// weights fillBlock uses.
const int kAxisScale[3] = {8, 12, 16};

} // namespace

void CTwoPassQuantizer::FinishHistogram()
{
    if (paletteReady_ || !rowOperation_)
        return;
    auto at = [&](int b, int g, int r) { return histogram_[cell(b, g, r)]; };
    auto planeOccupied = [&](const QuantizerBox& box, int axis, int v) {
        int lo[3] = {box.min[0], box.min[1], box.min[2]}, hi[3] = {box.max[0], box.max[1], box.max[2]};
        lo[axis] = hi[axis] = v;
        for (int b = lo[0]; b <= hi[0]; ++b)
            for (int g = lo[1]; g <= hi[1]; ++g)
                for (int r = lo[2]; r <= hi[2]; ++r)
                    if (at(b, g, r))
                        return true;
        return false;
    };
    // Pulls each side in to the first plane holding a counted colour, then refreshes both sort
    // keys. A box without counts keeps its bounds.
    auto shrink = [&](QuantizerBox& box) {
        for (int axis = 0; axis < 3; ++axis) {
            if (box.max[axis] <= box.min[axis])
                continue;
            for (int v = box.min[axis]; v <= box.max[axis]; ++v)
                if (planeOccupied(box, axis, v)) {
                    box.min[axis] = v;
                    break;
                }
            for (int v = box.max[axis]; v >= box.min[axis]; --v)
                if (planeOccupied(box, axis, v)) {
                    box.max[axis] = v;
                    break;
                }
        }
        box.volume = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const long long len = (box.max[axis] - box.min[axis]) * kAxisScale[axis];
            box.volume += len * len;
        }
        box.occupied = 0;
        for (int b = box.min[0]; b <= box.max[0]; ++b)
            for (int g = box.min[1]; g <= box.max[1]; ++g)
                for (int r = box.min[2]; r <= box.max[2]; ++r)
                    if (at(b, g, r))
                        ++box.occupied;
    };

    std::vector<QuantizerBox> boxes;
    boxes.reserve(std::size_t(colours_));
    boxes.push_back(QuantizerBox{{0, 0, 0}, {31, 63, 31}});
    shrink(boxes[0]);
    while (int(boxes.size()) < colours_) {
        // Early on split the most populated boxes, later the largest.
        const bool byPopulation = 2 * int(boxes.size()) <= colours_;
        int pick = -1;
        long long best = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            const QuantizerBox& box = boxes[std::size_t(i)];
            const long long key = byPopulation ? box.occupied : box.volume;
            if (box.volume > 0 && key > best) {
                best = key;
                pick = i;
            }
        }
        // Nothing can be split further, because the image has fewer distinct cells than colours
        // wanted or nothing was counted. The palette then ends up smaller than requested.
        if (pick < 0)
            break;
        QuantizerBox& box = boxes[std::size_t(pick)];
        long long len[3];
        for (int axis = 0; axis < 3; ++axis)
            len[axis] = (box.max[axis] - box.min[axis]) * kAxisScale[axis];
        // Takes the longest weighted side. On ties green wins over both others and red wins over
        // blue.
        const int axis = len[0] > len[1] && len[0] > len[2] ? 0 : len[1] >= len[2] ? 1 : 2;
        QuantizerBox other = box;
        // After shrinking, both end planes are occupied, so each half keeps at least one counted
        // cell. Bounds 3..8 split into 3..5 and 6..8.
        const int middle = (box.min[axis] + box.max[axis]) / 2;
        box.max[axis] = middle;
        other.min[axis] = middle + 1;
        shrink(box);
        shrink(other);
        boxes.push_back(other);
    }

    std::memset(colourMap_, 0, sizeof colourMap_);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const QuantizerBox& box = boxes[i];
        // The box colour is the mean of its cell centres weighted by pixel count, rounded to
        // nearest.
        unsigned long long total = 0, sum[3] = {0, 0, 0};
        for (int b = box.min[0]; b <= box.max[0]; ++b)
            for (int g = box.min[1]; g <= box.max[1]; ++g)
                for (int r = box.min[2]; r <= box.max[2]; ++r)
                    if (const unsigned long long n = at(b, g, r)) {
                        total += n;
                        sum[0] += n * unsigned(b * 8 + 4);
                        sum[1] += n * unsigned(g * 4 + 2);
                        sum[2] += n * unsigned(r * 8 + 4);
                    }
        // Only an empty histogram leaves a box with nothing counted: black.
        for (int c = 0; c < 3; ++c)
            colourMap_[c][i] = total ? std::uint8_t((sum[c] + total / 2) / total) : 0;
    }
    colours_ = int(boxes.size());
    // From here a cell holds palette index + 1, with 0 for not yet looked up. Counts left behind
    // would be taken for indexes.
    histogram_.fill(0);
    paletteReady_ = true;
}

void CTwoPassQuantizer::SetPalette(const RGBQUAD* palette)
{
    if (!rowOperation_ || !palette)
        return;
    // Reads colours_ entries, which is the reduced count if FinishHistogram has already run.
    for (int i = 0; i < colours_; ++i) {
        colourMap_[0][i] = palette[i].rgbBlue;
        colourMap_[1][i] = palette[i].rgbGreen;
        colourMap_[2][i] = palette[i].rgbRed;
    }
    histogram_.fill(0);
    paletteReady_ = true;
}

int CTwoPassQuantizer::GetPalette(RGBQUAD* out) const
{
    for (int i = 0; i < colours_; ++i)
        out[i] = RGBQUAD{colourMap_[0][i], colourMap_[1][i], colourMap_[2][i], 0};
    return colours_;
}

// Fills 128 cache cells at once. It first drops palette colours that cannot be nearest to any cell
// of the block, then compares the remaining ones with each cell centre.
void CTwoPassQuantizer::fillBlock(int cb, int cg, int cr)
{
    // The block of 4 x 8 x 4 cells around the missed cell, by cell centres.
    const int first[3] = {(cb & ~3), (cg & ~7), (cr & ~3)};
    const int lo[3] = {first[0] * 8 + 4, first[1] * 4 + 2, first[2] * 8 + 4};
    const int hi[3] = {lo[0] + 24, lo[1] + 28, lo[2] + 24};
    const int weight[3] = {1, 3, 2};
    long long nearest[256];
    long long leastFarthest = -1;
    for (int i = 0; i < colours_; ++i) {
        long long dmin = 0, dmax = 0;
        for (int c = 0; c < 3; ++c) {
            const int v = colourMap_[c][i];
            const int centre = (lo[c] + hi[c]) / 2;
            long long closest = 0, furthest;
            if (v < lo[c]) {
                closest = (v - lo[c]) * weight[c];
                furthest = (v - hi[c]) * weight[c];
            } else if (v > hi[c]) {
                closest = (v - hi[c]) * weight[c];
                furthest = (v - lo[c]) * weight[c];
            } else {
                furthest = (v <= centre ? v - hi[c] : v - lo[c]) * weight[c];
            }
            dmin += closest * closest;
            dmax += furthest * furthest;
        }
        nearest[i] = dmin;
        // Some colour lies within this distance of every cell in the block, so a colour whose
        // nearest distance is greater can never win. The colour that sets the limit passes its own
        // test, so there is at least one candidate.
        if (leastFarthest < 0 || dmax < leastFarthest)
            leastFarthest = dmax;
    }
    int candidates[256], candidateCount = 0;
    for (int i = 0; i < colours_; ++i)
        if (nearest[i] <= leastFarthest)
            candidates[candidateCount++] = i;
    for (int b = 0; b < 4; ++b)
        for (int g = 0; g < 8; ++g)
            for (int r = 0; r < 4; ++r) {
                const int centre[3] = {lo[0] + 8 * b, lo[1] + 4 * g, lo[2] + 8 * r};
                int best = candidates[0];
                long long bestDistance = -1;
                for (int k = 0; k < candidateCount; ++k) {
                    const int i = candidates[k];
                    long long d = 0;
                    for (int c = 0; c < 3; ++c) {
                        const long long diff = (centre[c] - colourMap_[c][i]) * weight[c];
                        d += diff * diff;
                    }
                    if (bestDistance < 0 || d < bestDistance) {
                        bestDistance = d;
                        best = i;
                    }
                }
                // Index 255 is stored as 256, which is why the cell must be wider than a byte.
                histogram_[cell(first[0] + b, first[1] + g, first[2] + r)] = std::uint16_t(best + 1);
            }
}

// Pixels sharing a cell get the same index, the one chosen for the cell centre, so an exact
// palette colour may still map to a neighbour.
int CTwoPassQuantizer::lookUp(int b, int g, int r)
{
    const std::size_t c = cell(b >> 3, g >> 2, r >> 3);
    if (histogram_[c] == 0)
        fillBlock(b >> 3, g >> 2, r >> 3);
    return histogram_[c] - 1;
}

void CTwoPassQuantizer::MapRow(const std::uint8_t* in, std::uint8_t* out, int count)
{
    count = std::min(count, width_);
    if (count <= 0)
        return;
    if (!paletteReady_) {
        // Called out of order: the cells still hold counts, not indexes.
        std::memset(out, 0, std::size_t(count));
        return;
    }
    (this->*rowOperation_)(in, out, count);
}

void CTwoPassQuantizer::mapPlain(const std::uint8_t* in, std::uint8_t* out, int count)
{
    for (int x = 0; x < count; ++x)
        out[x] = std::uint8_t(lookUp(in[3 * x], in[3 * x + 1], in[3 * x + 2]));
}

void CTwoPassQuantizer::mapDiffused(const std::uint8_t* in, std::uint8_t* out, int count)
{
    // Direction alternates with each call rather than by row number, so mapping a row twice
    // reverses it and shifts the rows after it.
    const int d = oddRow_ ? -1 : 1;
    int x = oddRow_ ? count - 1 : 0;
    oddRow_ = !oddRow_;
    Diffusion state[3];
    for (int k = 0; k < count; ++k, x += d) {
        int value[3];
        std::int16_t* e = errors_.data() + 3 * (x + 1);
        for (int c = 0; c < 3; ++c) {
            // The sum holds at most 7 + 9 sixteenth shares of errors up to 255, so the shifted
            // value stays within -255..255 and the table index within 0..510.
            const int cur = errorLimit_[((state[c].carry + e[c] + 8) >> 4) + 255];
            value[c] = clampTable_[in[3 * x + c] + cur + 256];
        }
        const int index = lookUp(value[0], value[1], value[2]);
        out[x] = std::uint8_t(index);
        for (int c = 0; c < 3; ++c)
            state[c].spread(e + c, d, value[c] - colourMap_[c][index]);
    }
    x -= d;
    for (int c = 0; c < 3; ++c)
        errors_[std::size_t(3 * (x + 1) + c)] = std::int16_t(state[c].belowPrev);
}

void CTwoPassQuantizer::Free()
{
    // Only the error row is released; the palette stays readable, but diffused mapping needs a new
    // Init.
    std::vector<std::int16_t>().swap(errors_);
}

} // namespace pimage
