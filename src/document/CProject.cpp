/*
 * Keeps a project's canvas, frame rate, proxy, zoom and file names, and moves them between the
 * options, memory and the project file's JSON. Construction gives an untitled project;
 * InitFromOptions or ReadSettings can then fill in the settings, and WriteSettings puts them out.
 * The frame rate lives in two places, the project's own flag and a shared table: ApplyFrameRate
 * carries the flag to the table, and WriteSettings reads the table. The current project is shared
 * behind a mutex.
 */
#include "document/CProject.h"
#include "model/ProjectFileKeys.h"

#include "core/CAdvancedOptions.h"
#include "core/CCanvasOptions.h"
#include "core/CFrameRateTable.h"
#include "core/CGenericOptions.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "core/FileHelpers.h"
#include "document/ProjectFileReader.h"

#include <json/json.h>
#include <array>
#include <cmath>
#include <mutex>

namespace K = ProjectFileKeys;

namespace {

// An id is the position plus 1, so id 8 is 100 percent. The values have to ascend, because the
// zoom steps take the first one past the fitted percentage.
const int kZoomPercents[14] = {10, 25, 35, 50, 60, 75, 85, 100, 125, 150, 175, 200, 250, 300};

struct ProxyRow { int id; const char* text; float factor; };
// WriteSettings stores the id, so renumbering a row would change what saved projects mean.
const ProxyRow kProxies[] = {{1, "Full", 1.0f}, {2, "1/2", 0.5f}, {3, "1/4", 0.25f}, {4, "1/8", 0.125f}, {5, "1/16", 0.0625f}};

struct PresetRow { int type; const char* text; int width; int height; const char* key; const char* keyDefault; };
const PresetRow kPresets[] = {
    {1, "4K (3840x2160)", 3840, 2160, nullptr, nullptr},
    {2, "1080p HD (1920x1080)", 1920, 1080, nullptr, nullptr},
    {3, "720p HD (1280x720)", 1280, 720, nullptr, nullptr},
    {4, "480p HD (854x480)", 854, 480, nullptr, nullptr},
    {5, "GIF (480x270)", 480, 270, "IDS_PROJECT_DIMENSION_GIF_SIZE", "GIF Size"},
    {6, "TikTok (1080x1920)", 1080, 1920, "IDS_PROJECT_DIMENSION_TIKTOK_SIZE", "TikTok"},
    {7, "Instagram (1080x1080)", 1080, 1080, "IDS_PROJECT_DIMENSION_INSTAGRAM_SIZE", "Instagram"},
    {8, "Custom", 0, 0, nullptr, nullptr},
};

std::mutex g_currentMutex; // guards g_current
std::shared_ptr<CProject> g_current;

QString autoSaveWord()
{
    return LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_DOCUMENT_AUTOSAVE_DEFAULT_NAME"),
                          QStringLiteral("autosave"));
}

// Leaves the output alone on failure. Callers check first that they hold an object, which the key
// lookup needs.
bool readInt(const Json::Value& obj, const char* key, int* out)
{
    const Json::Value& v = obj[key];
    if (!ProjectFileReader::IsFileInteger(v))
        return false;
    *out = v.asInt();
    return true;
}

} // namespace

ScaleChoice MakeScaleChoice(int id, int percent, const QString& text)
{
    return ScaleChoice{id, percent, text, float(percent) / 100.0f};
}

// Type 6 gives "TikTok (1080x1920)" with the default title. An unknown type gives type 0 and no
// size; Custom has no size either, so only the type tells them apart.
DimensionPreset FindDimensionPreset(int type)
{
    for (const PresetRow& row : kPresets) {
        if (row.type != type)
            continue;
        QString text = QString::fromLatin1(row.text);
        if (row.key)
            text = LoadLangString(QStringLiteral("ProjectSettingsDlg"), QString::fromLatin1(row.key),
                                  QString::fromLatin1(row.keyDefault))
                 + QStringLiteral(" (%1x%2)").arg(row.width).arg(row.height);
        return DimensionPreset{row.type, text, row.width, row.height};
    }
    return DimensionPreset{0, QStringLiteral("Invalid Dim Value"), 0, 0};
}

// Id 5 reads position 4 and gives 60 percent with factor 0.6. An id outside 1 to 14 gives percent
// 0 but factor 1, so the factor does not become 0.
ScaleChoice FindScaleChoice(int id)
{
    if (id >= 1 && id <= 14)
        return MakeScaleChoice(id, kZoomPercents[id - 1], QStringLiteral("%1%").arg(kZoomPercents[id - 1]));
    return ScaleChoice{0, 0, QStringLiteral("Invalid Scale Value"), 1.0f};
}

ProxyChoice FindProxyChoice(int id)
{
    for (const ProxyRow& row : kProxies) {
        if (row.id != id)
            continue;
        QString text = QString::fromLatin1(row.text);
        if (id == 1)
            text = LoadLangString(QStringLiteral("ProjectSettingsDlg"), QStringLiteral("IDS_PROJECT_SETTINGS_PROXY_FULL"),
                                  QStringLiteral("Full"));
        return ProxyChoice{row.id, text, row.factor};
    }
    // An unknown id from a file previews at full size rather than at an
    // undefined factor.
    return ProxyChoice{0, QString(), 1.0f};
}

int GetProjectFrameRateId()
{
    return CFrameRateTable::Instance().GetCurrent().flag;
}

double GetProjectFrameRate()
{
    return CFrameRateTable::Instance().GetCurrent().fps;
}

CProject::CProject() : scaleChoice{8, 100, QStringLiteral("100%"), 1.0f}, proxyChoice{1, QStringLiteral("Full"), 1.0f}
{
    ResetToUntitled();
}

// When an options group cannot be had, the canvas settings keep their present values and the
// quality falls back to 1, full size. With applyFrameRate false the flag is stored but the shared
// table stays as it is.
void CProject::InitFromOptions(COptions& options, bool applyFrameRate)
{
    {
        COptionsGroupLock<CCanvasOptions> canvas(options.GetCanvasOptions());
        if (CCanvasOptions* c = canvas.Get()) {
            // The group can be changed in memory past what its load lets in.
            canvasWidth = CCanvasOptions::ClampSize(c->width);
            canvasHeight = CCanvasOptions::ClampSize(c->height);
            lockRatio = c->lockRatio ? 1 : 0;
            frameRateFlag = c->frameRate;
        }
    }
    if (applyFrameRate)
        ApplyFrameRate();
    backgroundColor = 0;
    int quality = 1;
    {
        COptionsGroupLock<CAdvancedOptions> advanced(options.GetAdvancedOptions());
        if (CAdvancedOptions* a = advanced.Get())
            quality = a->playbackQuality;
    }
    proxyChoice = FindProxyChoice(quality);
}

// Resets the names and origin marks only; canvas, colour and zoom stay. With the default words the
// names are "Untitled.vmpx" and "Untitled.autosave.vmpx".
void CProject::ResetToUntitled()
{
    const QString name = LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_DOCUMENT_DEFAULT_NAME"),
                                        QStringLiteral("Untitled"));
    fileName = name + QStringLiteral(".vmpx");
    autoSaveFileName = name + u'.' + autoSaveWord() + QStringLiteral(".vmpx");
    folder.clear();
    if (COptions* options = COptions::Instance()) {
        COptionsGroupLock<CAdvancedOptions> advanced(options->GetAdvancedOptions());
        if (CAdvancedOptions* a = advanced.Get())
            folder = a->saveFolder;
    }
    fullPath = CopyAndAppendPath(folder, fileName);
    untitled = 1;
    openedFromAutoSave = 0;
    openedFromOlderFormat = 0;
    zipped = 0;
    autoSaveOriginal.clear();
    recoveredCopy.clear();
}

// For "/a/trip.v2.vmpx" the folder is "/a", the name "trip.v2.vmpx" and the auto-save name
// "trip.v2.autosave.vmpx". The dot is searched in the name alone, so one in a folder does not
// matter.
void CProject::SetPath(const QString& path)
{
    fullPath = path;
    const qsizetype slash = path.lastIndexOf(u'/');
    folder = slash < 0 ? path : path.left(slash);
    fileName = slash < 0 ? path : path.mid(slash + 1);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    autoSaveFileName = (dot < 0 ? QString() : fileName.left(dot)) + u'.' + autoSaveWord() + QStringLiteral(".vmpx");
    untitled = 0;
}

void CProject::AdoptRecoveredCopy(bool trustOriginal, const QString& saveFolder)
{
    if (!openedFromAutoSave)
        return;
    // Taken before SetPath overwrites fullPath, or the path of the copy would be lost.
    recoveredCopy = fullPath;
    const QString extension = QStringLiteral(".vmpx");
    // Only a project file is ever written over, and only one the program's
    // own copy names: a file from elsewhere with the auto-save mark gets a
    // name, not a target.
    if (trustOriginal && autoSaveOriginal.startsWith(u'/') && autoSaveOriginal.endsWith(extension, Qt::CaseInsensitive)
        && !autoSaveOriginal.endsWith(u'/' + extension)) {
        SetPath(autoSaveOriginal);
    } else {
        // "<base>.autosave.vmpx", or the numbered "<base>.autosave.<n>.vmpx"
        // of an editor that ran beside another: the project is "<base>".
        QString name = fileName;
        const QString word = u'.' + autoSaveWord();
        // For "trip.autosave.2.vmpx" end starts at 15, before the extension. The digit scan stops
        // at 14, the dot before it moves end to 13, and the word fills positions 4 to 12, so the
        // name becomes "trip.vmpx". In "trip2.vmpx" no dot precedes the digit, so end stays and
        // the name is kept.
        qsizetype end = name.size() - extension.size();
        if (name.endsWith(extension, Qt::CaseInsensitive)) {
            qsizetype digits = end;
            while (digits > 0 && name[digits - 1].isDigit() && name[digits - 1].unicode() < 128)
                --digits;
            if (digits < end && digits > 0 && name[digits - 1] == u'.')
                end = digits - 1;
            // The strict comparison asks for at least one character before the word, so
            // ".autosave.vmpx" is not cut down to a bare extension.
            if (end > word.size() && name.mid(end - word.size(), word.size()).compare(word, Qt::CaseInsensitive) == 0)
                name = name.left(end - word.size()) + extension;
        }
        SetPath(CopyAndAppendPath(saveFolder, name));
        // Has to follow SetPath, which clears this mark.
        untitled = 1;
    }
    openedFromAutoSave = 0;
    modified = 1;
}

// Versions 3 and 4 read the canvas section and take the default frame rate and the full-size
// proxy; version 5 must supply both. Values are stored as the checks pass, so a false return can
// leave some members already changed.
bool CProject::ReadSettings(const Json::Value& root, int majorVersion)
{
    if (!root.isObject())
        return false;
    const Json::Value* settings = nullptr;
    if (majorVersion == 3 || majorVersion == 4) {
        settings = &root[K::kCanvasSetting];
        frameRateFlag = CFrameRateTable::kDefaultFlag;
        proxyChoice = FindProxyChoice(1);
    } else if (majorVersion == 5) {
        settings = &root[K::kProjectSettings];
        if (!settings->isObject())
            return false;
        int rate = 0, zoom = 0, proxy = 0;
        if (!readInt(*settings, K::kFrameRate, &rate) || !readInt(*settings, K::kZoomOption, &zoom)
            || !readInt(*settings, K::kProxy, &proxy))
            return false;
        // The file holds the rate times 100, so 2997 looks for 29.97. A flag of 0 leaves the
        // present rate in place.
        const FrameRateEntry nearest = CFrameRateTable::Instance().FindNearest(double(rate) / 100.0);
        if (nearest.flag != 0)
            frameRateFlag = nearest.flag;
        proxyChoice = FindProxyChoice(proxy);
    } else {
        return false;
    }
    if (!settings->isObject())
        return false;
    int width = 0, height = 0, lock = 0;
    if (!readInt(*settings, K::kWidth, &width) || !readInt(*settings, K::kHeight, &height)
        || !readInt(*settings, K::kLockRatio, &lock))
        return false;
    if (width <= 0 || height <= 0 || width > kMaxCanvasSide || height > kMaxCanvasSide)
        return false;
    canvasWidth = width;
    canvasHeight = height;
    lockRatio = lock ? 1 : 0;

    const Json::Value& colour = (*settings)[K::kBackgroundColor];
    int r = 0, g = 0, b = 0;
    if (!colour.isObject() || !readInt(colour, K::kR, &r) || !readInt(colour, K::kG, &g) || !readInt(colour, K::kB, &b))
        return false;
    // Red sits in the lowest byte: red 255, green 128, blue 0 packs to 0x000080FF. The masks keep
    // the low eight bits, so 256 becomes 0.
    backgroundColor = (std::uint32_t(b & 0xFF) << 16) | (std::uint32_t(g & 0xFF) << 8) | std::uint32_t(r & 0xFF);

    const Json::Value& scale = (*settings)[K::kScale];
    int fit = 0, type = 0, value = 0;
    if (!scale.isObject() || !readInt(scale, K::kScaleFitChecked, &fit) || !scale[K::kScaleText].isString()
        || !readInt(scale, K::kScaleType, &type) || !readInt(scale, K::kScaleValue, &value))
        return false;
    fitFlag = fit ? 1 : 0;
    scaleChoice = ScaleChoice{type, value, QString::fromStdString(scale[K::kScaleText].asString()), 1.0f};
    return true;
}

void CProject::ApplyFrameRate() const
{
    CFrameRateTable::Instance().SetCurrentByFlag(frameRateFlag);
}

void CProject::WriteSettings(Json::Value& root) const
{
    Json::Value s(Json::objectValue);
    s[K::kWidth] = canvasWidth;
    s[K::kHeight] = canvasHeight;
    s[K::kLockRatio] = lockRatio;
    // The rate comes from the shared table, not from frameRateFlag. Adding 0.5 before floor rounds
    // to the nearest whole number, so a product just under 2997 is still written as 2997.
    s[K::kFrameRate] = int(std::floor(GetProjectFrameRate() * 100.0 + 0.5));
    // Written when there are no options to ask. A factor outside 0 to 99 is set to 99 in the
    // options themselves, not just in the file.
    int zoom = 60;
    if (COptions* options = COptions::Instance()) {
        COptionsGroupLock<CGenericOptions> generic(options->GetGenericOptions());
        if (CGenericOptions* g = generic.Get()) {
            if (g->timelineZoomFactor > 99 || g->timelineZoomFactor < 0)
                g->timelineZoomFactor = 99;
            zoom = g->timelineZoomFactor;
        }
    }
    s[K::kZoomOption] = zoom;
    s[K::kProxy] = proxyChoice.id;
    Json::Value colour(Json::objectValue);
    colour[K::kB] = int((backgroundColor >> 16) & 0xFF);
    colour[K::kG] = int((backgroundColor >> 8) & 0xFF);
    colour[K::kR] = int(backgroundColor & 0xFF);
    s[K::kBackgroundColor] = colour;
    Json::Value scale(Json::objectValue);
    scale[K::kScaleFitChecked] = fitFlag;
    scale[K::kScaleText] = scaleChoice.text.toStdString();
    scale[K::kScaleType] = scaleChoice.id;
    scale[K::kScaleValue] = scaleChoice.percent;
    s[K::kScale] = scale;
    root[K::kProjectSettings] = s;
}

// The comparison is strict, so a fit of 60 percent gives 75; a fit of 300 or more gives 300.
// Without fit, ids 1 to 13 move up one row and other ids come back unchanged. The project itself
// is not altered.
ScaleChoice CProject::GetZoomInChoice() const
{
    if (fitFlag) {
        for (int i = 0; i < 14; ++i)
            if (kZoomPercents[i] > fitPercent)
                return FindScaleChoice(i + 1);
        return MakeScaleChoice(14, 300, QStringLiteral("300%"));
    }
    if (scaleChoice.id >= 1 && scaleChoice.id <= 13)
        return FindScaleChoice(scaleChoice.id + 1);
    return scaleChoice;
}

ScaleChoice CProject::GetZoomOutChoice() const
{
    if (fitFlag) {
        // Searches downwards so that the nearest smaller row wins: a fit of 62 gives 60. At 10 or
        // below there is none, so a fit of 8 gives 10.
        for (int i = 13; i >= 0; --i)
            if (kZoomPercents[i] < fitPercent)
                return FindScaleChoice(i + 1);
        return MakeScaleChoice(1, 10, QStringLiteral("10%"));
    }
    if (scaleChoice.id >= 2 && scaleChoice.id <= 14)
        return FindScaleChoice(scaleChoice.id - 1);
    return scaleChoice;
}

void CProject::MarkModified()
{
    modified = 1;
    untouched = false;
}

std::shared_ptr<CProject> CProject::Current()
{
    // The copy is made under the lock, so the caller's project stays alive even if SetCurrent
    // replaces it meanwhile.
    std::lock_guard<std::mutex> lock(g_currentMutex);
    return g_current;
}

void CProject::SetCurrent(std::shared_ptr<CProject> project)
{
    std::lock_guard<std::mutex> lock(g_currentMutex);
    // The former project can be destroyed right here with the mutex held, so its destructor must
    // not call Current or SetCurrent.
    g_current = std::move(project);
}
