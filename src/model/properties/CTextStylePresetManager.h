#pragma once

#include "model/properties/CTextStyleData.h"

#include <QString>
#include <memory>
#include <vector>

// The kinds of text style presets (a content pack's preset carries the
// pack's id instead, 4 and above).
namespace TextStyleKind {
enum : int { All = 0, Default = 1, Install = 2, Custom = 3 };
}

class QFileInfo;

// The picture beside a preset file: same name, ".PNG" in any letter case
// (the upper-case name when there is none yet).
QString PresetPicturePath(const QFileInfo& presetFile);

// One preset of the lists: its shared style.
struct CTextItem {
    TextStylePtr style = CTextStyleData::Create();
    int selected = 0;
    int hover = 0;
    // The preset folder the file was read from (Default, Install, Custom),
    // 0 for a content pack's preset; only this decides what may be deleted.
    int folderKind = 0;
    // The style's name, or the language text of its name key.
    QString GetDisplayName() const;
};
using TextItemPtr = std::shared_ptr<CTextItem>;

// Every loaded text style preset, and the list of the current category
// sorted by display name (the library pane and the drag previews index
// into it).  UI thread only.
class CTextStylePresetManager {
public:
    static CTextStylePresetManager& Instance();

    // The folder of a kind: Default and Install among the contents shipped
    // with the program once that folder is set, Custom under the data
    // folder; any other kind gives the Default folder.
    static QString GetFolder(int kind);

    void LoadAll();
    // Every ".json" file of the folder (any letter case); files that cannot
    // be read or parsed are skipped and logged.  A preset of one of the three
    // folders takes its kind from the folder, its file path from where it
    // was found and its picture from beside it, whatever the file says.
    void ListFolder(const QString& folder, int kind = 0);
    bool LoadFile(const QString& path, int kind = 0);
    // A content pack's preset: its kind becomes the pack's id, its paths
    // are taken relative to the file's folder.
    bool LoadPackFile(const QString& path, int packId);
    void SetCategory(int kind);
    int CountByKind(int kind) const;
    // False when a preset that is not a custom one has this name.
    bool IsNameFree(const QString& name) const;

    // Whether a typed name can be a Custom preset's file name: not empty,
    // one path component (no separators, not "." or ".."), none of the
    // characters file names cannot hold.
    static bool IsValidPresetName(const QString& name);
    // The Custom preset's JSON and picture for a valid name.
    static QString CustomJsonPath(const QString& name);
    static QString CustomPicturePath(const QString& name);
    // Writes a Custom preset of the style under the name: the JSON and the
    // picture go to temporary files first and replace an older preset of
    // that name only when both are complete, so a failure (reported in
    // *error) leaves the old preset as it was.  The lists then hold the
    // preset once, read back from its file.
    bool SaveCustom(const CTextStyleData& style, const QString& name, const QByteArray& picturePng, QString* error);
    // Deletes a Custom preset's two files and drops it from the lists.  Only
    // presets read from the Custom folder are deleted, and only files of
    // their own name in that folder, whatever the preset's file says.
    bool DeleteCustom(const TextItemPtr& item, QString* error);

    int GetShownCount() const { return int(shown_.size()); }
    // The preset at an index of the shown list, or null.
    TextItemPtr GetShown(int index) const;
    const std::vector<TextItemPtr>& GetAll() const { return all_; }
    // Forgets every preset (tests, and a new data folder).
    void Clear();

private:
    TextItemPtr readItem(const QString& path, QString* text) const;
    void addItem(const TextItemPtr& item, bool toShown);
    void sortShown();
    void dropByName(const QString& name);

    std::vector<TextItemPtr> all_;
    std::vector<TextItemPtr> shown_;
    int category_ = TextStyleKind::All;
};
