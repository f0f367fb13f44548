// Every window of a produce run is drawn in the program's skin: the dark
// client, the darker title strip, and dark fields and lists inside.
#include "common/TempDir.h"
#include "FakeProduceDialogs.h"

#include "core/COptions.h"
#include "platform/Colorref.h"
#include "produce/CDlgProduceDetailedSetting.h"
#include "produce/CDlgProduceProcess.h"
#include "produce/CProduceOptions.h"
#include "produce/CProduceSavePage.h"
#include "produce/CProduceWizard.h"
#include "produce/ProduceDialogs.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/SkinPicture.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

struct ProduceSkin : ::testing::Test {
    TempHome home;
    COptions options;
    FakeProduceDialogs dialogs;
    void SetUp() override
    {
        CSkinResources::SetThemeFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/theme"));
        CSkinResources::Initialize(0);
        RegisterProduceOptions(options);
    }
    void TearDown() override
    {
        CSkinResources::ResetForTesting();
        CColorScheme::ResetForTesting();
    }
};

ProduceParameterList listOf(QStringList values)
{
    ProduceParameterList l;
    l.values = std::move(values);
    l.currentIndex = l.defaultIndex = 0;
    return l;
}

// Within a few levels of each other, channel by channel.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
}

void expectSkinned(CCustomBaseDlg& dialog, const char* name)
{
    SCOPED_TRACE(name);
    dialog.show();
    QCoreApplication::processEvents();
    const QImage shot = dialog.grab().toImage();
    const QColor strip = platform::colorFromColorref(CColorScheme::DialogFrameBack());
    const QColor client = platform::colorFromColorref(CColorScheme::DialogBack());
    EXPECT_TRUE(near(shot.pixelColor(shot.width() / 3, 4), strip)) << shot.pixelColor(shot.width() / 3, 4).name().toStdString();
    EXPECT_TRUE(near(shot.pixelColor(4, shot.height() - 4), client))
        << shot.pixelColor(4, shot.height() - 4).name().toStdString();
    // Every field and list that shows is dark too.
    for (QWidget* field : dialog.findChildren<QWidget*>()) {
        if (!field->isVisible() || !(qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field)
                                     || qobject_cast<QAbstractSpinBox*>(field)))
            continue;
        if (qobject_cast<QLineEdit*>(field) && qobject_cast<QAbstractSpinBox*>(field->parentWidget()))
            continue; // the spin box's own line
        const QColor fill = field->grab().toImage().pixelColor(3, 3);
        EXPECT_LT(fill.lightness(), 60) << field->metaObject()->className() << " " << fill.name().toStdString();
    }
    // Check boxes show a dark box (the accent fill once checked), never
    // the toolkit's white one.
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
        if (!box->isVisible())
            continue;
        const QImage face = box->grab().toImage();
        int light = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < std::min(14, face.width()); ++x)
                light += face.pixelColor(x, y).lightness() > 200;
        EXPECT_EQ(light, 0) << box->text().toStdString() << ": light pixels in its box";
    }
}

} // namespace

TEST_F(ProduceSkin, EveryProduceWindowIsDrawnInTheSkin)
{
    CProduceWelcomePage::Setup setup;
    setup.options = &options;
    setup.dialogs = &dialogs;
    setup.profilesFolder = QStringLiteral(VELMORA_PROFILES);
    {
        CProduceWizard wizard(setup);
        expectSkinned(wizard, "wizard, first page");
        wizard.OnNext();
        expectSkinned(wizard, "wizard, save page");
    }
    ProduceFormatLists mp4;
    mp4.fileExt = QStringLiteral("mp4");
    mp4.videoCodec = listOf({"H264"});
    mp4.size = listOf({"1920x1080", "1280x720"});
    mp4.size.currentIndex = mp4.size.defaultIndex = -1; // custom: the size edits show
    mp4.videoBitrate = listOf({"20000"});
    mp4.videoFrameRate = listOf({"30"});
    mp4.audioCodec = listOf({"AAC"});
    mp4.audioSampleRate = listOf({"48000"});
    mp4.audioChannels = listOf({"2"});
    mp4.audioBitrate = listOf({"128"});
    CDlgProduceDetailedSetting detailed(mp4, &options, &dialogs, QSize(1280, 720));
    expectSkinned(detailed, "detailed settings");
    ProduceFormatLists gif = mp4;
    gif.fileExt = QStringLiteral("gif");
    CDlgProduceDetailedSetting gifSettings(gif, &options, &dialogs, QSize(1280, 720));
    expectSkinned(gifSettings, "GIF settings");
    CDlgProduceDimensionWarning warning;
    expectSkinned(warning, "dimension warning");
    CDlgProduceProcess progress(nullptr, &options);
    expectSkinned(progress, "progress");
    progress.OnProduceStatus(ProduceStatus::Complete, QString(), QString());
    expectSkinned(progress, "complete");
    progress.OnCancelButton();
}

// The assistant's first page stands in a column at the right; the banner
// picture fills the room left of it at its own size, and a line in the
// pages' line colour runs over the buttons' strip.
TEST_F(ProduceSkin, TheWizardShowsItsBannerBesideTheFirstPageAndALineOverItsButtons)
{
    const SkinPicture* banner = CSkinResources::AppBanner();
    ASSERT_TRUE(banner && !banner->bitmap.isNull());
    CProduceWelcomePage::Setup setup;
    setup.options = &options;
    setup.dialogs = &dialogs;
    setup.profilesFolder = QStringLiteral(VELMORA_PROFILES);
    CProduceWizard wizard(setup);
    wizard.show();
    QCoreApplication::processEvents();
    const QImage shot = wizard.grab().toImage();
    shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/wizard-banner.png"));
    const int pageLeft = wizard.WelcomePage()->geometry().left();
    EXPECT_LE(1 + banner->width, pageLeft + 1) << "the banner fits beside the page";
    EXPECT_LE(30 + banner->height, wizard.height() - 60) << "and above the buttons' strip";
    int differing = 0, compared = 0;
    for (int y = 0; y < banner->height; y += 7)
        for (int x = 0; x < std::min(banner->width, pageLeft - 1); x += 7, ++compared)
            differing += !near(shot.pixelColor(1 + x, 30 + y), banner->bitmap.pixelColor(x, y));
    EXPECT_EQ(differing, 0) << "of " << compared << " pixels of the banner";
    const QColor line = platform::colorFromColorref(CColorScheme::GroupBoxBack());
    for (int x : {2, wizard.width() / 2, wizard.width() - 3})
        EXPECT_TRUE(near(shot.pixelColor(x, wizard.height() - 60), line)) << x;
}

// Under the program's name the banner names the window it stands in: the
// last line of its text is as wide as "Production Assistant" in the
// banner's small type, not as the program's kind.
TEST_F(ProduceSkin, TheWizardsBannerNamesTheProductionAssistant)
{
    const SkinPicture* banner = CSkinResources::AppBanner();
    ASSERT_TRUE(banner && !banner->bitmap.isNull());
    const QImage& picture = banner->bitmap;
    const auto ink = [&picture](int x, int y) {
        const QColor c = picture.pixelColor(x, y);
        return std::max({c.red(), c.green(), c.blue()}) > 0x70;
    };
    // The rows with text below the mark; the last run of them is the line.
    int lineTop = -1, lineBottom = -1;
    bool inLine = false;
    for (int y = picture.height() * 2 / 5; y < picture.height() * 4 / 5; ++y) {
        bool any = false;
        for (int x = 0; x < picture.width() && !any; ++x)
            any = ink(x, y);
        if (any && !inLine)
            lineTop = y;
        if (any)
            lineBottom = y;
        inLine = any;
    }
    ASSERT_GE(lineTop, 0) << "no text under the mark";
    int left = picture.width(), right = -1;
    for (int y = lineTop; y <= lineBottom; ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (ink(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(std::max(5, int(picture.width() * 0.06)));
    const QFontMetrics fm(small);
    const int width = right - left + 1;
    const int assistant = fm.horizontalAdvance(QStringLiteral("Production Assistant"));
    const int kind = fm.horizontalAdvance(QStringLiteral("Video editor"));
    EXPECT_LT(std::abs(width - assistant), std::abs(width - kind))
        << "the line is " << width << " wide; \"Production Assistant\" " << assistant << ", \"Video editor\" " << kind;
}
