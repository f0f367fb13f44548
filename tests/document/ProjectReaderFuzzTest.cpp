#include "ProjectFileFixtures.h"
#include "document/CElementFactory.h"

#include "../../fuzz/ProjectReaderFuzzEntry.h"
#include "model/CAdvanceItemManager.h"
#include "model/controllers/CPropertyController.h"
#include "model/controllers/CTransitionPropertyController.h"
#include "model/properties/CAnimationProperty.h"
#include "model/properties/CLayerProperty.h"
#include "model/properties/CTransitionProperty.h"

#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <future>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The current generation with one element of each kind, and an older one.
QByteArray seedCurrent()
{
    auto doc = CTDocument::Create(nullptr, CElementFactory::WithTrackReaders());
    doc->InitNew();
    auto track = doc->GetTrack(1);
    auto media = std::make_shared<CMediaInfo>();
    media->kind = MediaKind::Video;
    media->fullPath = QStringLiteral("C:/clips/a.mp4");
    media->state = MediaState::Missing;
    doc->GetMediaManager()->Add(media);
    double t = 0;
    for (const ElementPtr& e :
         {ElementPtr(CElementFactory::CreateMediaElement(doc, track, media)),
          ElementPtr(CElementFactory::CreateSeparatedAudioElement(doc, track, media)),
          CElementFactory::CreateTextElement(doc, track, nullptr), CElementFactory::CreateCaptionElement(doc, track),
          CElementFactory::CreateAnnotationElement(
              doc, track, CAdvanceItemManager::Instance().FindAnnotationItem(CAdvanceItemManager::Mosaic)),
          CElementFactory::CreateOverlayElement(doc, track, std::make_shared<COverlayItem>())}) {
        e->SetBeginTime(t);
        e->SetEndTime(t + 1.5);
        t += 1.5;
        track->AddChild(e);
    }
    // The video carries a transition at each end, an animation and a filter,
    // so that damaged times reach them too.
    CPropertyController* video = track->GetChild(0)->GetController();
    if (CTransitionPropertyController* transitions = video->GetTransitionController()) {
        for (int which : {0, 1}) {
            auto transition = std::make_shared<CTransitionProperty>(video, 3);
            transitions->SetTransition(which, transition);
            transition->SetDuration(0.5);
        }
    }
    if (CAnimationPropertyController* animations = video->GetAnimationController()) {
        auto animation = std::static_pointer_cast<CAnimationProperty>(
            CPropertyController::CreateProperty(video, PropertyTypeId::ImageAnimation, 0));
        animation->SetTimes(0.25, 1.0);
        animations->AddAnimation(animation);
    }
    auto filter = std::dynamic_pointer_cast<CLayerProperty>(
        CPropertyController::CreateProperty(video, PropertyTypeId::FilterSelector, 1));
    filter->SetTimes(0.5, 1.5);
    video->AddLayerProperty(filter);
    doc->MoveTo(0);
    CProject project;
    return ProjectFileWriter::SerializeProjectJson(
        ProjectFileWriter::BuildProjectJson(*doc, project, CCaptionOptions(), false, false));
}

const char kOlder[] = R"({"appclient": {"name": "Pixalto Montaro", "platform": "Windows", "version": "4.0"},
 "canvassetting": {"width": 640, "height": 480, "lockratio": 0, "backgroundcolor": {"r": 0, "g": 0, "b": 0},
   "scale": {"scalefitchecked": 1, "scaletext": "100%", "scaletype": 8, "scalevalue": 100}},
 "projectsetting": {"isautosave": 0, "iszip": 1},
 "globalcaptionattributes": {"fontname": "Arial", "fontsize": 20, "alignment": 2, "opacity": 80, "position": 1,
   "backgroundcolor": {"r": 1, "g": 2, "b": 3}, "foregroundcolor": {"r": 4, "g": 5, "b": 6}},
 "mediabin": [{"src": "a.mp4"}],
 "timeline": {"duration": 90, "playhead": 3, "tracks": [{"isvirtual": 1, "height": 55, "count": 0},
   {"height": 80, "count": 2, "telements": [{"_type": "VIDEO", "begintimestamp": 0, "duration": 30,
     "attributesMediaFile": {"filename": "a.mp4"}}, {"_type": "CAPTION", "begintimestamp": 30, "duration": 30}]}]}})";
} // namespace

// The fuzz target's entry point over a fixed corpus made from the seeds by
// byte flips, cuts, splices and number swaps; a crash or leak shows under
// the sanitizer build, a broken timeline or a save/load mismatch as a
// failure.
TEST_F(ProjectFilesFixture, ReaderFuzzEntryOverAFixedCorpus)
{
    const std::vector<QByteArray> seeds = {seedCurrent(), QByteArray(kOlder)};
    std::mt19937 random(20240611);
    const char* const tokens[] = {"-1", "1e300", "0", "\"x\"", "{}", "[]", "null", "2147483648", "true", "-0.0",
                                  "[[[[[[", "\"C:\\\\a\\\\b.mp4\""};
    int mismatches = 0, loaded = 0;
    for (int i = 0; i < 2000; ++i) {
        QByteArray input = seeds[size_t(i) % seeds.size()];
        const int edits = 1 + int(random() % 4);
        for (int k = 0; k < edits && !input.isEmpty(); ++k) {
            const qsizetype at = qsizetype(random() % quint32(input.size()));
            switch (random() % 4) {
            case 0:
                input[at] = char(random() % 256);
                break;
            case 1:
                input.truncate(at);
                break;
            case 2: {
                // A number or a value in place of the number or value at a colon.
                const qsizetype colon = input.indexOf(':', at);
                if (colon < 0)
                    break;
                qsizetype end = colon + 1;
                while (end < input.size() && input[end] != ',' && input[end] != '}' && input[end] != '\n')
                    ++end;
                input.replace(colon + 1, end - colon - 1, tokens[random() % std::size(tokens)]);
                break;
            }
            default:
                input.insert(at, seeds[0].mid(qsizetype(random() % quint32(seeds[0].size())), 64));
                break;
            }
        }
        Json::Value root;
        loaded += ProjectFileReader::ParseProjectText(input, &root) ? 1 : 0;
        QString why;
        if (!FuzzProjectReaderOnce(reinterpret_cast<const std::uint8_t*>(input.constData()), size_t(input.size()),
                                   &why)) {
            ++mismatches;
            ADD_FAILURE() << why.toStdString() << ":\n" << input.toStdString();
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(loaded, 50) << "the corpus reaches the loader";
    for (const QByteArray& seed : seeds)
        EXPECT_TRUE(FuzzProjectReaderOnce(reinterpret_cast<const std::uint8_t*>(seed.constData()), size_t(seed.size())));
}

// A pipe named as a clip must not hold the reader: the bin checks what the
// path is before a demuxer opens it (an open of a pipe waits for a writer).
TEST_F(ProjectFilesFixture, ReaderFuzzEntryPassesOverAPipeNamedAsAClip)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("clip.mp4"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QByteArray input(kOlder);
    input.replace("\"a.mp4\"", "\"" + pipe.toUtf8() + "\"").replace("\"iszip\": 1", "\"iszip\": 0");
    auto read = std::async(std::launch::async, [&input] {
        return FuzzProjectReaderOnce(reinterpret_cast<const std::uint8_t*>(input.constData()), size_t(input.size()));
    });
    const bool finished = read.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // Writers that come and go let a waiting open (and the reads after it)
    // through, so that a failing run ends.
    for (int i = 0; !finished && i < 600 && read.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready; ++i) {
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    EXPECT_TRUE(finished) << "the reader waited on the pipe";
    EXPECT_TRUE(read.get());
}
