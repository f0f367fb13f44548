#pragma once

#include "platform/Colorref.h"

#include <QCheckBox>
#include <QPushButton>

class CMoComboBox;
class CMoNumberEdit;
class CMoStatic;

namespace recorder {

class CPixaltoCaptureApp;

// The recorder's flat dark button theme, painted by the buttons themselves
// so that it looks the same under every Qt style.
namespace buttontheme {
constexpr platform::COLORREF kFace = 0x3F3A33;
constexpr platform::COLORREF kPressedFace = 0x201A14;
constexpr platform::COLORREF kBorder = 0x695A49;
constexpr platform::COLORREF kHotBorder = 0xD38A36;
constexpr platform::COLORREF kText = 0xFFFFFF;
constexpr platform::COLORREF kDimText = 0x808080;
constexpr platform::COLORREF kCheckText = 0xB5B0AA;
constexpr platform::COLORREF kCheckDimText = 0x6B645A;
constexpr platform::COLORREF kBoxBack = 0x201A14;
constexpr platform::COLORREF kTick = 0xD38A36;
} // namespace buttontheme

// A push button on the recorder's button theme: the face, a one-pixel
// border that lights up under the pointer or with focus, and the caption
// centred.
class CThemedButton : public QPushButton {
    Q_OBJECT
public:
    explicit CThemedButton(const QString& text = {}, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A check box on the same theme: a 13-pixel box with the tick in the accent
// colour and the caption after it.  A caption wider than the box's place is
// cut with an ellipsis, and the whole text is then its tooltip.
class CThemedCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CThemedCheckBox(const QString& text = {}, QWidget* parent = nullptr);

    // The box square in this widget, scaled.
    QRect boxRect() const;
    bool isCaptionCut() const { return cut_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString shownCaption();

    bool cut_ = false;
};

// The skin controls every recorder page and dialog builds the same way; app
// may be null (tests), which leaves the skin pictures and fonts out.
CThemedButton* MakeRecorderButton(QWidget* parent, const QString& text, const CPixaltoCaptureApp* app);
CThemedCheckBox* MakeRecorderCheck(QWidget* parent, const QString& text, const CPixaltoCaptureApp* app);
// A label on the page colour with the recorder's two text colours.
CMoStatic* MakeRecorderLabel(QWidget* parent, const QString& text, const QFont* font);
// A flat edit taking any text (folders, picture paths).
CMoNumberEdit* MakeRecorderTextEdit(QWidget* parent, const CPixaltoCaptureApp* app);
// A drop-down list with the recorder's three-frame arrow and small font.
CMoComboBox* MakeRecorderCombo(QWidget* parent, const CPixaltoCaptureApp* app);

} // namespace recorder
