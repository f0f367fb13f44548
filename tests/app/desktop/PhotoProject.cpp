// Writes what the photo desktop run opens: an HEIC made from a picture with
// libheif's encoder, and a project whose one track shows the given pictures
// one after another, each for the given seconds (under a title that lasts
// as long as they do, for "titled").  A clip among them (named by a video
// file's extension) is placed as a clip, from its start.
//   velmora-test-photoproject heic <out.heic> <picture>
//   velmora-test-photoproject project|titled <out.vmpx> <seconds> <picture>...
#include "common/HeicFiles.h"
#include "common/SavedProject.h"
#include "document/CElementFactory.h"
#include "document/ProjectFileReader.h"
#include "model/CMediaInfo.h"

#include <QGuiApplication>
#include <QImage>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <json/value.h>

namespace {

int writeProject(const QString& path, double seconds, const QStringList& pictures, bool titled)
{
    auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
    doc->InitNew();
    Json::Value bin(Json::objectValue);
    for (int i = 0; i < pictures.size(); ++i) {
        bin["mediabin"].append(Json::Value(Json::objectValue));
        bin["mediabin"][i]["src"] = pictures[i].toStdString();
        // Pictures, whatever this program's own reader makes of them: the
        // editor reads their facts again.  A clip is a clip: its length
        // comes from the probe the reader makes of it.
        const bool clip = CMediaInfoManager::GetMediaKind(pictures[i]) == MediaKind::Video;
        bin["mediabin"][i]["type"] = clip ? MediaKind::Video : MediaKind::Image;
    }
    ProjectFileReader::ReadMediaBin(bin, pictures, doc->GetMediaManager().get(), {});
    // Titled, the pictures go on a track of their own below the first,
    // which the title takes: the timeline draws its first track on top.
    TrackPtr track = doc->GetTrack(1);
    if (titled) {
        track = CTDocument::CreateTrack(doc, false);
        doc->AddChild(track);
    }
    for (int i = 0; i < pictures.size(); ++i) {
        auto media = doc->GetMediaManager()->FindByPath(pictures[i]);
        auto e = media ? CElementFactory::CreateMediaElement(doc, track, media) : ElementPtr();
        if (!e) {
            std::fprintf(stderr, "no clip of %s\n", qPrintable(pictures[i]));
            return 1;
        }
        e->SetBeginTime(i * seconds);
        e->SetEndTime((i + 1) * seconds);
        track->AddChild(e);
    }
    if (titled) {
        const TrackPtr above = doc->GetTrack(1);
        auto title = CElementFactory::CreateTextElement(doc, above, nullptr);
        if (!title) {
            std::fprintf(stderr, "no title\n");
            return 1;
        }
        title->SetBeginTime(0);
        title->SetEndTime(double(pictures.size()) * seconds);
        above->AddChild(title);
    }
    doc->MoveTo(0);
    COptions options;
    QString error;
    if (!SaveProjectAsTheEditorDoes(path, *doc, options, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("heic"))
        return fixtures::writeHeic(args[2], QImage(args[3])) ? 0 : 1;
    const bool titled = args.size() >= 5 && args[1] == QLatin1String("titled");
    if (args.size() >= 5 && (args[1] == QLatin1String("project") || titled)) {
        const double seconds = args[3].toDouble();
        if (!(seconds > 0 && seconds < 3600)) {
            std::fprintf(stderr, "the seconds must lie between 0 and 3600\n");
            return 2;
        }
        return writeProject(args[2], seconds, args.mid(4), titled);
    }
    std::fprintf(stderr, "usage: velmora-test-photoproject heic <out.heic> <picture>\n"
                         "       velmora-test-photoproject project|titled <out.vmpx> <seconds> <picture>...\n");
    return 2;
}
