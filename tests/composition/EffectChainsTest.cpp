/*
 * Checks which filters of a clip the renderer turns into effect chains at a given time, in which
 * order, in which of two lists and with which per-frame values. The filters carry settings that
 * stamp a tag on the chain they return, so a list of chains reads back as a list of numbers. Most
 * tests add filters to a FilterStack, ask it for the chains and compare the tags or the remembered
 * request; the last one checks the phase arithmetic without a renderer.
 */
#include "CompositionFixtures.h"

#include "composition/CMoLayerRenderer.h"
#include "model/properties/CFilterProperty.h"
#include "model/properties/CPropertyLayer.h"

#include <gtest/gtest.h>

namespace {

// Settings whose chain names the filter it came from and which remember
// the render information of the last request.
class TaggedSettings : public pimage::CAdjustmentLayerSettings {
public:
    explicit TaggedSettings(int tag) : tag(tag) {}
    struct Entry : pimage::CAdjustmentLayerEffect {
        int tag = 0;
    };
    // The method is const, so the copy kept in last has to be mutable. A null info resets it to
    // defaults, so values of an earlier request cannot linger.
    std::shared_ptr<pimage::CAdjustmentLayerEffectChain> GetAdjustmentEffect(
        const pimage::CDirect2DContextWrapperPtr&, const pimage::AdjustmentRenderInfo* info) const override
    {
        last = info ? *info : pimage::AdjustmentRenderInfo{};
        auto chain = pimage::CAdjustmentLayerEffectChain::Create();
        auto entry = std::make_shared<Entry>();
        entry->tag = tag;
        chain->entries.push_back(entry);
        return chain;
    }
    int tag;
    mutable pimage::AdjustmentRenderInfo last;
};

// Valid only for chains made by TaggedSettings, as the static cast is unchecked; at(0) throws on a
// chain with no entry.
int TagOf(const std::shared_ptr<pimage::CAdjustmentLayerEffectChain>& chain)
{
    return static_cast<TaggedSettings::Entry*>(chain->entries.at(0).get())->tag;
}

std::vector<int> Tags(const std::shared_ptr<pimage::EffectChainList>& list)
{
    std::vector<int> tags;
    for (const auto& c : *list)
        tags.push_back(TagOf(c));
    return tags;
}

// Members are built in declaration order: the document comes first because clip is made in it, and
// the constructor body finds manager and renderer ready.
struct FilterStack {
    StackDocument d;
    std::shared_ptr<TestVideo> clip = d.Clip(1, 0, 10);
    LayerManagerPtr manager = std::make_shared<CMoMultiLayerManager>();
    CMoLayerRenderer renderer{[] {
        CompositorOptions o;
        o.frameRate = [] { return 30.0; };
        return o;
    }()};
    pimage::CDirect2DContextWrapperPtr wrapper = pimage::CreateDirect2DDeviceContext();

    FilterStack()
    {
        LayerSource info;
        info.kind = LayerKind::Video;
        info.element = clip;
        manager->AddLayer(info, -1, 0);
        renderer.SetLayerManager(manager);
    }
    // A filter of the type on its own row, with tagged settings.
    std::shared_ptr<CFilterProperty> Add(int typeId, double begin, double end, int tag)
    {
        auto filter = std::dynamic_pointer_cast<CFilterProperty>(
            CPropertyController::CreateProperty(clip->GetController(), PropertyTypeId::FilterSelector, typeId - 3));
        filter->SetTimes(begin, end);
        filter->settings = std::make_shared<TaggedSettings>(tag);
        // Each call appends a new row, so the order of the calls is the order of the rows.
        auto row = clip->GetController()->MakeLayer(typeId);
        clip->GetController()->AppendLayer(row);
        row->AddProperty(filter);
        return filter;
    }
    FilterEffectChains Build(double t, float renderScale = 1.0f)
    {
        return renderer.BuildFilterEffectChains(wrapper, manager, MakeLayerKey(0, 0), 1.0f, renderScale, t);
    }
};

} // namespace

TEST(LayerEffectChains, ActiveFiltersOrderAndLists)
{
    struct ChainCase {
        const char* name;
        double t;
        std::vector<int> image, backdrop;
    };
    FilterStack s;
    EXPECT_TRUE(s.Build(1.0).image->empty()) << "no rows";
    s.Add(9, 2.0, 4.0, 1);  // a blur on the first row
    s.Add(31, 3.0, 6.0, 2); // the background blur on the second
    s.Add(14, 3.0, 6.0, 3); // a third row
    // A filter counts from its begin up to but not including its end: the first is there at 2.0
    // and gone at 4.0. At 3.5 all three are active; the image list runs from the last row to the
    // first, {3, 1}, and tag 2 goes to the backdrop list. An end nearer than 1e-6 counts as
    // reached.
    const ChainCase cases[] = {
        {"before everything", 1.0, {}, {}},
        {"a filter begins exactly here", 2.0, {1}, {}},
        {"rows in reverse order", 3.5, {3, 1}, {2}},
        {"a filter ends exactly here", 4.0, {3}, {2}},
        {"within 1e-6 of the end", 6.0 - 5e-7, {}, {}},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FilterEffectChains chains = s.Build(c.t);
        EXPECT_EQ(Tags(chains.image), c.image);
        EXPECT_EQ(Tags(chains.backdrop), c.backdrop);
    }
    // Filters are active at 3.5, so the empty list comes from the null argument; image must still
    // point to a list.
    EXPECT_TRUE(s.renderer.BuildFilterEffectChains(nullptr, s.manager, MakeLayerKey(0, 0), 1, 1, 3.5).image->empty());
    EXPECT_TRUE(s.renderer.BuildFilterEffectChains(s.wrapper, nullptr, MakeLayerKey(0, 0), 1, 1, 3.5).image->empty());
}

TEST(LayerEffectChains, ColourPickingLeavesOutTheColourKeyedFilters)
{
    FilterStack s;
    s.Add(27, 0, 5, 27);
    s.Add(32, 0, 5, 32);
    s.Add(9, 0, 5, 9);
    EXPECT_EQ(Tags(s.Build(1.0).image), (std::vector<int>{9, 32, 27}));
    s.manager->SetColorPickMode(1);
    EXPECT_EQ(Tags(s.Build(1.0).image), (std::vector<int>{9}));
    s.manager->SetColorPickMode(0);
    EXPECT_EQ(Tags(s.Build(1.0).image), (std::vector<int>{9, 32, 27}));
}

TEST(LayerEffectChains, PerFrameValuesTravelWithTheRequest)
{
    FilterStack s;
    auto shake = s.Add(29, 1.0, 9.0, 29);
    auto* settings = static_cast<TaggedSettings*>(shake->settings.get());
    struct PhaseCase {
        double elapsed;
        float phase;
    };
    // At 30 frames a second and 15 frames per period, 0.2 is frame 6 and gives 6/15. Frame 15
    // gives 1.0, not 0, and 0.6 is frame 18, three into the next period.
    for (const PhaseCase& c : {PhaseCase{0.2, 6.0f / 15.0f}, PhaseCase{0.5, 1.0f}, PhaseCase{0.6, 3.0f / 15.0f}}) {
        s.Build(1.0 + c.elapsed);
        EXPECT_FLOAT_EQ(settings->last.Progress, c.phase) << c.elapsed;
    }

    auto mosaic = s.Add(28, 0, 9, 28);
    auto* mosaicSettings = static_cast<TaggedSettings*>(mosaic->settings.get());
    s.Build(2.0, 0.5f);
    EXPECT_EQ(mosaicSettings->last.PortionMosaicScale, 0.5f);
    s.Build(2.0, 1.0f);
    EXPECT_EQ(mosaicSettings->last.PortionMosaicScale, 1.0f);
}

TEST(LayerEffectChains, CyclicPhaseNeverDividesByZero)
{
    struct PhaseCase {
        double elapsed;
        int frequency;
        double fps;
        float phase;
    };
    // The period in frames is fps * 1000 / frequency: 2000 at 30 gives 15, 1000 gives 30. An
    // elapsed 0.25 is 7.5 frames and counts as 7; 1.3 is frame 39, nine into the second period. A
    // frequency of 1000000 leaves 0.03 frame and, like zero or negative input, yields phase 0.
    const PhaseCase cases[] = {
        {0.2, 2000, 30, 0.4f}, {0.5, 2000, 30, 1.0f}, {0.6, 2000, 30, 0.2f}, {0.25, 1000, 30, 7.0f / 30.0f},
        {1.3, 1000, 30, 9.0f / 30.0f},
        {1.0, 0, 30, 0.0f},         // a frequency of 0 read from a project
        {1.0, 1000000, 30, 0.0f},   // less than one frame per period
        {1.0, -5, 30, 0.0f},
        {1.0, 2000, 0, 0.0f},
    };
    for (const PhaseCase& c : cases)
        EXPECT_FLOAT_EQ(ComputeCyclicFilterPhase(c.elapsed, c.frequency, c.fps), c.phase)
            << c.elapsed << " " << c.frequency << " " << c.fps;
}
