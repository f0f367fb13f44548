/*
 * Declares a needle dial and a light-position disc, both painted by hand and turned with the
 * mouse. Owners configure colours and values, then listen to the changing signal during a drag and
 * the changed signal at its end. The two use different units: the dial stores radians, with degree
 * wrappers, and the disc stores degrees.
 */
#pragma once

#include "platform/Colorref.h"

#include <QColor>
#include <QPoint>
#include <QWidget>

#include <array>

// A round dial with a needle the user turns with the mouse; the angle
// counts whole turns unless limited.
class CMoAngleControl : public QWidget {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;
    static constexpr float kPi = 3.1415925f;
    // One full turn, twice kPi; the angle code relies on the two agreeing.
    static constexpr float kTurn = 6.283185f;

    explicit CMoAngleControl(QWidget* parent = nullptr);

    // Does not repaint, so set colours before showing or call update() afterwards.
    void SetColors(COLORREF back, COLORREF dial, COLORREF needle);
    void SetLimits(float minDegrees, float maxDegrees);
    // Has an effect only once SetLimits has been called.
    void SetWrap(bool wrap) { m_bWrap = wrap; }
    // Keeps the stored angle and mirrors only how it is drawn and dragged, so the needle points
    // are recomputed.
    void SetClockwise(bool clockwise) { m_bClockwise = clockwise; RecalcNeedle(); }
    void SetAngleDegrees(float degrees);
    float GetAngleDegrees() const;
    // Limits or wraps the value, then repaints at once; an unchanged value returns early. Emits no
    // signal.
    void SetAngle(float radians);
    float angle() const { return m_fAngle; }
    int radius() const { return m_nRadius; }
    QPoint centre() const { return m_ptCenter; }
    QPoint tip() const { return m_ptTip; }
    void TrackPoint(QPoint at);

signals:
    // Posted.
    void angleChanging(CMoAngleControl* control);
    // Sent on release, and only if the drag altered the angle.
    void angleChanged(CMoAngleControl* control);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void RecalcNeedle();
    float reduced() const;

    COLORREF m_crBack = 0x322B21;
    COLORREF m_crDial = 0xFFFFFF;
    COLORREF m_crNeedle = 0x000000;
    float m_fAngle = 0.0f;
    float m_fDragStartAngle = 0.0f;
    bool m_bLimited = false;
    bool m_bWrap = false;
    // Both limits are in radians and ignored while m_bLimited is false.
    float m_fMaxAngle = 0.0f;
    float m_fMinAngle = 0.0f;
    bool m_bClockwise = false;
    QPoint m_ptCenter;
    // These three sizes have no default here; the constructor must set them before it calls
    // RecalcNeedle.
    int m_nRadius;
    int m_nHeadWidth;
    int m_nHeadLength;
    // The needle points are derived by RecalcNeedle and are never set directly.
    QPoint m_ptTip;
    QPoint m_ptHeadLeft;
    QPoint m_ptHeadRight;
};

// A disc with a radial highlight the user drags to set a light's direction
// (degrees, counter-clockwise, 360 to the right) and distance (1 at the
// disc's edge, up to the square root of 2 in the corners).
class CMoLightSourceControl : public QWidget {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;
    struct Stop {
        // Runs from 0 at the highlight's focus to 1 at the rim; clamped when painting.
        float position;
        QColor colour;
    };

    explicit CMoLightSourceControl(QWidget* parent = nullptr);

    void SetColors(COLORREF back, COLORREF second, COLORREF third);
    void SetGradientStops(const std::array<Stop, 3>& stops) { m_stops = stops; }
    void SetLightPosition(float angle, float distance);
    float GetLightAngle() const { return m_fAngle; }
    float GetLightDistance() const { return m_fDistance; }
    // Also callable without a mouse event; updates angle and distance and repaints, but posts
    // nothing.
    void TrackPoint(QPoint at);
    // Where the highlight's focus lies (device pixels).
    QPointF HighlightFocus() const;

signals:
    // Posted.
    void lightChanging(CMoLightSourceControl* control);
    void lightChanged(CMoLightSourceControl* control);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    COLORREF m_crBack = 0;
    COLORREF m_crSecond = 0;
    COLORREF m_crThird = 0;
    float m_fAngle = 0.0f;
    float m_fDistance = 1.0f;
    float m_fDragStartAngle = 0.0f;
    float m_fDragStartDistance = 0.0f;
    QPoint m_ptCenter;
    // Stays 0 until the first resize event with a non-empty size.
    float m_fRadius = 0.0f;
    std::array<Stop, 3> m_stops;
};
