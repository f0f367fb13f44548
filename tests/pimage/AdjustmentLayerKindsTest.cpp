/*
 * Runs the adjustment layer kinds through their XML form, through cloning and comparison, and
 * through the effect properties they hand to the renderer. The loops over kinds take them from
 * fieldKinds(), so a kind added to the element-name table is covered without a new test. alter()
 * moves one value off its default and written() serialises the result. effectOf() takes the single
 * effect out of a settings object's chain, and propertyBits() reads a property as raw bits to be
 * compared with bitsOf(), with no tolerance. The tests that build effects sit in fixtures derived
 * from DIBTest.
 */
#include "ImageTestSupport.h"
#include "gfx/Pixels.h"
#include "pimage/AdjustmentLayerKinds.h"
#include "pimage/CEITCCXMLParser.h"
#include "pimage/ImageCoreTables.h"

#include <QLocale>
#include <cstring>
#include <vector>

using namespace pimage;

namespace {

// Serialises the settings under a fresh root, which puts the kind's own element at the root's
// first child. The caller owns the root, and element pointers taken from it are valid only as long
// as it lives.
std::unique_ptr<XmlElement> written(const CAdjustmentLayerSettings& s)
{
    auto root = std::make_unique<XmlElement>(QStringLiteral("root"));
    s.WriteXml(root.get());
    return root;
}

constexpr int kColorLUTKind = 40;

// The kinds from the element-name table, less the colour lookup: it needs a
// cube file and has its own tests (ColorLUTTest).
std::vector<AdjustmentLayerElementName> fieldKinds()
{
    std::vector<AdjustmentLayerElementName> kinds;
    for (const AdjustmentLayerElementName& k : AdjustmentLayerElementNames())
        if (k.kind != kColorLUTKind)
            kinds.push_back(k);
    return kinds;
}

// Changes one field of a kind so that it differs from its default.
void alter(CAdjustmentLayerSettings& s)
{
    // A settings class that matches none of the three casts is left as it was, and the round-trip
    // test then fails at its "alteration shows" check. A new sort of settings class therefore
    // needs a branch here.
    if (auto* f = dynamic_cast<CAdjustmentLayerFieldSettings*>(&s)) {
        // Every field kind has a first keyed field; nudge the field named in
        // the element's first child (the fields' names go in any case).
        auto root = written(s);
        const QString field = root->children().front()->children().front()->name();
        // Adding to the current value gives a difference without having to know the default of the
        // kind.
        f->Set(field, f->Get(field) + 3);
    } else if (auto* p = dynamic_cast<CAdjustmentLayerPhotoEffectSettings*>(&s)) {
        // The index must be one that the table holds: PhotoEffectByKey reads key 115 back as 8. An
        // index such as -4 is written under key 110 and would not survive the round trip.
        p->EffectIndex = 8;
    } else if (auto* l = dynamic_cast<CAdjustmentLayerLCESettings*>(&s)) {
        // A quarter is exact in binary, so the value comes back from its decimal text as the same
        // float and the exact comparison holds.
        l->TonvariValues[3] = -0.25f;
    }
}

TEST(AdjustmentLayerKinds, EveryKindRoundTripsClonesAndCompares)
{
    for (const auto& [kind, element] : fieldKinds()) {
        CAdjustmentLayerSettingsPtr s = CreateAdjustmentLayerSettings(kind);
        ASSERT_TRUE(s) << kind;
        EXPECT_EQ(s->GetSettingsKind(), kind);
        alter(*s);
        auto root = written(*s);
        // Asserted and not just expected, because front() on an empty list is undefined.
        ASSERT_EQ(root->children().size(), 1u) << kind;
        XmlElement* e = root->children().front().get();
        EXPECT_EQ(e->name(), QString::fromLatin1(element));
        EXPECT_EQ(e->attributes()[0]->value, u"1");
        CAdjustmentLayerSettingsPtr back = CreateAdjustmentLayerSettings(kind);
        // The fresh object has to differ before the read. Otherwise a ReadXml that did nothing
        // would still pass the equality check that follows.
        EXPECT_FALSE(back->IsEqual(s.get())) << element << ": the alteration shows";
        EXPECT_TRUE(back->ReadXml(e)) << element;
        EXPECT_TRUE(back->IsEqual(s.get())) << element;
        CAdjustmentLayerSettingsPtr copy = s->Clone();
        // The pointers are compared as well, since a Clone that handed back the same object would
        // also count as equal.
        EXPECT_NE(copy.get(), s.get());
        EXPECT_TRUE(copy->IsEqual(s.get())) << element;
        // Another version is refused; another kind's element too.
        const_cast<XmlAttribute*>(e->attributes()[0].get())->value = QStringLiteral("2");
        EXPECT_FALSE(CreateAdjustmentLayerSettings(kind)->ReadXml(e)) << element;
    }
    // No kind has the number 7, and the factory answers that with null, not with some default
    // object.
    EXPECT_FALSE(CreateAdjustmentLayerSettings(7));
    // Equal values of blur and blurred frame are still different kinds.
    CAdjustmentLayerBlurSettings blur;
    CAdjustmentLayerBlurrSettings blurr;
    EXPECT_FALSE(blur.IsEqual(&blurr));
    EXPECT_FALSE(blurr.IsEqual(&blur));
}

// German writes a decimal comma, so a writer that followed the default locale would put out
// 0,449999988079 and the file could not be read elsewhere.
TEST(AdjustmentLayerKinds, NumbersAreWrittenInTheCLocale)
{
    // The default locale belongs to the whole process. It is put back right after the write,
    // before an ASSERT can leave the test early and pass German on to later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CAdjustmentLayerPortionMosaicSettings s;
    auto root = written(s);
    QLocale::setDefault(saved);
    const XmlElement* e = root->children().front().get();
    // The field holds the float 0.45f, which is 0.449999988079... when widened to double, and
    // twelve decimals are written. A field kept as a double would give 0.450000000000.
    EXPECT_EQ(*e->ChildByName(QStringLiteral("Left"))->text(), u"0.449999988079");
    EXPECT_EQ(*e->ChildByName(QStringLiteral("Degree"))->text(), u"20");
    EXPECT_FALSE(e->ChildByName(QStringLiteral("Scale"))) << "Scale has no key";
    // Key orders that differ from the field order.
    CAdjustmentLayerEmbossSettings emboss;
    auto er = written(emboss);
    const auto& ec = er->children().front()->children();
    ASSERT_EQ(ec.size(), 3u);
    EXPECT_EQ(ec[0]->name(), u"Elevation");
    EXPECT_EQ(ec[1]->name(), u"Weight");
    EXPECT_EQ(ec[2]->name(), u"Azimuth");
    CAdjustmentLayerBlurSettings blur;
    EXPECT_TRUE(written(blur)->children().front()->ChildByName(QStringLiteral("blurType")));
}

// The effect of a settings object's one chain entry, and a property of it.
gfx::EffectPtr effectOf(const CAdjustmentLayerSettings& s, const AdjustmentRenderInfo* info = nullptr)
{
    auto chain = s.GetAdjustmentEffect(CreateDirect2DDeviceContext(), info);
    // A missing chain, a chain with more than one entry and an entry that does not take input 0
    // all come back as null, so one ASSERT on the result also covers the shape of the chain.
    if (!chain || chain->entries.size() != 1 || chain->entries[0]->inputIndex != 0)
        return nullptr;
    return chain->entries[0]->effect;
}

std::uint32_t propertyBits(const gfx::EffectPtr& e, std::uint32_t index)
{
    // The start value stays in place if GetValue stores nothing, so a wrong index shows up as a
    // mismatch and not as a chance zero.
    std::uint32_t v = 0xDEADBEEF;
    e->GetValue(index, &v, 4);
    return v;
}

std::uint32_t bitsOf(float f)
{
    std::uint32_t b;
    // memcpy copies the bits without breaking the aliasing rules. Comparing bits also tells 0.0
    // from -0.0, which == does not.
    std::memcpy(&b, &f, 4);
    return b;
}

class KindEffects : public DIBTest {};

TEST_F(KindEffects, TheValuesEachKindPasses)
{
    // These two checks pin the factors used in the table below. A product such as 30 * 0.01f
    // depends on the last bit of its factor, so a different constant would upset many rows at
    // once.
    EXPECT_EQ(bitsOf(0.01f), 0x3C23D70Au);
    EXPECT_EQ(bitsOf(0.003921568859368563f), 0x3B808081u);
    // One expectation: the effect built from settings must hold exactly the bits of value in the
    // property at index.
    struct Passed {
        CAdjustmentLayerSettingsPtr settings;
        std::uint32_t index;
        float value;
    };
    // Creates a kind by number and sets the given fields over its defaults. The cast is unchecked,
    // so fields may be passed only for kinds derived from CAdjustmentLayerFieldSettings.
    auto with = [](int kind, std::vector<std::pair<const char*, double>> fields) {
        CAdjustmentLayerSettingsPtr s = CreateAdjustmentLayerSettings(kind);
        for (auto [k, v] : fields)
            static_cast<CAdjustmentLayerFieldSettings&>(*s).Set(QString::fromLatin1(k), v);
        return s;
    };
    // Expected values are written as float products so that rounding agrees bit for bit: Contrast
    // -40 is passed as -40 * 0.01f. Not every field scales that way. Brightness 25 gives 0.5, and
    // Green 128 of kind 45 is multiplied by about 1/255. Tolerance of kind 41 goes through
    // ToleranceCurve first, so 50 becomes 20 and arrives as 20 * 0.01f, while 5 and 95 are only
    // scaled. Azimuth 90 of kind 33 gives about 0.5, but 360 gives -1.0 and not 2.0.
    const Passed cases[] = {
        {with(9, {}), 0, 30 * 0.01f}, {with(9, {}), 1, 59 * 0.01f}, {with(9, {}), 2, 11 * 0.01f}, {with(9, {}), 3, 0.0f},
        {with(9, {}), 4, -1.0f}, // Opacity is not set
        {with(1, {{"Brightness", 25}}), 0, 0.5f}, {with(1, {{"Contrast", -40}}), 1, -40 * 0.01f},
        {with(12, {{"Green", -70}}), 1, -70 * 0.01f}, {with(18, {{"Vibrance", 33}}), 3, 33 * 0.01f},
        {with(34, {}), 0, 95 * 0.01f}, {with(24, {{"TintOffset", 0.3}}), 1, 0.3f},
        {with(45, {}), 0, 1.0f}, {with(45, {{"Green", 128}}), 1, 128 * 0.003921568859368563f},
        {with(45, {}), 3, 8 * 0.01f}, {with(45, {{"Invert", 2}}), 4, 1.0f},
        {with(41, {}), 1, 1.0f}, {with(41, {}), 3, 10 * 0.01f}, {with(41, {}), 4, 5 * 0.01f}, {with(41, {}), 5, 0.0f},
        {with(41, {{"Tolerance", 50}}), 3, 20 * 0.01f}, {with(41, {{"Tolerance", 95}}), 3, 95 * 0.01f},
        {with(41, {{"Tolerance", 5}}), 3, 5 * 0.01f},
        {with(33, {}), 0, 1.0f}, {with(33, {{"Azimuth", 360}}), 0, -1.0f}, {with(33, {}), 1, 15 * 0.01f},
        {with(33, {{"Azimuth", 90}}), 0, 90 * 0.0055555556900799274f},
        {with(36, {{"Axis", 60}}), 0, 60 * 0.004999999888241291f},
        {with(15, {}), 0, 50 * 0.01f}, {with(15, {}), 1, 0.7f * (50 * 0.01f)},
        {with(29, {{"Height", 0.3}}), 0, 0.3f}, {with(30, {}), 0, 2.0f}, {with(31, {}), 0, 3.0f},
        {with(32, {}), 2, 50 * 0.01f}, {with(39, {}), 0, 0.45f}, {with(39, {}), 4, 20 * 0.01f}, {with(39, {}), 5, 1.0f},
        {with(37, {}), 0, 50.0f}, {with(38, {{"Vertical", 1}}), 0, 1.0f}, {with(42, {}), 1, 2.0f},
        {with(43, {}), 1, 50 * 0.01f}, {with(16, {}), 0, 70 * 0.01f}, {with(16, {}), 3, 50.0f},
        {with(16, {}), 2, 1 * 0.01f},
    };
    for (const Passed& c : cases) {
        gfx::EffectPtr e = effectOf(*c.settings);
        ASSERT_TRUE(e) << c.settings->GetSettingsKind();
        EXPECT_EQ(propertyBits(e, c.index), bitsOf(c.value)) << "kind " << c.settings->GetSettingsKind() << " property "
                                                               << c.index;
    }
    // Mirror's second property is an integer.
    gfx::EffectPtr mirror = effectOf(*with(36, {{"Horizontal", 0}}));
    EXPECT_EQ(propertyBits(mirror, 1), 0u);
    // The integer 1 is expected. A float 1.0 passed by mistake would read as 0x3F800000 and fail
    // here, whereas the zero above looks the same in both types.
    EXPECT_EQ(propertyBits(effectOf(*with(36, {})), 1), 1u);
    // Values from the render information.
    AdjustmentRenderInfo info;
    info.Scale = 2.0f;
    info.Width = 1920;
    info.Height = 1080;
    // The default Radius is 3, and 3 * 2.0 gives 6.0.
    EXPECT_EQ(propertyBits(effectOf(*with(16, {}), &info), 1), bitsOf(6.0f)) << "sharpen Radius x Scale";
    CAdjustmentLayerLCESettings lce;
    info.Scale = 0.5f;
    gfx::EffectPtr l = effectOf(lce, &info);
    ASSERT_TRUE(l);
    float size[2];
    // Property 7 holds two floats, hence the eight bytes. They are the frame size times Scale:
    // 1920 * 0.5 = 960 and 1080 * 0.5 = 540.
    l->GetValue(7, size, 8);
    EXPECT_EQ(size[0], 960.0f);
    EXPECT_EQ(size[1], 540.0f);
    EXPECT_EQ(propertyBits(l, 0), bitsOf(0.25f));
}

TEST(AdjustmentLayerKinds, ToleranceCurve)
{
    // Pairs of tolerance and result. From 10 to 89 the curve stays at or below its input: 10 and
    // 20 both give 10, and 50 gives 20. It then jumps, with 89 giving 77 but 90 giving 90, so the
    // upper bound must not move by one. Inputs outside that range, such as 5 and 95, come back
    // unchanged.
    const std::pair<int, int> cases[] = {{10, 10}, {20, 10}, {30, 12}, {50, 20}, {70, 37},
                                         {80, 51}, {89, 77}, {90, 90}, {5, 5},   {95, 95}};
    for (auto [t, v] : cases)
        EXPECT_EQ(CAdjustmentLayerRemoveColorSettings::ToleranceCurve(t), v) << t;
}

class BuiltInKinds : public DIBTest {};

TEST_F(BuiltInKinds, BlurAndMorphologyUseTheBuiltIns)
{
    CAdjustmentLayerBlurSettings blur;
    AdjustmentRenderInfo info;
    info.Scale = 1.5f;
    gfx::EffectPtr g = effectOf(blur, &info);
    ASSERT_TRUE(g);
    EXPECT_EQ(propertyBits(g, gfx::GAUSSIANBLUR_PROP_STANDARD_DEVIATION), bitsOf(30.0f));
    // In hard mode the output keeps the size of the input, which EveryKindsChainRunsOnAPicture
    // demands of each kind it runs.
    EXPECT_EQ(propertyBits(g, gfx::GAUSSIANBLUR_PROP_BORDER_MODE), gfx::BORDER_MODE_HARD);
    // BlurType 1 selects a different effect, one that takes Angle. The 45 set here must arrive
    // unscaled as property 1.
    blur.Set(QStringLiteral("BlurType"), 1);
    blur.Set(QStringLiteral("Angle"), 45);
    gfx::EffectPtr d = effectOf(blur);
    ASSERT_TRUE(d);
    EXPECT_EQ(propertyBits(d, 1), bitsOf(45.0f));
    EXPECT_EQ(propertyBits(d, 3), 1u);
    CAdjustmentLayerMorphologySettings m;
    gfx::EffectPtr e = effectOf(m);
    ASSERT_TRUE(e);
    // These properties are unsigned integers, so they are compared with plain numbers and not
    // through bitsOf().
    EXPECT_EQ(propertyBits(e, 0), 0u);
    EXPECT_EQ(propertyBits(e, 1), 14u);
    EXPECT_EQ(propertyBits(e, 2), 1u);
}

TEST_F(BuiltInKinds, EveryKindsChainRunsOnAPicture)
{
    gfx::BitmapPtr in = gfx::Bitmap::Create(gfx::SizeU{24, 16}, gfx::DxgiFormat::B8G8R8A8_UNorm,
                                            gfx::AlphaMode::Premultiplied, 0);
    std::vector<gfx::F4> row(24);
    // The divisors are 24 - 1 and 16 - 1, so the first two channels run from 0 to exactly 1 at the
    // last column and row. With an alpha of 1 the colours are the same premultiplied or not.
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x)
            row[std::size_t(x)] = {x / 23.0f, y / 15.0f, 0.4f, 1};
        gfx::storeRow(*in, y, 0, 24, row.data());
    }
    // Some kinds pass the frame size on to their effect, as the LCE check above shows, so it has
    // to match the picture.
    AdjustmentRenderInfo info;
    info.Width = 24;
    info.Height = 16;
    for (const auto& [kind, element] : fieldKinds()) {
        gfx::EffectPtr e = effectOf(*CreateAdjustmentLayerSettings(kind), &info);
        ASSERT_TRUE(e) << element;
        // The effect has been taken out of its chain, so the picture is connected to input 0 by
        // hand before Evaluate.
        e->SetInput(0, in);
        gfx::BitmapPtr out = e->Evaluate().bitmap;
        ASSERT_TRUE(out) << element;
        // The size must be kept even by kinds that read neighbouring pixels, such as the blurs.
        // Pixel values are not compared here.
        EXPECT_EQ(out->GetPixelSize(), in->GetPixelSize()) << element;
    }
}

TEST_F(KindEffects, DamagedValuesFallBack)
{
    // A look index outside the table builds the default look.
    CAdjustmentLayerPhotoEffectSettings photo;
    photo.EffectIndex = 99;
    gfx::EffectPtr p = effectOf(photo);
    ASSERT_TRUE(p);
    EXPECT_EQ(propertyBits(p, 0), 8852u);
    // The lower bound needs its own case, since a comparison with the table's size alone would let
    // a negative index through.
    photo.EffectIndex = -4;
    EXPECT_EQ(propertyBits(effectOf(photo), 0), 8852u);
    // The bad index does not reach the file: key 110 is written in its place.
    EXPECT_EQ(written(photo)->children().front()->ChildByName(QStringLiteral("PhotoEffectName"))->text(), u"110");
    // A list shorter than five read from a file: padded, and the build sends 0.0.
    auto element = std::make_unique<XmlElement>(QStringLiteral("AdjustmentLayerLCE"));
    element->SetVersion(1, 0);
    element->AddFloatChild(QStringLiteral("Brightening"), 0.5);
    element->AddFloatChild(QStringLiteral("Darkening"), 0.25);
    element->AddFloatArray(QStringLiteral("TonvariValues"), {0.5f, 0.75f});
    CAdjustmentLayerLCESettings lce;
    ASSERT_TRUE(lce.ReadXml(element.get()));
    EXPECT_EQ(lce.TonvariValues, (std::vector<float>{0.5f, 0.75f, 0, 0, 0}));
    lce.TonvariValues.resize(2); // even set short directly
    gfx::EffectPtr l = effectOf(lce);
    ASSERT_TRUE(l);
    // List entry i goes to property 2 + i. Entry 1, which is 0.75, is property 3, and property 6
    // stands for entry 4, which a list of two does not have. The 0u expected there is the bit
    // pattern of 0.0f.
    EXPECT_EQ(propertyBits(l, 3), bitsOf(0.75f));
    EXPECT_EQ(propertyBits(l, 6), 0u);
}

// The file stores the key of a look as text while the object holds an index, so reading is a table
// lookup. Index order is not key order: 115 is index 8 and 100 is index 17.
TEST(AdjustmentLayerKinds, PhotoEffectByKey)
{
    CAdjustmentLayerPhotoEffectSettings s;
    auto element = std::make_unique<XmlElement>(QStringLiteral("AdjustmentLayerPhotoEffect"));
    element->SetVersion(1, 0);
    XmlElement* name = element->AddTextChild(QStringLiteral("PhotoEffectName"), QStringLiteral("115"));
    ASSERT_TRUE(s.ReadXml(element.get()));
    EXPECT_EQ(s.EffectIndex, 8);
    name->SetText(QStringLiteral("999"));
    ASSERT_TRUE(s.ReadXml(element.get()));
    // An unknown key does not fail the read. It selects index 0 and replaces the 8 left by the
    // read before.
    EXPECT_EQ(s.EffectIndex, 0);
    s.EffectIndex = 5;
    EXPECT_TRUE(s.LoadFromXmlText(QStringLiteral(
        "<command><parameters><string id=\"PhotoEffectName\">100</string></parameters></command>")));
    EXPECT_EQ(s.EffectIndex, 17);
    auto empty = std::make_unique<XmlElement>(QStringLiteral("AdjustmentLayerPhotoEffect"));
    empty->SetVersion(1, 0);
    EXPECT_FALSE(s.ReadXml(empty.get())) << "the name is required";
    CAdjustmentLayerPhotoEffectSettings copy(s);
    EXPECT_NE(&copy.Table(), &s.Table()) << "a copy has its own table";
    // Equality must not depend on the address of the table, because the two objects hold different
    // ones.
    EXPECT_TRUE(copy.IsEqual(&s));
}

TEST(AdjustmentLayerKinds, ParameterDocuments)
{
    CAdjustmentLayerLCESettings lce;
    // The first number of an array is its count, so "7 1 2 ..." announces seven values. The list
    // takes the first five and drops 6 and 7.
    ASSERT_TRUE(lce.LoadFromXmlText(QStringLiteral(
        "<command><parameters><float id=\"Brightening\">0.5</float>"
        "<floatingPoint-array id=\"TonvariValues\">7 1 2 3 4 5 6 7</floatingPoint-array></parameters></command>")));
    EXPECT_EQ(lce.Brightening, 0.5f);
    EXPECT_EQ(lce.Darkening, 0.0f);
    EXPECT_EQ(lce.TonvariValues, (std::vector<float>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(lce.LoadFromXmlText(QStringLiteral(
        "<command><parameters><floatingPoint-array id=\"TonvariValues\">2 9 8</floatingPoint-array></parameters></command>")));
    // A count of 2 replaces only the first two entries; 3, 4 and 5 remain from the load before.
    EXPECT_EQ(lce.TonvariValues, (std::vector<float>{9, 8, 3, 4, 5}));

    CAdjustmentLayerMirrorSettings mirror;
    ASSERT_TRUE(mirror.LoadFromXmlText(QStringLiteral("<command><parameters><int id=\"Axis\">7</int></parameters></command>")));
    EXPECT_EQ(mirror.GetInt("Axis"), 7);
    EXPECT_EQ(mirror.Get("Horizontal"), 0.0) << "an absent Horizontal turns the mirror vertical";
    auto e = written(mirror);
    XmlElement* horizontal = e->children().front()->ChildByName(QStringLiteral("Horizontal"));
    // The text is read as a flag, so 5 becomes 1 and is written back as 1.
    horizontal->SetText(QStringLiteral("5"));
    CAdjustmentLayerMirrorSettings back;
    ASSERT_TRUE(back.ReadXml(e->children().front().get()));
    EXPECT_EQ(back.Get("Horizontal"), 1.0);
    EXPECT_EQ(*written(back)->children().front()->ChildByName(QStringLiteral("Horizontal"))->text(), u"1");

    CAdjustmentLayerSeasonSettings season;
    // Set to 1 first, so that the 0 below shows the load clearing an absent Vertical. TintOffset
    // further down keeps its value in the same situation.
    season.Set(QStringLiteral("Vertical"), 1);
    ASSERT_TRUE(season.LoadFromXmlText(QStringLiteral("<command><parameters></parameters></command>")));
    EXPECT_EQ(season.GetFloat("Vertical"), 0.0f);

    CAdjustmentLayerWhiteBalanceSettings wb;
    wb.Set(QStringLiteral("TintOffset"), 0.5);
    ASSERT_TRUE(wb.LoadFromXmlText(QStringLiteral(
        "<command><parameters><float id=\"TemperatureOffset\">-0.25</float></parameters></command>")));
    EXPECT_EQ(wb.GetFloat("TemperatureOffset"), -0.25f);
    EXPECT_EQ(wb.GetFloat("TintOffset"), 0.5f) << "absent: kept";

    CAdjustmentLayerPaneSettings pane, other;
    // Frequency counts in IsEqual but is not written to the element. Settings that differ from the
    // default in it do not compare equal after a write and a read into a fresh object.
    other.Set(QStringLiteral("Frequency"), 500);
    EXPECT_FALSE(pane.IsEqual(&other));
    auto pe = written(other);
    EXPECT_FALSE(pe->children().front()->ChildByName(QStringLiteral("Frequency")));
    CAdjustmentLayerPaneSettings read;
    read.Set(QStringLiteral("Frequency"), 500);
    ASSERT_TRUE(read.ReadXml(pe->children().front().get()));
    EXPECT_EQ(read.GetInt("Frequency"), 500) << "no key: kept by a read";

    CAdjustmentLayerColorPassSettings a, b;
    a.Set(QStringLiteral("Invert"), 1);
    b.Set(QStringLiteral("Invert"), 2);
    // Invert is compared as a number and not as a flag, so 1 and 2 differ although both are
    // non-zero.
    EXPECT_FALSE(a.IsEqual(&b));
}

} // namespace
