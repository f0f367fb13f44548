#pragma once

#include "core/DualRegistryKey.h"
#include "plugins/DecodeJournal.h"
#include "plugins/FileQuarantine.h"
#include "plugins/PlugIn.h"
#include "plugins/PlugInAbi.h"
#include "plugins/PlugInHostWindows.h"
#include "plugins/STable.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

class ID_PlugIn;

// The start-up record handed to CPlugInManager::Init.
struct PlugInManagerSetup {
    QString makerName;
    QString productName;
    QString versionText; // not read
    std::int32_t hostFlag = 0;
    std::int32_t quiet = 0;
    std::int32_t noCacheWrite = 0;
    std::uint64_t ownerValue = 0;
    // The progress window and the error dialog; without them neither is shown.
    std::shared_ptr<IPlugInHostWindows> windows;
};

// The file names of our own plug-ins.
extern const char* const kStandardDecoderFileName; // "ID_STD.kpl"
extern const char* const kHeicDecoderFileName;     // "ID_HEIC.kpl"
extern const char* const kRawDecoderFileName;      // "ID_RAW.kpl"
extern const char* const kStandardEncoderFileName; // "IE_STD.kpl"

// Format id 1 means "no format".
constexpr std::uint32_t kNoFormat = 1;

// The one owner of everything the host knows about its image plug-ins.  The
// editor uses the process object (CPlugInManager::Instance); tests may make
// their own.  Table locks are taken one at a time and never around a call
// into a plug-in.
class CPlugInManager {
public:
    CPlugInManager();
    ~CPlugInManager();
    CPlugInManager(const CPlugInManager&) = delete;
    CPlugInManager& operator=(const CPlugInManager&) = delete;

    static CPlugInManager& Instance();

    // Settings key under the current user; tests may use another.
    static QString SettingsKeyPath() { return QStringLiteral("Software\\Kerbo Systems\\PlugIns\\V2"); }

    void Init(const PlugInManagerSetup& setup, int showOwnFormat);
    void SetQuarantineWithoutAsking() { initBlock_.quarantineWithoutAsking = 1; }
    void SetFileFilter(std::function<bool(const QString& fileName)> filter) { fileFilter_ = std::move(filter); }
    void Shutdown();

    // The loading progress window (UI thread, start-up only): the owner of
    // the next window made; shown before a library is read for its
    // information unless quiet; closed by CloseProgressWindow or Shutdown.
    int SetParentWindow(QObject* owner);
    void ShowLoadProgress(const PlugIn& plugIn);
    void CloseProgressWindow();

    // The error dialog about a plug-in whose fault asked for a report that
    // is not quiet.  Any thread, no lock held: the question is posted to the
    // UI thread, one at a time per plug-in, and its answer applied there.
    void AskAboutFailedPlugIn(const PlugIn& plugIn);
    // What the dialog's answer does: 1 disables and unloads the plug-in and,
    // with saveAll, saves every cache; 0 changes nothing.
    void ApplyErrorDialogAnswer(PlugIn& plugIn, const PlugInErrorAnswer& answer);

    // Discovery and loading.
    void AddFolder(const QString& folder);
    std::vector<QString> Folders() const;
    int ScanPlugIns(std::uint32_t kinds);
    int LoadPlugInFile(std::uint32_t kinds, const QString& path);
    int LoadPlugInByName(const QString& fileName);
    void RenumberPriorities();
    // Found files: the lower-case file name to the chosen path, one per name.
    void FindPlugInFiles(std::map<QString, QString>* found, const QString& pattern) const;

    // Sorted copies of the tables.
    void GetArchivePlugIns(Table<AM_PlugIn>& out) const { fill(PlugInKind::Archive, out); }
    void GetCommandPlugIns(Table<CX_PlugIn>& out) const { fill(PlugInKind::Command, out); }
    void GetCameraPlugIns(Table<DC_PlugIn>& out) const { fill(PlugInKind::Camera, out); }
    void GetDecoderPlugIns(Table<ID_PlugIn>& out) const;
    void GetEncoderPlugIns(Table<IE_PlugIn>& out) const { fill(PlugInKind::Encoder, out); }
    void GetPanePlugIns(Table<PX_PlugIn>& out) const { fill(PlugInKind::Pane, out); }
    void GetAllPlugIns(Table<PlugIn>& out) const;
    std::vector<PlugIn*> SortedList(PlugInKind kind) const;

    void SaveAllInfoToCache(std::uint32_t mask);

    // Decoder lookups and opening.
    bool GetIgnoreFileExtension() const { return initBlock_.ignoreFileExtension != 0; }
    std::uint32_t GetFormatIdForPath(const QString& path) const;
    std::uint32_t GetFormatIdForExtension(const QString& extension) const;
    ID_PlugIn* FindDecoderForFormat(std::uint32_t formatId, int* entryIndex = nullptr) const;
    // The decoder that took the picture, or null; *refusal then says
    // whether one that knew its format found it damaged
    // (kDecoderDataDamaged) or over its limit (kDecoderOverLimit) rather
    // than none knowing it (0).
    ID_PlugIn* OpenImage(const ImageOpenRecord& request, ID_PlugIn* hint, std::uint64_t* handle, bool hasName,
                         std::int32_t* refusal = nullptr) const;
    // The encoder that writes a format (by short name, e.g. "PNG"), or null.
    IE_PlugIn* FindEncoderForShortName(const QString& shortName, std::uint32_t* formatId = nullptr) const;

    // Host settings the plug-ins read.
    bool HandleExceptions() const { return initBlock_.handleExceptions != 0; }
    bool Quiet() const { return initBlock_.quiet != 0; }
    int QuarantineWithoutAsking() const { return initBlock_.quarantineWithoutAsking; }
    const PlugInInitBlock* GetInitBlock() const { return &initBlock_; }
    QString ProductName() const;
    QString MakerName() const { return makerName_; }
    FileQuarantine& Quarantine() { return quarantine_; }
    DecodeJournal& Journal() { return journal_; }

    // Decoders whose image calls run in a helper process: the raw decoder
    // always, and every decoder that has faulted once (kept beside the
    // quarantined files, value "isolateddecoders", so that it stays isolated
    // in later runs).
    bool IsIsolatedDecoder(const QString& fileName) const;
    void RememberIsolatedDecoder(const QString& fileName);
    // The helper program beside the programs, and how long it may take over
    // one call before it is killed.
    QString DecoderHelperPath() const;
    int IsolatedCallTimeoutMs() const { return isolatedTimeoutMs_.load(); }
    static constexpr int kIsolatedCallTimeoutMs = 30000;
    // The cache key of a kind (valid after Init).
    DualRegistryKey& CacheKey(PlugInKind kind) { return *cacheKeys_[size_t(kind)]; }
    std::mutex& CacheMutex() { return cacheMutex_; }

    // For tests: the settings the Init read.
    void SetHandleExceptionsForTests(bool on) { initBlock_.handleExceptions = on ? 1 : 0; }
    void SetIgnoreFileExtensionForTests(bool on) { initBlock_.ignoreFileExtension = on ? 1 : 0; }
    void SetQuietForTests(bool on) { initBlock_.quiet = on ? 1 : 0; }
    void SetQuarantineWithoutAskingForTests(int value) { initBlock_.quarantineWithoutAsking = value; }
    void SetIsolatedCallTimeoutForTests(int ms) { isolatedTimeoutMs_.store(ms); }
    void SetDecoderHelperPathForTests(const QString& path);

private:
    template <typename T>
    void fill(PlugInKind kind, Table<T>& out) const
    {
        out.RemoveAll();
        for (PlugIn* p : SortedList(kind))
            out.Add(static_cast<T*>(p));
    }
    bool knownInKind(PlugInKind kind, const QString& fileName) const;
    void registerPlugIn(PlugIn* plugIn);
    bool dependenciesChanged(const QString& path);
    void flushCacheKeys();
    PlugIn* findPlugIn(PlugInKind kind, const QString& path) const;
    void askOnUiThread(PlugInKind kind, const QString& path);

    std::array<STable<PlugIn>, kPlugInKindCount> tables_;
    STable<PlugIn> all_{false};
    mutable std::array<std::mutex, kPlugInKindCount> tableLocks_; // each guards tables_[kind]
    mutable std::mutex allLock_;                                  // guards all_

    std::unique_ptr<DualRegistryKey> settingsKey_;
    std::array<std::unique_ptr<DualRegistryKey>, kPlugInKindCount> cacheKeys_;
    std::mutex cacheMutex_; // guards writes through the cache keys and their flushes

    PlugInInitBlock initBlock_{};
    QString makerName_;
    std::function<bool(const QString&)> fileFilter_;
    int noCacheWrite_ = 0;
    int showOwnFormat_ = 0;
    bool initialised_ = false;
    bool shutDown_ = false;
    std::set<QString> folders_; // written during start-up only

    // UI thread only, like the windows themselves.
    std::shared_ptr<IPlugInHostWindows> windows_;
    QPointer<QObject> progressOwner_;
    // The error questions' receiver on the UI thread; questions still queued
    // when the manager goes go with it.
    std::unique_ptr<QObject> uiContext_;
    std::mutex questionsMutex_; // guards questionsOpen_ and questionsClosed_
    std::set<std::pair<int, QString>> questionsOpen_; // kind and path of each plug-in asked about
    bool questionsClosed_ = false;                    // after Shutdown

    FileQuarantine quarantine_;
    DecodeJournal journal_;

    mutable std::mutex isolationMutex_; // guards isolatedNames_ and helperPath_
    QStringList isolatedNames_;         // file names of decoders that faulted
    QString helperPath_;                // empty: the one beside the programs
    std::atomic<int> isolatedTimeoutMs_{kIsolatedCallTimeoutMs};
};

// The HostCheckCallback of the init block: a checksum of the text keyed by
// one of the maker name.  Not a protection (any library in the folder reads
// the block); kept so that plug-ins that test it find an answer.
extern "C" std::uint32_t HostCheckCallback(const char* text);
