/*
 * Supports Direct2D drawing with error reports, colour and pixel format conversion, look-up
 * textures for kernels and tiling pattern brushes. Failures in the texture and brush functions go
 * through ReportD2DError, which traces them and, for a missing interface, leads on to a message
 * for the user. That message needs a handler installed beforehand; handler and shown flag are the
 * only state kept between calls. Textures and brushes belong to the caller, who passes the same
 * pointer again so that existing ones are reused.
 */
#include "pimage/Direct2DUtilities.h"

#include "core/AppPaths.h"
#include "pimage/CDIB.h"
#include "platform/Trace.h"

#include <QImage>
#include <atomic>
#include <vector>
#include <mutex>

namespace pimage {

namespace {
std::mutex gHandlerMutex; // guards gHandler
UnsupportedMessageHandler gHandler;
std::atomic<bool> gShown{false};
} // namespace

void ReportD2DError(gfx::HRESULT hr, const char* file, int line, const char* function)
{
    // The cast to unsigned makes a negative HRESULT print as its usual eight hex digits, such as
    // 80004002 for E_NOINTERFACE.
    platform::traceFailure(QStringLiteral("   *** D2D ERROR *** 0x%1 occurred in %2 at line %3 in function %4")
                        .arg(QString::number(std::uint32_t(hr), 16).toUpper())
                        .arg(QString::fromUtf8(file ? file : ""))
                        .arg(line)
                        .arg(QString::fromUtf8(function ? function : "")));
    if (hr == gfx::E_NOINTERFACE)
        ShowDirect2DUnsupportedMessage();
}

void SetDirect2DUnsupportedMessageHandler(UnsupportedMessageHandler handler)
{
    std::lock_guard<std::mutex> lock(gHandlerMutex);
    gHandler = std::move(handler);
}

void ShowDirect2DUnsupportedMessage()
{
    const QString text = QStringLiteral("A feature required by this application is not supported on this computer.");
    UnsupportedMessageHandler handler;
    {
        // The handler is copied under the lock and called after it is released. Calling it with
        // the lock held would deadlock if it installed another handler, as std::mutex is not
        // recursive.
        std::lock_guard<std::mutex> lock(gHandlerMutex);
        handler = gHandler;
    }
    // Once per run, and only once someone could be told: with no handler
    // yet, a later report still reaches the user.
    if (!handler) {
        platform::trace(QStringLiteral("Not shown, as nothing shows it yet: ") + text);
        return;
    }
    // The exchange sets the flag and returns the old value in one step, so of several threads
    // reporting at once only one gets past here.
    if (gShown.exchange(true))
        return;
    handler(text, QStringLiteral("Operation not supported"));
}

gfx::ColorF D2DColorFromCOLORREF(platform::COLORREF c, int opacityPercent)
{
    // The factor is 1/255. For 0x007CFF at 50 percent the result is red 1.0, green about 0.486,
    // blue 0 and alpha 0.5; the colour is not multiplied by the alpha, and an opacity outside 0 to
    // 100 is not clamped.
    return {float(c & 0xFF) * 0.003921569f, float((c >> 8) & 0xFF) * 0.003921569f,
            float((c >> 16) & 0xFF) * 0.003921569f, float(opacityPercent) * 0.01f};
}

gfx::DxgiFormat DXGIFormatFromPixelFormat(int f)
{
    switch (f) {
    case PF_BGRA32: return gfx::DxgiFormat::B8G8R8A8_UNorm;
    case PF_RGBA64: return gfx::DxgiFormat::R16G16B16A16_UNorm;
    // Grey lands in an alpha-only format, so whatever samples the bitmap finds the grey value in
    // the alpha channel.
    case PF_GREY8: return gfx::DxgiFormat::A8_UNorm;
    default: return gfx::DxgiFormat::Unknown;
    }
}

bool IsD2DPixelFormat(int f)
{
    // Keep this list in step with the switch above: these are the formats it maps to something
    // other than Unknown.
    return f == PF_BGRA32 || f == PF_RGBA64 || f == PF_GREY8;
}

gfx::HRESULT CreateOrUpdateResourceTextureLUT2D1(std::uint32_t width, std::uint32_t height,
                                                 std::function<float(float, float)> generator,
                                                 gfx::ResourceTexturePtr* texture)
{
    if (!texture || !generator || width == 0 || height == 0 || width > 16384 || height > 16384)
        return gfx::E_INVALIDARG;
    std::vector<float> values(std::size_t(width) * height);
    // A single row or column sits at coordinate 0 rather than 0 x infinity.
    const float sx = width > 1 ? 1.0f / float(width - 1) : 0.0f;
    const float sy = height > 1 ? 1.0f / float(height - 1) : 0.0f;
    // Values are stored row by row with x running fastest. With a width of 5, sx is 0.25 and the
    // columns are sampled at 0, 0.25, 0.5, 0.75 and 1.
    for (std::uint32_t i = 0; i < height; ++i)
        for (std::uint32_t j = 0; j < width; ++j)
            values[std::size_t(i) * width + j] = generator(float(j) * sx, float(i) * sy);
    // Drops the generator, and anything it captured, before the texture work starts.
    generator = nullptr;
    const gfx::SizeU size{width, height};
    // A texture of the same shape is refilled in place, so the caller keeps the same object. Any
    // other shape leads to a new texture, which replaces the old one only once it has been made.
    if (*texture && (*texture)->GetChannelCount() == 1 && (*texture)->GetSize() == size) {
        const gfx::HRESULT hr = (*texture)->Update(size, values.data());
        if (!gfx::Succeeded(hr))
            ReportD2DError(hr, __FILE__, __LINE__, "CreateOrUpdateResourceTextureLUT2D1");
        return hr;
    }
    gfx::ResourceTexturePtr made = gfx::ResourceTexture::Create(size, 1, values.data());
    if (!made) {
        ReportD2DError(gfx::E_OUTOFMEMORY, __FILE__, __LINE__, "CreateOrUpdateResourceTextureLUT2D1");
        return gfx::E_OUTOFMEMORY;
    }
    *texture = std::move(made);
    return gfx::S_OK;
}

namespace {

// Serves the byte and the float form alike; T selects the matching Update and Create. Unlike the
// one-channel function it has no upper size check of its own.
template <typename T>
gfx::HRESULT createOrUpdate4(std::uint32_t width, std::uint32_t height, const T* data, gfx::ResourceTexturePtr* texture)
{
    if (!texture || !data || width == 0 || height == 0)
        return gfx::E_INVALIDARG;
    const gfx::SizeU size{width, height};
    if (*texture && (*texture)->GetChannelCount() == 4 && (*texture)->GetSize() == size) {
        const gfx::HRESULT hr = (*texture)->Update(size, data);
        if (!gfx::Succeeded(hr))
            ReportD2DError(hr, __FILE__, __LINE__, "CreateOrUpdateResourceTextureLUT2D4");
        return hr;
    }
    gfx::ResourceTexturePtr made = gfx::ResourceTexture::Create(size, 4, data);
    // Create returns just a pointer, so there is no error code to pass on and one is chosen here;
    // the one-channel function reports E_OUTOFMEMORY in the same place.
    if (!made) {
        ReportD2DError(gfx::E_INVALIDARG, __FILE__, __LINE__, "CreateOrUpdateResourceTextureLUT2D4");
        return gfx::E_INVALIDARG;
    }
    *texture = std::move(made);
    return gfx::S_OK;
}

} // namespace

gfx::HRESULT CreateOrUpdateResourceTextureLUT2D4(std::uint32_t width, std::uint32_t height, const std::uint8_t* data,
                                                 gfx::ResourceTexturePtr* texture)
{
    return createOrUpdate4(width, height, data, texture);
}

gfx::HRESULT CreateOrUpdateResourceTextureLUT2D4(std::uint32_t width, std::uint32_t height, const float* data,
                                                 gfx::ResourceTexturePtr* texture)
{
    return createOrUpdate4(width, height, data, texture);
}

QString PatternPicturePath(int kind)
{
    if (kind == 1)
        return AppPaths::ThemeFolder() + QStringLiteral("/Patterns/Pattern_8832.png");
    if (kind == 2)
        return AppPaths::ThemeFolder() + QStringLiteral("/Patterns/Pattern_8896.png");
    // Kind 0 also gets an empty path, because its pattern is drawn in code.
    return {};
}

void CreateD2DPatternBrush(gfx::DeviceContext* target, std::shared_ptr<gfx::Brush>* brush, int kind)
{
    // A brush that is already set is kept even if another kind is asked for; to change the
    // pattern, the caller resets *brush first.
    if (!target || !brush || *brush)
        return;
    QImage picture;
    if (kind == 0) {
        picture = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Comparing the two tests gives 100 when x and y lie in the same half and 200
                // otherwise: (0, 0) and (20, 20) are dark, (20, 0) is light. The 16-pixel squares
                // therefore continue without a seam when the tile repeats.
                const int v = (x < 16) == (y < 16) ? 100 : 200;
                picture.setPixel(x, y, qRgb(v, v, v));
            }
    } else if (kind == 1 || kind == 2) {
        if (!picture.load(PatternPicturePath(kind)))
            return;
        // A loaded picture can have any QImage format, while CreateBitmap below is told to expect
        // premultiplied BGRA. On little-endian machines this format has exactly that byte order.
        picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else {
        return;
    }
    gfx::BitmapPtr bitmap;
    const gfx::HRESULT hr = target->CreateBitmap(
        gfx::SizeU{std::uint32_t(picture.width()), std::uint32_t(picture.height())}, picture.constBits(),
        std::uint32_t(picture.bytesPerLine()), gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied,
        gfx::BITMAP_OPTIONS_NONE, &bitmap);
    if (!gfx::Succeeded(hr) || !bitmap) {
        // A call that succeeds but yields no bitmap is reported as E_FAIL, so that the trace never
        // shows a success code as the error.
        ReportD2DError(gfx::Succeeded(hr) ? gfx::E_FAIL : hr, __FILE__, __LINE__, "CreateD2DPatternBrush");
        return;
    }
    auto made = std::make_shared<gfx::Brush>();
    made->image = bitmap;
    made->sourceRect = gfx::RectF{0, 0, float(picture.width()), float(picture.height())};
    // Wrap in both directions is what makes the single picture, taken whole as the source
    // rectangle, tile over a larger area.
    made->extendX = made->extendY = gfx::ExtendMode::Wrap;
    *brush = std::move(made);
}

} // namespace pimage
