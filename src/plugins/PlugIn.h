#pragma once

#include "plugins/PlugInAbi.h"
#include "platform/Trace.h"
#include "plugins/PlugInInfoCopy.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

class CPlugInManager;
class DualRegistryKey;

enum class PlugInKind { Archive, Command, Camera, Decoder, Encoder, Pane };
constexpr int kPlugInKindCount = 6;

// The bits by which callers choose kinds.
enum PlugInKindMask : std::uint32_t {
    PIK_ARCHIVE = 0x01,
    PIK_CAMERA = 0x02,
    PIK_DECODER = 0x04,
    PIK_ENCODER = 0x08,
    PIK_COMMAND = 0x10,
    PIK_PANE = 0x20,
    PIK_ALL = 0x3F,
};

enum PlugInState : std::uint16_t {
    PIS_INITIALISED = 1,
    PIS_ENABLED = 2,
    PIS_HAS_DIALOG = 4,
    PIS_HAS_HELP = 8,
};

// Results of PlugIn::Load.
enum PlugInLoadResult { PLR_OK = 0, PLR_NOT_LOADABLE = 1, PLR_MISSING_EXPORTS = 2, PLR_INIT_FAILED = 3, PLR_NO_INFO = 4 };

// What differs between the six kinds: entry names in bind order, which are
// required, the result codes of the guarded calls and the cache version.
struct PlugInKindTraits {
    PlugInKind kind;
    PlugInKindMask mask;
    const char* cacheSubkey;
    std::vector<const char*> exports;
    std::vector<std::vector<int>> required; // each item: one of these indexes must be bound
    int dialogExport;
    int helpExport;
    int errorExport;
    std::int32_t notAvailable;
    std::int32_t exportMissing;
    std::uint16_t cacheVersion;
    std::size_t entrySize; // bytes of one entry for the kinds copied raw (0: formats or panes)

    static const PlugInKindTraits& For(PlugInKind kind);
};

// Indexes every kind shares at the head of its list.
constexpr int kExportInit = 0;
constexpr int kExportFree = 1;
constexpr int kExportGetInfo = 2;

// One plug-in file of one kind.  Calls into the library go through the
// guarded call: enabled and loaded checks, then the entry under a shared
// call gate, so that Unload (which takes the gate exclusively) never frees a
// library while a call into it is running.  A C++ exception escaping a
// plug-in is caught and runs the fault path; a hardware fault cannot be
// resumed from in the same process, so it is left to the decode journal
// (DecodeJournal) to quarantine the file on the next start.  Decoders that
// may fault so run their image calls in a helper process (ID_PlugIn).
class PlugIn {
public:
    PlugIn(CPlugInManager* manager, PlugInKind kind);
    virtual ~PlugIn();
    PlugIn(const PlugIn&) = delete;
    PlugIn& operator=(const PlugIn&) = delete;

    virtual int Load();
    virtual void Unload();
    virtual bool HasRequiredExports() const;
    virtual void ClearEntryPoints();
    virtual int ShowPlugInDialog(void* parent);
    virtual int ShowHelp(void* window, std::int32_t a, std::int32_t b);
    virtual bool SaveInfoToCache(DualRegistryKey& key) const;
    virtual bool LoadInfoFromCache(const DualRegistryKey& key);
    virtual void FreeInfo();
    // The text of one column of a plug-in list: 0 the file title, 2 the
    // plug-in's name, 3 the short names of its formats (archives, decoders,
    // encoders), 4 its folder; maxChars is the room of the caller's buffer,
    // its terminator included.  Other columns give nothing.
    virtual QString GetDisplayInfo(int column, int maxChars) const;

    PlugInKind Kind() const { return traits_.kind; }
    const PlugInKindTraits& Traits() const { return traits_; }
    CPlugInManager* Manager() const { return manager_; }

    QString Path() const { return path_; }
    void SetPath(const QString& path) { path_ = path; }
    QString FileName() const;
    std::uint16_t Priority() const { return priority_; }
    void SetPriority(std::uint16_t priority) { priority_ = priority; }
    std::uint16_t State() const { return state_.load(); }
    void SetState(std::uint16_t state) { state_.store(state); }
    bool IsEnabled() const { return (state_.load() & PIS_ENABLED) != 0; }
    void Disable() { state_.fetch_and(std::uint16_t(~PIS_ENABLED)); }
    std::uint32_t FileSize() const { return fileSize_; }
    void SetFileSize(std::uint32_t size) { fileSize_ = size; }
    std::uint64_t FileTime() const { return fileTime_; }
    void SetFileTime(std::uint64_t time) { fileTime_ = time; }
    bool IsLoaded() const { return loaded_.load(); }
    bool HasInfo() const;
    // A copy, so that callers never see it change under them.
    std::shared_ptr<const PlugInInfoCopy> Info() const;

    // Lower priority first, then file names without regard to case.
    static bool SortsBefore(const PlugIn* a, const PlugIn* b);

    // The fault path (after an exception escaped a call).
    void OnException(std::uint64_t imageHandle);
    void OnOpenException(const QString& path);
    std::int32_t CallErrorHandler();
    // What the fault path leaves to the manager: the caller hands it over
    // once it has let go of the plug-in's lock.
    struct FaultFollowUp {
        bool saveAll = false; // save every plug-in's state in the cache
        bool ask = false;     // show the error dialog
    };
    FaultFollowUp ApplyErrorActions(std::int32_t actions);
    // The report line of a fault, for the debugger output.
    void ReportToDebugger() const;

    // Calls in progress (for tests and the unload rule).
    int CallsInProgress() const { return inFlight_.load(); }

protected:
    // The guarded call.  loadMode skips the enabled and loaded checks (used
    // only inside Load).  handle names the image the call concerns (0: none).
    template <typename Fn, typename... Args>
    std::int32_t GuardedCall(int exportIndex, bool loadMode, std::uint64_t handle, Args... args);
    void* EntryPoint(int index) const;
    bool GuardExceptions() const;
    // Unload without the kind's Free entry (the destructor calls Free itself).
    void UnloadBase();
    virtual bool CopyInfo(const void* record);
    virtual std::int32_t ReadPlugInInfo();
    void SetInfo(std::shared_ptr<PlugInInfoCopy> info);
    // May the library go now?  Decoders say no while images are open.
    virtual bool CanUnloadNow() const { return true; }
    // The short names a list shows for the plug-in's formats, in entry order.
    virtual std::vector<std::string> DisplayShortNames() const;
    // After the fault path ran (decoders isolate themselves from then on).
    virtual void OnFaulted() {}
    // The fault path's steps that reach the manager, without the plug-in's lock.
    void AfterFault(const FaultFollowUp& followUp);
    void FreeLibrary();

    CPlugInManager* manager_;
    const PlugInKindTraits& traits_;
    QString path_;
    void* module_ = nullptr;
    std::atomic<std::uint16_t> state_{PIS_ENABLED};
    std::uint16_t priority_ = 0x8000;
    std::uint32_t fileSize_ = 0;
    std::uint64_t fileTime_ = 0;
    std::atomic<bool> loaded_{false};
    std::atomic<bool> unloadPending_{false};
    std::atomic<int> inFlight_{0};

    // Serialises Load, Unload and the fault handlers; re-entrant so that a
    // fault handler may unload.
    mutable std::recursive_mutex lock_;
    // Held shared for the length of every call into the library, exclusive
    // while the entry points change or the library is freed.
    mutable std::shared_mutex callGate_;
    std::vector<void*> entries_;

    mutable std::mutex infoMutex_; // guards info_ (the pointer, not the copy)
    std::shared_ptr<const PlugInInfoCopy> info_;
};

template <typename Fn, typename... Args>
std::int32_t PlugIn::GuardedCall(int exportIndex, bool loadMode, std::uint64_t handle, Args... args)
{
    if (!loadMode) {
        if (!IsEnabled())
            return traits_.notAvailable;
        if (!loaded_.load() && Load() != PLR_OK)
            return traits_.notAvailable;
    }
    bool faulted = false;
    std::int32_t result = 0;
    {
        std::shared_lock<std::shared_mutex> gate(callGate_);
        if (!loadMode && !loaded_.load())
            return traits_.notAvailable;
        void* entry = exportIndex >= 0 && exportIndex < int(entries_.size()) ? entries_[size_t(exportIndex)] : nullptr;
        if (!entry)
            return traits_.exportMissing;
        ++inFlight_;
        const bool guard = GuardExceptions();
        if (!guard) {
            result = reinterpret_cast<Fn>(entry)(args...);
        } else {
            try {
                result = reinterpret_cast<Fn>(entry)(args...);
            } catch (...) {
                platform::traceException(QStringLiteral("plug-in call"));
                faulted = true;
            }
        }
        --inFlight_;
    }
    if (faulted) {
        OnException(handle);
        return traits_.notAvailable;
    }
    return result;
}

class AM_PlugIn : public PlugIn {
public:
    explicit AM_PlugIn(CPlugInManager* manager) : PlugIn(manager, PlugInKind::Archive) {}
    ~AM_PlugIn() override;
};

class CX_PlugIn : public PlugIn {
public:
    explicit CX_PlugIn(CPlugInManager* manager) : PlugIn(manager, PlugInKind::Command) {}
    ~CX_PlugIn() override;
};

class DC_PlugIn : public PlugIn {
public:
    explicit DC_PlugIn(CPlugInManager* manager) : PlugIn(manager, PlugInKind::Camera) {}
    ~DC_PlugIn() override;
    int ShowPlugInDialog(void* parent) override;
};

class PX_PlugIn : public PlugIn {
public:
    explicit PX_PlugIn(CPlugInManager* manager) : PlugIn(manager, PlugInKind::Pane) {}
    ~PX_PlugIn() override;
};

class IE_PlugIn : public PlugIn {
public:
    IE_PlugIn(CPlugInManager* manager, int showOwnFormat)
        : PlugIn(manager, PlugInKind::Encoder), showOwnFormat_(showOwnFormat)
    {
    }
    ~IE_PlugIn() override;

    // Encodes a packed DIB into the bytes of a file of the format; the
    // caller writes them (atomically).  0 or a negative code.
    std::int32_t ImageEncodeToBuffer(const EncodeRequest& request, std::vector<std::uint8_t>* bytes);
    // The encoder format whose short name is the text (without case), or 0.
    std::uint32_t FormatIdForShortName(const QString& shortName) const;

protected:
    std::vector<std::string> DisplayShortNames() const override;

private:
    int showOwnFormat_;
};

PlugIn* CreatePlugInOfKind(CPlugInManager* manager, PlugInKind kind, int showOwnFormat);
