// The recorder's option store and its six groups over the settings file.
#include "RecorderTestSupport.h"

#include "platform/SettingsStore.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace recorder;
using RecorderStore = recorder::COptions;

namespace {

// It adds no members of its own: the home folder, the services and the helpers that write and read
// settings come with RecorderFixture. GoogleTest builds a new fixture object for each test, so
// members changed in one test do not carry over to the next.
class RecorderOptions : public ::testing::Test, public RecorderFixture {};

// Keeps a group's holder and its lock together, so a test can reach the group with one arrow. Used
// as a temporary, it holds the lock until the end of that statement; used as a named variable,
// until the end of its block.
template <typename T>
struct Locked {
    // Declared before the lock on purpose: members are destroyed in reverse order, so the lock
    // goes first while this reference still keeps the holder alive.
    OptionsHolderRef holder;
    COptionsGroupLock<T> lock;
    // The holder is copied from h before h is moved into the lock. Members are initialised in the
    // order of their declaration, so swapping the two fields would copy from an h that was already
    // moved from.
    explicit Locked(OptionsHolderRef h) : holder(h), lock(std::move(h)) {}
    // The pointer is the lock's own and is not checked for null here. It must not be kept longer
    // than this object.
    T* operator->() { return lock.Get(); }
};

// With nothing stored, each getter has to give its built-in default. Only the annotation group is
// checked at two DPI values, because its font sizes follow the DPI.
TEST_F(RecorderOptions, EmptyStoreGivesEveryDefault)
{
    struct DpiCase { int dpi; int stampSize; int captionSize; };
    // Sizes scale by dpi / 96 and drop the fraction: at 144 the stamp gives 24 * 1.5 = 36, and the
    // caption gives 21 * 1.5 = 31.5, which becomes 31. Rounding up to 32 would fail here.
    for (const DpiCase& c : {DpiCase{96, 24, 21}, DpiCase{144, 36, 31}}) {
        CDpiHelper::SetDpiForTesting(c.dpi, c.dpi);
        // Each pass makes a new store after the DPI is set, so the second pass cannot see font
        // sizes worked out at 96.
        RecorderStore options(kRecorderSubKey, services());
        Locked<CAnnotationOptions> a(options.GetAnnotationOptions());
        EXPECT_EQ(a->timeStampFont().size, c.stampSize) << c.dpi;
        EXPECT_EQ(a->captionFont().size, c.captionSize) << c.dpi;
        // The font record holds the size as a negative height, -24 at 96 DPI, which in a Windows
        // font record means character height and not cell height.
        EXPECT_EQ(a->GetTimeStampFont().height, -c.stampSize);
        EXPECT_EQ(a->GetCaptionFont().faceNameText(), QStringLiteral("Arial"));
        EXPECT_EQ(a->GetTimeStampFont().weight, 400);
        EXPECT_EQ(a->GetTimeStampFont().outPrecision, 3);
        EXPECT_EQ(a->GetTimeStampFont().clipPrecision, 2);
        EXPECT_EQ(a->GetTimeStampFont().quality, 2);
        EXPECT_EQ(a->GetTimeStampFont().charSet, 1);
        // The getters all run while this table is built. The loop below can then name a failing
        // pair only by its index from 0, so index 1 is the time stamp position; a row put in the
        // middle shifts the later numbers.
        const std::pair<int, int> annotation[] = {
            {a->GetTimeStampAdd(), 0},         {a->GetTimeStampPosition(), 5},   {a->GetTimeStampFontColor(), 0xFFFFFF},
            {a->GetTimeStampBkColor(), 0},     {a->GetTimeStampBkTransparent(), 0}, {a->GetCaptionAdd(), 0},
            {a->GetCaptionPosition(), 5},      {a->GetCaptionFontColor(), 0xFFFFFF}, {a->GetCaptionBkColor(), 0},
            {a->GetCaptionBkTransparent(), 0}, {a->GetCaptionPrompt(), 0},       {a->GetWatermarkAdd(), 0},
            {a->GetWatermarkPosition(), 5},    {a->GetWatermarkOpacity(), 100},
        };
        for (size_t i = 0; i < std::size(annotation); ++i)
            EXPECT_EQ(annotation[i].first, annotation[i].second) << "annotation value " << i;
        QStringList captions;
        a->GetCaptionList(&captions);
        // The list holds one entry and not three: captions that are not stored add no empty rows.
        EXPECT_EQ(captions, QStringList{QStringLiteral("Pixalto Velmora Video Recorder")});
        EXPECT_EQ(a->GetWatermarkPath(), home.file(QStringLiteral("skin/Watermark_Opacity_Demo.png")));
    }
    RecorderStore options(kRecorderSubKey, services());
    Locked<CGeneralOptions> g(options.GetGeneralOptions());
    EXPECT_EQ(g->GetScreensaver(), 1);
    EXPECT_EQ(g->GetPrompt(), 1);
    EXPECT_EQ(g->GetGPUType(), 0);
    EXPECT_EQ(g->GetTempFolder(), volumeRoot() + QStringLiteral("/PixaltoVelmoraVideoRecorderTemp"));
    EXPECT_EQ(g->GetOutputFolder(), home.file(QStringLiteral("Documents/Kerbo Systems/Pixalto Velmora")));
    // No key is held down with the hotkeys by default, so the three switches of each hotkey add up
    // to 0.
    Locked<CHotkeyOptions> h(options.GetHotkeyOptions());
    EXPECT_EQ(h->GetHotkeyStartKey(), QStringLiteral("F9"));
    EXPECT_EQ(h->GetHotkeySaveKey(), QStringLiteral("F10"));
    EXPECT_EQ(h->GetHotkeyStartCtrl() + h->GetHotkeyStartShift() + h->GetHotkeyStartAlt(), 0);
    EXPECT_EQ(h->GetHotkeySaveCtrl() + h->GetHotkeySaveShift() + h->GetHotkeySaveAlt(), 0);
    Locked<CInputOptions> in(options.GetInputOptions());
    const std::pair<int, int> input[] = {{in->GetVideoFrameRateSel(), 2}, {in->GetAudioFormatSel(), 0},
                                         {in->GetAudioPropertySel(), 35}, {in->GetAudioChannel(), 1},
                                         {in->GetAudioBitPerSample(), 16}, {in->GetAudioSamplePerSecond(), 44100}};
    for (size_t i = 0; i < std::size(input); ++i)
        EXPECT_EQ(input[i].first, input[i].second) << "input value " << i;
    Locked<CRecordOptions> r(options.GetRecordOptions());
    const std::pair<int, int> record[] = {{r->GetDimensionSel(), 0}, {r->GetLastSrcX(), 0}, {r->GetLastSrcY(), 0},
                                          {r->GetLastRecordWidth(), 0}, {r->GetLastRecordHeight(), 0},
                                          {r->GetIsFullScreen(), 1}, {r->GetIsSystemAudio(), 1},
                                          {r->GetIsMicrophone(), 1}, {r->GetWndLinkedRegionWnd(), 0}};
    for (size_t i = 0; i < std::size(record); ++i)
        EXPECT_EQ(record[i].first, record[i].second) << "record value " << i;
    Locked<CWebCamOptions> w(options.GetWebCamOptions());
    EXPECT_EQ(w->GetWebCamPosition(), 4);
    EXPECT_EQ(w->GetWebCamSize(), 10);
}

// Odd values placed in the settings must come through loading unchanged, apart from those that
// cannot be used as a number, a caption or a font style.
TEST_F(RecorderOptions, StoredValuesAreReadAsTheyAre)
{
    const QString picture = home.file(QStringLiteral("mark.png"));
    // The file has to exist, or the watermark path would be replaced by the default. Its content
    // is not an image, so loading the path does not depend on the picture being readable.
    writeTestFile(picture, "png");
    // The settings are written before the store is made, so the groups find them when they load.
    store([&](DualRegistryKey& key) {
        // Texts where numbers belong: one character is its code, two or
        // more are too long for a number and give the default.
        key.SetString(RecorderValueName("WebCamPosition"), QStringLiteral("A"));
        key.SetString(RecorderValueName("WebCamSize"), QStringLiteral("AB"));
        key.SetString(RecorderValueName("IsFullScreen"), QString());
        // Out of range values stay until a page shows them.
        key.SetDword(RecorderValueName("VideoFrameRateSel"), 9);
        key.SetDword(RecorderValueName("AudioFormatSel"), 4);
        key.SetDword(RecorderValueName("TimeStampPosition"), 12);
        key.SetDword(RecorderValueName("TimeStampFontStyle"), 7);
        key.SetString(RecorderValueName("CaptionFirst"), QString());
        key.SetString(RecorderValueName("CaptionThird"), QStringLiteral("third"));
        key.SetString(RecorderValueName("WatermarkPath"), picture);
        key.SetString(RecorderValueName("HotkeyStartKey"), QStringLiteral("f9"));
    });
    RecorderStore options(kRecorderSubKey, services());
    Locked<CWebCamOptions> w(options.GetWebCamOptions());
    // The one-character text is read as its character code, 65.
    EXPECT_EQ(w->GetWebCamPosition(), 'A');
    // The two-character text gives the default of 10, the same as when nothing is stored.
    EXPECT_EQ(w->GetWebCamSize(), 10);
    Locked<CRecordOptions> r(options.GetRecordOptions());
    // An empty text counts as the number 0 and not as a missing value, which would have given the
    // default of 1.
    EXPECT_EQ(r->GetIsFullScreen(), 0);
    Locked<CInputOptions> in(options.GetInputOptions());
    EXPECT_EQ(in->GetVideoFrameRateSel(), 9);
    EXPECT_EQ(in->GetAudioFormatSel(), 4);
    Locked<CHotkeyOptions> h(options.GetHotkeyOptions());
    // The key name keeps its lower case; loading does not turn it into the default's spelling.
    EXPECT_EQ(h->GetHotkeyStartKey(), QStringLiteral("f9"));
    Locked<CAnnotationOptions> a(options.GetAnnotationOptions());
    EXPECT_EQ(a->GetTimeStampPosition(), 12);
    // Style 7 matches no weight the record can show, so the record falls back to 400 while the
    // stored 7 is kept beside it.
    EXPECT_EQ(a->GetTimeStampFont().weight, 400);
    QStringList captions;
    a->GetCaptionList(&captions);
    // The empty first caption is replaced by the default text, and the missing second one is left
    // out, so the stored third caption moves up to second place.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Pixalto Velmora Video Recorder"), QStringLiteral("third")}));
    EXPECT_EQ(a->GetWatermarkPath(), picture);

    // Style 7 is written back as it was until a page hands the record back.
    options.SaveAll();
    EXPECT_EQ(stored("TimeStampFontStyle")->dword, 7u);
    // Handing the record back works the style out again from the weight: 400 becomes style 1, and
    // the 7 is lost at the next save.
    a->SetTimeStampFont(a->GetTimeStampFont());
    options.SaveAll();
    EXPECT_EQ(stored("TimeStampFontStyle")->dword, 1u);
    // The size is saved without the sign of the height. The 24 is the default at 96 DPI, so this
    // line relies on that DPI; at 144 it would be 36.
    EXPECT_EQ(stored("TimeStampFontSize")->dword, 24u);
}

TEST_F(RecorderOptions, WatermarkPathNamingNothingGivesTheDefault)
{
    store([&](DualRegistryKey& key) {
        // The file is never created, so the stored path is well formed but names nothing.
        key.SetString(RecorderValueName("WatermarkPath"), home.file(QStringLiteral("gone.png")));
    });
    RecorderStore options(kRecorderSubKey, services());
    Locked<CAnnotationOptions> a(options.GetAnnotationOptions());
    EXPECT_EQ(a->GetWatermarkPath(), a->GetDefaultWatermarkPath());
}

TEST_F(RecorderOptions, FontRecordsRoundTripWithTheirSignAndWholeNames)
{
    // The name has 41 characters, more than a font record can hold.
    const QString longName = QStringLiteral("A Very Long Font Family Name That Goes On");
    store([&](DualRegistryKey& key) {
        key.SetString(RecorderValueName("CaptionFontName"), longName);
        key.SetDword(RecorderValueName("CaptionFontSize"), 30);
    });
    RecorderStore options(kRecorderSubKey, services());
    Locked<CAnnotationOptions> a(options.GetAnnotationOptions());
    FontRecord caption = a->GetCaptionFont();
    // The face name field has room for 31 characters and a terminating null, so the record shows
    // "A Very Long Font Family Name Th".
    EXPECT_EQ(caption.faceNameText(), longName.left(31));
    EXPECT_EQ(caption.height, -30);
    // Handed back twice unchanged: the size and the whole name stay.
    a->SetCaptionFont(caption);
    // The record read back here carries only the 31 characters. The group must take them as the
    // same font, or this round trip would cut the stored name from 41 characters to 31.
    a->SetCaptionFont(a->GetCaptionFont());
    EXPECT_EQ(a->captionFont().size, 30);
    EXPECT_EQ(a->captionFont().name, longName);
    // A new face from the font dialog replaces it.
    caption.setFaceName(QStringLiteral("DejaVu Sans"));
    caption.weight = 700;
    caption.italic = 1;
    caption.height = -18;
    a->SetCaptionFont(caption);
    options.SaveAll();
    EXPECT_EQ(stored("CaptionFontName")->text, QStringLiteral("DejaVu Sans"));
    // Weight 700 is saved as style 2, while italic has a value of its own and does not change the
    // style.
    EXPECT_EQ(stored("CaptionFontStyle")->dword, 2u);
    EXPECT_EQ(stored("CaptionFontItalic")->dword, 1u);
    // The height of -18 is saved as the size 18.
    EXPECT_EQ(stored("CaptionFontSize")->dword, 18u);
}

TEST_F(RecorderOptions, CaptionListKeepsItsFirstThreeAndNeverEmpties)
{
    store([&](DualRegistryKey& key) {
        key.SetString(RecorderValueName("CaptionFirst"), QStringLiteral("A"));
        key.SetString(RecorderValueName("CaptionSecond"), QStringLiteral("B"));
        key.SetString(RecorderValueName("CaptionThird"), QStringLiteral("C"));
    });
    {
        RecorderStore options(kRecorderSubKey, services());
        Locked<CAnnotationOptions> a(options.GetAnnotationOptions());
        QStringList list;
        a->GetCaptionList(&list);
        // A caption already in the list is moved to the front and not added a second time: A, B, C
        // becomes B, A, C.
        list = CAnnotationOptions::WithCaptionFirst(list, QStringLiteral("B"));
        EXPECT_EQ(list, (QStringList{"B", "A", "C"}));
        // A new caption is put in front and nothing is cut off, so the list in memory may hold
        // more than the three that are saved.
        list = CAnnotationOptions::WithCaptionFirst(list, QStringLiteral("D"));
        EXPECT_EQ(list, (QStringList{"D", "B", "A", "C"}));
        a->SetCaptionList(list);
        // An empty list is ignored, so D from the call before is still the current caption.
        a->SetCaptionList({});
        EXPECT_EQ(a->GetCurrentCaption(), QStringLiteral("D"));
        options.SaveAll();
    }
    EXPECT_EQ(stored("CaptionFirst")->text, QStringLiteral("D"));
    EXPECT_EQ(stored("CaptionSecond")->text, QStringLiteral("B"));
    // Of D, B, A, C only the first three have a place in the settings, so C is gone after the
    // save.
    EXPECT_EQ(stored("CaptionThird")->text, QStringLiteral("A"));

    // A list of one writes only the first; the older two come back.
    {
        RecorderStore options(kRecorderSubKey, services());
        Locked<CAnnotationOptions> a(options.GetAnnotationOptions());
        // Only the first stored caption, D, is overwritten. The second and third values keep B and
        // A from the earlier save, and the next load puts them behind "solo".
        a->SetCaptionList({QStringLiteral("solo")});
        options.SaveAll();
    }
    RecorderStore options(kRecorderSubKey, services());
    Locked<CAnnotationOptions> a(options.GetAnnotationOptions());
    QStringList list;
    a->GetCaptionList(&list);
    EXPECT_EQ(list, (QStringList{"solo", "B", "A"}));
}

// A group is made when it is first asked for. Saving writes the groups made so far and leaves the
// settings of the others untouched.
TEST_F(RecorderOptions, OnlyMadeGroupsAreSavedAndRunSwitchesNever)
{
    {
        RecorderStore options(kRecorderSubKey, services());
        Locked<CAnnotationOptions> a(options.GetAnnotationOptions());
        // These three switches count for the current run only: they are set to 1 here and must
        // still be absent from the settings after the save.
        a->SetTimeStampAdd(1);
        a->SetCaptionAdd(1);
        a->SetWatermarkAdd(1);
        Locked<CHotkeyOptions> h(options.GetHotkeyOptions());
        h->SetHotkeySaveKey(QStringLiteral("Print Screen"));
        EXPECT_TRUE(options.IsCreated(RecorderGroup::Hotkey));
        // Asking whether a group exists must not make it, or the web cam values would turn up in
        // the save below.
        EXPECT_FALSE(options.IsCreated(RecorderGroup::WebCam));
        EXPECT_TRUE(options.SaveAll());
    }
    EXPECT_EQ(stored("HotkeySaveKey")->text, QStringLiteral("Print Screen"));
    // This value was never set by the test. It is stored because a save writes its whole group,
    // defaults included.
    EXPECT_TRUE(stored("TimeStampPosition").has_value());
    // The first three names are the run switches of a group that was saved; the other four belong
    // to groups that were never made.
    for (const char* never : {"TimeStampAdd", "CaptionAdd", "WatermarkAdd", "WebCamSize", "VideoFrameRateSel",
                              "IsFullScreen", "TempFolder"})
        EXPECT_FALSE(stored(never).has_value()) << never;
    // The values sit in the product's settings file, in the recorder's group.
    QString group;
    // The call returns the file and fills in the group through the pointer.
    const QString file = platform::settingsFileFor(HKEY_CURRENT_USER, kRecorderSubKey, &group);
    EXPECT_EQ(file, home.file(QStringLiteral("config/Kerbo Systems/Pixalto Velmora.ini")));
    EXPECT_EQ(group, QStringLiteral("Video Recorder"));
    QFile ini(file);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The raw file is searched because the name in it has "ScreenCapture" in front, while the
    // tests use the short name.
    EXPECT_TRUE(ini.readAll().contains("ScreenCaptureHotkeySaveKey"));
}

TEST_F(RecorderOptions, HoldersKeepTheirGroupsAliveOnBothSides)
{
    OptionsHolderRef kept;
    {
        RecorderStore options(kRecorderSubKey, services());
        OptionsHolderRef first = options.GetWebCamOptions();
        // A weak pointer watches the holder without keeping it alive, so it shows whether anyone
        // else still does once the test's own reference is reset.
        std::weak_ptr<COptionsGroupHolder> watch = first;
        first.reset();
        // The store's own reference keeps holder and group.
        ASSERT_FALSE(watch.expired());
        kept = options.GetWebCamOptions();
        // Asking again gives the same holder and not a second one with its own copy of the values.
        EXPECT_EQ(kept.get(), watch.lock().get());
        // The temporary lock ends with this statement. The 33 is never saved, so it can later be
        // read only from the group in memory.
        COptionsGroupLock<CWebCamOptions>(kept)->SetWebCamSize(33);
    }
    // The store is gone; the capture thread's holder still reads its group.
    COptionsGroupLock<CWebCamOptions> webcam(kept);
    // An assertion and not an expectation, so the test stops before the next line would use a null
    // pointer.
    ASSERT_NE(webcam.Get(), nullptr);
    EXPECT_EQ(webcam->GetWebCamSize(), 33);
}

TEST_F(RecorderOptions, RestoringASnapshotUndoesEveryChange)
{
    RecorderStore options(kRecorderSubKey, services());
    // Taking a snapshot makes all six groups, even those nobody has asked for yet, as the loop
    // below checks.
    const CRecorderSnapshot before = options.Snapshot();
    for (int i = 0; i < kRecorderGroupCount; ++i)
        EXPECT_TRUE(options.IsCreated(RecorderGroup(i)));
    // One value in each group is changed. Each lock is a temporary that ends with its statement,
    // so the test holds none of them when Restore runs.
    Locked<CAnnotationOptions>(options.GetAnnotationOptions())->SetCaptionList({QStringLiteral("changed")});
    Locked<CGeneralOptions>(options.GetGeneralOptions())->SetOutputFolder(QStringLiteral("/elsewhere"));
    Locked<CHotkeyOptions>(options.GetHotkeyOptions())->SetHotkeyStartKey(QStringLiteral("None"));
    Locked<CInputOptions>(options.GetInputOptions())->SetVideoFrameRateSel(5);
    Locked<CRecordOptions>(options.GetRecordOptions())->SetIsMicrophone(0);
    Locked<CWebCamOptions>(options.GetWebCamOptions())->SetWebCamPosition(9);
    options.Restore(before);
    EXPECT_EQ(Locked<CAnnotationOptions>(options.GetAnnotationOptions())->GetCurrentCaption(),
              QStringLiteral("Pixalto Velmora Video Recorder"));
    EXPECT_EQ(Locked<CGeneralOptions>(options.GetGeneralOptions())->GetOutputFolder(),
              home.file(QStringLiteral("Documents/Kerbo Systems/Pixalto Velmora")));
    EXPECT_EQ(Locked<CHotkeyOptions>(options.GetHotkeyOptions())->GetHotkeyStartKey(), QStringLiteral("F9"));
    EXPECT_EQ(Locked<CInputOptions>(options.GetInputOptions())->GetVideoFrameRateSel(), 2);
    EXPECT_EQ(Locked<CRecordOptions>(options.GetRecordOptions())->GetIsMicrophone(), 1);
    EXPECT_EQ(Locked<CWebCamOptions>(options.GetWebCamOptions())->GetWebCamPosition(), 4);
}

TEST_F(RecorderOptions, DefaultTempFolderOverFakeVolumes)
{
    // A copy of the services, so replacing the volume list below leaves the fixture's own services
    // as they are.
    RecorderServices s = services();
    // Both folders are real, so folders can be made in them, while free space, drive type and
    // device come only from the made-up volume records.
    const QString a = home.file(QStringLiteral("a")), b = home.file(QStringLiteral("b"));
    QDir().mkpath(a);
    QDir().mkpath(b);
    // A plain file where a volume's root should be: nothing can be made there.
    const QString blocked = home.file(QStringLiteral("blocked"));
    writeTestFile(blocked, "x");
    // After the root, a volume record gives the free space, the read-only flag, the drive type and
    // the device, as the case names below show. Type 3 is the one accepted; 2 is removable and 4
    // is network.
    struct Case { const char* name; std::vector<RecorderVolume> volumes; QString expected; };
    const QString fallback = s.cacheFolder + QStringLiteral("/Kerbo Systems/Pixalto Velmora Video Recorder");
    // Volumes are compared by free space, with ties going to the first, or to the cache folder's
    // volume wherever it stands. Volumes with an empty device are not taken as one disk: 10 and 11
    // without a device pick the second, but with "/dev/sda2" on both they pick the first.
    const Case cases[] = {
        {"one volume", {{a, 10, false, 3, {}}}, a + "/PixaltoVelmoraVideoRecorderTemp"},
        {"equal free space goes to the first", {{a, 10, false, 3, {}}, {b, 10, false, 3, {}}}, a + "/PixaltoVelmoraVideoRecorderTemp"},
        {"most free space", {{a, 10, false, 3, {}}, {b, 11, false, 3, {}}}, b + "/PixaltoVelmoraVideoRecorderTemp"},
        {"read-only, removable, network and unwritable skipped",
         {{a, 99, true, 3, {}}, {b, 99, false, 2, {}}, {b, 99, false, 4, {}}, {blocked, 99, false, 3, {}}}, fallback},
        {"none", {}, fallback},
        // Where only root could make a folder (the file-system root, the
        // boot partition) is no place for a recording's files.
        {"the file-system root", {{"/", 999, false, 3, {}}}, fallback},
        {"system volumes skipped", {{"/", 999, false, 3, {}}, {"/boot/efi", 999, false, 3, {}}, {a, 10, false, 3, {}}},
         a + "/PixaltoVelmoraVideoRecorderTemp"},
        {"the cache folder's volume uses the cache folder", {{home.path(), 999, false, 3, {}}}, fallback},
        // Mount points of one disk read their free space at different
        // moments: they count once, in the place of the first.
        {"one disk's mount points count once, at the first",
         {{a, 10, false, 3, "/dev/sda2"}, {b, 11, false, 3, "/dev/sda2"}}, a + "/PixaltoVelmoraVideoRecorderTemp"},
        {"one disk's mount points read the other way",
         {{a, 11, false, 3, "/dev/sda2"}, {b, 10, false, 3, "/dev/sda2"}}, a + "/PixaltoVelmoraVideoRecorderTemp"},
        {"a disk holding the cache folder keeps it there",
         {{a, 11, false, 3, "/dev/sda2"}, {home.path(), 10, false, 3, "/dev/sda2"}}, fallback},
        {"equal free space keeps the cache folder",
         {{a, 10, false, 3, "/dev/sda2"}, {home.path(), 10, false, 3, "/dev/sda3"}}, fallback},
        {"more free space elsewhere than at the cache folder",
         {{home.path(), 10, false, 3, "/dev/sda3"}, {a, 11, false, 3, "/dev/sda2"}}, a + "/PixaltoVelmoraVideoRecorderTemp"},
        {"an unwritable mount point does not take its disk's place",
         {{blocked, 99, false, 3, "/dev/sda2"}, {b, 10, false, 3, "/dev/sda2"}}, b + "/PixaltoVelmoraVideoRecorderTemp"},
    };
    for (const Case& c : cases) {
        // The case is captured by reference, which holds because the list is asked for only within
        // this pass and is replaced in the next.
        s.listVolumes = [&c] { return c.volumes; };
        // Both sides are turned into standard strings so that a failure prints readable paths.
        EXPECT_EQ(DefaultTempFolder(s).toStdString(), c.expected.toStdString()) << c.name;
        // Finding out whether a volume can be written to must leave no folder behind. The list is
        // empty even when this volume is chosen, so the temp folder itself is not made here
        // either.
        EXPECT_EQ(QDir(a).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList()) << c.name << ": test folder left";
    }
}

TEST_F(RecorderOptions, UnusableFoldersFallBackToTheirDefaults)
{
    const QString blocked = home.file(QStringLiteral("file"));
    writeTestFile(blocked, "x");
    store([&](DualRegistryKey& key) {
        // No folder can be made below a plain file, so this path is unusable whatever rights the
        // user has.
        key.SetString(RecorderValueName("OutputFolder"), blocked + QStringLiteral("/out"));
        // This folder does not exist yet, but it can be made, which is enough to keep the stored
        // path.
        key.SetString(RecorderValueName("TempFolder"), home.file(QStringLiteral("mytemp")));
    });
    RecorderStore options(kRecorderSubKey, services());
    Locked<CGeneralOptions> g(options.GetGeneralOptions());
    EXPECT_EQ(g->GetOutputFolder(), home.file(QStringLiteral("Documents/Kerbo Systems/Pixalto Velmora")));
    // The default that takes over is also created, so the caller gets a folder that is there.
    EXPECT_TRUE(QDir(g->GetOutputFolder()).exists());
    EXPECT_EQ(g->GetTempFolder(), home.file(QStringLiteral("mytemp")));
    // The two folders are judged separately: the unusable output folder does not send the temp
    // folder back to its default.
    EXPECT_TRUE(QDir(home.file(QStringLiteral("mytemp"))).exists());
}

} // namespace

// Every value of the plain groups is written under its own name and read
// back: a value saved under one name and loaded under another would fall
// back to its default here.
TEST_F(RecorderOptions, EveryPlainValueSurvivesASaveAndALoad)
{
    {
        RecorderStore options(kRecorderSubKey, services());
        Locked<CHotkeyOptions> h(options.GetHotkeyOptions());
        // Every value set in this block differs from its default, so a value that is lost on the
        // way shows up as a mismatch.
        h->SetHotkeyStartCtrl(1);
        h->SetHotkeyStartShift(1);
        h->SetHotkeyStartAlt(1);
        h->SetHotkeyStartKey(QStringLiteral("F2"));
        h->SetHotkeySaveCtrl(1);
        h->SetHotkeySaveShift(1);
        h->SetHotkeySaveAlt(1);
        h->SetHotkeySaveKey(QStringLiteral("F3"));
        Locked<CInputOptions> in(options.GetInputOptions());
        in->SetVideoFrameRateSel(4);
        in->SetAudioFormatSel(1);
        in->SetAudioPropertySel(7);
        in->SetAudioChannel(2);
        in->SetAudioBitPerSample(24);
        in->SetAudioSamplePerSecond(48000);
        Locked<CRecordOptions> r(options.GetRecordOptions());
        r->SetDimensionSel(3);
        // The two positions differ from each other, as do width and height, so swapped names would
        // show as well.
        r->SetLastSrcX(11);
        r->SetLastSrcY(12);
        r->SetLastRecordWidth(640);
        r->SetLastRecordHeight(480);
        r->SetIsFullScreen(0);
        r->SetIsSystemAudio(0);
        r->SetIsMicrophone(0);
        r->SetWndLinkedRegionWnd(1);
        Locked<CWebCamOptions> w(options.GetWebCamOptions());
        w->SetWebCamPosition(2);
        w->SetWebCamSize(7);
        Locked<CGeneralOptions> g(options.GetGeneralOptions());
        g->SetScreensaver(0);
        g->SetPrompt(0);
        g->SetGPUType(2);
        // The save runs while this thread still holds the locks on all these groups, so it must
        // not wait for them. If it fails, the test stops here and does not go on to report every
        // value as wrong.
        ASSERT_TRUE(options.SaveAll());
    }
    // The first store and its groups are gone by now, so what is read below can come only from the
    // saved settings.
    RecorderStore options(kRecorderSubKey, services());
    Locked<CHotkeyOptions> h(options.GetHotkeyOptions());
    // Each switch was set to 1, so the sum of 3 needs all of them; one falling back to its default
    // of 0 would give 2.
    EXPECT_EQ(h->GetHotkeyStartCtrl() + h->GetHotkeyStartShift() + h->GetHotkeyStartAlt(), 3);
    EXPECT_EQ(h->GetHotkeySaveCtrl() + h->GetHotkeySaveShift() + h->GetHotkeySaveAlt(), 3);
    EXPECT_EQ(h->GetHotkeyStartKey(), QStringLiteral("F2"));
    EXPECT_EQ(h->GetHotkeySaveKey(), QStringLiteral("F3"));
    Locked<CInputOptions> in(options.GetInputOptions());
    const std::pair<int, int> input[] = {{in->GetVideoFrameRateSel(), 4}, {in->GetAudioFormatSel(), 1},
                                         {in->GetAudioPropertySel(), 7},  {in->GetAudioChannel(), 2},
                                         {in->GetAudioBitPerSample(), 24}, {in->GetAudioSamplePerSecond(), 48000}};
    for (size_t i = 0; i < std::size(input); ++i)
        EXPECT_EQ(input[i].first, input[i].second) << "input value " << i;
    Locked<CRecordOptions> r(options.GetRecordOptions());
    const std::pair<int, int> record[] = {{r->GetDimensionSel(), 3},      {r->GetLastSrcX(), 11},
                                          {r->GetLastSrcY(), 12},         {r->GetLastRecordWidth(), 640},
                                          {r->GetLastRecordHeight(), 480}, {r->GetIsFullScreen(), 0},
                                          {r->GetIsSystemAudio(), 0},     {r->GetIsMicrophone(), 0},
                                          {r->GetWndLinkedRegionWnd(), 1}};
    for (size_t i = 0; i < std::size(record); ++i)
        EXPECT_EQ(record[i].first, record[i].second) << "record value " << i;
    Locked<CWebCamOptions> w(options.GetWebCamOptions());
    EXPECT_EQ(w->GetWebCamPosition(), 2);
    EXPECT_EQ(w->GetWebCamSize(), 7);
    Locked<CGeneralOptions> g(options.GetGeneralOptions());
    EXPECT_EQ(g->GetScreensaver(), 0);
    EXPECT_EQ(g->GetPrompt(), 0);
    EXPECT_EQ(g->GetGPUType(), 2);
}
