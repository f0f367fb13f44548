/*
 * Declares the side of the value slider that owners talk to: they set label, range and preset,
 * read or write the value, and listen to the signals. Qt's mouse, wheel and filter events are
 * overridden here, while the renderer holds the drawn position and does the pixel maths. The
 * public m_b and m_n members are plain switches without setters, so changing one triggers nothing
 * by itself.
 */
#pragma once

#include "platform/Colorref.h"
#include "uicontrols/CPixaltoFancySliderRenderer.h"

#include <QPointer>
#include <QWidget>

#include <functional>

// Just pointers to these two types appear here, so forward declarations are enough; code that
// calls into a field needs the full headers.
class CAMSEdit;
class CAMSNumericEdit;

// Each slider keeps its own copy in m_style; the defaults alone describe a 210 by 26 slider with a
// numeric field.
struct FancySliderStyle {
    int id = 0;
    bool showValueInLabel = false;
    int width = 210;
    int height = 26;
    int reserved = 1;
    bool hasNumericField = true;
    int fieldPad = 1;
};

// The property panels' value slider: a container over the renderer, with a
// numeric field opened by a click on the value text.  Owners hear of every
// distinct value (changed) and of the end of each interaction (released).
class CPixaltoFancySlider : public QWidget {
    Q_OBJECT
public:
    using RangeMessageHandler = std::function<void(CAMSEdit* field, const QString& message)>;

    explicit CPixaltoFancySlider(QWidget* parent = nullptr);

    void SetLabelRange(const QString& label, float minimum, float maximum, float defaultValue, bool decimal);
    void Initialize(int preset);
    void SetLayoutMode(int mode);
    // An empty handler can be stored, and calling an empty std::function throws, so test
    // rangeHandler_ before use.
    void SetRangeMessageHandler(RangeMessageHandler handler) { rangeHandler_ = std::move(handler); }
    QSize GetPreferredSize() const;
    bool HasFocus() const;
    void ResetToDefault();

    virtual int GetValueInt() const;
    virtual void SetValueInt(int value, bool notify);
    virtual float GetValue() const;
    virtual void SetValue(float value, bool notify);
    // Both tag pairs share one float. Reading it as int drops the fraction (2.7 gives 2), and ints
    // beyond 2^24 may be rounded: 16777217 comes back as 16777216. A subclass that overrides one
    // pair must keep the other in step.
    virtual int GetTagInt() const { return int(m_fTag); }
    virtual void SetTagInt(int tag) { m_fTag = float(tag); }
    virtual float GetTag() const { return m_fTag; }
    virtual void SetTag(float tag) { m_fTag = tag; }

    // Just stores the limits: nothing is clamped, recomputed or signalled here.
    void SetOutputRange(float minimum, float maximum) { m_fOutMin = minimum; m_fOutMax = maximum; }
    float defaultValue() const { return m_fDefault; }
    CPixaltoFancySliderRenderer* renderer() const { return renderer_; }
    CAMSNumericEdit* numericField() const { return field_; }
    void OpenNumericField();

    bool m_bNotify = true;
    bool m_bLogScale = false;
    int m_nStep = 1;
    bool m_bWheelEnabled = true;
    bool m_bResetOnRightClick = true;
    bool m_bAltNotify = false;
    bool m_bMoveNotify = false;
    int m_nMoveParam = 0;
    bool m_bReleaseNotify = true;
    int m_nReleaseParam = 0;
    bool m_bFieldCloseNotify = true;

signals:
    void changed(CPixaltoFancySlider* slider);
    void mouseMoved(CPixaltoFancySlider* slider, int param);
    void altKey(CPixaltoFancySlider* slider);
    void escapePressed(CPixaltoFancySlider* slider);
    void released(CPixaltoFancySlider* slider, int param);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void UpdateValueText(float value);
    void OnRendererPos(bool fromRenderer);
    QString paintedText() const;
    // The pre-dispatch handling of the container and its children; true
    // swallows the event.
    bool PreTranslate(QEvent* event);
    void closeField();

    CPixaltoFancySliderRenderer* renderer_ = nullptr;
    // Starts null, and numericField() hands it out unchecked, so callers test the result.
    CAMSNumericEdit* field_ = nullptr;
    float m_fMin = 0.0f;
    float m_fMax = 0.0f;
    float m_fOutMin = 0.0f;
    float m_fOutMax = 0.0f;
    float m_fDefault = 10.0f;
    bool m_bDecimal = false;
    bool m_bTracking = false;
    bool m_bWheelPending = false;
    FancySliderStyle m_style;
    float m_fLastNotified = -1.0f;
    float m_fTag = 0.0f;
    QString label_;
    RangeMessageHandler rangeHandler_;
};
