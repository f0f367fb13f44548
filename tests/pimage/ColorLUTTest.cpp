/*
 * Checks how .cube and .3dl text becomes a table of floats, and how colour lookup settings use,
 * store and restore such a table. The tests build small files as text, write them to a temporary
 * folder and read them back through CLUTFileReader or the settings' LoadFile. Good files are
 * checked by value and order, bad ones by result code, by reason text and by emptied outputs. The
 * settings tests go on to the effect and its table bitmap, where an unusable table gives way to an
 * identity, and to the XML form.
 */
#include "ImageTestSupport.h"
#include "gfx/Pixels.h"
#include "pimage/AdjustmentLayerKinds.h"
#include "pimage/CLUTFileReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pimage;

namespace {

// Each test gets its own fixture and so its own folder, which QTemporaryDir deletes at the end.
// Paths from write are good only within that test.
class LUTFiles : public DIBTest {
protected:
    QString write(const QString& name, const QByteArray& text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a string. The file is closed when f goes out of scope, so its text
        // is on disk before the caller reads the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    QTemporaryDir dir;
};

// A 2-point cube: the file runs red fastest; entry k gives (k, 10 + k, 20 + k) / 100.
QByteArray cube2(const char* extra = "")
{
    // The first line ends in CR LF and the others in LF, so a reader has to cope with both in one
    // file. The title has quotes inside its quotes on purpose.
    QByteArray t = "# made by the test\r\nTITLE \"Two \"point\" table\"\nLUT_3D_SIZE 2\nDOMAIN_MIN 0 0 0\n";
    t += extra;
    for (int k = 0; k < 8; ++k)
        t += QByteArray::number(k / 100.0, 'f', 2) + " " + QByteArray::number((10 + k) / 100.0, 'f', 2) + " "
            + QByteArray::number((20 + k) / 100.0, 'f', 2) + "\n";
    return t;
}

TEST_F(LUTFiles, CubeIsReorderedBlueFastest)
{
    std::vector<float> table;
    std::uint32_t size[3];
    QString title;
    LutReadResult r;
    // The upper-case extension checks that the file type is recognised whatever its case.
    ASSERT_TRUE(CLUTFileReader::LoadLUTFile(write("a.CUBE", cube2()), &table, size, &title, &r));
    EXPECT_EQ(r, LutReadResult::Ok);
    EXPECT_EQ(size[0], 2u);
    EXPECT_EQ(size[2], 2u);
    EXPECT_EQ(title, u" table") << "between the last two quotes, not trimmed";
    ASSERT_EQ(table.size(), 24u);
    // Table entry (r, g, b) = file triple r + 2 g + 4 b.
    for (int rr = 0; rr < 2; ++rr)
        for (int g = 0; g < 2; ++g)
            for (int b = 0; b < 2; ++b) {
                // For r = 1, g = 0, b = 0 the file triple is k = 1, while the table index is i =
                // ((1 * 2 + 0) * 2 + 0) * 3 = 12. The second triple of the file therefore lands in
                // floats 12 to 14.
                const int k = rr + 2 * g + 4 * b, i = ((rr * 2 + g) * 2 + b) * 3;
                EXPECT_FLOAT_EQ(table[std::size_t(i)], k / 100.0f);
                EXPECT_FLOAT_EQ(table[std::size_t(i) + 2], (20 + k) / 100.0f);
            }
}

TEST_F(LUTFiles, ThreeDlTakesTheShaperCountAndTwelveBitValues)
{
    // The two numbers in "0 4095" are the shaper points, and their count gives the grid size 2.
    // The spaces after the description must not end up in the title.
    QByteArray t = "# Description: My look  \n3DMESH\nMesh 1 12\n0 4095\n";
    for (int k = 0; k < 8; ++k)
        t += QByteArray::number(k * 100) + " " + QByteArray::number(4095) + " 0\n";
    t += "trailing lines are not read\n";
    std::vector<float> table;
    std::uint32_t size[3];
    QString title;
    ASSERT_TRUE(CLUTFileReader::LoadLUTFile(write("b.3dl", t), &table, size, &title));
    EXPECT_EQ(title, u"My look");
    EXPECT_EQ(size[1], 2u);
    ASSERT_EQ(table.size(), 24u);
    // Float 9 starts triple 3, and the file's triple 3 has red 300. So a .3dl keeps its order; the
    // reordering done for .cube would have put triple 6, with 600, here.
    EXPECT_FLOAT_EQ(table[9], float(300 / 4095.0));
    EXPECT_FLOAT_EQ(table[10], 1.0f);
}

TEST_F(LUTFiles, DamagedFilesGiveNoTable)
{
    struct Bad {
        const char* name;
        QByteArray text;
        LutReadResult result;
    };
    QByteArray negative = cube2();
    // This text occurs only in entry 3, so one value turns negative and the rest of the file stays
    // good.
    negative.replace("0.03 0.13", "-0.03 0.13");
    QByteArray shortData = cube2();
    // A data line such as "0.00 0.10 0.20" takes 15 bytes with its line end, so exactly the last
    // triple goes and 7 of 8 remain.
    shortData.chop(15);
    QByteArray huge = "LUT_3D_SIZE 300\n0 0 0\n";
    QByteArray manyShaper = "#\n";
    for (int i = 0; i < 513; ++i)
        manyShaper += "1 ";
    // An empty .cube counts as Unavailable, not as BadFormat, unlike the empty .3dl in
    // FormatErrorsSayWhy. The .lut file holds good cube text, so it is refused for its extension
    // alone.
    const Bad cases[] = {
        {"nosize.cube", "TITLE \"x\"\n0 0 0\n", LutReadResult::BadFormat},
        {"short.cube", shortData, LutReadResult::BadFormat},
        {"negative.cube", negative, LutReadResult::BadFormat},
        {"huge.cube", huge, LutReadResult::BadFormat},
        {"nodata.cube", "LUT_3D_SIZE 2\n", LutReadResult::BadFormat},
        {"empty.cube", "", LutReadResult::Unavailable},
        {"many.3dl", manyShaper, LutReadResult::BadFormat},
        {"short.3dl", "0 4095\n1 2 3\n", LutReadResult::BadFormat},
        {"table.lut", cube2(), LutReadResult::UnsupportedType},
    };
    for (const Bad& c : cases) {
        // The outputs start with junk, so the checks below can tell cleared values from untouched
        // ones.
        std::vector<float> table = {1, 2, 3};
        std::uint32_t size[3] = {7, 7, 7};
        QString title = QStringLiteral("kept");
        LutReadResult r = LutReadResult::Ok;
        EXPECT_FALSE(CLUTFileReader::LoadLUTFile(write(c.name, c.text), &table, size, &title, &r)) << c.name;
        EXPECT_EQ(r, c.result) << c.name;
        // For an unsupported type the test leaves open whether the outputs are cleared, so callers
        // should not count on either.
        if (c.result != LutReadResult::UnsupportedType) {
            EXPECT_TRUE(table.empty()) << c.name;
            EXPECT_EQ(size[0], 0u) << c.name;
            EXPECT_TRUE(title.isEmpty()) << c.name;
        }
    }
    std::vector<float> table;
    std::uint32_t size[3];
    QString title;
    LutReadResult r;
    EXPECT_FALSE(CLUTFileReader::LoadLUTFile(dir.filePath("missing.cube"), &table, size, &title, &r));
    EXPECT_EQ(r, LutReadResult::Unavailable);
}

TEST_F(LUTFiles, SettingsBuildTheTableOrTheIdentity)
{
    CAdjustmentLayerColorLUTSettings s;
    EXPECT_EQ(s.GetSettingsKind(), 40);
    auto wrapper = CreateDirect2DDeviceContext();
    auto chain = s.GetAdjustmentEffect(wrapper, nullptr);
    ASSERT_TRUE(chain && chain->entries.size() == 1);
    auto entry = std::dynamic_pointer_cast<CColorLUTAdjustmentLayerEffect>(chain->entries[0]);
    ASSERT_TRUE(entry && entry->table);
    // 16 * 32 = 512 texels, one for each of the 8 * 8 * 8 entries. The values 2 and 4 read next
    // agree with 16 / 8 and 32 / 8.
    EXPECT_EQ(entry->table->GetPixelSize(), (gfx::SizeU{16, 32})) << "the identity of 8";
    float dims[2];
    // The last argument is the size in bytes, two floats of 4.
    entry->effect->GetValue(0, dims, 8);
    EXPECT_EQ(dims[0], 2.0f);
    EXPECT_EQ(dims[1], 4.0f);
    // Input 1 holds the table, which leaves input 0 for the picture set further down.
    EXPECT_EQ(entry->effect->GetInputBitmap(1), entry->table);

    ASSERT_TRUE(s.LoadFile(write("c.cube", cube2())));
    EXPECT_EQ(s.Extents00, 2);
    EXPECT_EQ(s.FilePath, dir.filePath("c.cube"));
    // The chain is asked for again because the first one was built before the load. The new bitmap
    // has 2 * 4 = 8 texels for the 2 * 2 * 2 entries.
    chain = s.GetAdjustmentEffect(wrapper, nullptr);
    entry = std::dynamic_pointer_cast<CColorLUTAdjustmentLayerEffect>(chain->entries[0]);
    EXPECT_EQ(entry->table->GetPixelSize(), (gfx::SizeU{2, 4}));
    // Black maps to the first entry of the table.
    gfx::BitmapPtr black = gfx::Bitmap::Create(gfx::SizeU{2, 2}, gfx::DxgiFormat::B8G8R8A8_UNorm,
                                               gfx::AlphaMode::Premultiplied, 0);
    // Alpha is 1, so premultiplied and straight colours are the same and the expected bytes need
    // no scaling.
    const gfx::F4 px[2] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
    gfx::storeRow(*black, 0, 0, 2, px);
    gfx::storeRow(*black, 1, 0, 2, px);
    entry->effect->SetInput(0, black);
    gfx::BitmapPtr out = entry->effect->Evaluate().bitmap;
    ASSERT_TRUE(out);
    // Bytes run blue, green, red, alpha. The first entry is (0, 0.10, 0.20), which gives green
    // 0.10 * 255 = 25.5 and blue 0.20 * 255 = 51; the tolerance of 1 covers rounding.
    EXPECT_NEAR(out->row(0)[1], 26, 1) << "green 0.10";
    EXPECT_NEAR(out->row(0)[0], 51, 1) << "blue 0.20";
    // A failed load keeps the object.
    EXPECT_FALSE(s.LoadFile(dir.filePath("missing.cube")));
    // LoadLUTFile empties its outputs when it fails, yet the settings must still hold the size
    // from the earlier load.
    EXPECT_EQ(s.Extents00, 2);
}

TEST(ColorLUTSettings, XmlFormsAndDamagedTables)
{
    CAdjustmentLayerColorLUTSettings s;
    s.Extents00 = s.Extents01 = s.Extents02 = 2;
    // 2 * 2 * 2 entries of 3 floats make 24. The one value that is not zero lets the round trip
    // show that Data really was carried over.
    s.Data.assign(24, 0.0f);
    s.Data[5] = 0.5f;
    s.Title = QStringLiteral("T");
    auto root = std::make_unique<XmlElement>(QStringLiteral("root"));
    XmlElement* e = s.WriteXml(root.get());
    ASSERT_TRUE(e);
    // All 24 floats go into a single child of Data, not one child each.
    EXPECT_EQ(e->ChildByName(QStringLiteral("Data"))->children().size(), 1u);
    CAdjustmentLayerColorLUTSettings back;
    ASSERT_TRUE(back.ReadXml(e));
    EXPECT_TRUE(back.IsEqual(&s));
    EXPECT_EQ(back.Title, u"T");
    back.Title = QStringLiteral("other");
    back.FilePath = QStringLiteral("/elsewhere.cube");
    EXPECT_TRUE(back.IsEqual(&s)) << "title and path are not compared";
    EXPECT_TRUE(back.Clone()->IsEqual(&s));

    // Extents that the data cannot fill read as no table.
    e->ChildByName(QStringLiteral("Extents00"))->SetText(QStringLiteral("3"));
    CAdjustmentLayerColorLUTSettings damaged;
    ASSERT_TRUE(damaged.ReadXml(e));
    EXPECT_EQ(damaged.Extents00, 0);
    EXPECT_TRUE(damaged.Data.empty());
    e->ChildByName(QStringLiteral("Extents00"))->SetText(QStringLiteral("300"));
    ASSERT_TRUE(damaged.ReadXml(e));
    EXPECT_EQ(damaged.Extents00, 0);
    // Set short directly, the build falls back to the identity.
    CAdjustmentLayerColorLUTSettings shortTable;
    // Assigning the fields goes past the checks in ReadXml, so the build has to test the table
    // again. Ten floats are not even a whole number of triples.
    shortTable.Extents00 = 4;
    shortTable.Data.assign(10, 0.0f);
    EXPECT_FALSE(shortTable.HasUsableTable());
    auto chain = shortTable.GetAdjustmentEffect(CreateDirect2DDeviceContext(), nullptr);
    ASSERT_TRUE(chain);
    auto entry = std::dynamic_pointer_cast<CColorLUTAdjustmentLayerEffect>(chain->entries[0]);
    EXPECT_EQ(entry->table->GetPixelSize(), (gfx::SizeU{16, 32}));

    // A missing Extents01: the read fails, extents unchanged, Data already read.
    auto partial = std::make_unique<XmlElement>(QStringLiteral("AdjustmentLayerColorLUT"));
    partial->SetVersion(1, 0);
    partial->AddFloatArray(QStringLiteral("Data"), {0.25f, 0, 0});
    partial->AddIntChild(QStringLiteral("Extents00"), 5);
    CAdjustmentLayerColorLUTSettings p;
    // Extents00 is present with 5 but stays 0, so extents are taken over only once they have all
    // been read. Data comes earlier and keeps its 3 floats, which means that an object is not
    // unchanged after a failed read.
    EXPECT_FALSE(p.ReadXml(partial.get()));
    EXPECT_EQ(p.Extents00, 0);
    EXPECT_EQ(p.Data.size(), 3u);
}

} // namespace

namespace {

// A .cube of size n with the given number of identity-ish triples.
QByteArray cubeOf(const char* size, int triples, const char* header = "")
{
    // The size is passed as text so that tests can write ones no int would give, such as "2.5" or
    // "2x". The header lands between the size line and the data.
    QByteArray t = QByteArray("LUT_3D_SIZE ") + size + "\n" + header;
    for (int k = 0; k < triples; ++k)
        t += "0.5 0.25 1.0\n";
    return t;
}

// A .3dl of 2 shaper points with the given output values.
QByteArray threeDlOf(const char* mesh, int value)
{
    // mesh must be empty or end with a line end, since the shaper row follows it directly. That
    // row has two points, hence the 8 triples below.
    QByteArray t = QByteArray(mesh) + "0 1023\n";
    for (int k = 0; k < 8; ++k)
        t += QByteArray::number(value) + " 0 " + QByteArray::number(value) + "\n";
    return t;
}

TEST_F(LUTFiles, SizesDomainsAndDepthsFromUntrustedFiles)
{
    struct Case {
        const char* what;
        const char* name;
        QByteArray text;
        LutReadResult result;
        float first; // the first value read, for Ok
    };
    // Without a Mesh line the output depth follows the values: 1023 and 4095 both read as 1.0. A
    // Mesh line decides instead of the values, so 819 at 12 bits reads as 819 / 4095 = 0.2,
    // although it would also fit in 10 bits. The size 2^31 is one more than a signed 32-bit
    // integer can hold.
    const Case cases[] = {
        {"size 0", "n0.cube", cubeOf("0", 0), LutReadResult::BadFormat, 0},
        {"size 1", "n1.cube", cubeOf("1", 1), LutReadResult::BadFormat, 0},
        {"size 257", "n257.cube", cubeOf("257", 8), LutReadResult::BadFormat, 0},
        {"size 2^31", "big.cube", cubeOf("2147483648", 8), LutReadResult::BadFormat, 0},
        {"size 2", "n2.cube", cubeOf("2", 8), LutReadResult::Ok, 0.5f},
        {"one value too many", "more.cube", cubeOf("2", 9), LutReadResult::BadFormat, 0},
        {"a comma for the point", "comma.cube", QByteArray("LUT_3D_SIZE 2\n") + QByteArray("0,5 0,5 0,5\n").repeated(8),
         LutReadResult::BadFormat, 0},
        {"negative values", "neg.cube", QByteArray("LUT_3D_SIZE 2\n") + QByteArray("-0.5 0 0\n").repeated(8),
         LutReadResult::BadFormat, 0},
        {"unit domain", "unit.cube", cubeOf("2", 8, "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 1.0 1 1\n"), LutReadResult::Ok, 0.5f},
        {"another domain", "wide.cube", cubeOf("2", 8, "DOMAIN_MAX 2 2 2\n"), LutReadResult::BadFormat, 0},
        {"10-bit outputs", "ten.3dl", threeDlOf("", 1023), LutReadResult::Ok, 1.0f},
        {"12-bit outputs", "twelve.3dl", threeDlOf("", 4095), LutReadResult::Ok, 1.0f},
        {"16-bit by the Mesh line", "sixteen.3dl", threeDlOf("3DMESH\nMesh 1 16\n", 65535), LutReadResult::Ok, 1.0f},
        {"12-bit by the Mesh line though small", "mesh12.3dl", threeDlOf("Mesh 1 12\n", 819), LutReadResult::Ok,
         float(819 / 4095.0)},
        {"over 16 bits", "huge.3dl", threeDlOf("", 70000), LutReadResult::BadFormat, 0},
    };
    for (const Case& c : cases) {
        std::vector<float> table;
        std::uint32_t size[3];
        LutReadResult r = LutReadResult::Ok;
        // The title output is optional and null here; the call for the missing file below passes a
        // null table as well.
        const bool ok = CLUTFileReader::LoadLUTFile(write(QString::fromLatin1(c.name), c.text), &table, size, nullptr, &r);
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(ok, c.result == LutReadResult::Ok) << c.what;
        if (ok) {
            // An ASSERT, because the next line reads the first element.
            ASSERT_FALSE(table.empty()) << c.what;
            EXPECT_FLOAT_EQ(table[0], c.first) << c.what;
        } else {
            EXPECT_TRUE(table.empty()) << c.what;
        }
    }
    LutReadResult missing = LutReadResult::Ok;
    std::uint32_t size[3];
    EXPECT_FALSE(CLUTFileReader::LoadLUTFile(dir.filePath(QStringLiteral("gone.cube")), nullptr, size, nullptr, &missing));
    EXPECT_EQ(missing, LutReadResult::Unavailable);
}

// Files that are no table are format errors, each with the reason the
// panel shows; none reads as a good table of no size.
TEST_F(LUTFiles, FormatErrorsSayWhy)
{
    QByteArray random;
    // The bytes come from a formula, so they are the same in each run. They cover the values 0 to
    // 250, including zero bytes and line ends.
    for (int i = 0; i < 600; ++i)
        random += char((i * 7919 + 13) % 251);
    // The last entry out of a float's range; a line with an exponent is no
    // data line, so the table starts at the first plain one.
    const QByteArray huge = cubeOf("2", 7) + "0.5 1e39 1.0\n";
    // Seven good triples come first, so the bad one is number 8, and the reason counts entries
    // from 1.
    const QByteArray infinite = cubeOf("2", 7) + "0.5 0.5 inf\n";
    // A second size line is refused even when it repeats the same number or comes after the data.
    // A single shaper point makes no table, since a grid needs at least two.
    const struct {
        const char* name;
        QByteArray text;
        const char* reason; // a part of it
    } cases[] = {
        {"empty.3dl", "", "no 3DL table"},
        {"plain.3dl", "This is not a table.\nJust some words\n", "no 3DL table"},
        {"comments.3dl", "# only a comment\n\n", "no 3DL table"},
        {"random.3dl", random, "no 3DL table"},
        {"numbers then words.3dl", "0 512 1023 words\n0 0 0\n", "no 3DL table"},
        {"one point.3dl", "0\n0 0 0\n", "no 3DL table"},
        {"huge value.cube", huge, "Entry 8 "},
        {"infinite value.cube", infinite, "Entry 8 "},
        {"fractional size.cube", cubeOf("2.5", 8), "not a whole number"},
        {"size with a tail.cube", cubeOf("2x", 8), "not a whole number"},
        {"two sizes.cube", cubeOf("2", 8, "LUT_3D_SIZE 2\n"), "stated twice"},
        {"two different sizes.cube", cubeOf("2", 8, "LUT_3D_SIZE 3\n"), "stated twice"},
        {"size after the data.cube", cubeOf("2", 8) + "LUT_3D_SIZE 2\n", "stated twice"},
        {"no size.cube", "TITLE \"x\"\n0 0 0\n", "no grid size"},
        {"short.cube", cubeOf("2", 7), "ends before its 8 entries"},
        {"size 300.cube", cubeOf("300", 8), "outside 2 to 256"},
    };
    for (const auto& c : cases) {
        LutTable table;
        table.data = {1, 2, 3};
        LutReadResult r = LutReadResult::Ok;
        QString reason;
        EXPECT_FALSE(CLUTFileReader::Read(write(QString::fromLatin1(c.name), c.text), table, &r, &reason)) << c.name;
        EXPECT_EQ(r, LutReadResult::BadFormat) << c.name;
        // Only a part of the reason is compared, so the wording around it can change without
        // breaking the test.
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << c.name << ": " << reason.toStdString();
        EXPECT_TRUE(table.data.empty()) << c.name;
        EXPECT_EQ(table.size[0], 0u) << c.name;
    }
    // A good table says nothing, whatever the reason held before.
    LutTable table;
    LutReadResult r = LutReadResult::BadFormat;
    // Old text must be cleared on success, because a caller may use one string for several reads,
    // as is done here.
    QString reason = QStringLiteral("old");
    EXPECT_TRUE(CLUTFileReader::Read(write("good.cube", cubeOf("2", 8)), table, &r, &reason));
    EXPECT_TRUE(reason.isEmpty());
    EXPECT_TRUE(CLUTFileReader::Read(write("good.3dl", threeDlOf("", 1023)), table, &r, &reason));
    EXPECT_EQ(table.size[0], 2u);
    EXPECT_FALSE(CLUTFileReader::Read(dir.filePath("gone.3dl"), table, &r, &reason));
    EXPECT_EQ(r, LutReadResult::Unavailable);
    EXPECT_FALSE(reason.isEmpty());
}

TEST_F(LUTFiles, LineEndsDoNotChangeTheTable)
{
    QByteArray lf = cube2();
    // The one CR LF in the text becomes LF first. Otherwise the replacement below would turn it
    // into CR CR LF.
    lf.replace("\r\n", "\n");
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    std::vector<float> a, b;
    std::uint32_t size[3];
    ASSERT_TRUE(CLUTFileReader::LoadLUTFile(write("lf.cube", lf), &a, size, nullptr));
    ASSERT_TRUE(CLUTFileReader::LoadLUTFile(write("crlf.cube", crlf), &b, size, nullptr));
    // Exact comparison of floats is right here, as both files hold the same digits.
    EXPECT_EQ(a, b);
}

} // namespace
