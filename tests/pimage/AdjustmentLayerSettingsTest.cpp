/*
 * Tests what the settings base class gives to its kinds, using a probe class with a field of each
 * sort. The probe is compared and cloned, written to and read from its XML element, loaded from
 * parameter documents and turned into an effect chain. Each path goes through the base's helpers,
 * so a failure here is likely to reach the real kinds too. The probe's registration flag is static
 * state shared by the tests, and a test that clears it has to set it again.
 */
#include "gfx/Effect.h"
#include "pimage/CAdjustmentLayerSettings.h"
#include "pimage/CEITCCXMLParser.h"

#include <gtest/gtest.h>

using namespace pimage;

namespace {

// A kind with one field of every sort the kinds use, written and read
// through the base's helpers the way the real kinds do.
class ProbeSettings : public CAdjustmentLayerSettings {
public:
    static inline const QString kElement = QStringLiteral("AdjustmentLayerProbe");
    int amount = 10;
    bool enabled = true;
    float strength = 0.25f;
    double radius = 2.5;
    QString title = QStringLiteral("probe");
    // The length matters: ReadParams offers the size of the list as the room available, so a
    // longer array in a document is cut to five entries.
    std::vector<float> curve = std::vector<float>(5, 0.0f);
    static inline bool registrationWorks = true;

    bool IsEqual(const CAdjustmentLayerSettings* other) const override
    {
        // The kind check comes first. It turns away null and objects of another class, which is
        // what makes the static_cast below valid. The base then compares the version, and the
        // fields are compared exactly, without a tolerance.
        if (!IsSameKind(other) || !CAdjustmentLayerSettings::IsEqual(other))
            return false;
        const auto* o = static_cast<const ProbeSettings*>(other);
        return amount == o->amount && enabled == o->enabled && strength == o->strength && radius == o->radius
            && title == o->title && curve == o->curve;
    }
    // The copy constructor also copies the vector and the string, so a change to the clone does
    // not reach the original.
    CAdjustmentLayerSettingsPtr Clone() const override { return std::make_shared<ProbeSettings>(*this); }
    int GetSettingsKind() const override { return 99; }
    std::shared_ptr<CAdjustmentLayerEffectChain> GetAdjustmentEffect(const CDirect2DContextWrapperPtr& context,
                                                                     const AdjustmentRenderInfo* info) const override
    {
        EffectRecipe recipe;
        recipe.registerClass = [](gfx::Factory& f) {
            // The flag is read when the chain is being built, so a test can make registration fail
            // without a second probe class.
            return registrationWorks ? f.RegisterEffect("probe-blur", gfx::CreateGaussianBlurEffect) : gfx::E_FAIL;
        };
        recipe.classId = "probe-blur";
        // Without render information lengths are used as they stand, at a scale of 1.
        const float scale = info ? info->Scale : 1.0f;
        // The lambda holds this as a plain pointer, so it may be called only while the settings
        // object lives. The scale is captured by value.
        recipe.setProperties = [this, scale](gfx::Effect& e) {
            e.SetValue(gfx::GAUSSIANBLUR_PROP_STANDARD_DEVIATION, float(radius) * scale);
        };
        return BuildEffectChain(context, recipe);
    }
    XmlElement* WriteXml(XmlElement* parent) const override
    {
        XmlElement* e = AppendKindElement(parent, kElement);
        // A null parent gives no element, and that null is passed on to the caller.
        if (!e)
            return nullptr;
        e->AddIntChild(QStringLiteral("Amount"), amount);
        WriteBoolChild(e, QStringLiteral("Enabled"), enabled);
        e->AddFloatChild(QStringLiteral("Strength"), strength);
        e->AddFloatChild(QStringLiteral("Radius"), radius);
        e->AddTextChild(QStringLiteral("Title"), title);
        e->AddFloatArray(QStringLiteral("Curve"), curve);
        return e;
    }
    bool ReadXml(XmlElement* e) override
    {
        // The chain of && stops at the first field that cannot be read. Fields before it already
        // hold their new values, so after a false return the object may be half updated.
        return ReadKindElement(e, kElement) && e->GetChildInt(QStringLiteral("Amount"), &amount)
            && ReadBoolChild(e, QStringLiteral("Enabled"), &enabled)
            && e->GetChildFloat(QStringLiteral("Strength"), &strength)
            && e->GetChildDouble(QStringLiteral("Radius"), &radius) && ReadStringChild(e, QStringLiteral("Title"), &title)
            && e->GetFloatArray(QStringLiteral("Curve"), &curve);
    }
    void ReadParams(const CEITCCXMLParser& d) override
    {
        // The result is ignored on purpose of the format: a parameter that is absent leaves its
        // field alone.
        d.GetIntParameter(QStringLiteral("amount"), &amount);
        // The parser delivers a double, so the value passes through a local. It is stored only
        // when found; otherwise the 0 would overwrite strength.
        double v = 0;
        if (d.GetFloatParameter(QStringLiteral("strength"), &v))
            strength = float(v);
        if (auto t = d.GetStringParameter(QStringLiteral("title")))
            title = *t;
        // Goes in as the room in the list and keeps the parser from writing past its end.
        int count = int(curve.size());
        d.GetFloatingPointArrayParameter(QStringLiteral("curve"), curve.data(), &count);
    }
};

// Shares the probe's fields and its kind number 99, so only the class tells the two apart. It
// needs its own Clone, since the inherited one would return a plain ProbeSettings.
class TwinSettings : public ProbeSettings {
public:
    CAdjustmentLayerSettingsPtr Clone() const override { return std::make_shared<TwinSettings>(*this); }
};

std::unique_ptr<XmlElement> writtenProbe(const ProbeSettings& s)
{
    auto root = std::make_unique<XmlElement>(QStringLiteral("Root"));
    s.WriteXml(root.get());
    return root;
}

} // namespace

TEST(AdjustmentLayerSettings, ValueSemantics)
{
    ProbeSettings a;
    EXPECT_EQ(a.GetMajorVersion(), 1u);
    EXPECT_EQ(a.GetMinorVersion(), 0u);
    CAdjustmentLayerSettingsPtr c = a.Clone();
    EXPECT_TRUE(a.IsEqual(c.get()));
    // The temporary clone lives to the end of the full expression, so the raw pointer is valid
    // during the call.
    EXPECT_TRUE(a.IsEqual(ProbeSettings().Clone().get()));
    // The same fields in another kind are never equal, nor is nothing.
    TwinSettings twin;
    // Tried in both directions, because a check by dynamic_cast would accept the derived twin as a
    // probe in this one.
    EXPECT_FALSE(a.IsEqual(&twin));
    EXPECT_FALSE(twin.IsEqual(&a));
    EXPECT_FALSE(a.IsEqual(nullptr));
    // Floats compare exactly; the clone is deep.
    static_cast<ProbeSettings&>(*c).curve[2] = 1e-7f;
    EXPECT_FALSE(a.IsEqual(c.get()));
    EXPECT_EQ(a.curve[2], 0.0f);
    // The base compares its major version only.
    CAdjustmentLayerSettings base;
    EXPECT_TRUE(base.IsEqual(base.Clone().get()));
    EXPECT_EQ(base.GetSettingsKind(), 0);
    EXPECT_FALSE(base.GetAdjustmentEffect(CreateDirect2DDeviceContext(), nullptr));
    auto root = std::make_unique<XmlElement>(QStringLiteral("Root"));
    // The base has no element of its own. It writes nothing and returns null, while its ReadXml
    // succeeds even on the bare root.
    EXPECT_EQ(base.WriteXml(root.get()), nullptr);
    EXPECT_TRUE(root->children().empty());
    EXPECT_TRUE(base.ReadXml(root.get()));
}

TEST(AdjustmentLayerSettings, XmlElementFormRoundTrips)
{
    ProbeSettings s;
    s.amount = -3;
    s.enabled = false;
    s.curve = {0.5f, 0, 0, 0, -0.25f};
    EXPECT_EQ(s.WriteXml(nullptr), nullptr);
    auto root = writtenProbe(s);
    ASSERT_EQ(root->children().size(), 1u);
    XmlElement* e = root->children().front().get();
    EXPECT_EQ(e->name(), u"AdjustmentLayerProbe");
    ASSERT_EQ(e->attributes().size(), 1u);
    EXPECT_EQ(e->attributes()[0]->value, u"1");
    EXPECT_EQ(*e->ChildByName(QStringLiteral("Strength"))->text(), u"0.250000000000");
    EXPECT_EQ(*e->ChildByName(QStringLiteral("Enabled"))->text(), u"0");
    const XmlElement* curve = e->ChildByName(QStringLiteral("Curve"));
    ASSERT_EQ(curve->children().size(), 2u); // zero entries are not written
    // The second child carries index 4, so the value can go back to its place although the three
    // zeros between were left out.
    EXPECT_EQ(curve->children()[1]->attributes()[0]->value, u"4");

    ProbeSettings back;
    // Emptied so that the read has to restore the length of five as well as the two non-zero
    // values.
    back.curve.clear();
    EXPECT_TRUE(back.ReadXml(e));
    EXPECT_TRUE(back.IsEqual(&s));
    EXPECT_FALSE(back.ReadXml(root.get()));           // the parent is not the kind's element
}

TEST(AdjustmentLayerSettings, VersionsAndMissingFields)
{
    struct VersionCase {
        const char* text; // null: no attribute
        bool ok;
        unsigned major, minor;
    };
    // A new object starts at 1.0, so the zeros after a refused read show that the version was
    // reset, even for "2", whose number can be read. Of "1.0.3" the first two parts count and the
    // third is ignored.
    const VersionCase cases[] = {{"1", true, 1, 0},   {"1.0", true, 1, 0}, {"1.0.3", true, 1, 0}, {"0", true, 0, 0},
                                 {"2", false, 0, 0},  {"1x", false, 0, 0}, {nullptr, false, 0, 0}};
    for (const auto& c : cases) {
        auto element = std::make_unique<XmlElement>(ProbeSettings::kElement);
        if (c.text)
            element->AppendAttribute(std::make_unique<XmlAttribute>(QStringLiteral("version"), QString::fromUtf8(c.text)));
        // Fields follow the version so that only the version decides.
        auto filled = writtenProbe(ProbeSettings());
        // Only names and texts are copied, so Curve loses its attributes and gets its Size back
        // below. It has no entry children to lose, because the default curve is all zeros.
        for (const auto& child : filled->children().front()->children())
            element->AddTextChild(child->name(), child->text().value_or(QString()));
        element->ChildByName(QStringLiteral("Curve"))
            ->AppendAttribute(std::make_unique<XmlAttribute>(QStringLiteral("Size"), QStringLiteral("5")));
        ProbeSettings s;
        EXPECT_EQ(s.ReadXml(element.get()), c.ok) << (c.text ? c.text : "none");
        EXPECT_EQ(s.GetMajorVersion(), c.major) << (c.text ? c.text : "none");
        EXPECT_EQ(s.GetMinorVersion(), c.minor) << (c.text ? c.text : "none");
    }
    // Version 0 reads, but is then not equal to a default object.
    auto root = writtenProbe(ProbeSettings());
    XmlElement* e = root->children().front().get();
    const_cast<XmlAttribute*>(e->attributes()[0].get())->value = QStringLiteral("0");
    ProbeSettings zero;
    EXPECT_TRUE(zero.ReadXml(e));
    // The fields are all at their defaults; the major version, 0 against 1, is the only
    // difference.
    EXPECT_FALSE(zero.IsEqual(ProbeSettings().Clone().get()));

    // A field without text fails the read; fields before it keep their values.
    auto partial = std::make_unique<XmlElement>(ProbeSettings::kElement);
    partial->SetVersion(1, 0);
    partial->AddIntChild(QStringLiteral("Amount"), 42);
    partial->AddChild(QStringLiteral("Enabled"));
    ProbeSettings p;
    EXPECT_FALSE(p.ReadXml(partial.get()));
    EXPECT_EQ(p.amount, 42);
}

TEST(AdjustmentLayerSettings, ParameterDocuments)
{
    ProbeSettings s;
    // For the int, leading blanks are skipped and reading stops at the first letter, so "  -7abc"
    // gives -7. The entity in the title is decoded by the XML parser.
    EXPECT_TRUE(s.LoadFromXmlText(QStringLiteral(
        "<?xml version=\"1.0\"?><command><parameters>"
        "<int id=\"amount\">  -7abc</int><float id=\"strength\">0.125</float><float id=\"strength\">9</float>"
        "<string id=\"title\">a &amp; b</string>"
        "<floatingPoint-array id=\"curve\">7 1 2 3 4 5 6 7</floatingPoint-array>"
        "</parameters></command>")));
    EXPECT_EQ(s.amount, -7);
    EXPECT_EQ(s.strength, 0.125f); // the first value of a type and id counts
    EXPECT_EQ(s.title, u"a & b");
    EXPECT_EQ(s.curve, (std::vector<float>{1, 2, 3, 4, 5})); // no more than the list holds
    EXPECT_EQ(s.radius, 2.5);                                  // absent: unchanged

    // Not parseable: false and nothing changes.  No "command": all absent.
    ProbeSettings t;
    EXPECT_FALSE(t.LoadFromXmlText(QStringLiteral("<command><parameters")));
    EXPECT_FALSE(t.LoadFromXmlText(QStringLiteral("no markup")));
    EXPECT_TRUE(t.LoadFromXmlText(QStringLiteral("<other><parameters><int id=\"amount\">5</int></parameters></other>")));
    EXPECT_TRUE(t.IsEqual(ProbeSettings().Clone().get()));

    // An array shorter than its count stores what it has and says so.
    CEITCCXMLParser d;
    ASSERT_TRUE(d.Parse(QStringLiteral("<command><parameters><floatingPoint-array id=\"a\">4 0.5 1.5</floatingPoint-array>"
                                       "<floatingPoint-array id=\"e\"></floatingPoint-array></parameters></command>")));
    float values[4] = {9, 9, 9, 9};
    int count = 4;
    EXPECT_FALSE(d.GetFloatingPointArrayParameter(QStringLiteral("a"), values, &count));
    // The count ends at 4 although only two numbers follow it in the text. It does not say how
    // many values were stored, so the caller has to go by the false return.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(values[1], 1.5f);
    EXPECT_EQ(values[2], 9.0f);
    // The call both reads and writes count, so it is set again before each use.
    count = 4;
    // An empty array that is present is a success with a count of 0, unlike a missing one, which
    // returns false.
    EXPECT_TRUE(d.GetFloatingPointArrayParameter(QStringLiteral("e"), values, &count));
    EXPECT_EQ(count, 0);
    count = 4;
    EXPECT_FALSE(d.GetFloatingPointArrayParameter(QStringLiteral("missing"), values, &count));
    int untouched = 3;
    EXPECT_FALSE(d.GetIntParameter(QStringLiteral("a"), &untouched)); // type must match
    EXPECT_EQ(untouched, 3);
}

TEST(AdjustmentLayerSettings, EffectChainFromSettings)
{
    auto context = CreateDirect2DDeviceContext();
    ProbeSettings s;
    AdjustmentRenderInfo info;
    info.Scale = 2.0f;
    auto chain = s.GetAdjustmentEffect(context, &info);
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->entries.size(), 1u);
    EXPECT_EQ(chain->entries[0]->inputIndex, 0);
    float sigma = 0;
    chain->entries[0]->effect->GetValue(gfx::GAUSSIANBLUR_PROP_STANDARD_DEVIATION, &sigma, 4);
    // The radius of 2.5 times a Scale of 2.0 is 5.0. These values are exact in binary, so the
    // comparison can be too.
    EXPECT_EQ(sigma, 5.0f); // pixel lengths times the render scale
    // Every call builds a new effect.
    EXPECT_NE(s.GetAdjustmentEffect(context, &info)->entries[0]->effect, chain->entries[0]->effect);
    // A class that cannot be registered gives no chain at all, not an empty one.
    ProbeSettings::registrationWorks = false;
    EXPECT_EQ(s.GetAdjustmentEffect(context, &info), nullptr);
    // Put back at once, so that the null below can come only from the missing context and later
    // tests find registration working.
    ProbeSettings::registrationWorks = true;
    EXPECT_EQ(s.GetAdjustmentEffect(nullptr, &info), nullptr);
}
