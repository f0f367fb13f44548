#pragma once

#include "recorder/COptionPageBase.h"

#include <array>

class CMoComboBox;
class CMoStatic;

namespace recorder {

// "Hotkey Settings": the start/pause/resume and the save hotkeys, each
// Ctrl, Shift and Alt with one key; the two may never be equal.
class CHotkeyDlg : public COptionPageBase {
    Q_OBJECT
public:
    enum Row { Start = 0, Save = 1 };

    CHotkeyDlg(RecorderPageContext context, QWidget* parent);
    bool ApplyToOptions() override;

    // "None", "A" to "Z", "0" to "9", "F1" to "F12".
    static QStringList KeyNames();

    CThemedCheckBox* modifier(int row, int which) const { return modifiers_[size_t(row * 3 + which)]; }
    CMoComboBox* keyCombo(int row) const { return keys_[size_t(row)]; }
    CMoStatic* head(int row, int which) const { return heads_[size_t(row * 3 + which)]; }
    CMoStatic* description(int row) const { return descriptions_[size_t(row)]; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadFromOptions();
    bool CheckConflict(int changedRow);
    void onModifierClicked(int row, int which);
    void onKeyChanged(int row);

    std::array<CMoGroupBox*, 2> groups_{};
    std::array<CMoStatic*, 6> heads_{};
    std::array<CMoStatic*, 2> descriptions_{};
    std::array<CThemedCheckBox*, 6> modifiers_{};
    std::array<CMoComboBox*, 2> keys_{};
    std::array<int, 8> remembered_{}; // start Ctrl, Shift, Alt, key; save Ctrl, Shift, Alt, key
    bool loading_ = false;
};

} // namespace recorder
