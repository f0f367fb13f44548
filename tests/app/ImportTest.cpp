#include "EditorRoadFixture.h"

#include "../media/MediaFixtures.h"

#include "app/MediaImport.h"
#include "app/SingleInstance.h"
#include "commands/CCommandHistory.h"
#include "core/CAdvancedOptions.h"
#include "core/CCanvasOptions.h"
#include "core/CFrameRateTable.h"
#include "core/CGenericOptions.h"
#include "core/COptions.h"
#include "dialogs/CImportProgressDlg.h"
#include "document/CProject.h"
#include "document/ProjectFileReader.h"
#include "document/LibraryDragPreviews.h"
#include "media/MediaServices.h"
#include "model/IViewer.h"
#include "model/elements/CTTrack.h"
#include "plugins/CPlugInManager.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CMoRoundProgress.h"
#include "uicontrols/CMoStatic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

using platform::MountedVolume;
using namespace dialogresult;

namespace {

// A fake sysfs holding one USB stick, sdc, with its partition sdc1, linked
// as the kernel links them.
class StickSysfs {
public:
    StickSysfs()
    {
        const QString disk = root() + "/devices/pci0000:00/usb1/1-2/host6/block/sdc";
        QDir().mkpath(disk + "/sdc1");
        write(disk + "/removable", "1\n");
        write(disk + "/sdc1/partition", "1\n");
        QDir().mkpath(root() + "/block");
        QDir().mkpath(root() + "/class/block");
        QFile::link(disk, root() + "/block/sdc");
        QFile::link(disk + "/sdc1", root() + "/class/block/sdc1");
    }
    QString root() const { return dir_.path(); }

private:
    static void write(const QString& path, const char* text)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }
    QTemporaryDir dir_;
};

ExternalDriveCheck localDiskOnly()
{
    return ExternalDriveCheck([] { return std::vector<MountedVolume>{{"/", "/dev/sda1", "ext4"}}; },
                              QStringLiteral("/nonexistent"));
}

// The timeline window as the drop sees it: 100 pixels a second.
struct DropViewer : IViewer {
    TRect GetClientArea() const override { return TRect(0, 46, 1000, 400); }
    double GetFrameRate() const override { return 30; }
    void Invalidate(const TRect&, bool) override {}
    double PixelsToTime(int pixels, bool) const override { return pixels / 100.0; }
    int TimeToPixels(double t, bool, int) const override { return int(t * 100); }
};

} // namespace

TEST(ImportDriveCheck, TheMountUnderTheFileDecides)
{
    StickSysfs sys;
    const std::vector<MountedVolume> mounts = {
        {"/", "/dev/sda1", "ext4"},
        {"/mnt/nfs", "server:/export", "nfs4"},
        {"/mnt/win", "//host/share", "cifs"},
        {"/mnt/smb", "//host/other", "smb3"},
        {"/home/u/remote", "u@host:/data", "fuse.sshfs"},
        {"/media/u/STICK", "/dev/sdc1", "vfat"},
        {"/media/u/STICK/inner", "/dev/sda2", "ext4"},
    };
    const ExternalDriveCheck check([&] { return mounts; }, sys.root());
    struct Case {
        const char* path;
        bool warns;
    };
    const Case cases[] = {
        {"/home/u/clip.mp4", false},
        {"/mnt/nfs/clip.mp4", true},
        {"/mnt/nfsother/clip.mp4", false}, // a longer name is not the mount
        {"/mnt/win/a/b.mp4", true},
        {"/mnt/smb/c.mp4", true},
        {"/home/u/remote/d.mp4", true},
        {"/home/u/remote2/d.mp4", false},
        {"/media/u/STICK/e.mp4", true},
        {"/media/u/stick/e.mp4", false}, // paths compare exactly
        {"/media/u/STICK/inner/f.mp4", false}, // the nearest mount counts
        {"/mnt/nfs/../local.mp4", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check.NeedsWarning(QString::fromLatin1(c.path)), c.warns) << c.path;
    EXPECT_EQ(check.FirstNeedingWarning({"/home/u/a.mp4", "/mnt/win/b.mp4", "/mnt/nfs/c.mp4"}),
              QStringLiteral("/mnt/win/b.mp4"));
    EXPECT_TRUE(check.FirstNeedingWarning({"/home/u/a.mp4", "/media/u/stick/b.mp4"}).isEmpty());
}

class Import : public EditorRoadTest {
protected:
    MediaImport& importer() { return frame().Importer(); }
    QString importFolder()
    {
        auto advanced = LockOptions<CAdvancedOptions>();
        return advanced->importMediaFolder;
    }
    void setMatchOptions(int show, int always)
    {
        auto canvas = LockOptions<CCanvasOptions>();
        canvas->showMatchMsgBox = show;
        canvas->alwaysMatchMedia = always;
    }
    std::pair<int, int> matchOptions()
    {
        auto canvas = LockOptions<CCanvasOptions>();
        return {canvas->showMatchMsgBox, canvas->alwaysMatchMedia};
    }
    QStringList copies(const QString& file, int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString copy = home.file(QStringLiteral("media/copy %1.png").arg(i));
            EXPECT_TRUE(QFile::copy(file, copy));
            paths << copy;
        }
        return paths;
    }
    ElementList trackElements(int index)
    {
        TrackPtr track = doc().GetTrack(index);
        return track ? track->Children() : ElementList();
    }
    // Runs the events until the running import's last check has ended.
    bool checksEnded()
    {
        return WaitUntil([&] { return !importer().IsChecking(); });
    }
};

TEST_F(Import, TheBinTakesFilesUpToItsCapacity)
{
    importer().SetDriveCheck(localDiskOnly());
    // Thousands of files, as a camera roll or a folder brings.
    const int capacity = COptionsGroupLock<CGenericOptions>(COptions::Instance()->GetGenericOptions())->mediaBinCapacity;
    ASSERT_GE(capacity, 5000);
    std::vector<MediaItemPtr> present;
    for (int i = 0; i < capacity - 5; ++i) {
        MediaItemPtr item = bin()->CreateMediaItem(home.file(QStringLiteral("gone/%1.png").arg(i)));
        item->id = CMediaInfoManager::TakeMediaId();
        present.push_back(item);
    }
    bin()->InsertItems(present);
    ASSERT_EQ(bin()->Count(), capacity - 5);
    const QStringList six = copies(Media().png, 6);
    const QString folderBefore = importFolder();

    EXPECT_FALSE(importer().ImportMediaFiles(six, MediaImport::Normal, true, true));
    EXPECT_EQ(dialogs().texts(),
              QStringList{QStringLiteral("Dragging more than %1 files into My Media is not supported.").arg(capacity)});
    EXPECT_EQ(bin()->Count(), capacity - 5);
    EXPECT_EQ(importFolder(), folderBefore);

    EXPECT_TRUE(importer().ImportMediaFiles(six.mid(0, 5), MediaImport::Normal, true, true));
    ASSERT_TRUE(checksEnded());
    EXPECT_EQ(bin()->Count(), capacity);
    EXPECT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(importFolder(), home.file(QStringLiteral("media")));
}

TEST_F(Import, RefusedFilesGetOneMessageAndTheFolderFollowsOnlyATakenFile)
{
    importer().SetDriveCheck(localDiskOnly());
    const QString folderBefore = importFolder();
    EXPECT_TRUE(importer().ImportMediaFiles({Media().garbageMp4}, MediaImport::Normal, true, true));
    ASSERT_TRUE(checksEnded());
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_TRUE(dialogs().messages[0].text.startsWith(
        "Cannot load one or more media files because of unsupported file type or missing codec."));
    EXPECT_EQ(importFolder(), folderBefore);

    EXPECT_TRUE(
        importer().ImportMediaFiles({Media().garbageMp4, pictureFile(), Media().missing}, MediaImport::Normal, true, true));
    ASSERT_TRUE(checksEnded());
    ASSERT_EQ(dialogs().messages.size(), 2u);
    EXPECT_EQ(dialogs().messages[1].picture, MessagePicture::Warning);
    EXPECT_TRUE(item(pictureFile()));
    EXPECT_EQ(bin()->Count(), 1);
    // The folder of the first path given, taken or not.
    EXPECT_EQ(importFolder(), QFileInfo(Media().garbageMp4).absolutePath());
}

// A file of a kind My Media does not take is never dropped unsaid: alone
// it still gets the message, which names it with the reason.
TEST_F(Import, FilesOfKindsTheBinDoesNotTakeAreNamedInTheMessage)
{
    importer().SetDriveCheck(localDiskOnly());
    const QString clip = home.file(QStringLiteral("media/clip.mkv"));
    ASSERT_TRUE(QFile::copy(videoFile(), clip));
    EXPECT_TRUE(importer().ImportMediaFiles({clip}, MediaImport::Normal, true, true));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_TRUE(dialogs().messages[0].text.contains("clip.mkv: this kind of file is not supported"))
        << dialogs().messages[0].text.toStdString();
    EXPECT_EQ(bin()->Count(), 0);
}

// A picture that once made its decoder fail is quarantined: its import is
// refused with that reason in the one message, the other file is taken, and
// the editor goes on.
TEST_F(Import, AQuarantinedPictureIsRefusedWithItsReason)
{
    importer().SetDriveCheck(localDiskOnly());
    ASSERT_TRUE(MediaServices::PlugIns()->Quarantine().Add(pictureFile(), true));
    EXPECT_TRUE(importer().ImportMediaFiles({pictureFile(), videoFile()}, MediaImport::Normal, false, false));
    ASSERT_TRUE(checksEnded());
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_TRUE(dialogs().messages[0].text.contains(
        "picture.png: made the picture decoder fail and is no longer opened (quarantined)"))
        << dialogs().messages[0].text.toStdString();
    EXPECT_FALSE(item(pictureFile()));
    EXPECT_TRUE(item(videoFile()));
}

TEST_F(Import, AFileOnAUsbStickIsWarnedAboutAndOnlyNoImportsIt)
{
    StickSysfs sys;
    const QString stick = QFileInfo(home.file(QStringLiteral("media"))).canonicalFilePath();
    importer().SetDriveCheck(ExternalDriveCheck(
        [&] { return std::vector<MountedVolume>{{"/", "/dev/sda1", "ext4"}, {stick, "/dev/sdc1", "vfat"}}; },
        sys.root()));
    const QStringList files = {pictureFile(), soundFile()};

    for (int answer : {IDYES, IDCANCEL}) {
        dialogs().messageAnswers = {answer};
        EXPECT_FALSE(importer().ImportMediaFiles(files, MediaImport::Normal, true, true)) << answer;
        EXPECT_EQ(bin()->Count(), 0) << answer;
    }
    ASSERT_EQ(dialogs().messages.size(), 2u);
    const ProjectMessage& warning = dialogs().messages[0];
    EXPECT_EQ(warning.buttonSet, CCustomMsgBox::MsgBoxYesNo);
    EXPECT_EQ(warning.picture, MessagePicture::Warning);
    EXPECT_EQ(warning.sizeOption, 2);
    const QStringList paragraphs = warning.text.split(QStringLiteral("\n\n"));
    ASSERT_EQ(paragraphs.size(), 3);
    EXPECT_TRUE(paragraphs[0].contains("from a network or USB drive"));
    EXPECT_TRUE(paragraphs[2].startsWith("Would you like to cancel this import"));

    dialogs().messageAnswers = {IDNO};
    EXPECT_TRUE(importer().ImportMediaFiles(files, MediaImport::Normal, true, true));
    EXPECT_EQ(bin()->Count(), 2);
    // The callers that skip the check are never asked.
    EXPECT_TRUE(importer().ImportMediaFiles({videoFile()}, MediaImport::Normal, false, false));
    ASSERT_TRUE(checksEnded());
    EXPECT_EQ(dialogs().messages.size(), 3u);
    EXPECT_EQ(bin()->Count(), 3);
}

TEST_F(Import, ATimelineDropImportsOnlyTheNewFilesAndPlacesThemAll)
{
    importer().SetDriveCheck(localDiskOnly());
    setMatchOptions(0, 0);
    importAndDecode({pictureFile()});
    DropViewer viewer;
    doc().SetViewer(&viewer);
    doc().Layout(viewer.GetClientArea());
    const TrackPtr track = doc().GetTrack(1);
    ASSERT_TRUE(track && !track->isVirtual);
    const TRect row = track->GetRect();
    ASSERT_FALSE(row.IsEmpty());
    // A second name for the picture: another file where names differ in case.
    const QString otherCase = home.file(QStringLiteral("media/Picture.png"));
    ASSERT_TRUE(QFile::copy(pictureFile(), otherCase));

    importer().AddDroppedFilesToTimeline({videoFile(), pictureFile(), otherCase}, QPoint(250, row.top + 2));
    // The elements come once the new files are decoded (the import itself
    // decodes the pictures).
    ASSERT_TRUE(WaitUntil([&] { return trackElements(1).size() == 3; }));
    const QStringList inBin = [&] {
        QStringList paths;
        for (const MediaItemPtr& i : bin()->GetItems())
            paths << i->fullPath;
        paths.sort();
        return paths;
    }();
    EXPECT_EQ(inBin, QStringList({otherCase, videoFile(), pictureFile()}));
    EXPECT_EQ(item(videoFile())->decodePriority, MediaImport::High);
    EXPECT_EQ(item(pictureFile())->decodePriority, MediaImport::Normal);

    const ElementList placed = trackElements(1);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_NEAR(placed[0]->GetBeginTime(), 2.5, 1e-6);
    for (size_t i = 0; i < placed.size(); ++i) {
        auto* media = dynamic_cast<CTMedia*>(placed[i].get());
        ASSERT_TRUE(media);
        EXPECT_FALSE(media->IsMediaMissing()) << i;
        if (i > 0) {
            EXPECT_NEAR(placed[i]->GetBeginTime(), placed[i - 1]->GetEndTime(), 1e-6) << i;
        }
    }
    EXPECT_EQ(dynamic_cast<CTMedia*>(placed[0].get())->GetMediaInfo()->fullPath, videoFile());
    EXPECT_TRUE(dialogs().messages.empty());
    doc().SetViewer(nullptr);
}

TEST_F(Import, ADropOnNoTrackWithoutAVirtualTrackKeepsTheFilesInTheBinOnly)
{
    importer().SetDriveCheck(localDiskOnly());
    while (doc().GetChildCount() > 0)
        doc().RemoveChildAt(0);
    importer().AddDroppedFilesToTimeline({pictureFile()}, QPoint(10, 10));
    ASSERT_TRUE(item(pictureFile()));
    ASSERT_TRUE(WaitUntil([&] { return item(pictureFile())->GetState() == MediaState::Decoded; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(doc().GetChildCount(), 0);
}

TEST_F(Import, ALibraryDragLandsOnTheMarkedTrackOnlyWhilePending)
{
    setMatchOptions(0, 0);
    importAndDecode({pictureFile(), soundFile()});
    const auto drag = [&](const QString& path, int flag) {
        LibraryDragPreviews::BuildDragMediaElements(doc(), {item(path)->id});
        doc().dragPreviewFlag = flag;
        doc().GetTrack(1)->dragPreviewTrack = 1;
    };
    // Not pending: nothing is dropped.
    drag(pictureFile(), 0);
    importer().AddDraggedItemsToTimeline();
    EXPECT_TRUE(trackElements(1).empty());
    doc().DragPreviewElements().clear();

    drag(pictureFile(), 1);
    ASSERT_EQ(doc().DragPreviewElements().size(), 1u);
    importer().AddDraggedItemsToTimeline();
    ASSERT_EQ(trackElements(1).size(), 1u);
    EXPECT_TRUE(doc().DragPreviewElements().empty());
    EXPECT_FALSE(LibraryDragPreviews::GetMarkedTrack(doc()));

    // A text style's drop moves the playhead to what it added.
    drag(soundFile(), 1);
    const ElementPtr pending = doc().DragPreviewElements().front();
    doc().SetPlayheadTime(2.5);
    importer().AddDraggedTextStyleToTimeline();
    EXPECT_EQ(trackElements(1).size(), 2u);
    EXPECT_NE(doc().GetPlayheadItem()->time, 2.5);
    EXPECT_NEAR(doc().GetPlayheadItem()->time, pending->GetBeginTime(), 1e-9);
}

namespace {
// A 1280 x 720 clip at 25 frames per second.
QString makeHdClip(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=1280x720:d=1:r=25", "-c:v",
                                       "mpeg4", path});
    return p.waitForFinished(60000) && p.exitCode() == 0 ? path : QString();
}
} // namespace

TEST_F(Import, TheMatchQuestionAndItsStoredAnswer)
{
    importer().SetDriveCheck(localDiskOnly());
    const QString clip = makeHdClip(home.file(QStringLiteral("media/hd.mp4")));
    ASSERT_FALSE(clip.isEmpty());
    const QString second = home.file(QStringLiteral("media/hd again.mp4"));
    ASSERT_TRUE(QFile::copy(clip, second));
    importAndDecode({clip, second, pictureFile()});
    ASSERT_EQ(CFrameRateTable::Instance().GetCurrent().flag, 64);
    const auto projectSize = [&] { return QSize(current()->canvasWidth, current()->canvasHeight); };
    const auto video = [&](const QString& path) {
        return ElementList{CElementFactory::CreateMediaElement(frame().Document(), doc().GetTrack(1), item(path))};
    };

    // No to the question: nothing changes, and the answer is kept.
    dialogs().messageAnswers = {IDNO};
    importer().CheckMediaMatch(video(clip));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_EQ(dialogs().messages[0].text,
              "The media dimensions or frame rate do not match the project settings. Do you want to change the "
              "project settings to match your media?");
    EXPECT_TRUE(dialogs().messages[0].silenced != nullptr);
    EXPECT_EQ(projectSize(), QSize(1920, 1080));
    EXPECT_EQ(matchOptions(), std::make_pair(1, 0));

    // Pictures never ask.
    importer().CheckMediaMatch(video(pictureFile()));
    EXPECT_EQ(dialogs().messages.size(), 1u);

    // Yes with "Do not show again." ticked.
    dialogs().messageAnswers = {IDYES};
    dialogs().silenceAnswers = {true};
    importer().CheckMediaMatch(video(clip));
    EXPECT_EQ(dialogs().messages.size(), 2u);
    EXPECT_EQ(projectSize(), QSize(1280, 720));
    EXPECT_EQ(CTDocument::GetProjectCanvasValues().width, 1280);
    EXPECT_EQ(CFrameRateTable::Instance().GetCurrent().flag, 16);
    EXPECT_EQ(current()->frameRateFlag, 16);
    EXPECT_EQ(matchOptions(), std::make_pair(0, 1));

    // From then on it matches silently.
    current()->canvasWidth = 1920;
    current()->canvasHeight = 1080;
    CFrameRateTable::Instance().SetCurrentByFlag(64);
    importer().CheckMediaMatch(video(second));
    EXPECT_EQ(dialogs().messages.size(), 2u);
    EXPECT_EQ(projectSize(), QSize(1280, 720));

    // Never asked and never matched.
    setMatchOptions(0, 0);
    current()->canvasWidth = 1920;
    current()->canvasHeight = 1080;
    importer().AskMatchProjectToMedia(QSize(640, 480), 16);
    EXPECT_EQ(dialogs().messages.size(), 2u);
    EXPECT_EQ(projectSize(), QSize(1920, 1080));
}

TEST_F(Import, ASecondStartImportsOnlyWhatTheBinDoesNotHold)
{
    importer().SetDriveCheck(localDiskOnly());
    const std::vector<HandOverRecord> first = {{HandOverRecord::Media, pictureFile()}};
    EXPECT_TRUE(HandOver::Receive(frame(), {}, first));
    ASSERT_EQ(bin()->Count(), 1);
    const std::vector<HandOverRecord> again = {{HandOverRecord::Media, pictureFile()},
                                               {HandOverRecord::Media, soundFile()},
                                               {HandOverRecord::Media, soundFile()}};
    EXPECT_TRUE(HandOver::Receive(frame(), {}, again));
    EXPECT_EQ(bin()->Count(), 2);
    // Nothing new: no drive question, no message, no new item.
    EXPECT_TRUE(HandOver::Receive(frame(), {}, first));
    EXPECT_EQ(bin()->Count(), 2);
    ASSERT_TRUE(checksEnded());
    EXPECT_EQ(bin()->Count(), 2);
    EXPECT_TRUE(dialogs().messages.empty());
}

namespace {

// Holds every check and decode a media bin's workers take up until it is
// opened, or lets a number through (each held ten seconds at most); counts
// them and notes whether any ran on the thread that made the gate.
class WorkerGate {
public:
    CMediaBinManager::DecodeHook Hook()
    {
        return [this](std::int32_t) {
            std::unique_lock<std::mutex> lock(mutex_);
            ++held_;
            if (std::this_thread::get_id() == maker_)
                onMaker_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_ || passes_ > 0; });
            if (passes_ > 0)
                --passes_;
        };
    }
    // Lets this many more through.
    void Pass(int count)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        passes_ += count;
        changed_.notify_all();
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // Waits (bounded) until this many were held.
    bool WaitHeld(int count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return held_ >= count; });
    }
    int Held()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }
    bool RanOnMaker()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return onMaker_;
    }
    ~WorkerGate() { Open(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int held_ = 0;
    int passes_ = 0;
    bool open_ = false;
    bool onMaker_ = false;
    const std::thread::id maker_ = std::this_thread::get_id();
};

} // namespace

class HeldImport : public Import {
protected:
    void SetUp() override
    {
        Import::SetUp();
        importer().SetDriveCheck(localDiskOnly());
        // The document's bin, its workers held at the gate.
        held = std::make_shared<CMediaBinManager>(false, gate.Hook());
        doc().SetMediaManager(held);
    }
    void TearDown() override
    {
        gate.Open();
        checksEnded();
        Import::TearDown();
    }
    CImportProgressDlg* progressLine() { return frame().findChild<CImportProgressDlg*>("MediaCheckProgress"); }
    QString progressText() { return progressLine()->statusStatic()->GetText(); }
    std::vector<int> states() const
    {
        std::vector<int> out;
        for (const MediaItemPtr& i : held->GetItems())
            out.push_back(i->GetState());
        return out;
    }

    WorkerGate gate;
    std::shared_ptr<CMediaBinManager> held;
};

// The files are in My Media the moment the import returns, not checked
// yet, while the workers (not the window's thread) check them; a progress
// line says how far it is, and its Cancel ends the import at once: the
// files not checked leave the bin, those checked stay.
TEST_F(HeldImport, ReturnsAtOnceWithPendingItemsAndCancelKeepsWhatWasChecked)
{
    const QStringList files = copies(Media().png, 12);
    ASSERT_TRUE(importer().ImportMediaFiles(files, MediaImport::Normal, true, true));
    EXPECT_EQ(held->Count(), 12);
    EXPECT_EQ(states(), std::vector<int>(12, MediaState::NotChecked));
    EXPECT_TRUE(importer().IsChecking());
    const int workers = held->DecodeQueue().WorkerCount();
    ASSERT_LT(workers + 3, 12);
    ASSERT_TRUE(gate.WaitHeld(workers));
    EXPECT_FALSE(gate.RanOnMaker());

    ASSERT_TRUE(WaitUntil([&] { return progressLine() && progressLine()->isVisible(); }));
    EXPECT_EQ(progressText(), "Checking the media files: 0 of 12");
    // In the skin, as the program's other boxes: no window manager's frame.
    EXPECT_TRUE(progressLine()->windowFlags() & Qt::FramelessWindowHint);
    gate.Pass(3);
    ASSERT_TRUE(WaitUntil([&] { return importer().CheckProgress().first == 3; }));
    EXPECT_EQ(progressText(), "Checking the media files: 3 of 12");
    EXPECT_EQ(progressLine()->progressBar()->value(), 25);
    // The workers hold the next ones when Cancel is pressed.
    ASSERT_TRUE(gate.WaitHeld(3 + workers));
    QPushButton* cancel = progressLine()->cancelButton();
    ASSERT_TRUE(cancel);
    cancel->click();
    EXPECT_FALSE(importer().IsChecking());
    EXPECT_EQ(held->Count(), 3);
    EXPECT_EQ(states(), std::vector<int>(3, MediaState::Decoded));
    EXPECT_TRUE(WaitUntil([&] { return !progressLine() || !progressLine()->isVisible(); }));

    // The checks that were running end unheeded.
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return held->DecodeQueue().PendingCount() == 0; }));
    QTest::qWait(100);
    EXPECT_EQ(held->Count(), 3);
    EXPECT_TRUE(dialogs().messages.empty());
    EXPECT_EQ(importFolder(), home.file(QStringLiteral("media")));
    // What was taken came in as one undoable step.
    ASSERT_TRUE(CCommandHistory::GetInstance().CanUndo());
    CCommandHistory::GetInstance().Undo();
    EXPECT_EQ(held->Count(), 0);
}

// Files that fail are shown pending like the others, then leave the bin;
// one message lists each with its reason once the last check has ended,
// and an import made meanwhile joins the same message.
TEST_F(HeldImport, FailuresLeaveTheBinAndAreListedOnceWhenTheLastCheckEnds)
{
    const QString clip = home.file(QStringLiteral("media/clip.mkv"));
    ASSERT_TRUE(QFile::copy(videoFile(), clip));
    const QString damaged = home.file(QStringLiteral("media/damaged.png"));
    {
        QFile full(pictureFile());
        QFile cut(damaged);
        ASSERT_TRUE(full.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
        cut.write(full.read(full.size() / 2));
    }
    ASSERT_TRUE(importer().ImportMediaFiles({Media().garbageMp4, pictureFile(), clip, Media().missing},
                                            MediaImport::Normal, false, false));
    ASSERT_TRUE(importer().ImportMediaFiles({damaged, soundFile()}, MediaImport::Normal, false, false));
    // The kind the bin does not take never gets an item.
    EXPECT_EQ(held->Count(), 5);
    EXPECT_EQ(importer().CheckProgress().second, 5);
    EXPECT_TRUE(dialogs().messages.empty());

    gate.Open();
    ASSERT_TRUE(checksEnded());
    ASSERT_EQ(dialogs().messages.size(), 1u);
    const QString text = dialogs().messages[0].text;
    const QStringList named = [&] {
        QStringList lines;
        // The first line says why in general; the files follow, one a line.
        for (const QString& line : text.split(u'\n').mid(1))
            if (line.contains(u':'))
                lines << line.section(u':', 0, 0).trimmed();
        return lines;
    }();
    EXPECT_EQ(named, QStringList({QFileInfo(Media().garbageMp4).fileName(), "clip.mkv",
                                  QFileInfo(Media().missing).fileName(), "damaged.png"}))
        << text.toStdString();
    EXPECT_TRUE(text.contains("clip.mkv: this kind of file is not supported")) << text.toStdString();
    std::vector<QString> kept;
    for (const MediaItemPtr& i : held->GetItems())
        kept.push_back(i->fullPath);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<QString>{pictureFile(), soundFile()}));
}

// A file the user takes out of My Media while it waits for its check is
// done with: the import still ends, and the file is not put back.
TEST_F(HeldImport, AFileTakenOutWhileItWaitsIsNotPutBack)
{
    const QStringList files = copies(Media().png, 10);
    ASSERT_TRUE(importer().ImportMediaFiles(files, MediaImport::Normal, false, false));
    const MediaItemPtr last = held->FindItemByPath(files.back());
    ASSERT_TRUE(last);
    held->EraseItems({last});
    gate.Open();
    ASSERT_TRUE(checksEnded());
    EXPECT_EQ(held->Count(), 9);
    EXPECT_FALSE(held->FindItemByPath(files.back()));
    EXPECT_TRUE(dialogs().messages.empty());
}

// Files still being checked are unsaved work: an editor with nothing else
// keeps them in its recovery copy, marked, and opening the copy checks
// them again as an import (a damaged one is refused then), while those
// already checked load as entries.
TEST_F(HeldImport, FilesStillBeingCheckedGoIntoTheRecoveryCopyAndAreCheckedWhenItOpens)
{
    QStringList files = copies(Media().png, 6);
    const QString damaged = home.file(QStringLiteral("media/damaged.png"));
    {
        QFile full(pictureFile());
        QFile cut(damaged);
        ASSERT_TRUE(full.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
        cut.write(full.read(full.size() / 2));
    }
    files << damaged;
    ASSERT_FALSE(frame().IsProjectModified());
    ASSERT_TRUE(importer().ImportMediaFiles(files, MediaImport::Normal, false, false));
    gate.Pass(2);
    ASSERT_TRUE(WaitUntil([&] { return importer().CheckProgress().first == 2; }));

    const QString copy = frame().WriteRecoveryCopyNow();
    ASSERT_FALSE(copy.isEmpty()) << "an editor checking an import wrote no recovery copy";
    Json::Value root;
    ASSERT_TRUE(ProjectFileReader::ParseProjectFile(copy, &root));
    QStringList marked, plain;
    for (const Json::Value& entry : root["mediabin"])
        (entry["pending"].asInt() == 1 ? marked : plain) << QString::fromStdString(entry["src"].asString());
    EXPECT_EQ(plain.size(), 2);
    EXPECT_EQ(marked.size(), 5);
    plain.append(marked);
    std::sort(plain.begin(), plain.end());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(plain, files);

    // The editor ends with it; its held workers let go.
    importer().CancelChecks(true);
    gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return held->DecodeQueue().PendingCount() == 0; }));
    ASSERT_TRUE(frame().OpenProjectPath(copy));
    ASSERT_TRUE(checksEnded());
    const MediaBinManagerPtr reopened = bin();
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->Count(), 6);
    EXPECT_FALSE(reopened->FindItemByPath(damaged));
    ASSERT_EQ(dialogs().messages.size(), 1u);
    EXPECT_TRUE(dialogs().messages[0].text.contains(QStringLiteral("damaged.png")));
    EXPECT_TRUE(frame().IsProjectModified());
}
