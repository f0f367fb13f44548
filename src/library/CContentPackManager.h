#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

// The kinds of content a pack lists.
namespace PackContentKind {
enum : int { Library = 11, Behavior = 12, Overlay = 13, TextStyle = 14 };
}

// One content pack as its manifest describes it.
struct ContentPackInfo {
    int id = 0;
    QString language, title, packName, version, minimumRequiredVersion;
    QString folder; // where the manifest lies
    // Absolute paths inside the pack's folder, by kind.
    std::map<int, QStringList> contents;
};

// What a freshly unpacked pack is to the installed ones.
enum PackPrepareResult : int { PackUnusable = 0, PackNeedsNewerProgram = 2, PackAlreadyInstalled = 3, PackNew = 4,
                               PackUpgrade = 5 };

// Why a pack was refused, for the message that says so.
enum class PackRefusal { None, DamagedArchive, NoManifest, DamagedManifest, UnsafeName, NoSpace, TooLarge, CannotWrite, Other };

// The manifest's answers.
enum ManifestResult : int { ManifestValid = 0, ManifestInvalid = 1, ManifestNeedsNewerProgram = 3 };

// The installed content packs: read at start-up from the OnlineContents
// folder, their contents handed to the libraries, and checked when a pack
// is imported.  Packs come from the internet: every name and path in a
// manifest is untrusted and confined to the pack's own folder.
class CContentPackManager {
public:
    static constexpr const char* kProgramVersion = "5.0";

    static CContentPackManager& Instance();

    // $XDG_DATA_HOME/Kerbo Systems/Pixalto Velmora/OnlineContents and the
    // two staging folders under $XDG_CACHE_HOME.
    static QString OnlineContentsFolder();
    static QString PackTempFolder();
    static QString PackToUpgradeFolder();

    // Reads a manifest; a damaged one is invalid (one log line), never an
    // error.  Why it is refused comes back when asked.
    static int ParseManifest(const QString& path, ContentPackInfo* info, PackRefusal* refusal = nullptr,
                             QString* reason = nullptr);
    // Checks an unpacked folder and moves it to its pack name inside the
    // staging folder; title and pack name come back for the messages, and
    // for an unusable pack why it is refused.
    int PrepareUnpackedPack(const QString& folder, QString* title, QString* packName, PackRefusal* refusal = nullptr,
                            QString* reason = nullptr);
    // Every pack folder of OnlineContents, in name order; the first of two
    // packs with one id wins.
    void ScanInstalled();
    // Hands the pack's contents to the libraries.
    void LoadPackContents(const ContentPackInfo& pack);
    // A pack the install flow has put in place.
    void AddInstalled(const ContentPackInfo& pack);

    // A copy of the installed list, safe to read while packs are added.
    std::vector<ContentPackInfo> Installed() const;
    bool IsInstalled(int id) const;
    QString Title(int id) const;
    // The installed packs as the about box lists them: title, " - v",
    // version, sorted.
    QStringList InstalledPackLines() const;

    // Who takes the library media of a pack (path, pack id); without it
    // library media of packs are left out.
    void SetLibraryMediaLoader(std::function<void(const QString& path, int packId)> loader);
    // Tests: no packs, no loader.
    void Reset();

private:
    CContentPackManager();

    mutable std::mutex mutex_; // guards installed_ and libraryLoader_
    std::vector<ContentPackInfo> installed_;
    std::function<void(const QString&, int)> libraryLoader_;
};

// Dotted decimal versions: 1, 0 or -1.  A component holds 1 to 9 digits
// and nothing else; *valid (optional) is false for any other text, which
// then compares as 0.
int CompareVersions(const QString& a, const QString& b, bool* valid = nullptr);
bool IsValidVersion(const QString& version);
// One path component of letters, digits, " ", "_", "-" and "." (not "."
// or ".." and not starting with "."), at most 100 characters.
bool IsSafePackName(const QString& name);
// A pack's relative path (with "/" or "\", an optional leading "./") as
// an absolute path inside the pack's folder; none for an absolute path, one
// that leaves the folder, or one whose links lead out of it.
std::optional<QString> ResolvePackPath(const QString& packFolder, const QString& relative);
// Whether a path lies inside a folder once both are made canonical.
bool IsInsideFolder(const QString& path, const QString& folder);
// Moves a prepared pack into OnlineContents under its folder name.  An
// existing pack of that name is replaced whole (never merged), by a
// complete copy renamed over it; across file systems the pack is copied,
// then its source removed.  False, with nothing half-done left, on failure.
bool MovePackToOnlineContents(const QString& folder);
// The same into the folder where upgrades wait for the next start.
bool MovePackToUpgradeFolder(const QString& folder);
// The same into any folder (the pack keeps its folder name there).
bool MovePackInto(const QString& folder, const QString& parent);
// At start-up: every upgrade waiting in the upgrade folder goes into
// OnlineContents; one that cannot be moved is deleted (inside the upgrade
// folder only) and named in the log.  The number moved comes back.
int MovePendingPackUpgrades();
