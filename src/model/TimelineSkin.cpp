#include "model/TimelineSkin.h"

QColor ColorFromColorRef(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

namespace {
TimelineSkin& skinSlot()
{
    static TimelineSkin skin;
    return skin;
}
} // namespace

const TimelineSkin& TimelineSkin::Current()
{
    return skinSlot();
}

void TimelineSkin::SetCurrent(const TimelineSkin& skin)
{
    skinSlot() = skin;
}
