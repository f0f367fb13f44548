#pragma once

#include "platform/Colorref.h"

#include <QImage>
#include <QRect>
#include <QWidget>

class QTimer;

#include <memory>
#include <vector>

// One row of the selectable node list: a picture that acts as a check box
// and a text that acts as a tab.
class CMoSelectTreeNodeItem {
public:
    using COLORREF = platform::COLORREF;

    CMoSelectTreeNodeItem(int id, const QString& text) : m_nId(id), m_strText(text) {}
    virtual ~CMoSelectTreeNodeItem() = default;

    void Layout(const QRect& row);
    void Draw(QPainter& painter) const;

    int m_nId;
    QString m_strText;
    const QImage* m_hbmSelected = nullptr;   // the skin's, not owned
    const QImage* m_hbmNormal = nullptr;
    const QImage* m_hbmHover = nullptr;
    const QImage* m_hbmChecked = nullptr;
    QSize m_sizeImage{0, 0};
    QRect m_rcItem;
    QRect m_rcImage;
    QRect m_rcText;
    bool m_bHover = false;
    bool m_bSelected = false;
    bool m_bChecked = false;
    COLORREF m_crBackNormal = 0;
    COLORREF m_crBackSelected = 0;
    COLORREF m_crBackHover = 0;
    COLORREF m_crTextNormal = 0;
    COLORREF m_crTextSelected = 0;
};

// The text-effect windows' effect selector: a flat list of rows; a click on
// a row's picture checks it, on its text selects it.
class CMoSelectTreeWnd : public QWidget {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;

    explicit CMoSelectTreeWnd(QWidget* parent = nullptr);

    void AddNode(int id, const QString& text);
    void SetNodeImages(const QImage* selected, const QImage* normal, const QImage* hover, const QImage* checked);
    void SetNodeImageSize(QSize size);
    void SetNodeColors(COLORREF selectedBack, COLORREF normalBack, COLORREF hoverBack, COLORREF fourth);
    void SetNodeTextColors(COLORREF selectedText, COLORREF normalText, COLORREF third, COLORREF fourth);
    void SetBorderColor(COLORREF colour) { m_crBorder = colour; }
    void SetNodeCheck(int id, bool check);
    void SetNodeSelected(int id, bool select);
    void UncheckAll();
    void ClearSelection();
    void ClearHover();
    bool GetNodeState(int id) const;
    void Redraw() { repaint(); }

    const std::vector<std::shared_ptr<CMoSelectTreeNodeItem>>& nodes() const { return m_nodes; }
    // The hover notification: the row under the pointer becomes hovered.
    void OnMouseHover(QPoint at);
    bool isButtonDown() const { return m_bButtonDown; }

signals:
    // Posted.
    void nodeChecked(int id, bool checked);
    void nodeSelected(int id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CMoSelectTreeNodeItem* find(int id) const;
    void layoutRows();

    std::vector<std::shared_ptr<CMoSelectTreeNodeItem>> m_nodes;
    bool m_bButtonDown = false;
    COLORREF m_crBack = 0;
    COLORREF m_crBorder = 0;
    QTimer* hoverTimer_ = nullptr;
    QPoint hoverAt_;
};
