/*
 * Checks the timeline's colour table, colour pass and portion mosaic filters from file to screen.
 * The first tests feed small generated .cube and .3dl texts to the table readers, both good and
 * damaged. The next ones drive the filters through JSON of several project generations, comparing
 * settings, times, paths and read results after each load, save or copy. The last model tests lay
 * out a clip in a document fixture, draw a filter's bar into an image and count pixels. Tests that
 * touch table files first create a scratch folder object, which redirects the user data directory
 * for as long as it lives.
 */
#include "ModelFixtures.h"

#include "model/properties/CColorLUTProperty.h"
#include "model/properties/CLUTFileReader.h"
#include "model/properties/CPortionMosaicProperty.h"
#include "model/TimelineSkin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <json/json.h>

namespace {
// Creates the parent folders first because QFile does not, and callers pass nested names such as
// grades/warm.cube. The ASSERT leaves only this helper: the calling test is marked as failed but
// runs on. Truncating lets a test reuse one path for texts of different length without a tail of
// the longer one.
void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// The identity table of size 2 in .cube order (red fastest).
const QByteArray kIdentityCube = "TITLE \"Warm Film\"\n"
                                 "LUT_3D_SIZE 2\n"
                                 "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n"
                                 "0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n1.2 1 1\n";

// Builds a .3dl text whose table edge is given by how many numbers stand on the shaper line: n = 2
// writes "0 64 " and then 2 * 2 * 2 = 8 entries. Only the first entry is not black, so the scaling
// of values can be checked at the very start of the table, whatever the order of the axes. The
// trailing space after the description is deliberate input for the title check.
QByteArray threeDl(int n, const QByteArray& extra = {})
{
    QByteArray text = "# Description: Night Grade \n3DMESH\nMesh 4 12\n";
    for (int i = 0; i < n; ++i)
        text += QByteArray::number(i * 64) + ' ';
    text += '\n' + extra;
    for (int i = 0; i < n * n * n; ++i)
        text += i == 0 ? "4095 0 2048\n" : "0 0 0\n";
    return text;
}

// XDG_DATA_HOME and a scratch folder of the test's own.
struct LutFolders {
    // The body runs after dir has been constructed, so the scratch folder exists when the variable
    // is pointed into it. The old value is saved first for the destructor to put back.
    LutFolders()
    {
        previous = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    }
    // Runs before the members are destroyed, so the variable stops naming the scratch folder
    // before QTemporaryDir removes it.
    ~LutFolders() { qputenv("XDG_DATA_HOME", previous); }
    QString file(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    QByteArray previous;
};

// Takes the id the tests use and passes on an index three lower: 26 becomes 23 and 28 becomes 25,
// the numbers other tests here pass directly. The result is null if the created property is not of
// the filter kind.
std::shared_ptr<CFilterPropertyKind> makeAdvancedFilter(int typeId, CPropertyController* owner = nullptr)
{
    return std::dynamic_pointer_cast<CFilterPropertyKind>(CreateFilterProperty(owner, typeId - 3));
}
std::shared_ptr<CColorLUTProperty> makeLut()
{
    return std::dynamic_pointer_cast<CColorLUTProperty>(makeAdvancedFilter(26));
}
Json::Value parseFilter(const std::string& text)
{
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
}
} // namespace

// The choice rests on the last suffix, without regard to case, so grade.3dl.bak is refused
// although .3dl occurs in it. The Boolean result is true just for Ok, and the out parameter tells
// the reasons apart.
TEST(LutFileReader, ChoosesTheReaderByExtension)
{
    LutFolders f;
    struct Case {
        const char* name;
        LutReadResult result;
    };
    const Case cases[] = {
        {"grade.CUBE", LutReadResult::Ok},  {"grade.cube", LutReadResult::Ok},
        {"Grade.Cube", LutReadResult::Ok},  {"grade.cub", LutReadResult::UnsupportedType},
        {"grade", LutReadResult::UnsupportedType}, {"grade.3dl.bak", LutReadResult::UnsupportedType},
        {"missing.cube", LutReadResult::Unavailable}, {"missing.3dl", LutReadResult::Unavailable},
    };
    for (const Case& c : cases) {
        const QString path = f.file(QString::fromLatin1(c.name));
        // The refused names also get valid .cube text, so a refusal can come only from the name.
        // The two missing names are left unwritten.
        if (c.result != LutReadResult::Unavailable)
            writeText(path, kIdentityCube);
        LutTable table;
        // A marker that shows whether the reader touched the caller's table: an unsupported type
        // has to leave it as it was.
        table.title = QStringLiteral("as passed");
        LutReadResult r = LutReadResult::Ok;
        EXPECT_EQ(CLUTFileReader::Read(path, table, &r), c.result == LutReadResult::Ok) << c.name;
        EXPECT_EQ(r, c.result) << c.name;
        if (c.result == LutReadResult::UnsupportedType) {
            EXPECT_EQ(table.title, QStringLiteral("as passed")) << c.name;
        }
    }
}

TEST(LutFileReader, CubeTables)
{
    LutFolders f;
    const QString path = f.file(QStringLiteral("t.cube"));
    writeText(path, kIdentityCube);
    LutTable table;
    LutReadResult r{};
    CLUTFileReader::ReadCube(path, table, r);
    ASSERT_EQ(r, LutReadResult::Ok);
    EXPECT_EQ(table.title, QStringLiteral("Warm Film"));
    EXPECT_EQ(table.size, (std::array<std::uint32_t, 3>{2, 2, 2}));
    // Blue fastest; the unit domain scales nothing and 1.2 stays 1.2.
    const std::vector<float> expected = {0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 1, 1, 1, 0, 1.2f, 1, 1};
    // The file runs red fastest and the table blue fastest, so entries change places. The second
    // line of the file, 1 0 0, becomes entry 4 (floats 12 to 14), and the fifth, 0 0 1, becomes
    // entry 1 (floats 3 to 5).
    EXPECT_EQ(table.data, expected);

    struct Bad {
        const char* what;
        QByteArray text;
        LutReadResult result;
    };
    // Each text is wrong in one way. The negative case still has all eight entries (one plus
    // seven) and so does the domain case, so neither can be refused for its count. The size of 200
    // would need 8,000,000 entries where the file has one.
    const Bad bad[] = {
        {"no size line", "TITLE \"Keep\"\n0 0 0\n", LutReadResult::BadFormat},
        {"negative value", "LUT_3D_SIZE 2\n-0.01 0 0\n" + QByteArray("0 0 0\n").repeated(7), LutReadResult::BadFormat},
        {"another domain", "LUT_3D_SIZE 2\nDOMAIN_MAX 2 2 2\n" + QByteArray("0 0 0\n").repeated(8), LutReadResult::BadFormat},
        {"data ends early", "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n", LutReadResult::BadFormat},
        {"no data line", "LUT_3D_SIZE 2\n", LutReadResult::BadFormat},
        {"empty file", "", LutReadResult::Unavailable},
        // A header that claims more entries than the file can hold is
        // refused before anything is reserved.
        {"lying size", "LUT_3D_SIZE 200\n0 0 0\n", LutReadResult::BadFormat},
        {"size past the bound", "LUT_3D_SIZE 100000\n0 0 0\n", LutReadResult::BadFormat},
    };
    for (const Bad& b : bad) {
        writeText(path, b.text);
        LutTable t;
        LutReadResult got{};
        CLUTFileReader::ReadCube(path, t, got);
        EXPECT_EQ(got, b.result) << b.what;
        // A refused file leaves nothing behind, not even the parts read before the error: the
        // first case has a title line, yet the title stays empty.
        EXPECT_TRUE(t.data.empty()) << b.what;
        EXPECT_TRUE(t.title.isEmpty()) << b.what;
        EXPECT_EQ(t.size[0], 0u) << b.what;
    }
}

TEST(LutFileReader, ThreeDlTables)
{
    LutFolders f;
    const QString path = f.file(QStringLiteral("t.3dl"));
    writeText(path, threeDl(3));
    LutTable table;
    LutReadResult r{};
    CLUTFileReader::Read3dl(path, table, r);
    ASSERT_EQ(r, LutReadResult::Ok);
    // The title comes from the description comment, with the space at its end trimmed.
    EXPECT_EQ(table.title, QStringLiteral("Night Grade"));
    EXPECT_EQ(table.size[2], 3u);
    // Three shaper values mean 27 entries of three floats, 81 in all.
    ASSERT_EQ(table.data.size(), 81u);
    // Integers are scaled by 4095: 4095 gives 1.0 and 2048 gives 2048 / 4095 = 0.5001221. Dividing
    // by 4096 would give 0.5 and miss the tolerance below.
    EXPECT_FLOAT_EQ(table.data[0], 1.0f);
    EXPECT_FLOAT_EQ(table.data[1], 0.0f);
    EXPECT_NEAR(table.data[2], 0.5001221f, 1e-6);

    // Blank lines and comments between data lines are not entries.
    QByteArray spaced = threeDl(2);
    // This alters all seven black entries, yet the count must still come out as 8 * 3 = 24 floats.
    spaced.replace("0 0 0\n", "0 0 0\n\n# note\n");
    writeText(path, spaced);
    LutTable t2;
    CLUTFileReader::Read3dl(path, t2, r);
    EXPECT_EQ(r, LutReadResult::Ok);
    EXPECT_EQ(t2.data.size(), 24u);

    struct Case {
        const char* what;
        QByteArray text;
        LutReadResult result;
        size_t values;
    };
    // One value more than 512, the largest table edge that the damaged-file test below accepts.
    QByteArray shaper513;
    for (int i = 0; i < 513; ++i)
        shaper513 += "1 ";
    const Case cases[] = {
        {"empty", "", LutReadResult::BadFormat, 0},
        {"only comments and mesh", "# a\n3DMESH\nMesh 4 12\n", LutReadResult::BadFormat, 0},
        {"two numbers", "0 64\n0 0 0\n12 34\n", LutReadResult::BadFormat, 0},
        {"513 shaper values", shaper513 + "\n", LutReadResult::BadFormat, 0},
        {"ends early", "0 64 128\n0 0 0\n", LutReadResult::BadFormat, 0},
    };
    for (const Case& c : cases) {
        writeText(path, c.text);
        LutTable t;
        LutReadResult got{};
        CLUTFileReader::Read3dl(path, t, got);
        EXPECT_EQ(got, c.result) << c.what;
        EXPECT_EQ(t.data.size(), c.values) << c.what;
    }
}

TEST(ColorLUTFilter, ReadsItsTableFromThePathAndWritesOnlyThePath)
{
    LutFolders f;
    const QString path = f.file(QStringLiteral("grades/warm.cube"));
    writeText(path, kIdentityCube);
    auto lut = makeLut();
    ASSERT_TRUE(lut);
    Json::Value in;
    in["begintimestamp"] = 1.0;
    in["endtimestamp"] = 3.0;
    in["lutfile"] = path.toStdString();
    lut->ReadJson(in);
    ASSERT_EQ(lut->GetLastReadResult(), LutReadResult::Ok);
    EXPECT_EQ(lut->LutSettings()->GetTable()->data.size(), 24u);
    EXPECT_EQ(lut->LutSettings()->GetPath(), path);
    // Loading also brings the committed settings up to the current ones, so a freshly read filter
    // does not look edited.
    EXPECT_TRUE(lut->committedSettings->IsEqual(lut->settings.get()));

    Json::Value out;
    lut->WriteJson(out);
    EXPECT_EQ(out["lutfile"].asString(), path.toStdString());
    EXPECT_FALSE(out.isMember("title"));
    EXPECT_EQ(out.getMemberNames().size(), in.getMemberNames().size() + 2); // plus the two dock keys

    // A copy holds the whole table; it is an equal value of its own.
    auto copy = makeLut();
    copy->CopyFrom(*lut);
    ASSERT_TRUE(copy->LutSettings());
    // The settings must be two objects with equal content. If the copy shared the pointer, editing
    // one filter would change the other.
    EXPECT_NE(copy->settings, lut->settings);
    EXPECT_TRUE(copy->settings->IsEqual(lut->settings.get()));
    EXPECT_EQ(copy->LutSettings()->GetTable()->title, QStringLiteral("Warm Film"));
    EXPECT_TRUE(copy->committedSettings->IsEqual(copy->settings.get()));

    // Generation 3 had no colour LUT: nothing at all is read.
    auto v3 = makeLut();
    // Times that differ from those in the JSON show whether anything was read: 30 taken as in
    // generation 4 would turn the begin into 1.
    v3->SetTimes(4, 5);
    v3->ReadJsonV3(parseFilter(R"({"begintimestamp":30,"entimestamp":60,"lutfile":"x.cube"})"));
    EXPECT_DOUBLE_EQ(v3->GetBeginTime(), 4);
    EXPECT_TRUE(v3->LutSettings()->GetPath().isEmpty());
}

// Two clips name the same absent file, so the collected list has to merge them into one entry. The
// path must survive a load and save, so that the project finds its table again once the folder is
// back.
TEST(ColorLUTFilter, AMissingFileKeepsItsPathAndIsReportedOnce)
{
    LutFolders f;
    const QString gone = f.file(QStringLiteral("unmounted/warm.cube"));
    DocumentFixture fx;
    auto clip = AddClip(fx.doc, fx.track, 0, 10);
    auto clip2 = AddClip(fx.doc, fx.track, 10, 20);
    for (const auto& c : {clip, clip2}) {
        auto lut = std::dynamic_pointer_cast<CColorLUTProperty>(CreateFilterProperty(c->GetController(), 23));
        Json::Value in;
        in["begintimestamp"] = c->GetBeginTime();
        in["endtimestamp"] = c->GetEndTime();
        in["lutfile"] = gone.toStdString();
        lut->ReadJson(in);
        EXPECT_EQ(lut->GetLastReadResult(), LutReadResult::Unavailable);
        // After a failed read there is still a table object to ask, with size zero and not a null
        // pointer.
        EXPECT_EQ(lut->LutSettings()->GetTable()->size[0], 0u);
        Json::Value out;
        lut->WriteJson(out);
        EXPECT_EQ(out["lutfile"].asString(), gone.toStdString()); // not "" as the old reader left it
        c->GetController()->AddLayerProperty(lut);
    }
    // An empty path or an unknown type is no missing file.
    auto other = std::dynamic_pointer_cast<CColorLUTProperty>(CreateFilterProperty(clip->GetController(), 23));
    other->ReadJson(parseFilter(R"({"begintimestamp":0,"endtimestamp":1})"));
    // Without the key the path is empty and has no suffix, so the result is UnsupportedType and
    // not Unavailable.
    EXPECT_EQ(other->GetLastReadResult(), LutReadResult::UnsupportedType);
    EXPECT_EQ(CollectMissingLutFiles(*fx.doc), QStringList{gone});
}

TEST(ColorLUTFilter, GenerationFourPathsMoveFromTheOlderFolder)
{
    LutFolders f;
    // Asked for after the scratch folder object exists, since the data directory is redirected by
    // then and the file written next should not land in the user's own folder.
    const QString ours = CColorLUTProperty::LutFolder() + QStringLiteral("/warm.cube");
    writeText(ours, kIdentityCube);
    const QString elsewhere = f.file(QStringLiteral("mine/warm.cube"));
    writeText(elsewhere, kIdentityCube);
    struct Case {
        QString stored;
        QString pathAfter;
        LutReadResult result;
    };
    // The stored paths differ in separators and letter case, yet both have to be recognised by
    // their folder names and mapped to the same file name in the current folder.
    const QString oldWin = QStringLiteral("C:\\Users\\ann\\AppData\\Local\\Kerbo Systems\\Pixalto Montaro\\40\\LUTs\\warm.cube");
    const QString oldMixed = QStringLiteral("/home/ann/.local/share/KERBO SYSTEMS/pixalto montaro/40/luts/warm.cube");
    const QString oldMissing = QStringLiteral("D:\\x\\Kerbo Systems\\Pixalto Montaro\\40\\LUTs\\cold.cube");
    const Case cases[] = {
        {oldWin, ours, LutReadResult::Ok},
        {oldMixed, ours, LutReadResult::Ok},
        {elsewhere, elsewhere, LutReadResult::Ok},
        // Not found in our folder either: the project keeps what it said.
        {oldMissing, oldMissing, LutReadResult::Unavailable},
    };
    for (const Case& c : cases) {
        auto lut = makeLut();
        Json::Value in;
        in["begintimestamp"] = 30;
        in["entimestamp"] = 60;
        in["lutfile"] = c.stored.toStdString();
        lut->ReadJsonV4(in);
        // Generation 4 counts time in thirtieths of a second, so 30 reads as 1.0. Its end key is
        // spelled entimestamp, and the JSON here must keep that spelling.
        EXPECT_DOUBLE_EQ(lut->GetBeginTime(), 1.0);
        EXPECT_EQ(lut->GetLastReadResult(), c.result) << c.stored.toStdString();
        EXPECT_EQ(lut->LutSettings()->GetPath(), c.pathAfter) << c.stored.toStdString();
    }
    // Generation 5 never moves a path.
    auto v5 = makeLut();
    Json::Value in;
    in["lutfile"] = oldWin.toStdString();
    v5->ReadJson(in);
    // The table does exist in the current folder at this point, so an unchanged path shows that
    // ReadJson does not look there.
    EXPECT_EQ(v5->LutSettings()->GetPath(), oldWin);
    // A generation-4 entry without a path does not try to read.
    auto empty = makeLut();
    empty->ReadJsonV4(parseFilter(R"({"begintimestamp":30,"entimestamp":60})"));
    // The result stays Ok because no read took place. ReadJson without a path ends in
    // UnsupportedType instead.
    EXPECT_EQ(empty->GetLastReadResult(), LutReadResult::Ok);
    EXPECT_TRUE(empty->committedSettings->IsEqual(empty->settings.get()));
}

TEST(AdvancedFilters, ColorPassAndPortionMosaicKeys)
{
    auto pass = makeAdvancedFilter(32);
    ASSERT_TRUE(dynamic_cast<CColorPassProperty*>(pass.get()));
    // A nonzero invert such as 3 is reduced to 1, and a missing key gives 0.
    for (const auto& [text, invert] : {std::pair{R"({"invert":3})", 1}, std::pair{R"({"red":1})", 0}}) {
        auto p = makeAdvancedFilter(32);
        p->ReadJson(parseFilter(text));
        EXPECT_EQ(p->KindSettings()->GetInt("invert"), invert) << text;
    }
    pass->SetTimes(4, 5);
    pass->ReadJsonV4(parseFilter(R"({"begintimestamp":30,"entimestamp":60,"red":1})"));
    // The begin stays at 4 and does not become 30 / 30 = 1, and red is 255 in spite of the 1 in
    // the text.
    EXPECT_DOUBLE_EQ(pass->GetBeginTime(), 4);
    EXPECT_EQ(pass->KindSettings()->GetInt("red"), 255);

    auto mosaic = std::dynamic_pointer_cast<CPortionMosaicProperty>(makeAdvancedFilter(28));
    ASSERT_TRUE(mosaic);
    EXPECT_TRUE(mosaic->GetDisplayName().isEmpty());
    EXPECT_EQ(mosaic->takesRenderScale, 1);
    mosaic->renderScale = 0.5f;
    Json::Value out;
    mosaic->WriteJson(out);
    // This is the float nearest 0.45 widened to double. The exact comparison holds only while the
    // value is kept as a float and written without rounding.
    EXPECT_EQ(out["left"].asDouble(), 0.44999998807907104);
    EXPECT_FALSE(out.isMember("renderscale"));
    auto copy = std::dynamic_pointer_cast<CPortionMosaicProperty>(makeAdvancedFilter(28));
    copy->renderScale = 2.0f;
    // The render scale belongs to the single object: it is neither saved nor copied, so the copy
    // keeps its 2.0 while the settings become equal.
    copy->CopyFrom(*mosaic);
    EXPECT_EQ(copy->renderScale, 2.0f);
    EXPECT_TRUE(copy->settings->IsEqual(mosaic->settings.get()));
    // Generation 4 holds it with the old time keys.
    auto v4 = makeAdvancedFilter(28);
    v4->ReadJsonV4(parseFilter(R"({"begintimestamp":30,"entimestamp":60,"degree":7})"));
    EXPECT_DOUBLE_EQ(v4->GetEndTime(), 2.0);
    EXPECT_EQ(v4->KindSettings()->GetInt("degree"), 7);
}

// Unselected bars fall into two colour groups, while selection gives one colour for all. Type 28
// reports the plain filter colour here, although its own drawing fills the bar differently, as the
// next test shows.
TEST(AdvancedFilters, BarColours)
{
    const TimelineSkin& skin = TimelineSkin::Of(nullptr);
    struct Case {
        int typeId;
        QColor color;
    };
    const Case cases[] = {{26, skin.advancedFilterBar}, {32, skin.advancedFilterBar}, {27, skin.advancedFilterBar},
                          {28, skin.filterBar}, {9, skin.filterBar}};
    for (const Case& c : cases) {
        auto p = makeAdvancedFilter(c.typeId);
        EXPECT_EQ(p->GetBarColor(), c.color) << c.typeId;
        p->Select(1);
        EXPECT_EQ(p->GetBarColor(), skin.filterBarSelected) << c.typeId;
    }
}

TEST(AdvancedFilters, PortionMosaicBarShowsGripsFromSixteenPixels)
{
    DocumentFixture fx;
    auto clip = AddClip(fx.doc, fx.track, 0, 5);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/test-artifacts/model");
    QDir().mkpath(folder);
    struct Case {
        int width; // the bar spans one second
        bool selected;
        bool grips;
    };
    const Case cases[] = {{15, false, false}, {16, false, true}, {100, false, true}, {100, true, true}};
    for (const Case& c : cases) {
        // The mosaic lasts from second 1 to second 2, so this scale is also the bar's width in
        // pixels.
        fx.viewer.pixelsPerSecond = c.width;
        auto mosaic = std::dynamic_pointer_cast<CPortionMosaicProperty>(
            CPropertyController::CreateProperty(clip->GetController(), 3, 25));
        ASSERT_TRUE(mosaic);
        mosaic->SetTimes(1, 2);
        clip->GetController()->AddLayerProperty(mosaic);
        // The property rows have to be shown and the document laid out before drawing, because the
        // bar's rectangle comes from that layout.
        clip->ShowPropertyRows(1);
        fx.doc->Layout(fx.viewer.client);
        mosaic->Select(c.selected ? 1 : 0);
        QImage image(1000, 500, QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            // The inner block ends the painter before the image's pixels are read.
            QPainter dc(&image);
            EXPECT_TRUE(mosaic->Draw(dc, QPoint(0, 0)));
        }
        const TRect bar = mosaic->GetViewRect();
        EXPECT_EQ(bar.Width(), c.width);
        const TimelineSkin& skin = TimelineSkin::Of(clip.get());
        // Draw uses the advanced colour for the unselected mosaic, not the one GetBarColor returns
        // for this type.
        const QColor fill = c.selected ? skin.filterBarSelected : skin.advancedFilterBar;
        const QColor line = c.selected ? ColorFromColorRef(0x4C4339) : QColor(Qt::white);
        int lineColumns = 0, fillPixels = 0;
        for (int x = bar.left; x < bar.right; ++x) {
            const QColor px = image.pixelColor(x, (bar.top + bar.bottom) / 2);
            lineColumns += px == line;
            fillPixels += px == fill;
        }
        // At sixteen pixels the two grips' lines fall on the same columns.
        EXPECT_EQ(lineColumns, !c.grips ? 0 : c.width < 20 ? 3 : 6) << c.width;
        EXPECT_GT(fillPixels, 0) << c.width;
        if (c.grips) {
            // Left grip at +6, +8, +10 from the left edge.
            for (int dx : {6, 8, 10})
                EXPECT_EQ(image.pixelColor(bar.left + dx, (bar.top + bar.bottom) / 2), line) << dx;
        }
        image.copy(bar.Inflated(4, 4).ToQRect())
            .save(folder + QStringLiteral("/portion-mosaic-%1%2.png").arg(c.width).arg(c.selected ? "-selected" : ""));
        // Taken off again so that the next case lays out the clip with one mosaic and not with
        // several over the same second.
        clip->GetController()->RemoveLayerProperty(mosaic);
    }
}

TEST(LutFileReader, DamagedFilesNeverGiveAHalfTable)
{
    // Every byte of the two small tables, each replaced in turn by a few
    // telling values: the reader either gives a whole table or none.
    LutFolders f;
    struct Source {
        const char* name;
        QByteArray text;
    };
    const Source sources[] = {{"m.cube", kIdentityCube}, {"m.3dl", threeDl(2)}};
    // A newline splits a line, a minus makes a value negative, a 9 changes a number and a quote
    // disturbs the title. With 9 in place of the size 2, the .cube header claims 729 entries while
    // eight follow.
    const char replacements[] = {'\n', '-', '9', '"'};
    for (const Source& s : sources) {
        for (qsizetype i = 0; i < s.text.size(); ++i) {
            for (char r : replacements) {
                QByteArray damaged = s.text;
                damaged[i] = r;
                // A new file each time: truncating one is slow on some disks.
                const QString path = f.file(QStringLiteral("%1-%2-%3").arg(i).arg(int(r)).arg(QString::fromLatin1(s.name)));
                // The name ends in the source's name, so Read picks the matching reader. It holds
                // the replacement as a number, 10 for the newline, which keeps control characters
                // and quotes out of file names.
                writeText(path, damaged);
                LutTable t;
                LutReadResult got{};
                CLUTFileReader::Read(path, t, &got);
                // Widened to 64 bits so that the product below cannot wrap: in 32 bits an edge of
                // 2048 cubed would give 0 and match an empty table.
                const std::uint64_t n = t.size[0];
                // Damage may still leave a valid file, for instance a changed letter in the title,
                // so Ok is allowed as long as the data fills the whole cube.
                if (got == LutReadResult::Ok) {
                    EXPECT_EQ(t.data.size(), 3 * n * n * n) << s.name << " byte " << i;
                    EXPECT_LE(n, 512u);
                } else {
                    EXPECT_TRUE(t.data.empty()) << s.name << " byte " << i;
                    EXPECT_EQ(n, 0u);
                }
            }
        }
    }
}
