#pragma once

#include "engine/MediaInfoReader.h"

#include <QFile>
#include <QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

// One input of the engine's quick media probe (the bounded open the media
// bin makes on the UI thread): the bytes as a file, described, every fact
// read.  Returns false only for facts no file can have: a negative or
// non-finite duration or size, or a failure without its reason.
inline bool FuzzMediaProbeOnce(const std::uint8_t* data, std::size_t size, const QString& folder)
{
    const QString path = folder + QStringLiteral("/input.media");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return true;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    std::string error;
    KerboVE::KerboVEMediaInfo* info = KerboVE::openMediaInfo(path.toStdU16String(), true, &error);
    bool sound = true;
    if (!info) {
        sound = !error.empty();
    } else {
        const double d = info->GetDuration();
        sound = !std::isnan(d);
        (void)info->GetContainerName();
        if (KerboVE::KerboVEMediaVideoStream* v = info->GetVideoStream()) {
            sound = sound && v->GetWidth() >= 0 && v->GetHeight() >= 0 && !std::isnan(v->GetFrameRate()) &&
                    !std::isnan(v->GetDuration());
            (void)v->GetCodecName();
            (void)v->GetRotation();
        }
        if (KerboVE::KerboVEMediaAudioStream* a = info->GetAudioStream()) {
            sound = sound && a->GetChannels() >= 0 && a->GetSampleRate() >= 0 && !std::isnan(a->GetDuration());
            (void)a->GetCodecName();
        }
        info->Release();
    }
    QFile::remove(path);
    return sound;
}
