/*
 * Drives a plug-in's four entry points through one open, page query, decode and close for each
 * input. The constructor looks the entry points up and they stay usable until the destructor
 * unloads the library, so Run needs IsLoaded to be true first.
 */
#pragma once

#include "plugins/PlugInAbi.h"
#include "plugins/RawInfoBlock.h"

#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>

// Our raw decoder plug-in, loaded from a .kpl path: open, information and
// decode of one input, as a host does them.
class RawDecoderFuzzEntry {
public:
    explicit RawDecoderFuzzEntry(const QString& path)
    {
        // RTLD_NOW makes a library with unresolved functions fail here rather than in the middle
        // of a decode.
        module_ = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module_)
            return;
        open_ = reinterpret_cast<IDP_OpenImageWFn>(dlsym(module_, "IDP_OpenImageW"));
        close_ = reinterpret_cast<IDP_CloseImageFn>(dlsym(module_, "IDP_CloseImage"));
        pageInfo_ = reinterpret_cast<IDP_GetPageInfoFn>(dlsym(module_, "IDP_GetPageInfo"));
        decode_ = reinterpret_cast<IDP_PageDecodeFn>(dlsym(module_, "IDP_PageDecode"));
    }
    ~RawDecoderFuzzEntry()
    {
        if (module_)
            dlclose(module_);
    }
    bool IsLoaded() const { return open_ && close_ && pageInfo_ && decode_; }

    // False when a decode claims success for a page it did not deliver
    // within the bounds, or with raw information that does not fit it.
    bool Run(const std::uint8_t* data, std::size_t size)
    {
        ImageOpenRecord request{};
        request.data = data;
        request.dataSize = size;
        std::uint64_t handle = 0;
        // A refused input counts as a pass, and there is no handle to close.
        if (open_(&request, &handle) != 0)
            return true;
        bool sound = true;
        PageInfoRecord page{};
        if (pageInfo_(handle, 0, &page) == 0) {
            PageDecodeRequest r{};
            r.flags = kRequestAllowDeep;
            PageDecodeResult result{};
            if (decode_(handle, &r, &result) == 0) {
                const std::int64_t w = page.width, h = page.height;
                // Eight bytes for each pixel is the least accepted, so a 100 by 50 page needs at
                // least 40000 bytes.
                sound = result.packedDib && w > 0 && h > 0 && w * h <= kMaxPicturePixels &&
                        result.packedDibSize >= std::uint64_t(w * h * 8);
                if (sound && (result.flags & kResultRawInfo)) {
                    const auto* block = static_cast<const RawInfoBlock*>(result.rawInfo);
                    // Sensor data is optional, but once flagged it must be present and match the
                    // page size, with 0 to 4 warp planes.
                    sound = block && (!(block->flags & kRawInfoSensor) ||
                                      (block->sensor && block->sensor->Width == w && block->sensor->Height == h &&
                                       block->sensor->RenderParams.Warp.Planes >= 0 &&
                                       block->sensor->RenderParams.Warp.Planes <= 4));
                }
            }
            // The pixels are the caller's to free; result starts zeroed, so this frees null when
            // decode set nothing.
            std::free(result.packedDib);
        }
        close_(handle);
        return sound;
    }

private:
    void* module_ = nullptr;
    IDP_OpenImageWFn open_ = nullptr;
    IDP_CloseImageFn close_ = nullptr;
    IDP_GetPageInfoFn pageInfo_ = nullptr;
    IDP_PageDecodeFn decode_ = nullptr;
};
