#pragma once

// The fixed corpus a fuzz entry is replayed over in the tests: each seed as
// it is, then deterministic mutations of it (byte and bit flips, cuts,
// inserted runs, 0xFF runs that make sizes large, repeated slices), so that
// a failure replays the same way every time.

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <vector>

namespace fuzzcorpus {

struct Random {
    std::uint64_t state;
    std::uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return std::uint32_t(state);
    }
};

inline QByteArray Mutate(const QByteArray& seed, Random& random)
{
    QByteArray b = seed;
    const int edits = 1 + int(random.Next() % 6);
    for (int i = 0; i < edits && !b.isEmpty(); ++i) {
        const int at = int(random.Next() % std::uint32_t(b.size()));
        switch (random.Next() % 6) {
        case 0: b[at] = char(random.Next()); break;
        case 1: b[at] = char(b[at] ^ (1 << (random.Next() % 8))); break;
        case 2: b.truncate(at); break;
        case 3: b.insert(at, QByteArray(int(random.Next() % 16), char(random.Next()))); break;
        case 4: b.replace(at, std::min<int>(4, int(b.size()) - at), QByteArray(4, char(0xFF))); break;
        default: {
            const int length = int(random.Next() % 64);
            b.insert(at, b.mid(int(random.Next() % std::uint32_t(b.size())), length));
            break;
        }
        }
    }
    return b;
}

// Runs the entry over the seeds and rounds mutations of each; returns how
// many inputs it rejected (false answers), which a test expects to be 0.
inline int Replay(const std::vector<QByteArray>& seeds, int rounds, std::uint64_t seedState,
                  const std::function<bool(const QByteArray&)>& entry, QByteArray* firstFailure = nullptr)
{
    Random random{seedState};
    int failures = 0;
    auto run = [&](const QByteArray& input) {
        if (!entry(input)) {
            if (failures++ == 0 && firstFailure)
                *firstFailure = input;
        }
    };
    for (const QByteArray& s : seeds) {
        run(s);
        for (int i = 0; i < rounds; ++i)
            run(Mutate(s, random));
    }
    return failures;
}

} // namespace fuzzcorpus
