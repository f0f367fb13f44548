/*
 * Checks the still picture drawn of a single element, here a text, both in memory and written to a
 * file. One rig supplies a red text with a blue shadow, and the tests judge results by size and by
 * the colour and alpha of pixels instead of comparing with a stored image. Size, aspect and file
 * output come first, then the rule that the text is drawn from its stored property even while an
 * animation changes it.
 */
#include "CompositionFixtures.h"
#include "common/TempDir.h"
#include "composition/ElementPicture.h"
#include "model/controllers/CPropertyController.h"
#include "model/elements/CTText.h"
#include "model/properties/CTextAnimationProperty.h"
#include "model/properties/CTextProperty.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImageLoading.h"
#include "plugins/ImagePlugInStartup.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// home is declared first, so it is built before the other members and destroyed after them.
// sources keeps a plain pointer to the manager that plugins owns, so it must not be used once the
// rig is gone.
struct PictureRig {
    PictureRig()
    {
        plugins = std::make_unique<CPlugInManager>();
        StartImagePlugIns(*plugins);
        auto style = PlainTextStyle(QStringLiteral("Wide"), 60, 0x000000FF); // red
        style->horizontal = 1;
        style->shadow = {1, 0, 6, 100, 90, 0x00FF0000};
        text = CTText::Create(d.Track(1), d.doc, style);
        text->SetBeginTime(2);
        text->SetEndTime(10);
        d.Track(1)->AddChild(text);
        sources.project = QSize(640, 360);
        sources.plugins = plugins.get();
    }
    TempHome home;
    StackDocument d;
    std::unique_ptr<CPlugInManager> plugins;
    std::shared_ptr<CTText> text;
    ElementPictureSources sources;
};

TEST(ElementPicture, TheElementAloneIsFittedKeepingItsAspectAndWritten)
{
    PictureRig rig;
    const QImage own = RenderElementPicture(rig.text, QSize(0, 0), rig.sources);
    ASSERT_FALSE(own.isNull());
    EXPECT_GT(own.width(), own.height()) << "a wide word";
    // Its effects come along: the blue shadow shows below the red text.
    bool red = false, blue = false;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const QRgb p = own.pixel(x, y);
            red |= qAlpha(p) > 200 && qRed(p) > 200 && qBlue(p) < 60;
            blue |= qAlpha(p) > 200 && qBlue(p) > 200 && qRed(p) < 60;
        }
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);

    struct Case {
        QSize size;
    };
    // The picture is wide, so its width is what the 40 x 200 box limits. In the 1 x 1 box the
    // scaled height falls below one pixel and has to be held at 1.
    for (const Case& c : {Case{{120, 70}}, Case{{40, 200}}, Case{{1, 1}}}) {
        SCOPED_TRACE(c.size.width());
        const QImage fitted = RenderElementPicture(rig.text, c.size, rig.sources);
        ASSERT_FALSE(fitted.isNull());
        EXPECT_TRUE(fitted.width() == c.size.width() || fitted.height() == c.size.height());
        EXPECT_LE(fitted.width(), c.size.width());
        EXPECT_LE(fitted.height(), c.size.height());
        EXPECT_GE(fitted.height(), 1);
        // Whole pixels distort the ratio of tiny pictures: 40 x 13 stands for 3:1 with 3.08,
        // inside the tolerance, while a few pixels could miss it widely.
        if (fitted.width() > 10) {
            EXPECT_NEAR(double(fitted.width()) / fitted.height(), double(own.width()) / own.height(), 0.1);
        }
    }

    const QString path = rig.home.file(QStringLiteral("preset.png"));
    ASSERT_EQ(SaveElementPicture(rig.text, path, QSize(120, 70), rig.sources), 1);
    pimage::CDIBRef back;
    ASSERT_TRUE(LoadImageFile(path, &back, rig.plugins.get()));
    ASSERT_FALSE(back.IsEmpty());
    EXPECT_EQ(back->GetSize().width(), 120);

    // A name of another format, or nothing drawn: nothing is written.
    const QString bmp = rig.home.file(QStringLiteral("preset.bmp"));
    EXPECT_EQ(SaveElementPicture(rig.text, bmp, QSize(120, 70), rig.sources), 0);
    EXPECT_FALSE(QFile::exists(bmp));
    // From here on the text is blank, so checks that need it drawn have to come before this line.
    rig.text->GetController()->GetTextProperty()->GetStyle()->content.clear();
    const QString blank = rig.home.file(QStringLiteral("blank.png"));
    EXPECT_EQ(SaveElementPicture(rig.text, blank, QSize(120, 70), rig.sources), 0);
    EXPECT_FALSE(QFile::exists(blank));
    EXPECT_EQ(SaveElementPicture(nullptr, blank, QSize(120, 70), rig.sources), 0);
}

// Red and fully opaque pixels of a picture.
int RedPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Low green keeps white out, and the blue shadow fails on its red value, so the count
            // follows the text itself.
            n += qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) < 60 ? 1 : 0;
        }
    return n;
}

TEST(ElementPicture, ATextIsDrawnAsStoredNotAsItStandsAtItsStart)
{
    PictureRig rig;
    CPropertyController* c = rig.text->GetController();
    const QImage stored = RenderElementPicture(rig.text, QSize(0, 0), rig.sources);
    ASSERT_FALSE(stored.isNull());
    const int red = RedPixels(stored);
    // Without a fair number of red pixels here, the equality further down would also hold for two
    // blank pictures.
    ASSERT_GT(red, 50);

    // An animation that starts invisible and turned: the preset picture
    // still shows the text as it is stored, upright and opaque.
    auto a = std::dynamic_pointer_cast<CTextAnimationProperty>(
        CPropertyController::CreateProperty(c, PropertyTypeId::TextAnimation, AnimationType::Custom));
    ASSERT_TRUE(a);
    a->SetTimes(0, 8);
    c->GetAnimationController()->AddAnimation(a);
    // Both ends get the same state, opacity 0 and a turn of 45, so a picture drawn from either of
    // them would show no red at all.
    for (const TextPropertyPtr& state : {a->StartState(), a->EndState()}) {
        state->CopyFrom(*c->GetTextProperty());
        state->GetTransform()->opacity = 0;
        state->GetTransform()->transform.zRotate = 45;
    }
    // Shows that the animation is in force at the text's start; otherwise an unchanged picture
    // would prove nothing.
    ASSERT_EQ(c->GetTextPropertyAt(2.0)->GetTransform()->opacity, 0);
    const QImage animated = RenderElementPicture(rig.text, QSize(0, 0), rig.sources);
    ASSERT_FALSE(animated.isNull());
    EXPECT_EQ(animated.size(), stored.size());
    EXPECT_EQ(RedPixels(animated), red);

    // The stored opacity is kept: half-transparent text, half alpha.
    c->GetTextProperty()->GetTransform()->opacity = 50;
    const QImage faint = RenderElementPicture(rig.text, QSize(0, 0), rig.sources);
    ASSERT_FALSE(faint.isNull());
    int strongest = 0;
    for (int y = 0; y < faint.height(); ++y)
        for (int x = 0; x < faint.width(); ++x)
            strongest = std::max(strongest, qAlpha(faint.pixel(x, y)));
    // 50 percent of 255 is 127.5. Were text and shadow each faded separately, their overlap would
    // reach 0.5 + 0.5 * 0.5 = 0.75, about 191, so the opacity has to apply to the two as one
    // picture.
    EXPECT_NEAR(strongest, 128, 3);
}

} // namespace
