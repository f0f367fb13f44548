/*
 * Finds plug-in files in the registered folders, turns each into one object per plug-in kind, and
 * answers which decoder or encoder handles a format or an image. Init has to come first: it fills
 * the block that plug-ins read and opens the settings and cache keys, and until then
 * LoadPlugInFile refuses to work. ScanPlugIns then passes each file found to LoadPlugInFile, which
 * takes the information from the cache or loads the library, and registers the object. Lookups
 * walk sorted copies of the tables, so no table lock is held while a plug-in is called. Shutdown
 * empties the tables, and pointers handed out earlier are not to be used after it.
 */
#include "plugins/CPlugInManager.h"

#include "core/DebugTrace.h"
#include "core/FileHelpers.h"
#include "platform/Folders.h"
#include "plugins/CameraRawTiff.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/IsolatedDecoderProtocol.h"
#include "plugins/PlugInHostCheck.h"
#include "plugins/PlugInVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

const char* const kStandardDecoderFileName = "ID_STD.kpl";
const char* const kHeicDecoderFileName = "ID_HEIC.kpl";
const char* const kRawDecoderFileName = "ID_RAW.kpl";
const char* const kStandardEncoderFileName = "IE_STD.kpl";

namespace {

constexpr std::uint64_t kOwnerMarker = 0x4B504C4F; // "OLPK": an owner value follows
// Beside the quarantined files: the decoders that made them fault.
const QString kIsolatedValue = QStringLiteral("isolateddecoders");
// LoadPlugInFile tries a file as each of these kinds in turn, so a single file can yield several
// plug-in objects, one for each kind it supports.
constexpr PlugInKind kKindOrder[kPlugInKindCount] = {PlugInKind::Archive, PlugInKind::Command, PlugInKind::Camera,
                                                     PlugInKind::Decoder, PlugInKind::Encoder, PlugInKind::Pane};

// The maker name's copy for HostCheckCallback; written once during Init.
std::string& hostCheckKey()
{
    // The callback receives nothing but the text, so the key has to live outside the manager. It
    // is shared by the whole process: the Init of a second manager replaces it for both.
    static std::string key;
    return key;
}

// Copies the text into a fixed field, always terminated, cut at a whole
// UTF-8 character.
void copyField(char* field, std::size_t width, const QString& text)
{
    // With width 4 and a text of "ab" plus a two-byte letter, the UTF-8 is 4 bytes long and n
    // starts at 3. Byte 3 is a continuation byte, so n drops to 2; byte 2 starts the letter, so
    // the loop stops and "ab" is stored. The width must be at least 1, for the terminator.
    QByteArray utf8 = text.toUtf8();
    std::size_t n = std::min<std::size_t>(std::size_t(utf8.size()), width - 1);
    while (n > 0 && n < std::size_t(utf8.size()) && (std::uint8_t(utf8[qsizetype(n)]) & 0xC0) == 0x80)
        --n;
    std::memcpy(field, utf8.constData(), n);
    field[n] = '\0';
}

// The folder part is cut off first, so a dot in a folder name does not count. "a.tar.gz" gives
// "gz"; a name without a dot, or ending in one, gives an empty string.
QString extensionOf(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const int dot = int(name.lastIndexOf(u'.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// False as well when there is no application object, so code that depends on it shows no windows
// then.
bool onUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// On failure both results are 0. The time is in milliseconds since the epoch; of the size only the
// low 32 bits are kept, so a file of 4 GiB and 10 bytes gives 10.
bool fileTimeAndSize(const QString& path, std::uint64_t* time, std::uint32_t* size)
{
    QDateTime lastWrite;
    qint64 bytes = 0;
    *time = 0;
    *size = 0;
    if (!GetFileTimeAndSize(path, &lastWrite, &bytes))
        return false;
    *time = std::uint64_t(lastWrite.toMSecsSinceEpoch());
    *size = std::uint32_t(std::uint64_t(bytes) & 0xFFFFFFFFu);
    return true;
}

} // namespace

extern "C" std::uint32_t HostCheckCallback(const char* text)
{
    return HostCheckAnswer(hostCheckKey().c_str(), text);
}

// Only the tables per kind own the plug-ins; all_ holds the same pointers without owning them, so
// that each object is deleted once. Exceptions count as handled until Init has read the setting.
CPlugInManager::CPlugInManager() : uiContext_(std::make_unique<QObject>())
{
    for (auto& t : tables_)
        t.SetOwns(true);
    initBlock_.handleExceptions = 1;
}

// Does nothing more when Shutdown was already called, since shutDown_ makes the second call return
// at once.
CPlugInManager::~CPlugInManager()
{
    Shutdown();
}

CPlugInManager& CPlugInManager::Instance()
{
    static CPlugInManager manager;
    return manager;
}

// Reads at most 16 bytes of the field. Before Init the block is zeroed and the name is empty.
QString CPlugInManager::ProductName() const
{
    return QString::fromUtf8(initBlock_.productName, qsizetype(strnlen(initBlock_.productName, 16)));
}

// Prepares everything a scan needs but loads no plug-in itself. It also clears the closed state
// that Shutdown leaves behind.
void CPlugInManager::Init(const PlugInManagerSetup& setup, int showOwnFormat)
{
    showOwnFormat_ = showOwnFormat;
    initBlock_.showOwnFormat = showOwnFormat;
    noCacheWrite_ = setup.noCacheWrite;
    // Bytes 4 to 83 of the block are filled with random values, then bytes 36 to 43 are zeroed
    // again. A field within that range keeps its value only if it is written after this step, so
    // the assignments below must not move above it.
    auto* bytes = reinterpret_cast<std::uint8_t*>(&initBlock_);
    for (int i = 4; i < 84; ++i)
        bytes[i] = std::uint8_t(std::rand());
    std::memset(bytes + 36, 0, 8);
    initBlock_.hostCheck = reinterpret_cast<std::uint64_t>(&HostCheckCallback);
    // With an owner value of 0 neither the marker nor the value is written.
    if (setup.ownerValue != 0) {
        initBlock_.marker = kOwnerMarker;
        initBlock_.ownerValue = setup.ownerValue;
    }
    // The settings key is opened first because the cache key of each kind is opened beneath it.
    settingsKey_ = std::make_unique<DualRegistryKey>();
    settingsKey_->Open(HKEY_CURRENT_USER, SettingsKeyPath());
    for (PlugInKind kind : kKindOrder) {
        auto key = std::make_unique<DualRegistryKey>();
        key->OpenSubKey(*settingsKey_,
                        QStringLiteral("InfoCache\\") + QString::fromLatin1(PlugInKindTraits::For(kind).cacheSubkey));
        cacheKeys_[size_t(kind)] = std::move(key);
    }
    // A setting of any other length than one byte gives the default.
    auto oneByte = [&](const QString& name, std::uint8_t fallback) {
        QByteArray data;
        qint64 size = 0;
        if (settingsKey_->QueryValue(name, &data, &size) != 0 || data.size() != 1)
            return fallback;
        // Any nonzero byte counts as on: a stored 7 is returned as 1.
        return std::uint8_t(data[0] != 0 ? 1 : 0);
    };
    initBlock_.handleExceptions = oneByte(QStringLiteral("HandleExceptions"), 1);
    initBlock_.ignoreFileExtension = oneByte(QStringLiteral("IgnoreFileExtension"), 0);
    makerName_ = setup.makerName;
    // The callback's key and the block's field come from the same maker name, but the field may be
    // cut to its width while the key keeps the full text.
    hostCheckKey() = setup.makerName.toStdString();
    copyField(initBlock_.makerName, sizeof initBlock_.makerName, setup.makerName);
    copyField(initBlock_.productName, sizeof initBlock_.productName, setup.productName);
    initBlock_.hostFlag = setup.hostFlag != 0 ? 1 : 0;
    // Only the low byte is kept: 1 is quiet, 256 becomes 0 and is not.
    initBlock_.quiet = std::uint8_t(setup.quiet & 0xFF);
    windows_ = setup.windows;
    progressOwner_ = nullptr;
    {
        std::lock_guard<std::mutex> lock(questionsMutex_);
        questionsClosed_ = false;
    }
    // Questions are answered on the UI thread, whichever thread made us.
    if (const QCoreApplication* app = QCoreApplication::instance())
        if (uiContext_->thread() != app->thread() && uiContext_->thread() == QThread::currentThread())
            uiContext_->moveToThread(app->thread());
    {
        // The stored names must be in memory before the crashed decoders are added below, and both
        // before the first load, because LoadPlugInFile decides on isolation when it creates a
        // decoder.
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, FileQuarantine::KeyPath());
        QStringList names;
        key.QueryMultiString(kIsolatedValue, &names);
        key.Close();
        std::lock_guard<std::mutex> lock(isolationMutex_);
        isolatedNames_ = names;
    }
    // A decoder that was working when an earlier run crashed is taken to
    // have crashed it.
    for (const DecodeJournal::Entry& e : quarantine_.Init())
        if (e.crashed)
            RememberIsolatedDecoder(e.plugIn.mid(e.plugIn.lastIndexOf(u'/') + 1));
    // From here on LoadPlugInFile accepts files. A missing PlugIns folder is no error; AddFolder
    // ignores it.
    initialised_ = true;
    shutDown_ = false;
    AddFolder(platform::programFolder() + QStringLiteral("/PlugIns"));
}

// The order matters: windows and questions go first, then the cache keys, then the plug-ins, and
// the quarantine after them. Each lock is released before the next is taken.
void CPlugInManager::Shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    CloseProgressWindow();
    {
        // A question still queued or open is dropped; its plug-in is going.
        std::lock_guard<std::mutex> lock(questionsMutex_);
        // A question already queued on the UI thread finds this flag and returns without looking
        // up its plug-in.
        questionsClosed_ = true;
        questionsOpen_.clear();
    }
    {
        std::lock_guard<std::mutex> lock(cacheMutex_);
        // The keys of the kinds are closed before the settings key they were opened under.
        for (PlugInKind kind : kKindOrder)
            if (cacheKeys_[size_t(kind)]) {
                cacheKeys_[size_t(kind)]->Close();
                cacheKeys_[size_t(kind)].reset();
            }
        if (settingsKey_) {
            settingsKey_->Close();
            settingsKey_.reset();
        }
    }
    {
        // all_ is emptied before the owning tables, so that it never holds a pointer to a deleted
        // plug-in.
        std::lock_guard<std::mutex> lock(allLock_);
        all_.RemoveAll();
    }
    for (PlugInKind kind : {PlugInKind::Archive, PlugInKind::Command, PlugInKind::Camera, PlugInKind::Encoder,
                            PlugInKind::Decoder, PlugInKind::Pane}) {
        std::lock_guard<std::mutex> lock(tableLocks_[size_t(kind)]);
        tables_[size_t(kind)].RemoveAll();
    }
    quarantine_.Shutdown();
    // The windows belong to the UI thread. On another thread the pointer is kept until a later
    // Init replaces it or the manager is destroyed.
    if (onUiThread())
        windows_.reset();
}

// The owner is held weakly: if it is destroyed before the progress window is made, the window gets
// a null owner. The result is 0 in every case.
int CPlugInManager::SetParentWindow(QObject* owner)
{
    progressOwner_ = owner;
    return 0;
}

void CPlugInManager::ShowLoadProgress(const PlugIn& plugIn)
{
    if (Quiet() || !onUiThread() || !windows_)
        return;
    if (!windows_->HasProgressWindow()) {
        const bool made = windows_->CreateProgressWindow(progressOwner_.data(), ProductName());
        // An owner serves one attempt only, whether or not the window was made; a later attempt
        // has none unless SetParentWindow is called again.
        progressOwner_ = nullptr;
        if (!made)
            return;
    }
    windows_->ShowProgress(plugIn.Path());
}

// On a thread other than the UI thread the window stays and only the remembered owner is dropped.
void CPlugInManager::CloseProgressWindow()
{
    if (windows_ && onUiThread())
        windows_->DestroyProgressWindow();
    progressOwner_ = nullptr;
}

void CPlugInManager::AskAboutFailedPlugIn(const PlugIn& plugIn)
{
    // The kind is part of the key because one file can give plug-ins of several kinds with the
    // same path.
    const std::pair<int, QString> id{int(plugIn.Kind()), plugIn.Path()};
    {
        std::lock_guard<std::mutex> lock(questionsMutex_);
        if (!questionsClosed_ && QCoreApplication::instance()) {
            // A plug-in that fails again while its question is open is not
            // asked about twice.
            if (questionsOpen_.insert(id).second)
                // The question carries the plug-in's kind and path, not the
                // object; the lock keeps the receiver from going meanwhile
                // (posting does not wait).
                QMetaObject::invokeMethod(
                    uiContext_.get(), [this, id] { askOnUiThread(PlugInKind(id.first), id.second); },
                    Qt::QueuedConnection);
            return;
        }
    }
    // Nowhere to ask.
    plugIn.ReportToDebugger();
}

// The questions lock is taken only for the short checks, never while the dialog is open, as other
// threads may report failures and Shutdown may run in the meantime.
void CPlugInManager::askOnUiThread(PlugInKind kind, const QString& path)
{
    {
        std::lock_guard<std::mutex> lock(questionsMutex_);
        if (questionsClosed_)
            return;
    }
    PlugInErrorAnswer answer;
    if (PlugIn* p = findPlugIn(kind, path)) {
        // A copy: the dialog runs its own event loop, in which the manager
        // may shut down.
        const std::shared_ptr<IPlugInHostWindows> windows = windows_;
        if (windows)
            answer = windows->AskAboutFailedPlugIn({ProductName(), path});
        else
            p->ReportToDebugger();
    }
    {
        // Shutdown may have deleted the plug-in while the dialog was open, so the flag is checked
        // again and the plug-in looked up anew instead of reusing the first pointer.
        std::lock_guard<std::mutex> lock(questionsMutex_);
        if (questionsClosed_)
            return;
    }
    if (PlugIn* p = findPlugIn(kind, path))
        ApplyErrorDialogAnswer(*p, answer);
    // Erased last, even if the plug-in was not found: failures during the dialog raise no second
    // question, later ones do.
    std::lock_guard<std::mutex> lock(questionsMutex_);
    questionsOpen_.erase({int(kind), path});
}

void CPlugInManager::ApplyErrorDialogAnswer(PlugIn& plugIn, const PlugInErrorAnswer& answer)
{
    if (answer.result != 1)
        return;
    // Disabled before the saving below, so that the cache receives the disabled state.
    plugIn.Disable();
    plugIn.Unload();
    // So that the plug-in stays disabled in later runs.
    if (answer.saveAll)
        SaveAllInfoToCache(PIK_ALL);
}

// Compares the full path exactly, with case. The pointer is borrowed from the table and lasts
// until the tables are emptied.
PlugIn* CPlugInManager::findPlugIn(PlugInKind kind, const QString& path) const
{
    for (PlugIn* p : SortedList(kind))
        if (p->Path() == path)
            return p;
    return nullptr;
}

void CPlugInManager::AddFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return;
    // Paths are made absolute and lose trailing slashes, so that "/a/PlugIns/" and "/a/PlugIns"
    // become one entry of the set. The root "/" keeps its slash.
    QString path = info.absoluteFilePath();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    folders_.insert(path);
}

// The folders come in the order of their paths, not in the order they were added.
std::vector<QString> CPlugInManager::Folders() const
{
    return std::vector<QString>(folders_.begin(), folders_.end());
}

void CPlugInManager::FindPlugInFiles(std::map<QString, QString>* found, const QString& pattern) const
{
    for (const QString& folder : folders_) {
        // A plug-in's name counts without case, as where the plug-ins come
        // from: "*.kpl" takes X.KPL too, and one name is one plug-in.
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            // With a leading '*' only the extension after the last dot is compared; what stands
            // between the star and that dot has no effect. Without it the whole name must match.
            if (pattern.startsWith(u'*')) {
                if (extensionOf(name).compare(extensionOf(pattern), Qt::CaseInsensitive) != 0)
                    continue;
            } else if (name.compare(pattern, Qt::CaseInsensitive) != 0) {
                continue;
            }
            const QString full = CopyAndAppendPath(folder, name);
            // The first path found for a name stays unless a later one compares as greater. With
            // equal versions in "/a" and "/b" the one in "/a" is kept, because the folders are
            // walked in path order.
            const QString key = name.toLower();
            auto it = found->find(key);
            if (it == found->end())
                found->emplace(key, full);
            else if (ComparePlugInFileVersions(full, it->second) > 0)
                it->second = full;
        }
    }
}

// Returns the number of plug-in objects added, not of files: a file that gives a decoder and an
// encoder counts 2. Priorities are renumbered once all files are in, and the keys flushed once at
// the end.
int CPlugInManager::ScanPlugIns(std::uint32_t kinds)
{
    int before;
    {
        std::lock_guard<std::mutex> lock(allLock_);
        before = all_.Count();
    }
    std::map<QString, QString> found;
    FindPlugInFiles(&found, QStringLiteral("*.kpl"));
    for (const auto& [name, path] : found)
        LoadPlugInFile(kinds, path);
    RenumberPriorities();
    flushCacheKeys();
    std::lock_guard<std::mutex> lock(allLock_);
    return all_.Count() - before;
}

// Compares file names, not paths, so a file of the same name from another folder counts as known
// and is not loaded for that kind again.
bool CPlugInManager::knownInKind(PlugInKind kind, const QString& fileName) const
{
    std::lock_guard<std::mutex> lock(tableLocks_[size_t(kind)]);
    const STable<PlugIn>& t = tables_[size_t(kind)];
    for (int i = 0; i < t.Count(); ++i)
        if (t.At(i)->FileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool CPlugInManager::dependenciesChanged(const QString&)
{
    // The decoders whose information followed other vendors' components
    // (found in the Windows registry) have no counterpart here.
    return false;
}

// Returns 1 when at least one kind was registered from the file, however many there were, else 0.
// Kinds already known under this file name are passed over, which makes repeated scans harmless
// for them.
int CPlugInManager::LoadPlugInFile(std::uint32_t kinds, const QString& pathIn)
{
    if (!initialised_)
        return 0;
    const QString fileName = pathIn.mid(pathIn.lastIndexOf(u'/') + 1);
    if (fileName.compare(QStringLiteral("AM_CAB.KPL"), Qt::CaseInsensitive) == 0) {
        PlugInVersionInfo v;
        if (GetFixedFileVersion(pathIn, &v) && v.major == 1 && v.minor == 1 && v.build == 0)
            return 0; // that version is never used
    }
    // The filter sees the bare file name, without its folder.
    if (fileFilter_ && !fileFilter_(fileName))
        return 0;
    const bool changed = dependenciesChanged(pathIn);
    QString path;
    // A bare name, or a path that does not exist, is looked up by file name in the registered
    // folders, so the file loaded may lie elsewhere than the path given.
    if (pathIn.contains(u'/') && QFileInfo::exists(pathIn)) {
        path = pathIn;
    } else {
        std::map<QString, QString> found;
        FindPlugInFiles(&found, fileName);
        const auto it = found.find(fileName.toLower());
        if (it != found.end())
            path = it->second;
    }
    if (path.isEmpty())
        return 0;
    std::uint64_t time = 0;
    std::uint32_t size = 0;
    fileTimeAndSize(path, &time, &size);

    // Until they are registered below, these objects belong to this function; each one ends up
    // either in the tables or deleted.
    std::vector<PlugIn*> made;
    bool refreshed = false;
    for (PlugInKind kind : kKindOrder) {
        if (knownInKind(kind, fileName))
            continue;
        if (!(kinds & PlugInKindTraits::For(kind).mask))
            continue;
        PlugIn* p = CreatePlugInOfKind(this, kind, showOwnFormat_);
        // Isolation is set before the cache or the library is read, so that it already holds for
        // the first Load.
        if (kind == PlugInKind::Decoder)
            static_cast<ID_PlugIn*>(p)->SetIsolated(IsIsolatedDecoder(fileName));
        // Path, size and time are set before the cache is consulted or written, as the object has
        // no other source for them.
        p->SetPath(path);
        p->SetFileSize(size);
        p->SetFileTime(time);
        if (kind == PlugInKind::Command && path.toLower().contains(QStringLiteral("cx_tarnvik.kpl")))
            p->SetState(std::uint16_t(p->State() & ~PIS_ENABLED));
        made.push_back(p);
        bool restored = false;
        // The cache lock ends with this block, so that it is not held during Load, which runs the
        // plug-in's code.
        if (!changed) {
            std::lock_guard<std::mutex> lock(cacheMutex_);
            restored = cacheKeys_[size_t(kind)] && p->LoadInfoFromCache(*cacheKeys_[size_t(kind)]);
        }
        if (restored)
            continue;
        ShowLoadProgress(*p);
        const int r = p->Load();
        // A library that lacks required exports is cached too, as its information is complete
        // enough to be saved; other failures are not written.
        if (noCacheWrite_ == 0 && (r == PLR_OK || r == PLR_MISSING_EXPORTS)) {
            std::lock_guard<std::mutex> lock(cacheMutex_);
            if (cacheKeys_[size_t(kind)])
                p->SaveInfoToCache(*cacheKeys_[size_t(kind)]);
            refreshed = true;
        }
    }
    if (refreshed && settingsKey_) {
        PlugInVersionInfo v;
        if (GetFixedFileVersion(path, &v)) {
            DualRegistryKey key;
            // The key is named after the file without its last extension: "ID_STD.kpl" gives
            // "ID_STD". The revision is padded to four digits, so 2, 1, 0 and 7 are stored as
            // "2.1.0.0007".
            key.OpenSubKey(*settingsKey_, QFileInfo(fileName).completeBaseName());
            key.SetString(QStringLiteral("version"), QString::asprintf("%d.%d.%d.%.4d", v.major, v.minor, v.build,
                                                                       v.revision));
            key.SetString(QStringLiteral("company"),
                          QString::fromUtf8(v.company, qsizetype(strnlen(v.company, sizeof v.company))));
            key.Close();
        }
    }
    int registered = 0;
    for (PlugIn* p : made) {
        // The state decides, whether it came from the cache or from Load. A registered plug-in is
        // unloaded again, since its copied information is enough for the lookups.
        if (p->State() & PIS_INITIALISED) {
            registerPlugIn(p);
            p->Unload();
            ++registered;
        } else {
            delete p;
        }
    }
    return registered > 0 ? 1 : 0;
}

// From here the table of the kind owns the plug-in. The two locks are taken one after the other,
// never nested.
void CPlugInManager::registerPlugIn(PlugIn* p)
{
    {
        std::lock_guard<std::mutex> lock(allLock_);
        all_.Add(p);
    }
    std::lock_guard<std::mutex> lock(tableLocks_[size_t(p->Kind())]);
    tables_[size_t(p->Kind())].Insert(p);
}

void CPlugInManager::RenumberPriorities()
{
    for (PlugInKind kind : kKindOrder) {
        // Numbers a copy of the list, so three decoders get 0, 1 and 2 in the order they had when
        // the copy was made.
        const std::vector<PlugIn*> list = SortedList(kind);
        for (size_t i = 0; i < list.size(); ++i)
            list[i]->SetPriority(std::uint16_t(i));
    }
}

// Loads every plug-in of that file name, of whatever kind. Gives -1 when none matches or as soon
// as one fails; those loaded before the failure stay loaded.
int CPlugInManager::LoadPlugInByName(const QString& fileName)
{
    int result = -1;
    Table<PlugIn> all;
    GetAllPlugIns(all);
    for (int i = 0; i < all.Count(); ++i) {
        PlugIn* p = all.At(i);
        if (p->FileName().compare(fileName, Qt::CaseInsensitive) != 0)
            continue;
        result = 0;
        if (p->Load() != PLR_OK)
            return -1;
    }
    return result;
}

std::vector<PlugIn*> CPlugInManager::SortedList(PlugInKind kind) const
{
    // The copy does not own its entries, so its end leaves the plug-ins alive. The lock is
    // released before the caller gets the list; a caller must not hold this table's lock, as the
    // mutex is not recursive.
    STable<PlugIn> copy(false);
    {
        std::lock_guard<std::mutex> lock(tableLocks_[size_t(kind)]);
        const STable<PlugIn>& t = tables_[size_t(kind)];
        for (int i = 0; i < t.Count(); ++i)
            copy.Insert(t.At(i));
    }
    std::vector<PlugIn*> out;
    for (int i = 0; i < copy.Count(); ++i)
        out.push_back(copy.At(i));
    return out;
}

void CPlugInManager::GetDecoderPlugIns(Table<ID_PlugIn>& out) const
{
    fill(PlugInKind::Decoder, out);
}

void CPlugInManager::GetAllPlugIns(Table<PlugIn>& out) const
{
    // Whatever the caller's table held is dropped first. The plug-ins of all kinds are then sorted
    // together.
    out.RemoveAll();
    STable<PlugIn> copy(false);
    {
        std::lock_guard<std::mutex> lock(allLock_);
        for (int i = 0; i < all_.Count(); ++i)
            copy.Insert(all_.At(i));
    }
    for (int i = 0; i < copy.Count(); ++i)
        out.Add(copy.At(i));
}

// Takes the cache lock itself, so the caller must have released it.
void CPlugInManager::flushCacheKeys()
{
    // Writes reach the file when a key is closed; reopen at once.
    std::lock_guard<std::mutex> lock(cacheMutex_);
    if (!settingsKey_)
        return;
    for (PlugInKind kind : kKindOrder) {
        if (!cacheKeys_[size_t(kind)])
            continue;
        cacheKeys_[size_t(kind)]->Close();
        cacheKeys_[size_t(kind)]->OpenSubKey(
            *settingsKey_, QStringLiteral("InfoCache\\") + QString::fromLatin1(PlugInKindTraits::For(kind).cacheSubkey));
    }
}

void CPlugInManager::SaveAllInfoToCache(std::uint32_t mask)
{
    for (PlugInKind kind : kKindOrder) {
        if (!(mask & PlugInKindTraits::For(kind).mask))
            continue;
        // The list is taken before the cache lock, so that a table lock is never requested while
        // the cache lock is held.
        const std::vector<PlugIn*> list = SortedList(kind);
        std::lock_guard<std::mutex> lock(cacheMutex_);
        if (!cacheKeys_[size_t(kind)])
            continue;
        for (PlugIn* p : list)
            p->SaveInfoToCache(*cacheKeys_[size_t(kind)]);
    }
    flushCacheKeys();
}

// The raw decoder is isolated by name, whether or not it stands in the stored list.
bool CPlugInManager::IsIsolatedDecoder(const QString& fileName) const
{
    if (fileName.compare(QLatin1String(kRawDecoderFileName), Qt::CaseInsensitive) == 0)
        return true;
    std::lock_guard<std::mutex> lock(isolationMutex_);
    return isolatedNames_.contains(fileName, Qt::CaseInsensitive);
}

void CPlugInManager::RememberIsolatedDecoder(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(isolationMutex_);
    if (isolatedNames_.contains(fileName, Qt::CaseInsensitive))
        return;
    // Read again first, so that another running instance's names stay.
    DualRegistryKey key;
    key.Open(HKEY_CURRENT_USER, FileQuarantine::KeyPath());
    // With A in memory, A and B stored, and C new, the list becomes A, B, C and is written back
    // whole.
    QStringList stored;
    key.QueryMultiString(kIsolatedValue, &stored);
    for (const QString& name : stored)
        if (!isolatedNames_.contains(name, Qt::CaseInsensitive))
            isolatedNames_.append(name);
    isolatedNames_.append(fileName);
    key.SetMultiString(kIsolatedValue, isolatedNames_);
    key.Close();
    // The isolation lock is still held while SortedList takes the decoder table's lock. Code that
    // holds that table lock must therefore not ask for isolation, or two threads could wait for
    // each other.
    for (PlugIn* p : SortedList(PlugInKind::Decoder))
        if (p->FileName().compare(fileName, Qt::CaseInsensitive) == 0)
            static_cast<ID_PlugIn*>(p)->SetIsolated(true);
}

// A path set by a test goes before the helper beside the programs.
QString CPlugInManager::DecoderHelperPath() const
{
    {
        std::lock_guard<std::mutex> lock(isolationMutex_);
        if (!helperPath_.isEmpty())
            return helperPath_;
    }
    return platform::programFolder() + u'/' + QLatin1String(isolation::kHelperFileName);
}

void CPlugInManager::SetDecoderHelperPathForTests(const QString& path)
{
    std::lock_guard<std::mutex> lock(isolationMutex_);
    helperPath_ = path;
}

std::uint32_t CPlugInManager::GetFormatIdForPath(const QString& path) const
{
    const QString extension = extensionOf(path);
    if (extension.isEmpty())
        return kNoFormat;
    return GetFormatIdForExtension(extension);
}

namespace {
// The information may come from the cache, so a plug-in can take part without its library being
// loaded.
bool takesPart(const PlugIn* p)
{
    return p->IsEnabled() && p->HasInfo();
}

bool isCameraRaw(const ImageOpenRecord& request)
{
    // Without data the size is 0. A source that delivers its bytes on request is asked for all of
    // them, and only those that arrived are examined: of 1000 declared bytes with 300 available,
    // 300.
    std::uint64_t size = request.data ? request.dataSize : 0;
    if (size && request.readBytes) {
        std::uint64_t available = 0;
        request.readBytes(request.source, size, &available, nullptr);
        size = std::min(size, available);
    }
    return IsCameraRawTiff(request.data, size);
}
} // namespace

// When several decoders list the extension, the first in sorted order decides the format.
std::uint32_t CPlugInManager::GetFormatIdForExtension(const QString& extension) const
{
    for (PlugIn* p : SortedList(PlugInKind::Decoder)) {
        if (!takesPart(p))
            continue;
        const auto info = p->Info();
        for (const FormatEntryCopy& e : info->formats)
            if (e.HasExtension(extension))
                return e.formatId;
    }
    return kNoFormat;
}

// The index is the place of the format in that decoder's own list. It is written only when a
// decoder is found.
ID_PlugIn* CPlugInManager::FindDecoderForFormat(std::uint32_t formatId, int* entryIndex) const
{
    for (PlugIn* p : SortedList(PlugInKind::Decoder)) {
        if (!takesPart(p))
            continue;
        const auto info = p->Info();
        for (size_t i = 0; i < info->formats.size(); ++i)
            if (info->formats[i].formatId == formatId) {
                if (entryIndex)
                    *entryIndex = int(i);
                return static_cast<ID_PlugIn*>(p);
            }
    }
    return nullptr;
}

IE_PlugIn* CPlugInManager::FindEncoderForShortName(const QString& shortName, std::uint32_t* formatId) const
{
    for (PlugIn* p : SortedList(PlugInKind::Encoder)) {
        if (!takesPart(p))
            continue;
        auto* e = static_cast<IE_PlugIn*>(p);
        // An id of 0 means that this encoder does not write the format, and the search goes on.
        const std::uint32_t id = e->FormatIdForShortName(shortName);
        if (id != 0) {
            if (formatId)
                *formatId = id;
            return e;
        }
    }
    return nullptr;
}

// Asks the decoders in up to four rounds and stops at the first that accepts: the hint, those
// listing the extension, then for an unnamed source the rest, or for a named file the standard
// decoder if extensions are to be ignored. Each round appends to the candidates and tries only
// what it added.
ID_PlugIn* CPlugInManager::OpenImage(const ImageOpenRecord& request, ID_PlugIn* hint, std::uint64_t* handleOut,
                                     bool hasName, std::int32_t* refusal) const
{
    if (handleOut)
        *handleOut = 0;
    if (refusal)
        *refusal = 0;
    const QString name = request.name ? QString::fromUtf16(request.name) : QString();
    const QString extension = request.name ? extensionOf(name) : QString();
    const std::vector<PlugIn*> decoders = SortedList(PlugInKind::Decoder);
    // A TIFF-named file is the TIFF decoder's, unless its bytes are a camera
    // raw in TIFF form (a DNG, a raw maker's directories): then the raw
    // decoder is asked first.  Other bytes never reach it by this name.
    if (extension.contains(QStringLiteral("tif"), Qt::CaseInsensitive) && isCameraRaw(request)) {
        // The caller's hint is dropped even if no raw decoder turns up; the extension round then
        // decides.
        hint = nullptr;
        for (PlugIn* p : decoders) {
            if (!takesPart(p))
                continue;
            // Held for the loop: another thread's reload of the plug-in may
            // replace its copy meanwhile, and a temporary would die first.
            const std::shared_ptr<const PlugInInfoCopy> info = p->Info();
            if (!info)
                continue;
            for (const FormatEntryCopy& e : info->formats)
                if (e.formatId == FourCC("CR2"))
                    hint = static_cast<ID_PlugIn*>(p);
            if (hint)
                break;
        }
    }
    std::vector<ID_PlugIn*> candidates;
    std::uint64_t handle = 0;
    ID_PlugIn* accepted = nullptr;
    // A damaged or over-limit result is kept while the others are tried; a later decoder that
    // simply does not know the data leaves it in place, and of two such results the last remains.
    auto tryFrom = [&](size_t first) {
        for (size_t i = first; i < candidates.size() && !accepted; ++i) {
            const std::int32_t r = candidates[i]->OpenImage(request, &handle);
            if (r == 0)
                accepted = candidates[i];
            else if ((r == kDecoderDataDamaged || r == kDecoderOverLimit) && refusal)
                *refusal = r;
        }
    };
    auto isCandidate = [&](PlugIn* p) {
        return std::find(candidates.begin(), candidates.end(), p) != candidates.end();
    };
    if (hint) {
        candidates.push_back(hint);
        tryFrom(0);
    }
    if (!accepted && !extension.isEmpty()) {
        const size_t first = candidates.size();
        for (PlugIn* p : decoders) {
            if (!takesPart(p))
                continue;
            bool lists = false;
            const std::shared_ptr<const PlugInInfoCopy> info = p->Info();
            if (info)
                for (const FormatEntryCopy& e : info->formats)
                    lists = lists || e.HasExtension(extension);
            // The hint may come again here: it was asked for another reason.
            if (lists && std::find(candidates.begin() + long(first), candidates.end(), p) == candidates.end())
                candidates.push_back(static_cast<ID_PlugIn*>(p));
        }
        tryFrom(first);
    }
    // hasName is separate from request.name: a source may carry a name for its extension and still
    // be tried by content. This round needs the exports rather than the information, and leaves
    // out decoders already asked.
    if (!accepted && !hasName) {
        const size_t first = candidates.size();
        for (PlugIn* p : decoders)
            if (p->IsEnabled() && p->HasRequiredExports() && !isCandidate(p))
                candidates.push_back(static_cast<ID_PlugIn*>(p));
        tryFrom(first);
    }
    // Applies only to an existing regular file, and only if the standard decoder was not asked
    // before.
    if (!accepted && hasName && GetIgnoreFileExtension()) {
        const QFileInfo info(name);
        if (info.exists() && info.isFile()) {
            const size_t first = candidates.size();
            for (PlugIn* p : decoders)
                if (p->IsEnabled() && p->FileName().compare(QLatin1String(kStandardDecoderFileName), Qt::CaseInsensitive) == 0 &&
                    p->HasRequiredExports() && !isCandidate(p))
                    candidates.push_back(static_cast<ID_PlugIn*>(p));
            tryFrom(first);
        }
    }
    if (!accepted)
        return nullptr;
    // An earlier candidate may have left a reason here; success clears it.
    if (refusal)
        *refusal = 0;
    // A caller that passes no handle only learns which decoder accepts the image, so the image is
    // closed at once and does not stay open without an owner.
    if (handleOut)
        *handleOut = handle;
    else
        accepted->CloseImage(handle);
    return accepted;
}
