#pragma once

#include "plugins/kpl/common/KplSupport.h"

namespace kpl {

struct Bytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// One picture file being read.  Calls on one document come one at a time
// (the decoder serialises them per handle).
class Document {
public:
    virtual ~Document() = default;
    virtual std::uint32_t FormatId() const = 0;
    virtual int PageCount() const { return 1; }
    virtual std::int32_t GetPageInfo(int page, PageInfoRecord* info) = 0;
    virtual std::int32_t DecodePage(int page, Picture* out) = 0;
    // The page at no less than the size given (0: the page's own), for
    // formats that can decode a smaller picture more cheaply than a whole
    // one; the host reduces the rest of the way.
    virtual std::int32_t DecodePageAtLeast(int page, int, int, Picture* out) { return DecodePage(page, out); }
    virtual bool AutoRotated() const { return false; }
    // Row-by-row decoding; formats without it decline and the host decodes
    // the whole page instead.
    virtual std::int32_t StartStream(int, DecodeStreamInfo*) { return kErrUnsupported; }
    virtual std::int32_t Step(DecodeStepRecord*) { return kErrUnsupported; }
    virtual void StopStream() {}
    // The page's embedded colour profile; none by default.
    virtual ColourProfileBytes ColourProfile(int) { return {}; }
};

// Each returns null when the bytes are not its format or cannot be read.
std::unique_ptr<Document> OpenJpeg(Bytes bytes);
std::unique_ptr<Document> OpenPng(Bytes bytes);
std::unique_ptr<Document> OpenWebp(Bytes bytes);
std::unique_ptr<Document> OpenTiff(Bytes bytes);
std::unique_ptr<Document> OpenGif(Bytes bytes);
std::unique_ptr<Document> OpenBmp(Bytes bytes);

// The colour profiles the formats embed (JPEG's APP2 segments, PNG's iCCP
// chunk, WebP's ICCP chunk); none when the file has none.
ColourProfileBytes JpegColourProfile(Bytes bytes);
ColourProfileBytes PngColourProfile(Bytes bytes);
ColourProfileBytes WebpColourProfile(Bytes bytes);

// Fills the page information from a picture's size and what the file holds.
void DescribePage(int width, int height, int samples, int bitsPerSample, bool grey, PageInfoRecord* info);

} // namespace kpl
