#pragma once

#include "core/COptions.h"

#include <QPoint>
#include <QStringList>

// The documents folder of the editor: "Kerbo Systems/Pixalto Velmora" in the
// user's documents folder (the home folder when there is none).
QString GetDefaultDocumentsFolder();

// Editor-wide settings that have no options page of their own.
class CGenericOptions : public COptionsGroup<CGenericOptions> {
public:
    static constexpr OptionGroup kGroup = OptionGroup::Generic;
    static constexpr int kMaxRecentProjects = 10;

    explicit CGenericOptions(QString subkey) : COptionsGroup(std::move(subkey)) {}

    void Load() override;
    bool Save() override;
    void SetDefaults() override {}

    // Puts a project at the front of the recent list (memory only).
    void AddRecentProject(const QString& path);
    int GetShowTabpageContainer() const { return showTabpageContainer; }

    int themeIndex = 0;
    // Room for the thousands of files a camera roll or a folder brings.
    static constexpr int kDefaultMediaBinCapacity = 10000;
    int mediaBinCapacity = kDefaultMediaBinCapacity;
    int timelineZoomFactor = 60;
    int mediaSortType = 2;
    int mediaSortDirection = 1;
    QString outputFolder;
    QStringList recentProjects;      // most recent first
    int exportIncludeMediaBin = 1;
    int openProjectAfterImport = 1;
    int showTabpageContainer = 1;
    int showPropertyWnd = 0;
    int applicationVolume = 100;     // 0 to 100; 0 is muted
    int previewPositionValid = 0;    // memory only
    QPoint previewPosition;          // memory only
};

// Splits the recent list as older settings files stored it: one text with
// ";" between entries.
QStringList ParseJoinedRecentList(const QString& joined);

// The timeline's track height factor.
class CTrackOptions : public COptionsGroup<CTrackOptions> {
public:
    static constexpr OptionGroup kGroup = OptionGroup::Track;

    explicit CTrackOptions(QString subkey) : COptionsGroup(std::move(subkey)) {}

    void Load() override;
    bool Save() override;
    void SetDefaults() override {}

    int trackHeightFactor = 30;
};
