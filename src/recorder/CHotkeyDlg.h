#pragma once

#include "recorder/COptionPageBase.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;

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

    QCheckBox* modifier(int row, int which) const { return modifiers_[size_t(row * 3 + which)]; }
    QComboBox* keyCombo(int row) const { return keys_[size_t(row)]; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadFromOptions();
    bool CheckConflict(int changedRow);
    void onModifierClicked(int row, int which);
    void onKeyChanged(int row);

    std::array<CMoGroupBox*, 2> groups_{};
    std::array<QLabel*, 6> heads_{};
    std::array<QLabel*, 2> descriptions_{};
    std::array<QCheckBox*, 6> modifiers_{};
    std::array<QComboBox*, 2> keys_{};
    std::array<int, 8> remembered_{}; // start Ctrl, Shift, Alt, key; save Ctrl, Shift, Alt, key
    bool loading_ = false;
};

} // namespace recorder
