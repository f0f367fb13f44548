#pragma once

#include "model/properties/CTextStyleData.h"
#include "text/TextEditMessages.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CTText;
class QLabel;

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
class CTextEffectPanelWnd : public QWidget {
public:
    enum class RowKind { Slider, BlendMode, Colour, Angle };
    struct Row {
        RowKind kind;
        const char* section;
        const char* key;
        const char* label;
        float minimum, maximum;
        // The field in the working style.
        std::function<float(const CTextStyleData&)> get;
        std::function<void(CTextStyleData&, float)> set;
    };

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
    QWidget* RowControl(int row) const { return controls_[std::size_t(row)]; }
    int RowCount() const { return int(rows_.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void changed(int row, float value);

    int effect_;
    unsigned hostMessage_;
    std::vector<Row> rows_;
    std::vector<QLabel*> labels_;
    std::vector<QWidget*> controls_;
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
