/*
 * Steps the produce wizard through its pages against a small profile library written to a
 * temporary folder. The fixture writes that library and registers the produce options; Setup()
 * stores a saved format and hands the wizard the options, the fake dialogs, the library folder and
 * the project's size and rate. Tests then work the widgets and call OnNext() or OnBack() directly,
 * and check the page state, the stored options, the questions recorded by the fake, or the job
 * built at the end. Language and skin are process-wide, so tests that replace them put them back
 * after their wizard is destroyed.
 */
#include "common/TempDir.h"

#include "core/CMultiLanguage.h"
#include "platform/IniProfile.h"
#include "produce/CDlgProduceDetailedSetting.h"
#include "produce/CProduceOptions.h"
#include "produce/CProduceSavePage.h"
#include "produce/CProduceUploadPage.h"
#include "produce/CProduceWizard.h"
#include "FakeProduceDialogs.h"
#include "produce/ProduceJobBuild.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CSkinResources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The inner text is pasted in unescaped, so it has to be well-formed markup itself.
QByteArray enveloped(const char* inner)
{
    return QByteArray("<Envelope><Body><SendRequestResponse><SendRequestResult>") + inner
        + "</SendRequestResult></SendRequestResponse></Body></Envelope>";
}

// GoogleTest makes a new fixture for each test, so files, options and recorded questions start
// afresh. Setup() passes raw pointers to options and dialogs; the wizards are locals of the test
// bodies and so are destroyed before these members.
struct WelcomeFixture : ::testing::Test {
    TempHome home;
    COptions options;
    FakeProduceDialogs dialogs;
    QString folder;
    void SetUp() override
    {
        folder = home.file(QStringLiteral("Profiles"));
        // The order of the profiles fixes the rows the tests select by number: in the first
        // category GIF is 0, MP4 is 1 and MP3 is 2. IDS_OTHER has a usable format too, yet the
        // type list is expected to leave it out.
        writeTestFile(folder + QStringLiteral("/100/index.xml"), enveloped(R"(<ProfileLib>
  <Category LangID="IDS_GENERAL_PC_FORMAT" DefID="General.xml">
    <ProfileID ProfID="GIF" LangID="IDS_GIF"/>
    <ProfileID ProfID="MP4" LangID="IDS_MP4"/>
    <ProfileID ProfID="MP3" LangID="IDS_MP3"/>
  </Category>
  <Category LangID="IDS_OTHER" DefID="General.xml"><ProfileID ProfID="MP4" LangID="IDS_MP4_TOO"/></Category>
  <Category LangID="IDS_SHARE_TO_YOUTUBE" DefID="General.xml"><ProfileID ProfID="MP4" LangID="IDS_YT_MP4"/></Category>
  <Category LangID="IDS_SHARE_TO_VIMEO" DefID="General.xml"><ProfileID ProfID="MP4" LangID="IDS_VM_MP4"/></Category>
</ProfileLib>)"));
        // DefID counts from 1: MP4's bitrate has DefID 2 in "5000,20000", and the tests expect
        // 20000. GIF's second size is written with a capital X and a "(gif)" suffix to check that
        // it still matches a 480x270 project. MP3 gives N/A for every video value, and GIF has an
        // empty AudioParam.
        writeTestFile(folder + QStringLiteral("/General.xml"), enveloped(R"(
<GIF><Parameter FileExt="gif"><Videoparam><VideoCodec DefID="1" Value="GIFV"/><VideoBitrate DefID="1" Value="N/A"/>
  <VideoFramRate DefID="1" Value="15,30"/><Size DefID="1" Value="854x480,480X270(gif),320x180"/></Videoparam><AudioParam/></Parameter></GIF>
<MP4><Parameter FileExt="mp4"><Videoparam><VideoCodec DefID="1" Value="H264"/><VideoBitrate DefID="2" Value="5000,20000"/>
  <VideoFramRate DefID="1" Value="25,29.97,30"/><Size DefID="1" Value="1920x1080,1280x720"/></Videoparam>
  <AudioParam><AudioCodec DefID="1" Value="AAC"/><AudioChannels DefID="1" Value="2"/><AudioBitrate DefID="1" Value="128"/>
  <AudioSampleRate DefID="1" Value="48000"/></AudioParam></Parameter></MP4>
<MP3><Parameter FileExt="mp3"><Videoparam><VideoCodec DefID="1" Value="N/A"/><VideoBitrate DefID="1" Value="N/A"/>
  <VideoFramRate DefID="1" Value="N/A"/><Size DefID="1" Value="N/A"/></Videoparam>
  <AudioParam><AudioCodec DefID="1" Value="MP3"/><AudioChannels DefID="1" Value="2"/><AudioBitrate DefID="1" Value="192"/>
  <AudioSampleRate DefID="1" Value="44100"/></AudioParam></Parameter></MP3>)"));
        RegisterProduceOptions(options);
    }
    // Call this before building the wizard, because the saved format must be in the options when
    // the welcome page picks its first selection. signIn, runDialog and outputName stay unset; a
    // test that needs one fills it in on the returned value.
    CProduceWelcomePage::Setup Setup(QSize canvas, double fps = 30, const char* savedFormat = "IDS_MP4")
    {
        {
            // The inner scope ends the lock here, so it is not held while the wizard is built and
            // uses the same options.
            COptionsGroupLock<CProduceOptions> o(options.GetProduceOptions());
            o->outputFormat = QString::fromLatin1(savedFormat);
        }
        CProduceWelcomePage::Setup s;
        s.options = &options;
        s.dialogs = &dialogs;
        s.profilesFolder = folder;
        s.canvas = canvas;
        s.frameRate = fps;
        return s;
    }
    // A language of the program's own folder whose English file holds `ini`.
    bool UseEnglishNames(const char* ini)
    {
        // The names file goes into Languages, a sibling of the velmora-editor folder given to
        // InitLanguageFolder. The new instance replaces the one for the whole process, so a caller
        // keeps the old pointer and sets it again afterwards. If the folder is refused, the
        // current instance stays.
        auto language = std::make_shared<CMultiLanguage>();
        if (!language->InitLanguageFolder(home.file(QStringLiteral("program/velmora-editor"))))
            return false;
        language->FinishStartup(QStringLiteral("videoeditor.ini"));
        CMultiLanguage::SetInstance(language);
        // The file is written after the language is installed, so build the wizard after this call
        // for it to find the names.
        return writeTestFile(home.file(QStringLiteral("program/Languages/1English.ini")), ini);
    }
    // Reads the stored options, not the widgets, so it shows what a page has really written. The
    // pointer to member lets one helper serve any QString field, and the returned copy is made
    // while the lock is still held.
    QString Saved(QString CProduceOptions::*field)
    {
        COptionsGroupLock<CProduceOptions> o(options.GetProduceOptions());
        return (*o.Get()).*field;
    }
};

} // namespace

TEST_F(WelcomeFixture, TheFrameSizeFollowsTheProjectOrIsCustom)
{
    struct Case {
        const char* format;
        QSize canvas;
        // A row of the format's size list as the library gives it, counted from 0.
        int current; // of the size list; -1 custom
        bool customShown;
        bool sizeEnabled;
        // In order: format, video bitrate, video codec, audio codec.
        QStringList summary;
    };
    // The project's size is looked up in the format's own list. 1280x720 is the second MP4 size,
    // so row 1; 700x394 is in no list, so -1 and the custom edits appear. MP3 has the single size
    // N/A, which is row 0 of a disabled combo.
    const Case cases[] = {
        {"IDS_MP4", {1280, 720}, 1, false, true, {"MP4", "20000 kbps", "H264", "AAC"}},
        {"IDS_MP4", {700, 394}, -1, true, true, {"MP4", "20000 kbps", "H264", "AAC"}},
        {"IDS_GIF", {480, 270}, 1, false, true, {"GIF", "N/A", "GIFV", "N/A"}}, // "(GIF)", any case
        {"IDS_GIF", {640, 360}, -1, true, true, {"GIF", "N/A", "GIFV", "N/A"}},
        {"IDS_MP3", {1280, 720}, 0, false, false, {"MP3", "N/A", "N/A", "MP3"}},
        {"IDS_NONE", {1280, 720}, 0, false, true, {}},
    };
    // The options outlive each wizard, and Setup() rewrites just the format, so other values saved
    // by one case are still there for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.canvas.width()));
        CProduceWizard wizard(Setup(c.canvas, 30, c.format));
        CProduceWelcomePage& page = *wizard.WelcomePage();
        // This row checks the fallback format alone; the continue skips the comparisons with its
        // other columns.
        if (QString::fromLatin1(c.format) == QLatin1String("IDS_NONE")) {
            // A saved format the type no longer has selects the first.
            EXPECT_EQ(page.FormatName(), QStringLiteral("IDS_GIF"));
            continue;
        }
        EXPECT_EQ(page.FormatName(), QString::fromLatin1(c.format));
        EXPECT_EQ(page.FormatLists().size.currentIndex, c.current);
        EXPECT_EQ(page.CustomSizeShown(), c.customShown);
        EXPECT_EQ(page.SizeCombo()->isEnabled(), c.sizeEnabled);
        if (!c.sizeEnabled) {
            EXPECT_EQ(page.SizeCombo()->currentText(), QStringLiteral("N/A"));
        }
        EXPECT_EQ(page.SummaryValues(), c.summary);
        if (c.customShown) {
            // The custom size starts as the project's: Next raises no warning.
            EXPECT_EQ(page.WidthEdit()->text().toInt(), c.canvas.width());
            EXPECT_TRUE(page.CommitChoices());
            EXPECT_TRUE(dialogs.dimensions.isEmpty());
            // Committing must not turn the custom size into a row of the list.
            EXPECT_EQ(page.FormatLists().size.currentIndex, -1);
        }
        wizard.resize(640, 520);
        KeepScreenshot(wizard, QStringLiteral("welcome_%1_%2").arg(QString::fromLatin1(c.format)).arg(c.canvas.width()));
    }
}

TEST_F(WelcomeFixture, SwitchingFormatRewritesTheRateAndADifferentSizeIsConfirmed)
{
    // 29.97 is in MP4's rate list but is not its default: DefID 1 of "25,29.97,30" is 25. The
    // expectations below therefore tell the project's rate from the library's.
    CProduceWizard wizard(Setup({1280, 720}, 29.97));
    CProduceWelcomePage& page = *wizard.WelcomePage();
    EXPECT_EQ(Saved(&CProduceOptions::outputVideoFrameRate), QStringLiteral("29.97"));
    EXPECT_EQ(page.FormatLists().videoFrameRate.currentIndex, 1) << "the project's rate is the saved one";
    {
        // Plants values that fit neither the project nor the page, so the checks after the switch
        // pass only if the switch itself writes rate and size.
        COptionsGroupLock<CProduceOptions> o(options.GetProduceOptions());
        o->outputVideoFrameRate = QStringLiteral("25");
        o->outputVideoFrameSize = QStringLiteral("1x1");
    }
    // The combo signals its change during this call, so the options are already rewritten on the
    // next line. GIF offers neither 29.97 nor 1280x720, which shows that both saved values come
    // from the project and not from the format's lists.
    page.FormatCombo()->setCurrentIndex(0); // GIF
    EXPECT_EQ(Saved(&CProduceOptions::outputFormat), QStringLiteral("IDS_GIF"));
    EXPECT_EQ(Saved(&CProduceOptions::outputVideoFrameRate), QStringLiteral("29.97"));
    EXPECT_EQ(Saved(&CProduceOptions::outputVideoFrameSize), QStringLiteral("1280x720"));
    page.FormatCombo()->setCurrentIndex(1); // MP4 again
    // A size other than the project's asks first; No keeps the page and
    // writes nothing.
    page.SizeCombo()->setCurrentIndex(0);
    // The fake gives this answer to the question and records the sizes as "project|chosen".
    dialogs.answer = false;
    EXPECT_FALSE(page.CommitChoices());
    EXPECT_EQ(dialogs.dimensions, QStringList{"1280x720|1920x1080"});
    EXPECT_EQ(Saved(&CProduceOptions::outputVideoFrameSize), QStringLiteral("1280x720"));
    dialogs.answer = true;
    EXPECT_TRUE(page.CommitChoices());
    EXPECT_EQ(Saved(&CProduceOptions::outputVideoFrameSize), QStringLiteral("1920x1080"));
    // The stored bitrate is the bare number; the " kbps" seen in the summary is for display.
    EXPECT_EQ(Saved(&CProduceOptions::outputVideoBitrate), QStringLiteral("20000"));
    // A whole rate is written without decimals, so it can match the "30" of a format's list.
    EXPECT_EQ(ProduceFrameRateText(30.0), QStringLiteral("30"));
}

TEST_F(WelcomeFixture, TheWizardStepsAndBuildsTheJob)
{
    const QString out = home.file(QStringLiteral("films"));
    // The folder exists beforehand, so the save page has no reason to ask about creating it.
    ASSERT_TRUE(QDir().mkpath(out));
    CProduceWizard wizard(Setup({1280, 720}));
    // The wizard has to be shown for the later isVisible() check to mean anything.
    wizard.show();
    // Only the file type is offered.
    EXPECT_EQ(wizard.WelcomePage()->TypeCombo()->count(), 1);
    EXPECT_FALSE(wizard.BackButton()->isEnabled());
    wizard.OnNext();
    EXPECT_EQ(wizard.Step(), 1);
    EXPECT_TRUE(wizard.BackButton()->isEnabled());
    // For a plain file the save page is the last step, so its button already starts the
    // production.
    EXPECT_EQ(wizard.NextButton()->text(), QStringLiteral("Produce"));
    EXPECT_EQ(wizard.WelcomePage()->FormatLists().fileExt, QStringLiteral("mp4"));
    KeepScreenshot(wizard, QStringLiteral("wizard_save_step"));
    wizard.OnBack();
    EXPECT_EQ(wizard.Step(), 0);
    EXPECT_FALSE(wizard.BackButton()->isEnabled());
    EXPECT_EQ(wizard.NextButton()->text(), QStringLiteral("Next >"));
    wizard.OnNext();
    wizard.SavePage()->SetFolder(out);
    wizard.SavePage()->NameEdit()->setText(QStringLiteral("clip"));
    // A rejected name keeps the wizard open on its page.
    wizard.SavePage()->NameEdit()->setText(QStringLiteral("a:b"));
    // A colon is not allowed in a Windows file name, so the save page must refuse and the step
    // must not change.
    wizard.OnNext();
    EXPECT_EQ(wizard.Step(), 1);
    EXPECT_TRUE(wizard.isVisible());
    wizard.SavePage()->NameEdit()->setText(QStringLiteral("clip"));
    wizard.OnNext();
    EXPECT_EQ(wizard.result(), dialogresult::IDOK);
    // The job is built after the wizard has ended, so the pages must keep their values once it
    // closes.
    const ProduceJob job = wizard.BuildProduceJob();
    EXPECT_EQ(job.uploadKind, UploadKind::FileOnly);
    // The name was typed without an extension; the format's FileExt supplies "mp4".
    EXPECT_EQ(job.output.outputPath, QDir(out).filePath(QStringLiteral("clip.mp4")));
    EXPECT_EQ(job.output.formatName, QStringLiteral("mp4"));
    // The library writes H264, while the job carries the lower-case name.
    EXPECT_EQ(job.output.videoCodecName, QStringLiteral("h264"));
    EXPECT_EQ(job.output.width, 1280);
    EXPECT_EQ(job.output.height, 720);
    EXPECT_EQ(job.output.frameRateText, QStringLiteral("30"));

    // Escape from a page ends the wizard as cancelled.
    CProduceWizard second(Setup({1280, 720}));
    second.show();
    // The key goes to the page and not to the wizard window, so this covers Escape being passed on
    // by the page instead of closing or being lost there.
    QTest::keyClick(second.WelcomePage(), Qt::Key_Escape);
    EXPECT_EQ(second.result(), dialogresult::IDCANCEL);
}

TEST_F(WelcomeFixture, TheFilmIsNamedAfterTheProjectAndGoesToTheTypedFolder)
{
    // Neither "typed" nor "films" is created by the test, so accepting the folder has to create
    // both levels.
    const QString typed = home.file(QStringLiteral("typed/films"));
    CProduceWelcomePage::Setup setup = Setup({1280, 720});
    setup.outputName = QStringLiteral("holiday cut");
    CProduceWizard wizard(setup);
    wizard.show();
    wizard.OnNext();
    ASSERT_EQ(wizard.Step(), 1);
    EXPECT_EQ(wizard.SavePage()->NameEdit()->text(), QStringLiteral("holiday cut"));
    QLineEdit* folder = wizard.SavePage()->FolderEdit();
    EXPECT_FALSE(folder->isReadOnly());
    // The field already has a folder selected by the wizard or left empty; with everything
    // selected, the first key typed replaces it instead of adding to it.
    folder->selectAll();
    QTest::keyClicks(folder, typed);
    dialogs.answer = true; // "Create Folder?"
    wizard.OnNext();
    EXPECT_EQ(wizard.result(), dialogresult::IDOK);
    EXPECT_TRUE(QFileInfo(typed).isDir());
    EXPECT_EQ(wizard.BuildProduceJob().output.outputPath, typed + QStringLiteral("/holiday cut.mp4"));
}

TEST_F(WelcomeFixture, TypesAndFormatsShowTheirEnglishNames)
{
    // Kept so that the process-wide language can be put back for the tests that follow.
    const auto before = CMultiLanguage::Instance();
    ASSERT_TRUE(UseEnglishNames("[ProduceType]\nIDS_GENERAL_PC_FORMAT=A file on this computer\n"
                                "[MediaFormat]\nIDS_MP4=MP4 video\n"));
    {
        // The saved format is the shown name, not the key. Finding it selects row 1; had the match
        // failed, the page would have fallen back to row 0, IDS_GIF.
        CProduceWizard wizard(Setup({1280, 720}, 30, "MP4 video"));
        EXPECT_EQ(wizard.WelcomePage()->TypeCombo()->itemText(0), QStringLiteral("A file on this computer"));
        EXPECT_EQ(wizard.WelcomePage()->FormatCombo()->currentText(), QStringLiteral("MP4 video"));
        // A format without a name shows its key.
        EXPECT_EQ(wizard.WelcomePage()->FormatCombo()->itemText(0), QStringLiteral("IDS_GIF"));
    }
    CMultiLanguage::SetInstance(before);

    // The names we ship cover every type and format of the library we ship.
    CProfileManager library;
    ASSERT_TRUE(library.LoadIndex(QStringLiteral(VELMORA_PROFILES), 96));
    // VELMORA_PROFILES must expand to a string literal, because it is joined here with the literal
    // that follows it.
    const QString shipped = QStringLiteral(VELMORA_PROFILES "/../Languages/1English.ini");
    QStringList types, icons;
    library.GetCategories(&types, &icons);
    for (const QString& type : types) {
        // The fallback is an empty string, so a type without a name fails, and the message gives
        // its key.
        EXPECT_FALSE(platform::IniProfile::getString(shipped, QStringLiteral("ProduceType"), type, QString()).isEmpty())
            << type.toStdString();
        std::vector<ProfileEntry> profiles;
        library.GetCategoryProfiles(type, &profiles);
        for (const ProfileEntry& p : profiles)
            EXPECT_FALSE(
                platform::IniProfile::getString(shipped, QStringLiteral("MediaFormat"), p.langId, QString()).isEmpty())
                << p.langId.toStdString();
    }
}

TEST_F(WelcomeFixture, TheDetailButtonOpensTheSettingsOfTheFormat)
{
    std::vector<bool> gifs;
    CProduceWelcomePage::Setup setup = Setup({480, 270}, 30, "IDS_GIF");
    // Stands in for running the dialog modally: it works the widgets, then returns the code the
    // page would get from the dialog. The cast to a reference throws std::bad_cast if the page
    // opens any other dialog.
    setup.runDialog = [&](QDialog& d) {
        auto& detailed = dynamic_cast<CDlgProduceDetailedSetting&>(d);
        gifs.push_back(detailed.IsGif());
        // Its custom size starts as the project's, whatever the page's edits hold.
        EXPECT_EQ(detailed.WidthEdit()->text(), QStringLiteral("480"));
        EXPECT_EQ(detailed.HeightEdit()->text(), QStringLiteral("270"));
        if (detailed.IsGif()) {
            // Endless looping is turned off along with setting the count, so that the 3 is what
            // reaches the page's loopCount.
            detailed.LoopForever()->setChecked(false);
            detailed.Loops()->setValue(3);
        }
        // OnOK() reports whether the dialog accepted its values; a refusal is passed to the page
        // as a cancel.
        return detailed.OnOK() ? int(dialogresult::IDOK) : int(dialogresult::IDCANCEL);
    };
    CProduceWizard wizard(setup);
    CProduceWelcomePage& page = *wizard.WelcomePage();
    // 900 differs from the project's 480, so the width check in the lambda would notice a dialog
    // filled from the page's edits.
    page.WidthEdit()->setText(QStringLiteral("900"));
    page.OnDetailedSettings();
    EXPECT_EQ(page.FormatLists().loopCount, 3);
    page.FormatCombo()->setCurrentIndex(1); // MP4
    page.OnDetailedSettings();
    // Two entries show that the dialog opened once per call, and the second shows that it followed
    // the switch to MP4.
    EXPECT_EQ(gifs, (std::vector<bool>{true, false}));
}

// A size chosen in Detailed Settings is asked about there, once: Next does
// not ask again for it, and asks for a size chosen afterwards.
TEST_F(WelcomeFixture, OneSizeChoiceIsConfirmedOnce)
{
    CProduceWelcomePage::Setup setup = Setup({1280, 720});
    setup.runDialog = [&](QDialog& d) {
        auto& detailed = dynamic_cast<CDlgProduceDetailedSetting&>(d);
        detailed.Combo(CDlgProduceDetailedSetting::Size)->setCurrentIndex(0); // 1920x1080
        return detailed.OnOK() ? int(dialogresult::IDOK) : int(dialogresult::IDCANCEL);
    };
    CProduceWizard wizard(setup);
    CProduceWelcomePage& page = *wizard.WelcomePage();
    page.OnDetailedSettings();
    // One question so far, recorded while the detailed settings were handled and before any
    // CommitChoices().
    ASSERT_EQ(dialogs.dimensions, QStringList{"1280x720|1920x1080"});
    EXPECT_EQ(page.SizeCombo()->currentText(), QStringLiteral("1920x1080"));
    EXPECT_TRUE(page.CommitChoices());
    EXPECT_TRUE(page.CommitChoices()) << "back and on again";
    // The agreed size is remembered: two commits of 1920x1080 add no question to the one already
    // recorded.
    EXPECT_EQ(dialogs.dimensions.size(), 1) << dialogs.dimensions.join(u' ').toStdString();
    EXPECT_EQ(Saved(&CProduceOptions::outputVideoFrameSize), QStringLiteral("1920x1080"));
    // Another size, then: asked about at Next.
    page.SizeCombo()->setCurrentIndex(page.SizeCombo()->count() - 1);
    page.WidthEdit()->setText(QStringLiteral("900"));
    EXPECT_TRUE(page.CommitChoices());
    EXPECT_EQ(dialogs.dimensions.size(), 2);
}

TEST_F(WelcomeFixture, AnUploadSignsInAfterTheSavePageAndEndsOnTheUploadPage)
{
    const QString out = home.file(QStringLiteral("films"));
    ASSERT_TRUE(QDir().mkpath(out));
    const struct {
        const QString& type;
        UploadKind kind;
    } services[] = {{kYouTubeOutputType, UploadKind::YouTube}, {kVimeoOutputType, UploadKind::Vimeo}};
    for (const auto& service : services) {
        for (bool signedIn : {false, true}) {
            SCOPED_TRACE(service.type.toStdString() + (signedIn ? " signed in" : " sign-in cancelled"));
            QList<int> signIns;
            CProduceWelcomePage::Setup setup = Setup({1280, 720});
            // The return value decides how the wizard goes on: true leads to the upload page,
            // false ends the wizard. The kind arrives as an int and is compared with the
            // UploadKind below.
            setup.signIn = [&](int kind, QWidget*) {
                signIns << kind;
                return signedIn;
            };
            CProduceWizard wizard(setup);
            wizard.show();
            QComboBox* types = wizard.WelcomePage()->TypeCombo();
            // The file type, YouTube and Vimeo; the library's fourth category, IDS_OTHER, is not
            // offered.
            EXPECT_EQ(types->count(), 3) << "the uploads are offered once a sign-in can run";
            // Selects row after row until the page reports the wanted category, so the test does
            // not depend on the order of the list. The ASSERT after it catches a category that was
            // never found.
            for (int i = 0; i < types->count() && wizard.WelcomePage()->CategoryId() != service.type; ++i)
                types->setCurrentIndex(i);
            ASSERT_EQ(wizard.WelcomePage()->CategoryId(), service.type);
            wizard.OnNext();
            EXPECT_EQ(wizard.Step(), 1);
            // With an upload the save page is no longer the last step, so the button does not say
            // Produce yet.
            EXPECT_EQ(wizard.NextButton()->text(), QStringLiteral("Next >"));
            wizard.SavePage()->SetFolder(out);
            wizard.SavePage()->NameEdit()->setText(QStringLiteral("clip"));
            wizard.OnNext();
            // One sign-in, made on leaving the save page, with the kind of the chosen service.
            EXPECT_EQ(signIns, QList<int>{int(service.kind)});
            if (!signedIn) {
                EXPECT_EQ(wizard.result(), dialogresult::IDCANCEL) << "a cancelled sign-in ends the wizard";
                continue;
            }
            EXPECT_EQ(wizard.Step(), 2);
            EXPECT_TRUE(wizard.UploadPage()->isVisible());
            EXPECT_EQ(wizard.UploadPage()->Kind(), service.kind);
            EXPECT_EQ(wizard.NextButton()->text(), QStringLiteral("Produce"));
            wizard.UploadPage()->TitleEdit()->setText(QStringLiteral("My film"));
            // Back goes to the welcome page; the texts stay.
            wizard.OnBack();
            EXPECT_EQ(wizard.Step(), 0);
            EXPECT_FALSE(wizard.BackButton()->isEnabled());
            // Back skipped the save page, so two steps are needed: welcome to save, then save
            // through the sign-in to the upload page.
            wizard.OnNext();
            wizard.OnNext();
            EXPECT_EQ(signIns.size(), 2) << "the sign-in runs again after the save page";
            EXPECT_EQ(wizard.UploadPage()->TitleEdit()->text(), QStringLiteral("My film"));
            // Only YouTube's choice is changed; Vimeo keeps the initial one. The job must carry
            // the service's own value and not the row number: "23" for row 2 here, "anybody" for
            // Vimeo.
            if (service.kind == UploadKind::YouTube)
                wizard.UploadPage()->Combo()->setCurrentIndex(2);
            KeepScreenshot(wizard, service.kind == UploadKind::YouTube ? QStringLiteral("wizard_upload_youtube")
                                                                       : QStringLiteral("wizard_upload_vimeo"));
            wizard.OnNext();
            EXPECT_EQ(wizard.result(), dialogresult::IDOK);
            const ProduceJob job = wizard.BuildProduceJob();
            EXPECT_EQ(job.uploadKind, service.kind);
            EXPECT_EQ(job.upload.title, QStringLiteral("My film"));
            EXPECT_EQ(job.upload.category, service.kind == UploadKind::YouTube ? QStringLiteral("23") : QStringLiteral("anybody"));
            // What is uploaded is the very file the job produces.
            EXPECT_EQ(job.upload.uploadFile, job.output.outputPath);
            EXPECT_EQ(job.output.outputPath, QDir(out).filePath(QStringLiteral("clip.mp4")));
        }
    }
}

namespace {

// The colour a field is filled with: just inside its border, above its text.
QColor fieldColour(QWidget* w)
{
    // grab() paints the widget into an image of its own, so this also works for fields on a page
    // that is not showing.
    return w->grab().toImage().pixelColor(3, 3);
}

} // namespace

TEST_F(WelcomeFixture, TheListsShowTheirWholeNamesInTheProgramsDarkFields)
{
    // The program's own fonts and colours, as the editor has them.
    CSkinResources::SetThemeFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/theme"));
    // This changes the skin for the whole process; the two ResetForTesting() calls at the end undo
    // it.
    CSkinResources::Initialize(0);
    const auto before = CMultiLanguage::Instance();
    ASSERT_TRUE(UseEnglishNames("[ProduceType]\nIDS_GENERAL_PC_FORMAT=A file on this computer\n"
                                "[MediaFormat]\nIDS_MP4=MP4 (H.264 video, AAC sound)\n"
                                "IDS_GIF=Animated GIF (for the web, loops)\n"));
    {
        CProduceWizard wizard(Setup({1280, 720}, 30, "MP4 (H.264 video, AAC sound)"));
        wizard.show();
        // Lets the pending show and layout events run, so that the widths and positions read below
        // are final.
        QCoreApplication::processEvents();
        CProduceWelcomePage& page = *wizard.WelcomePage();
        for (CMoComboBox* combo : {page.TypeCombo(), page.FormatCombo(), page.SizeCombo()}) {
            for (int i = 0; i < combo->count(); ++i)
                EXPECT_GE(combo->width(), combo->WidthForText(combo->itemText(i))) << combo->itemText(i).toStdString();
            // Inside the page, clear of the labels' text.
            EXPECT_LE(combo->geometry().right(), page.width() - 1);
            // Lightness runs from 0 for black to 255 for white, so anything below 60 is clearly
            // dark.
            const QColor face = fieldColour(combo);
            EXPECT_LT(face.lightness(), 60) << face.name().toStdString();
        }
        EXPECT_EQ(page.FormatCombo()->x(), page.SizeCombo()->x());

        // The list opens under its combo in the dark, whichever row is current.
        CMoComboBox* sizes = page.SizeCombo();
        // With the last row current, a popup that lined itself up with the current row would open
        // higher up, and the position check below would fail.
        sizes->setCurrentIndex(sizes->count() - 1);
        sizes->showPopup();
        QCoreApplication::processEvents();
        const QWidget* popup = sizes->listBox()->window();
        ASSERT_TRUE(popup->isVisible());
        // The point at x 0 and y equal to the combo's height is the first one below its left edge,
        // converted to screen coordinates as the popup is a window of its own.
        EXPECT_EQ(popup->geometry().topLeft(), sizes->mapToGlobal(QPoint(0, sizes->height())));
        // The rows are painted on the viewport, so its colour is the one the user sees behind
        // them.
        EXPECT_LT(fieldColour(sizes->listBox()->viewport()).lightness(), 60);
        sizes->hidePopup();

        // The fields of the pages are dark too.
        for (QLineEdit* edit : {wizard.SavePage()->NameEdit(), wizard.SavePage()->FolderEdit(), page.WidthEdit()}) {
            // The two save page fields belong to a step not reached here, so their colour has to
            // be right before that page is first shown.
            const QColor field = fieldColour(edit);
            EXPECT_LT(field.lightness(), 60) << field.name().toStdString();
        }
        KeepScreenshot(wizard, QStringLiteral("produce_welcome_long_names"));
    }
    // The wizard went out of scope at the brace above, so none of its widgets is left when the
    // language and the skin are reset.
    CMultiLanguage::SetInstance(before);
    CSkinResources::ResetForTesting();
    CColorScheme::ResetForTesting();
}
