/*
 * Drives the About box and the content packs dialog through real widgets and checks texts,
 * geometry and what the links do. The fixture replaces the box's outside actions with hooks that
 * record opened addresses and count requests for the packs dialog, so a click can be checked
 * without starting another program. One test leaves the hooks unset to reach the real packs
 * dialog. The last tests grab widgets as images to confirm that text and picture are really drawn.
 */
#include "OptionPageTestSupport.h"

#include "dialogs/CHelpAboutDlg.h"
#include "dialogs/CInstalledPacksDlg.h"
#include "platform/Colorref.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/SkinPicture.h"

#include <algorithm>

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The hooks made by services() capture this fixture, so a dialog that uses them must not outlive
// it; the tests keep their dialogs as locals.
struct AboutDialog : ::testing::Test {
    TempHome home;
    SkinAtDpi skin;
    std::vector<QUrl> opened;
    int packsShown = 0;
    CHelpAboutDlg::Services services(const QString& folder)
    {
        CHelpAboutDlg::Services s;
        s.programFolder = folder;
        s.openUrl = [this](const QUrl& url) {
            opened.push_back(url);
            return true;
        };
        s.showInstalledPacks = [this](QWidget*) { ++packsShown; };
        return s;
    }
};

// Sends a press and a release at a point just inside the widget. sendEvent delivers at once and
// does not take ownership, so the events can live on the stack and the click's effect is complete
// on return. The release carries NoButton because no button is held after it.
void clickOn(QWidget* widget)
{
    const QPointF at(2, 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

} // namespace

TEST_F(AboutDialog, ShowsTheVersionAndOpensTheLicenceBesideTheProgram)
{
    // The build puts the licence beside the programs.
    const QString programs = QCoreApplication::applicationDirPath();
    // A missing licence file would make the link do nothing, so this is settled before the click
    // is judged.
    ASSERT_TRUE(QFileInfo(programs + "/Pixalto Velmora EULA.html").isFile());
    CHelpAboutDlg dialog(services(programs));
    dialog.show();
    saveArtifact(dialog, "about-dialog");
    EXPECT_EQ(dialog.windowTitle(), "About Pixalto Velmora");
    EXPECT_EQ(dialog.versionText()->GetText(), "5.0.0.1278");
    EXPECT_EQ(dialog.size(), QSize(491, 428));
    clickOn(dialog.licenceLink());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(programs + "/Pixalto Velmora EULA.html"));
    clickOn(dialog.packsLink());
    EXPECT_EQ(packsShown, 1);
}

TEST_F(AboutDialog, WithoutTheLicenceTheLinkDoesNothing)
{
    // The temporary home folder holds no licence file. The direct call must report false, and the
    // click must neither reach openUrl nor close the box.
    CHelpAboutDlg dialog(services(home.path()));
    dialog.show();
    EXPECT_FALSE(dialog.OpenLicenceAgreement());
    clickOn(dialog.licenceLink());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(AboutDialog, ALongerLicenceTextMovesThePacksLink)
{
    CHelpAboutDlg dialog(services(home.path()));
    dialog.show();
    const int before = dialog.packsLink()->x();
    const int licenceBefore = dialog.licenceLink()->width();
    EXPECT_EQ(before, dialog.licenceLink()->x() + licenceBefore + 10);
    dialog.licenceLink()->SetText("Lizenzvereinbarung und Nutzungsbedingungen");
    // The one-pixel change of width gives the dialog a resize event after the text has changed, so
    // the positions are read from a fresh layout. The packs link must move by exactly as much as
    // the licence link grew, which keeps the gap of 10.
    dialog.resize(dialog.width() + 1, dialog.height());
    QApplication::processEvents();
    const int grown = dialog.licenceLink()->width() - licenceBefore;
    EXPECT_GT(grown, 0);
    EXPECT_EQ(dialog.packsLink()->x(), before + grown);
}

TEST_F(AboutDialog, ThePacksLinkOpensThePacksDialog)
{
    // Without showInstalledPacks the box opens its own packs dialog.
    CHelpAboutDlg::Services s;
    s.programFolder = home.path();
    CHelpAboutDlg dialog(s);
    dialog.show();
    bool seen = false;
    // Queued before the click because the modal dialog keeps clickOn from returning; the timer
    // fires inside the dialog's own event loop. accept() ends that loop. A failed ASSERT leaves
    // just the lambda, so the flag checked after the click tells whether the body ran.
    QTimer::singleShot(0, [&] {
        auto* packs = qobject_cast<CInstalledPacksDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(packs, nullptr);
        seen = true;
        EXPECT_EQ(packs->windowTitle(), "Imported Content Packs");
        EXPECT_EQ(packs->list()->count(), 0);
        packs->accept();
    });
    clickOn(dialog.packsLink());
    EXPECT_TRUE(seen);
}

TEST_F(AboutDialog, ThePacksDialogSaysWhatItListsAndSortsTheRows)
{
    // The names are passed in reverse order, so the row checks would fail without sorting.
    CInstalledPacksDlg packs(nullptr, {QStringLiteral("Beach Pack - v1.2"), QStringLiteral("Autumn Pack - v2.0")});
    packs.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(packs.label()->GetText(), "Content Packs imported on this device:");
    ASSERT_EQ(packs.list()->count(), 2);
    EXPECT_EQ(packs.list()->item(0)->text(), "Autumn Pack - v2.0");
    EXPECT_EQ(packs.list()->item(1)->text(), "Beach Pack - v1.2");
    EXPECT_LT(packs.label()->geometry().bottom(), packs.list()->geometry().top()) << "the label stands above the list";
    EXPECT_EQ(packs.emptyHint(), nullptr);
}

TEST_F(AboutDialog, AnEmptyPacksListSaysThatNoneIsImportedYet)
{
    CInstalledPacksDlg packs(nullptr, {});
    packs.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(packs.list()->count(), 0);
    CMoStatic* hint = packs.emptyHint();
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->GetText(),
              "No Content Packs have been imported yet.\nImport one with File > Import > Content Pack...");
    // Inside the list, and wide and tall enough for both lines whole.
    EXPECT_TRUE(packs.list()->viewport()->rect().contains(hint->geometry()));
    // Measures the text with word wrap inside the hint's own rectangle; a hint too small for the
    // wrapped lines gives a needed size larger than itself.
    const QFontMetrics metrics(CSkinResources::FontTahoma14());
    const QRect needed = metrics.boundingRect(hint->rect(), Qt::AlignHCenter | Qt::TextWordWrap, hint->GetText());
    EXPECT_LE(needed.width(), hint->width());
    EXPECT_LE(needed.height(), hint->height());
    // Its words are drawn: light text on the list's dark ground.
    const QImage shot = hint->grab().toImage();
    // Each pixel with a grey value above 160 of 255 adds one. Asking for more than 50 keeps a few
    // stray light pixels from passing as text.
    int light = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            light += qGray(shot.pixel(x, y)) > 160;
    EXPECT_GT(light, 50);
}

// The header picture runs from border to border and ends above the
// product's name and version, which are written under it.
TEST_F(AboutDialog, TheHeaderPictureIsAsWideAsTheBoxAndEndsAboveTheName)
{
    CHelpAboutDlg dialog(services(QCoreApplication::applicationDirPath()));
    dialog.show();
    QCoreApplication::processEvents();
    const SkinPicture* banner = CSkinResources::AboutDlgBanner();
    ASSERT_TRUE(banner && !banner->bitmap.isNull());
    // The 2 leaves one pixel for the border on each side: 489 for a dialog 491 wide.
    EXPECT_EQ(banner->width, dialog.width() - 2);
    const QImage shot = dialog.grab().toImage();
    const QColor back = platform::colorFromColorref(CColorScheme::DialogBack());
    // Right of where a narrower picture would end, the picture still shows.
    int pictured = 0;
    // The picture starts at row 30. The sampled column lies three pixels in from the last one, and
    // more than half of its rows must differ from the background, so some picture rows may share
    // that colour.
    for (int y = 31; y < 30 + banner->height; ++y)
        if (shot.pixelColor(dialog.width() - 4, y) != back)
            ++pictured;
    EXPECT_GT(pictured, banner->height / 2);
    // Starts at the dialog's height as a mark for "no label found"; the ASSERT below fails if no
    // label lowers it.
    int nameTop = dialog.height();
    for (const CMoStatic* label : dialog.findChildren<CMoStatic*>())
        if (label->GetText().startsWith(QStringLiteral("Pixalto Velmora")))
            nameTop = std::min(nameTop, label->y());
    ASSERT_LT(nameTop, dialog.height()) << "the product's name is shown";
    EXPECT_LE(30 + banner->height, nameTop);
    EXPECT_LE(30 + banner->height, dialog.versionText()->y());
}
