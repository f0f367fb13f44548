#pragma once

#include "dialogs/COptionPage.h"

#include <array>

class CMoGroupBox;
class CMoNumberEdit;
class CMoSlider;
class CMoStatic;
class CMoTextPosWnd;
class CRoundButton;
class QCheckBox;
class QPushButton;

// The "Watermark" page: the watermark switch, its picture, one of nine
// positions and the opacity, with a live preview of each.  Values reach
// the watermark group only at OK, and then only while the switch is on.
class CWatermarkOptionDlg : public COptionPage {
    Q_OBJECT
public:
    CWatermarkOptionDlg(const OptionPageServices& services, QWidget* parent = nullptr);

    void LoadFromOptions();
    void ApplyToOptions() override;
    void ReloadFromOptions() override;

    void SelectPosition(int position);
    void SetOpacity(int percent); // as the slider reports it
    void Browse();
    // The selected position button, -1 for none.
    int selectedButton() const;

    QCheckBox* enableCheck() const { return enable_; }
    CMoNumberEdit* pathEdit() const { return pathEdit_; }
    QPushButton* browseButton() const { return browse_; }
    CRoundButton* positionButton(int position) const { return positions_[size_t(position)]; }
    CMoTextPosWnd* positionPreview() const { return positionPreview_; }
    CMoTextPosWnd* opacityPreview() const { return opacityPreview_; }
    CMoStatic* opacityText() const { return opacityText_; }
    CMoSlider* slider() const { return slider_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void InitControls();
    void OnEnableSwitch();
    void ShowOpacityText(int percent);

    QCheckBox* enable_ = nullptr;
    CMoStatic* pathLabel_ = nullptr;
    CMoNumberEdit* pathEdit_ = nullptr;
    QPushButton* browse_ = nullptr;
    CMoGroupBox* positionGroup_ = nullptr;
    std::array<CRoundButton*, 9> positions_{};
    CMoTextPosWnd* positionPreview_ = nullptr;
    CMoGroupBox* opacityGroup_ = nullptr;
    CMoStatic* opacityText_ = nullptr;
    CMoTextPosWnd* opacityPreview_ = nullptr;
    CMoSlider* slider_ = nullptr;
};
