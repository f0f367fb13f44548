/*
 * Lets the user pick modifiers and a key for two hotkeys, start/pause and save, and refuses a
 * change that would make them equal. Each change goes first into remembered_, a copy of both
 * combinations, which CheckConflict then compares; on a clash the handler restores both the copy
 * and the control. Keys travel as indexes into KeyNames, so the displayed list and that list must
 * keep the same order. ApplyToOptions turns the indexes back into names for the options.
 */
#include "recorder/CHotkeyDlg.h"

#include "recorder/CMyMessageBox.h"
#include "recorder/CPixaltoCaptureApp.h"

#include "recorder/RecorderControls.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoStatic.h"

#include <QKeyEvent>
#include <QResizeEvent>

namespace recorder {

namespace {
const char* const kHotkeySection = "HotKeyOptionDlg";
}

// The untranslated names as the options store them, 49 in all: "None" is 0, "A" to "Z" are 1 to
// 26, "0" to "9" are 27 to 36 and "F1" to "F12" are 37 to 48. Changing the order shifts what an
// index means in the load, the comparison and the apply.
QStringList CHotkeyDlg::KeyNames()
{
    QStringList names{QStringLiteral("None")};
    for (char c = 'A'; c <= 'Z'; ++c)
        names << QString(QLatin1Char(c));
    for (char c = '0'; c <= '9'; ++c)
        names << QString(QLatin1Char(c));
    for (int n = 1; n <= 12; ++n)
        names << QStringLiteral("F%1").arg(n);
    return names;
}

CHotkeyDlg::CHotkeyDlg(RecorderPageContext context, QWidget* parent) : COptionPageBase(context, parent)
{
    const char* titles[2][3] = {
        {"IDS_STATIC_HOTKEY_START_TITLE", "Start/Resume/Pause", nullptr},
        {"IDS_STATIC_HOTKEY_SAVE_TITLE", "Save", nullptr},
    };
    const char* descriptions[2][2] = {
        {"IDS_STATIC_START_DESCRIPTION", "Starts a new recording, or pauses/resumes a recording in progress."},
        {"IDS_STATIC_SAVE_DESCRIPTION", "Saves the recording."},
    };
    QStringList names = KeyNames();
    // Just the displayed copy is translated. Loading and applying build their own list from
    // KeyNames, so the interface language does not reach the stored value.
    names[0] = Text(kHotkeySection, "IDS_STATIC_HOTKEY_NONE", "None");
    for (int row = 0; row < 2; ++row) {
        groups_[size_t(row)] = Group(Text(kHotkeySection, titles[row][0], titles[row][1]));
        const char* heads[3][2] = {{"IDS_STATIC_CTRL", "Ctrl"}, {"IDS_STATIC_SHIFT", "Shift"}, {"IDS_STATIC_ALT", "Alt"}};
        for (int m = 0; m < 3; ++m) {
            heads_[size_t(row * 3 + m)] = Label(Text(kHotkeySection, heads[m][0], heads[m][1]));
            auto* box = Check(QStringLiteral("     +"));
            modifiers_[size_t(row * 3 + m)] = box;
            // clicked, unlike toggled, is not emitted by setChecked, so loading the page or
            // undoing a change does not come back into the handler.
            connect(box, &QCheckBox::clicked, this, [this, row, m] { onModifierClicked(row, m); });
        }
        auto* combo = DropList();
        combo->addItems(names);
        keys_[size_t(row)] = combo;
        descriptions_[size_t(row)] = Label(Text(kHotkeySection, descriptions[row][0], descriptions[row][1]));
        // Descriptions wrap; the heads stay on one line.
        descriptions_[size_t(row)]->SetAlignLeft(false);
        // Connected after the names are in, since filling an empty list moves its index too. This
        // signal also reports changes made by code, which is why onKeyChanged tests loading_.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, row] { onKeyChanged(row); });
    }
    for (QWidget* group : groups_)
        group->lower();
    LoadFromOptions();
}

void CHotkeyDlg::resizeEvent(QResizeEvent* event)
{
    COptionPageBase::resizeEvent(event);
    const int L = 5, T = 5, R = ClientWidth96() - 5;
    // The two rows differ by a few pixels in their check boxes and combo.
    struct Row {
        int group, groupHeight, heads, boxes, boxX[3], combo, description, descriptionHeight;
    };
    const Row rows[2] = {{0, 156, 37, 53, {27, 87, 138}, 198, 99, 43}, {178, 133, 215, 231, {25, 85, 136}, 196, 268, 28}};
    const int headX[3] = {25, 81, 137};
    const int boxWidth[3] = {60, 51, 60};
    for (int r = 0; r < 2; ++r) {
        const Row& row = rows[r];
        Place(groups_[size_t(r)], L, T + row.group, R - L, row.groupHeight);
        for (int m = 0; m < 3; ++m) {
            Place(heads_[size_t(r * 3 + m)], L + headX[m], T + row.heads, 56, 16);
            Place(modifiers_[size_t(r * 3 + m)], L + row.boxX[m], T + row.boxes, boxWidth[m], 22);
        }
        // The list stretches with the page and ends 25 inside the frame's right edge: a client
        // width of 400 makes the first one 395 - 25 - 203 = 167 wide.
        Place(keys_[size_t(r)], L + row.combo, T + row.boxes, R - 25 - (L + row.combo), 22);
        Place(descriptions_[size_t(r)], L + 25, T + row.description, R - L - 50, row.descriptionHeight);
    }
}

void CHotkeyDlg::LoadFromOptions()
{
    // Keeps onKeyChanged quiet while remembered_ is half filled; a comparison now would mix old
    // and new values.
    loading_ = true;
    OptionsHolderRef holder = context_.app->GetOptions()->GetHotkeyOptions();
    COptionsGroupLock<CHotkeyOptions> h(holder);
    const int values[6] = {h->GetHotkeyStartCtrl(), h->GetHotkeyStartShift(), h->GetHotkeyStartAlt(),
                           h->GetHotkeySaveCtrl(), h->GetHotkeySaveShift(), h->GetHotkeySaveAlt()};
    const QString stored[2] = {h->GetHotkeyStartKey(), h->GetHotkeySaveKey()};
    const QStringList names = KeyNames();
    for (int row = 0; row < 2; ++row) {
        for (int m = 0; m < 3; ++m) {
            // remembered_ has four slots a row, three modifiers and the key index, whereas
            // modifiers_ has three. Shift of the second row is slot 5 here but box 4.
            remembered_[size_t(row * 4 + m)] = values[row * 3 + m] != 0;
            modifiers_[size_t(row * 3 + m)]->setChecked(values[row * 3 + m] != 0);
        }
        // Exact names only: "f9" or a translated "None" show "None".
        int index = 0;
        for (int i = 1; i < names.size(); ++i)
            if (names.at(i) == stored[row]) {
                index = i;
                break;
            }
        remembered_[size_t(row * 4 + 3)] = index;
        keys_[size_t(row)]->setCurrentIndex(index);
    }
    loading_ = false;
}

// Returns true when the two hotkeys differ, and false after warning that they are equal. Ctrl+F9
// is {1, 0, 0, 45}; the same four values in both rows clash, while F10 with its 46 is enough to
// tell them apart. The key "None" gets no special treatment. changedRow selects just the wording.
bool CHotkeyDlg::CheckConflict(int changedRow)
{
    for (int i = 0; i < 4; ++i)
        if (remembered_[size_t(i)] != remembered_[size_t(4 + i)])
            return true;
    const QString text = changedRow == Start
        ? Text(kHotkeySection, "IDS_HOTKEY_CONFLICT_STOPRECORD", "Start/Resume/Pause hotkey is in conflict with Save hotkey.")
        : Text(kHotkeySection, "IDS_HOTKEY_CONFLICT_STARTPAUSERECORD", "Save hotkey is in conflict with Start/Resume/Pause hotkey.");
    context_.choosers->ShowMessage(this, text, CMyMessageBox::OkCancel, CMyMessageBox::WarningIcon);
    return false;
}

void CHotkeyDlg::onModifierClicked(int row, int which)
{
    QCheckBox* box = modifiers_[size_t(row * 3 + which)];
    int& value = remembered_[size_t(row * 4 + which)];
    const int before = value;
    // The new value must be in remembered_ before the check, which reads that array and not the
    // controls.
    value = box->isChecked();
    if (!CheckConflict(row)) {
        value = before;
        box->setChecked(before != 0);
    }
}

void CHotkeyDlg::onKeyChanged(int row)
{
    if (loading_)
        return;
    int& value = remembered_[size_t(row * 4 + 3)];
    const int before = value;
    value = keys_[size_t(row)]->currentIndex();
    if (!CheckConflict(row)) {
        value = before;
        // Putting the old index back emits the change signal again; the flag stops that second
        // call.
        loading_ = true;
        keys_[size_t(row)]->setCurrentIndex(before);
        loading_ = false;
    }
}

void CHotkeyDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (int i = 0; i < 6; ++i)
            if (focusWidget() == modifiers_[size_t(i)]) {
                modifiers_[size_t(i)]->setChecked(!modifiers_[size_t(i)]->isChecked());
                // setChecked emits no clicked, so the handler is called by hand to record and
                // check the change. Box 4 gives row 1 and modifier 1, the Shift of Save.
                onModifierClicked(i / 3, i % 3);
            }
        // Enter is consumed even when no modifier box has the focus, so it does not travel on to
        // the parent window.
        event->accept();
        return;
    }
    COptionPageBase::keyPressEvent(event);
}

bool CHotkeyDlg::ApplyToOptions()
{
    const QStringList names = KeyNames();
    OptionsHolderRef holder = context_.app->GetOptions()->GetHotkeyOptions();
    COptionsGroupLock<CHotkeyOptions> h(holder);
    h->SetHotkeyStartCtrl(modifier(Start, 0)->isChecked());
    h->SetHotkeyStartShift(modifier(Start, 1)->isChecked());
    h->SetHotkeyStartAlt(modifier(Start, 2)->isChecked());
    // An index outside the list, such as -1 for no selection, is stored as "None".
    h->SetHotkeyStartKey(names.value(keys_[0]->currentIndex(), names.at(0)));
    h->SetHotkeySaveCtrl(modifier(Save, 0)->isChecked());
    h->SetHotkeySaveShift(modifier(Save, 1)->isChecked());
    h->SetHotkeySaveAlt(modifier(Save, 2)->isChecked());
    h->SetHotkeySaveKey(names.value(keys_[1]->currentIndex(), names.at(0)));
    return true;
}

} // namespace recorder
