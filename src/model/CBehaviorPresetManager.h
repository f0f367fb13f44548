#pragma once

#include "model/CBehaviorData.h"

#include <map>
#include <mutex>
#include <vector>

namespace Json {
class Value;
}

// The behaviour presets: one JSON file each in the default behaviour folder,
// plus those of installed content packs.  Made and loaded on first use and
// kept for the life of the program; the panes above the model list them
// from the three type lists.
class CBehaviorPresetManager {
public:
    static CBehaviorPresetManager& Instance();

    // Empties the lists and loads every "*.json" of the default folder.
    void LoadAll();
    // The same for a given folder (the default one, or a test's).
    void LoadFolder(const QString& folder);
    // One preset file of a content pack of that id.
    void LoadPackFile(const QString& path, std::int32_t packId);
    // The preset of a file's root object, its files joined to folder; null
    // when the object is not a preset.
    static BehaviorDataPtr ParsePreset(const Json::Value& root, const QString& folder);

    // A copy of the preset for the caller to keep or change, or null; the
    // manager's own record is never handed out.
    BehaviorDataPtr Find(std::int32_t id) const;
    bool Exists(std::int32_t id) const;
    // Copies of the presets of a group type (0 in, 1 during, 2 out) in
    // loading order.
    std::vector<BehaviorDataPtr> List(int type) const;

    // Where the built-in presets live: beside the program once the shipped
    // contents folder is set, else under $XDG_DATA_HOME.
    static QString GetBehaviorPresetFolder();

private:
    CBehaviorPresetManager() = default;
    void add(const BehaviorDataPtr& preset);

    mutable std::mutex mutex_; // guards lists_, byId_ and packFolders_
    std::vector<BehaviorDataPtr> lists_[3];
    std::map<std::int32_t, BehaviorDataPtr> byId_;
    std::map<std::int32_t, QString> packFolders_;
};
