#pragma once

#include "engine/KerboVEObject.h"
#include "engine/KerboVEWebcamSource.h"
#include "recorder/WebcamOverlay.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace recorder {

// The main window's preview area: shows the newest camera picture it is
// given, fitted with its proportions kept, on black.
class CWebcamView : public QWidget {
public:
    explicit CWebcamView(QWidget* parent = nullptr);
    void SetPicture(QImage picture);
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage picture_;
};

// The recorder's camera: the preview on the UI thread and the pictures the
// recording draws into its frames, both read from the engine's one webcam
// source (whose reader thread keeps the newest picture).
class CWebcamPreview : public QObject, public WebcamFrameSource {
    Q_OBJECT
public:
    explicit CWebcamPreview(QObject* parent = nullptr);
    ~CWebcamPreview() override;

    // Takes a reference of its own; false for none.
    bool SetSource(KerboVE::KerboVEWebcamSource* source);
    bool ListDevices(std::vector<KerboVE::WebcamDeviceInfo>* devices);
    // False while stopped.
    bool GetCurrentDevice(std::u16string* id) const;
    // False when a preview runs, the id is empty, there is no source or the
    // camera cannot be opened.
    bool Start(const std::u16string& id, CWebcamView* target);
    // False when no preview runs. Closes the camera: the source joins its
    // reader first.
    bool Stop();
    bool IsRunning() const { return running_.load(); }
    // One preview frame now (the timer's step; tests call it).
    void Present();

    // Where the recording's overlay goes: position code and size in percent,
    // asked for on the capture thread once per frame. Set before recording.
    void SetPlacement(std::function<void(int* position, int* sizePercent)> placement);

    // The recording's frame callback; the context is the preview.
    static void FrameCallback(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t bits,
                              void* context);

    // WebcamFrameSource, for the capture thread.
    bool IsOpen() const override { return running_.load(); }
    QSize GetFrameSize() const override;
    bool ReadFrame(std::uint8_t* pixels, int width, int height) override;

signals:
    // The camera stopped delivering pictures; the preview has stopped its
    // timer, the owner calls Stop.
    void webcamLost();

private:
    KerboVE::KerboVERef<KerboVE::KerboVEWebcamSource> source_;
    QTimer timer_;
    QPointer<CWebcamView> target_;
    std::atomic<bool> running_{false};
    std::function<void(int*, int*)> placement_;
};

} // namespace recorder
