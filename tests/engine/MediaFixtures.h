#pragma once

#include "engine/KerboVEMediaSample.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Media made at test time with ffmpeg's generated sources, once per test
// process, in a private folder.
namespace fixtures {

QString folder();
// The path of a named fixture, made with `ffmpeg <args> <path>` on first use.
QString make(const QString& name, const QStringList& args);

// Common fixtures (160x120, small).
QString cfrWithSound();      // 2 s, 25 fps, H.264 + AAC stereo 44.1 kHz, mp4
QString cfrBt709();          // cfrWithSound tagged BT.709 in limited range
// 0.4 s clips of 1920x1080 at 25 fps that state their colours: HLG, PQ and
// SDR in BT.2020 (HEVC 10-bit), BT.601, and full range (BT.709).
struct ColourClip {
    const char* name;
    QStringList encode;
    QString conversion; // with %1 and %2 for the size
    bool zscaled; // ffmpeg converts it with zscale (HDR, wide primaries)
    QString path() const;
    // ffmpeg's filters that turn its frames into BT.709 in limited range at
    // the size, colour-managed (the HDR ones tone-mapped).
    QString reference(int width, int height) const;
    // ffmpeg's filters that turn its frames into BGRA pictures of the size:
    // the SDR ones straight by their tags, shrunk by area.
    QString pictureReference(int width, int height) const;
};
const std::vector<ColourClip>& colourClips();
// 0.4 s of 640x360 at 25 fps, BT.709 in limited range, lossless H.264.
QString sdrPicture();
// sdrPicture carried in HLG as BT.2408 maps SDR into it (HEVC 10-bit,
// lossless, tagged BT.2020 and HLG).
QString hlgFromSdr();
// 0.4 s of 1280x720 HEVC 10-bit HLG, tagged as phones tag it, with a
// display matrix that turns it a quarter: a portrait clip.
QString portraitHlg();
QString vfr();               // 2 s of frames at uneven times, mkv
QString rotated90();         // 1 s, "rotate" = 90, mp4
QString veryShort();         // a single frame, mp4
QString soundOnly();         // 2 s sine, m4a
QString halfSilent();        // 1 s silence then 1 s tone at 0.5, wav
QString stillPicture();      // png
QString animatedGif();       // 1 s, 10 fps
QString truncated();         // the first half of cfrWithSound's bytes (its index is at the end)
QString truncatedIndexFirst(); // the first half of the same video written with its index first
QString notMedia();          // text

std::u16string u16(const QString& s);

// The frame with the greatest time <= t, decoded independently by the
// ffmpeg command into top-down BGRA at full size; empty on failure.
std::vector<uint8_t> referenceFrame(const QString& path, double t, int* width, int* height);
// PSNR of a sample (either row order) against a top-down BGRA reference.
double psnr(const KerboVE::KerboVEMediaSample& s, const std::vector<uint8_t>& reference);

// ffprobe's view of a file: {"streams": [...], "format": {...}}, frames
// counted.
QJsonObject probe(const QString& path);
// The first stream of a kind ("video"/"audio") from probe(), or empty.
QJsonObject streamOf(const QJsonObject& probed, const QString& kind);

// Files in a folder whose names start with a prefix (to find leftovers).
QStringList filesIn(const QString& dir);

} // namespace fixtures
