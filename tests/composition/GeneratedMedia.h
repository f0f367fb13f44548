#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

// Media made for one test program with ffmpeg's generated sources.
struct GeneratedMedia {
    QTemporaryDir dir;
    // Runs ffmpeg with the arguments before the output path; empty on failure.
    QString Make(const QString& name, const QStringList& args)
    {
        const QString path = dir.filePath(name);
        QProcess p;
        p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args + QStringList{path});
        if (!p.waitForFinished(120000) || p.exitCode() != 0)
            return QString();
        return path;
    }
};

// Every frame of a video file at the given size as ffmpeg gives it in
// the pixel format, `size` bytes each.
inline std::vector<QByteArray> DecodeFrames(const QString& path, int width, int height, const QString& pixelFormat,
                                            int size)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", pixelFormat, "-s",
                                       QStringLiteral("%1x%2").arg(width).arg(height), "-"});
    std::vector<QByteArray> frames;
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return frames;
    const QByteArray all = p.readAllStandardOutput();
    for (int at = 0; at + size <= all.size(); at += size)
        frames.push_back(all.mid(at, size));
    return frames;
}

// Every frame of a video file as top-down BGRA rows of the given size.
inline std::vector<QByteArray> DecodeFramesBgra(const QString& path, int width, int height)
{
    return DecodeFrames(path, width, height, QStringLiteral("bgra"), width * height * 4);
}
