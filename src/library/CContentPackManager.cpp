/*
 * Reads content pack manifests, keeps the registry of installed packs and moves unpacked packs
 * into place. A new pack goes through PrepareUnpackedPack, which validates it and gives its folder
 * the pack's name, and then through one of the move functions, which take the installed name from
 * that folder. ScanInstalled parses the installed folders, registers what it finds and passes the
 * listed files to the preset managers. The registry and the library loader share mutex_, which is
 * held only for short reads and writes and not while loaders run.
 */
#include "library/CContentPackManager.h"

#include "core/FileHelpers.h"
#include "core/JsonReader.h"
#include "document/ProjectContentPacks.h"
#include "model/CBehaviorPresetManager.h"
#include "model/COverlayItemManager.h"
#include "model/properties/CTextStylePresetManager.h"
#include "platform/Trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <json/json.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int kMaxPackNameLength = 100;
// Nine digits reach 999999999, which still fits an int.
constexpr int kMaxVersionDigits = 9;
constexpr int kMaxVersionComponents = 16;
// Entries of a content list past this count are ignored; the pack itself stays valid.
constexpr unsigned kMaxListedContents = 10000;

fs::path toPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString vendorFolder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location) + QStringLiteral("/Kerbo Systems/Pixalto Velmora");
}

// The components of a valid version; none for any other text.
std::optional<std::vector<long long>> versionComponents(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // The split keeps empty parts, so "1..2" and "1." fail the check in the loop.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() > kMaxVersionComponents)
        return std::nullopt;
    std::vector<long long> values;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > kMaxVersionDigits)
            return std::nullopt;
        long long value = 0;
        for (QChar c : part) {
            // Compares with the ASCII digits, since QChar::isDigit would also accept digits of
            // other scripts. Signs and spaces fail here too.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
            // Nine digits never overflow; the cap keeps it so should the limit grow.
            value = std::min<long long>(value * 10 + (c.unicode() - u'0'), std::numeric_limits<int>::max());
        }
        values.push_back(value);
    }
    return values;
}

// A manifest's string, or none when the key is missing or not a string.
std::optional<QString> stringOf(const Json::Value& root, const char* key)
{
    // A const lookup of a missing key yields a null value and adds nothing. The root has to be an
    // object, which ParseManifest checks before calling this.
    const Json::Value& v = root[key];
    if (!v.isString())
        return std::nullopt;
    return QString::fromStdString(v.asString());
}

void logRefused(const QString& path, const QString& why)
{
    platform::traceWarning(QStringLiteral("Content pack manifest %1 left out: %2").arg(path, why));
}

// Reports failure through ec instead of throwing. Part of the tree may already be copied by then,
// and the caller has to remove it.
bool copyTree(const fs::path& from, const fs::path& to, std::error_code& ec)
{
    // Links inside a pack are not followed and not copied.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::skip_symlinks, ec);
    return !ec;
}

} // namespace

// Compares component by component as numbers, so 1.10 is newer than 1.9, and treats missing
// components as 0, so 1.2 equals 1.2.0. Invalid text also gives 0; a caller that must tell this
// from equality passes valid.
int CompareVersions(const QString& a, const QString& b, bool* valid)
{
    const auto x = versionComponents(a), y = versionComponents(b);
    if (valid)
        *valid = x && y;
    if (!x || !y)
        return 0;
    const size_t n = std::max(x->size(), y->size());
    for (size_t i = 0; i < n; ++i) {
        const long long l = i < x->size() ? (*x)[i] : 0, r = i < y->size() ? (*y)[i] : 0;
        if (l != r)
            return l > r ? 1 : -1;
    }
    return 0;
}

bool IsValidVersion(const QString& version)
{
    return versionComponents(version).has_value();
}

// The name becomes a folder name, so only ASCII letters, digits, space, underscore, hyphen and dot
// are allowed, and no separators. Refusing a leading dot excludes "." and ".." and reserves the
// dotted names MovePackInto uses for its working folders.
bool IsSafePackName(const QString& name)
{
    if (name.isEmpty() || name.size() > kMaxPackNameLength || name.startsWith(QLatin1Char('.')))
        return false;
    for (QChar c : name) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                        (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(' ') ||
                        c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char('.');
        if (!ok)
            return false;
    }
    return true;
}

// Compares canonical paths, so links are resolved on both sides. The folder must exist, otherwise
// the answer is false, and a folder does not count as inside itself.
bool IsInsideFolder(const QString& path, const QString& folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    // A file that does not exist yet: its folder must be inside.
    QFileInfo info(path);
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) {
        const QString parent = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (parent.isEmpty())
            return false;
        canonical = parent + QLatin1Char('/') + info.fileName();
    }
    // The added slash keeps a neighbour such as packs2 from passing as part of packs.
    return canonical.startsWith(root + QLatin1Char('/'));
}

// Turns a manifest entry into an absolute path within the pack. For a pack in /p/x, "a/../b.json"
// gives /p/x/b.json, while "../y" gives /p/y and is refused.
std::optional<QString> ResolvePackPath(const QString& packFolder, const QString& relative)
{
    QString rel = relative;
    // Backslashes count as separators, and converting them first lets the checks below see a
    // single form.
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Refuses empty entries, absolute paths and drive letters such as "C:".
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/')) || (rel.size() > 1 && rel.at(1) == QLatin1Char(':')))
        return std::nullopt;
    while (rel.startsWith(QStringLiteral("./")))
        rel.remove(0, 2);
    const QString root = QDir::cleanPath(QFileInfo(packFolder).absoluteFilePath());
    const QString joined = QDir::cleanPath(root + QLatin1Char('/') + rel);
    if (!joined.startsWith(root + QLatin1Char('/')))
        return std::nullopt;
    // Links inside the pack must not lead out of it.
    if (QFileInfo::exists(joined) && !IsInsideFolder(joined, root))
        return std::nullopt;
    return joined;
}

CContentPackManager::CContentPackManager()
{
    // The callbacks capture this, which holds because the single instance is a function-local
    // static that lives until the program ends.
    ProjectContentPacks::Instance().SetLibrary([this](int id) { return IsInstalled(id); },
                                              [this](int id) { return Title(id); });
}

CContentPackManager& CContentPackManager::Instance()
{
    static CContentPackManager manager;
    return manager;
}

QString CContentPackManager::OnlineContentsFolder()
{
    return vendorFolder(QStandardPaths::GenericDataLocation) + QStringLiteral("/OnlineContents");
}

QString CContentPackManager::PackTempFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/PixaltoVelmoraPackTemp");
}

QString CContentPackManager::PackToUpgradeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/PixaltoVelmoraPackToUpgrade");
}

// Checks a manifest from the outside in: file, JSON, value types, names and versions, then the
// content lists. info is written only for a valid pack or one that needs a newer program; a
// refusal leaves it untouched and reports through refusal and reason, both optional.
int CContentPackManager::ParseManifest(const QString& path, ContentPackInfo* info, PackRefusal* refusal,
                                       QString* reason)
{
    auto refuse = [&](PackRefusal why, const QString& text) {
        logRefused(path, text);
        if (refusal)
            *refusal = why;
        if (reason)
            *reason = text;
        return ManifestInvalid;
    };
    if (refusal)
        *refusal = PackRefusal::None;
    if (reason)
        reason->clear();
    if (!QFileInfo(path).isFile())
        return refuse(PackRefusal::NoManifest, QStringLiteral("there is no manifest"));
    Json::Value root;
    std::string why;
    if (!ReadJsonFile(path, root, why))
        return refuse(PackRefusal::DamagedManifest, QString::fromStdString(why));
    if (!root.isObject())
        return refuse(PackRefusal::DamagedManifest, QStringLiteral("not a JSON object"));
    // Each value's type is checked before it is read, so no JSON error can
    // escape from a damaged manifest.
    ContentPackInfo pack;
    const Json::Value& id = root["id"];
    const auto language = stringOf(root, "language"), title = stringOf(root, "title"),
               packName = stringOf(root, "pack_name"), version = stringOf(root, "version"),
               minimum = stringOf(root, "minimum_required_version");
    // isInt also checks the range, so a number too large for an int is refused here instead of
    // making asInt throw.
    if (!id.isIntegral() || !id.isInt() || !language || !title || !packName || !version || !minimum)
        return refuse(PackRefusal::DamagedManifest, QStringLiteral("a required value is missing or of the wrong type"));
    // Ids below zero name the program's own preset folders.
    if (id.asInt() < 0)
        return refuse(PackRefusal::DamagedManifest, QStringLiteral("the pack id %1 is negative").arg(id.asInt()));
    if (!IsSafePackName(*packName))
        return refuse(PackRefusal::UnsafeName, QStringLiteral("the pack name is no plain folder name"));
    if (!IsValidVersion(*version) || !IsValidVersion(*minimum))
        return refuse(PackRefusal::DamagedManifest, QStringLiteral("a version is not dotted decimal"));
    pack.id = id.asInt();
    pack.language = *language;
    pack.title = *title;
    pack.packName = *packName;
    pack.version = *version;
    pack.minimumRequiredVersion = *minimum;
    // The folder is where the manifest lies, not something the manifest states; the content paths
    // are resolved against it.
    pack.folder = QFileInfo(path).absolutePath();
    // Tested before the content is looked at, so a manifest whose content this version cannot read
    // still reports that it needs a newer program. info then holds the pack's details with empty
    // contents.
    if (CompareVersions(pack.minimumRequiredVersion, QString::fromLatin1(kProgramVersion)) > 0) {
        if (info)
            *info = pack;
        return ManifestNeedsNewerProgram;
    }
    const Json::Value& content = root["content"];
    if (!content.isObject())
        return refuse(PackRefusal::DamagedManifest, QStringLiteral("no content"));
    const std::pair<const char*, int> lists[] = {{"library", PackContentKind::Library},
                                                 {"behavior", PackContentKind::Behavior},
                                                 {"overlay", PackContentKind::Overlay},
                                                 {"textstyle", PackContentKind::TextStyle}};
    for (const auto& [key, kind] : lists) {
        // Each list is optional; a missing one, or one that is no array, is passed over and a pack
        // with no lists at all is still valid.
        const Json::Value& list = content[key];
        if (!list.isArray())
            continue;
        QStringList paths;
        for (Json::ArrayIndex i = 0; i < std::min(list.size(), kMaxListedContents); ++i) {
            if (!list[i].isString())
                continue;
            const QString entry = QString::fromStdString(list[i].asString());
            // A path that cannot be resolved is logged and dropped alone, and the rest of the list
            // still loads.
            if (const auto resolved = ResolvePackPath(pack.folder, entry))
                paths << *resolved;
            else
                logRefused(path, QStringLiteral("the path \"%1\" leaves the pack").arg(entry));
        }
        pack.contents[kind] = paths;
    }
    if (info)
        *info = std::move(pack);
    return ManifestValid;
}

// Validates an unpacked folder and tells whether it is new, an upgrade or already installed. title
// and packName are filled only once the manifest has proved valid, so they stay as they were for
// an unusable pack or one needing a newer program.
int CContentPackManager::PrepareUnpackedPack(const QString& folder, QString* title, QString* packName,
                                             PackRefusal* refusal, QString* reason)
{
    auto unusable = [&](PackRefusal why, const QString& text) {
        if (refusal)
            *refusal = why;
        if (reason)
            *reason = text;
        return PackUnusable;
    };
    if (refusal)
        *refusal = PackRefusal::None;
    const QFileInfo dir(folder);
    if (!dir.isDir() || dir.isSymLink())
        return unusable(PackRefusal::DamagedArchive, QStringLiteral("nothing was unpacked"));
    ContentPackInfo pack;
    PackRefusal why = PackRefusal::None;
    QString text;
    const int parsed = ParseManifest(folder + QStringLiteral("/manifest.json"), &pack, &why, &text);
    if (parsed == ManifestNeedsNewerProgram)
        return PackNeedsNewerProgram;
    if (parsed != ManifestValid)
        return unusable(why, text);
    if (title)
        *title = pack.title;
    if (packName)
        *packName = pack.packName;
    // The folder must bear the pack's name because MovePackInto installs under the folder's name.
    // After the rename the path passed in no longer exists; the pack is then in PackTempFolder
    // under packName.
    if (dir.fileName() != pack.packName) {
        const QString staging = PackTempFolder();
        // The staging folder has to exist before IsInsideFolder can resolve it.
        QDir().mkpath(staging);
        const QString target = staging + QLatin1Char('/') + pack.packName;
        // Nothing outside the staging folder is ever deleted or replaced.
        if (!IsSafePackName(pack.packName) || !IsInsideFolder(target, staging) || !IsInsideFolder(folder, staging))
            return unusable(PackRefusal::UnsafeName, QStringLiteral("the pack's folder lies outside the staging folder"));
        // An earlier unpacking may have left a folder of this name, and renaming onto a folder
        // with files in it fails.
        if (QFileInfo::exists(target) && !DeleteDirectoryTree(target))
            return unusable(PackRefusal::Other, QStringLiteral("an older copy of the pack cannot be removed"));
        std::error_code ec;
        fs::rename(toPath(folder), toPath(target), ec);
        if (ec)
            return unusable(PackRefusal::Other, QString::fromStdString(ec.message()));
    }
    // A copy of the registry, so the iterator below stays valid without holding the lock.
    const std::vector<ContentPackInfo> installed = Installed();
    const auto same = std::find_if(installed.begin(), installed.end(),
                                   [&](const ContentPackInfo& p) { return p.id == pack.id; });
    if (same == installed.end())
        return PackNew;
    // Over an installed 1.2, version 1.3 is an upgrade; 1.2 itself and 1.1 both count as already
    // installed.
    return CompareVersions(pack.version, same->version) > 0 ? PackUpgrade : PackAlreadyInstalled;
}

// Folders are visited by name, so when two carry the same pack id the first name wins. Ids already
// registered are skipped too, which lets a repeated scan add and load only the packs that are new.
void CContentPackManager::ScanInstalled()
{
    const QDir root(OnlineContentsFolder());
    if (!root.exists())
        return;
    std::vector<ContentPackInfo> found;
    const QStringList names = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names) {
        ContentPackInfo pack;
        if (ParseManifest(root.filePath(name) + QStringLiteral("/manifest.json"), &pack) != ManifestValid)
            continue;
        const bool taken =
            std::any_of(found.begin(), found.end(), [&](const ContentPackInfo& p) { return p.id == pack.id; }) ||
            IsInstalled(pack.id);
        if (!taken)
            found.push_back(std::move(pack));
    }
    {
        // The lock covers only the insertion. IsInstalled above and LoadPackContents below take
        // the same non-recursive mutex, so holding it across them would deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        installed_.insert(installed_.end(), found.begin(), found.end());
    }
    // Loading comes after registration, so a loader that asks for the pack's title already finds
    // it.
    for (const ContentPackInfo& pack : found)
        LoadPackContents(pack);
}

// Sends each resolved path to the loader for its kind, together with the pack id.
void CContentPackManager::LoadPackContents(const ContentPackInfo& pack)
{
    std::function<void(const QString&, int)> library;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied under the lock and called outside it, so the loader may itself call Title or
        // IsInstalled. With no loader set, the pack's library files are skipped.
        library = libraryLoader_;
    }
    for (const auto& [kind, paths] : pack.contents) {
        for (const QString& path : paths) {
            switch (kind) {
            case PackContentKind::Library:
                if (library)
                    library(path, pack.id);
                break;
            case PackContentKind::Behavior: CBehaviorPresetManager::Instance().LoadPackFile(path, pack.id); break;
            case PackContentKind::Overlay: COverlayItemManager::Instance().LoadPackFile(path, pack.id); break;
            case PackContentKind::TextStyle: CTextStylePresetManager::Instance().LoadPackFile(path, pack.id); break;
            default: break;
            }
        }
    }
}

// Only registers the pack: its files are not loaded here and an equal id is not looked for.
void CContentPackManager::AddInstalled(const ContentPackInfo& pack)
{
    std::lock_guard<std::mutex> lock(mutex_);
    installed_.push_back(pack);
}

std::vector<ContentPackInfo> CContentPackManager::Installed() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return installed_;
}

bool CContentPackManager::IsInstalled(int id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(installed_.begin(), installed_.end(), [id](const ContentPackInfo& p) { return p.id == id; });
}

QString CContentPackManager::Title(int id) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const ContentPackInfo& p : installed_)
        if (p.id == id)
            return p.title;
    // An unknown id gives an empty title, not an error.
    return {};
}

QStringList CContentPackManager::InstalledPackLines() const
{
    QStringList lines;
    for (const ContentPackInfo& p : Installed())
        lines << QStringLiteral("%1 - v%2").arg(p.title, p.version);
    // Sorted by the user's locale on the finished lines, on a copy of the registry and so without
    // the lock.
    std::sort(lines.begin(), lines.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    return lines;
}

void CContentPackManager::SetLibraryMediaLoader(std::function<void(const QString& path, int packId)> loader)
{
    std::lock_guard<std::mutex> lock(mutex_);
    libraryLoader_ = std::move(loader);
}

// Forgets the packs and the library loader; presets already handed to the other managers are not
// withdrawn.
void CContentPackManager::Reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    installed_.clear();
    libraryLoader_ = nullptr;
}

bool MovePackToOnlineContents(const QString& folder)
{
    return MovePackInto(folder, CContentPackManager::OnlineContentsFolder());
}

bool MovePackToUpgradeFolder(const QString& folder)
{
    return MovePackInto(folder, CContentPackManager::PackToUpgradeFolder());
}

// Replaces an installed pack in stages: the new one goes beside it as .incoming, the old one steps
// aside as .outgoing, the new one takes the name, and the old one is deleted last. Each rename
// stays within one folder, so the final name holds either the old pack or the new one, or briefly
// nothing.
bool MovePackInto(const QString& folder, const QString& online)
{
    const QFileInfo source(folder);
    const QString name = source.fileName();
    if (!source.isDir() || source.isSymLink() || !IsSafePackName(name) || online.isEmpty())
        return false;
    if (!QDir().mkpath(online))
        return false;
    const QString target = online + QLatin1Char('/') + name;
    const QString incoming = online + QStringLiteral("/.incoming-") + name;
    const QString outgoing = online + QStringLiteral("/.outgoing-") + name;
    // The target is tested after mkpath because IsInsideFolder needs an existing folder; an
    // existing target that is a link out of it is refused. Working folders left by an interrupted
    // move are cleared, as they would block the renames.
    if (!IsInsideFolder(target, online) || !DeleteDirectoryTree(incoming) || !DeleteDirectoryTree(outgoing))
        return false;
    // The whole new pack first, beside the old one.
    std::error_code ec;
    fs::rename(toPath(folder), toPath(incoming), ec);
    if (ec) {
        // Another file system: a copy, then the source goes.
        ec.clear();
        // A failed copy removes only the partial result; the source is deleted after a complete
        // copy and so survives a failure.
        if (!copyTree(toPath(folder), toPath(incoming), ec)) {
            DeleteDirectoryTree(incoming);
            return false;
        }
        DeleteDirectoryTree(folder);
    }
    // Then swapped in by renames, so no mix of old and new files remains.
    if (QFileInfo::exists(target)) {
        // If the old pack cannot be moved aside it is still in its place, and only the incoming
        // copy has to go.
        fs::rename(toPath(target), toPath(outgoing), ec);
        if (ec) {
            DeleteDirectoryTree(incoming);
            return false;
        }
    }
    fs::rename(toPath(incoming), toPath(target), ec);
    if (ec) {
        // The old pack gets its name back. A separate error code is used because the call fails
        // whatever this rename does.
        if (QFileInfo::exists(outgoing)) {
            std::error_code back;
            fs::rename(toPath(outgoing), toPath(target), back);
        }
        DeleteDirectoryTree(incoming);
        return false;
    }
    DeleteDirectoryTree(outgoing);
    return true;
}

// Installs the upgrades set aside earlier and returns how many succeeded. A pack that cannot be
// installed is logged and removed, so it is not tried again at every call.
int MovePendingPackUpgrades()
{
    const QString upgrades = CContentPackManager::PackToUpgradeFolder();
    const QDir dir(upgrades);
    if (!dir.exists())
        return 0;
    int moved = 0;
    // Hidden folders are listed as well. Their leading dot fails the name check in MovePackInto,
    // so they end up removed instead of lingering.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        const QString folder = dir.filePath(name);
        if (MovePackToOnlineContents(folder)) {
            ++moved;
            continue;
        }
        platform::traceFailure(
            QStringLiteral("The content pack upgrade %1 could not be installed and was removed").arg(name));
        // An entry that is a link resolves to its destination; if that lies outside the upgrade
        // folder, nothing is deleted.
        if (IsInsideFolder(folder, upgrades))
            DeleteDirectoryTree(folder);
    }
    return moved;
}
