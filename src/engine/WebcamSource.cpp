/*
 * Runs one camera on a thread of its own and hands out its newest picture, scaled to the size of
 * the sample asked for. The thread reads into a private buffer and swaps each full picture into
 * newest_; ReadFrame scales from there on the caller's thread, so it does not wait for the device
 * and may give the same picture twice. control_ keeps opening and closing apart, frame_ guards
 * what the threads share, and where both are held control_ is taken first. A camera lost after a
 * successful Open stays open, giving no frames, until Close.
 */
#include "engine/KerboVEWebcamSource.h"

#include "platform/Trace.h"

#include <QString>

extern "C" {
#include <libswscale/swscale.h>
}

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace KerboVE {

namespace {

// How long Open waits for the first picture before it lets the camera warm
// up in the background.
constexpr auto kFirstPictureWait = std::chrono::seconds(2);

class WebcamSource final : public KerboVEWebcamSource {
public:
    explicit WebcamSource(std::shared_ptr<WebcamBackend> backend) : backend_(std::move(backend)) {}
    ~WebcamSource() override
    {
        // Joins the reader thread, which uses the members, before any of them is destroyed.
        Close();
        sws_freeContext(scaler_);
    }

    bool Open(const std::u16string& id) override
    {
        std::lock_guard<std::mutex> control(control_);
        if (camera_) {
            setError("a webcam is already open");
            return false;
        }
        if (!backend_ || id.empty()) {
            setError("no webcam was chosen");
            return false;
        }
        std::string error;
        std::unique_ptr<WebcamCamera> camera = backend_->open(id, &error);
        if (!camera) {
            setError(error.empty() ? std::string("the webcam cannot be opened") : error);
            platform::traceFailure(QStringLiteral("webcam: %1").arg(QString::fromStdString(lastError())));
            return false;
        }
        if (camera->width() <= 0 || camera->height() <= 0) {
            setError("the webcam gives no picture size");
            return false;
        }
        {
            std::lock_guard<std::mutex> lock(frame_);
            // Zeros stand in until the first picture, so ReadFrame has a buffer of the full size
            // even when Open returned before the camera delivered anything.
            newest_.assign(size_t(camera->width()) * size_t(camera->height()) * 4, 0);
            width_ = camera->width();
            height_ = camera->height();
            pictures_ = 0;
            lost_ = false;
        }
        camera_ = std::move(camera);
        device_ = id;
        // closeLocked leaves the flag set, so it is cleared before the new thread first looks at
        // it.
        stop_ = false;
        reader_ = std::thread([this] { readLoop(); });

        std::unique_lock<std::mutex> lock(frame_);
        // Waiting releases frame_, which the reader needs to store a picture or report the loss.
        arrived_.wait_for(lock, kFirstPictureWait, [this] { return pictures_ > 0 || lost_; });
        // Running out of time is not a failure: only a camera lost before its first picture is. A
        // slow one counts as open and goes on warming up.
        if (pictures_ == 0 && lost_) {
            // closeLocked and setError both take frame_, and the reader may need it to finish, so
            // holding it here would deadlock.
            lock.unlock();
            closeLocked();
            setError("the webcam delivers no pictures");
            return false;
        }
        return true;
    }

    void Close() override
    {
        std::lock_guard<std::mutex> control(control_);
        closeLocked();
    }

    bool ListDevices(std::vector<WebcamDeviceInfo>* devices) override
    {
        if (!backend_)
            return false;
        // What is found is appended to the caller's list, and the result tells whether this search
        // found anything, whatever the list held before.
        std::vector<WebcamDeviceInfo> found = backend_->listDevices();
        if (devices)
            devices->insert(devices->end(), found.begin(), found.end());
        return !found.empty();
    }

    bool GetCurrentDevice(std::u16string* id) override
    {
        std::lock_guard<std::mutex> control(control_);
        if (!camera_)
            return false;
        if (id)
            *id = device_;
        return true;
    }

    bool GetFrameSize(int32_t* width, int32_t* height) override
    {
        std::lock_guard<std::mutex> lock(frame_);
        if (width_ <= 0)
            return false;
        if (width)
            *width = width_;
        if (height)
            *height = height_;
        return true;
    }

    bool ReadFrame(KerboVEMediaSample* sample) override
    {
        if (!sample || sample->GetBitsPerPixel() != 32 || sample->GetWidth() <= 0 || sample->GetHeight() <= 0)
            return false;
        std::lock_guard<std::mutex> lock(frame_);
        if (width_ <= 0 || lost_)
            return false;
        const int w = sample->GetWidth(), h = sample->GetHeight();
        // The context is kept while the sizes stay the same and rebuilt when one changes. It is
        // shared by all callers, which is why the scaling too runs under frame_.
        scaler_ = sws_getCachedContext(scaler_, width_, height_, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_BGRA,
                                       SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scaler_)
            return false;
        const uint8_t* src[1] = {newest_.data()};
        const int srcStride[1] = {width_ * 4};
        // A bottom-up sample gets its rows the other way round.
        uint8_t* dst[1] = {sample->IsBottomUp() ? sample->Row(h - 1) : sample->Row(0)};
        // With the negative stride swscale starts at row h - 1 and steps back through memory to
        // row 0.
        const int dstStride[1] = {sample->IsBottomUp() ? -sample->GetStride() : sample->GetStride()};
        sws_scale(scaler_, src, srcStride, 0, height_, dst, dstStride);
        sample->SetLength(int64_t(sample->GetStride()) * h);
        return true;
    }

    std::string GetLastError() override
    {
        std::lock_guard<std::mutex> lock(frame_);
        return error_;
    }

private:
    void readLoop()
    {
        std::vector<uint8_t> picture;
        int emptyReads = 0;
        while (!stop_.load()) {
            const WebcamCamera::Read got = camera_->read(&picture);
            // A picture of another size is counted like an empty read, because ReadFrame trusts
            // newest_ to hold width_ x height_ x 4 bytes.
            if (got == WebcamCamera::Read::Picture
                && picture.size() == size_t(camera_->width()) * size_t(camera_->height()) * 4) {
                emptyReads = 0;
                {
                    std::lock_guard<std::mutex> lock(frame_);
                    // Swapping keeps the lock short and gives the reader the previous buffer to
                    // fill next.
                    newest_.swap(picture);
                    ++pictures_;
                }
                arrived_.notify_all();
                continue;
            }
            // Only unbroken runs count, since a good picture sets the counter back to zero. An
            // empty read below the limit just tries again.
            if (got == WebcamCamera::Read::Lost || ++emptyReads >= kWebcamStalledReads) {
                {
                    std::lock_guard<std::mutex> lock(frame_);
                    lost_ = true;
                }
                arrived_.notify_all();
                platform::traceWarning(QStringLiteral("webcam: the device stopped delivering pictures"));
                return;
            }
        }
    }

    // With control_ held.
    void closeLocked()
    {
        // The flag is looked at between reads, so the join lasts until the read under way returns.
        // The camera can go only after that, as the thread uses it without a lock.
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        camera_.reset();
        device_.clear();
        std::lock_guard<std::mutex> lock(frame_);
        width_ = height_ = 0;
        newest_.clear();
        lost_ = false;
    }

    void setError(std::string text)
    {
        std::lock_guard<std::mutex> lock(frame_);
        error_ = std::move(text);
    }
    // For use where control_ is held; the text is copied out under frame_.
    std::string lastError()
    {
        std::lock_guard<std::mutex> lock(frame_);
        return error_;
    }

    std::shared_ptr<WebcamBackend> backend_;
    std::mutex control_; // Open and Close, one at a time
    std::unique_ptr<WebcamCamera> camera_;
    std::u16string device_;
    std::thread reader_;
    std::atomic<bool> stop_{false};

    std::mutex frame_; // guards everything below
    std::condition_variable arrived_;
    std::vector<uint8_t> newest_;
    int width_ = 0, height_ = 0;
    long long pictures_ = 0;
    bool lost_ = false;
    SwsContext* scaler_ = nullptr;
    std::string error_;
};

} // namespace

KerboVEWebcamSource* CreateWebcamSource(std::shared_ptr<WebcamBackend> backend)
{
    return new WebcamSource(std::move(backend));
}

} // namespace KerboVE
