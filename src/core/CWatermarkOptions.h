#pragma once

#include "core/COptions.h"

#include <memory>

// The default watermark picture of the current DPI class in the theme.
QString GetDefaultWatermarkPicture();
// "Snapshots" in the editor's documents folder.
QString GetDefaultSnapshotFolder();

class CWatermarkOptions : public COptionsGroup<CWatermarkOptions> {
public:
    static constexpr OptionGroup kGroup = OptionGroup::Watermark;

    explicit CWatermarkOptions(QString subkey) : COptionsGroup(std::move(subkey)) {}

    void Load() override;
    bool Save() override;
    void SetDefaults() override;

    int enabled = 0;
    QString picturePath;
    int placement = 4;        // 0 to 8, the nine placements of the options page
    int opacity = 100;        // percent
    // Filled by the composition code; emptied when the values are (re)loaded
    // or reset, so a changed path is picked up.
    std::shared_ptr<const void> cachedPicture;
    std::shared_ptr<const void> cachedBitmap;
};

class CSnapshotOptions : public COptionsGroup<CSnapshotOptions> {
public:
    static constexpr OptionGroup kGroup = OptionGroup::Snapshot;

    explicit CSnapshotOptions(QString subkey) : COptionsGroup(std::move(subkey)) {}

    void Load() override;
    bool Save() override;
    void SetDefaults() override;

    QString folder;
    int addToMediaBin = 1;
    int showMessage = 1;
};
