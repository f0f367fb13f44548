#pragma once

#include "gfx/DeviceContext.h"
#include "gfx/ResourceTexture.h"
#include "gfx/Types.h"
#include "platform/Colorref.h"

#include <QString>
#include <functional>

namespace pimage {

// Traces a failed render-layer call; on E_NOINTERFACE the user is also told,
// once per run, through the handler the main window installs (it posts to
// the UI thread, so any thread may report).  A report while no handler is
// installed is traced only, and the next one is still shown.
void ReportD2DError(gfx::HRESULT hr, const char* file, int line, const char* function);
using UnsupportedMessageHandler = std::function<void(const QString& text, const QString& caption)>;
void SetDirect2DUnsupportedMessageHandler(UnsupportedMessageHandler handler);
void ShowDirect2DUnsupportedMessage();

gfx::ColorF D2DColorFromCOLORREF(platform::COLORREF color, int opacityPercent);
gfx::DxgiFormat DXGIFormatFromPixelFormat(int pixelFormat);
bool IsD2DPixelFormat(int pixelFormat);

// Look-up tables for kernels, made or refreshed in place in *texture (left as
// it was on failure).  The one-channel table holds generator(x, y) at grid
// coordinates x = j / (width - 1), y = i / (height - 1); a side of 1 takes
// coordinate 0 there.  The four-channel forms copy rows of width pixels.
gfx::HRESULT CreateOrUpdateResourceTextureLUT2D1(std::uint32_t width, std::uint32_t height,
                                                 std::function<float(float, float)> generator,
                                                 gfx::ResourceTexturePtr* texture);
gfx::HRESULT CreateOrUpdateResourceTextureLUT2D4(std::uint32_t width, std::uint32_t height, const std::uint8_t* data,
                                                 gfx::ResourceTexturePtr* texture);
gfx::HRESULT CreateOrUpdateResourceTextureLUT2D4(std::uint32_t width, std::uint32_t height, const float* data,
                                                 gfx::ResourceTexturePtr* texture);

// A tiling brush of pattern kind 0 (a 32 x 32 grey checkerboard), 1 (the
// diagonal stripes picture) or 2 (the grey noise picture) into *brush; does
// nothing when the target is null or *brush is already set, and leaves
// *brush empty for another kind or when the picture cannot be had.
void CreateD2DPatternBrush(gfx::DeviceContext* target, std::shared_ptr<gfx::Brush>* brush, int kind);
// Where the artwork program puts the pattern pictures of kinds 1 and 2.
QString PatternPicturePath(int kind);

} // namespace pimage
