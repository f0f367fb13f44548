#include "dialogs/PathEllipsisLabel.h"

#include "uicontrols/OwnerDraw.h"

#include <QPainter>
#include <QStyle>

PathEllipsisLabel::PathEllipsisLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void PathEllipsisLabel::SetPath(const QString& path)
{
    path_ = path;
    setText(path);
    setToolTip(path);
    update();
}

QSize PathEllipsisLabel::minimumSizeHint() const
{
    // Any width will do: the path shortens to fit.
    return {0, QLabel::minimumSizeHint().height()};
}

void PathEllipsisLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    const QRect area = contentsRect();
    const QString shown = uicontrols::elideForFormat(painter, path_, area.width(), uicontrols::dt::PATH_ELLIPSIS);
    style()->drawItemText(&painter, area, int(Qt::AlignLeft | Qt::AlignVCenter), palette(), isEnabled(), shown,
                          foregroundRole());
}
