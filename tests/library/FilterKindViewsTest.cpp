/*
 * Starts with the descriptor table itself, checking that its numbers are unique and its defaults
 * fit their ranges. Then it compares the table with the model's kinds, the image core's settings
 * and effects, the settings panels and the library grids. Nearly all tests loop over
 * filterkinds::kAll, so a kind added there is picked up without a change here and fails until the
 * other parts know it. Most messages carry the kind's id, which tells the failing kind in a loop.
 */
#include "LibraryTestSupport.h"

#include "core/FilterKinds.h"
#include "library/CPresetGridPane.h"
#include "model/CAdvanceItemManager.h"
#include "model/properties/CFilterProperty.h"
#include "panels/FilterLibraryItems.h"
#include "panels/PanelCatalogue.h"
#include "panels/SliderSettingsPanels.h"
#include "pimage/AdjustmentLayerKinds.h"
#include "pimage/CDirect2DContextWrapper.h"
#include "pimage/ImageCoreTables.h"
#include "core/XmlElement.h"
#include "timeline/LibraryDragData.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/CTipWindow.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

// Every part of the program that names filter kinds is a view of the kinds'
// descriptors: these walk the descriptors and ask each view about them.

using filterkinds::Kind;
using filterkinds::Param;

namespace {

// Lets two C strings be compared by content with null allowed: building a std::string from a null
// pointer is undefined, and here two nulls simply compare equal.
std::string text(const char* s)
{
    return s ? std::string(s) : std::string("(none)");
}

// Where a number must name one kind, no two kinds share it.
template <typename Get>
void expectUnique(const char* what, Get get)
{
    // The set's element type is whatever the getter returns. A getter for a name must therefore
    // return a std::string, as with text(), because a set of char pointers would compare addresses
    // and miss equal names.
    std::set<decltype(get(*filterkinds::kAll[0]))> seen;
    for (const Kind* k : filterkinds::kAll)
        EXPECT_TRUE(seen.insert(get(*k)).second) << what << " of " << k->id << " is used twice";
}

const Kind* byFilterIndex(int filterIndex)
{
    // A filter index is the model's type id less 3, so index 4 asks for type id 7. Null means that
    // no kind has that index.
    return filterkinds::ByModelKind(filterIndex + 3);
}

} // namespace

TEST(FilterKinds, NumbersAndNamesThatNameOneKindAreUnique)
{
    expectUnique("type id", [](const Kind& k) { return k.modelKind; });
    expectUnique("settings kind", [](const Kind& k) { return k.layerKind; });
    expectUnique("element name", [](const Kind& k) { return text(k.elementName); });
    expectUnique("panel window id", [](const Kind& k) { return k.panelControlId; });
    expectUnique("id", [](const Kind& k) { return text(k.id); });
    std::set<std::string> keys, pictures;
    // The library type need be unique only within its page, so the page is part of the entry.
    std::set<std::pair<filterkinds::LibraryPage, int>> items;
    for (const Kind* k : filterkinds::kAll) {
        // Compares addresses: the lookup must return the descriptor in the table, not an equal
        // copy.
        EXPECT_EQ(filterkinds::ByModelKind(k->modelKind), k) << k->id;
        EXPECT_EQ(filterkinds::ByLayerKind(k->layerKind), k) << k->id;
        if (k->nameKey) {
            EXPECT_TRUE(keys.insert(k->nameKey).second) << k->id;
        }
        // With the next check, the key, section and English name are either all set or all null,
        // so code that finds a key can use the others.
        EXPECT_EQ(k->nameKey == nullptr, k->nameSection == nullptr) << k->id;
        EXPECT_EQ(k->nameKey == nullptr, k->englishName == nullptr) << k->id;
        const bool inLibrary = k->libraryPage != filterkinds::LibraryPage::None;
        // A kind on no library page must have neither a picture nor a library type, the latter
        // shown by a negative number; a kind on a page must have both.
        EXPECT_EQ(inLibrary, k->picture != nullptr) << k->id;
        EXPECT_EQ(inLibrary, k->libraryType >= 0) << k->id;
        if (inLibrary) {
            EXPECT_TRUE(items.insert({k->libraryPage, k->libraryType}).second) << k->id;
            EXPECT_TRUE(pictures.insert(k->picture).second) << k->id;
            // The page decides the language-file section of the name.
            EXPECT_EQ(text(k->nameSection), text(k->InFilterLibrary() ? filterkinds::kFilterSection
                                                                      : filterkinds::kAdvanceSection))
                << k->id;
        }
    }
    // The kinds are listed by type id.
    for (size_t i = 1; i < std::size(filterkinds::kAll); ++i)
        EXPECT_LT(filterkinds::kAll[i - 1]->modelKind, filterkinds::kAll[i]->modelKind);
}

TEST(FilterKinds, DefaultsLieWithinTheirControlsRanges)
{
    for (const Kind* k : filterkinds::kAll) {
        std::set<std::string> keys;
        std::set<int> rows;
        for (const Param& p : k->params) {
            EXPECT_TRUE(keys.insert(p.key).second) << k->id << " " << p.key;
            // A parameter without a control still takes part in the unique key check, but it must
            // have the row -1 and has no range to test.
            if (!p.OnPanel()) {
                EXPECT_EQ(p.panelRow, -1) << k->id << " " << p.key;
                continue;
            }
            EXPECT_TRUE(p.labelSection && p.labelText) << k->id << " " << p.key;
            EXPECT_TRUE(rows.insert(p.panelRow).second) << k->id << " " << p.key;
            EXPECT_LE(p.minimum, p.maximum) << k->id << " " << p.key;
            // The control works in the stored value times the divisor: a default of 0.5 with a
            // divisor of 100 stands at 50, and it is this 50 that must lie between minimum and
            // maximum.
            EXPECT_GE(p.defaultValue * p.divisor, p.minimum) << k->id << " " << p.key;
            EXPECT_LE(p.defaultValue * p.divisor, p.maximum) << k->id << " " << p.key;
            EXPECT_GE(p.SliderStart(), p.minimum) << k->id << " " << p.key;
            EXPECT_LE(p.SliderStart(), p.maximum) << k->id << " " << p.key;
            if (p.choices.empty())
                continue;
            const int d = int(p.defaultValue);
            // A parameter with choices stores either the position in the list or the chosen value.
            // With positions, four choices give the range 0 to 3. With values, the default must be
            // one of the choices and the first and last choice are the ends of the range, so the
            // list has to begin with its lowest value and end with its highest.
            if (p.storesPosition) {
                EXPECT_EQ(p.minimum, 0) << k->id;
                EXPECT_EQ(p.maximum, int(p.choices.size()) - 1) << k->id;
            } else {
                EXPECT_NE(std::find(p.choices.begin(), p.choices.end(), d), p.choices.end()) << k->id;
                EXPECT_EQ(p.minimum, p.choices.front()) << k->id;
                EXPECT_EQ(p.maximum, p.choices.back()) << k->id;
            }
        }
        // The rows of a panel follow each other from the top.
        if (!rows.empty()) {
            // The rows were found to be distinct above, so a first row of 0 and a last row of
            // count less one leave no gaps. Rows 0, 1 and 3 would fail, with a last row of 3
            // against an expected 2.
            EXPECT_EQ(*rows.begin(), 0) << k->id;
            EXPECT_EQ(*rows.rbegin(), int(rows.size()) - 1) << k->id;
        }
    }
}

TEST(FilterKinds, TheModelsKindsAreTheDescriptors)
{
    for (const Kind* k : filterkinds::kAll) {
        const FilterKindInfo* info = FindFilterKind(k->modelKind);
        ASSERT_TRUE(info) << k->id;
        EXPECT_EQ(info->descriptor, k);
        EXPECT_EQ(info->typeId, k->modelKind);
        EXPECT_EQ(info->fromFilterLibrary, k->InFilterLibrary()) << k->id;
        // Stops here if the sizes differ, because the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(info->params.size(), k->params.size()) << k->id;
        for (size_t i = 0; i < info->params.size(); ++i) {
            EXPECT_EQ(text(info->params[i].key), text(k->params[i].key)) << k->id;
            EXPECT_EQ(info->params[i].defaultValue, k->params[i].defaultValue) << k->id;
        }
        // The factory key round-trips to the kind.
        EXPECT_TRUE(IsKnownFilterIndex(k->FilterIndex())) << k->id;
        // Builds a real property from the filter index and asks it for its type, so the offset
        // between the two numbers is checked through the factory as well.
        auto property = CreateFilterProperty(nullptr, k->FilterIndex());
        ASSERT_TRUE(property) << k->id;
        EXPECT_EQ(property->GetPropertyType(), k->modelKind) << k->id;
    }
    // Goes past both ends of the known indexes on purpose: an index without a kind must be refused
    // by the model too.
    for (int index = -1; index <= 40; ++index)
        EXPECT_EQ(IsKnownFilterIndex(index), byFilterIndex(index) != nullptr) << index;
}

TEST(FilterKinds, TheImageCoresKindsNamesAndEffectsAreTheDescriptors)
{
    const auto& elementNames = pimage::AdjustmentLayerElementNames();
    // Equal sizes, together with the search below that finds each kind's entry, leave no room for
    // an extra name in the image core.
    ASSERT_EQ(elementNames.size(), std::size(filterkinds::kAll));
    for (const Kind* k : filterkinds::kAll) {
        pimage::CAdjustmentLayerSettingsPtr s = pimage::CreateAdjustmentLayerSettings(k->layerKind);
        ASSERT_TRUE(s) << k->id;
        EXPECT_EQ(s->GetSettingsKind(), k->layerKind) << k->id;
        // WriteXml adds the settings as a child of the element it is given, so an empty root is
        // needed and the settings element is its first child.
        XmlElement root(QStringLiteral("root"));
        ASSERT_TRUE(s->WriteXml(&root)) << k->id;
        EXPECT_EQ(root.children().front()->name(), QString::fromLatin1(k->elementName)) << k->id;
        EXPECT_NE(std::find_if(elementNames.begin(), elementNames.end(),
                               [&](const auto& e) {
                                   return e.kind == k->layerKind && text(e.name) == text(k->elementName);
                               }),
                  elementNames.end())
            << k->id;

        // A new settings object holds the kind's defaults under the same
        // keys (the settings XML spells them in its own case).
        const XmlElement& element = *root.children().front();
        for (const Param& p : k->params) {
            // Text parameters have no number to compare.
            if (p.type == filterkinds::ParamType::String)
                continue;
            // A parameter is compared when the XML has a child of its name with a text; one that
            // the XML does not write is passed over.
            for (const auto& child : element.children()) {
                if (child->name().compare(QString::fromLatin1(p.key), Qt::CaseInsensitive) == 0 && child->text()) {
                    EXPECT_NEAR(child->text()->toDouble(), p.defaultValue, 1e-6) << k->id << " " << p.key;
                }
            }
        }

        // Building the kind's effect leaves the effect it names creatable.
        pimage::CDirect2DContextWrapperPtr context = pimage::CreateDirect2DDeviceContext();
        ASSERT_TRUE(context && context->GetDeviceContext());
        // The returned effect is not used. The call matters for what it leaves behind: afterwards
        // the same device context must be able to create an effect from the descriptor's effect
        // id.
        s->GetAdjustmentEffect(context, nullptr);
        gfx::EffectPtr effect;
        EXPECT_TRUE(gfx::Succeeded(context->GetDeviceContext()->CreateEffect(k->effectId, &effect)) && effect)
            << k->id << " " << k->effectId;
    }
}

TEST(FilterKinds, ThePanelsAndTheirSlidersAreTheDescriptors)
{
    for (const Kind* k : filterkinds::kAll) {
        // Counted and not merely searched for, so that a second recipe for the same kind fails as
        // well as a missing one.
        int recipes = 0;
        for (const PanelRecipe& r : PanelRecipes())
            if (r.typeId == k->modelKind) {
                ++recipes;
                EXPECT_EQ(r.controlId, k->panelControlId) << k->id;
            }
        EXPECT_EQ(recipes, 1) << k->id;

        const SliderPanelSpec* spec = FindSliderPanelSpec(k->modelKind);
        // Not every kind has a panel made of sliders; one without has been checked for its recipe
        // by now and is done.
        if (!spec)
            continue;
        EXPECT_EQ(spec->windowId, k->panelControlId) << k->id;
        size_t shown = 0;
        for (const Param& p : k->params) {
            if (!p.OnPanel())
                continue;
            ++shown;
            // Guards the indexing in the next line, as a row beyond the end would read outside the
            // list.
            ASSERT_LT(size_t(p.panelRow), spec->rows.size()) << k->id << " " << p.key;
            // The rows hold pointers to the descriptors' own parameters. The loop takes them by
            // reference for this reason; a copy would have another address.
            EXPECT_EQ(spec->rows[size_t(p.panelRow)], &p) << k->id << " " << p.key;
        }
        // Each shown parameter was found at its row, so equal counts mean that the panel has no
        // further rows.
        EXPECT_EQ(spec->rows.size(), shown) << k->id;
    }
}

TEST(FilterKinds, TheLibraryItemsNameTheKindTheyDrag)
{
    // The panels' list of the filter library's names.
    size_t inLibrary = 0;
    for (const Kind* k : filterkinds::kAll)
        inLibrary += k->InFilterLibrary() ? 1 : 0;
    // The loop below goes over the items alone and would not notice a kind missing from them; the
    // count does.
    ASSERT_EQ(FilterLibraryItems().size(), inLibrary);
    for (const FilterLibraryItem& item : FilterLibraryItems()) {
        const Kind* k = byFilterIndex(item.filterIndex);
        ASSERT_TRUE(k && k->InFilterLibrary()) << item.filterIndex;
        EXPECT_EQ(text(item.languageKey), text(k->nameKey)) << k->id;
    }

    // The library's two grids: every filter item drags the kind whose name
    // and picture it shows, and every picture is one of the skin's.
    LibraryFixture fixture;
    CTipWindow tip;
    LibraryServices services;
    services.tip = &tip;
    // Collected once from the skin's own table, so each grid item below can be checked by a
    // lookup.
    std::set<std::string> skinPictures;
    for (int i = 0; i < CSkinResources::PictureCount(); ++i)
        skinPictures.insert(CSkinResources::PictureFile(i).toStdString());
    CImageFilterLibraryWnd filters(services, QStringLiteral("Filters"));
    CAdvanceLibraryWnd advance(services, QStringLiteral("Advance"));
    size_t filterItems = 0;
    // The casts give both entries the same pointer type, without which the braced list could not
    // be deduced.
    for (const CPresetGridPane* pane : {static_cast<const CPresetGridPane*>(&filters),
                                        static_cast<const CPresetGridPane*>(&advance)}) {
        for (const auto& item : pane->Items()) {
            // A grid may also hold items that drag something other than a filter; those name no
            // kind.
            if (item->def.dragKind != LibraryDrag::Filter)
                continue;
            ++filterItems;
            const Kind* k = byFilterIndex(item->def.dragId);
            ASSERT_TRUE(k) << item->def.dragId;
            EXPECT_EQ(item->def.type, k->libraryType) << k->id;
            EXPECT_EQ(text(item->def.key), text(k->nameKey)) << k->id;
            EXPECT_EQ(text(item->def.section), text(k->nameSection)) << k->id;
            EXPECT_EQ(text(item->def.thumbnail), text(k->picture)) << k->id;
            // The grid an item sits in must agree with the page in its kind's descriptor, so an
            // item in the wrong grid fails here.
            EXPECT_EQ(pane == &filters, k->InFilterLibrary()) << k->id;
            EXPECT_TRUE(skinPictures.count(text(k->picture))) << k->id << " " << k->picture;
            // The name being known to the skin is not enough; the picture must also have been
            // loaded.
            EXPECT_FALSE(item->thumbnail.isNull()) << k->id;
        }
    }
    size_t withItems = 0;
    for (const Kind* k : filterkinds::kAll) {
        withItems += k->libraryPage != filterkinds::LibraryPage::None ? 1 : 0;
        // The model's list of the advanced items names the colour tools too.
        if (k->libraryPage == filterkinds::LibraryPage::Advance) {
            EXPECT_EQ(CAdvanceItemManager::Instance().GetName(k->libraryType), QString::fromUtf8(k->englishName))
                << k->id;
        }
    }
    // Catches a kind that names a library page but has no item in either grid, which the loop over
    // the items cannot see.
    EXPECT_EQ(filterItems, withItems);
}
