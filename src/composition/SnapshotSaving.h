#pragma once

#include "engine/AudioOutput.h"
#include "platform/DriveList.h"

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class CCustomMsgBox;
class QWidget;

// What a snapshot reaches outside the toolbar, handed over when the
// toolbar is made.  Empty members take the defaults named.
struct SnapshotServices {
    // Composes the current frame and writes it to the path: 1 when written.
    // Default: nothing can be saved.
    std::function<int(const QString& path)> saveCurrentFrame;
    // The mounted volumes as they are now.  Default: the system's.
    std::function<std::vector<platform::MountedVolume>()> mounts;
    QString sysfsRoot = QStringLiteral("/sys");
    // Runs a message box and returns its result.  Default: exec.
    std::function<int(CCustomMsgBox& box)> runMessageBox;
    // Adds the file to the media bin (the main window's import).
    std::function<void(const QString& path)> importToMediaBin;
    // Shows a text in the main window's tooltip window at a screen point
    // for 5 s.
    std::function<void(const QString& text, QPoint at)> showTip;
    // The sound played after each snapshot.  Default: "Sound/snapshot.wav"
    // in the theme folder.
    QString soundFile;
};

// Plays a short WAV file of the sound output's format once, through a
// sound output of its own; nothing without a device or with another format.
class SnapshotSoundPlayer {
public:
    // True when the sound started.
    bool Play(const QString& path);
    void Close() { output_.close(); }

private:
    KerboVE::AudioOutput output_;
    bool opened_ = false;
};

// Whether a snapshot folder on this volume gets the drive warning: network
// file systems and removable or USB block devices, and any folder that no
// mount holds.
bool IsSnapshotWarnFolder(const QString& folder, const std::vector<platform::MountedVolume>& mounts,
                          const QString& sysfsRoot);

// The first free name "<prefix>_<n>.png" in the folder, n from 0.
QString NextSnapshotPath(const QString& folder, const QString& prefix);

// The snapshot command: checks, names and writes the file, adds it to the
// media bin, plays the sound and tells the user where it went.
class CSnapshotSaver {
public:
    explicit CSnapshotSaver(SnapshotServices services);

    // The path on success; false (nothing written, nothing shown apart
    // from the warning) otherwise.
    bool SaveSnapshotFile(QWidget* parent, QString* path);
    // The toolbar's command; `tipAnchor` is the screen point of the media
    // bin tooltip.
    bool OnSnapshot(QWidget* parent, QPoint tipAnchor);

    // The text of the saved-location message for a path.
    static QString SavedMessageText(const QString& path);
    static QString WarningText();

    const SnapshotServices& Services() const { return services_; }
    bool LastSoundPlayed() const { return soundPlayed_; }

private:
    int runBox(CCustomMsgBox& box) const;

    SnapshotServices services_;
    SnapshotSoundPlayer sound_;
    bool soundPlayed_ = false;
};
