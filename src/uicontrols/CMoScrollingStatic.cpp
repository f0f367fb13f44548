#include "uicontrols/CMoScrollingStatic.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CGlobalMemoryDCManager.h"
#include "uicontrols/CMoScrollControl.h"
#include "uicontrols/CMoStatic.h"

#include <QWheelEvent>

#include <algorithm>

namespace {
int barWidth()
{
    return CDpiHelper::ScaleX(17);
}
} // namespace

CMoScrollingStatic::CMoScrollingStatic(QWidget* parent) : QWidget(parent)
{
    label_ = new CMoStatic(this);
    bar_ = new CMoScrollControl(Qt::Vertical, this);
    bar_->setObjectName(QStringLiteral("MessageScrollBar"));
    CGlobalMemoryDCManager& pictures = CGlobalMemoryDCManager::GetInstance();
    pictures.Initialize();
    if (pictures.scrollTable().vertical)
        bar_->SetSkin(pictures.scrollTable());
    bar_->hide();
    connect(bar_, &CXeScrollBarBase::scrolled, this, &CMoScrollingStatic::onScroll);
    setFocusPolicy(Qt::NoFocus);
}

int CMoScrollingStatic::TextHeightFor(int width) const
{
    return label_->TextHeightFor(width);
}

bool CMoScrollingStatic::Scrolls() const
{
    return !bar_->isHidden();
}

int CMoScrollingStatic::lineStep() const
{
    return std::max(label_->TextSize().height(), 1);
}

void CMoScrollingStatic::Relayout()
{
    const int w = width(), h = height();
    textHeight_ = TextHeightFor(w);
    if (textHeight_ <= h) {
        bar_->hide();
        label_->setGeometry(0, 0, w, h);
        offset_ = 0;
        return;
    }
    // The bar takes its width from the text, which is laid out again in
    // what is left.
    const int textWidth = std::max(w - barWidth(), 1);
    textHeight_ = TextHeightFor(textWidth);
    CXeScrollBarBase::ScrollInfo info;
    info.range = std::make_pair(0, textHeight_);
    info.page = unsigned(std::max(h, 1));
    info.pos = std::clamp(offset_, 0, std::max(textHeight_ - h, 0));
    bar_->SetScrollInfo(info, true);
    bar_->setGeometry(w - barWidth(), 0, barWidth(), h);
    bar_->setEnabled(true);
    bar_->show();
    label_->resize(textWidth, textHeight_);
    place(offset_);
}

void CMoScrollingStatic::place(int offset)
{
    offset_ = Scrolls() ? std::clamp(offset, 0, std::max(textHeight_ - height(), 0)) : 0;
    label_->move(0, -offset_);
    bar_->SetPos(offset_, true);
}

void CMoScrollingStatic::onScroll(int code, int position)
{
    int p = offset_;
    const int page = std::max(height() - lineStep(), lineStep());
    switch (code) {
    case CXeScrollBarBase::SB_LINEUP: p -= lineStep(); break;
    case CXeScrollBarBase::SB_LINEDOWN: p += lineStep(); break;
    case CXeScrollBarBase::SB_PAGEUP: p -= page; break;
    case CXeScrollBarBase::SB_PAGEDOWN: p += page; break;
    case CXeScrollBarBase::SB_TOP: p = 0; break;
    case CXeScrollBarBase::SB_BOTTOM: p = textHeight_; break;
    case CXeScrollBarBase::SB_THUMBPOSITION:
    case CXeScrollBarBase::SB_THUMBTRACK: p = position; break;
    default: return;
    }
    place(p);
}

void CMoScrollingStatic::resizeEvent(QResizeEvent*)
{
    Relayout();
}

void CMoScrollingStatic::wheelEvent(QWheelEvent* event)
{
    if (!Scrolls()) {
        QWidget::wheelEvent(event);
        return;
    }
    const int steps = event->angleDelta().y() / 120;
    place(offset_ - steps * 3 * lineStep());
    event->accept();
}
