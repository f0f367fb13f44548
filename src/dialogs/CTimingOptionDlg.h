#pragma once

#include "dialogs/COptionPage.h"

#include <array>

class CMoDurationEdit;
class CMoGroupBox;
class CMoSpinButton;
class CMoStatic;
class CTimingOptions;

// The "Duration" page: the seven default durations of new timeline items,
// each a time code at the project frame rate between one frame and 5 or 60
// seconds.  Opening the page snaps the stored values to the frame grid.
class CTimingOptionDlg : public COptionPage {
    Q_OBJECT
public:
    static constexpr int kRowCount = 7;

    CTimingOptionDlg(const OptionPageServices& services, QWidget* parent = nullptr);

    void ApplyToOptions() override;
    void ReloadFromOptions() override;

    // A row's up-down step: +1 one frame up, -1 one frame down.
    void StepRow(int row, int delta);

    CMoDurationEdit* edit(int row) const { return rows_[size_t(row)].edit; }
    CMoSpinButton* spin(int row) const { return rows_[size_t(row)].spin; }
    CMoStatic* label(int row) const { return rows_[size_t(row)].label; }
    double fps() const { return fps_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Row {
        CMoStatic* label = nullptr;
        CMoDurationEdit* edit = nullptr;
        CMoSpinButton* spin = nullptr;
    };

    CMoGroupBox* group_ = nullptr;
    std::array<Row, kRowCount> rows_{};
    double fps_ = 30.0;
};
