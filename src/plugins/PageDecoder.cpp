/*
 * Turns the pages of a decoder plug-in into images, streamed in steps or decoded whole. Start asks
 * the plug-in for a stream; if it refuses, the page is decoded in one go and Step feeds its rows
 * through the same writers. A page flagged as one piece goes to DecodeWhole and is finished when
 * Start returns. Whole pages get their colour conversion before any scaling, a streamed one when
 * FinishColours is called after its rows are in. Page blocks from the plug-in are either taken
 * over by DIBFromPlugInBlock or released with FreePageBlock.
 */
#include "plugins/PageDecoder.h"

#include "develop/ApplyDevelopProcessing.h"
#include "plugins/RawInfoBlock.h"

#include "pimage/CDIBFactory.h"
#include "pimage/PixelFormatConversion.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/MappedPageBlocks.h"
#include "plugins/StillColourProfile.h"
#include "platform/Trace.h"

#include <cstdlib>
#include <cstring>

using namespace pimage;

namespace {

// Multiplies in 64 bits and rounds to the nearest for values that are not negative; a zero divisor
// gives 0. Step uses it for progress: 2 rows of 3 give (2 * 10000 + 1) / 3 = 6667.
int mulDiv(int a, int b, int c)
{
    return c == 0 ? 0 : int((std::int64_t(a) * b + c / 2) / c);
}

// Colour divided by alpha, for decoders that deliver premultiplied pixels.
void unpremultiply(const CDIBRef& dib)
{
    const int f = dib->GetPixelFormat();
    for (int y = 0; y < dib->GetHeight(); ++y) {
        std::uint8_t* row = dib->GetRow(y);
        for (int x = 0; x < dib->GetWidth(); ++x) {
            if (f == PF_BGRA32) {
                std::uint8_t* p = row + 4 * x;
                const int a = p[3];
                // A stored 64 at alpha 128 becomes 64 * 255 / 128 = 127. The limit catches colour
                // larger than its alpha: 200 at alpha 100 would give 510. With alpha 0 there is
                // nothing to divide by, and the colour becomes 0.
                for (int c = 0; c < 3; ++c)
                    p[c] = a ? std::uint8_t(std::min(255, p[c] * 255 / a)) : 0;
            } else if (f == PF_RGBA64) {
                std::uint16_t p[4];
                std::memcpy(p, row + 8 * x, 8);
                // 65535 * 65535 does not fit a 32-bit int, hence the 64-bit product.
                for (int c = 0; c < 3; ++c)
                    p[c] = p[3] ? std::uint16_t(std::min<std::int64_t>(65535, std::int64_t(p[c]) * 65535 / p[3])) : 0;
                std::memcpy(row + 8 * x, p, 8);
            }
        }
    }
}

} // namespace

// Copies a packed DIB (header, colour table, rows) into a new image and leaves the block with the
// caller. Sizes, depth and compression are checked before any table or row is read; a block that
// fails a check gives an empty image.
CDIBRef DIBFromPackedBlock(const void* block, std::uint64_t size)
{
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory || !block || size < 40)
        return CDIBRef();
    BITMAPINFOHEADER h;
    std::memcpy(&h, block, 40);
    // Widened before abs, since the lowest 32-bit height has no positive counterpart in 32 bits.
    const std::int64_t width = h.biWidth, height = std::abs(std::int64_t(h.biHeight));
    const int bpp = h.biBitCount;
    if (h.biSize < 40 || h.biSize > size || width <= 0 || width > kMaxDIBSide || height == 0 || height > kMaxDIBSide)
        return CDIBRef();
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32 && bpp != 64)
        return CDIBRef();
    const bool grey16 = h.biCompression == kCompressionGrey16;
    const bool aligned32 = bpp == 32 && h.biCompression == kCompressionAligned32;
    if (h.biCompression != 0 && !grey16 && !aligned32 && h.biCompression != kCompressionSixteenBpc)
        return CDIBRef();
    // A count of 0 means a full table, 16 entries at 4 bits for example, and a larger count is cut
    // to 256. Depths above 8 bits have no table here. With a 40-byte header and a full 8-bit table
    // the rows start at 40 + 256 * 4 = 1064.
    const std::int64_t colors = bpp <= 8 ? (h.biClrUsed ? std::min<std::int64_t>(h.biClrUsed, 256) : (1 << bpp)) : 0;
    const std::int64_t rowsAt = std::int64_t(h.biSize) + colors * 4;
    const std::int64_t stride = DIBStride(width, bpp, aligned32);
    if (stride < 0 || std::uint64_t(rowsAt + stride * height) > size)
        return CDIBRef();
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    std::vector<RGBQUAD> table(static_cast<std::size_t>(colors));
    if (colors)
        std::memcpy(table.data(), bytes + h.biSize, std::size_t(colors) * 4);
    CDIBRef dib = factory->GetDIB(int(width), int(height), bpp, int(colors), table.empty() ? nullptr : table.data(),
                                  nullptr, grey16);
    if (dib.IsEmpty())
        return dib;
    // A negative height marks a block stored top row first, while the image counts its rows from
    // the bottom. For 10 such rows, image row 0 is read from stored row 9.
    const bool topDown = h.biHeight < 0;
    // Only the bytes that carry pixels are copied, not the padding: 3 pixels of 24 bits are 9
    // bytes.
    const std::size_t length = std::size_t((width * bpp + 7) / 8);
    for (int y = 0; y < height; ++y) {
        const std::int64_t from = topDown ? height - 1 - y : y;
        std::memcpy(dib->GetRow(y), bytes + rowsAt + stride * from, length);
    }
    return dib;
}

namespace {

// Where the rows of a block start when it lies exactly as an image of ours
// keeps its memory (header of 40 bytes, the colour table, bottom-up rows of
// our stride); -1 when it does not.
std::int64_t adoptableRowsAt(const BITMAPINFOHEADER& h, std::uint64_t size)
{
    const int bpp = h.biBitCount;
    // Stricter than DIBFromPackedBlock, because nothing can be rearranged when the memory is used
    // in place: top-down pages, longer headers and oversized colour counts are turned down here
    // and go to the copying path.
    if (h.biSize != 40 || h.biWidth <= 0 || h.biWidth > kMaxDIBSide || h.biHeight <= 0 || h.biHeight > kMaxDIBSide ||
        h.biClrUsed > 256)
        return -1;
    bool known = false;
    switch (bpp) {
    case 1: case 4: case 8: case 24: known = h.biCompression == 0; break;
    case 16: known = h.biCompression == 0 || h.biCompression == kCompressionGrey16; break;
    // Plain 32-bit rows are accepted only at widths divisible by 4, where a row is a multiple of
    // 16 bytes: 8 pixels make 32 bytes. A width of 6 makes 24 bytes, and the page is copied
    // instead.
    case 32: known = h.biCompression == kCompressionAligned32 || (h.biCompression == 0 && h.biWidth % 4 == 0); break;
    case 64: known = h.biCompression == kCompressionSixteenBpc; break;
    default: break;
    }
    if (!known)
        return -1;
    const std::int64_t colors = bpp <= 8 ? (h.biClrUsed ? std::int64_t(h.biClrUsed) : (1 << bpp)) : 0;
    const std::int64_t rowsAt = 40 + 4 * colors;
    const std::int64_t stride = DIBStride(h.biWidth, bpp, bpp == 32);
    if (stride <= 0 || std::uint64_t(rowsAt + stride * std::int64_t(h.biHeight)) > size)
        return -1;
    return rowsAt;
}

} // namespace

// Takes the block over, whether it was mapped or came from malloc, so the caller must neither use
// nor free it afterwards, even when the result is empty.
CDIBRef DIBFromPlugInBlock(void* block, std::uint64_t size)
{
    if (!block)
        return CDIBRef();
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    // The header is read once: a helper's page lies in memory its process
    // may still write, so what was checked must be what is used.
    BITMAPINFOHEADER h{};
    if (size >= sizeof h)
        std::memcpy(&h, block, sizeof h);
    // For a block too small for a header, h stays zeroed and this is -1, which sends the block to
    // the copying path; that one refuses it by its size.
    const std::int64_t rowsAt = size >= sizeof h ? adoptableRowsAt(h, size) : -1;
    if (std::shared_ptr<void> mapped = TakeMappedPageBlock(block)) {
        // A page a decoder's helper shared: its rows become the image's
        // where the image can borrow them, else they are copied.
        const int bpp = h.biBitCount;
        // The borrowing constructor is given neither a colour table nor the compression field, so
        // palette and 16-bit pages are copied even when their rows lie right.
        if (factory && rowsAt >= 0 && (bpp == 24 || bpp == 32 || bpp == 64)) {
            try {
                auto* bits = static_cast<std::uint8_t*>(block) + rowsAt;
                return factory->Register(
                    new CDIB(h.biWidth, h.biHeight, bpp, bits, DIBStride(h.biWidth, bpp, bpp == 32), mapped));
            } catch (...) {
                // The rows are copied instead.
                platform::traceException(QStringLiteral("decoded page: borrowing its shared rows"));
            }
        }
        // The local holder keeps the mapping alive during this copy and lets go of it on return.
        return DIBFromPackedBlock(block, size);
    }
    if (factory && rowsAt >= 0) {
        // Our own plug-ins lay their pages out so: the decoded rows become the
        // image's without another copy of the page.
        try {
            return factory->Register(new CDIB(block, std::size_t(size), std::size_t(rowsAt)));
        } catch (...) {
            platform::traceException(QStringLiteral("decoded page: taking over its rows"));
            return CDIBRef(); // the image took the block and freed it
        }
    }
    CDIBRef copy = DIBFromPackedBlock(block, size);
    std::free(block);
    return copy;
}

PageDecoder::PageDecoder(ID_PlugIn* decoder, std::uint64_t imageHandle) : decoder_(decoder), imageHandle_(imageHandle)
{
}

PageDecoder::~PageDecoder()
{
    Reset();
}

// Returns the object to a state from which Start can begin again. A stream that is still marked
// open is stopped at the plug-in before the flag is cleared, so it is stopped only once. The
// colour profile is dropped too, since the next decode may be of another page.
void PageDecoder::Reset()
{
    if (incremental_ && decoder_)
        decoder_->PageDecodeStop(imageHandle_);
    incremental_ = false;
    scaledRow_.clear();
    rowsFed_ = 0;
    progress_ = 0;
    rowsWritten_ = 0;
    useScaler_ = false;
    image_.Reset();
    profileAsked_ = false;
    profile_.clear();
    streamColoursPending_ = false;
}

// Asks the plug-in for the page's profile once per decode and keeps the answer in profile_. No
// failure here reaches the caller: the picture then keeps its stored colours and a warning is
// traced.
void PageDecoder::convertColours(const CDIBRef& image)
{
    const std::uint32_t page = std::uint32_t(std::max(0, params_.pageIndex));
    const QString what = name_.isEmpty() ? QStringLiteral("a picture") : name_;
    // Set before the call, so a profile that cannot be read is neither asked for nor warned about
    // again until Reset.
    if (!profileAsked_) {
        profileAsked_ = true;
        std::uint64_t stated = 0;
        const int r = decoder_->GetPageIccProfile(imageHandle_, page, &profile_, &stated);
        if (r == kDecoderUnsupportedFeature && stated > kMaxColourProfileBytes)
            platform::traceWarning(QStringLiteral("%1: drawn with its stored colours: its colour profile of %2 bytes is "
                                                  "above the bound of %3")
                                       .arg(what)
                                       .arg(stated)
                                       .arg(kMaxColourProfileBytes));
        else if (r != 0)
            platform::traceWarning(
                QStringLiteral("%1: drawn with its stored colours: its colour profile does not read (%2)").arg(what).arg(r));
    }
    if (profile_.empty() || image.IsEmpty())
        return;
    QString why;
    if (ConvertStillToSrgb(image, profile_, &why) == StillProfileResult::Refused)
        platform::traceWarning(QStringLiteral("%1: drawn with its stored colours: %2").arg(what, why));
}

// Call this after the last Step: the conversion runs over the image as it stands, and rows written
// later would keep their stored colours. A second call does nothing, nor does a call for a page
// decoded whole, whose colours were converted before its rows were fed.
void PageDecoder::FinishColours()
{
    if (!streamColoursPending_)
        return;
    streamColoursPending_ = false;
    convertColours(image_);
}

PageDecodeRequest PageDecoder::buildRequest(bool whole) const
{
    PageDecodeRequest r{};
    r.flags = (params_.allowDeep ? kRequestAllowDeep : 0) | ((params_.flags & kDecodeUnpremultiply) ? kRequestUnpremultiply : 0);
    if (whole && params_.requestFlag8)
        r.flags |= kRequestFlag8;
    r.page = std::uint32_t(std::max(0, params_.pageIndex));
    r.width = params_.targetWidth;
    r.height = params_.targetHeight;
    r.mode = params_.mode;
    r.userValueA = params_.userValueA;
    r.userValueB = params_.userValueB;
    // The request points into settingsCopy_, so that buffer must be filled before the request is
    // built and left unchanged while the plug-in uses it.
    r.settings = settingsCopy_.empty() ? nullptr : settingsCopy_.data();
    return r;
}

bool PageDecoder::scaling() const
{
    return !image_.IsEmpty() && (image_->GetWidth() < stream_.width || image_->GetHeight() < stream_.height);
}

// Pixel bytes of one stream row without padding: 10 pixels of 1 bit give (10 + 7) / 8 = 2.
// Negative sizes count as 0.
std::size_t PageDecoder::streamRowBytes() const
{
    return (std::size_t(std::max(0, stream_.width)) * std::size_t(std::max(0, stream_.bitsPerPixel)) + 7) / 8;
}

// Decodes the page in one call and makes it look like a bottom-up stream: the finished image stays
// in wholeImage_, and stream_ is filled from it so that Step can hand out its rows. Colours and
// develop settings are applied here, on the full page, before any reduction.
int PageDecoder::decodeForRows(const PageDecodeRequest& request)
{
    PageDecodeResult result{};
    const int r = decoder_->PageDecode(imageHandle_, &request, &result);
    CDIBRef whole;
    // The host frees every block it was given, or takes it over.
    if (r == 0)
        whole = DIBFromPlugInBlock(result.packedDib, result.packedDibSize);
    else
        FreePageBlock(result.packedDib);
    if (r != 0)
        return r;
    if (whole.IsEmpty())
        return -1;
    ApplyRawInfo(result);
    convertColours(whole);
    if (!developPage(&whole, request, false))
        return -1;
    // Without leave for deep results, 16-bit colour is brought down to 24 bits before stream_ is
    // filled, so that the rows and the stated depth agree.
    if (whole->GetPixelFormat() == PF_RGBA64 && !(request.flags & kRequestAllowDeep))
        whole = ConvertDIBPixelFormat(whole, PF_BGR24);
    if (whole.IsEmpty())
        return -1;
    wholeImage_ = whole;
    stream_ = DecodeStreamInfo{};
    stream_.width = whole->GetWidth();
    stream_.height = whole->GetHeight();
    stream_.bitsPerPixel = whole->GetBitCount();
    stream_.colorCount = whole->GetBitCount() <= 8 ? whole->GetColorCount() : 0;
    if (stream_.colorCount)
        std::memcpy(stream_.palette, whole->GetColorTable(), std::size_t(std::min(256, stream_.colorCount)) * 4);
    stream_.flags = kStreamBottomUp;
    rowsFed_ = 0;
    return 0;
}

int PageDecoder::Start(const DecodeParams& params)
{
    Reset();
    params_ = params;
    settingsCopy_.clear();
    if (params.settingsText && params.settingsLength > 0) {
        settingsCopy_.assign(params.settingsText, params.settingsText + params.settingsLength);
        // The request carries a pointer but no length, so the text needs its own end mark.
        settingsCopy_.push_back(0);
    }
    const PageDecodeRequest request = buildRequest(false);
    ImageInfoRecord info{};
    int r = decoder_->GetImageInfo(imageHandle_, &info);
    if (r != 0)
        return r;
    PageInfoRecord page{};
    r = decoder_->GetPageInfo(imageHandle_, request.page, &page);
    if (r != 0)
        return r;
    // DecodeWhole sets the progress to 10000, so a later Step returns 0 at once.
    if (page.flags & kPageOnePiece)
        return DecodeWhole(params);
    stream_ = DecodeStreamInfo{};
    // A refusal to stream is no error; the page is then decoded whole below.
    incremental_ = decoder_->PageDecodeStart(imageHandle_, &request, &stream_) == 0;
    streamColoursPending_ = incremental_;
    if (!incremental_) {
        r = decodeForRows(request);
        if (r != 0)
            return r;
    }
    if (stream_.width <= 0 || stream_.height <= 0 || stream_.width > kMaxDIBSide || stream_.height > kMaxDIBSide)
        return -2;
    // A count outside 0 to 256, such as -1 or 300, is replaced by a full table, which bounds the
    // palette copy further down.
    if (stream_.colorCount < 0 || stream_.colorCount > 256)
        stream_.colorCount = 256;
    const bool columns = stream_.flags & (kStreamColumnsLeftToRight | kStreamColumnsRightToLeft);
    // A target side of 0 or less means the stream's own. Each side is limited by itself: a 4000 x
    // 3000 stream with a target of 5000 x 1500 gives 4000 x 1500, so keeping the proportions is up
    // to the caller.
    int targetW = params_.targetWidth > 0 ? params_.targetWidth : stream_.width;
    int targetH = params_.targetHeight > 0 ? params_.targetHeight : stream_.height;
    // Streams are reduced, never enlarged.
    targetW = std::min(targetW, stream_.width);
    targetH = std::min(targetH, stream_.height);
    const bool needScaling = targetW < stream_.width || targetH < stream_.height;
    const auto scalerReads = [](int b) { return b == 1 || b == 4 || b == 8 || b == 16 || b == 24; };
    if (needScaling && incremental_ && !scalerReads(stream_.bitsPerPixel)) {
        // The scaler reads no 32-bit rows: such a stream (a TIFF with
        // alpha) is decoded whole and reduced as a whole page is.
        decoder_->PageDecodeStop(imageHandle_);
        incremental_ = false;
        streamColoursPending_ = false;
        r = decodeForRows(request);
        if (r != 0)
            return r;
    }
    // Read only now, because decodeForRows may just have replaced stream_ with the format of the
    // whole page.
    int bits = stream_.bitsPerPixel;
    bool grey = stream_.bitsPerPixel <= 8 && (page.flags & kPageGrey);
    if (needScaling) {
        if (!incremental_ && bits != 1 && bits != 4 && bits != 8 && bits != 24) {
            // The scaler reads palette, 5-5-5 and 24-bit rows: deeper
            // whole pages are reduced to 24 bits first.
            wholeImage_ = ConvertDIBPixelFormat(wholeImage_, PF_BGR24);
            if (wholeImage_.IsEmpty())
                return -1;
            stream_.bitsPerPixel = bits = 24;
            stream_.colorCount = 0;
        }
        if (!scalerReads(bits))
            return -10;
        grey = grey && bits <= 8;
        // What a column stream delivers as a row is a column of the picture, so the sides are
        // swapped for the scaler: 4000 x 3000 to 1000 x 750 is set up as 3000 x 4000 to 750 x
        // 1000.
        const int sw = columns ? stream_.height : stream_.width, sh = columns ? stream_.width : stream_.height;
        const int tw = columns ? targetH : targetW, th = columns ? targetW : targetH;
        // The division drops the remainder, so sharpening starts at a fourfold reduction of either
        // side: 4000 to 1000 gets it, 3999 to 1000 does not.
        const bool sharpen = (sw / std::max(1, tw)) > 3 || (sh / std::max(1, th)) > 3;
        scaler_.Init(sw, sh, tw, th, bits, grey, reinterpret_cast<const RGBQUAD*>(stream_.palette), sharpen);
        useScaler_ = true;
        // From here on, bits is the depth of the image to be made, no longer that of the stream.
        bits = scaler_.OutBitsPerPixel();
    }
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!factory)
        return -1;
    std::vector<RGBQUAD> palette;
    if (useScaler_ && grey) {
        for (int i = 0; i < 256; ++i)
            palette.push_back(RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0});
    } else if (!useScaler_ && bits <= 8) {
        palette.assign(reinterpret_cast<const RGBQUAD*>(stream_.palette),
                       reinterpret_cast<const RGBQUAD*>(stream_.palette) + std::max(1, stream_.colorCount));
    }
    // A depth of 16 does not tell grey from colour, so the factory has to be told which it is.
    const bool grey16 = !useScaler_ && wholeImage_ && wholeImage_->GetPixelFormat() == PF_GREY16;
    image_ = factory->GetDIB(targetW, targetH, bits, int(palette.size()), palette.empty() ? nullptr : palette.data(),
                             nullptr, grey16);
    if (image_.IsEmpty())
        return -1;
    // Rows not decoded yet (or never, when the decode ends early) show black,
    // not whatever the allocator handed out.
    std::memset(image_->GetBits(), 0, std::size_t(image_->GetImageSize()));
    scaledRow_.assign(std::size_t(useScaler_ ? scaler_.DstStride() : 0) + 16, 0);
    rowsWritten_ = 0;
    progress_ = 0;
    return 0;
}

// Takes up to n steps and returns 0, also once the page is finished. Other values are the
// plug-in's own error, or -2 for a step that does not fit the stream. Progress runs to 10000.
int PageDecoder::Step(int n)
{
    for (int i = 0; i < n && progress_ < 10000; ++i) {
        DecodeStepRecord step{};
        if (incremental_) {
            const int r = decoder_->PageDecodeStep(imageHandle_, &step);
            if (r != 0)
                return r;
        } else {
            if (wholeImage_.IsEmpty() || rowsFed_ >= stream_.height)
                return -2;
            const int h = stream_.height;
            step.left = 0;
            // Row 0 of the whole image is its bottom line, while step positions count from the
            // top: at a height of 100 the first row fed is reported as top 99, bottom 100.
            step.top = h - rowsFed_ - 1;
            step.right = stream_.width;
            step.bottom = h - rowsFed_;
            step.data = wholeImage_->GetRow(rowsFed_);
            step.rowsDone = rowsFed_ + 1;
            step.rowsTotal = h;
            ++rowsFed_;
        }
        // Updated before the empty check, so a step without rows still moves the progress on. A
        // total of 0 counts as finished, which ends the loop.
        progress_ = step.rowsTotal > 0 ? std::min(10000, mulDiv(step.rowsDone, 10000, step.rowsTotal)) : 10000;
        if (step.right == step.left || step.bottom == step.top)
            continue;
        if (!step.data || step.top < 0 || step.bottom > stream_.height || step.left < 0 || step.right > stream_.width ||
            step.left > step.right || step.top > step.bottom)
            return -2;
        int w;
        if (stream_.flags & (kStreamTopDown | kStreamBottomUp))
            w = writeRows(step);
        else if (stream_.flags & (kStreamColumnsLeftToRight | kStreamColumnsRightToLeft))
            w = writeColumns(step);
        else if (stream_.flags & kStreamScattered)
            w = writeScatteredRow(step);
        else
            return -2;
        // A writer with no place left ends this call but does not fail it: the rows already
        // written stay, and Step returns 0.
        if (w != 0)
            break;
    }
    return 0;
}

// Puts one stream row, scaled if need be, into the next image row. rowsWritten_ counts the rows
// stored, which under reduction are fewer than the rows fed. When the last stream row arrives it
// is used again until the image is full, so rows the scaler still owes are not left black.
int PageDecoder::writeRows(const DecodeStepRecord& step)
{
    const int height = image_->GetHeight();
    if (rowsWritten_ < 0 || rowsWritten_ >= height)
        return -2;
    const bool topDownResult = params_.flags & kDecodeTopDown;
    const bool streamTopDown = !(stream_.flags & kStreamBottomUp);
    const std::size_t resultBytes = (std::size_t(image_->GetWidth()) * std::size_t(image_->GetBitCount()) + 7) / 8;
    int guard = 4 * height + 16; // a scaler that stops giving rows must not hang the decode
    do {
        // Image rows count from the bottom. At a height of 100, the first row of a top-down stream
        // goes to row 99 and that of a bottom-up one to row 0; kDecodeTopDown swaps the two.
        const int n = streamTopDown != topDownResult ? height - 1 - rowsWritten_ : rowsWritten_;
        const std::uint8_t* row = step.data;
        std::size_t rowBytes = streamRowBytes();
        if (useScaler_) {
            // This continue jumps to the loop's condition. Before the last stream row that ends
            // the call with nothing stored; at the last one the same row is pushed again, and the
            // guard limits how often.
            if (!scaler_.PushRow(step.data, scaledRow_.data()))
                continue;
            row = scaledRow_.data();
            rowBytes = std::size_t(scaler_.DstStride());
        }
        // The smaller length keeps the copy inside both rows, as the scaler's stride and the
        // image's pixel bytes need not be equal.
        std::memcpy(image_->GetRow(n), row, std::min(resultBytes, rowBytes));
        ++rowsWritten_;
    } while (step.rowsDone == step.rowsTotal && rowsWritten_ < height && --guard > 0);
    return 0;
}

int PageDecoder::writeColumns(const DecodeStepRecord& step)
{
    const int width = image_->GetWidth();
    const int bytes = image_->GetBitCount() / 8;
    // Pixels are placed byte by byte, so only depths of 8, 16 and 24 bits can be written; at 1 or
    // 4 bits a pixel has no byte of its own.
    if (rowsWritten_ < 0 || rowsWritten_ >= width || bytes < 1 || bytes > 3)
        return -2;
    int guard = 4 * width + 16;
    do {
        // At a width of 100, a right-to-left stream starts in column 99 and works down to 0.
        const int column = (stream_.flags & kStreamColumnsLeftToRight) ? rowsWritten_ : width - 1 - rowsWritten_;
        const std::uint8_t* data = step.data;
        int length = stream_.height;
        if (useScaler_) {
            if (!scaler_.PushRow(step.data, scaledRow_.data()))
                continue;
            data = scaledRow_.data();
            length = image_->GetHeight();
        }
        const int rows = std::min(length, image_->GetHeight());
        for (int y = 0; y < rows; ++y)
            std::memcpy(image_->GetRow(y) + std::size_t(column) * std::size_t(bytes), data + std::size_t(y) * std::size_t(bytes),
                        std::size_t(bytes));
        ++rowsWritten_;
    } while (step.rowsDone == step.rowsTotal && rowsWritten_ < width && --guard > 0);
    return 0;
}

// Places a row by its own position rather than by a count, so rows may come in any order and one
// that never comes stays black. Reducing 1000 rows to 250, tops 40 to 43 all fall on row 10 from
// the top, and the last to arrive stays. That is image row 239 unless kDecodeTopDown is set.
int PageDecoder::writeScatteredRow(const DecodeStepRecord& step)
{
    const int height = image_->GetHeight();
    int row = int(std::int64_t(step.top) * height / std::max(1, stream_.height));
    row = std::clamp(row, 0, height - 1);
    const std::uint8_t* data = step.data;
    std::size_t rowBytes = streamRowBytes();
    if (useScaler_) {
        scaler_.ScaleRow(step.data, scaledRow_.data());
        data = scaledRow_.data();
        rowBytes = std::size_t(scaler_.DstStride());
    }
    if (!(params_.flags & kDecodeTopDown))
        row = height - 1 - row;
    const std::size_t resultBytes = (std::size_t(image_->GetWidth()) * std::size_t(image_->GetBitCount()) + 7) / 8;
    std::memcpy(image_->GetRow(row), data, std::min(resultBytes, rowBytes));
    return 0;
}

// Decodes the page in one call, without the scaler: the target size is only a wish in the request,
// and the image has the size that the plug-in and the develop step give it.
int PageDecoder::DecodeWhole(const DecodeParams& params)
{
    params_ = params;
    const PageDecodeRequest request = buildRequest(true);
    PageDecodeResult result{};
    const int r = decoder_->PageDecode(imageHandle_, &request, &result);
    CDIBRef work;
    if (r == 0)
        work = DIBFromPlugInBlock(result.packedDib, result.packedDibSize);
    else
        FreePageBlock(result.packedDib);
    if (r != 0 || work.IsEmpty())
        return r == -11 ? -11 : r != 0 ? r : -1;
    ApplyRawInfo(result);
    // Done before the profile and develop steps, which need the plain colours. The plug-in must
    // have marked the pixels as premultiplied, since dividing plain ones would brighten them.
    if ((params_.flags & kDecodeUnpremultiply) && work->HasAlpha() && (result.flags & kResultPremultiplied))
        unpremultiply(work);
    convertColours(work);
    if (!developPage(&work, request, true))
        return -1;
    if (work->GetPixelFormat() == PF_RGBA64 && !(request.flags & kRequestAllowDeep))
        work = ConvertDIBPixelFormat(work, PF_BGR24);
    if (work.IsEmpty())
        return -1;
    PageInfoRecord page{};
    const int pr = decoder_->GetPageInfo(imageHandle_, request.page, &page);
    if (pr != 0)
        return pr;
    // A page with 16 bits per channel goes to deepImage_ and leaves image_ unset, so a caller that
    // allows deep results has to look at both.
    if (work->IsSixteenBitsPerChannel()) {
        deepImage_ = work;
        hasDeepImage_ = true;
    } else {
        image_ = work;
    }
    progress_ = 10000;
    return image_ || deepImage_ ? 0 : -1;
}

// Takes over what the plug-in reports about a raw page, each part only if its flag is set; the
// other parts of params_ keep their values. It has to run before developPage, which reads them.
void PageDecoder::ApplyRawInfo(const PageDecodeResult& result)
{
    if (!(result.flags & kResultRawInfo) || !result.rawInfo)
        return;
    const auto* block = static_cast<const RawInfoBlock*>(result.rawInfo);
    // The text is read up to its terminating zero, and an empty one does not replace the settings
    // already there.
    if ((block->flags & kRawInfoSettings) && block->developSettings && block->developSettings[0])
        params_.developSettings = QString::fromUtf16(block->developSettings);
    if (block->flags & kRawInfoCameraValues) {
        std::memcpy(params_.cameraValues, block->cameraValues, sizeof params_.cameraValues);
        params_.hasCameraValues = true;
    }
    if ((block->flags & kRawInfoSensor) && block->sensor) {
        params_.rawInfo = *block->sensor;
        params_.hasRawInfo = true;
    }
}

// Applies the develop settings to the page and replaces it with the result. True also means there
// was nothing to apply; false means that the develop gave no image, and the page is then gone,
// since it was handed over.
bool PageDecoder::developPage(CDIBRef* image, const PageDecodeRequest& request, bool reduced)
{
    const bool raw = params_.rawDecoder != 0;
    const QString settings = params_.settingsText && params_.settingsLength > 0
                                 ? QString::fromUtf16(params_.settingsText, params_.settingsLength)
                                 : QString();
    if (params_.reserved84 != 0 || image->IsEmpty() || (raw ? params_.developSettings : settings).isEmpty())
        return true;
    develop::DevelopEntryArgs args;
    // Without sensor data, a page from a raw decoder is developed as an ordinary picture.
    args.raw = raw && params_.hasRawInfo;
    args.cameraValues = params_.hasCameraValues ? params_.cameraValues : nullptr;
    args.rawInfo = params_.hasRawInfo ? &params_.rawInfo : nullptr;
    args.cameraCurveDocument = params_.developSettings;
    args.settingsDocument = settings;
    const int power = params_.rawInfo.ReductionPower;
    // A reduction power of 2 means the plug-in delivered a quarter of the size, so the scale is 1
    // / 4 = 0.25. The range check keeps the shift within an int. Pages decoded for row feeding
    // pass reduced as false and use 1.0.
    args.scale = reduced && raw && power >= 0 && power < 30 ? 1.0 / double(1 << power) : 1.0;
    // A full mosaic wanted at half its size or less is developed from its
    // colour cells: a quarter of the work, and nothing is lost on the way
    // down to the size asked for.
    const int tw = params_.targetWidth, th = params_.targetHeight;
    // Both sides must allow it: a 6000 x 4000 mosaic qualifies for a target of 3000 x 2000 but not
    // for 3001 x 2000, as 6002 is more than 6000.
    args.halfSize = args.raw && power <= 0 && tw > 0 && th > 0 && 2 * std::int64_t(tw) <= (*image)->GetWidth() &&
                    2 * std::int64_t(th) <= (*image)->GetHeight();
    args.baseOption = 1;
    args.eightBitOutput = !(request.flags & kRequestAllowDeep);
    // The decoded page is handed over: the develop's result replaces it, so
    // the develop may let go of it (a raw mosaic) before its own pictures
    // are made.
    args.source = std::move(*image);
    *image = develop::ApplyDevelopProcessing(std::move(args));
    return !image->IsEmpty();
}
