#include "pimage/Direct2DUtilities.h"

#include "pimage/CDIB.h"
#include "platform/Trace.h"

#include <atomic>
#include <mutex>

namespace pimage {

namespace {
std::mutex gHandlerMutex; // guards gHandler
UnsupportedMessageHandler gHandler;
std::atomic<bool> gShown{false};
} // namespace

void ReportD2DError(gfx::HRESULT hr, const char* file, int line, const char* function)
{
    platform::trace(QStringLiteral("   *** D2D ERROR *** 0x%1 occurred in %2 at line %3 in function %4")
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
    if (gShown.exchange(true))
        return;
    UnsupportedMessageHandler handler;
    {
        std::lock_guard<std::mutex> lock(gHandlerMutex);
        handler = gHandler;
    }
    if (handler)
        handler(QStringLiteral("A feature required by this application is not supported on this computer."),
                QStringLiteral("Operation not supported"));
}

gfx::ColorF D2DColorFromCOLORREF(platform::COLORREF c, int opacityPercent)
{
    return {float(c & 0xFF) * 0.003921569f, float((c >> 8) & 0xFF) * 0.003921569f,
            float((c >> 16) & 0xFF) * 0.003921569f, float(opacityPercent) * 0.01f};
}

gfx::DxgiFormat DXGIFormatFromPixelFormat(int f)
{
    switch (f) {
    case PF_BGRA32: return gfx::DxgiFormat::B8G8R8A8_UNorm;
    case PF_RGBA64: return gfx::DxgiFormat::R16G16B16A16_UNorm;
    case PF_GREY8: return gfx::DxgiFormat::A8_UNorm;
    default: return gfx::DxgiFormat::Unknown;
    }
}

bool IsD2DPixelFormat(int f)
{
    return f == PF_BGRA32 || f == PF_RGBA64 || f == PF_GREY8;
}

} // namespace pimage
