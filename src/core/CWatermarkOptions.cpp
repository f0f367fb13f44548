/*
 * Loads, saves and resets two option groups, watermark and snapshot, whose values sit side by side
 * under the same registry key. Both replace an unset location with a computed default while
 * loading, so the fields hold a location that later code can use directly and that the next Save
 * writes back.
 */
#include "core/CWatermarkOptions.h"

#include "core/AppPaths.h"
#include "core/CDpiHelper.h"
#include "core/CGenericOptions.h"
#include "core/FileHelpers.h"

#include <QFileInfo>

QString GetDefaultWatermarkPicture()
{
    // The class percent is filled into the literal before the folder is prepended, so a percent
    // sign in the folder path is not taken for a placeholder. At 150 percent the path ends in
    // /Dark/150/Watermark_Opacity_Demo.png.
    return AppPaths::ThemeFolder() + QStringLiteral("/Dark/%1/Watermark_Opacity_Demo.png").arg(CDpiHelper::GetDpiClassPercent());
}

QString GetDefaultSnapshotFolder()
{
    return GetDefaultDocumentsFolder() + QStringLiteral("/Snapshots");
}

void CWatermarkOptions::Load()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    enabled = int(key.QueryDword(QStringLiteral("EnableWatermark"), 0));
    picturePath = key.QueryString(QStringLiteral("WatermarkPath")).value_or(QString());
    // A stored path is kept only while it names an existing file; a directory or a deleted picture
    // falls back to the default.
    if (picturePath.isEmpty() || !QFileInfo(picturePath).isFile())
        picturePath = GetDefaultWatermarkPicture();
    // The cached images belong to the previous path and must go whenever the path may have
    // changed.
    cachedPicture.reset();
    cachedBitmap.reset();
    // The fallbacks 4 and 100 must agree with SetDefaults and the member initializers, or a fresh
    // profile would differ from a reset one.
    placement = int(key.QueryDword(QStringLiteral("WatermarkPosition"), 4));
    opacity = int(key.QueryDword(QStringLiteral("WatermarkOpacity"), 100));
    key.Close();
}

bool CWatermarkOptions::Save()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    // Each write is attempted even after an earlier one failed, and a failing Close also makes the
    // save count as failed.
    long failed = key.SetDword(QStringLiteral("EnableWatermark"), std::uint32_t(enabled));
    failed |= key.SetString(QStringLiteral("WatermarkPath"), picturePath);
    failed |= key.SetDword(QStringLiteral("WatermarkPosition"), std::uint32_t(placement));
    failed |= key.SetDword(QStringLiteral("WatermarkOpacity"), std::uint32_t(opacity));
    failed |= key.Close();
    return failed == 0;
}

void CWatermarkOptions::SetDefaults()
{
    enabled = 0;
    picturePath = GetDefaultWatermarkPicture();
    placement = 4;
    opacity = 100;
    cachedPicture.reset();
    cachedBitmap.reset();
}

void CSnapshotOptions::Load()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    // A missing value is passed on as empty text, leaving the choice of folder to
    // FolderOrFallback.
    folder = FolderOrFallback(key.QueryString(QStringLiteral("SnapshotFolder")).value_or(QString()), GetDefaultSnapshotFolder());
    addToMediaBin = int(key.QueryDword(QStringLiteral("SnapshotAddFilesToMediaBin"), 1));
    showMessage = int(key.QueryDword(QStringLiteral("SnapshotShowMessage"), 1));
    key.Close();
}

bool CSnapshotOptions::Save()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    long failed = key.SetString(QStringLiteral("SnapshotFolder"), folder);
    failed |= key.SetDword(QStringLiteral("SnapshotAddFilesToMediaBin"), std::uint32_t(addToMediaBin));
    failed |= key.SetDword(QStringLiteral("SnapshotShowMessage"), std::uint32_t(showMessage));
    failed |= key.Close();
    return failed == 0;
}

void CSnapshotOptions::SetDefaults()
{
    // The message choice is the user's answer to a dialog, not a setting a
    // reset should undo.
    folder = GetDefaultSnapshotFolder();
    addToMediaBin = 1;
}
