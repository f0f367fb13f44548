#include "EditorRoadFixture.h"
#include "model/ModelFixtures.h"

#include "../media/MediaFixtures.h"
#include "common/HeicFiles.h"

#include "app/EditorServices.h"
#include "app/ProjectPaths.h"
#include "commands/CCommandHistory.h"
#include "commands/CElementClipboard.h"
#include "commands/DocumentOperations.h"
#include "commands/ElementCommands.h"
#include "composition/CPlayerToolBarWnd.h"
#include "composition/CPreviewStatic.h"
#include "core/CFrameRateTable.h"
#include "document/CElementFactory.h"
#include "document/CProject.h"
#include "document/DocumentQueries.h"
#include "document/ProjectFileReader.h"
#include "media/CVideoMediaItem.h"
#include "media/MediaMessages.h"
#include "model/properties/CAudioProperty.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTAudio.h"
#include "platform/MessageEvent.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <algorithm>
#include <set>

namespace {

using dialogresult::IDYES;

// The project text without the facts of the files (sizes, dates,
// durations), which a missing file cannot give again.
std::string withoutFileFacts(const QByteArray& bytes)
{
    Json::Value root;
    EXPECT_TRUE(ProjectFileReader::ParseProjectText(bytes, &root));
    for (Json::Value& entry : root["mediabin"])
        for (const char* fact : {"width", "height", "size", "lastmodification", "duration"})
            entry.removeMember(fact);
    for (Json::Value& track : root["timeline"]["tracks"])
        for (Json::Value& element : track["telements"])
            if (element.isMember("attributesMediaFile"))
                for (const char* fact : {"size", "lastmodification"})
                    element["attributesMediaFile"].removeMember(fact);
    return root.toStyledString();
}

// The element ids of the thumbnail messages that reach the main window.
struct FrameMessages : QObject {
    std::vector<std::intptr_t> thumbnailsReady;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == platform::MessageEvent::eventType()) {
            auto* m = static_cast<platform::MessageEvent*>(e);
            if (m->id() == media::msg::WM_THUMBNAIL_READY)
                thumbnailsReady.push_back(m->wParam());
        }
        return false;
    }
};

// Video on track 1 (0..1 s), the picture after it (1..3 s), the sound on
// track 2 (0.5..1.5 s).
struct ThreeElements {
    std::shared_ptr<CTMedia> video, picture, sound;
};

class EditorRoad : public EditorRoadTest {
protected:
    // Adds copies of a file to the bin probed only, as a project's load
    // does, and leaves their decodes to the decode queue.
    void importWithoutWaiting(const QString& file, int copies)
    {
        QStringList paths;
        for (int i = 0; i < copies; ++i) {
            const QString copy = home.file(QStringLiteral("media/copy %1 of %2").arg(i).arg(ProjectPaths::FileNameOf(file)));
            ASSERT_TRUE(QFile::copy(file, copy));
            paths << copy;
        }
        std::vector<MediaItemPtr> items;
        bin()->MakeItems(paths, 0, &items, nullptr);
        ASSERT_EQ(items.size(), size_t(copies));
        bin()->InsertItems(items);
    }
    ThreeElements addThree()
    {
        importAndDecode({videoFile(), pictureFile(), soundFile()});
        ThreeElements t;
        t.video = addToTimeline(videoFile(), 1, 0, 1);
        t.picture = addToTimeline(pictureFile(), 1, 1, 3);
        t.sound = addToTimeline(soundFile(), 2, 0.5, 1.5);
        return t;
    }
};

TEST_F(EditorRoad, EditsThroughTheCommandsSurviveSaveAndReopen)
{
    ThreeElements t = addThree();
    ASSERT_TRUE(t.video && t.picture && t.sound);
    for (const auto& e : {t.video, t.picture, t.sound})
        EXPECT_EQ(e->IsMediaMissing(), 0);

    // Split the picture at 2 s, move its second half to track 2, split the
    // video at 0.5 s, trim its first part's begin to 0.1 s and its second
    // part's end to 0.8 s, delete the sound; undo the delete, redo it.
    ElementList parts;
    t.picture->SplitAt(parts, 2.0);
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_TRUE(RunNewCommand<CCommandSplitElement>(frame().Document(), ElementList{t.picture}, parts));
    ElementPtr second = parts[1];
    TrackPtr from = doc().GetTrack(1), to = doc().GetTrack(2);
    from->RemoveChild(second);
    second->MoveTo(2.5);
    to->AddChild(second);
    ASSERT_TRUE(RunNewCommand<CCommandMoveElement>(frame().Document(), ElementList{second}, 0, std::vector<int>{1},
                                                   std::vector<double>{2.0}));
    ElementList clips;
    t.video->SplitAt(clips, 0.5);
    ASSERT_EQ(clips.size(), 2u);
    ASSERT_TRUE(RunNewCommand<CCommandSplitElement>(frame().Document(), ElementList{t.video}, clips));
    EXPECT_DOUBLE_EQ(clips[1]->GetSourceBegin(), 0.5);
    clips[0]->TrimTo(1, 0.1);
    ASSERT_TRUE(DocumentOperations::ResizeElement(doc(), clips[0], 1, 0.0, 0.0));
    EXPECT_DOUBLE_EQ(clips[0]->GetSourceBegin(), 0.1);
    clips[1]->TrimTo(0, 0.8);
    ASSERT_TRUE(DocumentOperations::ResizeElement(doc(), clips[1], 0, 1.0, 1.0));
    ASSERT_TRUE(RunNewCommand<CCommandRemoveMediaElement>(frame().Document(), ElementList{t.sound}, ElementList{}));
    CCommandHistory::GetInstance().Undo();
    EXPECT_EQ(t.sound->GetParent(), to);
    CCommandHistory::GetInstance().Redo();
    EXPECT_FALSE(t.sound->GetParent() && to->IndexOfChild(t.sound.get()) >= 0);
    EXPECT_TRUE(frame().IsProjectModified());

    const DocumentPicture edited = PictureOf(doc());
    ASSERT_EQ(edited.elements.size(), 4u) << edited;
    ASSERT_EQ(edited.bin.size(), 3u) << edited;

    // Everything undone, back to the new project; everything redone, back
    // to the edits.
    CCommandHistory& history = CCommandHistory::GetInstance();
    while (history.CanUndo())
        history.Undo();
    const DocumentPicture undone = PictureOf(doc());
    EXPECT_EQ(undone.trackCount, 2) << undone;
    EXPECT_TRUE(undone.elements.empty()) << undone;
    EXPECT_TRUE(undone.bin.empty()) << undone;
    while (history.CanRedo())
        history.Redo();
    EXPECT_EQ(PictureOf(doc()), edited);

    const QString first = projects() + QStringLiteral("/road.vmpx");
    saveAs(first);
    FrameMessages thumbnails;
    frame().installEventFilter(&thumbnails);
    EXPECT_FALSE(frame().IsProjectModified());
    std::weak_ptr<CTDocument> before = frame().Document();
    open(first);
    EXPECT_TRUE(dialogs().messages.empty()) << dialogs().texts().join(u'\n').toStdString();
    ASSERT_TRUE(before.expired()) << "the old document outlived the load";
    EXPECT_EQ(current()->fullPath, first);
    EXPECT_FALSE(frame().IsProjectModified());

    // The bin's items decode again after the load; then the project is the
    // one that was saved.
    ASSERT_TRUE(waitUntilBinDecoded()) << PictureOf(doc());
    EXPECT_EQ(PictureOf(doc()), edited);
    EXPECT_FALSE(CCommandHistory::GetInstance().CanUndo()) << "the history of the old document is kept";
    // The first frames of both video parts reach the timeline's thumbnails.
    ElementPtr video = doc().GetTrack(1)->GetChild(0), secondPart = doc().GetTrack(1)->GetChild(1);
    ASSERT_TRUE(video && video->GetTypeCode() == ElementTypeCode::Video);
    ASSERT_TRUE(secondPart && secondPart->GetTypeCode() == ElementTypeCode::Video);
    auto reported = [&](const ElementPtr& e) {
        const auto& ids = thumbnails.thumbnailsReady;
        return std::find(ids.begin(), ids.end(), e->GetId()) != ids.end();
    };
    EXPECT_TRUE(WaitUntil([&] { return reported(video) && reported(secondPart); }, 10));
    // Its sound gets its levels and its waveform.
    CAudioProperty* sound = video->GetController()->GetEnabledAudioProperty();
    ASSERT_TRUE(sound);
    EXPECT_TRUE(WaitUntil([&] { return sound->IsWaveformComplete(); }, 10));
    const std::vector<std::uint16_t> samples = sound->CopySamples();
    ASSERT_FALSE(samples.empty());
    EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 0);
    // None of the media work counts as an edit.
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame().IsProjectModified());

    const QString again = projects() + QStringLiteral("/road again.vmpx");
    saveAs(again);
    EXPECT_EQ(Fixtures::Read(again), Fixtures::Read(first));
}

TEST_F(EditorRoad, MissingMediaIsWarnedAboutKeptAndWrittenBack)
{
    ThreeElements t = addThree();
    ASSERT_TRUE(t.video && t.picture && t.sound);
    const QString path = projects() + QStringLiteral("/gone.vmpx");
    saveAs(path);
    const DocumentPicture saved = PictureOf(doc());
    const QByteArray savedBytes = Fixtures::Read(path);

    // The picture is deleted, the video moved away.
    ASSERT_TRUE(QFile::remove(pictureFile()));
    const QString moved = home.file(QStringLiteral("elsewhere.mp4"));
    ASSERT_TRUE(QFile::rename(videoFile(), moved));

    // Declined: the open project stays, its bin as it was.
    std::weak_ptr<CTDocument> open1 = frame().Document();
    dialogs().messageAnswers = {dialogresult::IDNO};
    open(path);
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_TRUE(dialogs().messages[0].text.startsWith(QStringLiteral("One or more media files in this project are missing")))
        << dialogs().messages[0].text.toStdString();
    EXPECT_EQ(frame().Document(), open1.lock());
    EXPECT_EQ(PictureOf(doc()), saved);

    // Accepted: every element is there, the two as missing media.
    dialogs().messages.clear();
    dialogs().messageAnswers = {IDYES};
    open(path);
    ASSERT_EQ(dialogs().messages.size(), 1u);
    ASSERT_TRUE(open1.expired());
    ASSERT_TRUE(WaitUntil([&] { return item(soundFile()) && item(soundFile())->GetState() == MediaState::Decoded; }));
    DocumentPicture loaded = PictureOf(doc());
    ASSERT_EQ(loaded.elements.size(), saved.elements.size()) << loaded;
    for (size_t i = 0; i < loaded.elements.size(); ++i) {
        const auto& e = loaded.elements[i];
        EXPECT_EQ(e.file, saved.elements[i].file);
        EXPECT_EQ(e.begin, saved.elements[i].begin);
        EXPECT_EQ(e.end, saved.elements[i].end);
        EXPECT_EQ(e.missing, e.file == soundFile() ? 0 : 1) << e.file.toStdString();
    }
    ASSERT_EQ(loaded.bin.size(), 3u) << loaded;
    for (const auto& b : loaded.bin)
        EXPECT_EQ(b.state, b.path == soundFile() ? MediaState::Decoded : MediaState::Missing)
            << b.path.toStdString();

    // Saved as it is, the file still names every file and keeps every
    // element's settings.
    const QString again = projects() + QStringLiteral("/gone again.vmpx");
    saveAs(again);
    EXPECT_EQ(withoutFileFacts(Fixtures::Read(again)), withoutFileFacts(savedBytes));

    // The files come back while the project is open: the bin decodes them,
    // the elements show them, the video with its sound.
    ASSERT_TRUE(QFile::rename(moved, videoFile()));
    ASSERT_TRUE(QFile::copy(Media().png, pictureFile()));
    EXPECT_TRUE(bin()->OnDeviceChange(false));
    ASSERT_TRUE(waitUntilBinDecoded()) << PictureOf(doc());
    EXPECT_TRUE(DocumentOperations::OnDeviceChange(doc()));
    for (const auto& e : PictureOf(doc()).elements)
        EXPECT_EQ(e.missing, 0) << e.file.toStdString();
    ElementPtr video = doc().GetTrack(1)->GetChild(0);
    ASSERT_TRUE(video && video->GetTypeCode() == ElementTypeCode::Video);
    EXPECT_TRUE(video->HasAudio());
    EXPECT_TRUE(video->GetController()->GetEnabledAudioProperty());

    // And the saved project opens whole.
    dialogs().messages.clear();
    open(again);
    EXPECT_TRUE(dialogs().messages.empty()) << dialogs().texts().join(u'\n').toStdString();
    ASSERT_TRUE(waitUntilBinDecoded()) << PictureOf(doc());
    for (const auto& e : PictureOf(doc()).elements)
        EXPECT_EQ(e.missing, 0) << e.file.toStdString();
}

TEST_F(EditorRoad, TheAutoSaveCopyOfAnEditOpensAsTheProject)
{
    ThreeElements t = addThree();
    ASSERT_TRUE(t.video && t.picture && t.sound);
    saveAs(projects() + QStringLiteral("/kept.vmpx"));
    ASSERT_TRUE(RunNewCommand<CCommandRemoveMediaElement>(frame().Document(), ElementList{t.sound}, ElementList{}));
    const DocumentPicture edited = PictureOf(doc());
    ASSERT_TRUE(frame().OnAutoSaveTimer());
    const QString copy = autoSaveFolder() + QStringLiteral("/kept.autosave.vmpx");
    ASSERT_TRUE(QFile::exists(copy));

    // What a recovery does: the user leaves the edited project unsaved and
    // opens the copy.
    dialogs().messageAnswers = {dialogresult::IDNO};
    open(copy);
    ASSERT_TRUE(current());
    // The copy's work is the project's own, not yet saved.
    EXPECT_EQ(current()->fullPath, projects() + QStringLiteral("/kept.vmpx"));
    EXPECT_EQ(current()->recoveredCopy, copy);
    EXPECT_TRUE(frame().IsProjectModified());
    ASSERT_TRUE(waitUntilBinDecoded()) << PictureOf(doc());
    EXPECT_EQ(PictureOf(doc()), edited);
}

TEST_F(EditorRoad, OpeningAnotherProjectStopsTheBusyWorkersOfTheFirst)
{
    importAndDecode({videoFile(), soundFile()});
    addToTimeline(videoFile(), 1, 0, 1);
    addToTimeline(soundFile(), 2, 0, 1);
    // Reopened, the project asks for its thumbnails, levels and waveforms;
    // then more files wait to be decoded.
    const QString path = projects() + QStringLiteral("/busy.vmpx");
    saveAs(path);
    open(path);
    ASSERT_EQ(current()->fullPath, path);
    // Enough files that several decode workers are still busy with them:
    // pictures, whose decode reads the file (a video's thumbnail comes
    // from the import's own probe).
    importWithoutWaiting(pictureFile(), 80);
    for (const MediaItemPtr& i : bin()->GetItems())
        bin()->RequestAudioLevels(i);
    EXPECT_GT(bin()->DecodeQueue().PendingCount(), 0) << "the decode queue has already finished";
    std::weak_ptr<CTDocument> first = frame().Document();
    std::weak_ptr<CMediaBinManager> firstBin = bin();
    std::weak_ptr<CMediaItem> firstItem = item(videoFile());

    const QString other = Fixtures::Write(projects() + QStringLiteral("/other.vmpx"), Fixtures::ProjectBytes());
    dialogs().messageAnswers = {dialogresult::IDNO};
    open(other);
    EXPECT_EQ(current()->fullPath, other);
    // Nothing of the first project is held any more: its workers have
    // ended and let go of their items.
    EXPECT_TRUE(first.expired());
    EXPECT_TRUE(firstBin.expired());
    EXPECT_TRUE(firstItem.expired());
    EXPECT_TRUE(bin());
    EXPECT_EQ(bin()->Count(), 0);
    QCoreApplication::processEvents();
}

TEST_F(EditorRoad, PastedAndNewElementsOfAReopenedProjectTakeTheirOwnIds)
{
    ThreeElements t = addThree();
    ASSERT_TRUE(t.video && t.picture && t.sound);
    const QString path = projects() + QStringLiteral("/paste.vmpx");
    saveAs(path);
    open(path);
    ASSERT_TRUE(waitUntilBinDecoded()) << PictureOf(doc());

    ElementPtr picture = doc().GetTrack(1)->GetChild(1);
    ASSERT_TRUE(picture && picture->GetTypeCode() == ElementTypeCode::Image);
    CCopyPasteController clipboard(frame().Document());
    ASSERT_TRUE(DocumentQueries::SelectOnly(doc(), picture));
    ASSERT_TRUE(clipboard.CopySelection());
    ASSERT_TRUE(clipboard.PasteAt(5.0, 1));
    ElementPtr pasted = doc().GetTrack(1)->GetChild(2);
    ASSERT_TRUE(pasted);
    EXPECT_DOUBLE_EQ(pasted->GetBeginTime(), 5.0);
    EXPECT_DOUBLE_EQ(pasted->GetEndTime(), 7.0);
    auto pastedMedia = std::dynamic_pointer_cast<CTMedia>(pasted);
    ASSERT_TRUE(pastedMedia);
    EXPECT_EQ(pastedMedia->GetMediaInfo(), item(pictureFile()));
    EXPECT_EQ(pastedMedia->IsMediaMissing(), 0);
    auto added = addToTimeline(soundFile(), 2, 3, 4);
    ASSERT_TRUE(added);

    ElementList all;
    doc().CollectElements(all);
    std::set<std::int32_t> ids{doc().GetId()};
    for (int i = 0; i < doc().GetChildCount(); ++i)
        ids.insert(doc().GetTrack(i)->GetId());
    for (const ElementPtr& e : all)
        ids.insert(e->GetId());
    EXPECT_EQ(ids.size(), all.size() + size_t(doc().GetChildCount()) + 1) << "ids collide";
    EXPECT_EQ(doc().FindById(pasted->GetId()), pasted);
    EXPECT_EQ(doc().FindById(added->GetId()), added);

    // Saved and opened again, both are there on the bin's items.
    const DocumentPicture edited = PictureOf(doc());
    ASSERT_TRUE(frame().OnSaveProject());
    open(path);
    ASSERT_TRUE(waitUntilBinDecoded()) << PictureOf(doc());
    EXPECT_EQ(PictureOf(doc()), edited);
}

TEST_F(EditorRoad, AProjectsFrameRateIsAppliedWhenItIsInstalledAndUsedByNewElements)
{
    importAndDecode({pictureFile(), soundFile()});
    CFrameRateTable::Instance().SetCurrentByFlag(16);
    current()->frameRateFlag = 16;
    // Times on frames of 25 that are none of 30.
    addToTimeline(pictureFile(), 1, 1.04, 3.08);
    addToTimeline(soundFile(), 2, 0.12, 1.16);
    const QString path = projects() + QStringLiteral("/pal.vmpx");
    saveAs(path);
    Json::Value root;
    ASSERT_TRUE(ProjectFileReader::ParseProjectFile(path, &root));
    EXPECT_EQ(root["projectsettings"]["framerate"].asInt(), 2500);

    frame().OnNewProject();
    ASSERT_EQ(CFrameRateTable::Instance().GetCurrent().flag, 64);
    ASSERT_TRUE(QFile::remove(soundFile()));

    // While the user is asked about the missing file the open project's
    // rate holds; a refused load leaves it.
    std::vector<int> ratesWhileAsked;
    dialogs().onMessage = [&](const ProjectMessage&) {
        ratesWhileAsked.push_back(CFrameRateTable::Instance().GetCurrent().flag);
    };
    dialogs().messageAnswers = {dialogresult::IDNO};
    open(path);
    EXPECT_EQ(ratesWhileAsked, std::vector<int>{64});
    EXPECT_EQ(CFrameRateTable::Instance().GetCurrent().flag, 64);
    EXPECT_EQ(current()->untitled, 1);

    dialogs().messageAnswers = {IDYES};
    open(path);
    EXPECT_EQ(ratesWhileAsked, (std::vector<int>{64, 64}));
    ASSERT_EQ(current()->fullPath, path);
    EXPECT_EQ(CFrameRateTable::Instance().GetCurrent().flag, 16);
    ASSERT_TRUE(WaitUntil([&] { return item(pictureFile()) && item(pictureFile())->GetState() == MediaState::Decoded; }));
    ElementPtr loaded = doc().GetTrack(1)->GetChild(0), loadedSound = doc().GetTrack(2)->GetChild(0);
    ASSERT_TRUE(loaded && loadedSound);
    EXPECT_DOUBLE_EQ(loaded->GetBeginTime(), 1.04);
    EXPECT_DOUBLE_EQ(loaded->GetEndTime(), 3.08);
    EXPECT_DOUBLE_EQ(loadedSound->GetBeginTime(), 0.12);
    EXPECT_DOUBLE_EQ(loadedSound->GetEndTime(), 1.16);

    // A new element is one frame of 25 at least.
    auto picture = addToTimeline(pictureFile(), 1, 4, 6);
    ASSERT_TRUE(picture);
    picture->TrimTo(0, 4.0);
    EXPECT_NEAR(picture->GetDuration(), 1.0 / 25, 1e-9);
    ASSERT_TRUE(frame().OnSaveProject());
    ASSERT_TRUE(ProjectFileReader::ParseProjectFile(path, &root));
    EXPECT_EQ(root["projectsettings"]["framerate"].asInt(), 2500);
}

TEST_F(EditorRoad, StoppingTheServicesStopsTheWorkersOfTheOpenDocument)
{
    // The main window is closed but not yet destroyed when the editor stops
    // its services, with files of the open project still being decoded.
    importWithoutWaiting(pictureFile(), 40);
    MediaBinManagerPtr files = bin();
    ASSERT_GT(files->DecodeQueue().PendingCount(), 0) << "the decode queue has already finished";
    closeFrame();
    StopEditorServices();
    auto states = [&] {
        std::vector<int> s;
        for (const MediaItemPtr& i : files->GetItems())
            s.push_back(i->GetState());
        return s;
    };
    // Stopping ends the workers: the queue takes nothing more, and what they
    // posted before they ended is all there is.
    EXPECT_FALSE(files->DecodeQueue().IsAccepting()) << "the decode workers were not stopped";
    EXPECT_EQ(files->DecodeQueue().PendingCount(), 0);
    QCoreApplication::processEvents();
    const std::vector<int> atStop = states();
    QCoreApplication::processEvents();
    EXPECT_EQ(states(), atStop) << "a decode went on after the plug-ins were unloaded";
    EXPECT_FALSE(CTDocument::GetAppDocument()) << "the document outlived the services";
}

TEST_F(EditorRoad, AVideosSoundOnATrackOfItsOwnReopensWithItsWaveform)
{
    importAndDecode({videoFile()});
    auto video = addToTimeline(videoFile(), 1, 0, 1);
    ASSERT_TRUE(video);
    // The video's own sound off, its sound as an element below it.
    video->GetController()->RemoveAudioProperty();
    while (doc().GetChildCount() < 3)
        ASSERT_TRUE(DocumentOperations::InsertTrack(doc(), doc().GetChildCount(), 0));
    auto sound = CElementFactory::CreateSeparatedAudioElement(frame().Document(), doc().GetTrack(2), item(videoFile()));
    ASSERT_TRUE(sound);
    sound->SetBeginTime(0);
    sound->SetEndTime(1);
    sound->SetSourceEnd(1);
    ASSERT_TRUE(DocumentOperations::AddMediaElements(doc(), doc().GetTrack(2), {sound}));
    const DocumentPicture edited = PictureOf(doc());

    const QString path = projects() + QStringLiteral("/separated.vmpx");
    saveAs(path);
    open(path);
    ASSERT_TRUE(waitUntilBinDecoded()) << PictureOf(doc());
    EXPECT_EQ(PictureOf(doc()), edited);
    ElementPtr loadedVideo = doc().GetTrack(1)->GetChild(0);
    auto loadedSound = std::dynamic_pointer_cast<CTAudio>(doc().GetTrack(2)->GetChild(0));
    ASSERT_TRUE(loadedVideo && loadedSound);
    EXPECT_FALSE(loadedVideo->GetController()->GetEnabledAudioProperty()) << "the video's own sound came back";
    EXPECT_EQ(loadedSound->separatedFlag, 1);
    auto videoItem = std::dynamic_pointer_cast<CVideoMediaItem>(item(videoFile()));
    ASSERT_TRUE(videoItem && videoItem->GetAudioItem());
    EXPECT_EQ(loadedSound->GetAudioMediaInfo(), videoItem->GetAudioItem());
    CAudioProperty* waveform = loadedSound->GetController()->GetEnabledAudioProperty();
    ASSERT_TRUE(waveform);
    EXPECT_TRUE(WaitUntil([&] { return waveform->IsWaveformComplete(); }, 10));
    EXPECT_FALSE(waveform->CopySamples().empty());
    saveAs(projects() + QStringLiteral("/separated again.vmpx"));
    EXPECT_EQ(Fixtures::Read(projects() + QStringLiteral("/separated again.vmpx")), Fixtures::Read(path));

    // The video's file goes away and comes back: both elements follow it.
    const QString away = home.file(QStringLiteral("away.mp4"));
    ASSERT_TRUE(QFile::rename(videoFile(), away));
    EXPECT_TRUE(bin()->OnDeviceChange(true));
    EXPECT_TRUE(DocumentOperations::OnDeviceChange(doc()));
    for (const auto& e : PictureOf(doc()).elements)
        EXPECT_EQ(e.missing, 1) << e.type;
    ASSERT_TRUE(QFile::rename(away, videoFile()));
    EXPECT_TRUE(bin()->OnDeviceChange(false));
    ASSERT_TRUE(waitUntilBinDecoded()) << PictureOf(doc());
    EXPECT_TRUE(DocumentOperations::OnDeviceChange(doc()));
    for (const auto& e : PictureOf(doc()).elements)
        EXPECT_EQ(e.missing, 0) << e.type;
}

TEST_F(EditorRoad, FilesNamedBeyondAsciiAreFoundAgain)
{
    const QString video = home.file(QStringLiteral("media/Sommer \u00fcber \u65e5\u672c.mp4"));
    const QString picture = home.file(QStringLiteral("media/caf\u00e9 \u00e0 midi.png"));
    ASSERT_TRUE(QFile::copy(videoFile(), video));
    ASSERT_TRUE(QFile::copy(pictureFile(), picture));
    importAndDecode({video, picture});
    addToTimeline(video, 1, 0, 1);
    addToTimeline(picture, 1, 1, 2);
    const DocumentPicture edited = PictureOf(doc());
    const QString path = projects() + QStringLiteral("/\u00e9t\u00e9.vmpx");
    saveAs(path);
    open(path);
    EXPECT_TRUE(dialogs().messages.empty()) << dialogs().texts().join(u'\n').toStdString();
    ASSERT_TRUE(waitUntilBinDecoded()) << PictureOf(doc());
    EXPECT_EQ(PictureOf(doc()), edited);
}

TEST_F(EditorRoad, RemovingMediaFromTheBinKeepsWhatTheTimelineUses)
{
    importAndDecode({pictureFile(), soundFile()});
    addToTimeline(pictureFile(), 1, 0, 2);
    bool someKept = false;
    bin()->RemoveMedia(false, &someKept);
    EXPECT_TRUE(someKept);
    ASSERT_EQ(bin()->Count(), 1);
    EXPECT_TRUE(item(pictureFile()));

    const QString path = projects() + QStringLiteral("/kept media.vmpx");
    saveAs(path);
    open(path);
    EXPECT_TRUE(dialogs().messages.empty()) << dialogs().texts().join(u'\n').toStdString();
    ASSERT_TRUE(waitUntilBinDecoded()) << PictureOf(doc());
    const DocumentPicture reopened = PictureOf(doc());
    ASSERT_EQ(reopened.elements.size(), 1u) << reopened;
    EXPECT_EQ(reopened.elements[0].missing, 0);
    ASSERT_EQ(reopened.bin.size(), 1u) << reopened;
    EXPECT_EQ(reopened.bin[0].path, pictureFile());

    // The reopened project's bin asks its own timeline.
    bin()->RemoveMedia(false, &someKept);
    EXPECT_TRUE(someKept);
    EXPECT_EQ(bin()->Count(), 1);
}

TEST_F(EditorRoad, ARangeCutAndItsPasteOfRealMediaReopenAsTheyWere)
{
    importAndDecode({videoFile(), pictureFile(), soundFile()});
    addToTimeline(videoFile(), 1, 0, 1);
    addToTimeline(pictureFile(), 1, 1, 3);
    addToTimeline(soundFile(), 2, 0, 1);
    // Cut 0.4 .. 0.6 out of the video and the sound, then paste the cut
    // range at 4 s.
    doc().GetLeftMarker()->time = 0.4;
    doc().GetRightMarker()->time = 0.6;
    CCopyPasteController clipboard(frame().Document());
    ASSERT_TRUE(clipboard.CopySelection());
    ElementList inRange;
    DocumentQueries::CollectElementsInRange(doc(), inRange);
    ASSERT_EQ(inRange.size(), 2u);
    ASSERT_TRUE(RunCutElementsCommand(doc(), inRange, true));
    DocumentPicture cut = PictureOf(doc());
    ASSERT_EQ(cut.elements.size(), 5u) << cut;
    // The pieces after the range took its place and kept their source.
    const auto& rightOfVideo = cut.elements[1];
    EXPECT_NEAR(rightOfVideo.begin, 0.4, 1e-9) << cut;
    EXPECT_NEAR(rightOfVideo.sourceBegin, 0.6, 1e-9) << cut;
    EXPECT_NEAR(cut.elements[2].begin, 0.8, 1e-9) << "the picture closed up: " << cut;
    doc().GetLeftMarker()->time = doc().GetRightMarker()->time = 0;
    ASSERT_TRUE(clipboard.PasteAt(4.0, 2));
    const DocumentPicture edited = PictureOf(doc());
    ASSERT_EQ(edited.elements.size(), 7u) << edited;

    const QString path = projects() + QStringLiteral("/cut.vmpx");
    saveAs(path);
    open(path);
    ASSERT_TRUE(waitUntilBinDecoded()) << PictureOf(doc());
    EXPECT_EQ(PictureOf(doc()), edited);
    for (const auto& e : edited.elements)
        EXPECT_EQ(e.missing, 0);
}

TEST_F(EditorRoad, AnOlderProjectKeepsMediaPathsItCannotFindAndSavesThemBack)
{
    // Written on another computer: media named by drive letter, times in
    // frames at 30. Files of those names lying beside the project are not
    // taken for them: the user is told what is missing, and the references
    // stay as they were.
    const QString folder = home.file(QStringLiteral("media"));
    const QByteArray text = R"({
  "appclient": {"name": "Pixalto Montaro", "platform": "Windows", "version": "4.2.0.77"},
  "canvassetting": {"width": 1280, "height": 720, "lockratio": 0, "backgroundcolor": {"r": 0, "g": 0, "b": 0},
     "scale": {"scalefitchecked": 1, "scaletext": "100%", "scaletype": 8, "scalevalue": 100}},
  "projectsetting": {"isautosave": 0, "iszip": 0},
  "globalcaptionattributes": {"fontname": "Arial", "fontsize": 20, "alignment": 2, "opacity": 80, "position": 1,
     "backgroundcolor": {"r": 1, "g": 2, "b": 3}, "foregroundcolor": {"r": 255, "g": 255, "b": 255}},
  "mediabin": [{"src": "C:\\Users\\me\\picture.png", "type": 3},
               {"src": "D:\\Footage\\clip with sound.mp4", "type": 1}],
  "timeline": {"duration": 90, "leftselection": 0, "rightselection": 0, "playhead": 0, "trackcount": 2,
    "tracks": [
      {"isvirtual": 1, "height": 55, "name": "", "defaultname": "", "islock": 0, "isdisable": 0, "count": 0, "telements": []},
      {"isvirtual": 0, "height": 105, "name": "Track 1", "defaultname": "Track 1", "islock": 0, "isdisable": 0, "count": 2,
       "telements": [
         {"_type": "VIDEO", "begintimestamp": 0, "duration": 30, "internalbegintimestamp": 0, "internalduration": 30,
          "attributesMediaFile": {"filename": "D:\\Footage\\clip with sound.mp4"}},
         {"_type": "IMAGE", "begintimestamp": 30, "duration": 60,
          "attributesMediaFile": {"filename": "C:\\Users\\me\\picture.png"}}]}]}
})";
    const QString picture = QStringLiteral("C:\\Users\\me\\picture.png");
    const QString video = QStringLiteral("D:\\Footage\\clip with sound.mp4");
    const QString old = Fixtures::Write(folder + QStringLiteral("/holiday.mtrpx"), text);
    dialogs().messageAnswers = {IDYES};
    open(old);
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages[0].text,
              QStringLiteral("One or more media files in this project are missing or have been moved. This may cause "
                             "an error upon opening. Do you wish to continue?\n\nMissing:\n")
                  + picture + u'\n' + video);
    ASSERT_EQ(current()->fullPath, old);
    const DocumentPicture loaded = PictureOf(doc());
    ASSERT_EQ(loaded.elements.size(), 2u) << loaded;
    EXPECT_EQ(loaded.elements[0].file, video);
    EXPECT_EQ(loaded.elements[1].file, picture);
    EXPECT_DOUBLE_EQ(loaded.elements[1].begin, 1.0);
    EXPECT_DOUBLE_EQ(loaded.elements[1].end, 3.0);
    for (const auto& e : loaded.elements)
        EXPECT_EQ(e.missing, 1) << e.file.toStdString();

    // Saved under a new name in the current generation, the references are
    // the ones the file had.
    ASSERT_TRUE(RunNewCommand<CCommandRemoveMediaElement>(frame().Document(), ElementList{doc().GetTrack(1)->GetChild(1)}, ElementList{}));
    dialogs().saveAnswers = {projects() + QStringLiteral("/holiday")};
    ASSERT_TRUE(frame().OnSaveProject());
    EXPECT_EQ(Fixtures::Read(old), text) << "the older file is left as it was";
    Json::Value saved;
    ASSERT_TRUE(ProjectFileReader::ParseProjectFile(projects() + QStringLiteral("/holiday.vmpx"), &saved));
    EXPECT_EQ(saved["timeline"]["tracks"][1]["telements"][0]["attributesMediaFile"]["filename"].asString(),
              video.toStdString());
    QStringList sources;
    for (const Json::Value& entry : saved["mediabin"])
        sources << QString::fromStdString(entry["src"].asString());
    sources.sort();
    EXPECT_EQ(sources, (QStringList{picture, video}));
}

// A video entry that names a picture (written so by another program) is
// read as the picture: drawn from what the decoders read, a HEIC as much
// as a JPEG, rather than as a video the video engine may not read.
TEST_F(EditorRoadTest, PicturesUnderVideoEntriesAreReadAsPictures)
{
    const QString jpg = home.file(QStringLiteral("media/photo.jpg")), heic = home.file(QStringLiteral("media/photo.heic"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(jpg));
    if (!fixtures::writeHeic(heic, picture))
        GTEST_SKIP() << "needs an HEVC encoder for the fixture";
    importAndDecode({jpg, heic});
    ASSERT_TRUE(addToTimeline(jpg, 1, 0, 2));
    ASSERT_TRUE(addToTimeline(heic, 1, 2, 4));
    const QString path = projects() + QStringLiteral("/kinds.vmpx");
    saveAs(path);
    for (const int binType : {MediaKind::Image, MediaKind::Video}) {
        SCOPED_TRACE(binType);
        Fixtures::Write(path, Fixtures::Mutated(Fixtures::Read(path), [&](Json::Value& r) {
                            for (Json::Value& e : r["timeline"]["tracks"][1]["telements"])
                                e["_type"] = "VIDEO";
                            for (Json::Value& m : r["mediabin"])
                                m["type"] = binType;
                        }));
        open(path);
        ASSERT_EQ(current()->fullPath, path);
        ASSERT_TRUE(waitUntilBinDecoded()) << PictureOf(doc());
        const DocumentPicture loaded = PictureOf(doc());
        ASSERT_EQ(loaded.elements.size(), 2u) << loaded;
        for (const auto& e : loaded.elements) {
            EXPECT_EQ(e.type, ElementTypeCode::Image) << e.file.toStdString();
            EXPECT_EQ(e.missing, 0) << e.file.toStdString();
        }
        for (const QString& file : {jpg, heic})
            EXPECT_EQ(item(file)->GetState(), MediaState::Decoded) << file.toStdString();
    }
}

// A damaged entry of the bin is left out and named; the other items load
// and decode, and their elements are not missing.
TEST_F(EditorRoad, ADamagedBinEntryIsNamedAndTheOthersDecode)
{
    importAndDecode({videoFile(), pictureFile(), soundFile()});
    ASSERT_TRUE(addToTimeline(videoFile(), 1, 0, 1));
    ASSERT_TRUE(addToTimeline(pictureFile(), 1, 1, 3));
    ASSERT_TRUE(addToTimeline(soundFile(), 2, 0, 1));
    const QString path = projects() + QStringLiteral("/bin.vmpx");
    saveAs(path);
    Fixtures::Write(path, Fixtures::Mutated(Fixtures::Read(path), [&](Json::Value& r) {
                        for (Json::Value& entry : r["mediabin"])
                            if (entry["src"].asString() == pictureFile().toStdString())
                                entry["width"] = "wide";
                    }));
    dialogs().messageAnswers = {IDYES};
    open(path);
    ASSERT_EQ(dialogs().messages.size(), 1u);
    const QString& text = dialogs().messages[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Some entries of the media bin in this project are damaged")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Left out of the media bin:\n") + pictureFile())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("width"))) << text.toStdString();
    ASSERT_EQ(current()->fullPath, path);
    ASSERT_TRUE(waitUntilBinDecoded()) << PictureOf(doc());
    // The entry's values are left out; the picture's element still finds
    // its file, which the bin then holds as read from the file.
    const DocumentPicture loaded = PictureOf(doc());
    ASSERT_EQ(loaded.bin.size(), 3u) << loaded;
    EXPECT_TRUE(item(videoFile()));
    EXPECT_TRUE(item(soundFile()));
    ASSERT_TRUE(item(pictureFile()));
    EXPECT_EQ(item(pictureFile())->GetWidth(), QImage(pictureFile()).width());
    ASSERT_EQ(loaded.elements.size(), 3u) << loaded;
    for (const auto& e : loaded.elements)
        EXPECT_EQ(e.missing, 0) << e.file.toStdString();
}

} // namespace

// The services the editor hands its documents are all there, and they
// work: a volume-envelope drag on a document of the running editor becomes
// an undo entry that undoes and redoes the drag.
TEST_F(EditorRoadTest, DocumentsGetEveryServiceAndEnvelopeDragsAreUndoable)
{
    EXPECT_EQ(EditorDocumentServices().Missing(), QStringList())
        << EditorDocumentServices().Missing().join(u' ').toStdString();
    EXPECT_EQ(doc().Services().Missing(), QStringList());

    importAndDecode({soundFile()});
    auto sound = std::dynamic_pointer_cast<CTAudio>(addToTimeline(soundFile(), 1, 0, 1));
    ASSERT_TRUE(sound);
    FakeViewer viewer;
    viewer.pixelsPerSecond = 600;
    doc().SetViewer(&viewer);
    CAudioProperty* audio = sound->GetAudioProperty();
    ASSERT_TRUE(audio);
    audio->AddControlPoint(audio->MakeControlPoint(0.5, 100, 0, false));
    sound->Select(1);
    ASSERT_TRUE(audio->envelopeShown);
    doc().Layout(viewer.client);

    ControlPointPtr point;
    for (const ControlPointPtr& p : audio->GetControlPoints())
        if (!p->isDefault)
            point = p;
    ASSERT_TRUE(point);
    const TRect body = sound->GetBodyRect();
    const QPoint at(point->position.x() - sound->GetSourceBeginX() + body.left, point->position.y() + body.top);
    const QPoint lower(at.x(), body.bottom - body.Height() / 6);
    CCommandHistory& history = CCommandHistory::GetInstance();
    const int undoBefore = history.UndoCount();
    ASSERT_TRUE(sound->OnLButtonDown(0, at));
    ASSERT_TRUE(sound->DragEnvelope(0, lower));
    ASSERT_TRUE(sound->OnLButtonUp(0, lower));
    const std::int32_t dragged = point->percent;
    ASSERT_LT(dragged, 100);
    ASSERT_EQ(history.UndoCount(), undoBefore + 1);
    EXPECT_EQ(history.LastUndo()->GetName(), QStringLiteral("COMMAND: UPDATE_AUDIO_CONTROL_POINT"));

    history.Undo();
    EXPECT_EQ(point->percent, 100);
    EXPECT_EQ(audio->GetEnvelopeSnapshot()->ValueAt(0.5), 100); // what the engine plays
    history.Redo();
    EXPECT_EQ(point->percent, dragged);
    EXPECT_EQ(audio->GetEnvelopeSnapshot()->ValueAt(0.5), dragged);
    doc().SetViewer(nullptr);
}

// The playhead is where the user left it when the project opens again; a
// damaged file's time is held inside the project.
TEST_F(EditorRoad, ThePlayheadComesBackWhereTheProjectWasSaved)
{
    frame().CreatePanes();
    frame().resize(1280, 800);
    frame().show();
    QCoreApplication::processEvents();
    const ThreeElements t = addThree();
    ASSERT_TRUE(t.video && t.picture && t.sound);
    ASSERT_TRUE(doc().SetPlayheadTime(2.5));
    const QString saved = projects() + QStringLiteral("/playhead.vmpx");
    saveAs(saved);
    const QByteArray bytes = Fixtures::Read(saved);
    ASSERT_TRUE(bytes.contains("\"playhead\" : 2.5")) << bytes.toStdString();
    const double end = doc().GetEndTime();
    ASSERT_GT(end, 2.5);

    struct Case {
        const char* what;
        const char* written;
        double opensAt;
    } cases[] = {
        {"as saved", "2.5", 2.5},
        {"past the end", "1e9", end},
        {"before the start", "-4.0", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = projects() + QStringLiteral("/playhead %1.vmpx").arg(QLatin1String(c.written));
        QByteArray text = bytes;
        text.replace("\"playhead\" : 2.5", QByteArray("\"playhead\" : ") + c.written);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(text) == text.size());
        out.close();
        open(path);
        ASSERT_EQ(current()->fullPath, path) << dialogs().texts().join(u'\n').toStdString();
        const CTDocument& reopened = doc();
        EXPECT_NEAR(reopened.GetPlayheadItem()->time, c.opensAt, 1e-9);
        // The selection markers sit on it and follow it.
        EXPECT_NEAR(reopened.GetLeftMarker()->time, c.opensAt, 1e-9);
        EXPECT_NEAR(reopened.GetRightMarker()->time, c.opensAt, 1e-9);
        // The player shows that time.
        CPlayerToolBarWnd* player = frame().findChild<CPlayerToolBarWnd*>();
        ASSERT_TRUE(player);
        EXPECT_EQ(player->TimeStatic()->GetText().toStdString(), CPlayerToolBarWnd::FormatPlayerTime(c.opensAt).toStdString());
        EXPECT_FALSE(frame().IsProjectModified());
    }
}
