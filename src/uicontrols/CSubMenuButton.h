#pragma once

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QAction;
#include <QMenu>

// A button with a text and a small arrow that opens its owner's menu under
// itself; a command from the owner's range is forwarded as submenuCommand.
class CSubMenuButton : public QWidget {
    Q_OBJECT
public:
    explicit CSubMenuButton(QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString text() const { return text_; }
    // Not owned.  Its first submenu opens, or the menu itself when it has none;
    // each action's data is its command id.
    void AttachMenu(QMenu* menu) { menu_ = menu; }
    void SetCommandRange(int first, int last) { first_ = first; last_ = last; }
    bool isMenuOpen() const { return menuOpen_; }
    bool isHovered() const { return hover_; }
    QRect textRect() const { return textRect_; }
    QRect arrowRect() const { return arrowRect_; }
    // The menu that opens on a press.
    QMenu* popupMenu() const;
    // A command from the menu: forwarded when in range.  True when forwarded.
    bool OnCommand(int commandId);

signals:
    // Posted with the chosen command.
    void submenuCommand(int commandId);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString text_;
    QFont font_;
    QRect textRect_;
    QRect arrowRect_;
    QRect buttonRect_;
    bool hover_ = false;
    QPointer<QMenu> menu_;
    QPointer<QMenu> connectedMenu_;
    int first_ = 0;
    int last_ = -1;
    bool menuOpen_ = false;
};
