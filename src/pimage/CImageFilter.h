#pragma once

#include "pimage/CFilterParams.h"
#include "pimage/ImageCaches.h"

#include <QSize>
#include <QString>
#include <vector>

namespace pimage {

struct FilterClassInfo;

// The base of every CPU image filter.  A filter holds no settings of its
// work: they come in a parameter object with every run.  Callers run a filter
// only through Apply, which converts pixel formats, splits the work into
// bands and restores alpha around the filter's own Run.
class CImageFilter {
public:
    CImageFilter();
    virtual ~CImageFilter();
    CImageFilter(const CImageFilter&) = delete;
    CImageFilter& operator=(const CImageFilter&) = delete;

    // The one way to run a filter.  Never changes the source (unless the
    // parameters allow inPlace) nor the parameter object; returns when every
    // band thread has ended.  Empty on failure or cancellation; a result
    // is only ever the whole image, never part of one.
    CDIBRef Apply(const CDIBRef& source, const CFilterParams* params);
    // Why the last Apply gave no image (traced too); empty after a success
    // and after a stop the caller asked for.
    const QString& LastError() const { return lastError_; }

    virtual void SetCacheEnabled(bool enable);
    virtual bool SupportsFormat(int pixelFormat, const CFilterParams* params) const;
    virtual int GetFilterType() const { return 0; }
    virtual bool SupportsBands() const { return false; }
    virtual bool BandsShareOutput() const { return false; }
    virtual QSize GetOutputSize(const CDIBRef& source, const CFilterParams* params) const;
    virtual int GetNameStringID() const;
    virtual void ReleaseInput();
    virtual bool CanUseOpenCL(const CFilterParams*) const { return false; }
    virtual bool HandlesAlpha(const CFilterParams* params) const;
    virtual int BandOverlapRows(int /*height*/, const CFilterParams*) const { return 0; }
    virtual int GetThreadCount() const;
    virtual CDIBRef ConvertToSupportedFormat(const CDIBRef& image, const CFilterParams* params);
    virtual bool FilterAlphaChannel(const CDIBRef& source, const CDIBRef& result, const CFilterParams* params);

    void ClearCaches();
    // The blur of an image (the current input when empty), cached per
    // source image, radius and kernel family.
    CDIBRef GetBlurredImage(const CDIBRef& image, float radius, int alternateKernel, FilterProgressCallback callback,
                            void* context, double start, double end);
    // The HSL triples of the current input; null on failure or a stop.
    HSLTriple* GetHSLBuffer(FilterProgressCallback callback, void* context);

    const std::vector<int>& GetSupportedFormats() const { return supportedFormats; }
    int GetAlphaMode() const { return alphaMode; }
    int GetThreadLimit() const { return threadLimit; }

    // Processor count that GetThreadCount starts from; 0 restores the
    // processors the process may use (tests set it to split images into a
    // given band count).
    static void SetProcessorCountForTests(int count);
    static int ProcessorCount();

protected:
    // The filter's own work on one image; empty on failure or cancellation.
    // With params->destination set, writes only rows bandFirstRow ..
    // bandEndRow - 1 of that image and returns it.
    virtual CDIBRef Run(const CDIBRef& source, const CFilterParams* params) = 0;
    virtual CDIBRef RunOpenCL(const CDIBRef&, const CFilterParams*, bool* /*fallBack*/) { return CDIBRef(); }

    // Formats, alpha mode and thread limit from the class table row.
    void SetClassDefaults(const FilterClassInfo& info);

    // The parameters as the filter's own class; null (and the filter then
    // returns an empty image) when a caller hands it another class.
    template <typename P>
    static const P* ParamsAs(const CFilterParams* params)
    {
        return dynamic_cast<const P*>(params);
    }
    // The start that most Run bodies share: the parameters as P with the
    // input held in currentInput; null (nothing held) for another class of
    // parameters or an empty source.
    template <typename P>
    const P* BeginRun(const CDIBRef& source, const CFilterParams* params)
    {
        const P* p = ParamsAs<P>(params);
        if (!p || source.IsEmpty())
            return nullptr;
        currentInput = source;
        return p;
    }

    // Progress of the rows of a loop, through the parameters' callback;
    // false when the callback asks to stop.
    static bool ReportRows(const CFilterParams* params, int done, int total);

    CBlurredImageCache blurCache;
    CHSLBuffer hslBuffer;
    CDIBRef currentInput;
    int cacheEnabled = 0;
    std::vector<int> supportedFormats{40};
    int alphaMode = 0;
    int threadLimit = -1;

private:
    void fail(const QString& reason);
    QString lastError_;
    // Run with the input held in currentInput for the duration.
    CDIBRef callRun(const CDIBRef& input, const CFilterParams* params);
    CDIBRef runOnce(const CDIBRef& working, const CDIBRef& source, const CFilterParams* params, bool converted,
                    bool repair);
    friend class CImageFilterBands;
};

} // namespace pimage
