/*
 * Drives the media bin's pane and views with mouse, key, drop and menu events, then checks the
 * bin's manager, the recorded service calls and painted pixels. MediaBinTest puts a whole pane
 * over a document's bin, with services that write into the fixture's members; MediaBinViewTest
 * does the same for a view without a pane. The sound and clip files are made once and shared, so
 * many checks find items by path. Decoding finishes later than the import call, so tests that need
 * decoded items go through ImportDecoded, which runs the event loop until they are ready.
 */
#include "LibraryTestSupport.h"
#include "plugins/RawFixtures.h"
#include "common/HeicFiles.h"
#include "common/PhotoFixtures.h"
#include "common/RunEventsUntil.h"

#include "commands/CCommandHistory.h"
#include "commands/DocumentOperations.h"
#include "core/CMultiLanguage.h"
#include "document/CElementFactory.h"
#include "media/MediaDetailsDialogs.h"
#include "composition/CPreviewImageDialog.h"
#include "core/CAdvancedOptions.h"
#include "library/CContentPackManager.h"
#include "library/CMediaBinSubWnd.h"
#include "library/CMediaBinWnd.h"
#include "library/CMoCategorySelectWnd.h"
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
#include <QBuffer>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTransform>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The two tones differ only in the case of their names, so the file system must tell case apart or
// the second would overwrite the first. No file is made for missing; ok is true only when all four
// ffmpeg runs succeeded.
struct BinMedia {
    QString dir, toneUpper, toneLower, beep, clip, missing;
    bool ok = false;
};

// True only for a normal exit with code 0 within 60 seconds. A program that cannot be started
// makes waitForFinished return false, so a machine without ffmpeg gives a failure and not a hang.
bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Sounds and a clip from ffmpeg's lavfi sources, made once per program.
const BinMedia& Fixtures()
{
    // Held by pointer and not destroyed, so the paths in m stay usable until the program ends,
    // whatever the order in which statics are destroyed.
    static TempHome* home = new TempHome;
    // The lambda runs on the first call only. A failed run is not tried again: ok stays false and
    // SetUp stops each test that asks for the files.
    static BinMedia m = [] {
        BinMedia b;
        b.dir = home->path();
        b.toneUpper = b.dir + "/Tone.wav";
        b.toneLower = b.dir + "/tone.wav";
        b.beep = b.dir + "/beep.wav";
        b.clip = b.dir + "/clip.mp4";
        b.missing = b.dir + "/gone.wav";
        // The first failure skips the remaining runs. The lengths matter to the sort test: at
        // 44100 mono 16-bit samples a second, 0.5 s of tone is 44100 bytes of sound and the 0.3 s
        // beep 26460, which makes the beep the smallest of the three.
        b.ok = ffmpeg({"-f", "lavfi", "-i", "sine=f=440:d=0.5", b.toneUpper}) &&
               ffmpeg({"-f", "lavfi", "-i", "sine=f=660:d=0.5", b.toneLower}) &&
               ffmpeg({"-f", "lavfi", "-i", "sine=f=880:d=0.3", b.beep}) &&
               ffmpeg({"-f", "lavfi", "-i", "testsrc=s=96x64:d=1:r=10", "-c:v", "mpeg4", b.clip});
        return b;
    }();
    return m;
}

// One startDrag request as the pane made it. Recording it returns at once, so no drag loop holds
// up the test.
struct Drag {
    int kind;
    std::vector<int> ids;
};

class MediaBinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but TearDown still runs, which is why it checks
        // bin before using it.
        ASSERT_TRUE(Fixtures().ok) << "ffmpeg could not make the fixtures";
        pimage::CreateDIBFactory();
        DocumentServices ds;
        // The factory has to be in the services before Create receives them, because the cast
        // below expects the document's media manager to be a CMediaBinManager and yields null for
        // any other type.
        ds.mediaManagerFactory = &MakeMediaBinManager;
        doc = CTDocument::Create(nullptr, ds);
        doc->InitNew();
        doc->StopWaveformService();
        CTDocument::SetAppDocument(doc);
        // The history is shared by the whole program. Releasing it here and in TearDown keeps the
        // undo steps of one test out of the counts of the next.
        CCommandHistory::Release();
        bin = std::dynamic_pointer_cast<CMediaBinManager>(doc->GetMediaManager());
        ASSERT_TRUE(bin);

        services.tip = &tip;
        // Reads doc at the time of the call and hands out a plain pointer, so ownership stays with
        // the fixture.
        services.document = [this] { return doc.get(); };
        services.pickFiles = [this](const QString& title, const QString& filters, const QString& folder) {
            dialogs.push_back({title, filters, folder});
            return picked;
        };
        // Records the list as the pane passes it on, after its own filtering, and then really
        // imports it, so tests can check both the request and the bin's count.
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
        // The pane goes first, because its services capture this fixture and reach the document
        // and the bin through it. The workers are stopped next, while the bin is still held here.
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
        // An empty bin passes the loop at once, so the count is what makes the wait hold until the
        // files have arrived. It must equal the number of files given: call this on an empty bin
        // with distinct files, since three files added to a bin of one would give 4, not 3, and
        // run into the 20 second limit.
        ASSERT_TRUE(RunEventsUntil([&] { return [&] {
                for (const MediaItemPtr& item : bin->GetItems())
                    if (item->GetState() != MediaState::Decoded)
                        return false;
                return bin->Count() == int(files.size());
            }(); }, 20000));
        QApplication::processEvents();
        // Clicks are aimed at item rectangles, so the view on show is laid out anew once the items
        // are in. Views that are not showing are not laid out here.
        pane->CurrentView()->Relayout();
    }
    QPoint centreOf(CMediaBinSubWnd* view, int index)
    {
        // The index follows the bin's present order, which sorting changes, and the point is in
        // the view's own coordinates. The item must have been laid out in that view first.
        return view->ClientRect(*bin->GetItem(index)).center();
    }

    struct Dialog {
        QString title, filters, folder;
    };
    // Declared first, so it is built before the tip and the pane and destroyed after them; skin,
    // DPI and options are in place for as long as they live.
    LibraryFixture fixture;
    CTipWindow tip;
    std::shared_ptr<CTDocument> doc;
    MediaBinManagerPtr bin;
    LibraryServices services;
    // What the next file dialog returns; an empty list acts as a cancelled dialog.
    QStringList picked;
    std::vector<Dialog> dialogs;
    // One entry for each import request, so its size tells whether a request was made at all and
    // not only what it held.
    std::vector<QStringList> imported;
    QStringList warnings;
    std::vector<Drag> drags;
    std::unique_ptr<CMediaBinWnd> pane;
};

} // namespace

TEST_F(MediaBinTest, ImportTakesExistingNewFilesAndComparesPathsExactly)
{
    {
        // The inner block releases the options lock before the pane is asked to import, which is
        // when the folder stored here is read for the dialog.
        auto advanced = LockOptions<CAdvancedOptions>();
        advanced.Get()->importMediaFolder = Fixtures().dir;
    }
    // Three picks of which one survives: the missing file does not exist and the last entry
    // repeats the first.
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
    // The upper-case tone is already in the bin from the first import and is dropped; only the
    // lower-case one is passed on, which brings the count to 1 + 1 = 2.
    ASSERT_EQ(imported.size(), 2u);
    EXPECT_EQ(imported[1], QStringList{Fixtures().toneLower});
    EXPECT_EQ(bin->Count(), 2);
    picked = {Fixtures().toneLower};
    pane->OnImportMedia();
    // When filtering leaves nothing, the import service is not called with an empty list but not
    // called at all, so the number of requests stays at 2.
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
    // The click goes through the tab bar itself, so this covers the path from the button to the
    // pane; SwitchView is called directly only further down.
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
    // The import made by ImportDecoded is the first entry, so the drop is the second.
    ASSERT_EQ(imported.size(), 2u);
    EXPECT_EQ(imported[1], QStringList{Fixtures().beep});
    // The change of tab may arrive through the event loop after the drop has been handled, so the
    // test waits for it for up to 5 seconds.
    ASSERT_TRUE(RunEventsUntil([&] { return pane->CurrentTab() == int(CMediaBinWnd::MyMedia); }, 5000));
    // The list mode chosen in the Library carries over: My Media comes up as a list although it
    // was last seen as thumbnails.
    EXPECT_EQ(pane->CurrentView(), pane->View(CMediaBinWnd::MyMedia, CMediaBinWnd::ListMode));
    EXPECT_EQ(pane->TabBar()->CurrentId(), 0);
}

TEST_F(MediaBinTest, DragCarriesTheSelectionInOrderAfterThreePixels)
{
    ImportDecoded({Fixtures().toneUpper, Fixtures().toneLower, Fixtures().beep});
    // Both modes share one bin, so the selection left by the first round is still there in the
    // second. The plain click below replaces it before Ctrl adds to it.
    for (int mode : {CMediaBinWnd::ListMode, CMediaBinWnd::ThumbnailMode}) {
        drags.clear();
        pane->SwitchView(CMediaBinWnd::MyMedia, mode);
        CMediaBinSubWnd* view = pane->CurrentView();
        QApplication::processEvents();
        // Select the third, then add the first with Ctrl.
        QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(view, 2));
        // The clicks go to item 2 and then item 0, against the bin's order, so that the ids
        // expected below show the drag following the bin and not the clicks.
        QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, centreOf(view, 0));
        std::vector<MediaItemPtr> selected;
        bin->GetSelectedItems(&selected);
        ASSERT_EQ(selected.size(), 2u);
        selected.clear();
        // A press on the third and a move of 2 pixels: no drag yet.
        const QPoint at = centreOf(view, 2);
        // The press lands on an item that is already selected and must not reduce the selection to
        // it, or the drag would carry one id and not two.
        QTest::mousePress(view, Qt::LeftButton, {}, at);
        QTest::mouseMove(view, at + QPoint(2, 2));
        EXPECT_TRUE(drags.empty());
        // 4 pixels along one axis pass the threshold of three, while the 2 pixels on each axis
        // before did not. Distances are measured from the press, not from the last move.
        QTest::mouseMove(view, at + QPoint(4, 0));
        QTest::mouseRelease(view, Qt::LeftButton, {}, at + QPoint(4, 0));
        ASSERT_EQ(drags.size(), 1u);
        // The kind tells the receiver which view the drag came from, so it has to change with the
        // mode.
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

    // The click puts the anchor on item 3. Up then gives 3 - 2 = 1 and Right 1 + 1 = 2.
    QTest::mouseClick(thumbs, Qt::LeftButton, {}, centreOf(thumbs, 3));
    QTest::keyClick(thumbs, Qt::Key_Up);
    EXPECT_EQ(bin->anchor, 1); // two items back in the thumbnails
    EXPECT_TRUE(bin->GetItem(1)->selected);
    QTest::keyClick(thumbs, Qt::Key_Right);
    EXPECT_EQ(bin->anchor, 2);

    // The anchor belongs to the bin and not to a view, so the list carries on from item 2, where
    // the thumbnails stopped; Down then gives 3.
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
    // The pictures are kept as artifacts to look at and are not compared with anything.
    SavePicture(*pane, QStringLiteral("MediaBinList"));
    pane->SwitchView(CMediaBinWnd::MyMedia, CMediaBinWnd::ThumbnailMode);
    SavePicture(*pane, QStringLiteral("MediaBinThumbnails"));
}

TEST_F(MediaBinTest, RemovalKeepsItemsInUseAndSaysSoOnce)
{
    ImportDecoded({Fixtures().toneUpper, Fixtures().toneLower, Fixtures().beep});
    const QString used = Fixtures().toneLower;
    // The query decides what counts as in use, so no timeline is needed here. The path is captured
    // by value, as the query may be kept beyond this line.
    bin->SetUsageQuery([used](const QString& path) { return path == used; });
    bin->SetAllSelected(true);
    pane->OnRemoveMedia();
    QApplication::processEvents();
    // Three items were selected: the two unused ones go and the used one stays. Being refused one
    // item does not stop the removal of the others.
    EXPECT_EQ(bin->Count(), 1);
    EXPECT_TRUE(bin->FindItemByPath(used));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Media files cannot be deleted while in use")));
    // One step brings both back.
    CCommandHistory::GetInstance().Undo();
    // The two removed items come back with a single Undo, 1 + 2 = 3, so the removal must be
    // recorded as one command and not one for each item.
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
    // The message carries the serial of the manager and the id of the item. Ids alone would not
    // tell apart two managers' items, so the pane needs both to find the cell. The answer 1 marks
    // the message as handled.
    const std::intptr_t answer = platform::sendMessage(pane.get(), media::msg::WM_MEDIA_DECODED, bin->Serial(),
                                                        bin->GetItem(0)->id);
    EXPECT_EQ(answer, 1);
    // Another manager's serial names no item of the bin: still answered, nothing found.
    EXPECT_EQ(platform::sendMessage(pane.get(), media::msg::WM_MEDIA_DECODED, -5, 123456), 1);
}

namespace {

// The menu as command ids in order: 0 a separator, -1 the Sort By submenu.
std::vector<int> commandsOf(QMenu& menu)
{
    std::vector<int> out;
    // The separator is tested first and the submenu second, since neither has a command to read.
    // An action without data would read as 0 like a separator, so command ids must not be 0 or -1
    // for these lists to be clear.
    for (QAction* a : menu.actions())
        out.push_back(a->isSeparator() ? 0 : a->menu() ? -1 : a->data().toInt());
    return out;
}

QMenu* sortMenuOf(QMenu& menu)
{
    // Takes the first action that has a submenu, and null if there is none. The result belongs to
    // the given menu, so use it only while that menu lives.
    for (QAction* a : menu.actions())
        if (a->menu())
            return a->menu();
    return nullptr;
}

// Picks the action of a command from the menu or its sort submenu.
void triggerCommand(CMediaBinSubWnd* view, int command)
{
    // The caller owns the prepared menu. It is not shown, so no popup loop has to be ended, and
    // trigger runs the handler before the menu is deleted on return.
    std::unique_ptr<QMenu> menu(view->PrepareContextMenu());
    QMenu* sort = sortMenuOf(*menu);
    ASSERT_TRUE(sort);
    // The top level is searched before the sort submenu, and the first match ends the function.
    // FAIL is therefore reached only when neither holds the command.
    for (QMenu* m : {menu.get(), sort})
        for (QAction* a : m->actions())
            if (!a->isSeparator() && !a->menu() && a->data().toInt() == command)
                return a->trigger();
    FAIL() << "no command " << command;
}

} // namespace

TEST_F(MediaBinTest, ContextMenuEntriesFollowTheSelectionAndTheView)
{
    namespace C = MediaBinCommand;
    ImportDecoded({Fixtures().toneUpper, Fixtures().beep});
    // The Library view is asked for its menu directly while My Media stays in front, as a view
    // need not be showing to prepare one.
    CMediaBinSubWnd* library = pane->View(CMediaBinWnd::Library, CMediaBinWnd::ThumbnailMode);
    CMediaBinSubWnd* mine = pane->CurrentView();
    const MediaItemPtr first = bin->GetItem(0);
    // The count selects from the front of the bin, so whenever it is 1 or more the first item,
    // which firstMissing changes, is among the selected ones.
    struct Case {
        const char* name;
        int selected;         // how many of the two items
        bool firstMissing;
        bool inLibrary;
        std::vector<int> expected;
    };
    // The expected lists keep their separators even where a group is empty: a missing item removes
    // the whole first group, and the menu then begins with a 0. One missing item among two is
    // enough to take away adding to the timeline.
    const Case cases[] = {
        {"nothing selected", 0, false, false, {C::Import, 0, C::RemoveNotOnTimeline, 0, -1}},
        {"one decoded", 1, false, false,
         {C::AddToTimeline, C::Preview, C::Details, 0, C::Remove, C::RemoveNotOnTimeline, 0, C::OpenLocation, -1}},
        {"one missing", 1, true, false, {0, C::Remove, C::RemoveNotOnTimeline, 0, -1}},
        {"two decoded", 2, false, false, {C::AddToTimeline, 0, C::Remove, C::RemoveNotOnTimeline, 0, -1}},
        {"two, one missing", 2, true, false, {0, C::Remove, C::RemoveNotOnTimeline, 0, -1}},
        {"library, nothing selected", 0, false, true, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        int n = 0;
        // With selected at 1 the comparison gives 0 < 1 and then 1 < 1, so just the first item is
        // selected; with 0 none is, and with 2 both are.
        for (const MediaItemPtr& item : bin->GetItems())
            item->selected = n++ < c.selected;
        // Only the state is changed, the file itself stays on disk. It is set in each round, so no
        // case depends on the one before it.
        first->SetState(c.firstMissing ? MediaState::Missing : MediaState::Decoded);
        std::unique_ptr<QMenu> menu((c.inLibrary ? library : mine)->PrepareContextMenu());
        EXPECT_EQ(commandsOf(*menu), c.expected) << c.name;
    }
    first->SetState(MediaState::Decoded);

    // Labels with their shortcut text, and the sort submenu in its order.
    bin->SetAllSelected(false);
    first->selected = true;
    std::unique_ptr<QMenu> menu(mine->PrepareContextMenu());
    QStringList texts;
    // What follows the tab in a text is what Qt draws in the shortcut column, so the comparison
    // covers the label and the shortcut shown beside it.
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Add to Timeline at Playhead\tAlt+A", "Preview...\tAlt+P", "Details...\tAlt+T",
                                  "Remove from My Media\tDel", "Remove Media not on Timeline",
                                  "Open File Location...\tCtrl+Alt+O", "Sort By"}));
    EXPECT_EQ(commandsOf(*sortMenuOf(*menu)), (std::vector<int>{C::SortByName, C::SortBySize, C::SortByType,
                                                                C::SortByTime, 0, C::SortAscending,
                                                                C::SortDescending}));
}

TEST_F(MediaBinTest, ContextMenuTextsComeFromTheLanguageFile)
{
    // Held by pointer so that it can be ended before the test does. It has to be in use when the
    // menu is prepared, because that is when the entries get their texts.
    auto language = std::make_unique<ScopedLanguageFile>("[MediaBinMenu]\n"
                                                         "IDS_MEDIA_BIN_MENU_IMPORT=Importieren\n"
                                                         "IDS_MEDIA_BIN_MENU_REMOVE_NOT_ON_TIMELINE=Ungenutzte entfernen\n"
                                                         "IDS_MEDIA_BIN_MENU_SORTBY=Sortieren\n"
                                                         "IDS_MEDIA_BIN_MENU_SORTBY_FILENAME=Dateiname\n"
                                                         "IDS_MEDIA_BIN_MENU_SORTBY_FILESIZE=Dateigroesse\n"
                                                         "IDS_MEDIA_BIN_MENU_SORTBY_FILETYPE=Medientyp\n"
                                                         "IDS_MEDIA_BIN_MENU_SORTBY_MODIFICATION_TIME=Geaendert\n"
                                                         "IDS_MEDIA_BIN_MENU_SORTBY_ASCEND=Aufsteigend\n"
                                                         "IDS_MEDIA_BIN_MENU_SORTBY_DESCEND=Absteigend\n");
    ASSERT_TRUE(language->ok());
    // Nothing is selected in an empty bin, so the top level has only import, the removal of unused
    // items and the sort submenu: three texts.
    std::unique_ptr<QMenu> menu(pane->CurrentView()->PrepareContextMenu());
    QStringList texts, sortTexts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    for (QAction* a : sortMenuOf(*menu)->actions())
        if (!a->isSeparator())
            sortTexts << a->text();
    // The texts have been copied into the lists by now, so the earlier language can come back
    // before they are compared.
    language.reset();
    EXPECT_EQ(texts, (QStringList{"Importieren", "Ungenutzte entfernen", "Sortieren"}));
    EXPECT_EQ(sortTexts, (QStringList{"Dateiname", "Dateigroesse", "Medientyp", "Geaendert", "Aufsteigend",
                                      "Absteigend"}));
}

TEST_F(MediaBinTest, TheSortMenuSortsTheBinAndStoresTheChoice)
{
    namespace C = MediaBinCommand;
    // Takes over as the options instance from the fixture's own, so the choices made below are
    // stored in settings.options, which is where stored() reads them.
    LibraryFixture settings;
    ImportDecoded({Fixtures().toneUpper, Fixtures().beep, Fixtures().toneLower});
    // The sort key and direction are kept for the class and not for one bin, so the last line of
    // the test puts this pair back for the tests that follow.
    const auto before = CMediaBinManager::StoredSortPair();
    CMediaBinSubWnd* view = pane->CurrentView();
    auto names = [&] {
        QStringList list;
        for (const MediaItemPtr& item : bin->GetItems())
            list << QFileInfo(item->fullPath).fileName();
        return list;
    };
    // Reads under the options lock and gives it up on return, so the commands between two calls
    // can write the same group. The direction is stored as 1 for ascending and 0 for descending.
    auto stored = [&] {
        COptionsGroupLock<CGenericOptions> g(settings.options.GetGenericOptions());
        return std::pair<int, int>(g.Get()->mediaSortType, g.Get()->mediaSortDirection);
    };

    // Name and ascending are chosen first to make the start known, whatever was stored before.
    // Choosing the size is then a real change of key.
    triggerCommand(view, C::SortByName);
    triggerCommand(view, C::SortAscending);
    triggerCommand(view, C::SortBySize);
    EXPECT_EQ(CMediaBinManager::CurrentSortKey(), MediaSortKey::Size);
    EXPECT_EQ(stored(), (std::pair<int, int>(MediaSortKey::Size, 1)));
    // Only the beep's place is checked. It is the smallest file and so comes first when ascending
    // and last when descending, while the two tones are of equal length and their order by size
    // says nothing.
    EXPECT_EQ(names().front(), QStringLiteral("beep.wav")) << names().join(u' ').toStdString();
    triggerCommand(view, C::SortDescending);
    EXPECT_TRUE(CMediaBinManager::CurrentSortDescending());
    EXPECT_EQ(stored(), (std::pair<int, int>(MediaSortKey::Size, 0)));
    EXPECT_EQ(names().back(), QStringLiteral("beep.wav")) << names().join(u' ').toStdString();
    // A new key keeps the direction; a direction keeps the key.
    triggerCommand(view, C::SortByType);
    EXPECT_EQ(stored(), (std::pair<int, int>(MediaSortKey::Type, 0)));
    triggerCommand(view, C::SortAscending);
    EXPECT_EQ(stored(), (std::pair<int, int>(MediaSortKey::Type, 1)));
    triggerCommand(view, C::SortBySize);
    triggerCommand(view, C::SortDescending);
    // The next menu shows the choice checked.
    std::unique_ptr<QMenu> menu(view->PrepareContextMenu());
    // Two entries are expected, because the key and the direction are separate choices and each
    // shows one check mark.
    QStringList checked;
    for (QAction* item : sortMenuOf(*menu)->actions())
        if (item->isChecked())
            checked << item->text();
    EXPECT_EQ(checked, (QStringList{"File Size", "Descending"}));

    // The checked entry again changes nothing but lays the views out anew.
    const QStringList order = names();
    // Both views are laid out because the item holds a rectangle for each of them: cellRect for
    // the thumbnails and rowRect for the list.
    for (CMediaBinSubWnd* v : {pane->View(CMediaBinWnd::MyMedia, CMediaBinWnd::ListMode), view})
        v->Relayout();
    const MediaItemPtr item = bin->GetItem(0);
    const QRect cell = item->cellRect, row = item->rowRect;
    ASSERT_FALSE(cell.isEmpty());
    // With both rectangles emptied, only a new layout can bring the old values back. This shows
    // that choosing the checked entry lays out both views, although the order stays as it was.
    item->cellRect = item->rowRect = QRect();
    triggerCommand(view, C::SortBySize);
    EXPECT_EQ(names(), order);
    EXPECT_EQ(item->cellRect, cell);
    EXPECT_EQ(item->rowRect, row);
    item->cellRect = QRect();
    triggerCommand(view, C::SortDescending);
    EXPECT_EQ(item->cellRect, cell);
    // The sort state outlives this test, so the pair read at the start is set again.
    pane->OnSort(view, before.first, before.second);
}

TEST_F(MediaBinTest, DetailsOpensTheDialogOfTheItemsKind)
{
    StartPictureReaders();
    // A plain picture made on the spot gives the third kind of item beside the clip and the sound.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString png = Fixtures().dir + QStringLiteral("/details.png");
    ASSERT_TRUE(picture.save(png));
    ImportDecoded({Fixtures().clip, Fixtures().beep, png});
    CMediaBinSubWnd* view = pane->CurrentView();
    // The dialog is modal: whatever opens is looked at and closed from the
    // event loop it runs.
    auto opened = [&](int command) {
        QString shown;
        bool filled = false;
        // Queued before the command is given, since a modal dialog does not return until it is
        // closed. The timer fires in the dialog's own event loop, notes the class and whether any
        // groups were filled in, and rejects the dialog so that the command can return.
        QTimer::singleShot(0, [&] {
            if (auto* d = qobject_cast<CMediaDetailsDialog*>(QApplication::activeModalWidget())) {
                shown = QString::fromLatin1(d->metaObject()->className());
                filled = !d->groups().empty();
                d->reject();
            }
        });
        // 0 stands for the keyboard: the shortcut is sent to the view in place of a menu command,
        // so both ways to the dialog go through the same check.
        if (command)
            triggerCommand(view, command);
        else
            QTest::keyClick(view, Qt::Key_T, Qt::AltModifier);
        // If no dialog opened, the timer is still waiting and fires here, finding none. It refers
        // to locals of this call, so it must have run before they go.
        QApplication::processEvents();
        return std::pair<QString, bool>(shown, filled);
    };
    const std::pair<QString, const char*> kinds[] = {
        {Fixtures().clip, "CVideoDetailsDialog"}, {Fixtures().beep, "CAudioDetailsDialog"}, {png, "CImageDetailsDialog"}};
    for (const auto& [path, dialog] : kinds) {
        // Comparing each item's path selects the wanted one and clears the others in one pass,
        // which does not depend on the bin's order.
        for (const MediaItemPtr& item : bin->GetItems())
            item->selected = item->fullPath == path;
        EXPECT_EQ(opened(MediaBinCommand::Details), std::pair(QString::fromLatin1(dialog), true)) << dialog;
        EXPECT_EQ(opened(0), std::pair(QString::fromLatin1(dialog), true)) << dialog << " by Alt+T";
    }
    // Two items, or one not decoded: no dialog.
    bin->SetAllSelected(true);
    // An empty class name means that the timer found no details dialog. The shortcut is used
    // because the menu has no details entry for such a selection.
    EXPECT_EQ(opened(0).first, QString());
    bin->SetAllSelected(false);
    bin->GetItem(0)->selected = true;
    bin->GetItem(0)->SetState(MediaState::Missing);
    EXPECT_EQ(opened(0).first, QString());
    bin->GetItem(0)->SetState(MediaState::Decoded);
}

TEST_F(MediaBinTest, RemoveMediaNotOnTimelineTakesExactlyTheUnusedItemsInOneStep)
{
    ImportDecoded({Fixtures().toneUpper, Fixtures().toneLower, Fixtures().beep, Fixtures().clip});
    // Adds tracks at the end until there is one, so the test works whether or not a new document
    // already has a track.
    while (doc->GetChildCount() < 1)
        ASSERT_TRUE(DocumentOperations::InsertTrack(*doc, doc->GetChildCount(), 0));
    // Two files on the timeline, two not.
    double at = 0;
    for (const QString& path : {Fixtures().toneLower, Fixtures().clip}) {
        TrackPtr track = doc->GetTrack(0);
        auto element = CElementFactory::CreateMediaElement(doc, track, bin->FindItemByPath(path));
        ASSERT_TRUE(element) << path.toStdString();
        // The elements cover 0 to 0.3 and 0.5 to 0.8, so they do not overlap on their one track.
        // Each source range is 0.3 long as well, which fits both the 0.5 s tone and the 1 s clip.
        element->SetBeginTime(at);
        element->SetEndTime(at + 0.3);
        element->SetSourceBegin(0);
        element->SetSourceEnd(0.3);
        ASSERT_TRUE(DocumentOperations::AddMediaElements(*doc, track, {element}));
        at += 0.5;
    }
    // Counted after the timeline has been filled, so the steps made by adding elements do not
    // enter the comparison.
    const int steps = CCommandHistory::GetInstance().UndoCount();
    // Selection plays no part.
    bin->SetAllSelected(false);
    triggerCommand(pane->CurrentView(), MediaBinCommand::RemoveNotOnTimeline);
    QApplication::processEvents();
    QStringList left;
    for (const MediaItemPtr& item : bin->GetItems())
        left << item->fullPath;
    // Both lists are sorted, because the bin's order depends on the sort setting while the test is
    // about which files are left.
    left.sort();
    QStringList used{Fixtures().toneLower, Fixtures().clip};
    used.sort();
    EXPECT_EQ(left, used);
    EXPECT_TRUE(warnings.isEmpty()) << "no message";
    EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps + 1);
    // Everything left is in use: nothing to do, no step.
    triggerCommand(pane->CurrentView(), MediaBinCommand::RemoveNotOnTimeline);
    EXPECT_EQ(bin->Count(), 2);
    EXPECT_EQ(CCommandHistory::GetInstance().UndoCount(), steps + 1);
    // The step undone is the first removal, as the second one recorded nothing. Both files return
    // at once: 2 + 2 = 4.
    CCommandHistory::GetInstance().Undo();
    EXPECT_EQ(bin->Count(), 4);
    // The Library view never removes.
    pane->OnRemoveMediaNotOnTimeline(pane->View(CMediaBinWnd::Library, CMediaBinWnd::ListMode));
    EXPECT_EQ(bin->Count(), 4);
}

TEST(OpenFileLocationTest, FallsBackToOpeningTheFolder)
{
    // No file manager on the bus here: the folder is opened as a URL.
    UrlCatcher catcher;
    TempHome home;
    // No bus can be reached at this address, so a request to a file manager cannot succeed and the
    // fallback has to act.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    // URLs with the file scheme now go to the catcher's open slot and not to the desktop, so the
    // test starts no program.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    const QString file = home.file(QStringLiteral("folder/a.wav"));
    ASSERT_TRUE(writeTestFile(file, "x"));
    EXPECT_TRUE(OpenFileLocation(file));
    // Unset before the checks, because a failing ASSERT leaves the function at once and the
    // handler would still point to a catcher that is gone.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1u);
    // The URL names the folder and not the file in it; opening the file would start a player.
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(home.file(QStringLiteral("folder"))));
}

namespace {
// Left half red, right half blue, so the shown picture can be told apart.
QImage RedBlueHalves()
{
    QImage halves(160, 90, QImage::Format_RGB32);
    halves.fill(Qt::red);
    // The painter is a temporary and ends with this statement, so the painting is finished before
    // the image is returned.
    QPainter(&halves).fillRect(80, 0, 80, 90, Qt::blue);
    return halves;
}
} // namespace

TEST_F(MediaBinTest, APicturesPreviewShowsItFittedAndAPictureTooLargeToReadOpensNothing)
{
    StartPictureReaders();
    const QImage halves = RedBlueHalves();
    const QString picture = Fixtures().dir + QStringLiteral("/halves.png");
    ASSERT_TRUE(halves.save(picture));
    // Wider than the preview reads: refused from its header alone.
    QImage strip(17000, 2, QImage::Format_RGB32);
    // At 17000 by 2 the strip has only 34000 pixels, so it is quick to write and read. It is the
    // width alone that goes over the limit.
    strip.fill(Qt::green);
    const QString wide = Fixtures().dir + QStringLiteral("/strip.png");
    ASSERT_TRUE(strip.save(wide));
    // Waiting for both to be decoded shows that the bin accepts the wide picture; the refusal
    // below is the preview's own.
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
    // The cast gives null both when no window is open and when it is of another class, so the
    // check after it covers both.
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
    // 160 by 90 is a ratio of about 1.78. The tolerance leaves room for rounding to whole pixels
    // when the picture is made smaller.
    EXPECT_NEAR(double(r.width()) / r.height(), 160.0 / 90.0, 0.05);
    const QImage painted = shown->grab().toImage();
    // The samples lie at a quarter and three quarters of the width, for example at 40 and 120 of
    // 160. The colours meet at 80, so scaling that blends the seam does not reach them, and the
    // limits of 200 and 60 allow for small shifts.
    const QColor left = painted.pixelColor(r.left() + r.width() / 4, r.center().y());
    const QColor right = painted.pixelColor(r.left() + 3 * r.width() / 4, r.center().y());
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 60);
    SavePicture(*shown, QStringLiteral("MediaBinPicturePreview"));

    // A second picture takes the first one's place.
    QPointer<QWidget> first = shown;
    // The same picture is previewed again. The QPointer becomes null only when its widget is
    // deleted, so the check shows that the first window is gone and not just hidden.
    pane->OnPreview(view);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(pane->PreviewOf(view, MediaKind::Image));
}

// A phone's photos preview as they stand, as the canvas shows them: a JPEG
// stored sideways with its EXIF orientation upright, an HEIC at all.
TEST_F(MediaBinTest, APhonesPhotosPreviewUprightHeicToo)
{
    StartPictureReaders();
    // Turned a quarter clockwise, the red half is on top.
    const QImage halves = RedBlueHalves();
    const QString portrait = Fixtures().dir + QStringLiteral("/portrait.jpg");
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(halves.save(&buffer, "JPEG", 95));
    QFile file(portrait);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // EXIF orientation 6 asks the reader to turn the stored picture a quarter clockwise. The file
    // holds 160 by 90 with red on the left, and shown properly it is 90 by 160 with red on top.
    file.write(JpegWithExifOrientation(jpeg, 6));
    // Closing writes out what is still buffered, so the import reads the whole file.
    file.close();
    const QString heic = Fixtures().dir + QStringLiteral("/phone.heic");
    // Here the pixels themselves are turned before they are written, so both files should look the
    // same on screen and one loop can check them.
    ASSERT_TRUE(fixtures::writeHeic(heic, halves.transformed(QTransform().rotate(90)))) << "no HEVC encoder";
    ImportDecoded({portrait, heic});
    CMediaBinSubWnd* view = pane->CurrentView();
    for (const QString& path : {portrait, heic}) {
        SCOPED_TRACE(path.toStdString());
        for (const MediaItemPtr& item : bin->GetItems())
            item->selected = item->fullPath == path;
        pane->OnPreview(view);
        auto* shown = qobject_cast<CPreviewImageDialog*>(pane->PreviewOf(view, MediaKind::Image));
        ASSERT_TRUE(shown);
        QApplication::processEvents();
        const QRect r = shown->PictureRect();
        ASSERT_FALSE(r.isEmpty());
        // Height over width this time: 160 / 90 is about 1.78, while a picture left sideways would
        // give about 0.56 and fail.
        EXPECT_NEAR(double(r.height()) / r.width(), 160.0 / 90.0, 0.05) << "upright, not sideways";
        const QImage painted = shown->grab().toImage();
        // The samples run down the middle at a quarter and three quarters of the height, each well
        // inside its colour and far from the seam.
        const QColor top = painted.pixelColor(r.center().x(), r.top() + r.height() / 4);
        const QColor bottom = painted.pixelColor(r.center().x(), r.top() + 3 * r.height() / 4);
        EXPECT_GT(top.red(), 200);
        EXPECT_LT(top.blue(), 60);
        EXPECT_GT(bottom.blue(), 200);
        EXPECT_LT(bottom.red(), 60);
    }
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
    // Each kind is asked for, as the two items are of different kinds and a window for either
    // would be wrong.
    for (int kind : {MediaKind::Video, MediaKind::Audio, MediaKind::Image})
        EXPECT_FALSE(pane->PreviewOf(view, kind)) << kind;

    select(Fixtures().clip);
    pane->OnPreview(view);
    // Kept as a QPointer so that the test can later tell whether this very window was deleted.
    QPointer<QWidget> video = pane->PreviewOf(view, MediaKind::Video);
    ASSERT_TRUE(video);
    EXPECT_TRUE(video->isVisible());
    EXPECT_EQ(video->windowTitle(), QStringLiteral("clip.mp4"));

    select(Fixtures().beep);
    pane->OnPreview(view);
    ASSERT_TRUE(pane->PreviewOf(view, MediaKind::Audio));
    // The same pointer as before, so the video window was left alone and not closed and opened
    // again.
    EXPECT_EQ(pane->PreviewOf(view, MediaKind::Video), video.data()) << "another kind leaves the video open";

    // A second video preview takes the first one's place.
    select(Fixtures().clip);
    pane->OnPreview(view);
    // The old video window is deleted, while the audio one stays: a new preview replaces only the
    // window of its own kind.
    EXPECT_TRUE(video.isNull());
    EXPECT_TRUE(pane->PreviewOf(view, MediaKind::Video));
    EXPECT_TRUE(pane->PreviewOf(view, MediaKind::Audio));
}

// A camera raw photo is a picture of the bin: the import dialog offers the
// raw kinds and TIFF, and the bin's thumbnail is the developed photo (its
// red half left of its blue half), not the sensor's mosaic.
TEST_F(MediaBinTest, ARawPhotoComesInAsAPictureWithADevelopedThumbnail)
{
    StartPictureReaders();
    const QString filters = CMediaBinWnd::ImportFilters();
    for (const char* pattern : {"*.dng", "*.nef", "*.cr2", "*.arw", "*.tif", "*.tiff"})
        EXPECT_TRUE(filters.contains(QLatin1String(pattern))) << pattern;
    // The filters are groups joined by two semicolons, and the pictures are the last group. Taking
    // it apart shows that the raw kinds are listed as pictures and not merely under all formats.
    const QString images = filters.split(QStringLiteral(";;")).last();
    EXPECT_TRUE(images.startsWith(QStringLiteral("Supported Image Formats")) && images.contains(QStringLiteral("*.dng")))
        << images.toStdString();

    DngFixture f;
    f.width = 160;
    f.height = 120;
    FillMosaic(&f, [](int, int x, int colour) {
        // The mosaic holds one colour for each point, and the callback gives its value by
        // position. Left of x = 80 colour 0 is strong at 6000 against 1500 and 700, right of it
        // colour 2 at 7000, and this has to come out as red and blue.
        const int red[3] = {6000, 1500, 700}, blue[3] = {600, 1800, 7000};
        return x < 80 ? red[colour] : blue[colour];
    });
    const QString photo = Fixtures().dir + QStringLiteral("/photo.dng");
    ASSERT_TRUE(WriteDng(photo, f));
    ImportDecoded({photo});
    const MediaItemPtr item = bin->GetItem(0);
    EXPECT_EQ(item->kind, MediaKind::Image);
    // The size is that of the photo as written, 160 by 120, and not of a smaller picture made from
    // it.
    EXPECT_EQ(item->Facts()->width, 160);
    EXPECT_EQ(item->Facts()->height, 120);
    const pimage::CDIBRef thumbnail = item->GetThumbnail();
    ASSERT_FALSE(thumbnail.IsEmpty());
    const QImage shown = SavePicture(*pane->CurrentView(), QStringLiteral("MediaBinRawPhoto"));
    const QRect r = pane->CurrentView()->ClientRect(*item);
    ASSERT_FALSE(r.isEmpty());
    const QColor left = shown.pixelColor(r.left() + r.width() / 4, r.center().y());
    const QColor right = shown.pixelColor(r.left() + 3 * r.width() / 4, r.center().y());
    // The channels are compared with each other and not with fixed levels, as developing a photo
    // changes its brightness. A mosaic shown as grey would have nearly equal channels and miss the
    // margin of 40.
    EXPECT_GT(left.red(), left.green() + 40) << left.name().toStdString();
    EXPECT_GT(left.red(), left.blue() + 40) << left.name().toStdString();
    EXPECT_GT(right.blue(), right.red() + 40) << right.name().toStdString();
}

TEST_F(MediaBinTest, PackCategoriesCarryTheInstalledPacksTitleAndTheSelectorShowsOnceAPackIsInstalled)
{
    // A manager of its own that plays the library, apart from the document's bin that the fixture
    // holds.
    auto library = std::dynamic_pointer_cast<CMediaBinManager>(MakeMediaBinManager());
    ASSERT_TRUE(library);
    QStringList failed;
    // The last argument is the category the files are listed under: one file under 1, two under 7
    // and one under 9.
    library->AddLibraryFiles({Fixtures().toneUpper}, &failed, {}, {}, {1}, 1);
    library->AddLibraryFiles({Fixtures().beep, Fixtures().toneLower}, &failed, {}, {}, {1, 2}, 7);
    library->AddLibraryFiles({Fixtures().clip}, &failed, {}, {}, {1}, 9);
    ASSERT_TRUE(failed.isEmpty()) << failed.join(", ").toStdString();
    CMediaInfoManager::SetInstance(library);
    CContentPackManager::Instance().Reset();
    // The destructor runs even when an ASSERT leaves the test early, so neither the installed
    // packs nor the library instance reach the next test. Declared after library, it runs while
    // that pointer still holds the manager.
    struct Restore {
        ~Restore()
        {
            CContentPackManager::Instance().Reset();
            CMediaInfoManager::SetInstance(nullptr);
        }
    } restore;

    // Items of a pack alone do not bring the selector; the installed list does.
    pane->Reload();
    // The library already has items of packs 7 and 9 at this point, yet the selector keeps a
    // height of 0 until a pack is listed as installed.
    pane->Refresh();
    EXPECT_EQ(pane->Selector()->height(), 0);
    ContentPackInfo travel;
    travel.id = 7;
    travel.title = QStringLiteral("Travel");
    CContentPackManager::Instance().AddInstalled(travel);
    pane->Refresh();
    EXPECT_EQ(pane->Selector()->height(), 40);
    // The selector takes its 40 pixels from the top of the view, which moves down below the header
    // by as much.
    EXPECT_EQ(pane->View(CMediaBinWnd::Library, CMediaBinWnd::ThumbnailMode)->y(), pane->HeaderHeight() + 40);

    struct Expected {
        int id;
        QString name;
        int count, group;
    };
    // The first entry counts every item: 1 + 2 + 1 = 4. Only pack 7 was installed, so 7 has a
    // title and 9 is listed with its one item but without a name.
    const std::vector<Expected> expected{{0, "All", 4, 2}, {1, "Default", 1, 2}, {7, "Travel", 2, 1}, {9, "", 1, 1}};
    const std::vector<CMoCategorySelectWnd::Entry>& entries = pane->Selector()->Entries();
    // Stops the test if the sizes differ, since the loop uses one index for both lists.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].id, expected[i].id);
        EXPECT_EQ(entries[i].name, expected[i].name) << "a pack no longer installed has no name";
        EXPECT_EQ(entries[i].count, expected[i].count);
        EXPECT_EQ(entries[i].group, expected[i].group);
    }
    // TearDown stops only the workers of the fixture's bin, so this manager's have to be stopped
    // here.
    library->StopWorkers();
}

namespace {

// A view on its own, its requests recorded by a services record in place
// of the pane.
class MediaBinViewTest : public ::testing::Test {
protected:
    // Unlike the pane's fixture this sets no application document and leaves the command history
    // alone, since a view only passes requests on.
    void SetUp() override
    {
        ASSERT_TRUE(Fixtures().ok) << "ffmpeg could not make the fixtures";
        DocumentServices ds;
        ds.mediaManagerFactory = &MakeMediaBinManager;
        doc = CTDocument::Create(nullptr, ds);
        doc->InitNew();
        doc->StopWaveformService();
        bin = std::dynamic_pointer_cast<CMediaBinManager>(doc->GetMediaManager());
        ASSERT_TRUE(bin);
    }
    void TearDown() override
    {
        if (bin)
            bin->StopWorkers();
    }
    // Each service adds its name and arguments to asked in the order of the calls, so one list
    // comparison checks which requests came, how often and in what order. The callbacks capture
    // this fixture, so a view that holds them must not outlive it.
    MediaBinViewServices recording()
    {
        MediaBinViewServices s;
        s.hideTip = [this] { ++tipsHidden; };
        s.importMedia = [this] { asked << QStringLiteral("importMedia"); };
        // Answers that the files were taken without importing them, so the bin stays empty after a
        // drop.
        s.importFiles = [this](const QStringList& files) {
            asked << QStringLiteral("importFiles ") + files.join(u',');
            return true;
        };
        s.removeMedia = [this] { asked << QStringLiteral("removeMedia"); };
        // Makes the recorders for the services that are given the view. Only the pointer to the
        // name is captured, which is enough for the string literals passed below.
        auto ofView = [this](const char* name) {
            return [this, name](CMediaBinSubWnd* view) {
                asked << QString::fromLatin1(name);
                views.push_back(view);
            };
        };
        s.removeNotOnTimeline = ofView("removeNotOnTimeline");
        s.addToTimeline = ofView("addToTimeline");
        s.preview = ofView("preview");
        s.details = ofView("details");
        s.openFileLocation = ofView("openFileLocation");
        s.sort = [this](CMediaBinSubWnd* view, int key, bool descending) {
            asked << QStringLiteral("sort %1 %2").arg(key).arg(int(descending));
            views.push_back(view);
        };
        s.startDrag = [this](CMediaBinSubWnd* view, int kind, const std::vector<int>& ids, const QRect&,
                             const IDragDropRender* picture) {
            // The last number is 1 if a picture for the drag came along and 0 if not; the one
            // before it is the count of ids.
            asked << QStringLiteral("startDrag %1 %2 %3").arg(kind).arg(ids.size()).arg(picture != nullptr);
            views.push_back(view);
        };
        return s;
    }
    void drop(CMediaBinSubWnd& view, const QString& file)
    {
        // The enter event goes first, as in a real drag, and the drop follows with the same data,
        // which has to live until both have been handled.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&view, &enter);
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&view, &event);
    }

    LibraryFixture fixture;
    std::shared_ptr<CTDocument> doc;
    MediaBinManagerPtr bin;
    QStringList asked;
    int tipsHidden = 0;
    std::vector<CMediaBinSubWnd*> views;
};

} // namespace

TEST_F(MediaBinViewTest, RequestsReachTheServicesTheViewWasGiven)
{
    CMediaBinSubWnd view(false, false, recording());
    view.SetManager(bin);
    view.resize(296, 400);
    view.show();
    QApplication::processEvents();

    // With an empty bin: the desktop's files, the keys and the menu's import.
    drop(view, Fixtures().beep);
    // Delete and the double click find no item, yet both requests are expected: the view passes
    // them on and leaves it to the receiver to decide that there is nothing to do.
    QTest::keyClick(&view, Qt::Key_Delete);
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(20, 20));
    triggerCommand(&view, MediaBinCommand::Import);
    triggerCommand(&view, MediaBinCommand::SortBySize);
    // The menu entry changes only the key, so the direction expected with it is the one stored at
    // the moment.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("importFiles ") + Fixtures().beep, "removeMedia", "preview",
                                  "importMedia",
                                  QStringLiteral("sort %1 %2")
                                      .arg(int(MediaSortKey::Size))
                                      .arg(int(bool(CMediaBinManager::StoredSortPair().second)))}))
        << asked.join(u' ').toStdString();

    // With an item: its keys, and the drag once the pointer has moved.
    QStringList failed;
    // Imported straight into the bin, because the recording service takes nothing in. The layout
    // after it gives the item the rectangle that the clicks need.
    ASSERT_TRUE(bin->ImportFiles({Fixtures().toneUpper}, &failed));
    view.Relayout();
    const QPoint at = view.ClientRect(*bin->GetItem(0)).center();
    asked.clear();
    // Selects the item, which the keys and the drag after it work on. A click makes no request, so
    // nothing is expected for it below.
    QTest::mouseClick(&view, Qt::LeftButton, {}, at);
    QTest::keyClick(&view, Qt::Key_A, Qt::AltModifier);
    QTest::keyClick(&view, Qt::Key_T, Qt::AltModifier);
    QTest::keyClick(&view, Qt::Key_O, Qt::ControlModifier | Qt::AltModifier);
    triggerCommand(&view, MediaBinCommand::RemoveNotOnTimeline);
    QTest::mousePress(&view, Qt::LeftButton, {}, at);
    // A move of 5 pixels is past the threshold, so the drag starts during the move and before the
    // button is released.
    QTest::mouseMove(&view, at + QPoint(5, 0));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at + QPoint(5, 0));
    // The drag is recorded with one id and with a picture, hence the two ones after the kind.
    EXPECT_EQ(asked, (QStringList{"addToTimeline", "details", "openFileLocation", "removeNotOnTimeline",
                                  QStringLiteral("startDrag %1 1 1").arg(int(LibraryDrag::MediaTiles))}))
        << asked.join(u' ').toStdString();
    EXPECT_GT(tipsHidden, 0); // a press hides the item's tip
    // Every service that was given a view must have been given this one, as the receiver uses it
    // to find the selection it should act on.
    for (CMediaBinSubWnd* asker : views)
        EXPECT_EQ(asker, &view);
}

TEST_F(MediaBinViewTest, AViewWithoutServicesLeavesItsRequestsUnanswered)
{
    // No callback is set here, so the view has to check each one before it calls it. The test
    // walks through the same kinds of input as the one above.
    CMediaBinSubWnd view(true, false, MediaBinViewServices{});
    view.SetManager(bin);
    view.resize(296, 400);
    view.show();
    QStringList failed;
    ASSERT_TRUE(bin->ImportFiles({Fixtures().toneUpper}, &failed));
    view.Relayout();
    const QPoint at = view.ClientRect(*bin->GetItem(0)).center();
    drop(view, Fixtures().beep);
    QTest::mouseClick(&view, Qt::LeftButton, {}, at);
    QTest::keyClick(&view, Qt::Key_Delete);
    QTest::keyClick(&view, Qt::Key_A, Qt::AltModifier);
    QTest::mouseDClick(&view, Qt::LeftButton, {}, at);
    QTest::mousePress(&view, Qt::LeftButton, {}, at);
    QTest::mouseMove(&view, at + QPoint(5, 0));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at + QPoint(5, 0));
    triggerCommand(&view, MediaBinCommand::SortByName);
    // A drop that was taken would make this 2 and a Delete that worked would make it 0. Getting
    // here at all shows that none of the unset callbacks brought the view down.
    EXPECT_EQ(bin->Count(), 1); // nothing was taken, nothing removed
}
