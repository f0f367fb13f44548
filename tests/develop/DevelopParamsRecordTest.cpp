/*
 * Tests the develop parameter record: equality, cloning, assignment, copying by group, version
 * stamping and whether the style stage is needed. Most records are filled by parsing a settings
 * document built in the test. The StoredDefaults tests instead write a document to the settings
 * store and construct raw records, which read it through a cache shared by the whole process.
 */
#include "DevelopTestSupport.h"
#include "common/TempDir.h"
#include "pimage/CDIBFactory.h"
#include "platform/SettingsStore.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace develop;
using F = DevelopGroupFlags;

namespace {

TEST(DevelopParams, EqualityCloneAndAssign)
{
    CDevelopParams a, b;
    EXPECT_TRUE(a.IsEqual(&b));
    b.m_skipStyle = 1;
    b.progressEnd = 0.5;
    EXPECT_TRUE(a.IsEqual(&b)) << "skip-style and the base fields take no part";
    b.m_platform = 0;
    EXPECT_FALSE(a.IsEqual(&b));
    // Parameters of another filter's type compare as unequal.
    pimage::CGaussianBlurParams other;
    EXPECT_FALSE(a.IsEqual(&other));

    std::unique_ptr<pimage::CFilterParams> clone(b.Clone());
    auto* copy = dynamic_cast<CDevelopParams*>(clone.get());
    ASSERT_NE(copy, nullptr);
    // b still has the flag at 1, so the 0 shows that Clone resets it instead of copying it.
    // IsEqual ignores the flag, so it needs its own check.
    EXPECT_EQ(copy->m_skipStyle, 0);
    EXPECT_TRUE(copy->IsEqual(&b));
    // A band's clone is its own: changing it leaves the original.
    copy->m_pCrop->Left = 0.3;
    copy->m_tuningBrushes.AddStroke(0, "s");
    EXPECT_EQ(b.m_pCrop->Left, 0.0);
    EXPECT_TRUE(b.m_tuningBrushes.Items[0].Strokes.empty());
    EXPECT_NE(copy->m_pCrop.get(), b.m_pCrop.get());

    CDevelopParams target;
    target.m_skipStyle = 1;
    // The address is taken before Assign, to show that a pointer to a group record stays valid
    // across it.
    DevelopExposureSettings* kept = target.m_pExposure.get();
    ReadDevelopSettings(SettingsDocument().f("Exposure.Exposure", 1.5).i("Sharpening.Amount", 9).text(), &b);
    // The progress range is outside IsEqual, so its copy is checked separately below.
    b.progressStart = 0.25;
    target.Assign(b);
    EXPECT_TRUE(target.IsEqual(&b));
    EXPECT_EQ(target.m_skipStyle, 1) << "Assign leaves the flag";
    EXPECT_EQ(target.m_pExposure.get(), kept) << "into the records held";
    EXPECT_EQ(target.progressStart, 0.25);

    // The filters reach the mask sets through the forward-declared pointer.
    EXPECT_EQ(pimage::AdjustmentMaskSetsOf(&a), static_cast<const pimage::CAdjustmentMaskSets*>(&a));
}

TEST(DevelopParams, CopyGroupsAndStampVersions)
{
    CDevelopParams source;
    ReadDevelopSettings(SettingsDocument()
                            .i("Exposure.Active", 1)
                            .i("Exposure.Dehaze", 20)
                            .f("Exposure.Exposure", 1)
                            .i("Exposure.Version", 9)
                            .i("Style.EnablePhotoEffect", 1)
                            .i("Style.PhotoEffect", 3)
                            .i("TuningGradients.Active", 1)
                            .text(),
                        &source);
    source.m_pExposure->Version = 4;
    CDevelopParams target;
    DevelopGroupFlags only;
    // A new flag set starts with groups selected, as the version stamping below relies on, so it
    // is emptied before one flag is chosen.
    only.SetAll(0);
    only.Set(F::StylePhotoEffect);
    source.CopyGroupsTo(&target, only);
    const CDevelopParams fresh;
    EXPECT_TRUE(target.IsEqual(&fresh)) << "the photo-effect flag selects nothing";
    only.SetAll(0);
    // A single-field flag brings the group's Active and Version along with its value. Exposure, 1
    // in the source, stays 0 in the target.
    only.Set(F::ExposureDehaze);
    source.CopyGroupsTo(&target, only);
    EXPECT_EQ(target.m_pExposure->Dehaze, 20);
    EXPECT_EQ(target.m_pExposure->Active, 1);
    EXPECT_EQ(target.m_pExposure->Version, 4);
    EXPECT_EQ(target.m_pExposure->Exposure, 0.0);
    // The photo effect travels with the whole Style group: its value 3 arrives here, though its
    // own flag copied nothing above.
    only.Set(F::Style);
    only.Set(F::TuningGradients);
    source.CopyGroupsTo(&target, only);
    EXPECT_EQ(target.m_pStyle->PhotoEffect, 3);
    EXPECT_EQ(target.m_tuningGradients.Active, 1u);

    DevelopGroupFlags all;
    target.SetGroupVersions(3, all);
    // Stamping passes the skin-tune record by: it reads 9 although 3 was asked for, while exposure
    // goes from 4 to 3.
    EXPECT_EQ(target.m_pSkinTune->Version, 9);
    EXPECT_EQ(target.m_pExposure->Version, 3);
    EXPECT_EQ(target.m_detailRadialGradients.Version, 3);
    EXPECT_EQ(target.m_pCloneHeal->Version, 3);
}

TEST(DevelopParams, StyleStageQuery)
{
    // A value counts only while its group is active: Dehaze 5 needs the stage with Exposure.Active
    // and not without it. An active group with nothing to do does not need it either, as SkinTune
    // without Glow shows.
    const std::vector<std::pair<SettingsDocument, bool>> cases = {
        {SettingsDocument(), false},
        {SettingsDocument().i("Exposure.Dehaze", 5), false},
        {SettingsDocument().i("Exposure.Dehaze", 5).i("Exposure.Active", 1), true},
        {SettingsDocument().i("SkinTune.Active", 1).i("SkinTune.Glow", 1), true},
        {SettingsDocument().i("SkinTune.Active", 1), false},
        {SettingsDocument().i("Style.Active", 1).i("Style.EnableGradientMap", 1), true},
        {SettingsDocument().i("Style.EnableAddColor", 1), false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        CDevelopParams p;
        ReadDevelopSettings(cases[i].first.text(), &p);
        EXPECT_EQ(p.NeedsStyleStage(), cases[i].second) << i;
    }
}

class StoredDefaults : public ::testing::Test {
protected:
    // The cache outlives a test, so without clearing it a document stored by one test would reach
    // the next.
    void SetUp() override { ClearStoredDefaultRawSettingsForTests(); }
    void TearDown() override { ClearStoredDefaultRawSettingsForTests(); }
    // Call this before the test builds its first raw record, since a parsed document is kept from
    // then on.
    void store(const QString& document)
    {
        auto key = platform::SettingsKey::open(platform::SettingsRoot::CurrentUser,
                                               QStringLiteral("Software\\Kerbo Systems\\Develop Mode\\Default Raw Settings"),
                                               true);
        ASSERT_TRUE(key);
        key->setValue(QStringLiteral("Generic"), platform::SettingsValue::fromString(document));
        ASSERT_EQ(key->flush(), platform::SettingsError::kOk);
    }
    // As a member it exists before SetUp and until after TearDown, so both clears and the store
    // happen within its lifetime.
    TempHome home;
};

TEST_F(StoredDefaults, RawResetWithoutAStoredDocument)
{
    CDevelopParams raw(true), plain(false);
    EXPECT_EQ(raw.m_pSharpening->Active, 1);
    EXPECT_EQ(raw.m_pSharpening->Amount, 75);
    EXPECT_EQ(plain.m_pSharpening->Active, 0);
    EXPECT_EQ(plain.m_pSharpening->Amount, 0);
    EXPECT_EQ(StoredDefaultRawSettingsParseCount(), 0);
}

TEST_F(StoredDefaults, TheStoredGroupsReplaceTheDefaultsOnce)
{
    // Sharpening.Active is left out on purpose. The raw reset alone would make it 1, so the 0
    // expected below can only come from the stored record.
    store(SettingsDocument().i("Sharpening.Amount", 30).f("Crop.Left", 0.2).i("Vignette.Strength", 0).text());
    // Only the groups the document held are copied; others keep the raw reset.
    std::vector<std::unique_ptr<CDevelopParams>> made(16);
    // The vector already has its 16 slots and each thread fills its own, so no lock is needed
    // here. The threads compete for the first read of the defaults, and the count of 1 shows that
    // one parse served them all.
    std::vector<std::thread> threads;
    for (auto& slot : made)
        threads.emplace_back([&slot] { slot = std::make_unique<CDevelopParams>(true); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(StoredDefaultRawSettingsParseCount(), 1);
    for (const auto& p : made) {
        EXPECT_EQ(p->m_pSharpening->Amount, 30);
        EXPECT_EQ(p->m_pSharpening->Active, 0) << "the stored group replaces the whole record";
        EXPECT_EQ(p->m_pCrop->Left, 0.2);
        EXPECT_EQ(p->m_pCrop->ProportionOrientation, -1);
        EXPECT_TRUE(p->IsEqual(made[0].get()));
    }
    CDevelopParams plain(false);
    EXPECT_EQ(plain.m_pSharpening->Amount, 0) << "only the raw reset reads them";
    CDevelopParams again(true);
    EXPECT_EQ(StoredDefaultRawSettingsParseCount(), 1) << "cached for the process";
}

TEST_F(StoredDefaults, ADamagedStoredDocumentLeavesTheDefaults)
{
    // This line is not in the document format, so nothing is taken from it and Amount stays at 75
    // instead of 3.
    store(QStringLiteral("Sharpening.Amount = 3"));
    CDevelopParams raw(true);
    EXPECT_EQ(raw.m_pSharpening->Amount, 75);
}

} // namespace
