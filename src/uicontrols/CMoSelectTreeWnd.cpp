#include "uicontrols/CMoSelectTreeWnd.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/OwnerDraw.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

using platform::colorFromColorref;

namespace {
int MoSelectTreeX(int n) { return CDpiHelper::ScaleXStep(n); }
int MoSelectTreeY(int n) { return CDpiHelper::ScaleYStep(n); }
} // namespace

void CMoSelectTreeNodeItem::Layout(const QRect& row)
{
    m_rcItem = row;
    const int left = row.left() + MoSelectTreeX(9);
    const int top = row.top() + (row.top() + row.height() - m_sizeImage.height() - row.top()) / 2;
    m_rcImage = QRect(left, top, m_sizeImage.width(), m_sizeImage.height());
    const int textLeft = m_rcImage.left() + m_rcImage.width() + MoSelectTreeX(10);
    m_rcText = QRect(textLeft, row.top(), row.left() + row.width() - MoSelectTreeX(9) - textLeft, row.height());
}

void CMoSelectTreeNodeItem::Draw(QPainter& p) const
{
    COLORREF back = m_crBackNormal, text = m_crTextNormal;
    const QImage* picture = m_hbmNormal;
    if (m_bSelected) {
        back = m_crBackSelected;
        text = m_crTextSelected;
        picture = m_hbmSelected;
    }
    if (m_bHover) {
        back = m_crBackHover;
        picture = m_hbmHover;
    }
    if (m_bChecked)
        picture = m_hbmChecked;
    p.fillRect(m_rcItem, colorFromColorref(back));
    if (picture != nullptr && !picture->isNull())
        p.drawImage(m_rcImage.topLeft(), *picture, QRect(QPoint(0, 0), m_sizeImage));
    p.setFont(CSkinResources::FontArial16());
    p.setPen(colorFromColorref(text));
    namespace dt = uicontrols::dt;
    uicontrols::drawTextWithFormat(p, m_rcText, m_strText, dt::SINGLELINE | dt::VCENTER | dt::NOPREFIX | dt::END_ELLIPSIS);
}

CMoSelectTreeWnd::CMoSelectTreeWnd(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // The hover notification comes 1 ms after the pointer rests.
    hoverTimer_ = new QTimer(this);
    hoverTimer_->setSingleShot(true);
    hoverTimer_->setInterval(1);
    connect(hoverTimer_, &QTimer::timeout, this, [this] { OnMouseHover(hoverAt_); });
}

void CMoSelectTreeWnd::AddNode(int id, const QString& text)
{
    m_nodes.push_back(std::make_shared<CMoSelectTreeNodeItem>(id, text));
}

void CMoSelectTreeWnd::SetNodeImages(const QImage* selected, const QImage* normal, const QImage* hover, const QImage* checked)
{
    for (const auto& n : m_nodes) {
        n->m_hbmSelected = selected;
        n->m_hbmNormal = normal;
        n->m_hbmHover = hover;
        n->m_hbmChecked = checked;
    }
}

void CMoSelectTreeWnd::SetNodeImageSize(QSize size)
{
    for (const auto& n : m_nodes)
        n->m_sizeImage = size;
}

void CMoSelectTreeWnd::SetNodeColors(COLORREF selectedBack, COLORREF normalBack, COLORREF hoverBack, COLORREF)
{
    for (const auto& n : m_nodes) {
        n->m_crBackSelected = selectedBack;
        n->m_crBackNormal = normalBack;
        n->m_crBackHover = hoverBack;
    }
    m_crBack = normalBack;
}

void CMoSelectTreeWnd::SetNodeTextColors(COLORREF selectedText, COLORREF normalText, COLORREF, COLORREF)
{
    for (const auto& n : m_nodes) {
        n->m_crTextSelected = selectedText;
        n->m_crTextNormal = normalText;
    }
}

CMoSelectTreeNodeItem* CMoSelectTreeWnd::find(int id) const
{
    for (const auto& n : m_nodes)
        if (n->m_nId == id)
            return n.get();
    return nullptr;
}

void CMoSelectTreeWnd::SetNodeCheck(int id, bool check)
{
    if (CMoSelectTreeNodeItem* n = find(id))
        n->m_bChecked = check;
}

void CMoSelectTreeWnd::SetNodeSelected(int id, bool select)
{
    if (CMoSelectTreeNodeItem* n = find(id))
        n->m_bSelected = select;
}

void CMoSelectTreeWnd::UncheckAll()
{
    for (const auto& n : m_nodes)
        n->m_bChecked = false;
}

void CMoSelectTreeWnd::ClearSelection()
{
    for (const auto& n : m_nodes)
        n->m_bSelected = false;
}

void CMoSelectTreeWnd::ClearHover()
{
    for (const auto& n : m_nodes)
        n->m_bHover = false;
}

bool CMoSelectTreeWnd::GetNodeState(int id) const
{
    const CMoSelectTreeNodeItem* n = find(id);
    return n != nullptr && n->m_bChecked;
}

void CMoSelectTreeWnd::layoutRows()
{
    int top = MoSelectTreeY(1);
    for (const auto& n : m_nodes) {
        n->Layout(QRect(MoSelectTreeX(1), top, width() - 2 * MoSelectTreeX(1), MoSelectTreeY(21)));
        top += MoSelectTreeY(21);
    }
}

void CMoSelectTreeWnd::resizeEvent(QResizeEvent*)
{
    layoutRows();
}

void CMoSelectTreeWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width(), H = height();
    p.fillRect(rect(), colorFromColorref(m_crBack));
    for (const auto& n : m_nodes)
        n->Draw(p);
    const QColor border = colorFromColorref(m_crBorder);
    const int one = MoSelectTreeX(1);
    p.fillRect(QRect(0, 0, W, one), border);
    p.fillRect(QRect(W - one, one, one, H - one), border);
    p.fillRect(QRect(0, H - one, W - one, one), border);
    p.fillRect(QRect(0, one, one, H - 2 * one), border);
}

void CMoSelectTreeWnd::OnMouseHover(QPoint at)
{
    ClearHover();
    for (const auto& n : m_nodes)
        if (n->m_rcItem.contains(at)) {
            n->m_bHover = true;
            break;
        }
    repaint();
}

void CMoSelectTreeWnd::mouseMoveEvent(QMouseEvent* e)
{
    hoverAt_ = e->position().toPoint();
    hoverTimer_->start();
}

void CMoSelectTreeWnd::leaveEvent(QEvent*)
{
    hoverTimer_->stop();
    ClearHover();
    repaint();
}

void CMoSelectTreeWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    m_bButtonDown = true;
    const QPoint at = e->position().toPoint();
    for (const auto& n : m_nodes) {
        if (!n->m_rcItem.contains(at))
            continue;
        const int id = n->m_nId;
        if (n->m_rcImage.contains(at)) {
            n->m_bChecked = !n->m_bChecked;
            const bool state = n->m_bChecked;
            uicontrols::postNotification(this, [this, id, state] { emit nodeChecked(id, state); });
        } else {
            ClearSelection();
            n->m_bSelected = true;
            uicontrols::postNotification(this, [this, id] { emit nodeSelected(id); });
        }
        break;
    }
    repaint();
}

void CMoSelectTreeWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        m_bButtonDown = false;
}
