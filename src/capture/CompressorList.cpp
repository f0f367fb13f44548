/*
 * Builds the list of video encoders offered to the user from the codecs registered in FFmpeg. Each
 * codec passes a chain of filters, and the survivors are written into the caller's record in the
 * order FFmpeg iterates them.
 */
#include "capture/CompressorList.h"

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace vorcap {

int FillCompressorList(VorcapCompressorList* list)
{
    const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
    constexpr std::uint32_t vifp = MKTAG('V', 'I', 'F', 'P');
    int n = 0;
    void* it = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&it)) {
        // Tested before anything is written, so n is at most 29 when it indexes the record.
        if (n >= 30)
            break;
        if (!av_codec_is_encoder(codec) || codec->type != AVMEDIA_TYPE_VIDEO)
            continue;
        // The frames are 32-bit BGRA: only encoders that take them as they are.
        bool takesFrames = false;
        // An encoder that declares no pixel formats has a null list here and is left out.
        for (const AVPixelFormat* f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE && !takesFrames; ++f)
            takesFrames = *f == AV_PIX_FMT_BGRA || *f == AV_PIX_FMT_BGR0;
        if (!takesFrames)
            continue;
        // 0 means the RIFF table has no tag for this codec.
        const unsigned tag = av_codec_get_tag(tags, codec->id);
        if (tag == 0 || tag == vifp)
            continue;
        // One entry per FOURCC: several encoders may write the same one.
        bool seen = false;
        for (int i = 0; i < n && !seen; ++i)
            seen = list->handlers[i] == tag;
        // The first encoder found for a FOURCC supplies its description.
        if (seen)
            continue;
        const std::u16string name =
            QString::fromUtf8(codec->long_name ? codec->long_name : codec->name).toStdU16String();
        AssignRecordString(&list->descriptions[n], name.data(), name.size());
        list->handlers[n] = tag;
        ++n;
    }
    return n;
}

} // namespace vorcap
