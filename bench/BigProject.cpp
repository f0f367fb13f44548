// A project of many clips: 10,000 pictures of one small PNG on 100 tracks
// (VELMORA_BENCH_CLIPS, VELMORA_BENCH_TRACKS), built in memory, saved,
// then read back as the editor opens a file: parse, load into a new
// document, build the canvas's layer stack. Printed: the wall time of each
// step and the resident memory the document adds, beside melt reading an
// MLT playlist of the same clips (to its first frame) in the same run.
// VELMORA_BENCH_PROJECT_OUT keeps the project for a run of the editor.
// Then the timeline's view while it scrolls: each paint of a 1600x900
// view of the opened project as it scrolls across and down, at the zoom a
// project opens with and zoomed to fit (every clip in view), beside the same
// of a project of 100 clips.
#include "BenchClock.h"
#include "commands/SelectionRangeOperations.h"
#include "core/CDpiHelper.h"
#include "core/CFrameRateTable.h"
#include "core/COptions.h"
#include "composition/CMoMultiLayerManager.h"
#include "composition/EditableLayers.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "document/CProjectLoader.h"
#include "document/ProjectFileReader.h"
#include "document/ProjectFileWriter.h"
#include "timeline/CTimeline.h"
#include "timeline/CTrackViewer.h"
#include "uicontrols/CColorScheme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <json/value.h>

namespace {

// Unset, zero, negative or non-numeric values all give `fallback`. With the positive fallbacks
// main passes, the clip and track counts are therefore at least 1 and can be used as divisors.
int envInt(const char* name, int fallback)
{
    const char* s = std::getenv(name);
    const int v = s ? std::atoi(s) : 0;
    return v > 0 ? v : fallback;
}

// Fills the tracks in order with clips that share one media entry. Both counts must be positive,
// since the share of a track is a division by `tracks`. main uses it for the project it saves and
// again for the small document the paints are compared with.
DocumentPtr buildDocument(const QString& pic, int clips, int tracks)
{
    auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
    doc->InitNew();
    // The picture enters the media manager through the project reader, as a bin with a single
    // entry, so that FindByPath can then return the media object for the clips.
    Json::Value bin(Json::objectValue);
    bin["mediabin"].append(Json::Value(Json::objectValue));
    bin["mediabin"][0]["src"] = pic.toStdString();
    ProjectFileReader::ReadMediaBin(bin, {pic}, doc->GetMediaManager().get(), {});
    auto media = doc->GetMediaManager()->FindByPath(pic);
    // One child is left out of the count, and the loop below numbers the tracks from 1. Children
    // the new document already has are counted, so just the missing tracks are added.
    while (doc->GetChildCount() - 1 < tracks)
        doc->AddChild(CElementFactory::CreateTrack(doc, false));
    // Rounded up so that no clip is left over: 10,000 clips on 100 tracks give 100 each, and 10
    // clips on 4 tracks give 3, 3, 3 and 1, the last track being cut short by the check on `made`.
    const int perTrack = (clips + tracks - 1) / tracks;
    int made = 0;
    for (int t = 1; t <= tracks && made < clips; ++t) {
        auto track = doc->GetTrack(t);
        for (int i = 0; i < perTrack && made < clips; ++i, ++made) {
            auto e = CElementFactory::CreateMediaElement(doc, track, media);
            // Clip i runs from 2i to 2i + 2 seconds, so neighbours touch without gap or overlap,
            // and 100 clips fill 200 seconds of a track.
            e->SetBeginTime(i * 2.0);
            e->SetEndTime(i * 2.0 + 2.0);
            track->AddChild(e);
        }
    }
    doc->MoveTo(0);
    return doc;
}

// Both times are in seconds. `mean` holds the sum of the paints until timelinePaints divides it at
// the end.
struct PaintTimes {
    double mean = 0, worst = 0;
    int paints = 0;
};

// Paints of the timeline view while the document scrolls in steps across
// its width and down its tracks.
PaintTimes timelinePaints(const DocumentPtr& doc, COptions& options, bool fit)
{
    CTDocument::SetAppDocument(doc);
    TimelineClipboards clipboards(doc);
    TrackViewerServices s;
    s.options = &options;
    s.clipboards = &clipboards;
    PaintTimes t;
    {
        // The viewer lives in a block of its own so that it is destroyed before the application
        // document is cleared below.
        CTrackViewer viewer(doc, s);
        viewer.resize(1600, 900);
        viewer.show();
        if (fit)
            if (const auto timeline = viewer.GetTimeline())
                timeline->ZoomToFit([](int, int, bool) {}, doc->GetEndTime() - doc->GetBeginTime(), viewer.width());
        viewer.Layout();
        const TRect client(0, 0, viewer.width(), viewer.height());
        // The scroll range is what the document needs beyond the view, or 0 when it fits: 5000
        // pixels in a 1600-pixel view leave 3400. It is read after the zoom and the layout, so it
        // belongs to the zoom being measured.
        const int maxX = std::max(0, doc->GetRequiredWidth(client) - viewer.width());
        const int maxY = std::max(0, doc->GetRequiredHeight(client) - viewer.height());
        QImage target(viewer.size(), QImage::Format_ARGB32_Premultiplied);
        constexpr int kSteps = 40;
        for (int i = 0; i <= kSteps; ++i) {
            // Across moves evenly from 0 to maxX, while down jumps about: i * 7 modulo 41 takes
            // each value from 0 to 40 once, because 7 and 41 share no factor. Steps 0, 1, 2 and 6
            // land on 0, 7, 14 and 1 fortieths of maxY. The scroll is set before the clock starts,
            // so the time covers the render alone.
            doc->SetScroll(maxX * i / kSteps, maxY * ((i * 7) % (kSteps + 1)) / kSteps);
            const double t0 = bench::now();
            viewer.render(&target);
            const double dt = bench::now() - t0;
            t.mean += dt;
            t.worst = std::max(t.worst, dt);
            ++t.paints;
        }
    }
    t.mean /= std::max(1, t.paints);
    CTDocument::SetAppDocument(nullptr);
    return t;
}

// Spreads the clips over the tracks by the same rounding as buildDocument, one playlist a track.
// An empty path means the file could not be opened or was written short, and main then leaves melt
// out.
QString meltPlaylist(const QString& folder, const QString& pic, int clips, int tracks)
{
    const int perTrack = (clips + tracks - 1) / tracks;
    QByteArray xml = "<?xml version=\"1.0\"?>\n<mlt>\n";
    int made = 0;
    for (int t = 0; t < tracks && made < clips; ++t) {
        xml += "<playlist id=\"t" + QByteArray::number(t) + "\">\n";
        for (int i = 0; i < perTrack && made < clips; ++i, ++made)
            xml += "<producer><property name=\"resource\">" + pic.toUtf8() +
                   "</property><property name=\"length\">60</property></producer>\n";
        xml += "</playlist>\n";
    }
    xml += "<tractor><multitrack>";
    for (int t = 0; t < tracks; ++t)
        xml += "<track producer=\"t" + QByteArray::number(t) + "\"/>";
    xml += "</multitrack></tractor>\n</mlt>\n";
    const QString path = folder + QStringLiteral("/big.mlt");
    // Closed, and so flushed, when it goes out of scope on return, before main has melt read it.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(xml) != xml.size())
        return QString();
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin when the application object is built, so this has to come
    // first. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int clips = envInt("VELMORA_BENCH_CLIPS", 10000);
    const int tracks = envInt("VELMORA_BENCH_TRACKS", 100);
    // HOME and the XDG folders are redirected before the options are created, so settings and
    // caches looked up through them come from this folder and not the user's own. It is removed
    // when main returns.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    COptions options;
    COptions::SetInstance(&options);
    CFrameRateTable::Instance().SetCurrentByFlag(64);
    CDpiHelper::SetDpiForTesting(96, 96);
    CColorScheme::FillDarkTheme();

    const QString pic = home.filePath(QStringLiteral("pic.png"));
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (!image.save(pic, "PNG"))
        return 1;
    const QString projectPath = home.filePath(QStringLiteral("big.vmpx"));

    // Line buffering brings each figure out as its step ends, even when the output goes to a pipe
    // or a file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("%d clips on %d tracks, load %.1f\n", clips, tracks, bench::loadAverage());
    // Read once the application, the options and the picture exist, so that the growth printed for
    // the build leaves them out.
    const long base = bench::residentKiB();
    double t0 = bench::now();
    DocumentPtr built = buildDocument(pic, clips, tracks);
    std::printf("build      %7.3f s   resident +%ld MiB (%.1f KiB a clip)\n", bench::now() - t0,
                (bench::residentKiB() - base) / 1024, double(bench::residentKiB() - base) / clips);

    CProject project;
    project.InitFromOptions(options, false);
    project.SetPath(projectPath);
    CCaptionOptions captions;
    for (int round = 0; round < 3; ++round) {
        t0 = bench::now();
        QString error;
        const bool ok = ProjectFileWriter::WriteProjectFile(projectPath, *built, project, captions, false, false, &error);
        std::printf("save       %7.3f s   %s, %lld bytes\n", bench::now() - t0, ok ? "written" : qPrintable(error),
                    static_cast<long long>(QFileInfo(projectPath).size()));
        if (!ok)
            return 1;
    }
    // main lets go of the built document before the first open reads its starting memory, so that
    // releasing it is not set against the opened document's growth.
    built.reset();
    // VELMORA_BENCH_PROJECT_OUT: keep the project and its picture there,
    // for a run of the editor on it.
    if (const QByteArray out = qgetenv("VELMORA_BENCH_PROJECT_OUT"); !out.isEmpty()) {
        QDir().mkpath(QString::fromUtf8(out));
        // QFile::copy does not overwrite, so a pic.png already in the folder stays as it is.
        QFile::copy(pic, QString::fromUtf8(out) + QStringLiteral("/pic.png"));
        QFile in(projectPath);
        QFile to(QString::fromUtf8(out) + QStringLiteral("/big.vmpx"));
        if (!in.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly))
            return 1;
        // The saved project names the picture by its path in the temporary folder, which does not
        // outlive the run. The copy is rewritten to name the picture beside it.
        to.write(in.readAll().replace(pic.toUtf8(), (QString::fromUtf8(out) + QStringLiteral("/pic.png")).toUtf8()));
    }

    // Keeps the last round's document for the timeline paints. From the second round on, the
    // previous document stays alive until the assignment at the end of the round, so the memory
    // read at the start includes it.
    DocumentPtr opened;
    for (int round = 0; round < 3; ++round) {
        const long before = bench::residentKiB();
        t0 = bench::now();
        QFile f(projectPath);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        Json::Value root;
        if (!ProjectFileReader::ParseProjectText(f.readAll(), &root))
            return 1;
        // The three marks share one start, so the later steps are printed as differences: marks at
        // 0.5, 1.7 and 2.0 s read as parse 0.5, load 1.2 and layers 0.3. Reading the file counts
        // as parsing.
        const double parsed = bench::now() - t0;
        ProjectLoadJob job;
        job.document = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
        job.project = std::make_shared<CProject>();
        job.project->InitFromOptions(options, false);
        job.project->SetPath(projectPath);
        job.captions = std::make_shared<CCaptionOptions>();
        job.root = std::move(root);
        job.paced = false;
        const ProjectLoadResult r = CProjectLoader::Run(job, {}, {}, {});
        const double loaded = bench::now() - t0;
        // The parsed tree is dropped before the resident memory is read for the printout. Its
        // release falls after the load mark, so it counts in the layers' time.
        job.root = Json::Value();
        // The canvas's layer stack, as the window builds it once the
        // project is in.
        const auto layers = BuildEditableLayers(*job.document, EditableLayerSources{});
        const double stacked = bench::now() - t0;
        std::printf("open       %7.3f s   (parse %.3f s, load %.3f s, layers %.3f s)  failure %d  "
                    "resident +%ld MiB (%.1f KiB a clip)\n",
                    stacked, parsed, loaded - parsed, stacked - loaded, r.failure, (bench::residentKiB() - before) / 1024,
                    double(bench::residentKiB() - before) / clips);
        opened = job.document;
    }

    if (opened) {
        // With the default counts this is 10 clips on each of 10 tracks, 20 seconds long, against
        // 200 seconds for the opened project.
        const DocumentPtr small = buildDocument(pic, std::min(clips, 100), std::min(tracks, 10));
        for (const bool fit : {false, true}) {
            const PaintTimes big = timelinePaints(opened, options, fit);
            const PaintTimes few = timelinePaints(small, options, fit);
            std::printf("timeline %s  %d paints, mean %6.2f ms, worst %6.2f ms   (100 clips: mean %6.2f ms, "
                        "worst %6.2f ms)\n",
                        fit ? "fit " : "open", big.paints, big.mean * 1e3, big.worst * 1e3, few.mean * 1e3,
                        few.worst * 1e3);
        }
        opened.reset();
    }

    const QString mlt = meltPlaylist(home.path(), pic, clips, tracks);
    if (!mlt.isEmpty() && !QStandardPaths::findExecutable(QStringLiteral("melt")).isEmpty()) {
        // One round: melt takes minutes over this many producers.
        {
            QProcess melt;
            t0 = bench::now();
            // The %M format makes time write the peak resident size in KiB to standard error once
            // melt has ended, which is why the last line of that output is the one parsed below.
            melt.start(QStringLiteral("/usr/bin/time"),
                       {QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("melt"), mlt, QStringLiteral("in=0"), QStringLiteral("out=0"),
                        QStringLiteral("-consumer"), QStringLiteral("null"), QStringLiteral("real_time=0"),
                        QStringLiteral("terminate_on_pause=1")});
            melt.waitForFinished(600000);
            const QByteArray err = melt.readAllStandardError().trimmed();
            std::printf("melt open  %7.3f s   peak resident %ld MiB\n", bench::now() - t0,
                        err.split('\n').last().toLong() / 1024);
        }
    }
    // The instance pointer refers to a local of main, so it is cleared before that local is
    // destroyed.
    COptions::SetInstance(nullptr);
    return 0;
}
