/*
 * Loads plug-in libraries of six kinds, binds their exports, keeps a copy of what they say of
 * themselves and deals with their failures. The traits table gives each kind its export names, and
 * a name's place in that list is the index by which its pointer is stored in entries_ and later
 * called. Load opens the library, binds, runs Init and copies the info record; Unload calls Free
 * and then closes it. A fault comes in through OnException or OnOpenException, which turn the
 * plug-in's answer into reporting, disabling or unloading. The recursive lock_ puts loading,
 * unloading and fault handling in sequence, callGate_ guards module_ and entries_, and infoMutex_
 * guards the info pointer.
 */
#include "plugins/PlugIn.h"
#include "platform/OutsideLog.h"
#include "platform/Trace.h"

#include "core/DebugTrace.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ID_PlugIn.h"

#include <QFileInfo>
#include <cstring>
#include <dlfcn.h>

namespace {

// The -1 for a name not in the list is kept as an index: EntryPoint answers it with null and
// HasRequiredExports counts it as not exported.
int indexOf(const std::vector<const char*>& names, const char* name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (std::strcmp(names[i], name) == 0)
            return int(i);
    return -1;
}

// Turns export names into indexes once, so that later checks and calls need no string search. Each
// inner list of required is a group of alternatives: for decoders {"IDP_OpenImage",
// "IDP_OpenImageW"} becomes {5, 6}, and one of the two is enough.
PlugInKindTraits makeTraits(PlugInKind kind, PlugInKindMask mask, const char* subkey, std::vector<const char*> exports,
                            std::vector<std::vector<const char*>> required, const char* prefix, std::int32_t notAvailable,
                            std::int32_t exportMissing, std::uint16_t version, std::size_t entrySize)
{
    // exports is moved from here, so the lookups below have to search t.exports. The three -1
    // values hold the places of the dialog, help and error indexes until they are looked up.
    PlugInKindTraits t{kind, mask, subkey, std::move(exports), {}, -1, -1, -1, notAvailable, exportMissing, version,
                       entrySize};
    for (const auto& group : required) {
        std::vector<int> indexes;
        for (const char* name : group)
            indexes.push_back(indexOf(t.exports, name));
        t.required.push_back(indexes);
    }
    const std::string p(prefix);
    // These three are found by name because their place differs between kinds: ShowPlugInDialog is
    // at 4 for archives, 3 for commands and 5 for panes.
    t.dialogExport = indexOf(t.exports, (p + "ShowPlugInDialog").c_str());
    t.helpExport = indexOf(t.exports, (p + "Help").c_str());
    t.errorExport = indexOf(t.exports, (p + "ErrorHandler").c_str());
    return t;
}

} // namespace

// The table is built on the first call, which C++ makes thread-safe for a local static, and stays
// until the program ends, so the reference returned can be kept.
const PlugInKindTraits& PlugInKindTraits::For(PlugInKind kind)
{
    // The rows are picked by int(kind), so their order must follow the values of PlugInKind. Each
    // export list starts with Init, Free and GetPlugInInfo, which lets one set of kExport indexes
    // serve all the kinds. The last number of a row is the size of one info entry; it is 0 for
    // archives, decoders and panes, whose records CopyInfo reads in another way.
    static const PlugInKindTraits traits[kPlugInKindCount] = {
        makeTraits(PlugInKind::Archive, PIK_ARCHIVE, "AMP",
                   {"AMP_Init", "AMP_Free", "AMP_GetPlugInInfo", "AMP_GetError", "AMP_ShowPlugInDialog", "AMP_OpenArchive",
                    "AMP_OpenArchiveW", "AMP_CloseArchive", "AMP_CloseArchiveW", "AMP_GetArchiveInfo",
                    "AMP_GetArchiveInfoW", "AMP_FileDecode", "AMP_FileDecodeW", "AMP_FileDecodeStart",
                    "AMP_FileDecodeStartW", "AMP_FileDecodeStep", "AMP_FileDecodeStepW", "AMP_FileDecodeStop",
                    "AMP_FileDecodeStopW", "AMP_CreateArchive", "AMP_CreateArchiveW", "AMP_AddFiles", "AMP_AddFilesW",
                    "AMP_RenameFiles", "AMP_RenameFilesW", "AMP_DeleteFiles", "AMP_DeleteFilesW",
                    "AMP_GetDefaultAddParams", "AMP_ShowAddParamsDialog", "AMP_Help", "AMP_ErrorHandler"},
                   {{"AMP_Init"}, {"AMP_GetPlugInInfo"}, {"AMP_OpenArchive"}, {"AMP_CloseArchive"},
                    {"AMP_GetArchiveInfo"}, {"AMP_FileDecode"}},
                   "AMP_", -12, -7, 100, 0),
        makeTraits(PlugInKind::Command, PIK_COMMAND, "CXP",
                   {"CXP_Init", "CXP_Free", "CXP_GetPlugInInfo", "CXP_ShowPlugInDialog", "CXP_InvokeCommand", "CXP_Help",
                    "CXP_ErrorHandler"},
                   {{"CXP_Init"}, {"CXP_GetPlugInInfo"}, {"CXP_InvokeCommand"}}, "CXP_", -11, -4, 100, 276),
        makeTraits(PlugInKind::Camera, PIK_CAMERA, "DCP",
                   {"DCP_Init", "DCP_Free", "DCP_GetPlugInInfo", "DCP_ShowPlugInDialog", "DCP_GetError", "DCP_Connect",
                    "DCP_Disconnect", "DCP_GetDirInfo", "DCP_FreeDirInfo", "DCP_FreeFileInfo", "DCP_GetFileInfo",
                    "DCP_GetFile", "DCP_GetFileStart", "DCP_GetFileStep", "DCP_GetFileStop", "DCP_DeleteFile",
                    "DCP_TakePicture", "DCP_TakePictureConfig", "DCP_Help", "DCP_ErrorHandler"},
                   {{"DCP_Init"}, {"DCP_GetPlugInInfo"}, {"DCP_Connect"}, {"DCP_Disconnect"}, {"DCP_GetDirInfo"},
                    {"DCP_FreeDirInfo"}, {"DCP_FreeFileInfo"}, {"DCP_GetFileInfo"}, {"DCP_GetFile"}},
                   "DCP_", -7, -2, 100, 52),
        makeTraits(PlugInKind::Decoder, PIK_DECODER, "IDP",
                   {"IDP_Init",          "IDP_Free",
                    "IDP_GetPlugInInfo", "IDP_ShowPlugInDialog",
                    "IDP_GetError",      "IDP_OpenImage",
                    "IDP_OpenImageW",    "IDP_CloseImage",
                    "IDP_GetImageInfo",  "IDP_GetPageInfo",
                    "IDP_IsAutoRotated", "IDP_GetRAWRotateInfo",
                    "IDP_PageDecode",    "IDP_PageDecodeStart",
                    "IDP_PageDecodeStep", "IDP_PageDecodeStop",
                    "IDP_GetMetadata",   "IDP_FreeMetadata",
                    "IDP_GetEmbeddeddata", "IDP_FreeEmbeddeddata",
                    "IDP_GetAudio",      "IDP_GetColorProfile",
                    "IDP_GetColorProfileW", "IDP_GetMetadataList",
                    "IDP_Help",          "IDP_CreateView",
                    "IDP_PreTranslateMessage", "IDP_ErrorHandler",
                    "IDP_GetSupportedMetadata", "IDP_GetPageIccProfile"},
                   {{"IDP_Init"}, {"IDP_GetPlugInInfo"}, {"IDP_OpenImage", "IDP_OpenImageW"}, {"IDP_CloseImage"},
                    {"IDP_GetImageInfo"}, {"IDP_GetPageInfo"}, {"IDP_PageDecode"}},
                   "IDP_", -14, -4, 200, 0),
        makeTraits(PlugInKind::Encoder, PIK_ENCODER, "IEP",
                   {"IEP_Init", "IEP_Free", "IEP_GetPlugInInfo", "IEP_ShowPlugInDialog", "IEP_GetError",
                    "IEP_GetDefaultEncodeParams", "IEP_ShowEncodeParamsDialog", "IEP_GetValidPixelFormats",
                    "IEP_ImageEncode", "IEP_ImageEncodeW", "IEP_ImageEncodeToBuffer", "IEP_ImageEncodeToBufferW",
                    "IEP_ImageEncodeStart", "IEP_ImageEncodeStartW", "IEP_ImageEncodePage", "IEP_ImageEncodePageW",
                    "IEP_ImageEncodeFinish", "IEP_SetAudio", "IEP_SetMetadata", "IEP_Help", "IEP_ErrorHandler",
                    "IEP_SetColorProfile", "IEP_SetMetadataList", "IEP_SetMetadataListW", "IEP_GetSupportedMetadata",
                    "IEP_GetNativelySupportedMetadata", "IEP_SetEncodingInfo"},
                   {{"IEP_Init"}, {"IEP_GetPlugInInfo"}, {"IEP_GetValidPixelFormats"},
                    {"IEP_ImageEncode", "IEP_ImageEncodeW"}},
                   "IEP_", -12, -4, 100, sizeof(EncoderFormatEntry)),
        makeTraits(PlugInKind::Pane, PIK_PANE, "PXP",
                   {"PXP_Init", "PXP_Free", "PXP_GetPlugInInfo", "PXP_StartPane", "PXP_PreTranslateMessage",
                    "PXP_ShowPlugInDialog", "PXP_Help", "PXP_ErrorHandler"},
                   {{"PXP_Init"}, {"PXP_GetPlugInInfo"}, {"PXP_StartPane"}}, "PXP_", -6, -4, 100, 0),
    };
    return traits[int(kind)];
}

// entries_ gets one null slot for each export name. Its size is taken from traits_, so traits_
// must be declared before entries_ in the class.
PlugIn::PlugIn(CPlugInManager* manager, PlugInKind kind)
    : manager_(manager), traits_(PlugInKindTraits::For(kind)), entries_(traits_.exports.size(), nullptr)
{
}

PlugIn::~PlugIn()
{
    // The kinds have called Free already (their destructors run first).
    UnloadBase();
    FreeInfo();
}

// Without a slash lastIndexOf gives -1 and the whole path is returned. For "plugins/a.so" the
// slash is at 7, and the name starts at 8.
QString PlugIn::FileName() const
{
    return path_.mid(path_.lastIndexOf(u'/') + 1);
}

bool PlugIn::GuardExceptions() const
{
    return manager_ && manager_->HandleExceptions();
}

// Gives null for an index out of range, for a name that was not found and for a library not bound.
// The gate is let go on return, so holding the pointer does not keep the library open; a call
// through it needs the gate again, as in CallErrorHandler.
void* PlugIn::EntryPoint(int index) const
{
    std::shared_lock<std::shared_mutex> gate(callGate_);
    return index >= 0 && index < int(entries_.size()) ? entries_[size_t(index)] : nullptr;
}

bool PlugIn::HasInfo() const
{
    std::lock_guard<std::mutex> lock(infoMutex_);
    return info_ != nullptr;
}

// The caller shares ownership of the copy, so it can go on reading while SetInfo puts another in
// its place on a different thread.
std::shared_ptr<const PlugInInfoCopy> PlugIn::Info() const
{
    std::lock_guard<std::mutex> lock(infoMutex_);
    return info_;
}

void PlugIn::SetInfo(std::shared_ptr<PlugInInfoCopy> info)
{
    std::lock_guard<std::mutex> lock(infoMutex_);
    info_ = std::move(info);
}

void PlugIn::FreeInfo()
{
    SetInfo(nullptr);
}

// Each group must have at least one bound export. The gate is taken here and a shared_mutex is not
// recursive, so a caller must not hold it already; this is why Load closes its exclusive scopes
// before it calls this.
bool PlugIn::HasRequiredExports() const
{
    std::shared_lock<std::shared_mutex> gate(callGate_);
    if (!module_)
        return false;
    for (const auto& group : traits_.required) {
        bool any = false;
        for (int index : group)
            any = any || (index >= 0 && entries_[size_t(index)] != nullptr);
        if (!any)
            return false;
    }
    return true;
}

// module_ stays set, so the next Load skips dlopen, finds the required exports missing, binds them
// again and runs Init once more.
void PlugIn::ClearEntryPoints()
{
    std::unique_lock<std::shared_mutex> gate(callGate_);
    std::fill(entries_.begin(), entries_.end(), nullptr);
}

// Taking the gate exclusively waits for calls that hold it shared to come back. The entries are
// cleared before dlclose under the same lock, so no thread can fetch a pointer into a closed
// library. The plug-in's Free is not called here; that is up to the caller, and must come first.
void PlugIn::FreeLibrary()
{
    std::unique_lock<std::shared_mutex> gate(callGate_);
    loaded_.store(false);
    std::fill(entries_.begin(), entries_.end(), nullptr);
    if (module_) {
        DebugPrint(QStringLiteral("PIM: Unloading %1").arg(FileName()));
        dlclose(module_);
        module_ = nullptr;
    }
}

// Returns PLR_OK at once when the library is bound and its info is there, so callers may call it
// again freely. A failure after dlopen closes the library, so the next Load starts from the
// beginning.
int PlugIn::Load()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!module_) {
        DebugPrint(QStringLiteral("PIM: Loading %1").arg(FileName()));
        // Clears an error left by an earlier call, so that the text read after dlopen belongs to
        // this attempt.
        dlerror();
        // The code stays mapped after an unload: the picture libraries a
        // plug-in pulls in keep one-time tables and thread-local state that
        // are not safe to unmap.  An unloaded plug-in is never called again
        // (its entries are cleared under the call gate).
        void* module = dlopen(QFile::encodeName(path_).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!module) {
            const char* why = dlerror();
            platform::traceFailure(QStringLiteral("PIM: LoadLibrary failed on %1 : %2")
                           .arg(FileName(), QString::fromLocal8Bit(why ? why : "")));
            return PLR_NOT_LOADABLE;
        }
        // module_ is read under the shared gate by HasRequiredExports on other threads, so it is
        // set under the exclusive one.
        std::unique_lock<std::shared_mutex> gate(callGate_);
        module_ = module;
    }
    // After a fresh dlopen all entries are null, so this first check fails and leads to the
    // binding. It passes when an earlier Load has already bound the library.
    if (!HasRequiredExports()) {
        {
            std::unique_lock<std::shared_mutex> gate(callGate_);
            // An optional export that the library lacks is stored as null; just the second check
            // below decides whether something needed is missing.
            for (size_t i = 0; i < traits_.exports.size(); ++i)
                entries_[i] = dlsym(module_, traits_.exports[i]);
        }
        if (!HasRequiredExports()) {
            FreeLibrary();
            return PLR_MISSING_EXPORTS;
        }
        // Ours have no log of their own; from Init on, their failures reach ours.
        if (auto setLogHook = reinterpret_cast<PlugInSetLogHookFn>(dlsym(module_, "KPL_SetLogHook")))
            setLogHook(&platform::logFromOutside);
        const PlugInInitBlock* block = manager_ ? manager_->GetInitBlock() : nullptr;
        if (GuardedCall<PlugInInitFn>(kExportInit, true, 0, block) != 0) {
            FreeLibrary();
            return PLR_INIT_FAILED;
        }
        // The dialog and help exports are optional. fetch_or adds their bits and leaves those
        // already in state_ as they are.
        std::uint16_t add = PIS_INITIALISED;
        if (EntryPoint(traits_.dialogExport))
            add |= PIS_HAS_DIALOG;
        if (EntryPoint(traits_.helpExport))
            add |= PIS_HAS_HELP;
        // Reached when the library was bound before this call. Info read from the cache does not
        // lead here on a first load, since binding takes the other branch and the library's own
        // record is then read.
        state_.fetch_or(add);
    } else if (HasInfo()) {
        loaded_.store(true);
        return PLR_OK;
    }
    // The library's own description takes the place of the one read from
    // the cache in one step: an import on another thread that looks for
    // the decoders of a name meanwhile still finds this one's formats.
    if (ReadPlugInInfo() != 0) {
        FreeInfo();
        FreeLibrary();
        return PLR_NO_INFO;
    }
    unloadPending_.store(false);
    loaded_.store(true);
    return PLR_OK;
}

// Passes on the plug-in's own error code. Success without a record, or with one that CopyInfo
// refuses, becomes -1, so 0 means that new info is in place.
std::int32_t PlugIn::ReadPlugInInfo()
{
    const void* record = nullptr;
    const std::int32_t r = GuardedCall<PlugInGetInfoFn>(kExportGetInfo, true, 0, &record);
    if (r != 0 || !record)
        return r != 0 ? r : -1;
    return CopyInfo(record) ? 0 : -1;
}

namespace {

// A fixed-width field that is filled to its last byte has no terminator, so the length is limited
// to the width.
std::string fieldText(const char* field, size_t width)
{
    return std::string(field, strnlen(field, width));
}

// Reads texts that lie one after another, each with its terminator, up to an empty one.
// "jpg\0jpeg\0\0" gives "jpg" and "jpeg", the pointer moving on by 4 and then 5. A null list
// counts as empty. Too many texts, or one without a terminator within kMaxInfoText characters,
// make the whole list fail.
bool copyTextList(const char* list, std::vector<std::string>* out)
{
    out->clear();
    if (!list)
        return true;
    while (*list) {
        if (int(out->size()) >= kMaxExtensionsPerEntry)
            return false;
        const size_t n = strnlen(list, kMaxInfoText);
        if (n == kMaxInfoText)
            return false;
        out->emplace_back(list, n);
        list += n + 1;
    }
    return true;
}

} // namespace

// Copies the record out of the plug-in's memory in the layout of its kind. The copy is built aside
// and handed to SetInfo at the end, so a refused record leaves the earlier info untouched.
bool PlugIn::CopyInfo(const void* record)
{
    auto info = std::make_shared<PlugInInfoCopy>();
    const auto* bytes = static_cast<const std::uint8_t*>(record);
    // Panes have a longer head, 64 bytes against 56, and point to separate blocks. Each block
    // starts with its own size in 32 bits, and that size includes these four bytes, so less than 4
    // cannot be right.
    if (traits_.kind == PlugInKind::Pane) {
        PanePlugInInfo pane;
        std::memcpy(&pane, record, sizeof pane);
        info->head.assign(bytes, bytes + 64);
        if (pane.count < 0 || pane.count > kMaxInfoEntries || (pane.count > 0 && !pane.blocks))
            return false;
        for (int i = 0; i < pane.count; ++i) {
            const auto* block = static_cast<const std::uint8_t*>(pane.blocks[i]);
            std::uint32_t size = 0;
            if (block)
                std::memcpy(&size, block, 4);
            // A block's size is cached in 16 bits: larger ones are refused
            // rather than stored cut.
            if (!block || size < 4 || size > kMaxPaneBlock)
                return false;
            info->blobs.emplace_back(block, block + size);
        }
        SetInfo(info);
        return true;
    }
    PlugInInfo head;
    std::memcpy(&head, record, sizeof head);
    info->head.assign(bytes, bytes + 56);
    // The count comes from the plug-in and drives the loops below, so it is checked before an
    // entry is read. Zero entries are accepted, even with a null pointer.
    if (head.count < 0 || head.count > kMaxInfoEntries || (head.count > 0 && !head.entries))
        return false;
    if (traits_.kind == PlugInKind::Archive || traits_.kind == PlugInKind::Decoder) {
        const auto* entries = static_cast<const FileFormatEntry*>(head.entries);
        for (int i = 0; i < head.count; ++i) {
            const FileFormatEntry& e = entries[i];
            FormatEntryCopy c;
            c.flags = e.flags;
            c.formatId = e.formatId;
            c.description = fieldText(e.description, sizeof e.description);
            c.shortName = fieldText(e.shortName, sizeof e.shortName);
            c.shortName2 = fieldText(e.shortName2, sizeof e.shortName2);
            c.value1 = e.value1;
            c.value2 = e.value2;
            if (!copyTextList(e.extensions, &c.extensions))
                return false;
            // A text longer than kMaxInfoText is cut, while an extension that long makes the whole
            // record fail.
            if (e.text)
                c.text = std::string(e.text, strnlen(e.text, kMaxInfoText));
            info->formats.push_back(std::move(c));
        }
    } else {
        const auto* entries = static_cast<const std::uint8_t*>(head.entries);
        std::size_t size = traits_.entrySize;
        for (int i = 0; i < head.count; ++i) {
            // Entries lie side by side at the fixed size of the kind: a camera's third one starts
            // at 2 * 52 = 104.
            const std::uint8_t* e = entries + size_t(i) * size;
            std::size_t length = size;
            // A command entry with bit 0 of its first byte clear has just its first 236 bytes
            // read. The blob still has 276, the last 40 staying zero, so readers of the copy meet
            // one size.
            if (traits_.kind == PlugInKind::Command && !(e[0] & 1))
                length = 236;
            std::vector<std::uint8_t> blob(size, 0);
            std::memcpy(blob.data(), e, length);
            info->blobs.push_back(std::move(blob));
        }
    }
    SetInfo(info);
    return true;
}

// Closes the library without calling Free, and drops a waiting unload because nothing is left to
// wait for.
void PlugIn::UnloadBase()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    FreeLibrary();
    unloadPending_.store(false);
}

// Free has to run before UnloadBase, which clears the entry it is called through. It is left out
// for a plug-in that is not enabled. UnloadBase takes lock_ again, which works because the mutex
// is recursive.
void PlugIn::Unload()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!CanUnloadNow()) {
        // An image of this plug-in is still open: the library goes when
        // the last one is closed.
        unloadPending_.store(true);
        return;
    }
    if (module_ && IsEnabled() && EntryPoint(kExportFree))
        GuardedCall<PlugInFreeFn>(kExportFree, true, 0);
    UnloadBase();
}

// The entry is bound by Load, so a plug-in known just from the cache is loaded when its dialog is
// first asked for. For one that is loaded but has no dialog, Load returns early.
int PlugIn::ShowPlugInDialog(void* parent)
{
    if (!EntryPoint(traits_.dialogExport))
        Load();
    return GuardedCall<PlugInDialogFn>(traits_.dialogExport, false, 0, parent);
}

int PlugIn::ShowHelp(void* window, std::int32_t a, std::int32_t b)
{
    if (!EntryPoint(traits_.helpExport))
        Load();
    return GuardedCall<PlugInHelpFn>(traits_.helpExport, false, 0, window, a, b);
}

// Archives and decoders are the kinds whose info fills formats; encoders keep raw blobs and have
// their own version of this.
std::vector<std::string> PlugIn::DisplayShortNames() const
{
    std::vector<std::string> names;
    const auto info = Info();
    if (info && (Kind() == PlugInKind::Archive || Kind() == PlugInKind::Decoder))
        for (const FormatEntryCopy& e : info->formats)
            names.push_back(e.shortName);
    return names;
}

// Columns 0, 2, 3 and 4 give the base name, the plug-in's own name, its format names and its
// folder; other numbers give an empty text.
QString PlugIn::GetDisplayInfo(int column, int maxChars) const
{
    // A column fills a buffer of maxChars characters with its terminator.
    const auto fit = [maxChars](const QString& text) { return text.left(std::max(0, maxChars - 1)); };
    switch (column) {
    case 0:
        return fit(QFileInfo(FileName()).completeBaseName());
    case 2: {
        const auto info = Info();
        return info ? fit(info->Name()) : QString();
    }
    case 3: {
        if (Kind() != PlugInKind::Archive && Kind() != PlugInKind::Decoder && Kind() != PlugInKind::Encoder)
            return QString();
        // A name that does not fit in the room left is skipped; a later,
        // shorter one may still go in.
        QString text;
        int room = maxChars;
        for (const std::string& name : DisplayShortNames()) {
            const QString shown = (text.isEmpty() ? QString() : QStringLiteral(" ")) + QString::fromUtf8(name);
            // The strict comparison leaves one place for the terminator. With maxChars 9 and the
            // names jpeg, tiff and png, "jpeg" leaves room 5, " tiff" with its 5 characters is
            // skipped, and " png" with 4 goes in: "JPEG PNG" is 8 characters.
            if (shown.size() < room) {
                text += shown;
                room -= int(shown.size());
            }
        }
        return text.toUpper();
    }
    case 4: {
        const int slash = int(path_.lastIndexOf(u'/'));
        return slash < 0 ? QString() : path_.left(slash);
    }
    default:
        return QString();
    }
}

// Lower priority values come first, and equal ones are ordered by file name without regard to
// case. Two equal plug-ins give false both ways, as a sort needs.
bool PlugIn::SortsBefore(const PlugIn* a, const PlugIn* b)
{
    if (a->priority_ != b->priority_)
        return a->priority_ < b->priority_;
    return a->FileName().compare(b->FileName(), Qt::CaseInsensitive) < 0;
}

// Asks the plug-in which kErrorAction bits to carry out. Without a handler, or when the handler
// itself throws, the answer is to report.
std::int32_t PlugIn::CallErrorHandler()
{
    const std::int32_t quiet = manager_ && manager_->Quiet() ? 1 : 0;
    void* entry = EntryPoint(traits_.errorExport);
    if (!entry)
        return kErrorActionReport;
    // Held during the call, so that FreeLibrary on another thread has to wait until the handler
    // has returned.
    std::shared_lock<std::shared_mutex> gate(callGate_);
    try {
        return reinterpret_cast<PlugInErrorHandlerFn>(entry)(&quiet);
    } catch (...) {
        platform::traceException(QStringLiteral("plug-in error handler"));
        return kErrorActionReport;
    }
}

// Handles a failure in a plug-in call; a handle of 0 means that no image was involved. Several
// threads may fail in the same plug-in, and once it is disabled the later ones leave at the
// IsEnabled test.
void PlugIn::OnException(std::uint64_t imageHandle)
{
    FaultFollowUp followUp;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        if (!IsEnabled())
            return;
        std::int32_t actions = CallErrorHandler();
        if (imageHandle != 0 && manager_) {
            FileQuarantine& q = manager_->Quarantine();
            const QString path = q.OpenImagePath(this, imageHandle);
            // When the quarantine takes the file, the fault is put down to the file: with actions
            // at 0 the plug-in is neither reported nor disabled.
            if (!path.isEmpty() && q.Add(path, manager_->QuarantineWithoutAsking() != 0))
                actions = 0;
        }
        followUp = ApplyErrorActions(actions);
    }
    // Outside the plug-in's lock: the manager takes its own list locks, and
    // elsewhere holds them while it reaches into a plug-in.
    AfterFault(followUp);
}

// The counterpart of OnException for a failure while opening. There is no image handle to look a
// path up with, so the caller passes the path itself.
void PlugIn::OnOpenException(const QString& path)
{
    FaultFollowUp followUp;
    {
        std::lock_guard<std::recursive_mutex> lock(lock_);
        if (!IsEnabled())
            return;
        std::int32_t actions = CallErrorHandler();
        if (!path.isEmpty() && manager_ && manager_->Quarantine().Add(path, manager_->QuarantineWithoutAsking() != 0))
            actions = 0;
        followUp = ApplyErrorActions(actions);
    }
    AfterFault(followUp);
}

// OnFaulted runs even when the actions were set to 0, since the call has failed all the same. Must
// be called without lock_ held.
void PlugIn::AfterFault(const FaultFollowUp& followUp)
{
    if (followUp.saveAll && manager_)
        manager_->SaveAllInfoToCache(PIK_ALL);
    OnFaulted();
    // The dialog is asked on the UI thread; this thread goes on at once.
    if (followUp.ask && manager_)
        manager_->AskAboutFailedPlugIn(*this);
}

void PlugIn::ReportToDebugger() const
{
    const QString title = QFileInfo(FileName()).completeBaseName();
    platform::traceFailure(QStringLiteral("%1: the plug-in %2 failed and was stopped")
                   .arg(manager_ ? manager_->ProductName() : QString(), title));
}

// Runs under the caller's lock_. Work that needs the manager's locks, the question to the user and
// the saving of the cache, is just noted in the result for AfterFault. The bits are independent,
// so one answer can ask for several actions.
PlugIn::FaultFollowUp PlugIn::ApplyErrorActions(std::int32_t actions)
{
    FaultFollowUp followUp;
    if (actions & kErrorActionReport) {
        // The standard decoder reads most pictures: it is never offered
        // for disabling.
        const bool quietReport = !manager_ || manager_->Quiet() || manager_->QuarantineWithoutAsking() != 0 ||
                                 FileName() == QLatin1String(kStandardDecoderFileName);
        if (quietReport)
            ReportToDebugger();
        else
            followUp.ask = true;
    }
    // Disable goes before Unload because Unload calls the plug-in's Free just while IsEnabled
    // holds, and this plug-in has just failed. With an image still open, Unload merely marks the
    // library to go later.
    if (actions & kErrorActionDisable) {
        Disable();
        Unload();
    }
    if (actions & kErrorActionDisableAndSave) {
        Disable();
        Unload();
        followUp.saveAll = true;
    }
    return followUp;
}

// Free is called here because ~PlugIn, which runs next, closes the library without it. The
// destructors of the other kinds below follow the same rule.
AM_PlugIn::~AM_PlugIn()
{
    if (IsLoaded() && IsEnabled())
        GuardedCall<PlugInFreeFn>(kExportFree, true, 0);
}

CX_PlugIn::~CX_PlugIn()
{
    if (IsLoaded() && IsEnabled())
        GuardedCall<PlugInFreeFn>(kExportFree, true, 0);
}

DC_PlugIn::~DC_PlugIn()
{
    if (IsLoaded() && IsEnabled())
        GuardedCall<PlugInFreeFn>(kExportFree, true, 0);
}

// The camera dialog takes one argument more than that of the other kinds, so it needs its own
// function type; the base version would leave that argument undefined.
int DC_PlugIn::ShowPlugInDialog(void* parent)
{
    if (!EntryPoint(traits_.dialogExport))
        Load();
    return GuardedCall<PlugInCameraDialogFn>(traits_.dialogExport, false, 0, parent, std::int32_t(-1));
}

PX_PlugIn::~PX_PlugIn()
{
    if (IsLoaded() && IsEnabled())
        GuardedCall<PlugInFreeFn>(kExportFree, true, 0);
}

IE_PlugIn::~IE_PlugIn()
{
    if (IsLoaded() && IsEnabled())
        GuardedCall<PlugInFreeFn>(kExportFree, true, 0);
}

// Encodes into a buffer that the plug-in allocates with malloc and this method takes over. bytes
// is emptied first, so after a failure it holds no earlier result.
std::int32_t IE_PlugIn::ImageEncodeToBuffer(const EncodeRequest& request, std::vector<std::uint8_t>* bytes)
{
    bytes->clear();
    void* out = nullptr;
    std::uint64_t size = 0;
    // The number has to follow the encoder row in PlugInKindTraits::For; a name put in before this
    // one there would shift it and call another export.
    const int index = 10; // IEP_ImageEncodeToBuffer in the encoder's bind order
    const std::int32_t r = GuardedCall<IEP_ImageEncodeToBufferFn>(index, false, 0, &request, &out, &size);
    // Sizes of 4 GiB and more are not copied. bytes then stays empty, and a result of 0 is turned
    // into -1 below, so success means that there is data.
    if (r == 0 && out && size > 0 && size < (std::uint64_t(1) << 32))
        bytes->assign(static_cast<std::uint8_t*>(out), static_cast<std::uint8_t*>(out) + size);
    // Done whatever the result, since a plug-in may have allocated before it failed; free accepts
    // null.
    std::free(out);
    if (r == 0 && bytes->empty())
        return -1;
    return r;
}

// Encoder info is kept as raw blobs, so each is copied into an EncoderFormatEntry to read its
// name. The smaller of the two sizes is copied, which keeps the copy inside both.
std::vector<std::string> IE_PlugIn::DisplayShortNames() const
{
    std::vector<std::string> names;
    const auto info = Info();
    if (!info)
        return names;
    for (const auto& blob : info->blobs) {
        EncoderFormatEntry e{};
        std::memcpy(&e, blob.data(), std::min(blob.size(), sizeof e));
        const std::string name(e.shortName, strnlen(e.shortName, sizeof e.shortName));
        // "qvmr" is listed only when the show-own-format flag asks for it.
        if (!showOwnFormat_ && QString::fromStdString(name).compare(QStringLiteral("qvmr"), Qt::CaseInsensitive) == 0)
            continue;
        names.push_back(name);
    }
    return names;
}

// The first entry whose name matches, without regard to case, decides. The result is 0 when no
// entry matches or when there is no info yet.
std::uint32_t IE_PlugIn::FormatIdForShortName(const QString& shortName) const
{
    const auto info = Info();
    if (!info)
        return 0;
    for (const auto& blob : info->blobs) {
        EncoderFormatEntry e;
        std::memcpy(&e, blob.data(), std::min(blob.size(), sizeof e));
        if (QString::fromUtf8(e.shortName, qsizetype(strnlen(e.shortName, 8))).compare(shortName, Qt::CaseInsensitive) ==
            0)
            return e.formatId;
    }
    return 0;
}

// The caller owns the new object. showOwnFormat matters to encoders alone, and a value outside the
// enum falls through the switch to null.
PlugIn* CreatePlugInOfKind(CPlugInManager* manager, PlugInKind kind, int showOwnFormat)
{
    switch (kind) {
    case PlugInKind::Archive:
        return new AM_PlugIn(manager);
    case PlugInKind::Command:
        return new CX_PlugIn(manager);
    case PlugInKind::Camera:
        return new DC_PlugIn(manager);
    case PlugInKind::Decoder:
        return new ID_PlugIn(manager);
    case PlugInKind::Encoder:
        return new IE_PlugIn(manager, showOwnFormat);
    case PlugInKind::Pane:
        return new PX_PlugIn(manager);
    }
    return nullptr;
}
