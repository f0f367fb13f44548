#pragma once

#include "platform/Colorref.h"

#include <QPointer>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

class QFont;

class ICustomTooltip {
public:
    virtual ~ICustomTooltip() = default;
    virtual QRect CalcTooltipRect(QPoint anchor, QSize bodySize, const QString& text, int reserved, int direction,
                                  bool centred) = 0;
    // Show command: true shows (making the window on first use), false hides.
    virtual bool ShowTooltip(QWidget* owner, bool show, const QRect& rect) = 0;
};

// A short one-text balloon; direction 1 to 4 puts it right of, left of,
// below or above its anchor, the arrow's tip on the anchor.
class CCustomTooltipWndEx : public QWidget, public ICustomTooltip {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;

    explicit CCustomTooltipWndEx(QWidget* parent = nullptr);

    QRect CalcTooltipRect(QPoint anchor, QSize bodySize, const QString& text, int reserved, int direction,
                          bool centred) override;
    bool ShowTooltip(QWidget* owner, bool show, const QRect& rect) override;

    COLORREF backColor = 0x009900;
    COLORREF borderColor = 0x5E94FB;
    COLORREF textColor = 0xDBE8FF;
    QSize bodySize{0, 0};
    bool centred = true;
    int direction = 1;
    QString text;
    const QFont* font = nullptr;

    QPolygon outline() const { return outline_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPolygon outline_;
};

struct TooltipItem {
    QPoint anchor;
    QSize bodySize;
    QString text;
    int direction = 4;
    int reserved = 0;
    bool centred = true;
};

// The balloons shown together: all disappear after 2.5 s, at the next
// click (the owner, as the hook's target, calls HideAll), or on request.
class CTooltipManager {
public:
    static CTooltipManager& GetInstance();

    void ShowAll(const std::vector<TooltipItem>& items, QWidget* owner);
    void HideAll(QWidget* owner);
    bool IsVisible() const { return visible_; }
    // Hides and deletes the balloons and the timer; the application's end
    // calls it while widgets can still be deleted.
    void ReleaseWindows();

    const std::vector<std::shared_ptr<CCustomTooltipWndEx>>& windows() const { return windows_; }
    bool useMouseHook = true;

private:
    CTooltipManager();

    std::vector<std::shared_ptr<CCustomTooltipWndEx>> windows_;
    bool visible_ = false;
    QPointer<QWidget> owner_;
    QMetaObject::Connection ownerGone_; // the balloons go with their owner
    std::unique_ptr<QTimer> timer_;   // made on first use, on the UI thread
};
