#include "uicontrols/CMoScrollControl.h"

#include "core/CDpiHelper.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>

namespace {
int s(int n) { return CDpiHelper::ScaleXStep(n); }
// The channel of a bar without pictures, and behind the pictures.
const QColor kPlainChannel(0x3C, 0x3C, 0x40);
} // namespace

CMoScrollControl::CMoScrollControl(Qt::Orientation orientation, QWidget* parent) : CXeScrollBarBase(orientation, parent)
{
    takeSharedSkin();
}

void CMoScrollControl::SetSkin(const ScrollPictureDCs& table)
{
    const std::array<QImage, 4>* pictures = isHorizontal() ? table.horizontal : table.vertical;
    if (pictures == nullptr)
        return;
    pictures_ = *pictures;
    skinned_ = true;
    update();
}

void CMoScrollControl::takeSharedSkin()
{
    CGlobalMemoryDCManager& shared = CGlobalMemoryDCManager::GetInstance();
    shared.Initialize();
    SetSkin(shared.scrollTable());
}

int CMoScrollControl::PictureForState(int state)
{
    switch (state) {
    case StateDisabled: return 0;
    case StateNormal: return 3;
    case StatePressed: return 1;
    case StateHovered: return 2;
    default: return -1;
    }
}

CMoScrollControl::ThumbPieces CMoScrollControl::SplitThumb(int L) const
{
    ThumbPieces t{};
    t.startCap = std::min(L / 2, s(4));
    t.endCap = t.startCap < s(4) ? L - t.startCap : s(4);
    t.grip = gripOn() && L / 2 - s(12) / 2 >= t.startCap ? s(12) : 0;
    const int body = std::max(0, L - t.grip - t.endCap - t.startCap);
    if (t.grip > 0) {
        t.body1 = body / 2;
        t.body2 = body - t.body1;
    } else {
        t.body1 = body;
        t.body2 = 0;
    }
    return t;
}

void CMoScrollControl::drawSlice(QPainter& p, const QImage& picture, int offset, int count, int at, int length) const
{
    if (count <= 0 || length <= 0)
        return;
    const int thick = isHorizontal() ? height() : width();
    if (isHorizontal())
        p.drawImage(QRect(at, 0, length, thick), picture, QRect(offset, 0, count, picture.height()));
    else
        p.drawImage(QRect(0, at, thick, length), picture, QRect(0, offset, picture.width(), count));
}

void CMoScrollControl::drawPlain(QPainter& p)
{
    const QColor channel = kPlainChannel, button(0x55, 0x55, 0x5A), thumb(0x8C, 0x8C, 0x94);
    p.fillRect(rect(), channel);
    for (int part = 1; part <= 5; ++part) {
        int state = 0;
        const std::optional<QRect> r = GetPartRect(part, &state);
        if (!r || r->isEmpty() || part == ChannelBefore || part == ChannelAfter)
            continue;
        const bool disabled = state == StateDisabled;
        const int lighter = state == StatePressed ? 140 : state == StateHovered ? 120 : 100;
        if (part == Thumb) {
            if (disabled)
                continue;
            p.fillRect(r->adjusted(1, 1, -1, -1), thumb.lighter(lighter));
            continue;
        }
        p.fillRect(r->adjusted(1, 1, -1, -1), button.lighter(lighter));
        // A small triangle pointing away from the channel.
        const QPointF c = QRectF(*r).center();
        const qreal h = std::max<qreal>(2.0, std::min(r->width(), r->height()) / 4.0);
        const bool first = part == FirstArrow;
        QPolygonF arrow;
        if (isHorizontal())
            arrow << QPointF(c.x() + (first ? -h : h), c.y()) << QPointF(c.x() + (first ? h : -h) / 2, c.y() - h)
                  << QPointF(c.x() + (first ? h : -h) / 2, c.y() + h);
        else
            arrow << QPointF(c.x(), c.y() + (first ? -h : h)) << QPointF(c.x() - h, c.y() + (first ? h : -h) / 2)
                  << QPointF(c.x() + h, c.y() + (first ? h : -h) / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(disabled ? channel.lighter(150) : QColor(0xD8, 0xD8, 0xDC));
        p.drawPolygon(arrow);
    }
}

void CMoScrollControl::DrawScrollBar(QPainter& p)
{
    // A bar made before the skin was loaded takes it now.
    if (!skinned_)
        takeSharedSkin();
    if (!skinned_) {
        drawPlain(p);
        return;
    }
    p.fillRect(rect(), kPlainChannel);
    struct Slice {
        int offset, length;
    };
    const Slice slices[6] = {{0, 0}, {0, s(17)}, {s(63), s(17)}, {s(17), s(9)}, {s(54), s(9)}, {s(26), s(28)}};
    for (int part = 1; part <= 5; ++part) {
        int state = 0;
        const std::optional<QRect> r = GetPartRect(part, &state);
        const int index = PictureForState(state);
        if (!r || r->isEmpty() || index < 0)
            continue;
        const QImage& picture = pictures_[size_t(index)];
        if (picture.isNull())
            continue;
        const int start = isHorizontal() ? r->left() : r->top();
        const int L = isHorizontal() ? r->width() : r->height();
        const Slice sl = slices[part];
        if (part == FirstArrow || part == SecondArrow) {
            drawSlice(p, picture, sl.offset, sl.length, start, L);
        } else if (part == ChannelBefore || part == ChannelAfter) {
            // Repeated along the bar, never stretched along it.
            for (int done = 0; done < L;) {
                const int n = std::min(L - done, sl.length);
                drawSlice(p, picture, sl.offset, n, start + done, n);
                done += n;
            }
        } else {
            const ThumbPieces t = SplitThumb(L);
            int at = start;
            drawSlice(p, picture, sl.offset, t.startCap, at, t.startCap);
            at += t.startCap;
            auto tiles = [&](int from, int total) {
                for (int done = 0; done < total;) {
                    const int n = std::min(total - done, s(4));
                    drawSlice(p, picture, sl.offset + from, n, at, n);
                    at += n;
                    done += n;
                }
            };
            tiles(s(4), t.body1);
            drawSlice(p, picture, sl.offset + s(8), t.grip, at, t.grip);
            at += t.grip;
            tiles(s(20), t.body2);
            drawSlice(p, picture, sl.offset + s(24), t.endCap, at, t.endCap);
        }
    }
}

void CMoScrollControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        buttonDown_ = true;
    CXeScrollBarBase::mousePressEvent(e);
}

void CMoScrollControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        buttonDown_ = false;
    CXeScrollBarBase::mouseReleaseEvent(e);
}
