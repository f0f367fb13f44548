#pragma once

#include "gfx/ColorLookupEffects.h"
#include "pimage/CDIB.h"

#include <QString>
#include <vector>

namespace pimage {

// The table of the 21 photo looks and the loader of their pictures (512 x
// 512 tiled colour tables that the artwork program paints into the theme
// folder's PhotoLooks folder, named after their picture number).
class CPhotoEffectResourceSource : public gfx::CD2DEffectPhotoEffect::IResourceSource {
public:
    struct Entry {
        const wchar_t* key;
        int name;
        int picture;
        bool operator==(const Entry&) const = default;
    };
    static constexpr int kLookCount = 21;

    CPhotoEffectResourceSource();
    // Index 0 to 21; 21 (and anything else) gives the terminator {null, 0, 0}.
    Entry GetEntry(int index) const;
    // The picture of a look as an image in the image core's bottom-up row
    // order, or empty when id names no look or its picture cannot be read.
    CDIBRef GetImage(std::uint32_t id) const;
    bool GetLookTexture(std::uint32_t id, gfx::SizeU* size, std::vector<std::uint8_t>* rgba) override;

    static QString PicturePath(int picture);
    // The English text of a look's name string (8865 "Mono" ... 8885 "Mono
    // Pro"); empty for another number.
    static QString LookName(int nameString);

private:
    std::vector<Entry> entries_;
};

// Texture bytes of a 24- or 32-bit image: stored row i goes to texture row
// height - 1 - i (row 0 the top of the picture), each texel R = byte 2,
// G = byte 1, B = byte 0, A = byte 3 or 255.  False for another depth.
bool PhotoTextureFromDIB(const CDIB& image, gfx::SizeU* size, std::vector<std::uint8_t>* rgba);

// Registers the photo effect with a new look table for every instance.
gfx::HRESULT RegisterPhotoEffect(gfx::Factory& factory);

} // namespace pimage
