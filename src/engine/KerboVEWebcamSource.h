#pragma once

#include "engine/KerboVEMediaSample.h"
#include "engine/KerboVEObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KerboVE {

struct WebcamDeviceInfo {
    std::u16string name; // what the user sees
    std::u16string id;   // what Open takes (the device's path)
};

// One opened camera, as the source reads it. read waits a bounded time
// (a tenth of a second or so) so that its reader can be stopped.
class WebcamCamera {
public:
    enum class Read { Picture, Nothing, Lost };
    virtual ~WebcamCamera() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Picture: *pixels holds width × height BGRA pixels, top row first.
    virtual Read read(std::vector<uint8_t>* pixels) = 0;
};

// Where cameras come from: V4L2 devices, or a stand-in.
class WebcamBackend {
public:
    virtual ~WebcamBackend() = default;
    virtual std::vector<WebcamDeviceInfo> listDevices() = 0;
    // Null with *error saying why when the device cannot be used.
    virtual std::unique_ptr<WebcamCamera> open(const std::u16string& id, std::string* error) = 0;
};

// The V4L2 cameras under a device folder (/dev unless a test says).
std::shared_ptr<WebcamBackend> CreateV4l2WebcamBackend(const std::string& deviceFolder = "/dev");

// One camera at a time. A reader thread keeps the newest picture, so the
// preview and the recording can both ask for it from their own threads.
class KerboVEWebcamSource : public KerboVEObject {
public:
    // False when a camera is already open or this one cannot be used
    // (GetLastError says why).
    virtual bool Open(const std::u16string& id) = 0;
    // Stops and joins the reader before the device is let go.
    virtual void Close() = 0;
    // Appends every camera; true when there is any.
    virtual bool ListDevices(std::vector<WebcamDeviceInfo>* devices) = 0;
    virtual bool GetCurrentDevice(std::u16string* id) = 0;
    virtual bool GetFrameSize(int32_t* width, int32_t* height) = 0;
    // The newest picture scaled into the sample (32 bits, top row first, at
    // the sample's size); black until the first picture arrives. False when
    // nothing is open or the camera stopped delivering.
    virtual bool ReadFrame(KerboVEMediaSample* sample) = 0;
    virtual std::string GetLastError() = 0;
};

// A source over a backend (one reference, for the caller). The engine's own
// source is GetWebcamSource of its instance.
KerboVEWebcamSource* CreateWebcamSource(std::shared_ptr<WebcamBackend> backend);

// Read attempts in a row without a picture after which a camera counts as
// no longer delivering (about three seconds of V4L2 waits).
constexpr int kWebcamStalledReads = 30;

} // namespace KerboVE
