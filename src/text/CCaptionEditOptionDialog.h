#pragma once

#include "platform/Colorref.h"

#include <QWidget>
#include <array>

class CMoCheckButton;
class CMoColorPickerButton;
class CMoGroupComboBox;
class CPixaltoFancySlider;

// The caption style popup: bold, italic and underline of the selected
// characters above, the look every caption shares below.  It changes
// nothing itself: each choice goes to the caption window as a signal; it
// only shows the values and keeps those it last reported.
class CCaptionEditOptionDialog : public QWidget {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;
    static constexpr int kWidth = 275;
    static constexpr int kHeight = 313;

    explicit CCaptionEditOptionDialog(QWidget* parent);

    // The option values again, then the controls.
    void ReloadFromOptions();
    void InitControls();
    // The Bold, Italic and Underline states the caption window found.
    void SetStyleChecks(int bold, int italic, int underline);

    CMoCheckButton* StyleButton(int kind) const { return styles_[size_t(kind)]; }
    CMoCheckButton* AlignmentButton(int preset) const { return alignments_[size_t(preset)]; }
    CMoCheckButton* PositionButton(int position) const { return positions_[size_t(position)]; }
    CMoGroupComboBox* FontList() const { return fonts_; }
    CPixaltoFancySlider* SizeSlider() const { return size_; }
    CPixaltoFancySlider* OpacitySlider() const { return opacity_; }
    CMoColorPickerButton* TextColorPicker() const { return textColour_; }
    CMoColorPickerButton* BackgroundColorPicker() const { return backColour_; }

    // The controls' own messages, as the controls deliver them.
    void OnSliderTracking(CPixaltoFancySlider* slider);
    void OnSliderReleased(CPixaltoFancySlider* slider);
    void OnColorChanging(COLORREF colour, CMoColorPickerButton* picker);
    void OnColorChanged(COLORREF before, CMoColorPickerButton* picker);
    void OnFontSelected(int index);

    QString selectedFontName;
    int boldChecked = 0, italicChecked = 0, underlineChecked = 0;
    COLORREF selectedTextColor = 0x00FFFFFF;
    COLORREF selectedBackgroundColor = 0;
    int selectedFontSize = 64;
    int selectedOpacity = 100;

signals:
    void styleToggled(int state, int kind);           // Bold, Italic, Underline clicked
    void fontChosen(const QString& family);           // another font picked
    void textColorChanging();                         // while the text picker is open
    void textColorCommitted(COLORREF before);         // the text picker closed changed
    void backgroundColorChanging();
    void backgroundColorCommitted(COLORREF before);
    void opacityChanged(int value, int released);
    void sizeChanged(int value, int released);
    void alignmentChosen(int preset);                 // 0 normal, 1 left, 2 centre, 3 right
    void positionChosen(int position);                // 0 bottom, 1 middle, 2 top
    void eyedropper(int started);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readOptions();
    bool sizeHasFocus() const;
    void onStyle(int kind);
    void onAlignment(int preset);
    void onPosition(int position);

    std::array<CMoCheckButton*, 3> styles_{};
    std::array<CMoCheckButton*, 4> alignments_{};
    std::array<CMoCheckButton*, 3> positions_{};
    CMoGroupComboBox* fonts_ = nullptr;
    CPixaltoFancySlider* size_ = nullptr;
    CPixaltoFancySlider* opacity_ = nullptr;
    CMoColorPickerButton* textColour_ = nullptr;
    CMoColorPickerButton* backColour_ = nullptr;
};
