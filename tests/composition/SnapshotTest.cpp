/*
 * Draws layer stacks to picture files and reads them back with QImage, so position, orientation
 * and colour are checked on what was really written. The snapshot tests drive a CSnapshotSaver
 * whose outside calls are lambdas of the Saver fixture: they record what they are given and answer
 * from fields a test may change between two calls. The saver finds its folder and switches in the
 * COptions instance that the fixture installs and withdraws again, so the fixture has to exist
 * before any snapshot is taken. The last test leaves the saver out and plays the built sound file
 * itself.
 */
#include "CompositionFixtures.h"
#include "common/TempDir.h"

#include "composition/PreviewSnapshots.h"
#include "composition/SnapshotSaving.h"
#include "core/CMultiLanguage.h"
#include "core/COptions.h"
#include "core/CWatermarkOptions.h"
#include "platform/IniProfile.h"
#include "plugins/CPlugInManager.h"
#include "plugins/ImagePlugInStartup.h"
#include "uicontrols/CCustomBaseDlg.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/SkinTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Our image plug-ins in a manager of the test's own.
struct Encoders {
    // Every test that builds an Encoders calls CreateDIBFactory again in the same process, so that
    // call has to stand being repeated.
    Encoders()
    {
        pimage::CreateDIBFactory();
        manager = std::make_unique<CPlugInManager>();
        StartImagePlugIns(*manager);
    }
    // Declared before the manager and so destroyed after it: the plug-ins are gone before the
    // folder object is.
    TempHome home;
    std::unique_ptr<CPlugInManager> manager;
};

// Gives at most n bytes, fewer from a shorter file and none from one that cannot be opened, so a
// comparison with an expected signature simply fails.
QByteArray head(const QString& path, int n)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// The application's options in a home of their own, with a snapshot
// folder.
struct SnapshotOptions {
    SnapshotOptions()
    {
        // The instance is a plain pointer to a member of this object, so the fixture must stay
        // where it was built. It is set before LockOptions below, which is meant to change these
        // options and no others.
        COptions::SetInstance(&options);
        folder = home.file(QStringLiteral("Snapshots"));
        auto o = LockOptions<CSnapshotOptions>();
        o->folder = folder;
        o->addToMediaBin = 1;
        o->showMessage = 1;
    }
    // The destructor body runs before the members go, so the global pointer is withdrawn while the
    // options still exist.
    ~SnapshotOptions() { COptions::SetInstance(nullptr); }
    TempHome home;
    COptions options;
    QString folder;
};

// A saver whose frame is a small file and whose boxes answer as told.
struct Saver : SnapshotOptions {
    // The lambdas hold this and read the fields when they are called, not when the saver is built.
    // A test can therefore change the mounts or the answers between two snapshots without making a
    // new saver.
    Saver()
    {
        SnapshotServices s;
        // The path is noted before the write, so written counts attempts. A real file is left
        // behind because the search for a free number looks at what lies in the folder; its
        // content does not matter here.
        s.saveCurrentFrame = [this](const QString& path) {
            written.push_back(path);
            return writeTestFile(path, "png") ? 1 : 0;
        };
        s.mounts = [this] { return mounts; };
        s.runMessageBox = [this](CCustomMsgBox& box) {
            boxes.push_back(box.text);
            icons.push_back(box.icon);
            // The tick is set only on a box that offers the check, as a user could do no more.
            if (box.showAgainCheck && tickDontShowAgain)
                box.dontShowAgain = 1;
            // The button set tells the boxes apart: the drive warning asks Yes or No and gets
            // warningAnswer, while the saved notice just gets its OK.
            return box.buttonSet == CCustomMsgBox::MsgBoxYesNo ? warningAnswer : dialogresult::IDOK;
        };
        s.importToMediaBin = [this](const QString& path) { imported.push_back(path); };
        s.showTip = [this](const QString& text, QPoint) { tips.push_back(text); };
        // The fixture writes neither this sound nor anything under the sysfs root below, so a test
        // depends on no sound file and on no drives of the machine it runs on.
        s.soundFile = home.file(QStringLiteral("no-sound.wav"));
        s.sysfsRoot = home.file(QStringLiteral("sys"));
        saver = std::make_unique<CSnapshotSaver>(s);
    }
    // By default one local disk holds everything, which gives no warning.
    std::vector<platform::MountedVolume> mounts{{QStringLiteral("/"), QStringLiteral("/dev/nvme0n1p2"), QStringLiteral("ext4")}};
    // No goes on with the saving and Yes gives it up, so the default lets a snapshot through even
    // when the warning shows.
    int warningAnswer = dialogresult::IDNO;
    bool tickDontShowAgain = false;
    std::vector<QString> written, imported, tips, boxes;
    // Only the addresses are kept, to tell which skin picture a box used; they are good for as
    // long as the skin is.
    std::vector<const QImage*> icons;
    // Declared last and so destroyed first, while the fields its lambdas refer to are still there.
    std::unique_ptr<CSnapshotSaver> saver;
};

// A text as the text kind hands it over: top-down and of the project's
// size, its upper half red and its lower half blue, placed at the middle of
// the canvas it is drawn on; its effect paints green where the text left
// the canvas empty.
class EffectText : public CMoLayer {
public:
    QSize project;
    // Tests switch this between two saves to take the road with effects or the one without.
    int effects = 1;
    int IsTextLayer() const override { return 1; }
    int HasTextEffects() const override { return effects; }
    gfx::BitmapPtr Render(const LayerDrawContext& context, float) override
    {
        QImage text(context.projectSize, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&text);
        // Blue covers the whole image first, since a new QImage holds undefined pixels. Red then
        // takes the upper half: rows 0 to 199 of a 400-row project.
        painter.fillRect(text.rect(), QColor(0, 0, 255));
        painter.fillRect(QRect(0, 0, text.width(), text.height() / 2), QColor(255, 0, 0));
        return bitmapOf(text);
    }
    LayerTransformState GetTransformState(QSize size, double, float) const override
    {
        LayerTransformState state;
        // Centres the project on the canvas asked for. On a 300 x 400 canvas a 200 x 400 project
        // moves right by (300 - 200) / 2 = 50 and down by 0; on a canvas of its own size it does
        // not move.
        state.matrix._41 = float(size.width() - project.width()) / 2.0f;
        state.matrix._42 = float(size.height() - project.height()) / 2.0f;
        return state;
    }
    gfx::BitmapPtr LayoutText(const pimage::CDirect2DContextWrapperPtr&, const gfx::BitmapPtr& placed, QSize canvas,
                              float) override
    {
        QImage effect(canvas, QImage::Format_ARGB32_Premultiplied);
        effect.fill(QColor(0, 255, 0));
        // The placed text is drawn over the green, which stays visible where the text is
        // transparent: columns 0 to 49 and 250 to 299 of the 300-wide canvas. The painter is a
        // temporary, so it has finished before the image is read below.
        QPainter(&effect).drawImage(0, 0, placed->image());
        return bitmapOf(effect);
    }

private:
    static gfx::BitmapPtr bitmapOf(const QImage& image)
    {
        // ARGB32 lies in memory as B, G, R, A on a little-endian machine, which is the format
        // named here. The row length comes from the image and is not worked out from its width.
        return gfx::Bitmap::Create({std::uint32_t(image.width()), std::uint32_t(image.height())},
                                   gfx::DxgiFormat::B8G8R8A8_UNorm, gfx::AlphaMode::Premultiplied,
                                   gfx::BITMAP_OPTIONS_TARGET, image.constBits(), std::uint32_t(image.bytesPerLine()));
    }
};

} // namespace

TEST(PreviewSnapshots, ATextWithEffectsIsDrawnOnItsCanvasAndCutToTheProject)
{
    Encoders e;
    StackDocument d;
    auto text = d.Clip(1, 0, 10, ElementTypeCode::Text);
    const QSize project(200, 400);
    // Keeps hold of the layers the manager asked for, so that the test can switch their effects
    // off later.
    std::vector<std::shared_ptr<EffectText>> made;
    LayerManagerServices services;
    services.makeLayer = [&](int kind) -> MoLayerPtr {
        if (kind != LayerKind::Text)
            return nullptr;
        auto layer = std::make_shared<EffectText>();
        layer->project = project;
        made.push_back(layer);
        return layer;
    };
    auto layers = std::make_shared<CMoMultiLayerManager>(services);
    BuildStack(*layers, *d.doc, nullptr);
    ASSERT_EQ(made.size(), 1u);

    // The effect canvas is 300 x 400: its middle 200 x 400 is the project,
    // so no green band of the effect is left after the cut.
    int size[2] = {100, 200};
    const QString path = e.home.file(QStringLiteral("text.png"));
    // The requested 100 x 200 is exactly half the project, so no rounding changes size and the
    // same array serves the second save below.
    ASSERT_EQ(SaveElementImage(layers, layers, text.get(), path, size, project, e.manager.get()), 1);
    const QImage out(path);
    ASSERT_EQ(out.size(), QSize(100, 200));
    // Counts pixels that are more than half green. A canvas saved uncut, or cut off centre, would
    // bring in a band of full green and fail, while a faint trace from scaling would pass.
    int green = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            green += out.pixelColor(x, y).green() > 128;
    EXPECT_EQ(green, 0);
    EXPECT_EQ(out.pixelColor(50, 20), QColor(255, 0, 0)) << "the text's top stays on top";
    EXPECT_EQ(out.pixelColor(50, 180), QColor(0, 0, 255));

    // Without effects the text is drawn as it is, upright too.
    made[0]->effects = 0;
    const QString plain = e.home.file(QStringLiteral("plain.png"));
    ASSERT_EQ(SaveElementImage(layers, layers, text.get(), plain, size, project, e.manager.get()), 1);
    EXPECT_EQ(QImage(plain).pixelColor(50, 20), QColor(255, 0, 0));
    EXPECT_EQ(QImage(plain).pixelColor(50, 180), QColor(0, 0, 255));
}

TEST(PreviewSnapshots, ElementPictureSizesFollowTheCanvas)
{
    struct Case {
        QSize requested, expected;
    };
    // One scale serves both sides, the smaller of the two ratios. For 120 x 70 these are 120 /
    // 1920 = 0.0625 and 70 / 1080 = 0.0648, so the width decides. For 3840 x 4000 they are 2 and
    // 3.7, so the result is twice the canvas: pictures may also grow.
    const Case cases[] = {
        {{0, 0}, {1920, 1080}},   // the canvas itself
        {{120, 70}, {120, 68}},   // 0.0625: 1080 x 0.0625 + 0.5 = 68
        {{100, 0}, {1, 1}},       // a zero side gives the smallest picture
        {{3840, 4000}, {3840, 2160}},
    };
    for (const Case& c : cases) {
        float sx = 0, sy = 0;
        EXPECT_EQ(ElementImageOutputSize(c.requested, {1920, 1080}, &sx, &sy), c.expected) << c.requested.width();
        // The scales handed back belong to the rounded size, not to the common ratio. For 120 x 68
        // they are 0.0625 across and 68 / 1080 = 0.06296 down, so the drawing fills the last row.
        EXPECT_FLOAT_EQ(sx, float(c.expected.width()) / 1920.0f);
        EXPECT_FLOAT_EQ(sy, float(c.expected.height()) / 1080.0f);
    }
}

TEST(PreviewSnapshots, TextEffectCanvasIsAtLeast300AndCutToTheProject)
{
    const TextEffectsSnapshotArea big = TextEffectsSnapshotAreaFor({1920, 1080});
    EXPECT_EQ(big.canvas, QSize(1920, 1080));
    EXPECT_EQ(big.projectPart, QRect(0, 0, 1920, 1080));
    // Each side is raised to 300 on its own: 200 becomes 300 and 400 stays. The project then lies
    // in the middle, from column (300 - 200) / 2 = 50.
    const TextEffectsSnapshotArea tall = TextEffectsSnapshotAreaFor({200, 400});
    EXPECT_EQ(tall.canvas, QSize(300, 400));
    EXPECT_EQ(tall.projectPart, QRect(50, 0, 200, 400));
    // Beyond 1920 x 1080 the snapshot keeps the project's size.
    EXPECT_EQ(TextEffectsSnapshotAreaFor({3840, 2160}).canvas, QSize(3840, 2160));
}

TEST(PreviewSnapshots, PicturesAreWrittenByTheirExtensionOnly)
{
    Encoders e;
    QImage picture(21, 13, QImage::Format_ARGB32);
    picture.fill(QColor(200, 40, 10));
    picture.setPixelColor(0, 0, QColor(0, 0, 255)); // the top-left corner stays on top

    const QString png = e.home.file(QStringLiteral("a.PNG"));
    ASSERT_EQ(WriteImageFile(png, picture, e.manager.get()), 1);
    // The signature is checked as well as the pixels, because QImage can recognise a picture by
    // its content and might read one of another type under this name.
    EXPECT_EQ(head(png, 8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    const QImage back(png);
    ASSERT_EQ(back.size(), QSize(21, 13));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(back.pixelColor(5, 5), QColor(200, 40, 10));

    // JPEG changes colours slightly, so only the type is checked here. The capitals in one name
    // show that case does not matter.
    for (const char* name : {"b.jpg", "c.JPEG"}) {
        const QString jpeg = e.home.file(QString::fromLatin1(name));
        ASSERT_EQ(WriteImageFile(jpeg, picture, e.manager.get()), 1) << name;
        EXPECT_EQ(head(jpeg, 3), QByteArray("\xff\xd8\xff", 3)) << name; // never PNG data
    }

    // Other names write nothing and leave what is there.
    const QString kept = e.home.file(QStringLiteral("d.gif"));
    // An old file under a refused name shows that the extension is judged before anything is
    // opened for writing.
    ASSERT_TRUE(writeTestFile(kept, "old"));
    for (const char* name : {"d.gif", "e.bmp", "f.txt", "g"}) {
        const QString path = e.home.file(QString::fromLatin1(name));
        EXPECT_EQ(WriteImageFile(path, picture, e.manager.get()), 0) << name;
    }
    // Eight bytes are asked for where three are expected, so anything added to the old content
    // would show too.
    EXPECT_EQ(head(kept, 8), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(e.home.file(QStringLiteral("e.bmp"))));
}

TEST(PreviewSnapshots, AnElementPictureIsItsLayerScaledAndUpright)
{
    Encoders e;
    StackDocument d;
    auto clip = d.Clip(1, 0, 2, ElementTypeCode::Image);
    auto layers = std::make_shared<CMoMultiLayerManager>();
    // The picture's bottom half is green, its top half red: rows go bottom first.
    pimage::CDIBRef picture = SolidPicture(1920, 1080, QColor(255, 0, 0));
    // Row 0 is the bottom one, so rows 0 to 539 are the lower half of the 1080.
    for (int y = 0; y < 540; ++y)
        for (int x = 0; x < 1920; ++x) {
            // Bytes run blue, green, red, alpha; the alpha is left as SolidPicture set it.
            std::uint8_t* p = picture->GetRow(y) + 4 * x;
            p[0] = 0, p[1] = 255, p[2] = 0;
        }
    BuildStack(*layers, *d.doc, [&](const CTElement&) { return picture; });

    int size[2] = {120, 70};
    const QString path = e.home.file(QStringLiteral("element.png"));
    ASSERT_EQ(SaveElementImage(layers, layers, clip.get(), path, size, {1920, 1080}, e.manager.get()), 1);
    // The array comes back with the size really used: 70 is cut to 68 to keep the canvas's
    // proportions.
    EXPECT_EQ(size[0], 120);
    EXPECT_EQ(size[1], 68);
    const QImage out(path);
    ASSERT_EQ(out.size(), QSize(120, 68));
    // The colours meet at row 34 of 68, so rows 5 and 62 lie well clear of any blending there. A
    // picture saved upside down would swap the two.
    EXPECT_EQ(out.pixelColor(60, 5), QColor(255, 0, 0)) << "top";
    EXPECT_EQ(out.pixelColor(60, 62), QColor(0, 255, 0)) << "bottom";

    // An element the preview holds no layer for writes nothing.
    auto other = d.Clip(1, 3, 4, ElementTypeCode::Image);
    const QString none = e.home.file(QStringLiteral("none.png"));
    auto live = std::make_shared<CMoMultiLayerManager>();
    // The other clip joined the document after the stack was built, and the live stack is empty,
    // so neither manager holds a layer for it.
    EXPECT_EQ(SaveElementImage(layers, live, other.get(), none, size, {1920, 1080}, e.manager.get()), 0);
    EXPECT_FALSE(QFile::exists(none));
    // Nor does an empty stack.
    EXPECT_EQ(SaveElementImage(std::make_shared<CMoMultiLayerManager>(), nullptr, clip.get(), none, size,
                               {1920, 1080}, e.manager.get()),
              0);
    EXPECT_FALSE(QFile::exists(none));
}

TEST(PreviewSnapshots, TheCurrentFrameIsTheStackComposedAtTheTime)
{
    Encoders e;
    StackDocument d;
    d.Clip(1, 0, 2);
    d.Clip(1, 2, 4);
    const QSize canvas(64, 36);
    auto stack = std::make_shared<CMoMultiLayerManager>();
    // The clip's begin time picks its colour: red for the one from 0 to 2, blue for the one from 2
    // to 4.
    BuildStack(*stack, *d.doc, [&](const CTElement& clip) {
        return SolidPicture(64, 36, clip.GetBeginTime() < 1 ? QColor(255, 0, 0) : QColor(0, 0, 255));
    });
    FrameSnapshotInput input;
    input.renderer = std::make_shared<CMoLayerRenderer>();
    input.renderer->SetLayerManager(stack);
    input.canvas = canvas;
    input.background = gfx::ColorF{0, 1, 0, 1};
    struct Case {
        // The last time lies after both clips, so only the green background is left to see.
        double time;
        QColor colour;
    } cases[] = {{0.5, QColor(255, 0, 0)}, {2.5, QColor(0, 0, 255)}, {5.0, QColor(0, 255, 0)}};
    for (const Case& c : cases) {
        input.time = c.time;
        // Names such as at-0.5.png hold a dot of their own, so the type has to come from what
        // follows the last one.
        const QString path = e.home.file(QStringLiteral("at-%1.png").arg(c.time));
        ASSERT_EQ(SaveCurrentFrame(input, path, e.manager.get()), 1) << c.time;
        EXPECT_EQ(QImage(path).size(), canvas);
        EXPECT_EQ(QImage(path).pixelColor(32, 18), c.colour) << c.time;
    }
    // A name of no picture type writes nothing; nor does a missing stack.
    EXPECT_EQ(SaveCurrentFrame(input, e.home.file(QStringLiteral("after.tif")), e.manager.get()), 0);
    input.renderer = nullptr;
    EXPECT_EQ(SaveCurrentFrame(input, e.home.file(QStringLiteral("none.png")), e.manager.get()), 0);
}

TEST(SnapshotSaving, FilesTakeTheFirstFreeNumber)
{
    Saver s;
    QString path;
    ASSERT_TRUE(s.saver->SaveSnapshotFile(nullptr, &path));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Snapshot_0.png"));
    ASSERT_TRUE(s.saver->SaveSnapshotFile(nullptr, &path));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Snapshot_1.png"));
    ASSERT_TRUE(s.saver->SaveSnapshotFile(nullptr, &path));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Snapshot_2.png"));
    // With 1 and 2 still there, the next file is 0 again and not 3: the search starts from the
    // beginning each time and no counter is kept.
    ASSERT_TRUE(QFile::remove(QDir(s.folder).filePath(QStringLiteral("Snapshot_0.png"))));
    ASSERT_TRUE(s.saver->SaveSnapshotFile(nullptr, &path));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Snapshot_0.png"));
    // One import for each save, although only SaveSnapshotFile was called: the import belongs to
    // it and does not wait for OnSnapshot.
    EXPECT_EQ(s.imported.size(), 4u);
    EXPECT_TRUE(s.boxes.empty()); // a local disk gets no warning
}

TEST(SnapshotSaving, AFailedOrImpossibleSnapshotEndsSilently)
{
    Saver s;
    SnapshotServices none;
    // The fixture's folder is valid at this point, so it is the unset frame service that ends the
    // save, without being called.
    CSnapshotSaver noController(none);
    QString path;
    EXPECT_FALSE(noController.SaveSnapshotFile(nullptr, &path));

    // An empty folder fails before any warning.
    LockOptions<CSnapshotOptions>()->folder.clear();
    // With a network mount at the root any folder would bring the warning up, so the absence of a
    // box shows that the empty folder is noticed first.
    s.mounts = {{QStringLiteral("/"), QStringLiteral("srv:/"), QStringLiteral("nfs")}};
    EXPECT_FALSE(s.saver->SaveSnapshotFile(nullptr, &path));
    EXPECT_TRUE(s.boxes.empty());
    EXPECT_TRUE(s.written.empty());
}

TEST(SnapshotSaving, TheDriveWarningFollowsTheMountUnderTheFolder)
{
    TempHome sys;
    // The flags are written as sysfs gives them, with a line end, so the reader must cope with it.
    ASSERT_TRUE(writeTestFile(sys.file(QStringLiteral("block/sdb/removable")), "1\n"));
    ASSERT_TRUE(writeTestFile(sys.file(QStringLiteral("block/sda/removable")), "0\n"));
    const std::vector<platform::MountedVolume> mounts = {
        {"/", "/dev/sda", "ext4"},
        {"/mnt/nfs", "srv:/export", "nfs4"},
        {"/mnt/smb", "//srv/share", "cifs"},
        {"/mnt/ssh", "me@host:", "fuse.sshfs"},
        {"/media/stick", "/dev/sdb", "vfat"},
    };
    struct Case {
        const char* folder;
        bool warns;
    };
    // Each of these folders also lies below the local root mount, so the deepest mount that holds
    // a folder has to decide.
    const Case cases[] = {
        {"/home/me/Snapshots", false},
        {"/mnt/nfs/pictures", true},
        {"/mnt/smb", true},
        {"/mnt/ssh/x/y", true},
        {"/media/stick/Snapshots", true},
        {"/media/sticky", false}, // not below the stick's mount point
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSnapshotWarnFolder(QString::fromLatin1(c.folder), mounts, sys.path()), c.warns) << c.folder;
    EXPECT_TRUE(IsSnapshotWarnFolder(QStringLiteral("/x"), {}, sys.path())) << "no mount holds it";
}

TEST(SnapshotSaving, YesInTheWarningWritesNothingAndAStickAddedLaterIsSeen)
{
    Saver s;
    TempHome sys;
    ASSERT_TRUE(writeTestFile(sys.file(QStringLiteral("block/sdc/removable")), "1\n"));
    // The folder lies where a stick is mounted once it is plugged in.
    const QString stick = s.home.file(QStringLiteral("stick"));
    LockOptions<CSnapshotOptions>()->folder = stick + QStringLiteral("/Snapshots");
    // This is a copy, so the saver is built anew to take the other sysfs root. The copied lambdas
    // still point at the same fixture.
    SnapshotServices services = s.saver->Services();
    services.sysfsRoot = sys.path();
    s.saver = std::make_unique<CSnapshotSaver>(services);

    QString path;
    // Only the root mount is known yet, so the file goes to the local disk and takes number 0 in
    // the folder.
    ASSERT_TRUE(s.saver->SaveSnapshotFile(nullptr, &path)); // not plugged in yet: the local disk
    EXPECT_TRUE(s.boxes.empty());

    // The saver stays the same and sees the stick because it asks for the mounts again at each
    // snapshot.
    s.mounts.push_back({stick, QStringLiteral("/dev/sdc"), QStringLiteral("vfat")});
    s.warningAnswer = dialogresult::IDYES;
    // Forgets the first save, so the check below concerns the refused one alone.
    s.written.clear();
    EXPECT_FALSE(s.saver->SaveSnapshotFile(nullptr, &path));
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_EQ(s.boxes[0], CSnapshotSaver::WarningText());
    EXPECT_TRUE(s.boxes[0].contains(QStringLiteral("network or USB drive")));
    EXPECT_TRUE(s.written.empty());
    EXPECT_FALSE(QFile::exists(stick + QStringLiteral("/Snapshots/Snapshot_1.png")));

    s.warningAnswer = dialogresult::IDNO;
    ASSERT_TRUE(s.saver->SaveSnapshotFile(nullptr, &path));
    // The refused try used up no number: 0 was taken by the first save, so this file is 1.
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Snapshot_1.png"));
}

TEST(SnapshotSaving, DoNotShowAgainSilencesTheMessageButNotTheMediaBinTip)
{
    Saver s;
    s.tickDontShowAgain = true;
    ASSERT_TRUE(s.saver->OnSnapshot(nullptr, {}));
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_TRUE(s.boxes[0].startsWith(QStringLiteral("The captured file is saved to:\n\n")));
    // The tick is stored in the options as showMessage 0, and the next snapshot finds it there.
    EXPECT_EQ(LockOptions<CSnapshotOptions>()->showMessage, 0);
    ASSERT_TRUE(s.saver->OnSnapshot(nullptr, {}));
    EXPECT_EQ(s.boxes.size(), 1u);
    ASSERT_EQ(s.tips.size(), 2u);
    EXPECT_EQ(s.tips[1], QStringLiteral("\"Snapshot_1.png\" has been added to My Media."));

    // Without the media bin option nothing is imported and no tip shows.
    LockOptions<CSnapshotOptions>()->addToMediaBin = 0;
    ASSERT_TRUE(s.saver->OnSnapshot(nullptr, {}));
    // Still two after three snapshots: the last one was saved but not imported.
    EXPECT_EQ(s.imported.size(), 2u);
    EXPECT_EQ(s.tips.size(), 2u);
}

// The notice of a saved snapshot tells and asks nothing: the skin's notice
// picture, not the question mark of the program's questions.
TEST(SnapshotSaving, TheSavedNoticeShowsTheNoticePicture)
{
    // Built before the saver and so destroyed after it; the recorded icon addresses point into the
    // skin.
    SkinAtDpi skin;
    Saver s;
    ASSERT_TRUE(s.saver->OnSnapshot(nullptr, {}));
    ASSERT_EQ(s.icons.size(), 1u);
    ASSERT_NE(CSkinResources::MsgInfo(), nullptr);
    ASSERT_NE(CSkinResources::MsgHelp(), nullptr);
    EXPECT_EQ(s.icons[0], &CSkinResources::MsgInfo()->bitmap);
    // This compares the pictures themselves, as two separate resources with the same drawing would
    // pass a check of addresses.
    EXPECT_NE(CSkinResources::MsgInfo()->bitmap, CSkinResources::MsgHelp()->bitmap);
}

TEST(SnapshotSaving, LanguageTextsAreNeverFormats)
{
    Saver s;
    // The cache is shared by the process: it is emptied here so that no earlier text answers, and
    // again below so that this one does not reach later tests.
    platform::IniProfile::clearCache();
    auto lang = std::make_shared<CMultiLanguage>();
    lang->InitLanguageFolder(s.home.file(QStringLiteral("velmora-editor")));
    lang->FinishStartup();
    // The texts mix the marks of printf and of QString::arg. Used as a format, the first would
    // lose its %1 or read arguments that were never given.
    ASSERT_TRUE(writeTestFile(lang->filePath(), "[PlayerToolBar]\n"
                                                "IDS_SNAPSHOT_FRAME_CAPTURED=100% %s %d %1 saved:\n"
                                                "IDS_SNAPSHOT_SAVED_MSG=%s (%d%%) in My Media\n"));
    CMultiLanguage::SetInstance(lang);
    ASSERT_TRUE(s.saver->OnSnapshot(nullptr, {}));
    CMultiLanguage::SetInstance(nullptr);
    platform::IniProfile::clearCache();
    ASSERT_EQ(s.boxes.size(), 1u);
    EXPECT_TRUE(s.boxes[0].startsWith(QStringLiteral("100% %s %d %1 saved:\n\n"))) << s.boxes[0].toStdString();
    ASSERT_EQ(s.tips.size(), 1u);
    // Only the %s is replaced by the file name. The %% keeps both its signs, where printf would
    // leave one.
    EXPECT_EQ(s.tips[0], QStringLiteral("Snapshot_0.png (%d%%) in My Media"));
}

TEST(SnapshotSaving, TheBuiltSoundIsShortStereoAndPlaysOnceOrNotAtAll)
{
    const QString built = QStringLiteral(VELMORA_BIN_DIR) + QStringLiteral("/theme/Sound/snapshot.wav");
    const QByteArray wav = head(built, 44);
    ASSERT_EQ(wav.size(), 44);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    // After the 44 header bytes come 44100 x 22 / 100 = 9702 frames, or 0.22 seconds. At 4 bytes a
    // frame, two 16-bit channels, the file has 38852 bytes.
    EXPECT_EQ(QFileInfo(built).size(), 44 + 44100 * 22 / 100 * 4);

    // Set before the first Play, as SDL chooses its driver when audio starts. The dummy driver
    // needs no sound card.
    qputenv("SDL_AUDIODRIVER", "dummy");
    SnapshotSoundPlayer player;
    EXPECT_TRUE(player.Play(built));
    EXPECT_TRUE(player.Play(built)); // again on the same output
    player.Close();
    TempHome home;
    QFile f(built);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray mono = f.readAll();
    // Bytes 22 and 23 of a WAV header hold the channel count, low byte first, so this one byte
    // turns 2 into 1 and leaves the rest alone.
    mono[22] = 1; // one channel: not the output's format
    ASSERT_TRUE(writeTestFile(home.file(QStringLiteral("mono.wav")), mono));
    EXPECT_FALSE(player.Play(home.file(QStringLiteral("mono.wav"))));
    EXPECT_FALSE(player.Play(home.file(QStringLiteral("missing.wav"))));
}
