/*
 * Runs the text preset pane against preset files written to a test folder and checks listing,
 * selection, painting, applying, deleting and dragging. The preset manager, the content packs and
 * the command history are process-wide, so the fixture resets them around each test. SetUp writes
 * the files before it loads them and builds the pane last; the pane reaches the document, the
 * message boxes and the drag start through service callbacks that the fixture replaces with
 * recorders. Tests act on the grid by a cell's position in the shown list, which changes with the
 * category and after a deletion. The last test needs no pane and checks the drawn preset picture
 * directly.
 */
#include "LibraryTestSupport.h"

#include "commands/CCommandHistory.h"
#include "core/AppPaths.h"
#include "library/CContentPackManager.h"
#include "library/CMoCategorySelectWnd.h"
#include "library/CTextLibraryWnd.h"
#include "model/CTDocument.h"
#include "model/NotificationCodes.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextProperty.h"
#include "timeline/LibraryDragData.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CCustomBaseDlg.h"
#include "uicontrols/CTipWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Values go in by number, so the key is the third argument although it stands second in the text.
// They are inserted as they are: a quote or backslash in one would break the JSON. The index range
// stays 0 to 4 whatever the content, even for the one-letter "I".
QByteArray PresetJson(const char* name, const char* content = "Hello", const char* key = "")
{
    return QStringLiteral(R"({"textStyleName": "%1", "textStyleNameKey": "%3", "textStyleContent": "%2",
        "textStyleOpacity": 100.0, "textStyleEditFrameWidth": 400, "textStyleEditFrameHeight": 120,
        "textFontSize": [{"fontSize": 120, "index": [{"startIndex": 0, "endIndex": 4}]}]})")
        .arg(QString::fromLatin1(name), QString::fromLatin1(content), QString::fromLatin1(key))
        .toUtf8();
}

// One recorded drag start. The item is a borrowed pointer, to be used while the pane that passed
// it still exists.
struct TextDrag {
    int kind;
    std::vector<int> ids;
    const IDragDropRender* item;
};

// Collects texts track by track in child order and skips children that are not tracks. The shared
// pointers keep an element alive even after an undo has taken it off its track.
std::vector<std::shared_ptr<CTText>> TextsOf(const CTDocument& doc)
{
    std::vector<std::shared_ptr<CTText>> texts;
    for (int i = 0; i < doc.GetChildCount(); ++i)
        if (TrackPtr track = doc.GetTrack(i)) {
            ElementList found;
            track->CollectByType(found, ElementTypeCode::Text, false);
            for (const ElementPtr& e : found)
                if (auto text = std::dynamic_pointer_cast<CTText>(e))
                    texts.push_back(text);
        }
    return texts;
}

// The callbacks capture the fixture and read its members when they are called, so a test can
// change the answer between two key presses without building a new pane.
class TextLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& m = CTextStylePresetManager::Instance();
        m.Clear();
        m.SetCategory(TextStyleKind::All);
        // The four presets serve several tests. The single "I" makes a narrow picture with black
        // left around it, the two spellings of the extension must both load, and "Mine 10" is
        // written before "Mine 2" so that only sorting can put 2 first.
        write(TextStyleKind::Default, "Bold Title.JSON", PresetJson("Bold Title", "I"));
        write(TextStyleKind::Default, "Credits.json", PresetJson("Credits"));
        write(TextStyleKind::Custom, "Mine 10.JSON", PresetJson("Mine 10"));
        write(TextStyleKind::Custom, "Mine 2.JSON", PresetJson("Mine 2"));
        m.LoadAll();
        CContentPackManager::Instance().Reset();

        doc = CTDocument::Create(nullptr);
        doc->InitNew();
        doc->Attach(&log);
        // Drops commands left by an earlier test, so that Undo acts only on steps made in this
        // one.
        CCommandHistory::Release();
        services.tip = &tip;
        services.document = [this] { return doc.get(); };
        services.showWarning = [this](const QString& text) { warnings << text; };
        services.askQuestion = [this](const QString& text, int) {
            questions << text;
            return answer;
        };
        // Records the request and returns at once, with no drag loop to wait for.
        services.startDrag = [this](QWidget*, int kind, const std::vector<int>& ids, const QRect&,
                                    const IDragDropRender* item) { drags.push_back({kind, ids, item}); };
        makePane();
    }
    // The pane goes first, while the document, the tip and the presets it works with still exist.
    // The log is detached before the members are destroyed.
    void TearDown() override
    {
        pane.reset();
        doc->Detach(&log);
        CCommandHistory::Release();
        CTextStylePresetManager::Instance().Clear();
        CContentPackManager::Instance().Reset();
    }
    // Destroys the old pane before building the next, so two never exist together. A test that
    // replaces a service calls this again to get a pane built with it.
    void makePane()
    {
        pane.reset();
        pane = std::make_unique<CTextLibraryWnd>(services, QStringLiteral("Text"));
        pane->resize(296, 600);
        pane->show();
        QApplication::processEvents();
    }
    static void write(int kind, const char* file, const QByteArray& json)
    {
        // A fatal assertion ends only this helper: after a failed write the failure is recorded
        // and SetUp carries on.
        ASSERT_TRUE(writeTestFile(QDir(CTextStylePresetManager::GetFolder(kind)).filePath(QString::fromLatin1(file)),
                                  json));
    }
    QStringList shownNames() const
    {
        QStringList names;
        for (const auto& cell : pane->Shown())
            names << cell->displayName;
        return names;
    }
    // Gives -1 when the name is not shown. centreOf indexes without a check, so its argument must
    // be a position that exists. Look positions up again after a change of category or a deletion.
    int positionOf(const QString& name) const
    {
        for (size_t i = 0; i < pane->Shown().size(); ++i)
            if (pane->Shown()[i]->displayName == name)
                return int(i);
        return -1;
    }
    QPoint centreOf(int position) const { return pane->Shown()[size_t(position)]->itemRect.center(); }
    // The event goes to the grid, not the pane, because the cell rects are in grid coordinates.
    void click(int position, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(pane->Grid(), button, {}, centreOf(position));
    }

    LibraryFixture fixture;
    DocumentPtr doc;
    NotificationLog log;
    CTipWindow tip;
    LibraryServices services;
    std::unique_ptr<CTextLibraryWnd> pane;
    QStringList warnings, questions;
    int answer = dialogresult::IDYES;
    std::vector<TextDrag> drags;
};

} // namespace

TEST_F(TextLibraryTest, CategoriesCountEveryKindWhateverIsShowingAndPacksFormTheirOwn)
{
    EXPECT_EQ(shownNames(), (QStringList{"Bold Title", "Credits", "Mine 2", "Mine 10"}))
        << "sorted by name, digit runs by value";
    EXPECT_EQ(pane->Selector()->Lines(), (QStringList{"All (4)", "Custom (2)", "Default (2)"}));

    // A pack's presets arrive after the pane was made.
    const QString packFile = fixture.home.file(QStringLiteral("pack/Party.json"));
    ASSERT_TRUE(writeTestFile(packFile, PresetJson("Party")));
    // The number 20 links the file to the pack registered below: it is the pack's id and also its
    // category id in the selector.
    ASSERT_TRUE(CTextStylePresetManager::Instance().LoadPackFile(packFile, 20));
    ContentPackInfo festive;
    festive.id = 20;
    festive.title = QStringLiteral("Festive Pack");
    CContentPackManager::Instance().AddInstalled(festive);

    // A category other than All is chosen before the reload, so that keeping it can be told apart
    // from falling back to All.
    pane->Selector()->SelectCategory(TextStyleKind::Custom, true);
    EXPECT_EQ(shownNames(), (QStringList{"Mine 2", "Mine 10"}));
    pane->Reload();
    EXPECT_EQ(pane->Selector()->Lines(), (QStringList{"All (5)", "Festive Pack (1)", "Custom (2)", "Default (2)"}));
    EXPECT_EQ(pane->Selector()->GetSelectedCategory(), TextStyleKind::Custom) << "the reload keeps the category";
    EXPECT_EQ(shownNames(), (QStringList{"Mine 2", "Mine 10"}));
    // The pack's line forms group 1; All, Custom and Default share group 2.
    for (const auto& entry : pane->Selector()->Entries())
        EXPECT_EQ(entry.group, entry.id == 20 ? 1 : 2) << entry.name.toStdString();

    pane->Selector()->SelectCategory(20, true);
    EXPECT_EQ(shownNames(), QStringList{"Party"});
    // Unlike Reload, Refresh goes back to All: two shipped, two custom and one pack preset make
    // five.
    pane->Refresh();
    EXPECT_EQ(pane->Selector()->GetSelectedCategory(), TextStyleKind::All);
    EXPECT_EQ(pane->Shown().size(), 5u);
}

TEST_F(TextLibraryTest, AClickSelectsAndTheCellUnderThePointerGetsTheLighterFrame)
{
    const int first = positionOf("Bold Title"), second = positionOf("Credits");
    click(first);
    EXPECT_EQ(pane->Grid()->SelectedIndex(), first);
    // Hovering must set only the hot flag; the selection stays on the first cell.
    QTest::mouseMove(pane->Grid(), centreOf(second));
    EXPECT_TRUE(pane->Shown()[size_t(second)]->hot);
    EXPECT_TRUE(pane->Shown()[size_t(first)]->selected);
    EXPECT_FALSE(pane->Shown()[size_t(second)]->selected);

    const QImage picture = SavePicture(*pane->Grid(), QStringLiteral("TextLibrary"));
    const QColor accent = themeColor(CColorScheme::ItemAccentText());
    const QColor back = themeColor(CColorScheme::MediaItemBack());
    const QRect a = pane->Shown()[size_t(first)]->itemRect, b = pane->Shown()[size_t(second)]->itemRect;
    // One pixel in from the left edge at half height lies on the frame, clear of the picture and
    // the name.
    EXPECT_EQ(picture.pixelColor(a.left() + 1, a.center().y()), accent) << "selected: the solid frame";
    const QColor hover = picture.pixelColor(b.left() + 1, b.center().y());
    EXPECT_NE(hover, accent);
    EXPECT_NE(hover, back) << "hovered: the frame at partial opacity";
    // A partly transparent frame mixes the two colours, so its red value must lie strictly between
    // that of the background and that of the accent.
    EXPECT_GT(hover.red(), back.red());
    EXPECT_LT(hover.red(), accent.red());
    // The preset's picture is drawn from its style, centred on black.
    const QRect thumb = pane->Shown()[size_t(first)]->thumbRect;
    const QImage own = pane->Shown()[size_t(first)]->Picture();
    ASSERT_FALSE(own.isNull());
    ASSERT_LE(own.width(), thumb.width());
    ASSERT_LE(own.height(), thumb.height());
    // The picture keeps its shape: black shows beside it or above it.
    ASSERT_TRUE(own.width() < thumb.width() - 12 || own.height() < thumb.height() - 4);
    // Picks a point in the wider margin. With 40 spare rows the picture starts 20 rows down and a
    // quarter of the spare space puts the sample at row 10, which is still black.
    const QPoint beside = own.width() < thumb.width() - 12
                              ? QPoint(thumb.left() + 6, thumb.center().y())
                              : QPoint(thumb.center().x(), thumb.top() + (thumb.height() - own.height()) / 4);
    EXPECT_EQ(picture.pixelColor(beside), QColor(Qt::black)) << "inside the frame";
    // Repeats the centring with the same whole-number halves; being one pixel off would compare
    // the wrong pixels below.
    const QRect drawn(thumb.left() + (thumb.width() - own.width()) / 2, thumb.top() + (thumb.height() - own.height()) / 2,
                      own.width(), own.height());
    // An opaque pixel of the picture shows where it belongs in the cell
    // (one clear of the selection frame drawn over the cell's edge).
    const QRect inside = pane->Shown()[size_t(first)]->itemRect.adjusted(4, 4, -4, -4);
    QPoint solid(-1, -1);
    // Finds the first opaque pixel in row order. The break leaves only the inner loop; the test on
    // solid.x() ends the outer one.
    for (int y = 0; y < own.height() && solid.x() < 0; ++y)
        for (int x = 0; x < own.width(); ++x)
            if (own.pixelColor(x, y).alpha() == 255 && inside.contains(drawn.topLeft() + QPoint(x, y))) {
                solid = QPoint(x, y);
                break;
            }
    ASSERT_GE(solid.x(), 0) << "the style draws something opaque";
    const QColor want = own.pixelColor(solid), got = picture.pixelColor(drawn.topLeft() + solid);
    // The limit of 6 is for the three channels together and leaves room for rounding in painting.
    // The match holds only if the picture is neither scaled nor shifted.
    EXPECT_LE(std::abs(want.red() - got.red()) + std::abs(want.green() - got.green()) + std::abs(want.blue() - got.blue()),
              6)
        << "at its own size, centred";

    // A press outside every cell selects nothing.
    QTest::mouseClick(pane->Grid(), Qt::LeftButton, {}, QPoint(2, pane->Grid()->height() - 2));
    EXPECT_EQ(pane->Grid()->SelectedIndex(), -1);
}

TEST_F(TextLibraryTest, TheMenuOffersDeleteForCustomPresetsOnly)
{
    struct Case {
        const char* preset;
        QStringList items;
    };
    const Case cases[] = {
        {"Bold Title", {"Apply\tAlt+A"}},
        {"Mine 2", {"Apply\tAlt+A", "Delete\tDel"}},
    };
    for (const Case& c : cases) {
        QStringList offered;
        // The runner stands in for the menu's own loop, which would wait for a user. Returning
        // null means nothing was chosen, so the presets stay intact for the next case. It captures
        // this round's list by reference and is therefore set again each time.
        pane->Grid()->SetMenuRunner([&](QMenu& menu, QPoint) {
            for (QAction* action : menu.actions())
                if (!action->isSeparator())
                    offered << action->text();
            return nullptr;
        });
        click(positionOf(c.preset), Qt::RightButton);
        EXPECT_EQ(offered, c.items) << c.preset;
    }
}

TEST_F(TextLibraryTest, ApplyPutsThePresetOnTheLastTrackAtThePlayheadAsOneStep)
{
    doc->SetPlayheadTime(2.0);
    click(positionOf("Credits"));
    // The shortcut goes to the grid and applies the selected cell at the playhead.
    QTest::keyClick(pane->Grid(), Qt::Key_A, Qt::AltModifier);
    auto texts = TextsOf(*doc);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->GetTextProperty()->GetStyle()->name, QStringLiteral("Credits"));
    EXPECT_DOUBLE_EQ(texts[0]->GetBeginTime(), 2.0);
    EXPECT_EQ(doc->IndexOfChild(texts[0]->GetParent().get()), doc->GetChildCount() - 1);
    // The element has its own copy: changing it leaves the preset alone.
    texts[0]->GetTextProperty()->GetStyle()->name = QStringLiteral("Changed");
    EXPECT_EQ(pane->Shown()[size_t(positionOf("Credits"))]->preset->style->name, QStringLiteral("Credits"));

    // The menu's Apply: the time is taken, so the next one goes to a new track.
    pane->Grid()->SetMenuRunner([](QMenu& menu, QPoint) { return menu.actions().front(); });
    // The right click selects the cell as well, so the runner's first action applies "Mine 2" and
    // not the earlier "Credits".
    click(positionOf("Mine 2"), Qt::RightButton);
    texts = TextsOf(*doc);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0]->GetParent(), texts[1]->GetParent());

    // Two presets were applied, so two undos must leave no text, the added track's element
    // included.
    CCommandHistory::GetInstance().Undo();
    CCommandHistory::GetInstance().Undo();
    EXPECT_TRUE(TextsOf(*doc).empty()) << "each Apply is one step";

    // No selection, or no tracks at all: nothing.
    QTest::mouseClick(pane->Grid(), Qt::LeftButton, {}, QPoint(2, pane->Grid()->height() - 2));
    EXPECT_FALSE(pane->ApplySelected());
    auto bare = CTDocument::Create(nullptr);
    CTDocument* shown = doc.get();
    // The callback reads a local variable, so the document can be swapped under a pane that
    // already has a selection. That separates the case of no tracks from the case of no selection.
    services.document = [&] { return shown; };
    makePane();
    click(0);
    shown = bare.get();
    EXPECT_FALSE(pane->ApplySelected());
    EXPECT_EQ(bare->GetChildCount(), 0);
}

TEST_F(TextLibraryTest, DeleteAsksFirstAndRemovesOnlyACustomPresetNotInUse)
{
    const QString json = QDir(CTextStylePresetManager::GetFolder(TextStyleKind::Custom)).filePath("Mine 2.JSON");
    // A companion picture with the same base name; deleting the preset has to remove both files.
    // Its content is not a real image, which must not stop the preset from loading.
    ASSERT_TRUE(writeTestFile(QFileInfo(json).absolutePath() + "/Mine 2.PNG", "not a picture"));
    // The picture was added after SetUp had loaded the presets, so they are read again and the
    // pane is refilled.
    CTextStylePresetManager::Instance().Clear();
    CTextStylePresetManager::Instance().LoadAll();
    pane->Refresh();

    // A shipped preset: no question, nothing deleted.
    click(positionOf("Credits"));
    QTest::keyClick(pane->Grid(), Qt::Key_Delete);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(pane->Shown().size(), 4u);

    // In use on the timeline (any case): refused with the message.
    click(positionOf("Mine 2"));
    ASSERT_TRUE(pane->ApplySelected());
    // Renames only the element's copy of the style. The check for use compares names without
    // regard to case, so "MINE 2" still blocks "Mine 2".
    TextsOf(*doc)[0]->GetTextProperty()->GetStyle()->name = QStringLiteral("MINE 2");
    QTest::keyClick(pane->Grid(), Qt::Key_Delete);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Text Style presets cannot be deleted while in use"));
    EXPECT_TRUE(questions.isEmpty());
    // Takes the text off the timeline, so the preset is free again. The selection stays on "Mine
    // 2", and the next Delete key acts on it without another click.
    CCommandHistory::GetInstance().Undo();
    ASSERT_TRUE(TextsOf(*doc).empty());

    // Answering No must leave the file in place and send no notification.
    answer = dialogresult::IDNO;
    QTest::keyClick(pane->Grid(), Qt::Key_Delete);
    EXPECT_EQ(questions, QStringList{"Are you sure you want to delete this preset?"});
    EXPECT_TRUE(QFileInfo::exists(json));
    EXPECT_EQ(log.Count(Notification::TextLibraryChanged), 0);

    answer = dialogresult::IDYES;
    // Delete is the last action in a custom preset's menu, so this takes the menu's path instead
    // of the key's.
    pane->Grid()->SetMenuRunner([](QMenu& menu, QPoint) { return menu.actions().back(); });
    click(positionOf("Mine 2"), Qt::RightButton);
    EXPECT_FALSE(QFileInfo::exists(json));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(json).absolutePath() + "/Mine 2.PNG"));
    EXPECT_EQ(shownNames(), (QStringList{"Bold Title", "Credits", "Mine 10"}));
    EXPECT_EQ(log.Count(Notification::TextLibraryChanged), 1);
    EXPECT_EQ(pane->Grid()->SelectedIndex(), -1);
    // Still the one warning from the refused attempt; the successful deletion adds none.
    EXPECT_EQ(warnings.size(), 1);
}

TEST_F(TextLibraryTest, ADragCarriesKindElevenAndTheShownPositionAndPaintsTheName)
{
    // With Custom showing, "Mine 10" is at position 1, while in the full list it would be at 3.
    // The drag must carry the position in the shown list.
    pane->Selector()->SelectCategory(TextStyleKind::Custom, true);
    const int position = positionOf("Mine 10");
    ASSERT_EQ(position, 1);
    QTest::mousePress(pane->Grid(), Qt::LeftButton, {}, centreOf(position));
    // A move of one pixel with the button held is enough to start the drag.
    QTest::mouseMove(pane->Grid(), centreOf(position) + QPoint(1, 0));
    QTest::mouseRelease(pane->Grid(), Qt::LeftButton, {}, centreOf(position));
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(drags[0].kind, LibraryDrag::TextStyle);
    EXPECT_EQ(drags[0].ids, std::vector<int>{position});
    EXPECT_EQ(CTextStylePresetManager::Instance().GetShown(position)->style->name, QStringLiteral("Mine 10"))
        << "the drop side finds the preset at that index";

    const IDragDropRender* item = drags[0].item;
    // The image is filled with transparency first, so the two colours checked below can only come
    // from the drawing code.
    ASSERT_TRUE(item);
    QImage image(item->DragImageSize(false), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        item->DrawDragImage(p, false, 1);
    }
    EXPECT_EQ(image.pixelColor(0, 0), themeColor(CColorScheme::ItemAccentText()));
    EXPECT_EQ(image.pixelColor(image.width() / 2, 2), QColor(Qt::black));
}

TEST_F(TextLibraryTest, TheShippedPresetsAreReadFromTheProgramFolderWithPictures)
{
    AppPaths::SetShippedContentsFolder(QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/DefaultContents"));
    auto& m = CTextStylePresetManager::Instance();
    m.Clear();
    m.LoadAll();
    // Asked for while the shipped folder is redirected, to show that the redirection leaves the
    // custom folder alone.
    const QString custom = CTextStylePresetManager::GetFolder(TextStyleKind::Custom);
    AppPaths::SetShippedContentsFolder(QString());
    EXPECT_TRUE(custom.startsWith(fixture.home.path())) << "the user's own presets stay in the data folder";

    // The two custom presets written by SetUp. With the 14 shipped ones they make the 16 names
    // listed below; SetUp's own default presets are gone.
    EXPECT_EQ(m.CountByKind(TextStyleKind::Custom), 2);
    pane->Refresh();
    EXPECT_EQ(shownNames(), (QStringList{"Caption", "Cinema", "Comic", "Credits", "Dream", "Elegant", "Headline",
                                         "Lower Third", "Mine 2", "Mine 10", "Neon", "Retro", "Subtitle",
                                         "Sunset Glow", "Title", "Typewriter"}));
    QSet<QString> keys;
    for (const auto& cell : pane->Shown()) {
        // The custom presets come from PresetJson without a name key, so the checks below apply to
        // shipped presets only.
        if (cell->preset->folderKind != TextStyleKind::Default)
            continue;
        EXPECT_FALSE(cell->preset->style->content.isEmpty()) << cell->displayName.toStdString();
        EXPECT_FALSE(cell->preset->style->nameKey.isEmpty()) << cell->displayName.toStdString();
        EXPECT_FALSE(keys.contains(cell->preset->style->nameKey)) << cell->displayName.toStdString();
        keys.insert(cell->preset->style->nameKey);
        ASSERT_FALSE(cell->Picture().isNull()) << cell->displayName.toStdString();
        EXPECT_LE(cell->Picture().width(), 120);
        EXPECT_LE(cell->Picture().height(), 70);
        // Something is drawn, on one line: the word runs across, not down.
        QRect inked;
        for (int y = 0; y < cell->Picture().height(); ++y)
            for (int x = 0; x < cell->Picture().width(); ++x)
                if (cell->Picture().pixelColor(x, y).alpha() > 0)
                    inked |= QRect(x, y, 1, 1);
        EXPECT_FALSE(inked.isEmpty()) << cell->displayName.toStdString();
        EXPECT_GT(inked.width(), inked.height()) << cell->displayName.toStdString();
    }
    SavePicture(*pane, QStringLiteral("TextLibraryShipped"));
}

TEST(TextPresetPicture, APresetWithoutItsOwnPictureIsDrawnWithItsEffects)
{
    LibraryFixture fixture;
    // Without fonts no letters can be laid out, so the test is skipped instead of failing.
    if (!CanLayOutTextHere())
        GTEST_SKIP() << "no fonts on this thread";
    CTextStyleData style;
    style.content = QStringLiteral("Ab");
    style.SetFontName(QStringLiteral("DejaVu Sans"));
    style.SetFontSize(120);
    // The low byte holds red, so green in the outline below sits one byte higher.
    style.SetFontColor(0x0000FF); // red
    style.horizontal = 1;
    style.editFrameWidth = 300;
    style.editFrameHeight = 160;
    style.opacity = 100;
    style.xScale = style.yScale = 1;
    // Gives the share of green among the pixels that are at least half opaque; fainter edge pixels
    // are ignored. With 5 green pixels out of 1000 the share is 0.005. An empty picture gives 0
    // instead of a division by zero.
    auto greenShare = [](const QImage& picture) {
        int green = 0, inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (c.alpha() < 128)
                    continue;
                ++inked;
                green += c.green() > 150 && c.red() < 90;
            }
        return inked ? double(green) / inked : 0.0;
    };
    const QImage plain = TextPresetPicture(style);
    ASSERT_FALSE(plain.isNull());
    EXPECT_LT(greenShare(plain), 0.001) << "red letters alone";
    // A thick green outline, as the canvas draws it, shows round the letters.
    style.outline = {1, 10, 0, 100, 0x0000FF00};
    // Only the outline differs from the first picture, so any rise in green comes from it.
    const QImage outlined = TextPresetPicture(style);
    ASSERT_FALSE(outlined.isNull());
    EXPECT_LE(outlined.width(), 120);
    EXPECT_LE(outlined.height(), 70);
    EXPECT_GT(greenShare(outlined), 0.005) << "the outline's edge shows round the letters";
    // Saving does not create folders, so the target folder is made first.
    QDir().mkpath(QStringLiteral(VELMORA_TEST_ARTIFACTS));
    outlined.save(QStringLiteral(VELMORA_TEST_ARTIFACTS) + QStringLiteral("/TextPresetOutlined.png"));
}
