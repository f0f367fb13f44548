#pragma once

#include "gfx/Types.h"
#include "platform/Colorref.h"

#include <QString>
#include <functional>

namespace pimage {

// Traces a failed render-layer call; on E_NOINTERFACE the user is also told,
// once per run, through the handler the application installs (it posts to the
// UI thread, so any thread may report).
void ReportD2DError(gfx::HRESULT hr, const char* file, int line, const char* function);
using UnsupportedMessageHandler = std::function<void(const QString& text, const QString& caption)>;
void SetDirect2DUnsupportedMessageHandler(UnsupportedMessageHandler handler);
void ShowDirect2DUnsupportedMessage();

gfx::ColorF D2DColorFromCOLORREF(platform::COLORREF color, int opacityPercent);
gfx::DxgiFormat DXGIFormatFromPixelFormat(int pixelFormat);
bool IsD2DPixelFormat(int pixelFormat);

} // namespace pimage
