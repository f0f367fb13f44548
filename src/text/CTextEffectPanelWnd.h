#pragma once

#include "model/properties/CTextStyleData.h"
#include "text/TextEditMessages.h"
#include "uicontrols/CTipWindow.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CMoAngleControl;
class CMoLightSourceControl;
class CMoNumberEdit;
class CMoStatic;
class CTText;
class QToolButton;

// Messages of the effect panels to their dialog: the panel's effect took a
// change (and is on from now on).
constexpr unsigned WM_TEXTEFFECT_BEVEL_CHANGED = 1505;
constexpr unsigned WM_TEXTEFFECT_BLUR_CHANGED = 1506;
constexpr unsigned WM_TEXTEFFECT_INNER_GLOW_CHANGED = 1508;
constexpr unsigned WM_TEXTEFFECT_INNER_SHADOW_CHANGED = 1509;
constexpr unsigned WM_TEXTEFFECT_OUTLINE_CHANGED = 1510;
constexpr unsigned WM_TEXTEFFECT_SHADOW_CHANGED = 1511;

// The effect parameters of a style that is off get these before the
// dialog shows them.
void WriteDefaultEffects(CTextStyleData& style);

// One effect's panel: a row per parameter.  A change writes the working
// style, switches the effect on, copies it into every target's current
// style, announces the targets (notification 8) and tells the dialog.
// The panel records nothing itself: the dialog's closing decides what stays.
class CTextEffectPanelWnd : public QWidget {
public:
    // Angle: a dial, a field of 0.0 to 359.9 and a spin that wraps round.
    // LightSource: a disc for the light's direction and distance.
    enum class RowKind { Slider, BlendMode, Colour, Angle, LightSource };
    struct Row {
        RowKind kind;
        const char* section;
        const char* key;
        const char* label;
        float minimum, maximum;
        // The field in the working style.
        std::function<float(const CTextStyleData&)> get;
        std::function<void(CTextStyleData&, float)> set;
        // A light source's second field: its distance (the bevel's weight).
        std::function<float(const CTextStyleData&)> get2 = {};
        std::function<void(CTextStyleData&, float)> set2 = {};
    };
    static constexpr double kMaxAngle = 359.9;

    CTextEffectPanelWnd(int effectIndex, unsigned hostMessage, std::vector<Row> rows, QWidget* parent);

    void SetStyle(std::shared_ptr<CTextStyleData> working) { working_ = std::move(working); }
    void SetTargets(std::vector<std::shared_ptr<CTText>> targets) { targets_ = std::move(targets); }
    int EffectIndex() const { return effect_; }
    void SetColorPickHandler(ColorPickHandler handler) { colorPick_ = std::move(handler); }
    // The controls show the working style.
    void Load();
    // The working style's flag, and its values when on, into the targets.
    void Apply();
    // Sets row i as the user would (clamped to the row's range).
    void SetRowValue(int row, float value);
    // The value control of a row: an angle row's field.
    QWidget* RowControl(int row) const { return controls_[std::size_t(row)]; }
    int RowCount() const { return int(rows_.size()); }
    // The parts of an angle row (null for other rows).
    CMoAngleControl* AngleDial(int row) const { return angles_[std::size_t(row)].dial; }
    CMoNumberEdit* AngleField(int row) const { return angles_[std::size_t(row)].field; }
    QToolButton* AngleSpin(int row, bool up) const
    {
        return up ? angles_[std::size_t(row)].up : angles_[std::size_t(row)].down;
    }
    CMoLightSourceControl* LightSource() const { return light_; }
    // Where the angle fields show their range warning; without one the
    // panel uses a tip window of its own.
    void SetTipWindow(CTipWindow* tip) { tip_ = tip; }
    CTipWindow* TipWindow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct AngleParts {
        CMoAngleControl* dial = nullptr;
        CMoNumberEdit* field = nullptr;
        QToolButton* up = nullptr;
        QToolButton* down = nullptr;
    };

    void changed(int row, float value);
    // The change rule after the working style took the new value.
    void effectChanged();
    void makeAngleRow(int row);
    void writeAngleText(int row, double value);
    double committedAngle(int row);
    void angleFromDial(int row, bool released);
    void angleTyped(int row);
    void angleCommitted(int row);
    void angleSpun(int row, bool up);
    void lightMoved();
    void showAngleWarning(int row, bool show);

    int effect_;
    unsigned hostMessage_;
    std::vector<Row> rows_;
    std::vector<CMoStatic*> labels_;
    std::vector<QWidget*> controls_;
    std::vector<AngleParts> angles_;
    CMoLightSourceControl* light_ = nullptr;
    int lightRow_ = -1;
    QPointer<CTipWindow> tip_;
    CTipWindow* ownTip_ = nullptr;
    // Off while the panel writes an angle field itself, so that only the
    // user's typing runs the typing rule.
    bool angleEvents_ = true;
    std::shared_ptr<CTextStyleData> working_;
    std::vector<std::shared_ptr<CTText>> targets_;
    ColorPickHandler colorPick_;
    bool loading_ = false;
};

// The six panels.
class CTextEffectInnerGlowWnd final : public CTextEffectPanelWnd {
public:
    explicit CTextEffectInnerGlowWnd(QWidget* parent = nullptr);
};
class CTextEffectInnerShadowWnd final : public CTextEffectPanelWnd {
public:
    explicit CTextEffectInnerShadowWnd(QWidget* parent = nullptr);
};
class CTextEffectBevelWnd final : public CTextEffectPanelWnd {
public:
    explicit CTextEffectBevelWnd(QWidget* parent = nullptr);
};
class CTextEffectOutlineWnd final : public CTextEffectPanelWnd {
public:
    explicit CTextEffectOutlineWnd(QWidget* parent = nullptr);
};
class CTextEffectBlurWnd final : public CTextEffectPanelWnd {
public:
    explicit CTextEffectBlurWnd(QWidget* parent = nullptr);
};
class CTextEffectShadowWnd final : public CTextEffectPanelWnd {
public:
    explicit CTextEffectShadowWnd(QWidget* parent = nullptr);
};
