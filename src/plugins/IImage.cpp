/*
 * Reads an image's properties and decodes its pages through a decoder plug-in, leaving the pixels
 * in Page objects that outlive the decoder. Size and count queries open the source once, cache the
 * page records and close it again. A decode opens the image, wraps the handle in a PageDecoder
 * session, hands the resulting bitmaps to the current page and closes. This happens in one go in
 * DecodePage, or as BeginProgressiveDecode, repeated DecodeRows, then EndProgressiveDecode.
 * CloseDecoder is the common way out, and a caller of OpenImage must reach it even when the open
 * failed.
 */
#include "plugins/IImage.h"

#include "plugins/CPlugInManager.h"
#include "plugins/ID_PlugIn.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

IImage::Page::~Page()
{
    // The flag marks a block that this page owns and that came from malloc; without it the pointer
    // is left alone.
    if (pageInfo.flags & kPageHostBlock)
        std::free(pageInfo.hostBlock);
}

// Shrinks w by h to fit the bounds with its proportions kept, and never enlarges. A bound of 0
// means no limit on that side. For 4000 by 2000 within 800 by 600, 2000*800 is less than 4000*600,
// so the width decides and the result is 800 by 400.
QSize FitSizeWithin(int mw, int mh, int w, int h)
{
    // An empty size goes back unchanged, which also keeps the divisions below from dividing by
    // zero.
    if (w == 0 || h == 0)
        return QSize(w, h);
    if (mw == 0)
        mw = w;
    if (mh == 0)
        mh = h;
    // Rounds to nearest by adding half the divisor. The product is 64-bit because two large sides
    // overflow an int: 60000*40000 is already above its range.
    auto mulDiv = [](int a, int b, int c) { return int((std::int64_t(a) * b + c / 2) / c); };
    if (std::int64_t(h) * mw < std::int64_t(w) * mh) {
        if (mw < w) {
            // The height is worked out first, as it needs the old width that the next line
            // overwrites.
            h = mulDiv(h, mw, w);
            w = mw;
        }
    } else if (mh < h) {
        w = mulDiv(w, mh, h);
        h = mh;
    }
    // A very thin image can round to nothing: 10000 by 3 within 100 by 100 gives height 0, which
    // becomes 1.
    return QSize(std::max(w, 1), std::max(h, 1));
}

IImage::IImage(const QString& path, int, CPlugInManager* manager)
    : manager_(manager ? manager : &CPlugInManager::Instance()),
      source_(std::make_shared<FileImageSource>(path, 0, 0))
{
    // The list deletes its pages, and each page then frees its own host block.
    pages_.SetOwns(true);
    info_.formatId = kNoFormat;
}

IImage::~IImage()
{
    if (info_.flags & kImageInfoHostBlock)
        std::free(info_.hostBlock);
    CloseDecoder();
}

QString IImage::Name() const
{
    return source_ ? source_->GetName(nullptr) : QString();
}

IImage::Page* IImage::GetPage(int page)
{
    return pages_.At(resolve(page));
}

void IImage::lazyInfo()
{
    // infoRead_ is set after a failed open too, so a bad file is tried once and not on every size
    // query. With a decoder already open the records come from that open instead.
    if (!infoRead_ && imageHandle_ == 0) {
        lastError_ = OpenImage();
        CloseDecoder();
        infoRead_ = true;
    }
}

int IImage::GetPageWidth(int page)
{
    lazyInfo();
    const Page* p = GetPage(page);
    return p ? p->pageInfo.width : 0;
}

int IImage::GetPageHeight(int page)
{
    lazyInfo();
    const Page* p = GetPage(page);
    return p ? p->pageInfo.height : 0;
}

int IImage::GetPageBitDepth(int page)
{
    lazyInfo();
    const Page* p = GetPage(page);
    // The product family's own format describes a page only when asked for
    // it: its record is read on demand.
    if (!p && info_.formatId == FourCC("QVMR") && imageHandle_ == 0) {
        lastError_ = OpenImage();
        if (lastError_ == 0)
            ReadPageInfo(resolve(page));
        p = GetPage(page);
        CloseDecoder();
    }
    // Bits per whole pixel: 3 samples of 8 bits give 24. An unread page gives 0.
    return p ? p->pageInfo.samplesPerPixel * p->pageInfo.bitsPerSample : 0;
}

int IImage::GetPageCount()
{
    lazyInfo();
    return int(info_.pageCount);
}

std::uint32_t IImage::GetFormatId()
{
    if (info_.formatId != kNoFormat)
        return info_.formatId;
    // A source that goes by name is answered without opening the image; the others must be opened
    // for the decoder to tell the format. kNoFormat is not cached as an answer, so the next call
    // tries again.
    if (source_ && source_->UsesNameLookup()) {
        info_.formatId = manager_->GetFormatIdForPath(Name());
    } else if (imageHandle_ == 0) {
        lastError_ = OpenImage();
        CloseDecoder();
        infoRead_ = true;
    }
    return info_.formatId;
}

// Opens the source and a decoder, then reads the image record and page 0. Returns 0 on success. A
// failure can leave the source or the image open, as only CloseDecoder undoes the steps taken so
// far.
int IImage::OpenImage()
{
    if (imageHandle_ != 0 || !source_)
        return kImageAlreadyOpen;
    info_.formatId = 0;
    if (!source_->Open()) {
        info_.formatId = kNoFormat;
        return kImageSourceFailed;
    }
    // Noted before anything else can fail, so that CloseDecoder closes the source after a refused
    // open as well.
    sourceOpen_ = true;
    int flag = 0;
    const QString name = source_->GetName(&flag);
    // The name and the record are members because the record points into the name's text, which
    // has to outlast this function while the image is open.
    openName_ = name.toStdU16String();
    openRecord_ = ImageOpenRecord{};
    openRecord_.flags = flag ? kOpenNameIsNotFile : 0;
    openRecord_.name = name.isEmpty() ? nullptr : openName_.c_str();
    openRecord_.data = source_->Data();
    openRecord_.dataSize = source_->Size();
    openRecord_.readBytes = ReadSourceBytes;
    openRecord_.source = source_.get();
    if (source_->UsesNameLookup()) {
        info_.formatId = manager_->GetFormatIdForPath(name);
        decoder_ = manager_->FindDecoderForFormat(info_.formatId);
    }
    std::uint64_t handle = 0;
    std::int32_t refusal = 0;
    // decoder_ goes in as the preferred decoder: the one found by format above, or the one kept
    // from an earlier open. The manager returns the decoder that took the image.
    ID_PlugIn* accepted = manager_->OpenImage(openRecord_, decoder_, &handle, !name.isEmpty(), &refusal);
    if (!accepted) {
        info_.formatId = kNoFormat;
        // A decoder that knows the format and found it damaged (a file cut
        // short) or over its limit says more than "no decoder".
        return refusal != 0 ? refusal : kImageNoDecoder;
    }
    decoder_ = accepted;
    imageHandle_ = handle;
    // The record is about to be filled again, so the block from the previous open is freed first
    // or it would leak.
    if ((info_.flags & kImageInfoHostBlock) && info_.hostBlock)
        std::free(info_.hostBlock);
    const std::uint32_t pagesBefore = info_.pageCount;
    info_.hostBlock = nullptr;
    info_.flags |= kImageInfoHostBlock;
    const int r = decoder_->GetImageInfo(imageHandle_, &info_);
    // The count never shrinks on a reopen, since ReadPageInfo may have found more pages than the
    // image record states. With 3 pages read and 1 reported, it stays 3.
    info_.pageCount = std::max(pagesBefore, info_.pageCount);
    if (r < 0)
        return r;
    if (info_.formatId == 0)
        info_.formatId = kNoFormat;
    return ReadPageInfo(0);
}

// Reads the page records up to and including n, in order, so that a page's place in the list is
// its page number. With one page known, asking for n = 2 reads pages 1 and 2; a known page costs
// no decoder call.
int IImage::ReadPageInfo(int n)
{
    if (!decoder_)
        return kImageAlreadyOpen;
    for (int i = pages_.Count(); i <= n; ++i) {
        PageInfoRecord record{};
        record.flags = kPageHostBlock;
        const int r = decoder_->GetPageInfo(imageHandle_, std::uint32_t(i), &record);
        if (r < 0) {
            // No Page has taken this record over yet, so its block must be freed here. Once copied
            // into a Page, the destructor does it.
            if (record.flags & kPageHostBlock)
                std::free(record.hostBlock);
            return r;
        }
        auto* page = new Page;
        page->pageInfo = record;
        page->autoRotated = decoder_->IsAutoRotated(imageHandle_);
        pages_.Add(page);
        info_.pageCount = std::max<std::uint32_t>(info_.pageCount, std::uint32_t(pages_.Count()));
    }
    return 0;
}

// Ends the session, the image and the source, in that order, because the session works on the
// image handle. Each step checks its own state, so repeated calls are harmless. decoder_ and the
// page records stay for later queries and the next open.
int IImage::CloseDecoder()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (decoderSession_) {
        decoderSession_.reset();
        // Happens only if a session is still alive here, which is why DecodePage sets its time
        // after this call and EndProgressiveDecode drops the session before it.
        decodeTime_ = 0;
    }
    request_.reset();
    if (decoder_ && imageHandle_) {
        decoder_->CloseImage(imageHandle_);
        imageHandle_ = 0;
    }
    if (sourceOpen_) {
        source_->Close();
        sourceOpen_ = false;
    }
    return 1;
}

bool IImage::CheckReadable()
{
    if (imageHandle_)
        return true;
    lastError_ = OpenImage();
    CloseDecoder();
    infoRead_ = true;
    return lastError_ == 0;
}

pimage::CDIBRef IImage::GetPageDIB(int page)
{
    const Page* p = GetPage(page);
    if (!p)
        return pimage::CDIBRef();
    // The deep bitmap is preferred when the page has both.
    return p->deepImage ? p->deepImage : p->image;
}

bool IImage::HasPageData(int page)
{
    const int index = resolve(page);
    const Page* p = pages_.At(index);
    if (!p)
        return false;
    // The current page must be marked complete, as its decode may still be running; for another
    // page a known record is enough.
    return index == currentPage_ ? (p->flags & kPageComplete) != 0 : true;
}

// Drops the bitmaps and the low three state flags but keeps the page record, so size queries still
// work without a reopen.
void IImage::ReleasePageResults(int page)
{
    Page* p = GetPage(page);
    if (!p)
        return;
    p->image.Reset();
    p->deepImage.Reset();
    p->flags &= ~std::uint32_t(0x7);
}

void IImage::ReleaseDecodedData(bool dropPages)
{
    CloseDecoder();
    for (int i = 0; i < pages_.Count(); ++i)
        ReleasePageResults(i);
    // Returns to the unread state, so the next query opens the source afresh. decoder_ may be
    // cleared only after CloseDecoder, which needs it to close the image.
    if (dropPages) {
        pages_.RemoveAll();
        info_.formatId = kNoFormat;
        info_.pageCount = 0;
        infoRead_ = false;
        decoder_ = nullptr;
    }
}

bool IImage::IsRawDecoder() const
{
    if (!decoder_)
        return false;
    const auto info = decoder_->Info();
    return info && info->Name().contains(QStringLiteral("RAW Plug-in"), Qt::CaseInsensitive);
}

// Turns a request into the decoder's parameters. The current page's record must have been read
// before, as the target size comes from it; without a page the target is 0 by 0.
DecodeParams IImage::buildParams(const DecodeRequest& r, std::uint32_t flags)
{
    DecodeParams p;
    p.pageIndex = currentPage_;
    const Page* page = GetPage(-1);
    const QSize target = FitSizeWithin(r.maxWidth, r.maxHeight, page ? page->pageInfo.width : 0,
                                       page ? page->pageInfo.height : 0);
    p.targetWidth = target.width();
    p.targetHeight = target.height();
    p.maxBitsPerPixel = r.maxBitsPerPixel;
    p.ditherMode = r.ditherMode;
    p.gamma = r.gamma;
    p.flags = flags | (r.topDown ? kDecodeTopDown : 0);
    p.mode = r.mode;
    p.reserved60 = r.reserved60;
    p.userValueA = r.userValueA;
    p.userValueB = r.userValueB;
    p.allowDeep = r.allowDeep;
    p.reserved84 = r.reserved84;
    p.requestFlag8 = r.requestFlag8;
    p.rawDecoder = IsRawDecoder() ? 1 : 0;
    // The request outlives the decode that reads the text.
    if (!r.developSettings.isEmpty()) {
        p.settingsText = reinterpret_cast<const char16_t*>(r.developSettings.utf16());
        p.settingsLength = int(std::min<qsizetype>(r.developSettings.size(), std::numeric_limits<int>::max()));
    }
    return p;
}

void IImage::sizeFromResults(Page* page, const DecodeParams& params)
{
    const pimage::CDIBRef& shown = page->image ? page->image : page->deepImage;
    if (shown) {
        page->width = shown->GetWidth();
        page->height = shown->GetHeight();
        page->bitsPerPixel = shown->GetBitCount();
    } else {
        // With no bitmap to measure, the requested target and 24 bits stand in.
        page->width = params.targetWidth;
        page->height = params.targetHeight;
        page->bitsPerPixel = 24;
    }
}

bool IImage::DecodePage(const DecodeRequest& request)
{
    if (decoderSession_)
        return false;
    ReleasePageResults(-1);
    decodeStart_ = std::chrono::steady_clock::now();
    lastError_ = OpenImage();
    if (lastError_ < 0) {
        CloseDecoder();
        return false;
    }
    // A decoder in a helper process has the bytes of its own: ours would
    // only take room while the page is decoded and developed.
    if (decoder_->HoldsOwnBytes(imageHandle_))
        source_->DropBytes();
    decoderSession_ = std::make_unique<PageDecoder>(decoder_, imageHandle_);
    decoderSession_->SetName(Name());
    Page* page = nullptr;
    // OpenImage read page 0 only, so a later current page has its record read here.
    if (ReadPageInfo(currentPage_) == 0)
        page = GetPage(-1);
    const DecodeParams params =
        buildParams(request, kDecodeRenderMetafile | kDecodeLargeMetafile | kDecodeUnpremultiply);
    lastError_ = page ? decoderSession_->DecodeWhole(params) : kImageNoDecoder;
    if (page) {
        page->flags |= kPageComplete;
        if (decoderSession_->HasDeepImage())
            page->deepImage = decoderSession_->GetDeepImage();
        else
            page->image = decoderSession_->GetImage();
        sizeFromResults(page, params);
    }
    CloseDecoder();
    // Taken after CloseDecoder, which zeroes the time when it ends a live session.
    decodeTime_ = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - decodeStart_).count());
    return lastError_ == 0;
}

bool IImage::BeginProgressiveDecode(const DecodeRequest& request)
{
    // The decode goes on after this call returns and its parameters point into the request's
    // settings text, so the object keeps a copy of its own.
    auto copy = std::make_unique<DecodeRequest>(request);
    if (decoderSession_) {
        request_ = std::move(copy);
        return false;
    }
    request_ = std::move(copy);
    ReleasePageResults(-1);
    lastError_ = 0;
    decodeStart_ = std::chrono::steady_clock::now();
    // Any nonzero value tells EndProgressiveDecode that a time is to be measured.
    decodeTime_ = 1;
    const int r = OpenImage();
    if (r != 0) {
        lastError_ = r;
        CloseDecoder();
        decodeTime_ = 0;
        return false;
    }
    decoderSession_ = std::make_unique<PageDecoder>(decoder_, imageHandle_);
    decoderSession_->SetName(Name());
    return startPageDecode();
}

bool IImage::startPageDecode()
{
    if (!decoderSession_ || !request_)
        return false;
    const int r = ReadPageInfo(currentPage_);
    if (r != 0) {
        // Only a failure on page 0 is reported as an error; for a later page lastError_ keeps the
        // 0 set when the decode began.
        if (currentPage_ == 0)
            lastError_ = r;
        EndProgressiveDecode(true);
        return false;
    }
    const DecodeParams params = buildParams(*request_, kDecodeLargeMetafile);
    lastError_ = decoderSession_->Start(params);
    if (lastError_ != 0) {
        // Held across the teardown so that the caller sees why the start failed.
        const int error = lastError_;
        EndProgressiveDecode(true);
        lastError_ = error;
        return false;
    }
    Page* page = GetPage(-1);
    // The page gets the bitmaps before the first step, so GetPageDIB can return the picture while
    // rows are still being decoded.
    page->image = decoderSession_->GetImage();
    if (decoderSession_->HasDeepImage())
        page->deepImage = decoderSession_->GetDeepImage();
    page->flags &= ~std::uint32_t(0x7);
    sizeFromResults(page, params);
    return true;
}

void IImage::takeResults(Page* page)
{
    // Runs before the bitmaps are fetched, so the page receives them with their colours finished.
    decoderSession_->FinishColours();
    if (decoderSession_->HasDeepImage())
        page->deepImage = decoderSession_->GetDeepImage();
    else
        page->image = decoderSession_->GetImage();
}

// Decodes a further batch of rows and returns true only once the page is done. False means either
// more to do or a failed step, which lastError_ tells apart. The session stays open in both cases
// until EndProgressiveDecode.
bool IImage::DecodeRows(int n)
{
    if (!decoderSession_) {
        lastError_ = kImageAlreadyOpen;
        return false;
    }
    // A failed step keeps its reason: the caller decides whether the rows
    // decoded before it are worth keeping.
    lastError_ = decoderSession_->Step(n);
    // Progress counts up to 10000, which is the whole page.
    if (decoderSession_->GetProgress() != 10000)
        return false;
    Page* page = GetPage(-1);
    if (page) {
        takeResults(page);
        page->flags |= kPageComplete;
    }
    return true;
}

int IImage::GetDecodeProgress() const
{
    return decoderSession_ ? decoderSession_->GetProgress() : 0;
}

// Ends a progressive decode at any point and keeps the rows it has. Stopped at 6000 of 10000, the
// page is left incomplete if markIncomplete is set, and otherwise counts as complete.
int IImage::EndProgressiveDecode(bool markIncomplete)
{
    if (!decoderSession_)
        return kImageAlreadyOpen;
    Page* page = GetPage(-1);
    // The results and the progress are read while the session exists; it is gone a few lines
    // below.
    if (page)
        takeResults(page);
    if (decodeTime_)
        decodeTime_ = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - decodeStart_).count());
    if (page) {
        if (decoderSession_->GetProgress() != 10000 && markIncomplete)
            page->flags &= ~kPageComplete;
        else
            page->flags |= kPageComplete;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        // Dropping the session here keeps CloseDecoder from clearing the time just measured.
        decoderSession_.reset();
    }
    CloseDecoder();
    return 1;
}
