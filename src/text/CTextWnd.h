#pragma once

#include "core/CObservable.h"
#include "text/TextEditMessages.h"
#include "uicontrols/CCustomWnd.h"

#include <QStringList>
#include <array>
#include <memory>

class CMoCheckButton;
class CMoColorPickerButton;
class CMoGroupComboBox;
class CMoScrollControl;
class CMoStatic;
class CPixaltoFancySlider;
class CRoundButton;
class CTDocument;
class CTText;
class CTextEditWnd;

// Message to the main window at the end of a drag of the pane's top edge;
// lParam points to the QPoint the edge moved by.
constexpr unsigned WM_TEXTPANE_RESIZED = 1272;
constexpr unsigned WM_TEXTPANE_REFRESH_SIZE = 1246;

// The installed font families, in the order the font list shows them.
// Stands in for the shared font list of the captions until that exists.
QStringList InstalledFontFamilies();

// The pane below the display area in which one text element is edited: the
// text box on the left, the controls for family, colour, size, style flags,
// direction, alignment and position on the right.  The controls follow the
// format at the caret and turn their actions into the box's restyles.
class CTextWnd : public CCustomWnd, public CObserver {
public:
    explicit CTextWnd(QWidget* parent = nullptr);
    ~CTextWnd() override;

    // The document whose notifications the pane follows (null: none).
    void AttachDocument(const std::shared_ptr<CTDocument>& document);
    void SetElement(const std::shared_ptr<CTText>& element);
    std::shared_ptr<CTText> GetElement() const { return element_; }
    CTextEditWnd* Editor() const { return editor_; }
    // The eyedroppers of the pane and of the dialogs it opens.
    void SetColorPickHandler(ColorPickHandler handler) { colorPick_ = std::move(handler); }

    void Notify(CObservable* subject, CObserverNotificationData* data) override;
    void EndResize() override;

    // The controls, for the window that hosts the pane and for tests.
    CMoGroupComboBox* FontList() const { return fontList_; }
    CPixaltoFancySlider* SizeSlider() const { return sizeSlider_; }
    CMoColorPickerButton* ColorButton() const { return colorButton_; }
    enum Button { Bold, Italic, Underline, Strikethrough, Horizontal, Vertical, Left, Center, Right, Top, Middle, Bottom };
    CMoCheckButton* ButtonAt(Button b) const { return buttons_[b]; }
    CRoundButton* EffectsButton() const { return effectsButton_; }
    CRoundButton* SaveButton() const { return saveButton_; }
    CMoScrollControl* ScrollBar() const { return scrollBar_; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void layoutControls();
    void reloadControls();
    void requestSizeRefresh();
    void scrollTo(int textHeight, int position, bool top);
    void onButton(Button b);
    void onScrolled(int code, int position);
    // The box beside the scroll bar when the text is taller than the box.
    void placeBox();

    std::weak_ptr<CTDocument> document_;
    std::shared_ptr<CTText> element_;
    CTextEditWnd* editor_ = nullptr;
    std::array<CMoStatic*, 5> labels_{};
    CMoGroupComboBox* fontList_ = nullptr;
    CMoColorPickerButton* colorButton_ = nullptr;
    CPixaltoFancySlider* sizeSlider_ = nullptr;
    std::array<CMoCheckButton*, 12> buttons_{};
    CRoundButton* effectsButton_ = nullptr;
    CRoundButton* saveButton_ = nullptr;
    CMoScrollControl* scrollBar_ = nullptr;
    int boxRight_ = 0;
    std::array<QRect, 5> separators_{};
    ColorPickHandler colorPick_;
    int textHeight_ = 0;
    bool reloading_ = false;
};
