#include "dialogs/CTimingOptionDlg.h"

#include "core/CDpiHelper.h"
#include "core/CFrameRateTable.h"
#include "core/CMultiLanguage.h"
#include "core/CTimingOptions.h"
#include "dialogs/CMoSpinButton.h"
#include "dialogs/OptionPageControls.h"
#include "uicontrols/CMoDurationEdit.h"
#include "uicontrols/CMoGroupBox.h"
#include "uicontrols/CMoStatic.h"

#include <QKeyEvent>

namespace {

struct RowDef {
    const char* key;
    const char* english;
    double CTimingOptions::*value;
    double maximum;
};

const RowDef kRows[CTimingOptionDlg::kRowCount] = {
    {"IDS_TIMING_TRANSITION", "Transitions:", &CTimingOptions::transitionDuration, 5.0},
    {"IDS_TIMING_IMAGE", "Images:", &CTimingOptions::imageDuration, 60.0},
    {"IDS_TIMING_CAPTION", "Captions:", &CTimingOptions::captionDuration, 60.0},
    {"IDS_TIMING_ANIMATION", "Animations:", &CTimingOptions::animationDuration, 5.0},
    {"IDS_TIMING_FREEZE_FRAME", "Freeze Frames:", &CTimingOptions::freezeFrameDuration, 5.0},
    {"IDS_TIMING_MOSAIC", "Mosaic:", &CTimingOptions::annotationDuration, 60.0},
    {"IDS_TIMING_TEXT", "Text:", &CTimingOptions::textDuration, 60.0},
};

QString timingOptionText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("OptionTiming"), QString::fromLatin1(key), QString::fromLatin1(english));
}

} // namespace

CTimingOptionDlg::CTimingOptionDlg(const OptionPageServices& services, QWidget* parent) : COptionPage(services, parent)
{
    group_ = MakeOptionGroup(this, timingOptionText("IDS_TIMING_DURATION_GROUP", "Duration"));
    const double current = CFrameRateTable::Instance().GetCurrent().fps;
    fps_ = current > 0 ? current : 30.0;
    for (int r = 0; r < kRowCount; ++r) {
        Row& row = rows_[size_t(r)];
        row.label = MakeOptionLabel(this, timingOptionText(kRows[r].key, kRows[r].english));
        row.edit = new CMoDurationEdit(this);
        row.edit->SetFrameRate(fps_);
        row.edit->SetRange(1.0 / fps_, kRows[r].maximum);
        row.edit->installEventFilter(this);
        row.spin = new CMoSpinButton(this);
        connect(row.spin, &CMoSpinButton::deltaPos, this, [this, r](int delta) { StepRow(r, delta); });
    }
    resize(CDpiHelper::ScaleX(420), CDpiHelper::ScaleY(300));
    ReloadFromOptions();
}

void CTimingOptionDlg::resizeEvent(QResizeEvent*)
{
    auto place = [](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(CDpiHelper::ScaleX(x), CDpiHelper::ScaleY(y), CDpiHelper::ScaleX(width), CDpiHelper::ScaleY(height));
    };
    place(group_, 1, 13, CDpiHelper::UnscaleXStep(width()) - 3, 283);
    for (int r = 0; r < kRowCount; ++r) {
        const int y = 43 + 36 * r;
        place(rows_[size_t(r)].label, 22, y, 100, 24);
        place(rows_[size_t(r)].edit, 131, y, 68, 24);
        place(rows_[size_t(r)].spin, 199, y, 20, 24);
        // A whole time code fits; the spin buttons follow the edit.
        WidenToContent(rows_[size_t(r)].edit, CDpiHelper::ScaleX(300));
        const QRect edit = rows_[size_t(r)].edit->geometry();
        rows_[size_t(r)].spin->move(edit.right() + 1, edit.y());
    }
}

void CTimingOptionDlg::ReloadFromOptions()
{
    for (int r = 0; r < kRowCount; ++r) {
        COptionsGroupLock<CTimingOptions> group(services_.options ? services_.options->GetTimingOptions() : nullptr);
        CTimingOptions* t = group.Get();
        if (!t)
            return;
        // Snapped in the group itself, so OK stores what the page shows.
        double& value = t->*kRows[r].value;
        SnapTimeToFrame(value, fps_);
        rows_[size_t(r)].edit->SetValue(value);
        rows_[size_t(r)].edit->UpdateText();
    }
}

void CTimingOptionDlg::ApplyToOptions()
{
    for (int r = 0; r < kRowCount; ++r) {
        COptionsGroupLock<CTimingOptions> group(services_.options ? services_.options->GetTimingOptions() : nullptr);
        if (CTimingOptions* t = group.Get())
            t->*kRows[r].value = rows_[size_t(r)].edit->GetValue();
    }
}

void CTimingOptionDlg::StepRow(int row, int delta)
{
    if (row < 0 || row >= kRowCount)
        return;
    if (delta > 0)
        rows_[size_t(row)].edit->StepUp(1);
    else if (delta < 0)
        rows_[size_t(row)].edit->StepDown(1);
}

bool CTimingOptionDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter does nothing on this page; the edit commits on leaving.
            return true;
        }
    }
    return COptionPage::eventFilter(watched, event);
}

void CTimingOptionDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    COptionPage::keyPressEvent(event);
}
