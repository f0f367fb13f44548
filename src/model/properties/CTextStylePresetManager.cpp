/*
 * Reads text style presets from JSON files into shared items and keeps two lists of them: all_
 * with what has been loaded, and shown_ with those of the chosen category. Folder presets and pack
 * presets both pass through readItem and addItem, but only folder presets can enter shown_
 * directly; pack presets get there through SetCategory, which rebuilds it from all_. Code that
 * adds to shown_ must sort it afterwards, since addItem just appends. SaveCustom writes the files
 * first and then loads the result through LoadFile, so a saved preset takes the same path as one
 * found at start-up.
 */
#include "model/properties/CTextStylePresetManager.h"
#include "model/ProjectFileKeys.h"

#include "core/AppPaths.h"
#include "core/LogicalOrder.h"
#include "core/CMultiLanguage.h"
#include "core/JsonReader.h"
#include "platform/AtomicFile.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>
#include <json/value.h>
#include <json/writer.h>

#include <cstdio>

#include <algorithm>

namespace K = ProjectFileKeys;

namespace {

// A preset file is a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxPresetFileSize = 4 * 1024 * 1024;

void skipped(const QString& path, const QString& why)
{
    // A bad file costs a trace line only; the caller learns of it through a null item or false and
    // goes on with the next file.
    platform::traceWarning(QStringLiteral("Skipped the text style preset %1: %2").arg(path, why));
}


} // namespace

// completeBaseName strips only the last suffix, so "Big.Title.json" looks for "Big.Title.PNG". The
// exact upper-case name, which CustomPicturePath also uses, is tried first; the folder is listed
// only when that file is absent.
QString PresetPicturePath(const QFileInfo& presetFile)
{
    const QDir dir = presetFile.absoluteDir();
    const QString base = presetFile.completeBaseName();
    const QString upper = dir.filePath(base + QStringLiteral(".PNG"));
    if (QFileInfo::exists(upper))
        return upper;
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.compare(base + QStringLiteral(".png"), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return upper;
}

QString CTextItem::GetDisplayName() const
{
    // A null style gives an empty name, and a style without a name key gives its own name
    // untranslated.
    if (!style || style->nameKey.isEmpty())
        return style ? style->name : QString();
    return LoadLangString(QStringLiteral("LibraryText"), style->nameKey, style->name);
}

CTextStylePresetManager& CTextStylePresetManager::Instance()
{
    static CTextStylePresetManager manager;
    return manager;
}

// Without a shipped folder, Default and Install fall back to the data folder as well. The result
// is empty when no data location exists, so callers must test it before building a path.
QString CTextStylePresetManager::GetFolder(int kind)
{
    const char* leaf = kind == TextStyleKind::Install ? "Install" : kind == TextStyleKind::Custom ? "Custom" : "Default";
    // The shipped and installed presets lie beside the program, read-only;
    // only the user's own are written, under the data folder.
    if (const QString shipped = AppPaths::ShippedContentsFolder(); !shipped.isEmpty() && kind != TextStyleKind::Custom)
        return QDir(shipped).filePath(QStringLiteral("TextStyle/") + QString::fromLatin1(leaf));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return QString();
    return QDir(data).filePath(QStringLiteral("Kerbo Systems/Pixalto Velmora/DefaultContents/TextStyle/")
                               + QString::fromLatin1(leaf));
}

void CTextStylePresetManager::LoadAll()
{
    shown_.clear();
    // The order of the kinds becomes the order in all_, and the stable sort keeps it among presets
    // with equal display names.
    for (int kind : {TextStyleKind::Default, TextStyleKind::Install, TextStyleKind::Custom})
        ListFolder(GetFolder(kind), kind);
    sortShown();
}

void CTextStylePresetManager::ListFolder(const QString& folder, int kind)
{
    if (folder.isEmpty())
        return;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    // The result of LoadFile is ignored on purpose of the loop: one unreadable file must not keep
    // the later ones from loading.
    for (const QFileInfo& f : files)
        if (f.suffix().compare(QStringLiteral("json"), Qt::CaseInsensitive) == 0)
            LoadFile(f.filePath(), kind);
}

// Gives a new item that is in neither list yet, or null after logging the reason. *name is written
// only when the file holds a string name, so the caller's initial value stands otherwise.
TextItemPtr CTextStylePresetManager::readItem(const QString& path, QString* name) const
{
    Json::Value root;
    std::string reason;
    // The limits bound both the size and the nesting of a file before its values are used.
    JsonReadLimits limits;
    limits.maxBytes = kMaxPresetFileSize;
    limits.maxDepth = 64;
    if (!ReadJsonFile(path, root, reason, limits)) {
        skipped(path, QString::fromStdString(reason));
        return nullptr;
    }
    // Looking up a key in a JSON array or a plain value would throw in JsonCpp, so other roots are
    // turned away here.
    if (!root.isObject()) {
        skipped(path, QStringLiteral("not a JSON object"));
        return nullptr;
    }
    auto item = std::make_shared<CTextItem>();
    try {
        item->style->ReadJson(root);
    } catch (const std::exception& e) {
        // One damaged preset must not end the start-up.
        skipped(path, QString::fromLocal8Bit(e.what()));
        return nullptr;
    }
    if (name && root[K::kTextStyleName].isString())
        *name = QString::fromStdString(root[K::kTextStyleName].asString());
    if (root[K::kElementId].isInt())
        item->style->presetId = root[K::kElementId].asInt();
    return item;
}

// The category test lets a folder preset loaded later appear at once if it belongs to the current
// view. The item goes to the end of both lists, unsorted.
void CTextStylePresetManager::addItem(const TextItemPtr& item, bool toShown)
{
    if (toShown && (category_ == TextStyleKind::All || category_ == item->style->textStyleDefault))
        shown_.push_back(item);
    all_.push_back(item);
}

// Does not sort shown_, which LoadAll and SaveCustom do once after their loads. With a kind other
// than the three folder kinds, folderKind stays 0 and DeleteCustom will refuse the item.
bool CTextStylePresetManager::LoadFile(const QString& path, int kind)
{
    TextItemPtr item = readItem(path, nullptr);
    if (!item)
        return false;
    // The file's own "id" is read for pack presets only.
    item->style->presetId = 0;
    if (kind == TextStyleKind::Default || kind == TextStyleKind::Install || kind == TextStyleKind::Custom) {
        const QFileInfo file(path);
        item->folderKind = kind;
        item->style->textStyleDefault = kind;
        item->style->filePath = file.absoluteFilePath();
        item->style->imagePath = PresetPicturePath(file);
    }
    addItem(item, true);
    return true;
}

// Leaves folderKind at 0, so a pack's preset can never pass the check in DeleteCustom. The preset
// goes to all_ only and is shown after the next SetCategory that matches it.
bool CTextStylePresetManager::LoadPackFile(const QString& path, int packId)
{
    QString name;
    TextItemPtr item = readItem(path, &name);
    if (!item)
        return false;
    CTextStyleData& s = *item->style;
    s.textStyleDefault = packId;
    // GetDisplayName prefers the key over the name, so the key must go for the name from the
    // pack's file to be shown.
    s.nameKey.clear();
    s.name = name;
    // Paths in a pack are written from the pack's own folder ("./").
    const QString folder = QFileInfo(path).absolutePath() + u'/';
    auto resolve = [&](QString p) {
        // Backslashes are turned first so that both spellings of the prefix match. With the file
        // in "/packs/7", ".\pic\a.png" becomes "./pic/a.png" and then "/packs/7/pic/a.png". Paths
        // without the prefix keep their place and only change slashes.
        p.replace(u'\\', u'/');
        if (p.startsWith(QStringLiteral("./")))
            p = folder + p.mid(2);
        return p;
    };
    s.imagePath = resolve(s.imagePath);
    s.filePath = resolve(s.filePath);
    addItem(item, false);
    return true;
}

// Filters what is already in memory and reads no files. Indexes into the shown list from before
// the call no longer hold, as the list is built anew.
void CTextStylePresetManager::SetCategory(int kind)
{
    category_ = kind;
    shown_.clear();
    for (const TextItemPtr& item : all_)
        if (kind == TextStyleKind::All || item->style->textStyleDefault == kind)
            shown_.push_back(item);
    sortShown();
}

// Counts in all_, so the result does not depend on the category being shown.
int CTextStylePresetManager::CountByKind(int kind) const
{
    return int(std::count_if(all_.begin(), all_.end(), [kind](const TextItemPtr& i) {
        return kind == TextStyleKind::All || i->style->textStyleDefault == kind;
    }));
}

// Custom presets are passed over because SaveCustom may replace them. The comparison uses the
// stored name, not the translated one, and ignores case: a shipped "Title" also blocks "TITLE".
bool CTextStylePresetManager::IsNameFree(const QString& name) const
{
    return std::none_of(all_.begin(), all_.end(), [&](const TextItemPtr& i) {
        return i->style->textStyleDefault != TextStyleKind::Custom
            && i->style->name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

TextItemPtr CTextStylePresetManager::GetShown(int index) const
{
    return index >= 0 && index < int(shown_.size()) ? shown_[size_t(index)] : nullptr;
}

// The category is reset too, so that presets loaded next are not filtered by a choice made for the
// old ones.
void CTextStylePresetManager::Clear()
{
    all_.clear();
    shown_.clear();
    category_ = TextStyleKind::All;
}

// Compares display names, so the order follows the translated text rather than the stored names.
void CTextStylePresetManager::sortShown()
{
    std::stable_sort(shown_.begin(), shown_.end(), [](const TextItemPtr& a, const TextItemPtr& b) {
        return CompareLogically(a->GetDisplayName(), b->GetDisplayName()) < 0;
    });
}

// The name goes into a path unchanged, so this check must come before CustomJsonPath or
// CustomPicturePath. "a/b" and a name of blanks only are refused; blanks around other text are
// accepted and kept.
bool CTextStylePresetManager::IsValidPresetName(const QString& name)
{
    if (name.trimmed().isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar c : name)
        if (forbidden.contains(c) || c.unicode() < 0x20)
            return false;
    return true;
}

QString CTextStylePresetManager::CustomJsonPath(const QString& name)
{
    const QString folder = GetFolder(TextStyleKind::Custom);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name + QStringLiteral(".JSON"));
}

QString CTextStylePresetManager::CustomPicturePath(const QString& name)
{
    const QString folder = GetFolder(TextStyleKind::Custom);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name + QStringLiteral(".PNG"));
}

// Takes at most one entry out of each list, matching the name without regard to case or kind.
void CTextStylePresetManager::dropByName(const QString& name)
{
    auto same = [&](const TextItemPtr& i) { return i->style->name.compare(name, Qt::CaseInsensitive) == 0; };
    if (auto it = std::find_if(shown_.begin(), shown_.end(), same); it != shown_.end())
        shown_.erase(it);
    if (auto it = std::find_if(all_.begin(), all_.end(), same); it != all_.end())
        all_.erase(it);
}

// Works in a fixed order: check the input, write both files under temporary names, rename them,
// remove an older preset of the same name, then load the new one. The lists are touched only after
// both renames succeed.
bool CTextStylePresetManager::SaveCustom(const CTextStyleData& style, const QString& name,
                                         const QByteArray& picturePng, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!IsValidPresetName(name))
        return fail(QStringLiteral("not a file name: %1").arg(name));
    const QString folder = GetFolder(TextStyleKind::Custom);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return fail(QStringLiteral("no Custom preset folder"));
    if (picturePng.isEmpty())
        return fail(QStringLiteral("no picture of the preset"));
    const QString json = CustomJsonPath(name), picture = CustomPicturePath(name);
    // A copy takes the new name, kind and paths, so the caller's style is left alone even if it
    // belongs to a loaded preset.
    CTextStyleData preset;
    preset.CopyFrom(style);
    preset.textStyleDefault = TextStyleKind::Custom;
    preset.name = name;
    preset.imagePath = picture;
    preset.filePath = json;
    Json::Value root(Json::objectValue);
    preset.WritePresetJson(root);
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    const std::string text = Json::writeString(builder, root);
    // Both files complete under other names before either replaces the old.
    const QString jsonTemp = json + QStringLiteral(".new"), pictureTemp = picture + QStringLiteral(".new");
    QString why;
    if (!platform::writeFileAtomically(pictureTemp, picturePng, &why)
        || !platform::writeFileAtomically(jsonTemp, QByteArray::fromStdString(text), &why)) {
        QFile::remove(pictureTemp);
        QFile::remove(jsonTemp);
        return fail(why);
    }
    // On POSIX systems rename replaces an existing target in one step, so a reader sees either the
    // old file or the new one.
    if (std::rename(QFile::encodeName(pictureTemp).constData(), QFile::encodeName(picture).constData()) != 0
        || std::rename(QFile::encodeName(jsonTemp).constData(), QFile::encodeName(json).constData()) != 0) {
        QFile::remove(pictureTemp);
        QFile::remove(jsonTemp);
        return fail(QStringLiteral("the preset files could not replace the old ones"));
    }
    // The old preset of the name (in other letter case, other files) goes.
    auto same = [&](const TextItemPtr& i) {
        return i->folderKind == TextStyleKind::Custom && i->style->name.compare(name, Qt::CaseInsensitive) == 0;
    };
    if (auto old = std::find_if(all_.begin(), all_.end(), same); old != all_.end()) {
        // The shared pointer is copied because DeleteCustom erases from all_ while still comparing
        // with its argument; a reference into the vector would change under it.
        const TextItemPtr item = *old;
        // Saving "Title" over "title" can leave two pairs of files where case matters. If both
        // paths name the same file, deleting it would destroy what was just written.
        if (QFileInfo(item->style->filePath) != QFileInfo(json))
            DeleteCustom(item, nullptr);
    }
    dropByName(name);
    const bool loaded = LoadFile(json, TextStyleKind::Custom);
    sortShown();
    return loaded || fail(QStringLiteral("the written preset could not be read back"));
}

// Takes only the file name from the item and joins it to the Custom folder, so a directory in the
// stored path has no effect. Both files are checked before either is removed.
bool CTextStylePresetManager::DeleteCustom(const TextItemPtr& item, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!item || item->folderKind != TextStyleKind::Custom)
        return fail(QStringLiteral("only Custom presets are deleted"));
    // Resolved to its real path because the files are compared by real path below; a data folder
    // reached through a link would otherwise never match. It is empty when the folder does not
    // exist.
    const QString folder = QDir(GetFolder(TextStyleKind::Custom)).canonicalPath();
    const QFileInfo own(item->style->filePath);
    const QString base = own.completeBaseName();
    if (folder.isEmpty() || !IsValidPresetName(base))
        return fail(QStringLiteral("not a preset of the Custom folder"));
    const QFileInfo json(QDir(folder).filePath(own.fileName()));
    const QFileInfo picture(PresetPicturePath(json));
    // Anything that leads out of the folder (a link, a crafted name) stays.
    for (const QFileInfo& f : {json, picture})
        if (f.exists() && QFileInfo(f.canonicalFilePath()).absolutePath() != folder)
            return fail(QStringLiteral("%1 lies outside the Custom folder").arg(f.filePath()));
    // A file that is already gone counts as removed. The item leaves the lists even if a removal
    // fails, and the failure is then reported.
    bool removed = true;
    for (const QFileInfo& f : {json, picture})
        if (f.exists() && !QFile::remove(f.filePath()))
            removed = false;
    // Matches the item itself, not its name, so another preset of the same name stays.
    auto same = [&](const TextItemPtr& i) { return i == item; };
    shown_.erase(std::remove_if(shown_.begin(), shown_.end(), same), shown_.end());
    all_.erase(std::remove_if(all_.begin(), all_.end(), same), all_.end());
    return removed || fail(QStringLiteral("Unable to delete file."));
}
