#pragma once
// Photos as cameras, phones and desktops leave them, made from the real
// photographs a desktop background package ships (mate-backgrounds'
// nature folder, or the JPEGs in VELMORA_BENCH_PHOTO_SOURCE): each one a
// different crop, zoom and flip of a source photo brought to 12 megapixels
// (4000x3000, the portraits 3000x4000), saved in turn as a JPEG, a portrait
// JPEG stored sideways with its EXIF Orientation 6, a HEIC, a WebP, a
// portrait with Orientation 8, an 8-bit grey JPEG and a PNG.  Test patterns
// are flat fields and sharp edges; photographs cost the decoders and the
// encoder what users' photos cost them.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include "platform/UsableProcessors.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace bench {

// One photo of a slideshow and how ffmpeg shows it upright.
struct RealPhoto {
    QString path;
    QString kind;      // jpeg, exif6, heic, webp, exif8, grey, png
    QString reference; // a file ffmpeg reads showing the stored picture
    QString turn;      // the filters that make the stored picture upright ("" when it is)
};

// The kinds in the order the photos take them.
inline const QStringList& realPhotoKinds()
{
    static const QStringList kinds{QStringLiteral("jpeg"), QStringLiteral("exif6"), QStringLiteral("heic"),
                                   QStringLiteral("webp"), QStringLiteral("exif8"), QStringLiteral("grey"),
                                   QStringLiteral("png")};
    return kinds;
}

// A JPEG's bytes with an EXIF block whose only tag is the orientation,
// after its JFIF block (or its start of image when it has none).
inline QByteArray withOrientation(const QByteArray& jpeg, int orientation)
{
    if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8)
        return {};
    // Big-endian TIFF: header, one IFD of one SHORT entry (0x0112), no next IFD.
    QByteArray tiff = QByteArray("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);
    tiff += char(0);
    tiff += char(orientation);
    tiff += QByteArray(2, '\0');
    tiff += QByteArray(4, '\0');
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(body.size()) + 2;
    QByteArray app1("\xFF\xE1", 2);
    app1 += char(length >> 8);
    app1 += char(length & 0xFF);
    app1 += body;
    qsizetype at = 2;
    if (uchar(jpeg[2]) == 0xFF && uchar(jpeg[3]) == 0xE0 && jpeg.size() > 6)
        at = 4 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5]));
    return jpeg.left(at) + app1 + jpeg.mid(at);
}

// The source photographs, or none (then `why` says what to install).
inline QStringList realPhotoSources(QString* why)
{
    const QString given = qEnvironmentVariable("VELMORA_BENCH_PHOTO_SOURCE");
    const QString folder = given.isEmpty() ? QStringLiteral("/usr/share/backgrounds/mate/nature") : given;
    QStringList sources;
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")},
                                                        QDir::Files, QDir::Name))
        sources << f.absoluteFilePath();
    if (sources.isEmpty())
        *why = given.isEmpty() ? QStringLiteral("no photographs in %1: install them with `apt-get install "
                                                "mate-backgrounds` (or name a folder of JPEG photos in "
                                                "VELMORA_BENCH_PHOTO_SOURCE)")
                                     .arg(folder)
                               : QStringLiteral("no JPEG photos in VELMORA_BENCH_PHOTO_SOURCE (%1)").arg(folder);
    for (const char* tool : {"ffmpeg", "heif-enc", "heif-convert"})
        if (!sources.isEmpty() && QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                                         QStringLiteral("command -v %1 >/dev/null")
                                                                             .arg(QLatin1String(tool))})
                                      != 0) {
            *why = QStringLiteral("%1 is missing: install it with `apt-get install %2`")
                       .arg(QLatin1String(tool),
                            QLatin1String(tool[0] == 'f' ? "ffmpeg" : "libheif-examples"));
            sources.clear();
        }
    return sources;
}

namespace detail {

inline bool runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// ffmpeg's filters that cut photo `index`'s own view out of its source
// and bring it upright to `size`: a window of the size's shape, 70 to
// 100 % of the most the source holds, at a place of its own, flipped for
// every other round of the sources.
inline QString viewOf(int round, QSize size)
{
    const double part = 1.0 - 0.06 * (round % 6);
    const double ax = ((round * 37) % 11) / 10.0, ay = ((round * 53) % 7) / 6.0;
    const double aspect = double(size.width()) / size.height();
    QString f = QStringLiteral("crop=w='trunc(min(iw,ih*%1)*%2/2)*2':h='trunc(min(iw,ih*%1)*%2/%1/2)*2'"
                               ":x='(iw-ow)*%3':y='(ih-oh)*%4',scale=%5:%6:flags=lanczos,setsar=1")
                    .arg(aspect, 0, 'f', 6)
                    .arg(part, 0, 'f', 3)
                    .arg(ax, 0, 'f', 3)
                    .arg(ay, 0, 'f', 3)
                    .arg(size.width())
                    .arg(size.height());
    if (round % 2 == 1)
        f += QStringLiteral(",hflip");
    return f;
}

// Photo `index` written to `photo` (its reference beside it when ffmpeg
// cannot read it).
inline bool makeOne(const QString& source, int round, const RealPhoto& photo)
{
    const QString ffmpeg = QStringLiteral("ffmpeg");
    const QStringList head{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                           QStringLiteral("-nostdin"), QStringLiteral("-i"), source};
    const bool portrait = photo.kind.startsWith(QLatin1String("exif"));
    const QString view = viewOf(round, portrait ? QSize(3000, 4000) : QSize(4000, 3000));
    const QString jpeg420 = QStringLiteral(",format=yuvj420p");
    if (photo.kind == QLatin1String("jpeg"))
        return runTool(ffmpeg, head + QStringList{"-vf", view + jpeg420, "-q:v", "2", photo.path});
    if (portrait) {
        // Stored sideways: turned against the way the tag turns it back.
        const bool six = photo.kind == QLatin1String("exif6");
        const QString stored = photo.path + QStringLiteral(".stored.jpg");
        if (!runTool(ffmpeg, head + QStringList{"-vf",
                                                view + (six ? QStringLiteral(",transpose=2")
                                                            : QStringLiteral(",transpose=1"))
                                                    + jpeg420,
                                                "-q:v", "2", stored}))
            return false;
        QFile in(stored);
        const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        in.close();
        QFile::remove(stored);
        const QByteArray tagged = withOrientation(bytes, six ? 6 : 8);
        QFile out(photo.path);
        return !tagged.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(tagged) == tagged.size();
    }
    if (photo.kind == QLatin1String("webp"))
        return runTool(ffmpeg, head + QStringList{"-vf", view, "-c:v", "libwebp", "-quality", "90", photo.path});
    if (photo.kind == QLatin1String("png"))
        return runTool(ffmpeg, head + QStringList{"-vf", view + QStringLiteral(",format=rgb24"), photo.path});
    if (photo.kind == QLatin1String("grey")) {
        // ffmpeg's JPEG writer keeps three components; Qt's writes one.
        const QString pgm = photo.path + QStringLiteral(".pgm");
        if (!runTool(ffmpeg, head + QStringList{"-vf", view + QStringLiteral(",format=gray"), pgm}))
            return false;
        const QImage grey(pgm);
        QFile::remove(pgm);
        return grey.format() == QImage::Format_Grayscale8 && grey.save(photo.path, "JPEG", 92);
    }
    // HEIC: encoded from a lossless view, its reference the decoder's PNG.
    const QString png = photo.path + QStringLiteral(".in.png");
    const bool ok = runTool(ffmpeg, head + QStringList{"-vf", view + QStringLiteral(",format=rgb24"), png})
                    && runTool(QStringLiteral("heif-enc"), {QStringLiteral("-q"), QStringLiteral("85"),
                                                            QStringLiteral("-o"), photo.path, png})
                    && runTool(QStringLiteral("heif-convert"), {photo.path, photo.reference});
    QFile::remove(png);
    return ok;
}

} // namespace detail

// `count` photos in `folder` (made there once: a folder that holds a
// finished set is used again), or none with the reason in `why`.
inline std::vector<RealPhoto> makeRealPhotos(const QString& folder, int count, QString* why)
{
    const QStringList sources = realPhotoSources(why);
    if (sources.isEmpty())
        return {};
    QDir().mkpath(folder);
    std::vector<RealPhoto> photos;
    for (int i = 0; i < count; ++i) {
        RealPhoto p;
        p.kind = realPhotoKinds()[i % realPhotoKinds().size()];
        const QString ext = p.kind == QLatin1String("heic")   ? QStringLiteral("heic")
                            : p.kind == QLatin1String("webp") ? QStringLiteral("webp")
                            : p.kind == QLatin1String("png")  ? QStringLiteral("png")
                                                              : QStringLiteral("jpg");
        p.path = QDir(folder).filePath(QStringLiteral("photo%1-%2.%3").arg(i + 1, 4, 10, QLatin1Char('0')).arg(p.kind, ext));
        p.reference = p.kind == QLatin1String("heic") ? p.path + QStringLiteral(".png") : p.path;
        if (p.kind == QLatin1String("exif6"))
            p.turn = QStringLiteral("transpose=1");
        else if (p.kind == QLatin1String("exif8"))
            p.turn = QStringLiteral("transpose=2");
        photos.push_back(p);
    }
    // A set is finished when its list is written, after its last photo.
    const QString done = QDir(folder).filePath(QStringLiteral("made-%1.txt").arg(count));
    if (QFileInfo::exists(done))
        return photos;
    std::atomic<int> next{0}, failed{-1};
    const int threads = std::clamp(platform::usableProcessors() / 3, 1, 4);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (int i = next++; i < count && failed < 0; i = next++)
                if (!detail::makeOne(sources[i % sources.size()], i / int(sources.size()), photos[std::size_t(i)]))
                    failed = i;
        });
    for (std::thread& w : workers)
        w.join();
    if (failed >= 0) {
        *why = QStringLiteral("could not make %1").arg(photos[std::size_t(failed.load())].path);
        return {};
    }
    QFile list(done);
    if (list.open(QIODevice::WriteOnly))
        for (const RealPhoto& p : photos)
            list.write(p.path.toUtf8() + '\n');
    return photos;
}

} // namespace bench
