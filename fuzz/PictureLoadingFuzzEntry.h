#pragma once

#include "pimage/CDIBFactory.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImageLoading.h"
#include "plugins/PlugInAbi.h"

#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>

// One input of the picture loading road: the bytes as a file that the
// manager's decoders sniff (the name's extension is ignored), loaded through
// LoadImageFile as the editor loads a picture.  The manager is started with
// our plug-ins (StartImagePlugIns) and told to ignore extensions.  Returns
// false only when a load reports success for a picture no decoder may make.
inline bool FuzzPictureLoadingOnce(const std::uint8_t* data, std::size_t size, CPlugInManager& manager,
                                   const QString& folder)
{
    pimage::CreateDIBFactory();
    const QString path = folder + QStringLiteral("/input.pic");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return true;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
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
