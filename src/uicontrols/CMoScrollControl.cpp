#include "uicontrols/CMoScrollControl.h"

#include "core/CDpiHelper.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
int s(int n) { return CDpiHelper::ScaleXStep(n); }
} // namespace

CMoScrollControl::CMoScrollControl(Qt::Orientation orientation, QWidget* parent) : CXeScrollBarBase(orientation, parent) {}

void CMoScrollControl::SetSkin(const ScrollPictureDCs& table)
{
    pictures_ = isHorizontal() ? table.horizontal : table.vertical;
    sizes_ = isHorizontal() ? table.horizontalSizes : table.verticalSizes;
    update();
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

void CMoScrollControl::DrawScrollBar(QPainter& p)
{
    p.fillRect(rect(), Qt::black);
    if (pictures_ == nullptr)
        return;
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
        const QImage& picture = (*pictures_)[size_t(index)];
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
