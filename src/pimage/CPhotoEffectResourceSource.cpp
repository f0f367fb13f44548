/*
 * Holds the table that ties each photo look to its name number and picture number, and loads the
 * pictures as textures. GetLookTexture lets GetImage read the picture into the image core's form,
 * with rows bottom-up and blue first, and PhotoTextureFromDIB turns both round again, so row 0 of
 * the texture is the top of the picture. An id that is not in the table is refused before any file
 * is opened.
 */
#include "pimage/CPhotoEffectResourceSource.h"

#include "core/AppPaths.h"
#include "pimage/CDIBFactory.h"

#include <QImage>
#include <cstring>

namespace pimage {

// The place in this list is the index GetEntry takes, so moving entries changes which look an
// index means. The entry with the null key must stay last, since GetEntry returns the last one for
// an index out of range.
CPhotoEffectResourceSource::CPhotoEffectResourceSource()
    : entries_{{L"110", 8873, 8852}, {L"121", 8884, 8863}, {L"103", 8868, 8847}, {L"106", 8871, 8850},
               {L"104", 8869, 8848}, {L"111", 8874, 8853}, {L"113", 8876, 8855}, {L"114", 8877, 8856},
               {L"115", 8878, 8857}, {L"116", 8879, 8858}, {L"107", 8872, 8851}, {L"118", 8881, 8860},
               {L"119", 8882, 8861}, {L"120", 8883, 8862}, {L"105", 8870, 8849}, {L"112", 8875, 8854},
               {L"117", 8880, 8859}, {L"100", 8865, 8844}, {L"122", 8885, 8864}, {L"101", 8866, 8845},
               {L"102", 8867, 8846}, {nullptr, 0, 0}}
{
}

CPhotoEffectResourceSource::Entry CPhotoEffectResourceSource::GetEntry(int index) const
{
    if (index < 0 || index >= kLookCount)
        return entries_.back();
    return entries_[std::size_t(index)];
}

QString CPhotoEffectResourceSource::PicturePath(int picture)
{
    return AppPaths::ThemeFolder() + QStringLiteral("/PhotoLooks/Look_%1.png").arg(picture);
}

// The names are ordered by number, not by their place in the table: the first table entry has
// 8873, which is names[8], "Sophia".
QString CPhotoEffectResourceSource::LookName(int nameString)
{
    static const char* const names[] = {"Mono",    "Tonal",    "Noir",       "Fade",        "Chrome",
                                        "Process", "Transfer", "Instant",    "Sophia",      "Madison",
                                        "Avery",   "Chloe",    "Evelyn",     "Mila",        "Riley",
                                        "Sepia",   "Blue Steel", "Purple Haze", "Seventies", "Somber",
                                        "Mono Pro"};
    // Keeps the index below within 0 to 20.
    if (nameString < 8865 || nameString > 8885)
        return {};
    return QString::fromLatin1(names[nameString - 8865]);
}

CDIBRef CPhotoEffectResourceSource::GetImage(std::uint32_t id) const
{
    bool known = false;
    // The low 16 bits of the id decide. The test for zero leaves out the closing entry, which
    // would otherwise make id 0 a known look.
    for (const Entry& e : entries_)
        known = known || (e.picture != 0 && std::uint32_t(e.picture) == (id & 0xFFFF));
    CDIBFactoryHandle factory = GetDIBFactoryHandle();
    if (!known || !factory)
        return {};
    QImage picture(PicturePath(int(id & 0xFFFF)));
    // A missing or unreadable file gives a null picture.
    if (picture.isNull() || picture.width() > 4096 || picture.height() > 4096)
        return {};
    const bool alpha = picture.hasAlphaChannel();
    // After this there are just two layouts to copy, four bytes with alpha or three without.
    picture = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
    CDIBRef dib = factory->GetDIB(picture.width(), picture.height(), alpha ? 32 : 24);
    if (dib.IsEmpty())
        return {};
    // The image core keeps rows bottom-up: stored row i is picture row h - 1 - i.
    const int h = picture.height();
    for (int i = 0; i < h; ++i) {
        const std::uint8_t* src = picture.constScanLine(h - 1 - i);
        std::uint8_t* dst = dib->GetRow(i);
        for (int x = 0; x < picture.width(); ++x) {
            if (alpha) {
                std::memcpy(dst + 4 * x, src + 4 * x, 4); // ARGB32 is B, G, R, A in memory
            } else {
                // RGB888 has red first in memory and the image core has blue first, so the outer
                // two bytes change places.
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
    }
    return dib;
}

bool PhotoTextureFromDIB(const CDIB& image, gfx::SizeU* size, std::vector<std::uint8_t>* rgba)
{
    const int bits = image.GetBitCount();
    if (bits != 24 && bits != 32)
        return false;
    const int w = image.GetWidth(), h = image.GetHeight(), step = bits / 8;
    // Replaces whatever the caller's vector held. For another depth the function has returned by
    // now, with both outputs untouched.
    rgba->assign(std::size_t(w) * std::size_t(h) * 4, 0);
    for (int i = 0; i < h; ++i) {
        const std::uint8_t* src = image.GetRow(i);
        std::uint8_t* dst = rgba->data() + std::size_t(h - 1 - i) * std::size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = src + std::size_t(x) * std::size_t(step);
            dst[4 * x] = p[2];
            dst[4 * x + 1] = p[1];
            dst[4 * x + 2] = p[0];
            dst[4 * x + 3] = bits == 32 ? p[3] : 255;
        }
    }
    *size = gfx::SizeU{std::uint32_t(w), std::uint32_t(h)};
    return true;
}

bool CPhotoEffectResourceSource::GetLookTexture(std::uint32_t id, gfx::SizeU* size, std::vector<std::uint8_t>* rgba)
{
    CDIBRef image = GetImage(id);
    // The outputs are written only after the picture has loaded and has a fitting depth.
    return !image.IsEmpty() && PhotoTextureFromDIB(*image, size, rgba);
}

gfx::HRESULT RegisterPhotoEffect(gfx::Factory& factory)
{
    return gfx::CD2DEffectPhotoEffect::Register(factory, [] { return std::make_shared<CPhotoEffectResourceSource>(); });
}

} // namespace pimage
