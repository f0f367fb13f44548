/*
 * Supplies a scripted camera: a backend that lists two fixed devices and opens cameras whose
 * pictures have a single colour. The test, the backend and its cameras share one FakeWebcamState,
 * so a flag changed by the test takes effect at the next open or read. The lost flag and the open
 * counter are atomic and may be used while another thread reads; the other fields are plain and
 * have to be set before the source is used.
 */
#pragma once

#include "engine/KerboVEWebcamSource.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// A camera of the tests: pictures of one colour (BGRA), until it is told
// to stop delivering, as an unplugged camera does.
struct FakeWebcamState {
    int width = 640, height = 480;
    std::uint8_t blue = 30, green = 160, red = 220;
    std::atomic<bool> lost{false};
    bool refuseOpen = false;
    std::atomic<int> opened{0};
};

class FakeWebcamBackend final : public KerboVE::WebcamBackend {
public:
    explicit FakeWebcamBackend(std::shared_ptr<FakeWebcamState> state) : state_(std::move(state)) {}
    std::vector<KerboVE::WebcamDeviceInfo> listDevices() override
    {
        return {{u"Test Camera", u"/dev/video0"}, {u"Second Camera", u"/dev/video2"}};
    }
    std::unique_ptr<KerboVE::WebcamCamera> open(const std::u16string& id, std::string* error) override
    {
        // A refusal comes before the counter, so opened counts only the cameras really handed out.
        if (state_->refuseOpen) {
            *error = "refused";
            return nullptr;
        }
        ++state_->opened;
        (void)id;
        return std::make_unique<Camera>(state_);
    }

private:
    class Camera final : public KerboVE::WebcamCamera {
    public:
        explicit Camera(std::shared_ptr<FakeWebcamState> s) : s_(std::move(s)) {}
        int width() const override { return s_->width; }
        int height() const override { return s_->height; }
        Read read(std::vector<std::uint8_t>* pixels) override
        {
            // Paces a caller that reads in a loop, which would otherwise keep a processor busy.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (s_->lost)
                return Read::Lost;
            // Four bytes a pixel: 640 * 480 * 4 = 1228800 by default.
            pixels->resize(std::size_t(s_->width) * s_->height * 4);
            for (std::size_t i = 0; i < pixels->size(); i += 4) {
                (*pixels)[i] = s_->blue;
                (*pixels)[i + 1] = s_->green;
                (*pixels)[i + 2] = s_->red;
                (*pixels)[i + 3] = 255;
            }
            return Read::Picture;
        }

    private:
        std::shared_ptr<FakeWebcamState> s_;
    };
    std::shared_ptr<FakeWebcamState> state_;
};

// A source over the fake camera (one reference, for the caller).
inline KerboVE::KerboVEWebcamSource* MakeFakeWebcamSource(std::shared_ptr<FakeWebcamState> state)
{
    return KerboVE::CreateWebcamSource(std::make_shared<FakeWebcamBackend>(std::move(state)));
}
