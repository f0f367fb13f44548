#include "LibraryTestSupport.h"
#include "common/RunEventsUntil.h"

#include "commands/CCommandHistory.h"
#include "composition/CPreviewImageDialog.h"
#include "core/CAdvancedOptions.h"
#include "library/CMediaBinSubWnd.h"
#include "library/CMediaBinWnd.h"
#include "library/OpenFileLocation.h"
#include "media/CMediaBinManager.h"
#include "media/MediaMessages.h"
#include "model/CTDocument.h"
#include "model/DocumentServices.h"
#include "pimage/CDIBFactory.h"
#include "platform/MessageEvent.h"
#include "timeline/LibraryDragData.h"
#include "uicontrols/CModeSwitchBar.h"
#include "uicontrols/CTipWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

struct BinMedia {
    QString dir, toneUpper, toneLower, beep, clip, missing;
    bool ok = false;
};

bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Sounds and a clip from ffmpeg's lavfi sources, made once per program.
const BinMedia& Fixtures()
{
    static TempHome* home = new TempHome;
    static BinMedia m = [] {
        BinMedia b;
        b.dir = home->path();
        b.toneUpper = b.dir + "/Tone.wav";
        b.toneLower = b.dir + "/tone.wav";
        b.beep = b.dir + "/beep.wav";
        b.clip = b.dir + "/clip.mp4";
        b.missing = b.dir + "/gone.wav";
        b.ok = ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=0.5", b.toneUpper}) &&
               ffmpeg({"-f", "lavfi", "-i", "sine=f=660:d=0.5", b.toneLower}) &&
               ffmpeg({"-f", "lavfi", "-i", "sine=f=880:d=0.3", b.beep}) &&
               ffmpeg({"-f", "lavfi", "-i", "testsrc=s=96x64:d=1:r=10", "-c:v", "mpeg4", b.clip});
        return b;
    }();
    return m;
}

struct Drag {
    int kind;
    std::vector<int> ids;
};

class MediaBinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Fixtures().ok) << "ffmpeg could not make the fixtures";
        pimage::CreateDIBFactory();
        DocumentServices ds;
        ds.mediaManagerFactory = &MakeMediaBinManager;
        doc = CTDocument::Create(nullptr, ds);
        doc->InitNew();
        doc->StopWaveformService();
        CTDocument::SetAppDocument(doc);
        CCommandHistory::Release();
        bin = std::dynamic_pointer_cast<CMediaBinManager>(doc->GetMediaManager());
        ASSERT_TRUE(bin);

        services.tip = &tip;
        services.document = [this] { return doc.get(); };
        services.pickFiles = [this](const QString& title, const QString& filters, const QString& folder) {
            dialogs.push_back({title, filters, folder});
            return picked;
        };
        services.importMediaFiles = [this](const QStringList& files) {
            imported.push_back(files);
            QStringList failed;
            return bin->ImportFiles(files, &failed);
        };
        services.showWarning = [this](const QString& text) { warnings << text; };
        services.startDrag = [this](QWidget*, int kind, const std::vector<int>& ids, const QRect&,
                                    const IDragDropRender*) { drags.push_back({kind, ids}); };
        pane = std::make_unique<CMediaBinWnd>(services, QStringLiteral("Media"));
        pane->resize(296, 600);
        pane->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        pane.reset();
        if (bin)
            bin->StopWorkers();
        CTDocument::SetAppDocument(nullptr);
        CCommandHistory::Release();
    }
    // Imports and waits for the items to be decoded.
    void ImportDecoded(const QStringList& files)
    {
        ASSERT_TRUE(pane->ImportFiles(files));
        ASSERT_TRUE(RunEventsUntil([&] { return [&] {
                for (const MediaItemPtr& item : bin->GetItems())
                    if (item->GetState() != MediaState::Decoded)
                        return false;
                return bin->Count() == int(files.size());
            }(); }, 20000));
        QApplication::processEvents();
        pane->CurrentView()->Relayout();
    }
    QPoint centreOf(CMediaBinSubWnd* view, int index)
    {
        return view->ClientRect(*bin->GetItem(index)).center();
    }

    struct Dialog {
        QString title, filters, folder;
    };
    LibraryFixture fixture;
    CTipWindow tip;
    std::shared_ptr<CTDocument> doc;
    MediaBinManagerPtr bin;
    LibraryServices services;
    QStringList picked;
    std::vector<Dialog> dialogs;
    std::vector<QStringList> imported;
    QStringList warnings;
    std::vector<Drag> drags;
    std::unique_ptr<CMediaBinWnd> pane;
};

} // namespace

TEST_F(MediaBinTest, ImportTakesExistingNewFilesAndComparesPathsExactly)
{
    {
        auto advanced = LockOptions<CAdvancedOptions>();
        advanced.Get()->importMediaFolder = Fixtures().dir;
    }
    picked = {Fixtures().toneUpper, Fixtures().missing, Fixtures().toneUpper};
    pane->OnImportMedia();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("Add Media Files"));
    EXPECT_EQ(dialogs[0].folder, Fixtures().dir);
    EXPECT_TRUE(dialogs[0].filters.startsWith(QStringLiteral("All Supported Formats (*.avi *.mp4")));
    EXPECT_TRUE(dialogs[0].filters.contains(QStringLiteral(";;Supported Audio Formats (*.wma *.mp3")));
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(imported[0], QStringList{Fixtures().toneUpper}); // gone and repeated files left out

    // A second import of the same file takes nothing; the name that differs
    // only in case is another file.
    picked = {Fixtures().toneUpper, Fixtures().toneLower};
    pane->OnImportMedia();
    ASSERT_EQ(imported.size(), 2u);
    EXPECT_EQ(imported[1], QStringList{Fixtures().toneLower});
    EXPECT_EQ(bin->Count(), 2);
    picked = {Fixtures().toneLower};
    pane->OnImportMedia();
    EXPECT_EQ(imported.size(), 2u);
    picked.clear(); // cancelled
    pane->OnImportMedia();
    EXPECT_EQ(imported.size(), 2u);
}

TEST_F(MediaBinTest, TabsAndViewsSwitchTogetherWithTheirButtons)
{
    ImportDecoded({Fixtures().toneUpper});
    EXPECT_EQ(pane->CurrentView(), pane->View(CMediaBinWnd::MyMedia, CMediaBinWnd::ThumbnailMode));
    bin->GetItem(0)->selected = true;
    QTest::mouseClick(pane->TabBar(), Qt::LeftButton, {}, pane->TabBar()->Buttons()[1].rect.center());
    EXPECT_EQ(pane->CurrentTab(), CMediaBinWnd::Library);
    EXPECT_EQ(pane->CurrentView(), pane->View(CMediaBinWnd::Library, CMediaBinWnd::ThumbnailMode));
    EXPECT_TRUE(pane->CurrentView()->isVisible());
    EXPECT_FALSE(pane->View(CMediaBinWnd::MyMedia, CMediaBinWnd::ThumbnailMode)->isVisible());
    EXPECT_FALSE(bin->GetItem(0)->selected); // the tab left behind loses its selection
    pane->SwitchView(CMediaBinWnd::Library, CMediaBinWnd::ListMode);
    EXPECT_EQ(pane->CurrentView(), pane->View(CMediaBinWnd::Library, CMediaBinWnd::ListMode));

    // Files dropped while the Library shows go to My Media, which comes to the front.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Fixtures().beep)});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(pane->CurrentView(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(pane->CurrentView(), &drop);
    ASSERT_EQ(imported.size(), 2u);
    EXPECT_EQ(imported[1], QStringList{Fixtures().beep});
    ASSERT_TRUE(RunEventsUntil([&] { return pane->CurrentTab() == int(CMediaBinWnd::MyMedia); }, 5000));
    EXPECT_EQ(pane->CurrentView(), pane->View(CMediaBinWnd::MyMedia, CMediaBinWnd::ListMode));
    EXPECT_EQ(pane->TabBar()->CurrentId(), 0);
}

TEST_F(MediaBinTest, DragCarriesTheSelectionInOrderAfterThreePixels)
{
    ImportDecoded({Fixtures().toneUpper, Fixtures().toneLower, Fixtures().beep});
    for (int mode : {CMediaBinWnd::ListMode, CMediaBinWnd::ThumbnailMode}) {
        drags.clear();
        pane->SwitchView(CMediaBinWnd::MyMedia, mode);
        CMediaBinSubWnd* view = pane->CurrentView();
        QApplication::processEvents();
        // Select the third, then add the first with Ctrl.
        QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(view, 2));
        QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, centreOf(view, 0));
        std::vector<MediaItemPtr> selected;
        bin->GetSelectedItems(&selected);
        ASSERT_EQ(selected.size(), 2u);
        selected.clear();
        // A press on the third and a move of 2 pixels: no drag yet.
        const QPoint at = centreOf(view, 2);
        QTest::mousePress(view, Qt::LeftButton, {}, at);
        QTest::mouseMove(view, at + QPoint(2, 2));
        EXPECT_TRUE(drags.empty());
        QTest::mouseMove(view, at + QPoint(4, 0));
        QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(4, 0));
        ASSERT_EQ(drags.size(), 1u);
        EXPECT_EQ(drags[0].kind, mode == CMediaBinWnd::ListMode ? LibraryDrag::MediaList : LibraryDrag::MediaTiles);
        EXPECT_EQ(drags[0].ids, (std::vector<int>{int(bin->GetItem(0)->id), int(bin->GetItem(2)->id)}));
        // The drag kept both selected.
        bin->GetSelectedItems(&selected);
        EXPECT_EQ(selected.size(), 2u);
        selected.clear();
        // A plain click without a drag selects that item alone.
        QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(view, 0));
        bin->GetSelectedItems(&selected);
        EXPECT_EQ(selected.size(), 1u);
    }
}

TEST_F(MediaBinTest, KeysSelectAllAndMoveTheSelection)
{
    ImportDecoded({Fixtures().toneUpper, Fixtures().toneLower, Fixtures().beep, Fixtures().clip});
    CMediaBinSubWnd* thumbs = pane->CurrentView();
    thumbs->setFocus();
    QTest::keyClick(thumbs, Qt::Key_A, Qt::ControlModifier);
    std::vector<MediaItemPtr> selected;
    bin->GetSelectedItems(&selected);
    EXPECT_EQ(selected.size(), 4u);
    selected.clear();

    QTest::mouseClick(thumbs, Qt::LeftButton, {}, centreOf(thumbs, 3));
    QTest::keyClick(thumbs, Qt::Key_Up);
    EXPECT_EQ(bin->anchor, 1); // two items back in the thumbnails
    EXPECT_TRUE(bin->GetItem(1)->selected);
    QTest::keyClick(thumbs, Qt::Key_Right);
    EXPECT_EQ(bin->anchor, 2);

    pane->SwitchView(CMediaBinWnd::MyMedia, CMediaBinWnd::ListMode);
    CMediaBinSubWnd* list = pane->CurrentView();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Left); // the list's step is 0: the same item
    EXPECT_EQ(bin->anchor, 2);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(bin->anchor, 3);
    bin->GetSelectedItems(&selected);
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0], bin->GetItem(3));
    SavePicture(*pane, QStringLiteral("MediaBinList"));
    pane->SwitchView(CMediaBinWnd::MyMedia, CMediaBinWnd::ThumbnailMode);
    SavePicture(*pane, QStringLiteral("MediaBinThumbnails"));
}

TEST_F(MediaBinTest, RemovalKeepsItemsInUseAndSaysSoOnce)
{
    ImportDecoded({Fixtures().toneUpper, Fixtures().toneLower, Fixtures().beep});
    const QString used = Fixtures().toneLower;
    bin->SetUsageQuery([used](const QString& path) { return path == used; });
    bin->SetAllSelected(true);
    pane->OnRemoveMedia();
    QApplication::processEvents();
    EXPECT_EQ(bin->Count(), 1);
    EXPECT_TRUE(bin->FindItemByPath(used));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Media files cannot be deleted while in use")));
    // One step brings both back.
    CCommandHistory::GetInstance().Undo();
    EXPECT_EQ(bin->Count(), 3);
    // Nothing selected: nothing happens.
    bin->SetAllSelected(false);
    pane->OnRemoveMedia();
    EXPECT_EQ(bin->Count(), 3);
    EXPECT_EQ(warnings.size(), 1);
}

TEST_F(MediaBinTest, DecodedMessageIsAnsweredAndRepaintsTheCell)
{
    ImportDecoded({Fixtures().clip});
    const std::intptr_t answer = platform::sendMessage(pane.get(), media::msg::WM_MEDIA_DECODED, bin->Serial(),
                                                        bin->GetItem(0)->id);
    EXPECT_EQ(answer, 1);
    // Another manager's serial names no item of the bin: still answered, nothing found.
    EXPECT_EQ(platform::sendMessage(pane.get(), media::msg::WM_MEDIA_DECODED, -5, 123456), 1);
}

TEST_F(MediaBinTest, TheSortMenuSortsTheBinAndStoresTheChoice)
{
    LibraryFixture settings;
    ImportDecoded({Fixtures().toneUpper, Fixtures().beep, Fixtures().toneLower});
    const int keyBefore = CMediaBinManager::CurrentSortKey();
    const bool descendingBefore = CMediaBinManager::CurrentSortDescending();
    auto trigger = [&](const QString& text) {
        std::unique_ptr<QMenu> menu(pane->CurrentView()->PrepareContextMenu());
        QMenu* sortBy = nullptr;
        for (QAction* a : menu->actions())
            if (a->menu() && a->text() == QStringLiteral("Sort By"))
                sortBy = a->menu();
        ASSERT_TRUE(sortBy);
        for (QAction* a : sortBy->actions())
            if (a->text() == text)
                return a->trigger();
        FAIL() << text.toStdString();
    };
    auto names = [&] {
        QStringList list;
        for (const MediaItemPtr& item : bin->GetItems())
            list << QFileInfo(item->fullPath).fileName();
        return list;
    };
    auto stored = [&] {
        COptionsGroupLock<CGenericOptions> g(settings.options.GetGenericOptions());
        return std::pair<int, int>(g.Get()->mediaSortType, g.Get()->mediaSortDirection);
    };

    trigger(QStringLiteral("Size"));
    trigger(QStringLiteral("Ascending"));
    EXPECT_EQ(CMediaBinManager::CurrentSortKey(), MediaSortKey::Size);
    EXPECT_EQ(stored(), (std::pair<int, int>(MediaSortKey::Size, 1)));
    EXPECT_EQ(names().front(), QStringLiteral("beep.wav")) << names().join(u' ').toStdString();
    trigger(QStringLiteral("Descending"));
    EXPECT_TRUE(CMediaBinManager::CurrentSortDescending());
    EXPECT_EQ(stored(), (std::pair<int, int>(MediaSortKey::Size, 0)));
    EXPECT_EQ(names().back(), QStringLiteral("beep.wav")) << names().join(u' ').toStdString();
    // The next menu shows the choice checked.
    std::unique_ptr<QMenu> menu(pane->CurrentView()->PrepareContextMenu());
    QStringList checked;
    for (QAction* a : menu->actions())
        if (a->menu())
            for (QAction* item : a->menu()->actions())
                if (item->isChecked())
                    checked << item->text();
    EXPECT_EQ(checked, (QStringList{"Size", "Descending"}));
    pane->OnSort(keyBefore, descendingBefore);
}

TEST(OpenFileLocationTest, FallsBackToOpeningTheFolder)
{
    // No file manager on the bus here: the folder is opened as a URL.
    UrlCatcher catcher;
    TempHome home;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const QString file = home.file(QStringLiteral("folder/a.wav"));
    ASSERT_TRUE(writeTestFile(file, "x"));
    EXPECT_TRUE(OpenFileLocation(file));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(home.file(QStringLiteral("folder"))));
}

TEST_F(MediaBinTest, APicturesPreviewShowsItFittedAndAPictureTooLargeToReadOpensNothing)
{
    StartPictureReaders();
    // Left half red, right half blue, so the shown picture can be told apart.
    QImage halves(160, 90, QImage::Format_RGB32);
    halves.fill(Qt::red);
    QPainter(&halves).fillRect(80, 0, 80, 90, Qt::blue);
    const QString picture = Fixtures().dir + QStringLiteral("/halves.png");
    ASSERT_TRUE(halves.save(picture));
    // Wider than the preview reads: refused from its header alone.
    QImage strip(17000, 2, QImage::Format_RGB32);
    strip.fill(Qt::green);
    const QString wide = Fixtures().dir + QStringLiteral("/strip.png");
    ASSERT_TRUE(strip.save(wide));
    ImportDecoded({picture, wide});
    CMediaBinSubWnd* view = pane->CurrentView();
    auto select = [&](const QString& path) {
        for (const MediaItemPtr& item : bin->GetItems())
            item->selected = item->fullPath == path;
    };

    select(wide);
    pane->OnPreview(view);
    EXPECT_FALSE(pane->PreviewOf(view, MediaKind::Image));

    select(picture);
    pane->OnPreview(view);
    auto* shown = qobject_cast<CPreviewImageDialog*>(pane->PreviewOf(view, MediaKind::Image));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("halves.png"));
    EXPECT_FALSE(pane->PreviewOf(view, MediaKind::Video));
    QApplication::processEvents();
    const QRect r = shown->PictureRect();
    ASSERT_FALSE(r.isEmpty());
    // Never enlarged, the aspect kept.
    EXPECT_LE(r.width(), 160);
    EXPECT_NEAR(double(r.width()) / r.height(), 160.0 / 90.0, 0.05);
    const QImage painted = shown->grab().toImage();
    const QColor left = painted.pixelColor(r.left() + r.width() / 4, r.center().y());
    const QColor right = painted.pixelColor(r.left() + 3 * r.width() / 4, r.center().y());
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 60);
    SavePicture(*shown, QStringLiteral("MediaBinPicturePreview"));

    // A second picture takes the first one's place.
    QPointer<QWidget> first = shown;
    pane->OnPreview(view);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(pane->PreviewOf(view, MediaKind::Image));
}

TEST_F(MediaBinTest, PreviewOpensOneWindowOfEachKindForOneDecodedItem)
{
    ImportDecoded({Fixtures().clip, Fixtures().beep});
    CMediaBinSubWnd* view = pane->CurrentView();
    auto select = [&](const QString& path) {
        for (const MediaItemPtr& item : bin->GetItems())
            item->selected = item->fullPath == path;
    };
    // Two items: no preview.
    for (const MediaItemPtr& item : bin->GetItems())
        item->selected = true;
    pane->OnPreview(view);
    for (int kind : {MediaKind::Video, MediaKind::Audio, MediaKind::Image})
        EXPECT_FALSE(pane->PreviewOf(view, kind)) << kind;

    select(Fixtures().clip);
    pane->OnPreview(view);
    QPointer<QWidget> video = pane->PreviewOf(view, MediaKind::Video);
    ASSERT_TRUE(video);
    EXPECT_TRUE(video->isVisible());
    EXPECT_EQ(video->windowTitle(), QStringLiteral("clip.mp4"));

    select(Fixtures().beep);
    pane->OnPreview(view);
    ASSERT_TRUE(pane->PreviewOf(view, MediaKind::Audio));
    EXPECT_EQ(pane->PreviewOf(view, MediaKind::Video), video.data()) << "another kind leaves the video open";

    // A second video preview takes the first one's place.
    select(Fixtures().clip);
    pane->OnPreview(view);
    EXPECT_TRUE(video.isNull());
    EXPECT_TRUE(pane->PreviewOf(view, MediaKind::Video));
    EXPECT_TRUE(pane->PreviewOf(view, MediaKind::Audio));
}
