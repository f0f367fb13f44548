#include "EditorRoadFixture.h"

#include "../media/MediaFixtures.h"

#include "commands/CCommandHistory.h"
#include "commands/DocumentOperations.h"
#include "commands/ElementCommands.h"
#include "document/CProject.h"
#include "document/ProjectFileReader.h"
#include "model/CPropertyController.h"
#include "uicontrols/CCustomBaseDlg.h"

#include <QFile>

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

// Video on track 1 (0..1 s), the picture after it (1..3 s), the sound on
// track 2 (0.5..1.5 s).
struct ThreeElements {
    std::shared_ptr<CTMedia> video, picture, sound;
};

class EditorRoad : public EditorRoadTest {
protected:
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

    // Split the picture at 2 s, move its second half to track 2, trim the
    // video's end to 0.8 s, delete the sound; undo the delete, redo it.
    ElementList parts;
    t.picture->SplitAt(parts, 2.0);
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_TRUE(RunNewCommand<CCommandSplitElement>(ElementList{t.picture}, parts));
    ElementPtr second = parts[1];
    TrackPtr from = doc().GetTrack(1), to = doc().GetTrack(2);
    from->RemoveChild(second);
    second->MoveTo(2.5);
    to->AddChild(second);
    ASSERT_TRUE(RunNewCommand<CCommandMoveElement>(ElementList{second}, 0, std::vector<int>{1},
                                                   std::vector<double>{2.0}));
    t.video->TrimTo(0, 0.8);
    ASSERT_TRUE(DocumentOperations::ResizeElement(doc(), t.video, 0, 1.0, 1.0));
    ASSERT_TRUE(RunNewCommand<CCommandRemoveMediaElement>(ElementList{t.sound}, ElementList{}));
    CCommandHistory::GetInstance().Undo();
    EXPECT_EQ(t.sound->GetParent(), to);
    CCommandHistory::GetInstance().Redo();
    EXPECT_FALSE(t.sound->GetParent() && to->IndexOfChild(t.sound.get()) >= 0);
    EXPECT_TRUE(frame().IsProjectModified());

    const DocumentPicture edited = PictureOf(doc());
    ASSERT_EQ(edited.elements.size(), 3u) << edited;
    ASSERT_EQ(edited.bin.size(), 3u) << edited;

    const QString first = projects() + QStringLiteral("/road.vmpx");
    saveAs(first);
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
    ASSERT_TRUE(WaitUntil([&] { return item(soundFile()) && item(soundFile())->GetState() == MediaItemState::Decoded; }));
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
        EXPECT_EQ(b.state, b.path == soundFile() ? MediaItemState::Decoded : MediaItemState::Missing)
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
    ASSERT_TRUE(RunNewCommand<CCommandRemoveMediaElement>(ElementList{t.sound}, ElementList{}));
    const DocumentPicture edited = PictureOf(doc());
    ASSERT_TRUE(frame().OnAutoSaveTimer());
    const QString copy = autoSaveFolder() + QStringLiteral("/kept.autosave.vmpx");
    ASSERT_TRUE(QFile::exists(copy));

    // What a recovery does: the user leaves the edited project unsaved and
    // opens the copy.
    dialogs().messageAnswers = {dialogresult::IDNO};
    open(copy);
    ASSERT_TRUE(current());
    EXPECT_EQ(current()->openedFromAutoSave, 1);
    ASSERT_TRUE(waitUntilBinDecoded()) << PictureOf(doc());
    EXPECT_EQ(PictureOf(doc()), edited);
}

} // namespace
