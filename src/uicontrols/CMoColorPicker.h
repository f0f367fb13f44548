#pragma once

#include "platform/Colorref.h"
#include "uicontrols/HsvColor.h"

#include <QCursor>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <array>
#include <functional>

class CColorPickerTooltipDlg;
class CColorWnd;
class CHueSliderWnd;
class CMoNumberEdit;
class CMoStatic;
class CRoundButton;
#include "uicontrols/CTipWindow.h"

struct ColorSwatch {
    QRect rect;                    // in picker coordinates
    platform::COLORREF colour = 0;
};

// The twelve preset swatches, laid out for the current DPI.
std::array<ColorSwatch, 12> ColorSwatchTable();

// True for exactly six hexadecimal digits (either case).
bool IsHexColorText(const QString& text);

// The popup of a colour swatch button: preset swatches, the saturation and
// value field, the hue bar, an eyedropper and R, G, B and hexadecimal
// edits.  Every part reports through the owning button's callbacks.
class CMoColorPicker : public QWidget {
    Q_OBJECT
public:
    explicit CMoColorPicker(QWidget* ownerButton);
    ~CMoColorPicker() override;

    static QSize PopupSize();

    void SetCallbacks(const ColorPickerCallbacks& callbacks);
    // Makes every part except the source show the colour.
    void SetColor(QWidget* source, const HsvColor& colour);
    HsvColor color() const { return current_; }

    // The tip window warnings are shown in; the picker makes its own when
    // none is given.
    void SetTipWindow(CTipWindow* tip) { tip_ = tip; }
    CTipWindow* tipWindow();
    // The window inside which the eyedropper samples (the button's top-level
    // window when none is set).
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }
    // Reads one pixel of the screen; the default reads the X11 screen where
    // it can and the main window's own picture elsewhere.
    using ScreenSampler = std::function<bool(QPoint global, platform::COLORREF* colour)>;
    void SetScreenSampler(ScreenSampler sampler) { sampler_ = std::move(sampler); }

    void PickFromScreen();
    bool isPicking() const { return picking_; }
    void SampleScreenColor(QPoint cursor);
    void EndScreenPick();

    CColorWnd* colorField() const { return field_; }
    CHueSliderWnd* hueSlider() const { return slider_; }
    CRoundButton* eyedropperButton() const { return eyedropper_; }
    CMoNumberEdit* hexEdit() const { return edits_[0]; }
    CMoNumberEdit* channelEdit(int channel) const { return edits_[1 + channel]; }
    CColorPickerTooltipDlg* sampleTooltip() const { return sampleTip_; }
    const QCursor& eyedropperCursor() const { return cursor_; }
    // The warning shown beside an edit now; empty when none.
    QString shownWarning() const { return warning_; }

    void LayoutControls();

signals:
    // Delivered at once: true when eyedropper picking starts, false at its end.
    void pickModeChanged(bool picking);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PickFilter;

    void InitControls();
    void onChannelChanged(int channel);
    void onHexChanged();
    void onChannelFocusLost(int channel);
    void onHexFocusLost();
    void ShowEditWarning(QWidget* edit, bool show, const QString& text);
    void report(QWidget* source, const HsvColor& colour);
    bool handlePickEvent(QEvent* event);
    void cancelPick();
    QWidget* mainWindow() const;
    bool defaultSample(QPoint global, platform::COLORREF* colour) const;

    QPointer<QWidget> owner_;
    ColorPickerCallbacks callbacks_;
    HsvColor current_;
    HsvColor pickStartColor_;
    CRoundButton* eyedropper_ = nullptr;
    CColorWnd* field_ = nullptr;
    CHueSliderWnd* slider_ = nullptr;
    std::array<CMoStatic*, 4> labels_{};
    std::array<CMoNumberEdit*, 4> edits_{};  // hexadecimal, R, G, B
    CColorPickerTooltipDlg* sampleTip_ = nullptr;
    QPointer<CTipWindow> tip_;
    CTipWindow* ownTip_ = nullptr;
    QPointer<QWidget> mainWindow_;
    ScreenSampler sampler_;
    QString warning_;
    bool updating_ = false;
    bool picking_ = false;
    int pressedSwatch_ = -1;
    QCursor cursor_;
    PickFilter* pickFilter_ = nullptr;
};
