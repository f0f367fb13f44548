#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace Json {
class Value;
}
class COptions;

struct ScaleChoice {
    int id = 0;          // 0: not a table entry
    int percent = 0;
    QString text;
    float factor = 1.0f;
};

struct ProxyChoice {
    int id = 0;          // 0: unknown
    QString text;
    float factor = 1.0f;
};

struct DimensionPreset {
    int type = 0;        // 1..8
    QString text;
    int width = 0;
    int height = 0;
};

ScaleChoice MakeScaleChoice(int id, int percent, const QString& text);
DimensionPreset FindDimensionPreset(int type);
ScaleChoice FindScaleChoice(int id);
ProxyChoice FindProxyChoice(int id);
int GetProjectFrameRateId();
double GetProjectFrameRate();

// What belongs to a project but not to its timeline: canvas, frame rate,
// zoom and proxy choices, file names and the flags of how it was opened.
class CProject {
public:
    CProject();

    // The canvas, frame rate and preview quality of new projects.  A project
    // made for a load leaves the frame rate to its installation.
    void InitFromOptions(COptions& options, bool applyFrameRate = true);
    void ResetToUntitled();
    void SetPath(const QString& path);
    // A project read from an auto-save copy becomes the user's project with
    // unsaved changes: named after the file the copy was made from (when
    // the copy is the program's own, trustOriginal) so that Save writes
    // that file, else after the copy's name without its auto-save word in
    // saveFolder, untitled, so that Save asks once.  The copy's path is kept
    // in recoveredCopy until the project is saved or its work declined.
    void AdoptRecoveredCopy(bool trustOriginal, const QString& saveFolder);

    // Reads the settings member of a project file into this project only;
    // the frame rate reaches the frame-rate table when the project is
    // installed (ApplyFrameRate).  False when a member is missing, of the
    // wrong type or out of range.
    bool ReadSettings(const Json::Value& root, int majorVersion);
    void WriteSettings(Json::Value& root) const;
    void ApplyFrameRate() const;

    ScaleChoice GetZoomInChoice() const;
    ScaleChoice GetZoomOutChoice() const;
    void SetScaleChoice(const ScaleChoice& c) { scaleChoice = c; }
    void SetProxyChoice(const ProxyChoice& c) { proxyChoice = c; }
    ProxyChoice GetProxyChoice() const { return proxyChoice; }
    // The edit marks: modified set, untouched cleared.
    void MarkModified();

    // The application's current project.
    static std::shared_ptr<CProject> Current();
    static void SetCurrent(std::shared_ptr<CProject> project);

    int fitFlag = 1;
    int fitPercent = 1;
    ScaleChoice scaleChoice;
    int canvasWidth = 1920;
    int canvasHeight = 1080;
    std::uint32_t backgroundColor = 0;   // 0x00BBGGRR
    int lockRatio = 0;
    ProxyChoice proxyChoice;
    int frameRateFlag = 64;              // the project's rate; current once installed
    int modified = 0;
    int untitled = 1;
    int openedFromAutoSave = 0;
    int openedFromOlderFormat = 0;
    int zipped = 0;
    bool untouched = true;
    QString fullPath;
    QString fileName;
    QString folder;
    QString autoSaveFileName;
    // Of an auto-save copy: the project file it was made from, as the copy
    // names it (empty for a project that had none yet).
    QString autoSaveOriginal;
    // The auto-save copy this project was recovered from.
    QString recoveredCopy;
    // Memory only: the files of the bin an import is still checking when a
    // recovery copy is written, which it marks as such.  Unsaved work too.
    QStringList pendingImports;

    // Canvas sizes a file may carry; others are refused.
    static constexpr int kMaxCanvasSide = 16384;
};
