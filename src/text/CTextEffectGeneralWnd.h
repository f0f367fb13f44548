#pragma once

#include "model/properties/CTextStyleData.h"
#include "text/TextEditMessages.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CMoCheckButton;
class CMoColorPickerButton;
class CMoGroupComboBox;
class CPixaltoFancySlider;
class CPropertyController;
class CTText;
class CTextProperty;
class QLabel;

// The host is told of every change of the general settings.
constexpr unsigned WM_TEXTEFFECT_GENERAL_CHANGED = 1507;

// The general look of several texts at once: family, size, colour, style
// flags, direction, alignment and position for the whole of every target.
// Each target is changed through a fresh copy of its text property.
class CTextEffectGeneralWnd : public QWidget {
public:
    enum Button { Bold, Italic, Underline, Strikethrough, Horizontal, Vertical, Left, Center, Right, Top, Middle, Bottom };

    explicit CTextEffectGeneralWnd(QWidget* parent = nullptr);

    void SetWorkingStyle(std::shared_ptr<CTextStyleData> working) { working_ = std::move(working); }
    void SetTargets(std::vector<std::shared_ptr<CTText>> targets) { targets_ = std::move(targets); }
    void LoadFromStyle();
    void SetColorPickHandler(ColorPickHandler handler) { colorPick_ = std::move(handler); }
    // The general block with the controls' values into every target (nothing
    // while the block is off).
    void ApplyToTargets(const QString& font, int size, std::uint32_t colour);
    // After the host switched the general block on or off: on, every target
    // takes the block; off, every target takes back the family, size,
    // colour, style flags, direction, alignment and position it had when
    // the host opened (its controller's preview text).  The host notifies.
    void ApplyGeneralOnHostToggle();

    CMoGroupComboBox* FontList() const { return fonts_; }
    CPixaltoFancySlider* SizeSlider() const { return size_; }
    CMoColorPickerButton* ColorButton() const { return colour_; }
    CMoCheckButton* ButtonAt(Button b) const { return buttons_[b]; }
    // What the controls' handlers do.
    void OnFontChosen(const QString& font);
    void OnSizeChanged(int size);
    void OnColorChanged(std::uint32_t colour);
    void OnButton(Button b);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void changeRule(const QString& font, int size, std::uint32_t colour);
    // The copy's frame measured and its transform noted, then made the
    // element's text.
    static void commitCopy(CPropertyController& c, CTextProperty& copy);
    QString selectedFont() const;

    std::shared_ptr<CTextStyleData> working_;
    std::vector<std::shared_ptr<CTText>> targets_;
    std::array<QLabel*, 7> labels_{};
    CMoGroupComboBox* fonts_ = nullptr;
    CMoColorPickerButton* colour_ = nullptr;
    CPixaltoFancySlider* size_ = nullptr;
    std::array<CMoCheckButton*, 12> buttons_{};
    ColorPickHandler colorPick_;
    bool loading_ = false;
};
