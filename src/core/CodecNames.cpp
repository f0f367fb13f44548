/*
 * Maps a codec or container name to its identifier by a linear scan of a fixed table, so "h264"
 * gives 0x2007 and an unlisted name gives 0.
 */
#include "core/CodecNames.h"

const std::array<CodecNameEntry, 11> CodecNameTable = {{
    {u"H265", 0x200E},
    {u"H264", 0x2007},
    {u"MPEG4", 0x2004},
    {u"VP8", 0x200C},
    {u"AAC", 0x1009},
    {u"AC3", 0x1005},
    {u"Vorbis", 0x1008},
    {u"MP4", 0x3002},
    {u"WEBM", 0x300A},
    {u"MP3", 0x1007},
    {u"GIFV", 0x4005},
}};

std::uint32_t LookupCodecId(const QString& name)
{
    for (const CodecNameEntry& entry : CodecNameTable) {
        if (name.compare(QStringView(entry.name), Qt::CaseInsensitive) == 0)
            return entry.id;
    }
    return 0;
}
