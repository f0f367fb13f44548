#include "engine/PlayingPlayers.h"

#include <cstdint>

namespace KerboVE {

namespace {

std::atomic<int> g_playing{0};
// steady_clock ticks of the last frame handed out by a playing player.
std::atomic<std::int64_t> g_lastFrame{0};

std::int64_t nowTicks()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

} // namespace

bool anyTimelinePlaying(std::chrono::milliseconds within)
{
    if (g_playing.load() <= 0)
        return false;
    // A player nobody takes frames from any more (its owner went quiet
    // without a rest) does not hold the others' work back for long.
    const auto since = std::chrono::steady_clock::duration(nowTicks() - g_lastFrame.load());
    return since <= within;
}

void PlayingMark::set(bool playing)
{
    if (playing) {
        g_lastFrame.store(nowTicks());
        if (!counted_.exchange(true))
            g_playing.fetch_add(1);
    } else if (counted_.exchange(false)) {
        g_playing.fetch_sub(1);
    }
}

} // namespace KerboVE
