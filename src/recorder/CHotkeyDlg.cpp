#include "recorder/CHotkeyDlg.h"

#include "recorder/CMyMessageBox.h"
#include "recorder/CPixaltoCaptureApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace recorder {

namespace {
const char* const kSection = "HotKeyOptionDlg";
}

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
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(5, 5, 5, 5);
    const char* titles[2][3] = {
        {"IDS_STATIC_HOTKEY_START_TITLE", "Start/Resume/Pause", nullptr},
        {"IDS_STATIC_HOTKEY_SAVE_TITLE", "Save", nullptr},
    };
    const char* descriptions[2][2] = {
        {"IDS_STATIC_START_DESCRIPTION", "Starts a new recording, or pauses/resumes a recording in progress."},
        {"IDS_STATIC_SAVE_DESCRIPTION", "Saves the recording."},
    };
    QStringList names = KeyNames();
    names[0] = Text(kSection, "IDS_STATIC_HOTKEY_NONE", "None");
    for (int row = 0; row < 2; ++row) {
        QGroupBox* group = Group(Text(kSection, titles[row][0], titles[row][1]));
        auto* grid = new QGridLayout(group);
        const char* heads[3][2] = {{"IDS_STATIC_CTRL", "Ctrl"}, {"IDS_STATIC_SHIFT", "Shift"}, {"IDS_STATIC_ALT", "Alt"}};
        for (int m = 0; m < 3; ++m) {
            grid->addWidget(new QLabel(Text(kSection, heads[m][0], heads[m][1]), group), 0, m);
            auto* box = new QCheckBox(QStringLiteral("     +"), group);
            modifiers_[size_t(row * 3 + m)] = box;
            grid->addWidget(box, 1, m);
            connect(box, &QCheckBox::clicked, this, [this, row, m] { onModifierClicked(row, m); });
        }
        auto* combo = new QComboBox(group);
        combo->addItems(names);
        keys_[size_t(row)] = combo;
        grid->addWidget(combo, 1, 3);
        auto* description = new QLabel(Text(kSection, descriptions[row][0], descriptions[row][1]), group);
        description->setWordWrap(true);
        grid->addWidget(description, 2, 0, 1, 4);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, row] { onKeyChanged(row); });
        page->addWidget(group);
    }
    page->addStretch();
    LoadFromOptions();
}

void CHotkeyDlg::LoadFromOptions()
{
    loading_ = true;
    OptionsHolderRef holder = context_.app->GetOptions()->GetHotkeyOptions();
    COptionsGroupLock<CHotkeyOptions> h(holder);
    const int values[6] = {h->GetHotkeyStartCtrl(), h->GetHotkeyStartShift(), h->GetHotkeyStartAlt(),
                           h->GetHotkeySaveCtrl(), h->GetHotkeySaveShift(), h->GetHotkeySaveAlt()};
    const QString stored[2] = {h->GetHotkeyStartKey(), h->GetHotkeySaveKey()};
    const QStringList names = KeyNames();
    for (int row = 0; row < 2; ++row) {
        for (int m = 0; m < 3; ++m) {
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

bool CHotkeyDlg::CheckConflict(int changedRow)
{
    for (int i = 0; i < 4; ++i)
        if (remembered_[size_t(i)] != remembered_[size_t(4 + i)])
            return true;
    const QString text = changedRow == Start
        ? Text(kSection, "IDS_HOTKEY_CONFLICT_STOPRECORD", "Start/Resume/Pause hotkey is in conflict with Save hotkey.")
        : Text(kSection, "IDS_HOTKEY_CONFLICT_STARTPAUSERECORD", "Save hotkey is in conflict with Start/Resume/Pause hotkey.");
    context_.choosers->ShowMessage(this, text, CMyMessageBox::OkCancel, CMyMessageBox::WarningIcon);
    return false;
}

void CHotkeyDlg::onModifierClicked(int row, int which)
{
    QCheckBox* box = modifiers_[size_t(row * 3 + which)];
    int& value = remembered_[size_t(row * 4 + which)];
    const int before = value;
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
                onModifierClicked(i / 3, i % 3);
            }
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
    h->SetHotkeyStartKey(names.value(keys_[0]->currentIndex(), names.at(0)));
    h->SetHotkeySaveCtrl(modifier(Save, 0)->isChecked());
    h->SetHotkeySaveShift(modifier(Save, 1)->isChecked());
    h->SetHotkeySaveAlt(modifier(Save, 2)->isChecked());
    h->SetHotkeySaveKey(names.value(keys_[1]->currentIndex(), names.at(0)));
    return true;
}

} // namespace recorder
