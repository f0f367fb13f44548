// The caption prompt before a recording and its caption options.
#include "RecorderTestSupport.h"

#include "recorder/CCaptionPromptDlg.h"
#include "recorder/CMoTextPosWnd.h"
#include "uicontrols/CRoundButton.h"
#include "recorder/COptionPageBase.h"
#include "recorder/CPixaltoCaptureApp.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace recorder;

namespace {

class FontAndColour : public IRecorderChoosers {
public:
    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QString> ChoosePicture(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<FontChoice> ChooseFont(QWidget*, const FontChoice& c) override
    {
        FontChoice out = c;
        out.font.height = -40;
        out.colour = 0x00FF00;
        return out;
    }
    std::optional<unsigned> ChooseColour(QWidget*, unsigned) override { return 0x112233; }
    int ShowMessage(QWidget*, const QString&, int, int, QSize) override { return dialogresult::IDOK; }
};

class CaptionPrompt : public ::testing::Test, public RecorderFixture {
protected:
    CaptionPrompt()
    {
        store([](DualRegistryKey& key) {
            key.SetString(RecorderValueName("CaptionFirst"), QStringLiteral("A"));
            key.SetString(RecorderValueName("CaptionSecond"), QStringLiteral("B"));
            key.SetString(RecorderValueName("CaptionThird"), QStringLiteral("C"));
        });
        CaptureAppSetup s;
        s.programFolder = QCoreApplication::applicationDirPath();
        s.services = services();
        s.volumes = [] { return std::vector<platform::MountedVolume>{}; };
        s.connectHotkeys = false;
        app = std::make_unique<CPixaltoCaptureApp>(s);
    }
    QStringList captions()
    {
        QStringList list;
        COptionsGroupLock<CAnnotationOptions>(app->GetOptions()->GetAnnotationOptions())->GetCaptionList(&list);
        return list;
    }

    FontAndColour choosers;
    std::unique_ptr<CPixaltoCaptureApp> app;
};

TEST_F(CaptionPrompt, OkPutsTheTextFirstAndCancelKeepsTheList)
{
    struct Case { const char* typed; bool ok; QStringList expected; };
    const Case cases[] = {
        {"B", true, {"B", "A", "C"}},
        {"D", true, {"D", "B", "A", "C"}},
        {"E", false, {"D", "B", "A", "C"}},
        {"", true, {"D", "B", "A", "C"}},
    };
    for (const Case& c : cases) {
        CCaptionPromptDlg prompt({app.get(), &choosers});
        prompt.show();
        EXPECT_EQ(prompt.size(), QSize(400, 120));
        EXPECT_EQ(prompt.captionText()->currentIndex(), 0);
        prompt.captionText()->setEditText(QString::fromLatin1(c.typed));
        if (c.typed == QByteArray("B"))
            SaveArtifact(prompt.grab().toImage(), QStringLiteral("caption-prompt"));
        (c.ok ? prompt.okButton() : prompt.cancelButton())->click();
        EXPECT_EQ(prompt.result(), c.ok ? dialogresult::IDOK : dialogresult::IDCANCEL) << c.typed;
        EXPECT_EQ(captions(), c.expected) << c.typed;
    }
    // The store keeps the first three.
    app->GetOptions()->SaveAll();
    EXPECT_EQ(stored("CaptionThird")->text, QStringLiteral("A"));
}

TEST_F(CaptionPrompt, CaptionOptionsStoreAtOkAndCancelTakesThePositionBack)
{
    {
        CCaptionPromptOptionDlg options({app.get(), &choosers});
        options.SetPreviewText(QStringLiteral("Lecture 3"));
        options.show();
        EXPECT_EQ(options.windowTitle(), QStringLiteral("Caption Options"));
        EXPECT_EQ(options.positions()->selected(), 5);
        ClickWidget(options.positions()->button(9));
        EXPECT_EQ(options.preview()->position(), 9);
        options.fontButton()->click();
        options.transparent()->setChecked(true);
        SaveArtifact(options.grab().toImage(), QStringLiteral("caption-options"));
        options.cancelButton()->click();
        COptionsGroupLock<CAnnotationOptions> a(app->GetOptions()->GetAnnotationOptions());
        EXPECT_EQ(a->GetCaptionPosition(), 5);
        EXPECT_EQ(a->GetCaptionFontColor(), 0xFFFFFF);
        EXPECT_EQ(a->GetCaptionBkTransparent(), 0);
    }
    CCaptionPromptOptionDlg options({app.get(), &choosers});
    options.show();
    ClickWidget(options.positions()->button(7));
    options.fontButton()->click();
    options.backButton()->click();
    options.transparent()->setChecked(true);
    options.okButton()->click();
    EXPECT_EQ(options.result(), dialogresult::IDOK);
    COptionsGroupLock<CAnnotationOptions> a(app->GetOptions()->GetAnnotationOptions());
    EXPECT_EQ(a->GetCaptionPosition(), 7);
    EXPECT_EQ(a->GetCaptionFontColor(), 0x00FF00);
    EXPECT_EQ(a->GetCaptionBkColor(), 0x112233);
    EXPECT_EQ(a->GetCaptionBkTransparent(), 1);
    EXPECT_EQ(a->captionFont().size, 40);
}

} // namespace
