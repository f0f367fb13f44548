/*
 * Gives recorder tests a private place to run in, and ways to drive widgets and inspect what they
 * painted. The fixture owns a temporary home whose folders it hands out through a services struct,
 * and it opens the recorder's settings key for writing beforehand and reading back afterwards.
 * Message boxes are answered at once and remembered as text. The mouse helpers deliver events
 * straight to a widget, and the skin check compares pixels of a grab with the theme's colours.
 */
#pragma once

#include "common/TempDir.h"
#include "core/CDpiHelper.h"
#include "core/DualRegistryKey.h"
#include "recorder/COptions.h"
#include "recorder/RecorderChoosers.h"

#include <QDir>
#include <QStringList>
#include <functional>

// A private home with the recorder's settings in it, fake volumes (one
// writable folder) and no hardware.
class RecorderFixture {
public:
    RecorderFixture()
    {
        // The home member is already built when this body runs, so volumeRoot() has a path to
        // create.
        CDpiHelper::SetDpiForTesting(96, 96);
        QDir().mkpath(volumeRoot());
    }
    // The DPI is set through a static call and outlives the fixture, so a test that changed it
    // would otherwise pass its value on to the next one.
    ~RecorderFixture() { CDpiHelper::SetDpiForTesting(96, 96); }

    QString volumeRoot() const { return home.file(QStringLiteral("volume")); }

    recorder::RecorderServices services() const
    {
        recorder::RecorderServices s;
        const QString root = volumeRoot();
        // The path is captured by value, so the function stays usable after this method has
        // returned.
        s.listVolumes = [root] { return std::vector<recorder::RecorderVolume>{{root, 1000, false, 3, {}}}; };
        // Reports failure and leaves the caller's list as it was.
        s.queryHardware = [](std::vector<KerboVE::HardwareDeviceInfo>*) { return false; };
        s.skinFolder = home.file(QStringLiteral("skin/"));
        s.documentsFolder = home.file(QStringLiteral("Documents"));
        s.cacheFolder = home.file(QStringLiteral("cache"));
        return s;
    }

    // Writes values into the recorder's key before a store reads them.
    void store(const std::function<void(DualRegistryKey&)>& write) const
    {
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, recorder::kRecorderSubKey);
        // The writer gets the open key itself and has to form full value names, where stored()
        // takes a suffix. The key is closed on return, so the reference must not be kept.
        write(key);
        key.Close();
    }
    std::optional<platform::SettingsValue> stored(const char* suffix) const
    {
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, recorder::kRecorderSubKey);
        return key.Query(recorder::RecorderValueName(suffix));
    }

    TempHome home;
};

// Choosers that choose nothing and message boxes that answer `answer`,
// each remembered as "buttonSet iconKind text".
struct RecordingBoxes : recorder::IRecorderChoosers {
    std::optional<QString> ChooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    std::optional<QString> ChoosePicture(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    std::optional<recorder::FontChoice> ChooseFont(QWidget*, const recorder::FontChoice&) override { return {}; }
    std::optional<unsigned> ChooseColour(QWidget*, unsigned) override { return {}; }
    int ShowMessage(QWidget*, const QString& text, int buttonSet, int iconKind, QSize) override
    {
        // The text goes in last: an earlier place would let a "%2" inside it be taken for a
        // marker. Set 4, icon 2 and "Full" give "4 2 Full".
        shown.append(QStringLiteral("%1 %2 %3").arg(buttonSet).arg(iconKind).arg(text));
        return answer;
    }
    QStringList shown;
    int answer = 1; // OK
};

inline KerboVE::HardwareDeviceInfo HardwareDevice(int kind, const char16_t* name)
{
    KerboVE::HardwareDeviceInfo d;
    d.kind = kind;
    // Copies up to the terminator, at most 259 units (indexes 0 to 258); a longer name is cut.
    for (int i = 0; name[i] && i < 259; ++i)
        d.name[i] = name[i];
    return d;
}

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

// Saves what a test painted where a person can look at it.
inline void SaveArtifact(const QImage& image, const QString& name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/recorder");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint at)
{
    // On a release the left button is the cause but no longer held, so the set of held buttons is
    // empty.
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

// The events go to w directly, so a child lying over its centre does not take the click. Events
// the click has queued are run before this returns.
inline void ClickWidget(QWidget* w)
{
    const QPoint c = w->rect().center();
    SendMouse(w, QEvent::MouseButtonPress, c);
    SendMouse(w, QEvent::MouseButtonRelease, c);
    QCoreApplication::processEvents();
}

// Red is in the lowest byte: 0x2B251E becomes red 0x1E, green 0x25, blue 0x2B.
inline QColor ColourOf(unsigned colorref)
{
    return QColor(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

#include "recorder/RecorderControls.h"
#include "uicontrols/CMoComboBox.h"
#include "uicontrols/CMoFlatEdit.h"
#include "uicontrols/CMoNumberEdit.h"
#include "uicontrols/CMoStatic.h"

#include <gtest/gtest.h>

// Reads back from a grab of root that the control was drawn by its skin:
// the theme's face and border colours at spots no caption reaches, and for
// a label its own text colour on the page colour.
inline void ExpectSkinDrawn(const QImage& shot, QWidget* root, QWidget* control, const std::string& what)
{
    using namespace recorder::buttontheme;
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_NE(control, nullptr) << what;
    // The control must be a descendant of root, and the grab must have one image pixel per widget
    // unit, or the spots below miss.
    const QPoint at = control->mapTo(root, QPoint(0, 0));
    auto pixel = [&](int x, int y) { return shot.pixelColor(at + QPoint(x, y)); };
    const int h = control->height();
    // Both border colours pass, so the check does not depend on whether the control was drawn hot.
    auto isBorder = [](const QColor& c) { return c == ColourOf(kBorder) || c == ColourOf(kHotBorder); };
    if (auto* box = qobject_cast<recorder::CThemedCheckBox*>(control)) {
        const QRect r = box->boxRect();
        EXPECT_TRUE(isBorder(pixel(r.left(), r.center().y())))
            << what << " box border " << pixel(r.left(), r.center().y()).name().toStdString() << " box "
            << r.y() << "+" << r.height() << " in " << h;
        // Inside the border, outside the tick's margin.
        EXPECT_EQ(pixel(r.left() + 1, r.top() + 1), ColourOf(kBoxBack)) << what << " box inside";
    } else if (qobject_cast<recorder::CThemedButton*>(control)) {
        EXPECT_TRUE(isBorder(pixel(0, h / 2))) << what << " button border";
        EXPECT_EQ(pixel(1, 1), ColourOf(kFace)) << what << " button face";
    } else if (qobject_cast<CMoFlatEdit*>(control)) {
        EXPECT_TRUE(isBorder(pixel(0, h / 2))) << what << " edit border";
        EXPECT_EQ(pixel(1, h - 2), ColourOf(CMoFlatEdit::kBackColor)) << what << " edit back";
    } else if (qobject_cast<CMoComboBox*>(control)) {
        EXPECT_TRUE(isBorder(pixel(0, h / 2))) << what << " combo border";
        EXPECT_EQ(pixel(1, 1), ColourOf(CMoComboBox::kBackColor)) << what << " combo back";
    } else if (auto* label = qobject_cast<CMoStatic*>(control)) {
        EXPECT_EQ(pixel(0, 0), ColourOf(0x2B251E)) << what << " label back";
        // Some pixel of a glyph comes close to the label's text colour.
        const QColor text = ColourOf(label->textColor());
        // Starts above the largest possible distance, 3 * 255 = 765, so a label without pixels
        // fails.
        int best = 1 << 30;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < control->width(); ++x) {
                // Smoothed glyphs may never reach the exact colour, so the nearest pixel counts:
                // one off by 10, 10 and 15 has distance 35 and passes.
                const QColor c = pixel(x, y);
                best = std::min(best, std::abs(c.red() - text.red()) + std::abs(c.green() - text.green()) +
                                          std::abs(c.blue() - text.blue()));
            }
        EXPECT_LT(best, 40) << what << " label text";
    } else {
        // A control of another type fails here instead of passing unchecked.
        ADD_FAILURE() << what << " is no skin control: " << control->metaObject()->className();
    }
}
