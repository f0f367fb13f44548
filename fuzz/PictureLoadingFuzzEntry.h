#pragma once

#include "pimage/CDIBFactory.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImageLoading.h"
#include "plugins/PlugInAbi.h"

#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>

// The extensions an input may choose by its first byte, so that the
// manager's routing by name is reached as well as each decoder.
inline const char* const kFuzzPictureExtensions[] = {"pic", "jpg", "png", "bmp", "gif", "tif", "tiff", "webp",
                                                     "heic", "avif", "dng", "nef", "cr2", "arw"};
inline constexpr std::size_t kFuzzPictureExtensionCount =
    sizeof(kFuzzPictureExtensions) / sizeof(kFuzzPictureExtensions[0]);

// The first byte of an input that names a file with this extension.
inline char FuzzPictureExtensionByte(const char* extension)
{
    for (std::size_t i = 0; i < kFuzzPictureExtensionCount; ++i)
        if (QLatin1String(kFuzzPictureExtensions[i]) == QLatin1String(extension))
            return char(i);
    return 0;
}

// One input of the picture loading road: the first byte picks the file's
// extension, the rest is the file, loaded through LoadImageFile as the
// editor loads a picture (the manager started with our plug-ins by
// StartImagePlugIns, routing by the name as it does for the user).
// Returns false only when a load reports success for a picture no decoder
// may make.
inline bool FuzzPictureLoadingOnce(const std::uint8_t* data, std::size_t size, CPlugInManager& manager,
                                   const QString& folder)
{
    pimage::CreateDIBFactory();
    if (size == 0)
        return true;
    const QString path = folder + QStringLiteral("/input.") +
                         QLatin1String(kFuzzPictureExtensions[data[0] % kFuzzPictureExtensionCount]);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return true;
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    pimage::CDIBRef dib;
    const bool loaded = LoadImageFile(path, &dib, &manager);
    QFile::remove(path);
    if (!loaded)
        return true;
    if (dib.IsEmpty())
        return false;
    const std::int64_t w = dib->GetWidth(), h = dib->GetHeight();
    return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide && w * h <= kMaxPicturePixels &&
           dib->GetBits() != nullptr;
}
