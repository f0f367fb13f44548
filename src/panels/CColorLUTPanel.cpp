/*
 * Lets the user pick a LUT file from a sorted combo, reads it and commits its table to the
 * filters. list_ holds the entries and the combo shows their labels; a key stored as item data
 * ties the two, because positions shift as items come and go and an entry can stay in list_
 * without an item. currentKey_ names the entry in use. A worker checks which files still exist and
 * posts its results to the UI thread through the relay. CreateControls() has to run first: it
 * makes the combo, fills it and starts that check.
 */
#include "panels/CColorLUTPanel.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "document/CLutCheckWorker.h"
#include "model/properties/CColorLUTProperty.h"
#include "panels/CPropertyWnd.h"
#include "panels/LutPanelDialogs.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoButton.h"
#include "uicontrols/DarkDialogPalette.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CSkinResources.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPushButton>
#include <algorithm>
#include <atomic>

namespace {
// Keys of list entries, for the run only.
std::atomic<std::uint64_t> g_nextLutKey{0};
// A check asked to stop is not waited for: it touches only its own copies
// and the relay, so a panel that goes leaves it to end by itself.
constexpr std::uint32_t kCheckGraceMs = 0;

QString lutText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("AdvancePropertyWindow"), QString::fromLatin1(key), QString::fromLatin1(english));
}

std::int64_t now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Makes settings that hold no table yet: ApplyLUTFile() fills them, and OnReset() commits them as
// they are. Null when the filter kind is not registered.
std::shared_ptr<CColorLUTSettings> newLutSettings()
{
    const FilterKindInfo* kind = FindFilterKind(PropertyTypeId::ColorLUT);
    return kind ? std::make_shared<CColorLUTSettings>(kind->typeId, &kind->params) : nullptr;
}
} // namespace

// Where the check thread posts its results; the panel leaves it when it
// goes, under the lock, so no result is posted to a destroyed panel.
struct CPropertyAdjustmentLayerColorLUTSettingsWnd::Relay {
    // Guards panel. The relay is shared by the panel and its checks, so the lock still exists for
    // a check that outlives the panel.
    std::mutex lock;
    CPropertyAdjustmentLayerColorLUTSettingsWnd* panel = nullptr;
};

CPropertyAdjustmentLayerColorLUTSettingsWnd::CPropertyAdjustmentLayerColorLUTSettingsWnd(CPropertyWnd* owner,
                                                                                         QWidget* parent)
    : CPropertyAdjustmentLayerSettings(owner, PropertyTypeId::ColorLUT, parent), relay_(std::make_shared<Relay>())
{
    relay_->panel = this;
}

CPropertyAdjustmentLayerColorLUTSettingsWnd::~CPropertyAdjustmentLayerColorLUTSettingsWnd()
{
    {
        // Taking the lock waits out a check that is posting at this moment. A call already queued
        // has the panel as its context object, and Qt drops it when the panel is destroyed.
        std::lock_guard<std::mutex> held(relay_->lock);
        relay_->panel = nullptr;
    }
    // Every check is asked to stop and left to end by itself: none is
    // waited for, and what it posts later reaches no one.
    if (check_)
        check_->RequestCancel();
    for (const auto& r : retired_)
        r->RequestCancel();
    check_.reset();
    retired_.clear();
}

ILutPanelDialogs& CPropertyAdjustmentLayerColorLUTSettingsWnd::dialogs()
{
    // Dialogs supplied by the owner's services come first; the panel makes its own only when there
    // are none, and keeps them for later calls.
    if (owner() && owner()->services().lutDialogs)
        return *owner()->services().lutDialogs;
    if (!ownDialogs_)
        ownDialogs_ = MakeLutPanelDialogs();
    return *ownDialogs_;
}

int CPropertyAdjustmentLayerColorLUTSettingsWnd::GetContentHeight() const
{
    const Metrics m = RowMetrics();
    return m.extraRow + m.smallGap + m.frame + m.choiceRow;
}

void CPropertyAdjustmentLayerColorLUTSettingsWnd::CreateControls()
{
    if (files_)
        return;
    auto sx = [](int v) { return CDpiHelper::ScaleX(v); };
    auto sy = [](int v) { return CDpiHelper::ScaleY(v); };
    files_ = new CMoComboBox(this);
    files_->setObjectName(QStringLiteral("LutList"));
    files_->SetEditReadOnly();
    files_->SetArrowImage(CSkinResources::ComboBoxArrow());
    files_->SetItemHeight(sx(18));
    files_->SetPromptText(lutText("IDS_LUT_SELECT", "Select a LUT"));
    files_->setGeometry(sx(30), sy(40), sx(240), sx(18));
    // activated comes only from a choice by the user, so the setCurrentIndex() calls in this class
    // do not run OnLUTSelChange() again.
    connect(files_, &QComboBox::activated, this, [this] { OnLUTSelChange(); });
    FillLUTList();
    files_->show();

    load_ = new QPushButton(lutText("IDS_LUT_LOAD", "Load LUTs"), this);
    load_->setObjectName(QStringLiteral("LoadLuts"));
    load_->setGeometry(sx(30), sy(73), sx(80), sy(20));
    connect(load_, &QPushButton::clicked, this, [this] { OnLoadLUTs(); });
    remove_ = new QPushButton(lutText("IDS_LUT_REMOVE", "Remove"), this);
    remove_->setObjectName(QStringLiteral("RemoveLut"));
    remove_->setGeometry(sx(190), sy(73), sx(80), sy(20));
    remove_->setEnabled(false);
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemoveLUT(); });

    refresh_ = new CMoButton(this, RefreshId);
    if (SkinPicture* picture = CSkinResources::AudioRecorderRefresh())
        refresh_->SetSkin(picture->strip(), CColorScheme::ButtonBack(), CColorScheme::ButtonHoverBack(),
                          CColorScheme::ButtonPressedBack(), CColorScheme::ButtonCheckedBack(),
                          CColorScheme::ButtonBorder(), lutText("IDS_LUT_REFRESH_LIST", "Refresh List"));
    refresh_->setGeometry(sx(274), sy(42), sx(20), sy(20));
    connect(refresh_, &CMoButton::clicked, this, [this] { OnRefreshLUTList(); });
    for (QPushButton* b : {load_, remove_})
        b->setStyleSheet(DarkDialogPalette::PushButtonStyle());
    for (QWidget* w : std::initializer_list<QWidget*>{load_, remove_, refresh_})
        w->show();
    // This comes after FillLUTList(), because the check works on a snapshot of list_ taken when it
    // starts.
    StartLUTCheck();
}

std::uint64_t CPropertyAdjustmentLayerColorLUTSettingsWnd::keyOf(int item) const
{
    return item < 0 || item >= files_->count() ? CRecentLUTList::kNoKey : files_->QComboBox::itemData(item).toULongLong();
}

int CPropertyAdjustmentLayerColorLUTSettingsWnd::itemOf(std::uint64_t key) const
{
    for (int i = 0; i < files_->count(); ++i)
        if (files_->QComboBox::itemData(i).toULongLong() == key)
            return i;
    return -1;
}

// Returns the new item's position. Case is ignored and an equal label goes after those already
// there: "blue" put into "Amber", "Blue", "Warm" lands at 2. Items from there on move down by one,
// so positions read earlier may no longer hold.
int CPropertyAdjustmentLayerColorLUTSettingsWnd::insertItem(const QString& label, std::uint64_t key)
{
    // The list is sorted by label, as the user reads it.
    int at = 0;
    while (at < files_->count() && files_->itemText(at).compare(label, Qt::CaseInsensitive) <= 0)
        ++at;
    files_->insertItem(at, label, QVariant::fromValue<qulonglong>(key));
    return at;
}

// The returned pointer shares ownership, so the entry stays usable after the lock is released,
// even if it is erased from list_ meanwhile.
std::shared_ptr<const RecentLUTInfo> CPropertyAdjustmentLayerColorLUTSettingsWnd::entry(std::uint64_t key) const
{
    std::lock_guard<std::mutex> held(listMutex_);
    const auto it = list_.find(key);
    return it == list_.end() ? nullptr : it->second;
}

RecentLUTMap CPropertyAdjustmentLayerColorLUTSettingsWnd::entries() const
{
    std::lock_guard<std::mutex> held(listMutex_);
    return list_;
}

void CPropertyAdjustmentLayerColorLUTSettingsWnd::FillLUTList()
{
    {
        std::lock_guard<std::mutex> held(listMutex_);
        list_.clear();
    }
    files_->clear();
    const std::vector<RecentLUTInfo> stored = CRecentLUTList::Load();
    // One save for the whole list, renumbered, rather than one a file.
    filling_ = true;
    // Entries get new keys here, and a path stored twice ends up as one entry with the time of the
    // later record.
    for (const RecentLUTInfo& e : stored)
        AddLUTToList(e.filePath, std::int64_t(e.lastUsedTime));
    filling_ = false;
    if (!stored.empty()) {
        std::lock_guard<std::mutex> held(listMutex_);
        CRecentLUTList::Save(list_, currentKey_);
    }
    // QComboBox can make an item current by itself when an empty list gets its first one; after a
    // fill nothing is to be selected.
    files_->setCurrentIndex(-1);
}

// Returns the item of the path's entry, making the entry, the item or both if needed. The label
// drops only the last extension, so "warm.v2.cube" is shown as "warm.v2".
int CPropertyAdjustmentLayerColorLUTSettingsWnd::AddLUTToList(const QString& path, std::int64_t time)
{
    const QString label = QFileInfo(path).completeBaseName();
    std::unique_lock<std::mutex> held(listMutex_);
    // File names differ by letter case on this system: only the very path
    // is the same entry.
    for (const auto& [key, e] : list_) {
        if (!e || e->filePath != path)
            continue;
        e->lastUsedTime = std::uint64_t(time);
        e->fileState = RecentLUTInfo::Exists;
        held.unlock();
        // OnLUTChecked() may have taken the item away while the entry stayed in list_; it is then
        // listed again under its old key.
        const int item = itemOf(key);
        return item >= 0 ? item : insertItem(e->label, key);
    }
    auto e = std::make_shared<RecentLUTInfo>();
    e->label = label;
    e->filePath = path;
    e->lastUsedTime = std::uint64_t(time);
    const std::uint64_t key = g_nextLutKey++;
    list_[key] = e;
    if (!filling_)
        CRecentLUTList::Save(list_, currentKey_);
    held.unlock();
    return insertItem(label, key);
}

// Reads the file and commits its table; currentKey_ is left to the caller. The path's item must be
// the current one in the combo, since that is the item removed when reading fails. After a failure
// nothing is selected, and the caller chooses what to show.
bool CPropertyAdjustmentLayerColorLUTSettingsWnd::ApplyLUTFile(const QString& path)
{
    std::shared_ptr<CColorLUTSettings> settings = newLutSettings();
    if (!settings)
        return false;
    auto table = std::make_shared<LutTable>();
    LutReadResult result = LutReadResult::Ok;
    QString reason;
    if (CLUTFileReader::Read(path, *table, &result, &reason)) {
        settings->SetTable(std::move(table));
        settings->SetPath(path);
        CommitSettings(settings, this);
        UpdateDefaultState(settings);
        return true;
    }
    // The question is asked here, on the UI thread, never by the reader.
    bool removeFromList = false;
    if (result == LutReadResult::Unavailable)
        removeFromList = dialogs().AskRemoveMissing(this, path);
    else
        dialogs().TellUnreadable(this, path, reason);
    const int item = files_->currentIndex();
    // The key is read before the item goes, because afterwards the position belongs to another
    // item or to none.
    const std::uint64_t key = keyOf(item);
    if (item >= 0)
        files_->removeItem(item);
    files_->setCurrentIndex(-1);
    // Only a missing file that the user agrees to drop leaves list_ and the saved list. In the
    // other cases just the item goes, and a later check that finds the file lists it again.
    if (removeFromList && key != CRecentLUTList::kNoKey) {
        std::lock_guard<std::mutex> held(listMutex_);
        list_.erase(key);
        CRecentLUTList::Save(list_, currentKey_);
    }
    UpdateDefaultState(newLutSettings());
    return false;
}

// Applies the chosen entry. Choosing the one already in use does nothing, so its file is not read
// again.
void CPropertyAdjustmentLayerColorLUTSettingsWnd::OnLUTSelChange()
{
    const int item = files_->currentIndex();
    const std::uint64_t key = keyOf(item);
    if (key == CRecentLUTList::kNoKey || key == currentKey_)
        return;
    const std::shared_ptr<const RecentLUTInfo> e = entry(key);
    if (!e)
        return;
    if (ApplyLUTFile(e->filePath)) {
        currentKey_ = key;
        return;
    }
    // The selection goes back to the entry still in use. Its position is looked up anew, as
    // ApplyLUTFile() has removed an item; if the entry is no longer listed, itemOf() gives -1 and
    // nothing is selected.
    files_->setCurrentIndex(itemOf(currentKey_));
    UpdateDefaultState(nullptr);
}

void CPropertyAdjustmentLayerColorLUTSettingsWnd::OnLoadLUTs()
{
    const QStringList paths = dialogs().ChooseLutFiles(this);
    if (paths.isEmpty())
        return;
    files_->setUpdatesEnabled(false);
    // Of several files, the one whose label sorts first is applied: "Warm.cube" and "blue.cube"
    // give blue. It is remembered by key, because adding the next file can shift its position.
    std::uint64_t first = CRecentLUTList::kNoKey;
    QString firstLabel;
    for (const QString& path : paths) {
        const int item = AddLUTToList(path, now());
        const QString label = files_->itemText(item);
        if (first == CRecentLUTList::kNoKey || label.compare(firstLabel, Qt::CaseInsensitive) < 0) {
            first = keyOf(item);
            firstLabel = label;
        }
    }
    if (const std::shared_ptr<const RecentLUTInfo> e = entry(first)) {
        files_->setCurrentIndex(itemOf(first));
        // The filters now use this entry: it is the current one, or choosing
        // the one used before would be taken for no change.
        if (ApplyLUTFile(e->filePath)) {
            currentKey_ = first;
        } else {
            files_->setCurrentIndex(itemOf(currentKey_));
            UpdateDefaultState(nullptr);
        }
    }
    files_->setUpdatesEnabled(true);
    files_->repaint();
    dialogs().TellAdded(this);
}

void CPropertyAdjustmentLayerColorLUTSettingsWnd::OnRemoveLUT()
{
    if (!dialogs().ConfirmRemove(this))
        return;
    // The selection is read after the question is answered, so it is the item current at that time
    // that goes.
    const int item = files_->currentIndex();
    const std::uint64_t key = keyOf(item);
    if (key == CRecentLUTList::kNoKey)
        return;
    bool erased = false;
    {
        std::lock_guard<std::mutex> held(listMutex_);
        erased = list_.erase(key) > 0;
        if (erased) {
            // Cleared before saving, so the stored list does not name the removed entry as the
            // current one.
            currentKey_ = CRecentLUTList::kNoKey;
            CRecentLUTList::Save(list_, currentKey_);
        }
    }
    if (!erased)
        return;
    files_->removeItem(item);
    OnReset();
}

void CPropertyAdjustmentLayerColorLUTSettingsWnd::OnReset()
{
    // The table comes off the filters: settings with no table.
    CommitSettings(newLutSettings(), nullptr);
    // Null settings take the branch without a path, which clears the selection and turns the
    // Remove button off.
    LoadSettings(nullptr);
    currentKey_ = CRecentLUTList::kNoKey;
}

// Shows the LUT that the given settings name, without reading its file or committing anything.
// Null, settings of another kind and an empty path all show no selection. Before CreateControls()
// there is no combo and the call does nothing.
void CPropertyAdjustmentLayerColorLUTSettingsWnd::LoadSettings(const pimage::CAdjustmentLayerSettingsPtr& settings)
{
    if (!files_)
        return;
    const auto* lut = dynamic_cast<const CColorLUTSettings*>(settings.get());
    const QString path = lut ? lut->GetPath() : QString();
    if (!path.isEmpty()) {
        int item = -1;
        for (int i = 0; i < files_->count() && item < 0; ++i)
            if (const auto e = entry(keyOf(i)); e && e->filePath == path)
                item = i;
        // A path from the settings that is not listed is added, and a new entry also goes into the
        // saved list. If only its item was missing, AddLUTToList() puts that back.
        if (item < 0)
            item = AddLUTToList(path, now());
        files_->setCurrentIndex(item);
        currentKey_ = keyOf(item);
    } else {
        files_->setCurrentIndex(-1);
        currentKey_ = CRecentLUTList::kNoKey;
    }
    files_->repaint();
    UpdateDefaultState(settings);
}

// The state comes from the combo's selection alone, not from the settings passed in, so callers
// set the current index first.
void CPropertyAdjustmentLayerColorLUTSettingsWnd::UpdateDefaultState(const pimage::CAdjustmentLayerSettingsPtr&)
{
    const bool selected = files_ && files_->currentIndex() >= 0;
    defaultFlag_ = !selected;
    UpdateResetButton();
    if (remove_)
        remove_->setEnabled(selected);
}

// Does nothing while check_ is set, even if that check has finished; StopLUTCheck() has to clear
// it before another can start.
void CPropertyAdjustmentLayerColorLUTSettingsWnd::StartLUTCheck()
{
    if (check_)
        return;
    std::vector<std::pair<std::uint64_t, std::weak_ptr<RecentLUTInfo>>> snapshot;
    {
        std::lock_guard<std::mutex> held(listMutex_);
        for (const auto& [key, e] : list_)
            snapshot.push_back({key, e});
    }
    std::function<bool(const QString&)> exists = owner() ? owner()->services().lutFileExists : nullptr;
    if (!exists)
        exists = [](const QString& path) { return QFileInfo::exists(path); };
    // The thread works on its own copy of the keys and weak entries; it
    // writes only each entry's state and reaches the panel by posting.
    check_ = std::make_unique<CLutCheckWorker>(
        [snapshot = std::move(snapshot), exists = std::move(exists), relay = relay_](const std::atomic<bool>& stop) {
            for (const auto& [key, weak] : snapshot) {
                if (stop)
                    return;
                // An entry erased since the snapshot is skipped; one still there is kept alive
                // while its file is looked up.
                const std::shared_ptr<RecentLUTInfo> e = weak.lock();
                if (!e)
                    continue;
                e->fileState = exists(e->filePath) ? RecentLUTInfo::Exists : RecentLUTInfo::Missing;
                // Locked only after the lookup, so a slow disk does not hold up the panel's
                // destructor, which needs the same lock. The queued call runs OnLUTChecked() on
                // the panel's thread.
                std::lock_guard<std::mutex> held(relay->lock);
                if (auto* panel = relay->panel)
                    QMetaObject::invokeMethod(panel, [panel, k = key] { panel->OnLUTChecked(k); },
                                              Qt::QueuedConnection);
            }
        },
        false, 0, kCheckGraceMs);
}

// Asks the running check to stop. With retire set, the worker is kept in retired_ until a later
// call finds it done; otherwise it is destroyed here.
void CPropertyAdjustmentLayerColorLUTSettingsWnd::StopLUTCheck(bool retire)
{
    if (!check_)
        return;
    check_->RequestCancel();
    if (!retire) {
        check_.reset();
        return;
    }
    retired_.erase(std::remove_if(retired_.begin(), retired_.end(), [](const auto& r) { return r->IsDone(); }),
                   retired_.end());
    // The move leaves check_ empty, which is what lets OnRefreshLUTList() start the next check at
    // once.
    retired_.push_back(std::move(check_));
}

// Counts only the current check; retired ones may still be finishing.
bool CPropertyAdjustmentLayerColorLUTSettingsWnd::IsChecking() const
{
    return check_ && !check_->IsDone();
}

// Checks the entries in memory again; the stored list is not reloaded.
void CPropertyAdjustmentLayerColorLUTSettingsWnd::OnRefreshLUTList()
{
    StopLUTCheck(true);
    StartLUTCheck();
}

void CPropertyAdjustmentLayerColorLUTSettingsWnd::OnLUTChecked(std::uint64_t key)
{
    // The entry or its item may have gone since the result was posted, so both are looked up by
    // key now. A key no longer in list_ is treated like a missing file. Removing the item leaves
    // the entry in list_, so a later refresh can list it again.
    const int item = itemOf(key);
    const std::shared_ptr<const RecentLUTInfo> e = entry(key);
    if (e && e->fileState != RecentLUTInfo::Missing) {
        // A file that came back is listed again.
        if (e->fileState == RecentLUTInfo::Exists && item < 0)
            insertItem(e->label, key);
        return;
    }
    // The table in use stays visible even when its file is gone.
    if (item >= 0 && item != files_->currentIndex())
        files_->removeItem(item);
}
