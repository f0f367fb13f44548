#pragma once

#include "panels/CPropertyAdjustmentLayerSettings.h"
#include "panels/CRecentLUTList.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CLutCheckWorker;
class CMoButton;
class CMoComboBox;
class ILutPanelDialogs;
class QPushButton;

// The colour table filter's panel: the table files used before, "Load
// LUTs", "Remove" and "Refresh List".  Choosing a file reads it and puts
// its table on the selected filters as one command.  A background check
// tells which listed files still exist; entries whose file is gone are
// hidden, except the one in use.
class CPropertyAdjustmentLayerColorLUTSettingsWnd : public CPropertyAdjustmentLayerSettings {
    Q_OBJECT
public:
    enum : int { ControlId = 391, ListId = 8891, LoadId = 8894, RemoveId = 8897, RefreshId = 34042 };

    CPropertyAdjustmentLayerColorLUTSettingsWnd(CPropertyWnd* owner, QWidget* parent);
    ~CPropertyAdjustmentLayerColorLUTSettingsWnd() override;

    void CreateControls() override;
    int GetContentHeight() const override;
    void UpdateDefaultState(const pimage::CAdjustmentLayerSettingsPtr& settings) override;
    void LoadSettings(const pimage::CAdjustmentLayerSettingsPtr& settings) override;
    void OnReset() override;

    void OnLUTSelChange();
    void OnLoadLUTs();
    void OnRemoveLUT();
    void OnRefreshLUTList();
    void OnLUTChecked(std::uint64_t key);

    CMoComboBox* fileList() const { return files_; }
    QPushButton* loadButton() const { return load_; }
    QPushButton* removeButton() const { return remove_; }
    CMoButton* refreshButton() const { return refresh_; }
    std::uint64_t currentKey() const { return currentKey_; }
    // The entries by key, hidden ones included.
    RecentLUTMap entries() const;
    // True while the current check runs.
    bool IsChecking() const;

private:
    struct Relay;
    void FillLUTList();
    int AddLUTToList(const QString& path, std::int64_t time);
    bool ApplyLUTFile(const QString& path);
    void StartLUTCheck();
    void StopLUTCheck(bool retire);
    // The list item of a key, or -1.
    int itemOf(std::uint64_t key) const;
    std::uint64_t keyOf(int item) const;
    int insertItem(const QString& label, std::uint64_t key);
    ILutPanelDialogs& dialogs();
    std::shared_ptr<const RecentLUTInfo> entry(std::uint64_t key) const;

    RecentLUTMap list_;
    mutable std::mutex listMutex_;
    std::uint64_t currentKey_ = CRecentLUTList::kNoKey;
    bool filling_ = false;
    CMoComboBox* files_ = nullptr;
    QPushButton* load_ = nullptr;
    QPushButton* remove_ = nullptr;
    CMoButton* refresh_ = nullptr;
    std::unique_ptr<CLutCheckWorker> check_;
    std::vector<std::unique_ptr<CLutCheckWorker>> retired_;
    std::shared_ptr<Relay> relay_;
    std::shared_ptr<ILutPanelDialogs> ownDialogs_;
};
