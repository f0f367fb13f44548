#include "plugins/StillColourProfile.h"

#include "platform/SharedRowPool.h"
#include "platform/UsableProcessors.h"
#include "plugins/PlugInAbi.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <string>

using namespace pimage;

namespace {

// The pixel layouts a transform is built for.
enum Layout { kBgr8, kBgra8, kRgba16, kLayouts };

constexpr cmsUInt32Number kLcmsFormats[kLayouts] = {TYPE_BGR_8, TYPE_BGRA_8, TYPE_RGBA_16};

// lcms's complaints while one profile is read, kept for the warning.
void keepLcmsError(cmsContext context, cmsUInt32Number, const char* text)
{
    if (auto* reason = static_cast<std::string*>(cmsGetContextUserData(context)); reason && text && reason->empty())
        *reason = text;
}

// One profile's transforms to sRGB, built as layouts are asked for.
class ProfileTransforms {
public:
    explicit ProfileTransforms(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) { open(); }
    ~ProfileTransforms()
    {
        for (cmsHTRANSFORM t : transforms_)
            if (t)
                cmsDeleteTransform(t);
        if (source_)
            cmsCloseProfile(source_);
        if (srgb_)
            cmsCloseProfile(srgb_);
        if (context_)
            cmsDeleteContext(context_);
    }
    ProfileTransforms(const ProfileTransforms&) = delete;
    ProfileTransforms& operator=(const ProfileTransforms&) = delete;

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    StillProfileResult State() const { return state_; }
    QString Why() const { return why_; }

    // The transform of a layout, or null with the reason when lcms cannot
    // build it.
    cmsHTRANSFORM For(Layout layout, QString* why)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!transforms_[layout] && !failed_[layout]) {
            transforms_[layout] = make(layout);
            failed_[layout] = !transforms_[layout];
            if (failed_[layout])
                buildFailure_[layout] = reason(QStringLiteral("no transform to sRGB"));
        }
        if (!transforms_[layout])
            *why = buildFailure_[layout];
        return transforms_[layout];
    }

private:
    QString reason(const QString& fallback)
    {
        const QString text = QString::fromStdString(lcmsReason_);
        lcmsReason_.clear();
        return text.isEmpty() ? fallback : fallback + QStringLiteral(" (") + text + QStringLiteral(")");
    }

    cmsHTRANSFORM make(Layout layout)
    {
        // Matrix-and-curve profiles (those of cameras and phones) have no
        // perceptual table: lcms takes the colorimetric road for them.  At
        // 8 bits lcms keeps such a pair a matrix between curves; at 16 it
        // would sample it into a grid whose interpolation misses saturated
        // colours by several levels, so deep pages take the pipeline as is.
        cmsUInt32Number flags = cmsFLAGS_NOCACHE | (layout == kBgr8 ? 0 : cmsFLAGS_COPY_ALPHA);
        if (layout == kRgba16)
            flags |= cmsFLAGS_NOOPTIMIZE;
        return cmsCreateTransformTHR(context_, source_, kLcmsFormats[layout], srgb_, kLcmsFormats[layout],
                                     INTENT_PERCEPTUAL, flags);
    }

    void open()
    {
        state_ = StillProfileResult::Refused;
        if (bytes_.size() > kMaxColourProfileBytes) {
            why_ = QStringLiteral("a colour profile of %1 bytes is above the bound of %2").arg(bytes_.size()).arg(kMaxColourProfileBytes);
            return;
        }
        context_ = cmsCreateContext(nullptr, &lcmsReason_);
        if (!context_) {
            why_ = QStringLiteral("no colour management context");
            return;
        }
        cmsSetLogErrorHandlerTHR(context_, keepLcmsError);
        source_ = cmsOpenProfileFromMemTHR(context_, bytes_.data(), cmsUInt32Number(bytes_.size()));
        if (!source_) {
            why_ = reason(QStringLiteral("the colour profile does not read"));
            return;
        }
        const cmsProfileClassSignature kind = cmsGetDeviceClass(source_);
        if (cmsGetColorSpace(source_) != cmsSigRgbData ||
            (kind != cmsSigInputClass && kind != cmsSigDisplayClass && kind != cmsSigColorSpaceClass &&
             kind != cmsSigOutputClass)) {
            state_ = StillProfileResult::NotRgb;
            return;
        }
        srgb_ = cmsCreate_sRGBProfileTHR(context_);
        cmsHTRANSFORM probe = srgb_ ? make(kBgr8) : nullptr;
        if (!probe) {
            why_ = reason(QStringLiteral("no transform to sRGB"));
            return;
        }
        // A profile that maps every level onto itself (an sRGB profile of
        // any maker) is skipped: the transform would only cost time.
        constexpr int kSteps = 17;
        std::vector<std::uint8_t> in(kSteps * kSteps * kSteps * 3), out(in.size());
        std::size_t i = 0;
        for (int r = 0; r < kSteps; ++r)
            for (int g = 0; g < kSteps; ++g)
                for (int b = 0; b < kSteps; ++b) {
                    in[i++] = std::uint8_t(std::min(255, 16 * b));
                    in[i++] = std::uint8_t(std::min(255, 16 * g));
                    in[i++] = std::uint8_t(std::min(255, 16 * r));
                }
        cmsDoTransform(probe, in.data(), out.data(), kSteps * kSteps * kSteps);
        int worst = 0;
        for (std::size_t k = 0; k < in.size(); ++k)
            worst = std::max(worst, std::abs(int(in[k]) - int(out[k])));
        transforms_[kBgr8] = probe;
        state_ = worst <= 1 ? StillProfileResult::AlreadySrgb : StillProfileResult::Converted;
    }

    const std::vector<std::uint8_t> bytes_;
    std::string lcmsReason_; // written by lcms's error handler while a call runs under mutex_ (or in open)
    cmsContext context_ = nullptr;
    cmsHPROFILE source_ = nullptr;
    cmsHPROFILE srgb_ = nullptr;
    StillProfileResult state_ = StillProfileResult::Refused;
    QString why_;
    std::mutex mutex_; // guards transforms_, failed_, buildFailure_ and lcmsReason_ after open
    std::array<cmsHTRANSFORM, kLayouts> transforms_{};
    std::array<bool, kLayouts> failed_{};
    std::array<QString, kLayouts> buildFailure_;
};

// The last profiles seen, most recent first.
class TransformCache {
public:
    std::shared_ptr<ProfileTransforms> Find(const std::vector<std::uint8_t>& bytes)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = entries_.begin(); it != entries_.end(); ++it)
                if ((*it)->Bytes() == bytes) {
                    entries_.splice(entries_.begin(), entries_, it);
                    return entries_.front();
                }
        }
        // Built outside the lock: reading a profile and probing it takes a
        // few milliseconds, which other stills' decodes need not wait for.
        auto made = std::make_shared<ProfileTransforms>(bytes);
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_front(made);
        if (entries_.size() > kMostProfiles)
            entries_.pop_back();
        return made;
    }

private:
    static constexpr std::size_t kMostProfiles = 8;
    std::mutex mutex_; // guards entries_
    std::list<std::shared_ptr<ProfileTransforms>> entries_;
};

TransformCache& cache()
{
    static TransformCache c;
    return c;
}

} // namespace

StillProfileResult ConvertStillToSrgb(const CDIBRef& image, const std::vector<std::uint8_t>& profile, QString* why)
{
    if (profile.empty() || image.IsEmpty())
        return StillProfileResult::NotRgb;
    const int format = image->GetPixelFormat();
    const bool palette = format == PF_PAL1 || format == PF_PAL4 || format == PF_PAL8;
    if (image->IsGreyscale() || (!palette && format != PF_BGR24 && format != PF_BGRA32 && format != PF_RGBA64))
        return StillProfileResult::NotRgb;
    const std::shared_ptr<ProfileTransforms> transforms = cache().Find(profile);
    if (transforms->State() != StillProfileResult::Converted) {
        if (why)
            *why = transforms->Why();
        return transforms->State();
    }
    const Layout layout = palette || format == PF_BGRA32 ? kBgra8 : format == PF_RGBA64 ? kRgba16 : kBgr8;
    QString failure;
    cmsHTRANSFORM t = transforms->For(layout, &failure);
    if (!t) {
        if (why)
            *why = failure;
        return StillProfileResult::Refused;
    }
    if (palette) {
        // The colour table's entries lie as BGRA pixels do.
        cmsDoTransform(t, image->GetColorTable(), image->GetColorTable(), cmsUInt32Number(image->GetColorCount()));
        return StillProfileResult::Converted;
    }
    const int width = image->GetWidth();
    // Blocks of about a quarter megapixel: enough to pay for a hand-over,
    // small enough that a photo spreads over every processor.
    const int block = std::max(1, (1 << 18) / std::max(1, width));
    platform::runSharedRowBlocks(image->GetHeight(), block, platform::usableProcessors(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            cmsDoTransform(t, image->GetRow(y), image->GetRow(y), cmsUInt32Number(width));
    });
    return StillProfileResult::Converted;
}
