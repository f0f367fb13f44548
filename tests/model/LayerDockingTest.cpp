// A filter's docking survives a save and reload unchanged, whatever the
// element did to its range before the save.
#include "ModelFixtures.h"

#include "model/properties/CPropertyLayer.h"

#include <gtest/gtest.h>
#include <json/value.h>
#include <limits>

namespace {

// Holds copies of the values, so a list taken earlier does not follow later changes to the clip.
struct Entry {
    double begin, end;
    int dock;
};

// Flattens all rows into one list, row by row, so a comparison by index also checks the order of
// the entries. Which row an entry came from is not kept.
std::vector<Entry> entries(CPropertyController* c)
{
    std::vector<Entry> out;
    for (const LayerPtr& l : c->GetLayers())
        for (const LayerPropertyPtr& p : l->GetProperties())
            out.push_back({p->GetBeginTime(), p->GetEndTime(), p->GetDockFlags()});
    return out;
}

void expectSameEntries(const std::vector<Entry>& a, const std::vector<Entry>& b, const char* what)
{
    // A failed ASSERT leaves only this helper and the calling test goes on. It keeps the loop from
    // reading past the end of b when b is shorter.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_DOUBLE_EQ(a[i].begin, b[i].begin) << what << " entry " << i;
        EXPECT_DOUBLE_EQ(a[i].end, b[i].end) << what << " entry " << i;
        EXPECT_EQ(a[i].dock, b[i].dock) << what << " entry " << i;
    }
}

// Saves the clip's rows and reads them into a new clip of the same range.
std::vector<Entry> reloaded(DocumentFixture& f, TestVideo& clip)
{
    Json::Value saved(Json::objectValue);
    clip.GetController()->WriteJson(saved);
    auto copy = AddClip(f.doc, f.track, clip.GetBeginTime(), clip.GetEndTime());
    copy->GetController()->ReadJson(saved);
    return entries(copy->GetController());
}

} // namespace

TEST(LayerDocking, ClampedEntriesSaveTheDockingAReloadFinds)
{
    struct Case {
        const char* what;
        double filterBegin, filterEnd;
        int dock;
        double newBegin, newEnd;
    };
    // The filter times fit the clip's first range of 0 to 10; the last two numbers are the range
    // it changes to. In the second case the filter at 7 to 10 lies wholly past the new end of 4.
    const Case cases[] = {
        {"docked at the begin, the begin moved past its end", 0, 3, CLayerProperty::DockBegin, 5, 10},
        {"docked at the end, the end moved before its begin", 7, 10, CLayerProperty::DockEnd, 0, 4},
        {"docked at the begin, clamped onto the element's end", 2, 6, CLayerProperty::DockBegin, 6, 10},
        {"docked at the begin, not clamped", 0, 3, CLayerProperty::DockBegin, 1, 10},
    };
    for (const Case& k : cases) {
        DocumentFixture f;
        auto clip = AddClip(f.doc, f.track, 0, 10);
        CPropertyController* c = clip->GetController();
        auto filter = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(c, 3, 1));
        filter->SetTimes(k.filterBegin, k.filterEnd);
        ASSERT_TRUE(c->AddLayerProperty(filter)) << k.what;
        // The flags are set after the filter joins the row and before the range changes, so the
        // case's docking is in place when the controller adapts the entries.
        filter->SetDockFlags(k.dock);
        clip->SetBeginTime(k.newBegin);
        clip->SetEndTime(k.newEnd);
        // Called after both setters, so the entries are adapted to the final range, such as 5 to
        // 10.
        c->OnOwnerTimesChanged();

        // No clamped times are spelled out: the test only asks that a reload gives what the
        // controller holds now.
        const std::vector<Entry> now = entries(c);
        const std::vector<Entry> once = reloaded(f, *clip);
        expectSameEntries(now, once, k.what);
        // And the reload of the reload changes nothing either.
        auto again = AddClip(f.doc, f.track, clip->GetBeginTime(), clip->GetEndTime());
        Json::Value saved(Json::objectValue);
        c->WriteJson(saved);
        again->GetController()->ReadJson(saved);
        expectSameEntries(entries(again->GetController()), reloaded(f, *again), k.what);
    }
}

TEST(LayerDocking, EntriesReadWithAnEndBeforeTheBeginAreRepaired)
{
    DocumentFixture f;
    struct Case {
        double begin, end;
        double wantBegin, wantEnd;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A reversed end is raised to the begin, so 6 to 2 becomes 6 to 6. An infinite time takes the
    // finite one's value, and two infinite times become 0.
    const Case cases[] = {{6, 2, 6, 6}, {3, 3, 3, 3}, {inf, 4, 4, 4}, {2, -inf, 2, 2}, {-inf, inf, 0, 0}};
    for (const Case& k : cases) {
        // A saved row with one filter, its times then damaged.
        auto source = AddClip(f.doc, f.track, 0, 10);
        auto filter = std::dynamic_pointer_cast<CLayerProperty>(
            CPropertyController::CreateProperty(source->GetController(), 3, 1));
        filter->SetTimes(1, 2);
        ASSERT_TRUE(source->GetController()->AddLayerProperty(filter));
        Json::Value object(Json::objectValue);
        source->GetController()->WriteJson(object);
        // The reference points into object, so the writes below change what ReadJson gets. A
        // missing key or index would yield a null value here instead of an error, which the ASSERT
        // catches.
        Json::Value& prop = object["attributesLayers"][0]["layerproperties"][0];
        ASSERT_TRUE(prop.isObject());
        prop["begintimestamp"] = k.begin;
        prop["endtimestamp"] = k.end;
        auto clip = AddClip(f.doc, f.track, 0, 10);
        clip->GetController()->ReadJson(object);
        const std::vector<Entry> read = entries(clip->GetController());
        ASSERT_EQ(read.size(), 1u) << k.begin << " " << k.end;
        EXPECT_DOUBLE_EQ(read[0].begin, k.wantBegin) << k.begin << " " << k.end;
        EXPECT_DOUBLE_EQ(read[0].end, k.wantEnd) << k.begin << " " << k.end;
        expectSameEntries(read, reloaded(f, *clip), "reversed entry");
    }

    // The older generation counts frames; the same repair applies.
    Json::Value prop(Json::objectValue);
    // At 30 frames per second, 90 frames are 3.0 seconds and 30 are 1.0, so the end is raised to
    // 3.0.
    prop["begintimestamp"] = 90;
    prop["entimestamp"] = 30;
    auto p = std::dynamic_pointer_cast<CLayerProperty>(CPropertyController::CreateProperty(nullptr, 3, 11));
    p->ReadJsonV4(prop);
    EXPECT_DOUBLE_EQ(p->GetBeginTime(), 3.0);
    EXPECT_DOUBLE_EQ(p->GetEndTime(), 3.0);
}
