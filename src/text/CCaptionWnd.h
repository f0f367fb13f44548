#pragma once

#include "core/CObservable.h"
#include "platform/Colorref.h"
#include "uicontrols/CCustomWnd.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class CTDocument;
class CMoButton;
class CCaptionEditWnd;
class CCaptionEditOptionDialog;
class CCaptionOptions;

// The pane below the canvas in which a caption is edited: the in-place
// editor, the "Edit Options" button and the style popup.  Popup choices
// become changes of the caption options, previewed live while a slider or
// colour moves and recorded as one step when committed.  The top edge
// resizes the pane.
class CCaptionWnd : public CCustomWnd, public CObserver {
    Q_OBJECT
public:
    // What the window reaches of the main window.
    struct Services {
        // The edit area's height kept by the main window's layout.
        std::function<int()> editAreaHeight;
        // The main window, whose bottom places the popup; the parent when
        // not given.
        std::function<QWidget*()> mainWindow;
    };

    using DocumentSource = std::function<std::shared_ptr<CTDocument>()>;

    CCaptionWnd(DocumentSource document, QWidget* parent = nullptr, Services services = {});
    CCaptionWnd(const std::shared_ptr<CTDocument>& document, QWidget* parent = nullptr, Services services = {});
    ~CCaptionWnd() override;

    CCaptionEditWnd* Editor() const { return editor_; }
    CCaptionEditOptionDialog* StylePopup() const { return popup_; }
    CMoButton* EditOptionsButton() const { return optionsButton_; }
    bool OverHeight() const { return overHeight_ != 0; }

    void ShowStylePopup();
    void CloseStylePopup();
    bool IsStylePopupShown() const;
    // Where the popup opens for this window's screen rectangle.
    QPoint StylePopupPlace() const;

    void Notify(CObservable* subject, CObserverNotificationData* data) override;
    void BeginResize() override;
    void EndResize() override;

    // The popup's messages.
    void OnStyleToggled(int state, int kind);
    void OnFontChosen(const QString& family);
    void OnColorChanging(bool text);
    void OnColorCommitted(bool text, platform::COLORREF before);
    void OnOpacity(int value, int released);
    void OnSize(int value, int released);
    void OnAlignment(int preset);
    void OnPosition(int position);
    // A left press at a screen point while the popup is open; true when it
    // closed the popup.
    bool OnPressWhilePopupOpen(QPoint screen);

    static constexpr int kMinHeight = 193;
    static constexpr int kEditAreaMargin = 174;

signals:
    // The top edge was dragged by offset (screen pixels).
    void captionResized(QPoint offset);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void onOverHeight(int over);
    // A slider's live change (released 0) or its commit (1) of one field.
    void sliderChange(int CCaptionOptions::*field, std::optional<int>& atDragStart, int value, int released,
                      const std::function<void(int old, int now)>& commit);

    std::shared_ptr<CTDocument> document() const { return documentSource_ ? documentSource_() : nullptr; }

    DocumentSource documentSource_;
    Services services_;
    CMoButton* optionsButton_ = nullptr;
    CCaptionEditWnd* editor_ = nullptr;
    CCaptionEditOptionDialog* popup_ = nullptr;
    int overHeight_ = 0;
    int rememberedBold_ = 0, rememberedItalic_ = 0, rememberedUnderline_ = 0;
    // The values in effect when a slider drag began: the old values of the
    // step its release makes.
    std::optional<int> sizeAtDragStart_, opacityAtDragStart_;
    QPoint bandAtStart_;
};
