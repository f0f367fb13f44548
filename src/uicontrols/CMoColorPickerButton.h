#pragma once

#include "platform/Colorref.h"
#include "uicontrols/HsvColor.h"

#include <QPointer>
#include <QWidget>

class CMoColorPicker;

// A swatch of the current colour with a small arrow; a click opens the
// colour picker under it.  Every change is reported live (colorChanging);
// when the picker closes with a changed colour, colorChanged carries the
// colour from before, for the owner's undoable edit.
class CMoColorPickerButton : public QWidget {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;

    explicit CMoColorPickerButton(QWidget* parent = nullptr);
    ~CMoColorPickerButton() override;

    // Shows the colour; reports nothing.
    void SetColor(COLORREF colour);
    COLORREF GetColor() const { return HsvToRgb(current_); }
    HsvColor color() const { return current_; }
    HsvColor colorAtOpening() const { return atOpening_; }

    // While on, changes made by eyedropper picking carry no sender.
    bool m_bPickPreview = false;

    CMoColorPicker* picker() const { return picker_; }
    bool isPickerOpen() const;
    void OpenPicker();
    void ClosePicker(bool commit);
    // Where the picker opens for a button at `button` inside `workArea`.
    static QRect PickerPlacement(const QRect& button, const QRect& workArea);

    void OnColorChanged(QWidget* source, const HsvColor& colour);
    void OnEyedropperDone();
    bool isHovered() const { return hover_; }

signals:
    // Posted.  sender is null for eyedropper previews (m_bPickPreview).
    void colorChanging(COLORREF colour, CMoColorPickerButton* sender);
    // Posted with the colour from before the change.
    void colorChanged(COLORREF before, CMoColorPickerButton* sender);
    // Sent: eyedropper picking starts (true) or ends (false).
    void pickMode(bool picking);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    CMoColorPicker* picker_ = nullptr;
    HsvColor current_;
    HsvColor atOpening_;
    QPointer<QWidget> previousHookOwner_;
    bool hover_ = false;
    bool pressed_ = false;
};
