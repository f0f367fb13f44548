/*
 * Checks the colour table, the loaded skin pictures and fonts, and the dark palette given to Qt's
 * own dialogs and tips. Colours are compared by entry number and through their accessors; pictures
 * are loaded at several dpi values and measured against their frame layout. Missing, broken and
 * oversized files are tried from temporary folders. Colours, pictures and dpi are process-wide
 * state, so tests reset what they change, either by hand or through SkinAtDpi, whose destructor
 * does it.
 */
#include "SkinTestSupport.h"

#include "core/CDpiHelper.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/DarkDialogPalette.h"

#include <QFileDialog>
#include <QApplication>
#include <QToolTip>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The colour table is static. Without the reset before each test the zero check would see an
// earlier fill, and without the one after, this fill would reach later tests.
class ColorSchemeTest : public ::testing::Test {
protected:
    void SetUp() override { CColorScheme::ResetForTesting(); }
    void TearDown() override { CColorScheme::ResetForTesting(); }
};

TEST_F(ColorSchemeTest, EveryEntryReadsZeroBeforeTheFill)
{
    for (int i = 0; i < CColorScheme::kEntryCount; ++i)
        EXPECT_EQ(CColorScheme::Entry(i), 0u) << i;
    EXPECT_EQ(CColorScheme::CaptionBarBack(), 0u);
}

// Ties an accessor to its entry number, so that a value stored at one entry and read by name from
// another shows up.
struct ColorCase {
    platform::COLORREF (*accessor)();
    int entry;
    // Written in COLORREF order, with red in the lowest byte: 0xE67314 is red 20, green 115, blue
    // 230.
    platform::COLORREF value;
};

const ColorCase kColors[] = {
    {&CColorScheme::TitleText, 0, 0xFFFFFF},
    {&CColorScheme::CaptionBarBack, 3, 0x2B251E},
    {&CColorScheme::CloseButtonHoverBack, 7, 0x2427B5},
    {&CColorScheme::DialogFrameBack, 85, 0x171411},
    {&CColorScheme::DialogBack, 86, 0x2B251E},
    {&CColorScheme::TrackSeparator, 60, 0x000000},
    {&CColorScheme::CheckButtonHoverBack, 15, 0xE67314},
    {&CColorScheme::CheckButtonCheckedBack, 16, 0xE67314},
    {&CColorScheme::TimelineAccent, 72, 0xE67314},
    {&CColorScheme::LayerBarSelected, 135, 0x2EC8FF},
    {&CColorScheme::ClipSpeedBarSelected, 137, 0x2EC8FF},
    {&CColorScheme::TimeStampBarArrowSelected, 144, 0x2EC8FF},
    {&CColorScheme::ModeButtonHoverBack, 167, 0x524739},
    {&CColorScheme::TextPaneDivider, 164, 0x6C665F},
};

TEST_F(ColorSchemeTest, DarkThemeValuesSitAtTheirEntries)
{
    CColorScheme::SelectTheme();
    CColorScheme::FillDarkTheme();
    for (const ColorCase& c : kColors) {
        EXPECT_EQ(c.accessor(), c.value) << c.entry;
        EXPECT_EQ(CColorScheme::Entry(c.entry), c.value) << c.entry;
    }
    // Spare entries are filled too; 28 is never filled.
    EXPECT_EQ(CColorScheme::Entry(4), 0x100D09u);
    EXPECT_EQ(CColorScheme::Entry(114), 0x695A49u);
    EXPECT_EQ(CColorScheme::Entry(28), 0u);
    // An index outside the table gives 0 instead of reading past it. Entry 167, just below the 168
    // tried here, still holds a colour in kColors.
    EXPECT_EQ(CColorScheme::Entry(-1), 0u);
    EXPECT_EQ(CColorScheme::Entry(168), 0u);
}

TEST_F(ColorSchemeTest, FillingTwiceChangesNothingAndDefaultsSplitIntoChannels)
{
    // The first fill runs without SelectTheme and the second after it; equal tables show that the
    // values depend neither on that call nor on what was there before.
    CColorScheme::FillDarkTheme();
    platform::COLORREF before[CColorScheme::kEntryCount];
    for (int i = 0; i < CColorScheme::kEntryCount; ++i)
        before[i] = CColorScheme::Entry(i);
    CColorScheme::SelectTheme();
    CColorScheme::FillDarkTheme();
    for (int i = 0; i < CColorScheme::kEntryCount; ++i)
        EXPECT_EQ(CColorScheme::Entry(i), before[i]) << i;

    const QColor key = themeColor(CColorScheme::RemoveColorDefault());
    EXPECT_EQ(key.red(), 0);
    EXPECT_EQ(key.green(), 255);
    EXPECT_EQ(key.blue(), 0);
    // This is the default that shows the channel order. Red is 0x0000FF as a COLORREF and would
    // turn blue if read as RGB, while the pure green above looks the same either way.
    const QColor pass = themeColor(CColorScheme::ColorPassDefault());
    EXPECT_EQ(pass.red(), 255);
    EXPECT_EQ(pass.green(), 0);
    EXPECT_EQ(pass.blue(), 0);
}

struct FolderCase {
    int dpi;
    const char* suffix;
};

TEST(SkinResources, PictureFolderFollowsTheDpiClass)
{
    // The pairs sit on both sides of each limit: 119 still takes the 100 folder and 120 the 125
    // one, likewise at 143 and 144 and at 191 and 192. Above that the folder stays at 200, as 288
    // shows.
    const FolderCase cases[] = {{96, "/Dark/100/"},  {119, "/Dark/100/"}, {120, "/Dark/125/"}, {143, "/Dark/125/"},
                                {144, "/Dark/150/"}, {191, "/Dark/150/"}, {192, "/Dark/200/"}, {288, "/Dark/200/"}};
    // The path is only put together from folder and dpi; no picture is loaded, so the folder need
    // not exist.
    CSkinResources::SetThemeFolder(QStringLiteral("/opt/velmora/theme"));
    for (const FolderCase& c : cases) {
        CDpiHelper::SetDpiForTesting(c.dpi, c.dpi);
        EXPECT_EQ(CSkinResources::PictureFolder(), QStringLiteral("/opt/velmora/theme") + QLatin1String(c.suffix))
            << c.dpi;
    }
    CDpiHelper::SetDpiForTesting(96, 96);
    CSkinResources::ResetForTesting();
}

TEST(SkinResources, PremultipliesWithTruncation)
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(50, 100, 200, 128));
    image.setPixel(1, 0, qRgba(10, 20, 30, 0));
    image.setPixel(2, 0, qRgba(1, 2, 3, 255));
    image.setPixel(3, 0, qRgba(255, 255, 255, 1));
    PremultiplyImageAlpha(image);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    // Reads the stored values straight from the row, so the check sees the multiplied channels
    // themselves.
    auto raw = [&](int x) { return reinterpret_cast<const QRgb*>(image.constScanLine(0))[x]; };
    // Each channel becomes channel * alpha / 255 with the fraction dropped: 50 * 128 / 255 is 25.1
    // and gives 25, 200 * 128 / 255 is 100.4 and gives 100.
    EXPECT_EQ(raw(0), qRgba(25, 50, 100, 128));
    EXPECT_EQ(raw(1), qRgba(0, 0, 0, 0));
    // Opaque pixels must come through unchanged. Dividing by 255 does that, whereas a shift by 8
    // bits would turn 1 * 255 into 0.
    EXPECT_EQ(raw(2), qRgba(1, 2, 3, 255));
    EXPECT_EQ(raw(3), qRgba(1, 1, 1, 1));
}

// Every picture exists in every class, its strip divides into its frames,
// and a class's pictures are the 100 % ones at the class's size.
TEST(SkinResources, EveryPictureLoadsInEveryDpiClass)
{
    std::vector<QSize> sizes100;
    // 96 has to stay first: its round fills sizes100, and the later rounds measure themselves
    // against it.
    const int dpis[] = {96, 120, 144, 192};
    const double factors[] = {1.0, 1.25, 1.5, 2.0};
    for (int d = 0; d < 4; ++d) {
        SkinAtDpi skin(dpis[d]);
        // A wrong count ends the test here, before a picture index could run past the sizes stored
        // in the first round.
        ASSERT_EQ(CSkinResources::PictureCount(), 245);
        for (int i = 0; i < CSkinResources::PictureCount(); ++i) {
            const SkinPicture* p = CSkinResources::PictureAt(i);
            const QString file = CSkinResources::PictureFile(i);
            ASSERT_FALSE(p->bitmap.isNull()) << file.toStdString() << " at " << dpis[d];
            EXPECT_EQ(p->GetSize(), p->bitmap.size()) << file.toStdString();
            const SkinStrip s = p->strip();
            // A remainder would mean that frames cut at equal steps drift across the strip and
            // show part of a neighbour.
            if (p->framesHorizontal)
                EXPECT_EQ(p->width % p->frameCount, 0) << file.toStdString();
            else
                EXPECT_EQ(p->height % p->frameCount, 0) << file.toStdString();
            EXPECT_GT(s.frameWidth(), 0);
            EXPECT_GT(s.frameHeight(), 0);
            // PNG files end up premultiplied, ready for alpha drawing; the other files must carry
            // no alpha channel at all.
            if (file.endsWith(QLatin1String(".png")))
                EXPECT_EQ(p->bitmap.format(), QImage::Format_ARGB32_Premultiplied) << file.toStdString();
            else
                EXPECT_FALSE(p->bitmap.hasAlphaChannel()) << file.toStdString();
            if (d == 0) {
                sizes100.push_back(s.frameSize());
            } else {
                const QSize base = sizes100[size_t(i)];
                // Sizes are whole pixels, so a frame may be off by one at most: 17 wide at 125 %
                // is 21.25, and both 21 and 22 pass. Frames are compared and not strips, since
                // rounding would add up over the frames.
                EXPECT_NEAR(s.frameWidth(), base.width() * factors[d], 1.0) << file.toStdString();
                EXPECT_NEAR(s.frameHeight(), base.height() * factors[d], 1.0) << file.toStdString();
            }
        }
    }
}

TEST(SkinResources, FrameLayoutsOfTheNamedStrips)
{
    SkinAtDpi skin;
    EXPECT_EQ(CSkinResources::HorizontalScroll()->frameCount, 4);
    // The frames lie across the bar's direction: the horizontal bar's strip is stacked in rows,
    // the vertical bar's has its frames side by side.
    EXPECT_FALSE(CSkinResources::HorizontalScroll()->framesHorizontal);
    EXPECT_EQ(CSkinResources::VerticalScroll()->frameCount, 4);
    EXPECT_TRUE(CSkinResources::VerticalScroll()->framesHorizontal);
    for (SkinPicture* p : {CSkinResources::CaptionClose(), CSkinResources::CaptionMin(), CSkinResources::CaptionMax(),
                           CSkinResources::CaptionRestore(), CSkinResources::CaptionRecord()})
        EXPECT_EQ(p->frameCount, 1);
    EXPECT_EQ(CSkinResources::DialogClose()->frameCount, 2);
    EXPECT_EQ(CSkinResources::PlayerNextFrame()->frameCount, 4);
    EXPECT_EQ(CSkinResources::CaptionEditBold()->frameCount, 3);
    EXPECT_EQ(CSkinResources::TransSlideLeft()->bitmap.width(), 120);
    EXPECT_EQ(CSkinResources::OverlayThumbnail()->frameCount, 1);
    // A stacked strip's frames are its rows.
    const SkinStrip s = CSkinResources::TrackAdd()->strip();
    EXPECT_EQ(s.frameRect(2), QRect(0, 2 * s.frameHeight(), s.size.width(), s.frameHeight()));
}

TEST(SkinResources, StateFramesOfAStripDiffer)
{
    SkinAtDpi skin;
    for (SkinPicture* p : {CSkinResources::PlayerPlay(), CSkinResources::TrackUndo(), CSkinResources::CaptionEditBold(),
                           CSkinResources::TrackAdd()}) {
        const SkinStrip s = p->strip();
        // Each pair of frames is compared once, which makes six comparisons for a strip of four.
        // Two equal frames would mean that two states of the button cannot be told apart.
        for (int a = 0; a < s.frameCount; ++a)
            for (int b = a + 1; b < s.frameCount; ++b)
                EXPECT_NE(p->bitmap.copy(s.frameRect(a)), p->bitmap.copy(s.frameRect(b))) << a << " " << b;
    }
}

TEST(SkinResources, MissingFolderLeavesEmptySlotsWithTheirLayout)
{
    // The folder exists but holds nothing, so no picture can be found in it.
    QTemporaryDir empty;
    CSkinResources::ResetForTesting();
    CSkinResources::SetThemeFolder(empty.path());
    CSkinResources::Initialize(0);
    const SkinPicture* p = CSkinResources::PlayerPlay();
    EXPECT_TRUE(p->bitmap.isNull());
    // An empty slot measures 0 by 0, not the -1 by -1 of a default QSize.
    EXPECT_EQ(p->GetSize(), QSize(0, 0));
    // The frame count is known without the file, so code that asks for the layout still gets it
    // when the picture is missing.
    EXPECT_EQ(p->frameCount, 4);
    EXPECT_TRUE(p->strip().isNull());
    // The colours are filled all the same.
    EXPECT_EQ(CColorScheme::DialogBack(), 0x2B251Eu);
    // Initialize filled the colours as well as the pictures, so both have to be reset.
    CSkinResources::ResetForTesting();
    CColorScheme::ResetForTesting();
}

TEST(SkinResources, OversizedOrBrokenPicturesAreLeftUnread)
{
    QTemporaryDir dir;
    // The pictures go into the 100 folder because the dpi is 96 here, the value SkinAtDpi puts
    // back when it ends.
    const QString folder = dir.path() + QStringLiteral("/Dark/100/");
    QDir().mkpath(folder);
    // This is a valid PNG whose only fault is its width. Saving it is asserted, so the empty slot
    // below cannot come from a file that was never written.
    QImage huge(5000, 2, QImage::Format_ARGB32);
    huge.fill(Qt::red);
    ASSERT_TRUE(huge.save(folder + QStringLiteral("Player_Play.png")));
    QFile broken(folder + QStringLiteral("Player_Pause.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    // Closing writes the bytes out, so the loader meets a file with content that cannot be decoded
    // and not an empty one.
    broken.close();
    CSkinResources::ResetForTesting();
    CSkinResources::SetThemeFolder(dir.path());
    CSkinResources::Initialize(0);
    EXPECT_TRUE(CSkinResources::PlayerPlay()->bitmap.isNull());
    EXPECT_TRUE(CSkinResources::PlayerPause()->bitmap.isNull());
    CSkinResources::ResetForTesting();
    CColorScheme::ResetForTesting();
}

TEST(SkinResources, SecondInitializeReloadsNothing)
{
    SkinAtDpi skin;
    const QFont* font = &CSkinResources::FontTahoma16();
    const qint64 key = CSkinResources::PlayerPlay()->bitmap.cacheKey();
    // A reload from this folder would find nothing and empty the slots, so the unchanged key
    // proves that the second call did not read again.
    CSkinResources::SetThemeFolder(QStringLiteral("/nonexistent"));
    CSkinResources::Initialize(5);
    EXPECT_EQ(&CSkinResources::FontTahoma16(), font);
    EXPECT_EQ(CSkinResources::PlayerPlay()->bitmap.cacheKey(), key);
}

TEST(SkinResources, BlendDescriptorIsShared)
{
    SkinBlendFunction* a = CSkinResources::BlendFunction(100);
    EXPECT_EQ(a->sourceConstantAlpha, 100);
    // Each call rewrites the one shared descriptor, so the pointer from the first call now reads
    // 255 too. A caller has to use the result before anyone asks for another alpha.
    SkinBlendFunction* b = CSkinResources::BlendFunction(255);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->sourceConstantAlpha, 255);
    EXPECT_EQ(a->blendOp, 0);
    EXPECT_EQ(a->alphaFormat, 1);
    CSkinResources::Release();
}

TEST(SkinResources, FontCellHeightsFollowTheSteppedScale)
{
    for (int dpi : {96, 144}) {
        // Built inside the loop, so one dpi's skin is torn down before the next is loaded.
        SkinAtDpi skin(dpi);
        const std::pair<const QFont*, int> fonts[] = {
            {&CSkinResources::FontTahoma13(), 13}, {&CSkinResources::FontTahoma16(), 16},
            {&CSkinResources::FontArial15(), 15},  {&CSkinResources::FontArial18(), 18},
            {&CSkinResources::FontTahomaItalic14(), 14}};
        for (const auto& [font, height] : fonts) {
            const QFontMetricsF m(*font);
            // The number in a font's name is its cell height, ascent plus descent, before scaling.
            // One pixel of play allows for the rounding in font metrics.
            EXPECT_NEAR(m.ascent() + m.descent(), CDpiHelper::ScaleXStep(height), 1.0) << dpi << " " << height;
        }
        EXPECT_TRUE(CSkinResources::FontTahomaItalic14().italic());
    }
}

TEST(SkinResources, FontsAreThereBeforeTheSkinAndStayWhereTheyAre)
{
    // A control made before the skin (or after its release) draws with the
    // skin's face, and the font it keeps follows the skin's next scale.
    CSkinResources::ResetForTesting();
    // Controls may keep this address, so fonts have to be changed in place: a new object for a new
    // scale would leave the kept pointer behind.
    const QFont* kept = &CSkinResources::FontArial15();
    EXPECT_EQ(kept->family(), CSkinResources::ArialFace());
    {
        SkinAtDpi skin(144);
        EXPECT_EQ(&CSkinResources::FontArial15(), kept);
        const QFontMetricsF m(*kept);
        EXPECT_NEAR(m.ascent() + m.descent(), CDpiHelper::ScaleXStep(15), 1.0);
    }
    // The skin has been released by now, and the kept pointer must still lead to a usable font
    // with the same face.
    EXPECT_EQ(&CSkinResources::FontArial15(), kept);
    EXPECT_EQ(kept->family(), CSkinResources::ArialFace());
}

TEST(SkinResources, FacesAreTheInstalledStandIns)
{
    SkinAtDpi skin;
    EXPECT_EQ(CSkinResources::FontTahoma14().family(), CSkinResources::TahomaFace());
    EXPECT_EQ(CSkinResources::FontArial14().family(), CSkinResources::ArialFace());
    // Guards the comparisons above, which two empty names would also satisfy.
    EXPECT_FALSE(CSkinResources::TahomaFace().isEmpty());
}

} // namespace

// Each player button has its own picture: Pause (and the others of the bar)
// never look like Play.
TEST(SkinResources, ThePlayerButtonsEachHaveTheirOwnPicture)
{
    SkinAtDpi skin;
    const std::pair<const char*, const SkinPicture*> buttons[] = {
        {"pause", CSkinResources::PlayerPause()},       {"volume", CSkinResources::PlayerVolume()},
        {"mute", CSkinResources::PlayerMute()},         {"snapshot", CSkinResources::PlayerSnapshot()},
        {"full screen", CSkinResources::PlayerFullScreen()}, {"detach", CSkinResources::PlayerDetach()},
        {"reattach", CSkinResources::PlayerReattach()},
    };
    const SkinPicture* play = CSkinResources::PlayerPlay();
    // Two null images compare equal, so both sides must be loaded before a difference means
    // anything.
    ASSERT_TRUE(play && !play->bitmap.isNull());
    for (const auto& [name, picture] : buttons) {
        ASSERT_TRUE(picture && !picture->bitmap.isNull()) << name;
        EXPECT_NE(picture->bitmap, play->bitmap) << name << " is drawn as Play";
    }
}

// The toolkit's own boxes that the program cannot replace (those a file
// chooser raises) take the skin's dark colours as they are polished.
TEST(DarkDialogs, TheToolkitsBoxesAndChoosersTakeTheDarkPalette)
{
    SkinAtDpi skin;
    DarkDialogPalette dark;
    // The filter sits on the application, so it sees the events of boxes the test did not create
    // itself. It must be in place before show(), as a widget is polished when it is first shown.
    QCoreApplication::instance()->installEventFilter(&dark);
    const QColor window = DarkDialogPalette::Palette().color(QPalette::Window);
    {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Velmora"), QStringLiteral("old.vmpx already exists."),
                        QMessageBox::Yes | QMessageBox::No);
        box.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(box.palette().color(QPalette::Window), window);
        const QImage shot = box.grab().toImage();
        // The palette alone does not prove what the style paints, so a pixel near the lower left
        // corner, away from text and buttons, is checked for darkness as well.
        EXPECT_LT(shot.pixelColor(2, shot.height() - 2).lightness(), 90);
    }
    {
        QFileDialog chooser;
        // A native chooser is drawn by the platform and would not follow a Qt palette.
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(chooser.palette().color(QPalette::Window), window);
    }
    // The counter-example: the filter sees this window too but must leave it alone, or it would
    // recolour the whole program.
    QWidget plain;
    plain.show();
    QCoreApplication::processEvents();
    EXPECT_NE(plain.palette().color(QPalette::Window), window) << "other windows keep their own";
    // Taken off again so that later tests run without it.
    QCoreApplication::instance()->removeEventFilter(&dark);
}

// A greyed menu entry's reason is shown by the toolkit's tip: dark as the
// program's own tips, not the light stock one.
TEST(DarkDialogs, TheToolkitsTipsAreDark)
{
    SkinAtDpi skin;
    DarkDialogPalette dark;
    // No event filter is installed here, unlike in the test above; the tip has to come out dark
    // without one.
    QToolTip::showText(QPoint(100, 100), QStringLiteral("Select a video clip on the timeline first."));
    QCoreApplication::processEvents();
    QWidget* tip = nullptr;
    // Qt keeps its tip window in a private class, so it can only be found by class name among the
    // top-level widgets. Hidden ones are skipped, as a tip from earlier may still exist.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            tip = w;
    ASSERT_NE(tip, nullptr);
    const QImage shot = tip->grab().toImage();
    // Three pixels in at half height is past the border and, at the left edge, before the text.
    EXPECT_LT(shot.pixelColor(3, shot.height() / 2).lightness(), 90);
    QToolTip::hideText();
}
