#pragma once

#include "platform/Colorref.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

// The drawing and dragging half of the property panels' value slider:
// label, gradient track, round thumb and value text.  Mouse input reaches
// it through its container (it is transparent to hit tests); each value
// the user makes is posted to the container as rendererPos.
class CPixaltoFancySliderRenderer : public QWidget {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;

    explicit CPixaltoFancySliderRenderer(QWidget* parent = nullptr, int controlId = 3455);

    void SetRange(int minimum, int maximum, bool redraw);
    void SetPos(float value);
    float GetPos() const { return m_fPos; }
    int GetRangeMin() const { return m_nMin; }
    int GetRangeMax() const { return m_nMax; }
    int SetPageSize(int page);
    int GetPageSize() const { return m_nPage; }
    void SetMargins(int left, int top, int right, int bottom);
    void SetStepAndScale(int step, bool logScale);
    void SetLayoutKind(int kind);
    void SetLayoutMode(int mode) { m_nLayoutMode = mode; update(); }
    int layoutMode() const { return m_nLayoutMode; }
    void SetPresetIndex(int index);
    void SetGradientStyle(int style);
    int gradientStyle() const { return m_nGradientStyle; }
    void Enable(bool enable);
    bool isEnabledState() const { return m_bEnabled; }

    void SetLabel(const QString& label) { m_strLabel = label; update(); }
    void SetShowValue(bool on) { m_bShowValue = on; }
    bool showsValue() const { return m_bShowValue; }
    void SetDivisor(int divisor) { m_nDivisor = divisor; }
    void SetFieldRect(const QRect& rect) { m_rcField = rect; }
    QRect fieldRect() const { return m_rcField; }
    void SetValueText(const QString& text) { m_strValue = text; }
    QString valueText() const { return m_strValue; }
    void SetHover(bool on) { m_bHover = on; }
    bool isHover() const { return m_bHover; }
    void SetEditing(bool on) { m_bEditing = on; }
    bool isEditing() const { return m_bEditing; }
    bool isDragging() const { return m_bDragging; }
    bool isPressed() const { return m_bPressed; }
    // The colour behind the slider; without one, the parent's palette.
    void SetBackColor(std::optional<COLORREF> colour);
    COLORREF backColor() const { return m_crBack; }
    const std::vector<QColor>& stops() const { return m_stops; }

    // Value and thumb maths for the current width and margins.
    int ThumbX(float value) const;
    int ValueAtX(int x) const;
    QRectF TrackRect() const;
    // The background moved towards its contrast by `factor`.
    QColor AdjustColor(bool towardsContrast, double factor) const;

    // The container forwards its mouse input here.
    void OnLButtonDown(QPoint at);
    void OnMouseMove(QPoint at);
    void OnLButtonUp(QPoint at);

signals:
    // Posted: the user moved the value (truncated to int).
    void rendererPos(int controlId, int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SampleBackgroundColor();
    void postPos();
    float thumbRadius() const;

    int controlId_;
    int m_nMax = 100;
    int m_nMin = 0;
    int m_nPage = 20;
    float m_fPos = 0.0f;
    int m_nLeftMargin = 0;
    int m_nRightMargin = 0;
    int m_nTopMargin = 0;
    int m_nBottomMargin = 0;
    int m_nDragOffset = 0;
    bool m_bDragging = false;
    bool m_bEnabled = true;
    bool m_bPressed = false;
    bool m_bHover = false;
    bool m_bEditing = false;
    QString m_strLabel;
    bool m_bShowValue = false;
    int m_nStep = 1;
    bool m_bLogScale = false;
    int m_nDivisor = 1;
    QRect m_rcField;
    QString m_strValue;
    COLORREF m_crBack = 0;
    std::optional<COLORREF> explicitBack_;
    int m_nLayoutMode = 0;
    int m_nLayoutKind = 1;
    int m_nGradientStyle = 0;
    int m_nPresetIndex = 0;
    std::vector<QColor> m_stops;
};
