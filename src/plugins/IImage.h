#pragma once

#include "core/Table.h"
#include "pimage/CDIB.h"
#include "plugins/ImageSource.h"
#include "plugins/PageDecoder.h"
#include "plugins/PlugInAbi.h"

#include <QSize>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>

class CPlugInManager;
class ID_PlugIn;

// What a caller wants of a decode (DecodeImageToDib sends the defaults).
struct DecodeRequest {
    int maxWidth = 0;
    int maxHeight = 0;
    int maxBitsPerPixel = 64;
    int ditherMode = 1;
    double gamma = 1.0;
    int topDown = 0;
    int reserved28 = 0;
    int forceReduction = 0;
    int allPages = 0;
    int renderMetafile = 1;
    int unpremultiply = 1;
    int pixelBudget = 0;
    int largeMetafile = 1;
    int mode = 1;
    int reserved60 = 1;
    std::uint64_t userValueA = 0;
    std::uint64_t userValueB = 0;
    int allowDeep = 1;
    int reserved84 = 0;
    int requestFlag8 = 0;
    int reserved92 = 0;
    // The caller's develop settings document for the page (a raw photo's
    // or an ordinary picture's); empty: the defaults.
    QString developSettings;
};

// Fits a size into a box without enlarging it; 0 in the box means "as is".
QSize FitSizeWithin(int maxWidth, int maxHeight, int width, int height);

// Error values of the picture files.
constexpr int kImageAlreadyOpen = -2;
constexpr int kImageSourceFailed = -200;
constexpr int kImageNoDecoder = -6;

// One picture file: its source, the decoder that accepted it and its pages.
// Closed between calls: every query and decode opens the file and the
// decoder and closes them again.
class IImage {
public:
    struct Page {
        int width = 0;
        int height = 0;
        int bitsPerPixel = 0;
        std::uint32_t flags = 0; // 0x1 the decode is complete
        PageInfoRecord pageInfo{};
        int autoRotated = -1;
        pimage::CDIBRef deepImage;
        pimage::CDIBRef image;
        ~Page();
    };
    static constexpr std::uint32_t kPageComplete = 0x1;

    explicit IImage(const QString& path, int flags = 0, CPlugInManager* manager = nullptr);
    ~IImage();
    IImage(const IImage&) = delete;
    IImage& operator=(const IImage&) = delete;

    int GetPageWidth(int page = -1);
    int GetPageHeight(int page = -1);
    int GetPageBitDepth(int page = -1);
    std::uint32_t GetFormatId();
    int GetPageCount();
    int OpenImage();
    int ReadPageInfo(int page);
    int CloseDecoder();
    bool CheckReadable();
    pimage::CDIBRef GetPageDIB(int page = -1);
    bool HasPageData(int page = -1);
    void ReleasePageResults(int page = -1);
    void ReleaseDecodedData(bool dropPages);

    bool DecodePage(const DecodeRequest& request);
    bool BeginProgressiveDecode(const DecodeRequest& request);
    bool DecodeRows(int n);
    int EndProgressiveDecode(bool markIncomplete);
    bool IsRawDecoder() const;

    int LastError() const { return lastError_; }
    CPlugInManager* Manager() const { return manager_; }
    // Of the progressive decode under way: 0..10000.
    int GetDecodeProgress() const;
    int CurrentPage() const { return currentPage_; }
    void SetCurrentPage(int page) { currentPage_ = page; }
    ID_PlugIn* Decoder() const { return decoder_; }
    QString Name() const;
    int DecodeTime() const { return decodeTime_; }
    Page* GetPage(int page);

private:
    void lazyInfo();
    int resolve(int page) const { return page < 0 ? currentPage_ : page; }
    DecodeParams buildParams(const DecodeRequest& request, std::uint32_t flags);
    bool startPageDecode();
    void takeResults(Page* page);
    void sizeFromResults(Page* page, const DecodeParams& params);

    CPlugInManager* manager_;
    std::shared_ptr<ImageSource> source_;
    bool sourceOpen_ = false;
    std::recursive_mutex lock_; // guards closing the decoder against a running decode's teardown
    ID_PlugIn* decoder_ = nullptr;
    std::uint64_t imageHandle_ = 0;
    ImageInfoRecord info_{};
    bool infoRead_ = false;
    ImageOpenRecord openRecord_{};
    std::u16string openName_;
    std::unique_ptr<PageDecoder> decoderSession_;
    std::unique_ptr<DecodeRequest> request_;
    std::chrono::steady_clock::time_point decodeStart_;
    int decodeTime_ = 0;
    int lastError_ = 0;
    int currentPage_ = 0;
    Table<Page> pages_;
};

using IImageRef = std::shared_ptr<IImage>;
