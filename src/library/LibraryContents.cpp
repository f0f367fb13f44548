/*
 * Reads JSON descriptions of ready-made media and puts the items they name into the media bin
 * manager. ReadLibraryEntry turns one file into a checked LibraryEntry; LoadDefaultLibrary gathers
 * a folder's entries into one batch, LoadLibraryContents makes a batch of a single pack entry, and
 * both pass it to addEntries. The source number that travels along is 1 for the shipped items and
 * the pack's id for a pack's item.
 */
#include "library/LibraryContents.h"

#include "core/AppPaths.h"
#include "core/CDpiHelper.h"
#include "core/FileHelpers.h"
#include "library/CBehaviorLibraryWnd.h"
#include "library/CContentPackManager.h"
#include "media/CMediaBinManager.h"
#include "pimage/DIBInterchange.h"
#include "platform/Folders.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFileInfo>
#include <json/json.h>

namespace {

constexpr int kDefaultSource = 1;

// An absolute name is returned as it stands; a relative one is joined and tidied, so "/d/Library"
// and "./a.mp4" give "/d/Library/a.mp4". An empty name gives nothing, which makes ReadLibraryEntry
// drop an entry without media.
std::optional<QString> joinShipped(const QString& folder, const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    return QFileInfo(name).isAbsolute() ? name : QDir::cleanPath(folder + QLatin1Char('/') + name);
}

pimage::CDIBRef thumbnailOf(const QString& path)
{
    const QImage image = LoadLibraryThumbnail(path);
    if (image.isNull())
        return {};
    // Pictures are only ever shrunk. With a box of 120 x 70 a 480 x 270 picture becomes 120 x 67,
    // while one of 100 x 60 stays as it is.
    const QSize box(CDpiHelper::ScaleXStep(120), CDpiHelper::ScaleYStep(70));
    const QImage fitted = image.width() > box.width() || image.height() > box.height()
                              ? image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                              : image;
    return pimage::GetDIBFromQImage(fitted);
}

void addEntries(CMediaBinManager& manager, const std::vector<LibraryEntry>& entries, int source)
{
    if (entries.empty())
        return;
    // Paths and ids run in parallel, one of each per entry, so they must be filled together.
    // Captions and thumbnails are keyed by path: of two entries with the same path the later
    // caption wins.
    QStringList paths;
    std::map<QString, QString> captions;
    std::map<QString, pimage::CDIBRef> thumbnails;
    std::vector<int> ids;
    for (const LibraryEntry& e : entries) {
        paths << e.path;
        captions[e.path] = e.caption;
        ids.push_back(e.contentId);
        if (!e.thumbnail.isEmpty())
            thumbnails[e.path] = thumbnailOf(e.thumbnail);
    }
    QStringList failed;
    manager.AddLibraryFiles(paths, &failed, captions, thumbnails, ids, source);
}

} // namespace

QString DefaultLibraryFolder()
{
    // The shipped media lie beside the program once the start-up says so.
    if (const QString shipped = AppPaths::ShippedContentsFolder(); !shipped.isEmpty())
        return shipped + QStringLiteral("/Library");
    return platform::dataFolder() + QStringLiteral("/Kerbo Systems/Pixalto Velmora/DefaultContents/Library");
}

std::optional<LibraryEntry> ReadLibraryEntry(const QString& jsonPath, bool pack)
{
    Json::Value root;
    // The object test comes before the lookups below, because JsonCpp allows a lookup by key only
    // on an object or a null value.
    if (!QFileInfo(jsonPath).isFile() || !LoadJsonFile(jsonPath, &root) || !root.isObject())
        return std::nullopt;
    // A key that is absent reads as null. The type test below therefore refuses a description
    // without path or caption, but accepts one without thumbnail or id.
    const Json::Value& path = root["path"];
    const Json::Value& caption = root["caption"];
    const Json::Value& thumbnail = root["thumbnail"];
    const Json::Value& id = root["id"];
    // Types first: a value of another type never reaches the JSON reader's accessors.
    if (!path.isString() || !caption.isString() || !(thumbnail.isNull() || thumbnail.isString()) ||
        !(id.isNull() || id.isInt())) {
        platform::traceWarning(QStringLiteral("The library description %1 was left out: its values are of the wrong types")
                            .arg(jsonPath));
        return std::nullopt;
    }
    const QString folder = QFileInfo(jsonPath).absolutePath();
    LibraryEntry entry;
    entry.caption = QString::fromStdString(caption.asString());
    const QString media = QString::fromStdString(path.asString());
    const QString picture = thumbnail.isString() ? QString::fromStdString(thumbnail.asString()) : QString();
    const auto mediaPath = pack ? ResolvePackPath(folder, media) : joinShipped(folder, media);
    if (!mediaPath) {
        platform::traceWarning(QStringLiteral("The library description %1 was left out: its media lies outside its folder")
                            .arg(jsonPath));
        return std::nullopt;
    }
    entry.path = *mediaPath;
    // A thumbnail that cannot be resolved costs only the picture; the entry itself is kept.
    if (!picture.isEmpty())
        entry.thumbnail = (pack ? ResolvePackPath(folder, picture) : joinShipped(folder, picture)).value_or(QString());
    // Only a pack's id is taken over; an id in a shipped description is ignored and stays 0.
    entry.contentId = pack && id.isInt() ? id.asInt() : 0;
    return entry;
}

int LoadDefaultLibrary(CMediaBinManager& manager, const QString& folder)
{
    std::vector<LibraryEntry> entries;
    // Sorting by name makes the order of the items the same at each load. A description that
    // cannot be read is passed over and the rest still load.
    for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name))
        if (auto entry = ReadLibraryEntry(file.absoluteFilePath(), false))
            entries.push_back(std::move(*entry));
    addEntries(manager, entries, kDefaultSource);
    return int(entries.size());
}

bool LoadLibraryContents(CMediaBinManager& manager, const QString& jsonPath, int packId)
{
    auto entry = ReadLibraryEntry(jsonPath, true);
    if (!entry)
        return false;
    addEntries(manager, {*entry}, packId);
    return true;
}
