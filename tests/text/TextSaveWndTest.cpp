// Saving a text as a Custom preset through the save dialog.
#include "TextFixture.h"

#include "model/properties/CTextStylePresetManager.h"
#include "text/CTextSaveWnd.h"
#include "uicontrols/CMoNumberEdit.h"

#include <QDir>
#include <QImage>

namespace {

// Runs the save dialog against the fixture's text with its questions answered in code. The preset
// manager is a singleton, so it is cleared on both sides of each test to keep presets from leaking
// into the next.
struct SavePreset : TextBoxFixture {
    std::vector<QString> asked;
    int answer = dialogresult::IDYES;

    void SetUp() override
    {
        TextBoxFixture::SetUp();
        CTextStylePresetManager::Instance().Clear();
        Bind(QStringLiteral("Title"));
        // Ranges include both ends, so 0 to 4 covers the five letters of "Title". The low byte of
        // the colour is red, which makes 0x0000FF pure red.
        style().SetFontColorRange({0x0000FF, {{0, 4}}});
    }
    void TearDown() override
    {
        CTextStylePresetManager::Instance().Clear();
        TextBoxFixture::TearDown();
    }
    // Runs OK with the name; true when the dialog closed.
    bool Save(const QString& name)
    {
        // The dialog is never shown or run modally; OnOK is called directly. A new QDialog's
        // result is Rejected, so Accepted can only come from this call.
        CTextSaveWnd dialog(text);
        // The handler replaces the message box, so no test waits for a user. Refusals and the
        // overwrite question both arrive here and get the same answer.
        dialog.SetAsk([this](const QString& message, int) {
            asked.push_back(message);
            return answer;
        });
        dialog.NameEdit()->SetText(name);
        dialog.OnOK();
        return dialog.result() == QDialog::Accepted;
    }
};

TEST_F(SavePreset, NamesAreCheckedAndTheCustomPairIsWritten)
{
    ASSERT_TRUE(writeTestFile(QDir(CTextStylePresetManager::GetFolder(1)).filePath(QStringLiteral("Shipped.JSON")),
                              R"({"textStyleName": "Shipped", "textStyleDefault": 1})"));
    // The file was written behind the manager's back, so it has to load before the name "Shipped"
    // counts as taken.
    CTextStylePresetManager::Instance().LoadAll();
    struct Refused {
        const char* name;
        const char* message;
    };
    // "SHIPPED" differs from the preset on disk only in case, so that row also shows that names
    // are compared without regard to case.
    const Refused refused[] = {
        {"", "The name cannot be empty."},
        {"a/b", "A file name can't contain"},
        {"..", "A file name can't contain"},
        {"SHIPPED", "already being used by default"},
    };
    for (const Refused& r : refused) {
        asked.clear();
        // The answer is still Yes during this loop, so these messages are true refusals and not
        // questions that Yes could pass.
        EXPECT_FALSE(Save(QString::fromLatin1(r.name))) << r.name;
        ASSERT_EQ(asked.size(), 1u) << r.name;
        EXPECT_TRUE(asked[0].contains(QString::fromLatin1(r.message))) << asked[0].toStdString();
    }

    asked.clear();
    ASSERT_TRUE(Save(QStringLiteral("Red title")));
    EXPECT_TRUE(asked.empty());
    const QString custom = CTextStylePresetManager::GetFolder(3);
    const QImage picture(QDir(custom).filePath(QStringLiteral("Red title.PNG")));
    ASSERT_FALSE(picture.isNull());
    // The picture has to fit in 120 by 70 pixels; a smaller one is fine.
    EXPECT_LE(picture.width(), 120);
    EXPECT_LE(picture.height(), 70);
    // One nearly opaque, clearly red pixel is enough. The thresholds leave out blended edge
    // pixels, and both loops stop at the first hit.
    bool red = false;
    for (int y = 0; y < picture.height() && !red; ++y)
        for (int x = 0; x < picture.width() && !red; ++x) {
            const QColor c = picture.pixelColor(x, y);
            red = c.alpha() > 200 && c.red() > 200 && c.green() < 60;
        }
    EXPECT_TRUE(red) << "the picture shows the text in its colour";
    picture.save(ArtifactFolder() + QStringLiteral("/preset-picture.png"));

    CTextStylePresetManager& m = CTextStylePresetManager::Instance();
    // Iterators from separate GetAll calls are compared, so it has to return a reference to one
    // list and not a copy.
    const auto saved = std::find_if(m.GetAll().begin(), m.GetAll().end(),
                                    [](const TextItemPtr& i) { return i->style->name == "Red title"; });
    ASSERT_NE(saved, m.GetAll().end());
    EXPECT_EQ((*saved)->style->content, "Title");
    EXPECT_EQ((*saved)->style->textFontColor[0].color, 0x0000FFu);
    EXPECT_EQ(recorder.codes.back(), Notification::TextLibraryChanged);

    // The same name again asks; No keeps the dialog open and the preset.
    answer = dialogresult::IDNO;
    asked.clear();
    // The new spelling differs only in case from "Red title", yet it must count as the same
    // preset.
    EXPECT_FALSE(Save(QStringLiteral("red title")));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].contains(QStringLiteral("Overwrite")));
    answer = dialogresult::IDYES;
    style().content = QStringLiteral("Other");
    EXPECT_TRUE(Save(QStringLiteral("red title")));
    // Counting without regard to case would give 2 if Yes had added "red title" beside "Red title"
    // instead of replacing it.
    const auto count = std::count_if(m.GetAll().begin(), m.GetAll().end(), [](const TextItemPtr& i) {
        return i->style->name.compare(QStringLiteral("red title"), Qt::CaseInsensitive) == 0;
    });
    EXPECT_EQ(count, 1);
}

TEST_F(SavePreset, ThePictureIsTheTextAsComposedWithItsEffects)
{
    // Counts clearly green pixels by adding each comparison as 0 or 1. Requiring low red keeps the
    // red letters and pale blends out of the count.
    auto greenPixels = [](const QImage& picture) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                n += c.alpha() > 128 && c.green() > 150 && c.red() < 90;
            }
        return n;
    };
    const QString custom = CTextStylePresetManager::GetFolder(3);
    ASSERT_TRUE(Save(QStringLiteral("Plain")));
    const QImage plain(QDir(custom).filePath(QStringLiteral("Plain.PNG")));
    ASSERT_FALSE(plain.isNull());
    // The red text alone must give no green, so green found in the second picture can only come
    // from the outline.
    EXPECT_EQ(greenPixels(plain), 0);
    style().outline = {1, 10, 0, 100, 0x0000FF00}; // green, thick
    // A second name avoids the overwrite question and leaves the plain picture on disk.
    ASSERT_TRUE(Save(QStringLiteral("Edged")));
    const QImage edged(QDir(custom).filePath(QStringLiteral("Edged.PNG")));
    ASSERT_FALSE(edged.isNull());
    EXPECT_LE(edged.width(), 120);
    EXPECT_LE(edged.height(), 70);
    EXPECT_GT(greenPixels(edged), 5) << "the outline shows round the letters";
    edged.save(ArtifactFolder() + QStringLiteral("/preset-picture-outlined.png"));
}

} // namespace
