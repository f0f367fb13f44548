#pragma once

// Pictures held to stored references: the expected picture, a tolerance in
// levels, and on a failure the picture that was made written out beside the
// expected one, so a person sees what moved and where.  Run a test with
// VELMORA_UPDATE_REFERENCES=1 to write its references again after a
// deliberate change, and look at them before committing.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace testrefs {

// Channels of 8 or 16 bits, interleaved in R, G, B, A order: 1 (grey),
// 3 (RGB) or 4 (RGBA).  What a module's picture types are turned into so
// that every depth keeps every bit in a PNG.
struct ChannelPicture {
    int width = 0, height = 0, channels = 0, bits = 8;
    std::vector<std::uint16_t> values;

    ChannelPicture() = default;
    ChannelPicture(int w, int h, int c, int b)
        : width(w), height(h), channels(c), bits(b), values(std::size_t(w) * std::size_t(h) * std::size_t(c))
    {
    }
    std::uint16_t& at(int x, int y, int c)
    {
        return values[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(channels) + std::size_t(c)];
    }
    std::uint16_t at(int x, int y, int c) const
    {
        return values[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * std::size_t(channels) + std::size_t(c)];
    }
};

inline QImage::Format imageFormat(int channels, int bits)
{
    if (channels == 1)
        return bits == 16 ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8;
    if (channels == 3)
        return bits == 16 ? QImage::Format_RGBX64 : QImage::Format_RGB888;
    return bits == 16 ? QImage::Format_RGBA64 : QImage::Format_RGBA8888;
}

// Every bit kept: grey, RGB and RGBA PNGs of the picture's own depth.
inline QImage toImage(const ChannelPicture& p)
{
    QImage image(p.width, p.height, imageFormat(p.channels, p.bits));
    const int stored = p.channels == 3 && p.bits == 16 ? 4 : p.channels;
    for (int y = 0; y < p.height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < stored; ++c) {
                const std::uint16_t v = c < p.channels ? p.at(x, y, c) : std::uint16_t(0xFFFF);
                if (p.bits == 16)
                    reinterpret_cast<std::uint16_t*>(line)[x * stored + c] = v;
                else
                    line[x * stored + c] = uchar(v);
            }
    }
    return image;
}

inline ChannelPicture fromImage(QImage image, int channels, int bits)
{
    image = image.convertToFormat(imageFormat(channels, bits));
    ChannelPicture p(image.width(), image.height(), channels, bits);
    const int stored = channels == 3 && bits == 16 ? 4 : channels;
    for (int y = 0; y < p.height; ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < channels; ++c)
                p.at(x, y, c) = bits == 16 ? reinterpret_cast<const std::uint16_t*>(line)[x * stored + c]
                                           : std::uint16_t(line[x * stored + c]);
    }
    return p;
}

// A large picture is held by three of its tiles (its top left, its middle
// and its bottom right, side by side): the roads that only large pictures
// take are still held, and the reference stays small.
inline ChannelPicture tilesOf(const ChannelPicture& p, int tile = 64)
{
    const int tw = std::min(tile, p.width), th = std::min(tile, p.height);
    const int origins[3][2] = {{0, 0}, {(p.width - tw) / 2, (p.height - th) / 2}, {p.width - tw, p.height - th}};
    ChannelPicture out(3 * tw, th, p.channels, p.bits);
    for (int t = 0; t < 3; ++t)
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x)
                for (int c = 0; c < p.channels; ++c)
                    out.at(t * tw + x, y, c) = p.at(origins[t][0] + x, origins[t][1] + y, c);
    return out;
}

// What a reference keeps of a picture: three of its tiles `tile` pixels a
// side (see tilesOf), or all of it where that is no larger.
inline ChannelPicture heldPart(const ChannelPicture& p, int tile)
{
    return p.width * p.height <= 3 * tile * tile ? p : tilesOf(p, tile);
}

// Pictures of one size and kind in rows of `columns`, left to right: one
// reference holds the results of a table of settings.
inline ChannelPicture sheetOf(const std::vector<ChannelPicture>& cells, int columns)
{
    if (cells.empty())
        return ChannelPicture();
    const ChannelPicture& first = cells.front();
    const int rows = (int(cells.size()) + columns - 1) / columns;
    ChannelPicture out(columns * first.width, rows * first.height, first.channels, first.bits);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const ChannelPicture& cell = cells[i];
        if (cell.width != first.width || cell.height != first.height || cell.channels != first.channels ||
            cell.bits != first.bits) {
            ADD_FAILURE() << "a sheet of pictures of different sizes or kinds";
            return ChannelPicture();
        }
        const int x0 = int(i) % columns * first.width, y0 = int(i) / columns * first.height;
        for (int y = 0; y < cell.height; ++y)
            for (int x = 0; x < cell.width; ++x)
                for (int c = 0; c < cell.channels; ++c)
                    out.at(x0 + x, y0 + y, c) = cell.at(x, y, c);
    }
    return out;
}

inline QString fileStem(const QString& name)
{
    QString stem = name;
    stem.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    return stem;
}

inline QString artifactFolder(const QString& module)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/") + module;
    QDir().mkpath(folder);
    return folder;
}

// Compares `got` with <referenceDir>/<name>.png: every channel value must
// be within `allowed` levels of the picture's own depth.
inline ::testing::AssertionResult matchesReferenceWithin(const ChannelPicture& got, const QString& referenceDir,
                                                         const QString& module, const QString& name, int allowed)
{
    const QString stem = fileStem(name);
    const QString path = referenceDir + QLatin1Char('/') + stem + QStringLiteral(".png");
    if (qEnvironmentVariableIsSet("VELMORA_UPDATE_REFERENCES")) {
        QDir().mkpath(referenceDir);
        if (!toImage(got).save(path))
            return ::testing::AssertionFailure() << "could not write " << path.toStdString();
        return ::testing::AssertionSuccess();
    }
    const QImage stored(path);
    const QString artifacts = artifactFolder(module) + QLatin1Char('/') + stem;
    if (stored.isNull()) {
        toImage(got).save(artifacts + QStringLiteral(".png"));
        return ::testing::AssertionFailure() << "no reference " << path.toStdString();
    }
    const ChannelPicture want = fromImage(stored, got.channels, got.bits);
    if (want.width != got.width || want.height != got.height) {
        toImage(got).save(artifacts + QStringLiteral(".failed.png"));
        return ::testing::AssertionFailure() << name.toStdString() << ": " << got.width << " x " << got.height
                                             << " against the reference's " << want.width << " x " << want.height;
    }
    int worst = 0;
    std::size_t over = 0;
    for (std::size_t i = 0; i < got.values.size(); ++i) {
        const int d = std::abs(int(got.values[i]) - int(want.values[i]));
        worst = std::max(worst, d);
        over += d > allowed;
    }
    if (over == 0)
        return ::testing::AssertionSuccess();
    toImage(got).save(artifacts + QStringLiteral(".failed.png"));
    toImage(want).save(artifacts + QStringLiteral(".expected.png"));
    return ::testing::AssertionFailure() << name.toStdString() << ": " << over << " of " << got.values.size()
                                         << " channel values differ by more than " << allowed << " (at most "
                                         << worst << "); the picture made is " << artifacts.toStdString()
                                         << ".failed.png";
}

// The same with `tolerance` in levels of eight bits (a 16-bit picture may
// move 257 times as far).
inline ::testing::AssertionResult matchesReference(const ChannelPicture& got, const QString& referenceDir,
                                                   const QString& module, const QString& name, int tolerance)
{
    return matchesReferenceWithin(got, referenceDir, module, name, got.bits == 16 ? tolerance * 257 : tolerance);
}

} // namespace testrefs
