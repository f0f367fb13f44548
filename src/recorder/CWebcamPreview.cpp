/*
 * Runs the recorder's webcam on two paths that share one source. For the preview, Start opens the
 * camera, sets running_ and starts a timer; each tick has Present copy a frame through ReadFrame
 * into a new QImage and pass it to the view. For the recording, FrameCallback hands this object to
 * DrawWebcamOverlay as its frame source. The atomic running_ gates both paths, and SetSource must
 * succeed before Start can.
 */
#include "recorder/CWebcamPreview.h"

#include "engine/KerboVEMediaSample.h"

#include <QPainter>

#include <cstring>

namespace recorder {

namespace {

// About fifty preview pictures a second.
constexpr int kPresentIntervalMs = 20;

using SampleRef = KerboVE::KerboVERef<KerboVE::KerboVEMediaSample>;

SampleRef makeSample(int width, int height)
{
    return SampleRef::adopt(KerboVE::CreateVideoSample(width, height, 32, KerboVE::EngineModel::Preview));
}

} // namespace

// With this attribute Qt doesn't clear the widget before painting, so paintEvent has to cover the
// whole area itself; its black fill does that.
CWebcamView::CWebcamView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

void CWebcamView::SetPicture(QImage picture)
{
    picture_ = std::move(picture);
    update();
}

void CWebcamView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (picture_.isNull())
        return;
    // A 640x480 picture in a 400x240 view becomes 320x240 and starts at x = 40, leaving black bars
    // left and right.
    const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect at(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.drawImage(at, picture_);
}

CWebcamPreview::CWebcamPreview(QObject* parent) : QObject(parent)
{
    timer_.setInterval(kPresentIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &CWebcamPreview::Present);
}

CWebcamPreview::~CWebcamPreview() { Stop(); }

bool CWebcamPreview::SetSource(KerboVE::KerboVEWebcamSource* source)
{
    if (!source)
        return false;
    // This is the reference that adopt then holds, so the caller's own stays untouched.
    source->AddRef();
    source_ = KerboVE::KerboVERef<KerboVE::KerboVEWebcamSource>::adopt(source);
    return true;
}

bool CWebcamPreview::ListDevices(std::vector<KerboVE::WebcamDeviceInfo>* devices)
{
    return source_ && source_->ListDevices(devices);
}

bool CWebcamPreview::GetCurrentDevice(std::u16string* id) const
{
    return running_.load() && source_ && source_->GetCurrentDevice(id);
}

bool CWebcamPreview::Start(const std::u16string& id, CWebcamView* target)
{
    // Open comes last, so a refused call never touches the camera.
    if (running_.load() || id.empty() || !source_ || !source_->Open(id))
        return false;
    target_ = target;
    running_ = true;
    if (target_)
        target_->show();
    // The timer must be active before Present, which otherwise returns at once. The direct call
    // shows a picture without waiting for the first tick.
    timer_.start();
    Present();
    return true;
}

bool CWebcamPreview::Stop()
{
    // The exchange makes a repeated Stop, such as the destructor's after an explicit one, return
    // without closing the source twice.
    if (!running_.exchange(false))
        return false;
    timer_.stop();
    source_->Close();
    if (target_) {
        target_->SetPicture(QImage());
        target_->hide();
    }
    return true;
}

void CWebcamPreview::Present()
{
    // After a loss running_ stays true until Stop, so the timer test is what keeps a further call
    // from emitting webcamLost again.
    if (!running_.load() || !timer_.isActive())
        return;
    // Without a usable view the camera's own size is taken. If that is unknown too, the invalid
    // QSize gives a null image and ends in the loss branch.
    const QSize area = target_ && !target_->size().isEmpty() ? target_->size() : GetFrameSize();
    QImage picture(area, QImage::Format_ARGB32);
    if (picture.isNull() || !ReadFrame(picture.bits(), picture.width(), picture.height())) {
        // The camera stopped delivering: the owner switches it off.
        timer_.stop();
        emit webcamLost();
        return;
    }
    if (target_)
        target_->SetPicture(std::move(picture));
}

void CWebcamPreview::SetPlacement(std::function<void(int*, int*)> placement) { placement_ = std::move(placement); }

void CWebcamPreview::FrameCallback(std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t bits,
                                   void* context)
{
    auto* self = static_cast<CWebcamPreview*>(context);
    if (!self || bits != 32 || !self->IsOpen())
        return;
    int position = 4, size = 10;
    if (self->placement_)
        self->placement_(&position, &size);
    DrawWebcamOverlay(pixels, width, height, bits, self, position, size);
}

QSize CWebcamPreview::GetFrameSize() const
{
    std::int32_t w = 0, h = 0;
    if (!source_ || !source_->GetFrameSize(&w, &h))
        return {};
    return QSize(w, h);
}

bool CWebcamPreview::ReadFrame(std::uint8_t* pixels, int width, int height)
{
    if (!source_ || !pixels || width <= 0 || height <= 0)
        return false;
    SampleRef sample = makeSample(width, height);
    if (!sample || !source_->ReadFrame(sample.get()))
        return false;
    // Row by row with each side's own pitch.
    const std::size_t row = std::size_t(width) * 4;
    // The destination has no padding: rows lie exactly width * 4 bytes apart, which matches a
    // 32-bit QImage. The buffer must hold height such rows.
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels + std::size_t(y) * row, sample->Row(y), row);
    return true;
}

} // namespace recorder
