/*
 * Runs the editor for tests over real media files and reduces its open document to a snapshot that
 * can be compared. Setting up copies the media, starts the services and then makes the frame from
 * them; tearing down goes the other way, so the frame closes while the services still run. In
 * between, files must be imported into the bin before elements can be placed on them. Saving and
 * opening go through the frame's commands, with the dialog answers queued beforehand.
 */
#include "EditorRoadFixture.h"

#include "../media/MediaFixtures.h"

#include "app/EditorServices.h"
#include "app/ProjectPaths.h"
#include "commands/DocumentOperations.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <ostream>

// Copies plain values, so a picture outlives its document and can be compared with one taken after
// a reload. Elements follow track order, then child order, and times compare exactly, without
// tolerance.
DocumentPicture PictureOf(const CTDocument& document)
{
    DocumentPicture picture;
    picture.trackCount = document.GetChildCount();
    for (int t = 0; t < document.GetChildCount(); ++t) {
        TrackPtr track = document.GetTrack(t);
        if (!track)
            continue;
        for (const ElementPtr& e : track->Children()) {
            DocumentPicture::Element element;
            element.track = t;
            element.type = e->GetTypeCode();
            element.begin = e->GetBeginTime();
            element.end = e->GetEndTime();
            element.sourceBegin = e->GetSourceBegin();
            element.sourceEnd = e->GetSourceEnd();
            // Elements of other types keep an empty file and a missing value of 0.
            if (auto* media = dynamic_cast<const CTMedia*>(e.get())) {
                element.file = media->GetMediaInfo() ? media->GetMediaInfo()->fullPath : QString();
                element.missing = media->IsMediaMissing();
            }
            picture.elements.push_back(element);
        }
    }
    // States are read at this moment, so a picture taken during decoding can differ from a later
    // one.
    if (auto manager = document.GetMediaManager())
        for (const MediaInfoPtr& m : manager->Items())
            picture.bin.push_back({m->fullPath, m->kind, m->state.load()});
    return picture;
}

// GoogleTest prints pictures through this when a comparison fails. Only file names are shown, so
// paths that differ just in their folder look alike here.
std::ostream& operator<<(std::ostream& out, const DocumentPicture& picture)
{
    out << picture.trackCount << " tracks;";
    for (const auto& e : picture.elements)
        out << " [" << e.track << " type " << e.type << " " << ProjectPaths::FileNameOf(e.file).toStdString() << " "
            << e.begin << ".." << e.end << " src " << e.sourceBegin << ".." << e.sourceEnd
            << (e.missing ? " missing" : "") << "]";
    out << "; bin:";
    for (const auto& b : picture.bin)
        out << " " << ProjectPaths::FileNameOf(b.path).toStdString() << " kind " << b.kind << " state " << b.state;
    return out;
}

void EditorRoadTest::SetUp()
{
    ASSERT_TRUE(Media().ok);
    FrameTest::SetUp();
    // QFile::copy does not create folders, so the target must exist first.
    QDir().mkpath(home.file(QStringLiteral("media")));
    for (const auto& [from, to] : {std::pair{Media().videoWithSound, videoFile()}, std::pair{Media().png, pictureFile()},
                                   std::pair{Media().audioWav, soundFile()}})
        ASSERT_TRUE(QFile::copy(from, to)) << to.toStdString();
    StartEditorServices();
    makeFrame(EditorDocumentServices());
}

// A test may already have closed the frame and stopped the services itself; both steps then run
// again here.
void EditorRoadTest::TearDown()
{
    closeFrame();
    FrameTest::TearDown();
    StopEditorServices();
}

// Null without a document, or when its manager is not a CMediaBinManager.
MediaBinManagerPtr EditorRoadTest::bin() const
{
    auto& self = const_cast<EditorRoadTest&>(*this);
    return self.frame().Document() ? std::dynamic_pointer_cast<CMediaBinManager>(self.doc().GetMediaManager())
                                   : nullptr;
}

// A failed assertion leaves only this helper; the calling test carries on, marked as failed.
void EditorRoadTest::importAndDecode(const QStringList& paths)
{
    MediaBinManagerPtr manager = bin();
    ASSERT_TRUE(manager) << "the document has no media bin manager";
    QStringList failed;
    manager->ImportFiles(paths, &failed);
    ASSERT_TRUE(failed.isEmpty()) << failed.join(u' ').toStdString();
    ASSERT_TRUE(WaitUntil([&] {
        for (const QString& path : paths) {
            MediaItemPtr i = manager->FindItemByPath(path);
            if (!i || i->GetState() != MediaState::Decoded)
                return false;
        }
        return true;
    })) << "not decoded: " << paths.join(u' ').toStdString();
}

// True at once for an empty bin. An item that stays Missing keeps the condition false until the
// wait gives up.
bool EditorRoadTest::waitUntilBinDecoded()
{
    return WaitUntil([&] {
        const DocumentPicture p = PictureOf(doc());
        return std::all_of(p.bin.begin(), p.bin.end(),
                           [](const auto& b) { return b.state == MediaState::Decoded; });
    });
}

MediaItemPtr EditorRoadTest::item(const QString& path) const
{
    MediaBinManagerPtr manager = bin();
    return manager ? manager->FindItemByPath(path) : nullptr;
}

std::shared_ptr<CTMedia> EditorRoadTest::addToTimeline(const QString& path, int trackIndex, double begin, double end)
{
    MediaItemPtr media = item(path);
    EXPECT_TRUE(media) << path.toStdString();
    // Appends tracks until the index exists: with 2 tracks and index 2, one is added.
    while (doc().GetChildCount() <= trackIndex)
        EXPECT_TRUE(DocumentOperations::InsertTrack(doc(), doc().GetChildCount(), 0));
    TrackPtr track = doc().GetTrack(trackIndex);
    auto element = CElementFactory::CreateMediaElement(frame().Document(), track, media);
    EXPECT_TRUE(element);
    if (!element)
        return nullptr;
    element->SetBeginTime(begin);
    element->SetEndTime(end);
    element->SetSourceBegin(0);
    // The source span is as long as the timeline span: 0.5..1.5 plays source 0..1.
    element->SetSourceEnd(end - begin);
    EXPECT_TRUE(DocumentOperations::AddMediaElements(doc(), track, {element}));
    return element;
}

void EditorRoadTest::saveAs(const QString& path)
{
    dialogs().saveAnswers.push_back(path);
    ASSERT_TRUE(frame().OnSaveProjectAs()) << dialogs().texts().join(u'\n').toStdString();
    ASSERT_EQ(current()->fullPath, path);
}

// Asserts nothing, because tests also open projects in order to decline them; callers check the
// outcome and queue any message answers first.
void EditorRoadTest::open(const QString& path)
{
    dialogs().openAnswers.push_back(path);
    frame().OnOpenProject();
}

void EditorRoadTest::closeFrame()
{
    // Makes a second call harmless, leaving no unused answer in the queue.
    if (!frame().isVisible() && !frame().Document())
        return;
    dialogs().messageAnswers.push_back(dialogresult::IDNO);
    frame().close();
}
