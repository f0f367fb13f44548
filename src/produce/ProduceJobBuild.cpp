/*
 * Turns the wizard's chosen list entries into output settings and then into the job of a produce
 * run, and wraps the merge of a prepared timeline as a step to be called later.
 * BuildOutputSettings reads the lists and parses their texts with LeadingInteger; BuildProduceJob
 * copies its result and adds upload details for the two sharing output types.
 */
#include "produce/ProduceJobBuild.h"

#include "model/CTDocument.h"

#include <algorithm>

namespace {

// The chosen entry of a list; a list never chosen outside itself reads its
// first entry.
QString chosen(const ProduceParameterList& list)
{
    if (list.values.isEmpty())
        return QString();
    // An index outside the list, such as -1, falls back to 0; the empty check above guarantees
    // that entry 0 exists.
    const int i = list.currentIndex >= 0 && list.currentIndex < list.values.size() ? list.currentIndex : 0;
    return list.values.at(i);
}

} // namespace

int LeadingInteger(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 v = 0;
    // Clamped after each digit, so a long run of digits stops at 0x7FFFFFFF and v * 10 cannot
    // overflow. The first non-digit ends the number: "192 kbps" gives 192.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        v = std::min<qint64>(v * 10 + (text[i].unicode() - u'0'), 0x7FFFFFFF);
    return int(negative ? -v : v);
}

ProduceOutputSettings BuildOutputSettings(const ProduceFormatLists& lists, const QString& savedFrameSize,
                                          const QString& outputPath)
{
    ProduceOutputSettings s;
    const ProduceParameterList& size = lists.size;
    // Index 0 fails this test on purpose, unlike in chosen(), so the first entry's own text is
    // never parsed as a size.
    const QString sizeText = size.currentIndex > 0 && size.currentIndex < size.values.size()
                                 ? size.values.at(size.currentIndex)
                                 : savedFrameSize;
    const int x = sizeText.lastIndexOf(QLatin1Char('x'));
    // "1280x720" gives 1280 and 720. Without an x the whole text is the height: "720p" gives width
    // 0 and height 720.
    s.width = x < 0 ? 0 : LeadingInteger(sizeText.left(x));
    s.height = LeadingInteger(x < 0 ? sizeText : sizeText.mid(x + 1));
    s.videoCodecName = chosen(lists.videoCodec).toLower();
    s.videoBitRateKbps = LeadingInteger(chosen(lists.videoBitrate));
    s.frameRateText = chosen(lists.videoFrameRate);
    s.audioCodecName = chosen(lists.audioCodec).toLower();
    s.audioSampleRate = LeadingInteger(chosen(lists.audioSampleRate));
    const QString channels = chosen(lists.audioChannels);
    // LeadingInteger would read "5.1" as 5, so that entry is matched first.
    s.audioChannels = channels.compare(QLatin1String("5.1"), Qt::CaseInsensitive) == 0 ? 6 : LeadingInteger(channels);
    s.audioBitRateKbps = LeadingInteger(chosen(lists.audioBitrate));
    s.formatName = lists.fileExt.toLower();
    s.integerSetting = lists.loopCount;
    s.outputPath = outputPath;
    return s;
}

ProduceJob BuildProduceJob(const QString& outputType, const ProduceOutputSettings& output,
                           const ProduceUploadInfo& upload)
{
    ProduceJob job;
    CopyOutputSettings(job.output, output);
    if (outputType == kYouTubeOutputType || outputType == kVimeoOutputType) {
        job.uploadKind = outputType == kYouTubeOutputType ? UploadKind::YouTube : UploadKind::Vimeo;
        CopyUploadInfo(job.upload, upload);
        // Must follow the copy, which would otherwise overwrite it with the caller's uploadFile.
        job.upload.uploadFile = output.outputPath;
    }
    return job;
}

CProduceTask::ProduceStep MergeProduceStep(const PreparedProduce& prepared)
{
    // The reason text is written on success as well, so why must point to a string.
    return [prepared](KerboVE::KerboVETranscoderCallback* callback, QString* why) {
        std::string reason;
        const bool done = CTDocument::RunMergeOption(prepared.option.get(), callback, &reason);
        *why = QString::fromStdString(reason);
        return done;
    };
}
