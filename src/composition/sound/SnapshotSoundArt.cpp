// Makes the snapshot sound, a short shutter click, at build time: 16-bit
// stereo at 44.1 kHz (the sound output's own format, so it plays as it is),
// written as a WAV file into the theme's "Sound" folder.

#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;

void putLe(QByteArray& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// Two clicks of the shutter: a filtered noise burst each, decaying fast,
// with a low thump under the first.
QByteArray shutterSamples()
{
    const int frames = kRate * 22 / 100;
    QByteArray pcm;
    pcm.reserve(frames * kChannels * 2);
    std::uint32_t seed = 0x2545F491u;
    double low = 0;
    for (int i = 0; i < frames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = double(std::int32_t(seed)) / 2147483648.0;
        low += (noise - low) * 0.35;
        const double t = double(i) / kRate;
        double v = 0;
        for (double start : {0.0, 0.11}) {
            const double dt = t - start;
            if (dt >= 0)
                v += low * std::exp(-dt * 90.0) * (start == 0 ? 0.9 : 0.6);
        }
        v += 0.35 * std::sin(2 * M_PI * 95.0 * t) * std::exp(-t * 40.0);
        const auto s = std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 26000.0));
        for (int c = 0; c < kChannels; ++c)
            putLe(pcm, std::uint16_t(s), 2);
    }
    return pcm;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <theme folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/Sound");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    const QByteArray pcm = shutterSamples();
    QByteArray wav("RIFF");
    putLe(wav, std::uint32_t(36 + pcm.size()), 4);
    wav.append("WAVEfmt ");
    putLe(wav, 16, 4);
    putLe(wav, 1, 2); // PCM
    putLe(wav, kChannels, 2);
    putLe(wav, kRate, 4);
    putLe(wav, kRate * kChannels * 2, 4);
    putLe(wav, kChannels * 2, 2);
    putLe(wav, 16, 2);
    wav.append("data");
    putLe(wav, std::uint32_t(pcm.size()), 4);
    wav.append(pcm);
    QString error;
    if (!platform::writeFileAtomically(folder + QStringLiteral("/snapshot.wav"), wav, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
