// The sound of a long recording against the recording's clock, on virtual
// time: a sound server whose sample clock runs off the steady clock, whose
// reads come late in bursts or which stalls and loses sound, delivering
// fragments of 20 ms for ten minutes. Each fragment's place in the written
// sound is compared with when it was heard: that difference is the sound's
// offset against the picture, which counts its slots on the steady clock.
#include "recorder/mervox/SoundClockKeeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using mervox::SoundClockKeeper;

constexpr int kRate = 48000;
constexpr std::int64_t kFragment = kRate / 50;
constexpr double kVideoFrame = 1.0 / 30;

struct Server {
    std::string name;
    double ppm = 0; // how fast the server's sample clock runs against the steady one
    // Reads held back this often, for so long, then all delivered at once.
    double burstEvery = 0, burstHold = 0;
    // The server delivers nothing for this time and never makes it up.
    double lostAt = -1, lostFor = 0;
    double seconds = 600;
};

struct Recorded {
    double worstDrift = 0; // the offset's furthest from its start, after `judgedFrom`
    double endDrift = 0;
    double lengthError = 0; // the written sound's length less the recording's
    std::int64_t dropped = 0, silence = 0;
};

Recorded record(const Server& server, double judgedFrom = 0)
{
    struct Delivery {
        double heard; // when its last sample was heard, on the steady clock
        double read;  // when the recorder got it
    };
    std::vector<Delivery> deliveries;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(0.001, 0.006);
    const double tick = (1.0 + server.ppm * 1e-6);
    for (std::int64_t k = 0;; ++k) {
        const double heard = double(k + 1) * kFragment / kRate / tick;
        if (heard > server.seconds)
            break;
        if (heard >= server.lostAt && heard < server.lostAt + server.lostFor)
            continue;
        double read = heard + jitter(random);
        if (server.burstEvery > 0) {
            const double into = std::fmod(heard, server.burstEvery);
            if (into < server.burstHold)
                read = heard - into + server.burstHold + jitter(random);
        }
        // In the order heard, as the server keeps it.
        if (!deliveries.empty())
            read = std::max(read, deliveries.back().read);
        deliveries.push_back({heard, read});
    }

    SoundClockKeeper keeper(kRate);
    Recorded run;
    std::int64_t written = 0;
    double first = 0;
    bool haveFirst = false;
    for (const Delivery& d : deliveries) {
        const auto at = std::chrono::duration_cast<SoundClockKeeper::Duration>(std::chrono::duration<double>(d.read));
        const SoundClockKeeper::Correction c = keeper.take(at, written, kFragment);
        EXPECT_GE(c.silence, 0);
        EXPECT_GE(c.drop, 0);
        EXPECT_LE(c.drop, kFragment);
        written += c.silence + kFragment - c.drop;
        const double offset = double(written) / kRate - d.heard;
        if (!haveFirst) {
            first = offset;
            haveFirst = true;
        }
        if (d.read >= judgedFrom)
            run.worstDrift = std::max(run.worstDrift, std::abs(offset - first));
        run.endDrift = offset - first;
    }
    run.lengthError = double(written) / kRate - server.seconds;
    run.dropped = keeper.droppedFrames();
    run.silence = keeper.silenceFrames();
    return run;
}

// A server's clock off the steady one by tens of parts a million: counted
// sample by sample, ten minutes of sound end 40-60 ms off the picture. Kept
// to the clock, the sound stays within a frame of where it began, however
// late the reads come, and adds no silence where no sound was missing.
TEST(SoundClockKeeper, TenMinutesOffTheServersClockStayWithinAFrame)
{
    const std::vector<Server> servers = {
        {"server fast by 100 ppm", 100},
        {"server slow by 100 ppm", -100},
        {"server fast by 66 ppm, reads held 250 ms every 7 s", 66, 7, 0.25},
        {"server fast by 66 ppm, reads held 900 ms every 3 s", 66, 3, 0.9},
        {"server slow by 66 ppm, reads held 250 ms every 2 s", -66, 2, 0.25},
    };
    for (const Server& server : servers) {
        SCOPED_TRACE(server.name);
        const Recorded run = record(server);
        EXPECT_LE(run.worstDrift, kVideoFrame) << "the sound moved against the picture";
        EXPECT_LE(std::abs(run.lengthError), kVideoFrame) << "the sound's length is not the recording's";
        if (server.ppm > 0)
            EXPECT_EQ(run.silence, 0) << "silence added where no sound was missing";
        else
            EXPECT_EQ(run.dropped, 0) << "sound dropped from a server that gave too little";
    }
}

// A healthy run, even with its reads late in bursts, is written as it
// comes: none of it dropped, no silence in it.
TEST(SoundClockKeeper, AHealthyRunIsWrittenAsItComes)
{
    const std::vector<Server> servers = {
        {"reads on time", 0},
        {"reads held 300 ms every 5 s", 0, 5, 0.3},
        {"reads held 1.5 s every 6 s", 0, 6, 1.5},
        {"server fast by 5 ppm", 5},
    };
    for (const Server& server : servers) {
        SCOPED_TRACE(server.name);
        const Recorded run = record(server);
        EXPECT_EQ(run.dropped, 0);
        EXPECT_EQ(run.silence, 0);
        EXPECT_LE(run.worstDrift, 0.01);
    }
}

// A stall that loses sound puts the picture ahead of everything after it;
// once the loss is certain the missing time is put back as silence in one
// piece, as long as what was lost.
TEST(SoundClockKeeper, SoundLostInAStallComesBackAsSilence)
{
    for (const double lost : {0.1, 0.5, 3.0}) {
        SCOPED_TRACE("lost " + std::to_string(lost) + " s");
        Server server;
        server.ppm = 30;
        server.lostAt = 120;
        server.lostFor = lost;
        server.burstEvery = 9;
        server.burstHold = 0.2;
        // Judged from when the window of recent seconds has seen it.
        const Recorded run = record(server, server.lostAt + lost + 5);
        EXPECT_LE(run.worstDrift, kVideoFrame);
        EXPECT_LE(std::abs(run.endDrift), kVideoFrame);
        EXPECT_NEAR(double(run.silence) / kRate, lost, 0.03);
    }
}

} // namespace
