#include "model/CBehaviorPresetManager.h"

#include "core/AppPaths.h"
#include "core/CFrameRateTable.h"
#include "core/FileHelpers.h"
#include "platform/Folders.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <json/value.h>

namespace {

// Preset files name their preview files; only a plain name inside the
// preset's folder is taken, never a path that leaves it.
QString joinSafeName(const QString& folder, const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\')
        || name.contains(QChar(0)))
        return QString();
    return folder + u'/' + name;
}

float numberOf(const Json::Value& object, const char* key)
{
    const Json::Value& v = object[key];
    return v.isNumeric() || v.isBool() ? v.asFloat() : 0.0f;
}

std::int32_t behaviorPresetIntegerOf(const Json::Value& object, const char* key)
{
    const Json::Value& v = object[key];
    if (v.isBool())
        return v.asBool() ? 1 : 0;
    if (!v.isNumeric())
        return 0;
    const double d = v.asDouble();
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return 0;
    return std::int32_t(d); // toward zero, as the library truncates

}

QString behaviorPresetTextOf(const Json::Value& object, const char* key)
{
    const Json::Value& v = object[key];
    return v.isString() ? QString::fromStdString(v.asString()) : QString();
}

// A preset file holds a handful of keyframes; anything far beyond that is
// not a preset.
constexpr Json::ArrayIndex kMaxKeyframes = 4096;

// A number as the JSON library converts one: true and false are 1 and 0.
bool numberLike(const Json::Value& v)
{
    return v.isNumeric() || v.isBool();
}

// A preset's values are of the types the format gives, or the file is no
// preset: the ids and the group type are numbers (a fractional one is
// truncated, true and false read as 1 and 0, as the JSON library converts
// them) within 32 bits, the texts texts, the lists lists.  A type beyond
// the three groups is kept, listed nowhere, because projects name presets
// by id alone.  A missing value, the id and the type too, reads as its
// default (0 for those two).
bool hasPresetShape(const Json::Value& root)
{
    for (const char* key : {"id", "type"}) {
        const Json::Value& v = root[key];
        if (v.isNull() || v.isBool())
            continue;
        if (!v.isNumeric() || !(v.asDouble() > -2147483649.0 && v.asDouble() < 2147483648.0))
            return false;
    }
    for (const char* key : {"caption_key", "default_caption", "preview_video", "preview_thumbnail"})
        if (!root[key].isNull() && !root[key].isString())
            return false;
    for (const char* key : {"easingfunc", "duration", "speed", "preview_video_duration"})
        if (!root[key].isNull() && !numberLike(root[key]))
            return false;
    for (const char* key : {"motionpositions", "motioneffects"})
        if (!root[key].isNull() && !root[key].isArray())
            return false;
    return true;
}

} // namespace

CBehaviorPresetManager& CBehaviorPresetManager::Instance()
{
    static CBehaviorPresetManager* manager = [] {
        auto* m = new CBehaviorPresetManager;
        m->LoadAll();
        return m;
    }();
    return *manager;
}

QString CBehaviorPresetManager::GetBehaviorPresetFolder()
{
    // The shipped presets lie beside the program once the start-up says so.
    if (const QString shipped = AppPaths::ShippedContentsFolder(); !shipped.isEmpty())
        return shipped + QStringLiteral("/Behavior");
    return platform::dataFolder() + QStringLiteral("/Kerbo Systems/Pixalto Velmora/DefaultContents/Behavior");
}

void CBehaviorPresetManager::LoadAll()
{
    LoadFolder(GetBehaviorPresetFolder());
}

void CBehaviorPresetManager::LoadFolder(const QString& folder)
{
    {
        std::lock_guard lock(mutex_);
        byId_.clear();
        for (auto& list : lists_)
            list.clear();
    }
    if (folder.isEmpty())
        return;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        Json::Value root;
        if (!LoadJsonFile(file.filePath(), &root))
            continue;
        if (BehaviorDataPtr preset = ParsePreset(root, folder))
            add(preset);
    }
}

void CBehaviorPresetManager::LoadPackFile(const QString& path, std::int32_t packId)
{
    Json::Value root;
    if (!QFileInfo::exists(path) || !LoadJsonFile(path, &root))
        return;
    const QString packFolder = QFileInfo(path).absolutePath();
    BehaviorDataPtr preset = ParsePreset(root, packId >= 3 ? packFolder : GetBehaviorPresetFolder());
    if (!preset)
        return;
    preset->category = packId;
    preset->captionKey.clear();
    {
        std::lock_guard lock(mutex_);
        packFolders_[preset->id] = packFolder;
    }
    add(preset);
}

BehaviorDataPtr CBehaviorPresetManager::ParsePreset(const Json::Value& root, const QString& folder)
{
    if (!root.isObject() || !hasPresetShape(root)) {
        platform::traceWarning(QStringLiteral("A behaviour preset in %1 was left out: its values are not those of a preset")
                            .arg(folder));
        return nullptr;
    }
    BehaviorDataPtr p = CBehaviorData::Create();
    p->id = behaviorPresetIntegerOf(root, "id");
    p->type = behaviorPresetIntegerOf(root, "type");
    p->easing = behaviorPresetIntegerOf(root, "easingfunc");
    p->duration = numberOf(root, "duration");
    p->speed = std::clamp(numberOf(root, "speed"), 0.0f, 1.0f);
    if (!std::isfinite(p->duration) || p->duration < 0)
        p->duration = 0;
    p->captionKey = behaviorPresetTextOf(root, "caption_key");
    p->defaultCaption = behaviorPresetTextOf(root, "default_caption");
    p->previewVideo = joinSafeName(folder, behaviorPresetTextOf(root, "preview_video"));
    p->thumbnail = joinSafeName(folder, behaviorPresetTextOf(root, "preview_thumbnail"));
    const double fps = CFrameRateTable::Instance().GetCurrent().fps;
    p->previewDuration = fps > 0 ? behaviorPresetIntegerOf(root, "preview_video_duration") / fps : 0;
    const Json::Value& positions = root["motionpositions"];
    if (positions.isArray() && positions.size() <= kMaxKeyframes) {
        for (const Json::Value& k : positions) {
            if (k.isObject())
                p->positions.push_back({numberOf(k, "keyframe"), numberOf(k, "xpos"), numberOf(k, "ypos")});
        }
    }
    const Json::Value& effects = root["motioneffects"];
    if (effects.isArray() && effects.size() <= kMaxKeyframes) {
        for (const Json::Value& k : effects) {
            if (k.isObject())
                p->effects.push_back({numberOf(k, "keyframe"), numberOf(k, "xscale"), numberOf(k, "yscale"),
                                      numberOf(k, "xrotate"), numberOf(k, "yrotate"), numberOf(k, "zrotate"),
                                      behaviorPresetIntegerOf(k, "opacity")});
        }
    }
    return p;
}

void CBehaviorPresetManager::add(const BehaviorDataPtr& preset)
{
    std::lock_guard lock(mutex_);
    if (preset->type >= 0 && preset->type <= 2)
        lists_[preset->type].push_back(preset);
    byId_[preset->id] = preset;
}

BehaviorDataPtr CBehaviorPresetManager::Find(std::int32_t id) const
{
    std::lock_guard lock(mutex_);
    auto it = byId_.find(id);
    // A copy: what one caller changes never reaches later drops or projects.
    return it == byId_.end() ? nullptr : CBehaviorData::CopyOf(it->second);
}

bool CBehaviorPresetManager::Exists(std::int32_t id) const
{
    std::lock_guard lock(mutex_);
    return byId_.count(id) != 0;
}

std::vector<BehaviorDataPtr> CBehaviorPresetManager::List(int type) const
{
    std::lock_guard lock(mutex_);
    std::vector<BehaviorDataPtr> copies;
    if (type >= 0 && type <= 2)
        for (const BehaviorDataPtr& preset : lists_[type])
            copies.push_back(CBehaviorData::CopyOf(preset));
    return copies;
}
