#pragma once

#include "develop/dng/RawRecords.h"
#include "pimage/CDIB.h"
#include "pimage/CRowScaler.h"
#include "plugins/PlugInAbi.h"

#include <QString>

#include <cstdint>
#include <vector>

class ID_PlugIn;

// Decode flags of DecodeParams.
constexpr std::uint32_t kDecodeTopDown = 0x1;
constexpr std::uint32_t kDecodeRenderMetafile = 0x4;
constexpr std::uint32_t kDecodeLargeMetafile = 0x10;
constexpr std::uint32_t kDecodeUnpremultiply = 0x20;

struct DecodeParams {
    int pageIndex = 0;
    int targetWidth = 0;
    int targetHeight = 0;
    int maxBitsPerPixel = 24;
    int ditherMode = 1;
    double gamma = 1.0;
    std::uint32_t flags = kDecodeLargeMetafile;
    int mode = 1;
    int reserved60 = 0;
    std::uint64_t userValueA = 0;
    std::uint64_t userValueB = 0;
    int allowDeep = 0;
    const char16_t* settingsText = nullptr; // not owned
    int settingsLength = 0;
    int reserved84 = 0;
    QString developSettings; // from the raw decoder
    float cameraValues[4] = {};
    bool hasCameraValues = false;
    develop::RawDecodeInfo rawInfo;
    bool hasRawInfo = false;
    int rawDecoder = 0;
    int requestFlag8 = 0;
};

// A packed DIB from a plug-in as an image of ours (rows copied); empty when
// the block does not hold what its header says.
pimage::CDIBRef DIBFromPackedBlock(const void* block, std::uint64_t size);
// The image of a block a plug-in handed over (malloc'd), which it takes:
// adopted as it lies when its layout is the host's own, else copied and
// freed.
pimage::CDIBRef DIBFromPlugInBlock(void* block, std::uint64_t size);

// One decode of one page through a decoder's page-decode calls, into an
// image of the target size (reduced on the fly when the decoder's stream is
// larger).  A raw decoder's page is developed with the raw information it
// comes with.  Vector pages are not part of this build.
class PageDecoder {
public:
    PageDecoder(ID_PlugIn* decoder, std::uint64_t imageHandle);
    ~PageDecoder();
    PageDecoder(const PageDecoder&) = delete;
    PageDecoder& operator=(const PageDecoder&) = delete;

    int Start(const DecodeParams& params);
    int Step(int n);
    int DecodeWhole(const DecodeParams& params);
    int GetProgress() const { return progress_; }
    pimage::CDIBRef GetImage() const { return image_; }
    pimage::CDIBRef GetDeepImage() const { return deepImage_; }
    bool HasDeepImage() const { return hasDeepImage_; }
    void Reset();
    // The file's name, for what the log says of its page.
    void SetName(const QString& name) { name_ = name; }
    // A page decoded as a stream of rows is taken from its embedded colour
    // profile to sRGB once its rows are in (pages decoded whole are so
    // before they are handed out); later calls do nothing.
    void FinishColours();

private:
    // Takes a decoded page from the colour profile its file embeds to sRGB
    // (the profile is asked for once per decode); a profile that cannot be
    // used leaves the page as stored, with a warning that says why.
    void convertColours(const pimage::CDIBRef& image);
    PageDecodeRequest buildRequest(bool whole) const;
    // Takes what the decoder's raw information block holds into params_.
    void ApplyRawInfo(const PageDecodeResult& result);
    // The develop step of a whole decoded page; false when developing failed.
    bool developPage(pimage::CDIBRef* image, const PageDecodeRequest& request, bool reduced);
    int decodeForRows(const PageDecodeRequest& request);
    int writeRows(const DecodeStepRecord& step);
    int writeColumns(const DecodeStepRecord& step);
    int writeScatteredRow(const DecodeStepRecord& step);
    bool scaling() const;
    std::size_t streamRowBytes() const;

    ID_PlugIn* decoder_;
    std::uint64_t imageHandle_;
    DecodeStreamInfo stream_{};
    DecodeParams params_;
    pimage::CDIBRef image_;
    pimage::CDIBRef wholeImage_;
    bool incremental_ = false;
    int rowsFed_ = 0;
    std::vector<std::uint8_t> scaledRow_;
    CRowScaler scaler_;
    bool useScaler_ = false;
    int rowsWritten_ = 0;
    int progress_ = 0;
    bool hasDeepImage_ = false;
    pimage::CDIBRef deepImage_;
    std::vector<char16_t> settingsCopy_;
    QString name_;
    bool profileAsked_ = false;
    std::vector<std::uint8_t> profile_;
    bool streamColoursPending_ = false;
};
