// The audio formats and properties of the recorder's profile files.
#include "RecorderTestSupport.h"

#include "platform/IniProfile.h"
#include "recorder/CAudioProfileLists.h"
#include "recorder/RecorderTexts.h"

#include <gtest/gtest.h>

using namespace recorder;
using RecorderStore = recorder::COptions;

namespace {

// Writes profile files into program/Profiles under the fixture's temporary home and returns their
// paths. Writing the same name again replaces the content, which the loop over damaged files
// relies on.
class AudioProfiles : public ::testing::Test, public RecorderFixture {
protected:
    QString write(const char* name, const QByteArray& xml)
    {
        const QString path = home.file(QStringLiteral("program/Profiles/") + QLatin1String(name));
        writeTestFile(path, xml);
        return path;
    }
};

// An index with several competing answers. Two blocks carry Id 0 and the later one counts, so
// ProfID 9 must not turn up. Inside that block two SubProperty elements are named PCM, and again
// the later one counts: FIRST is passed over for P_A and P_B. Positions without a ProfID are left
// out, and the SubProperty with the empty name is kept as a format of its own.
const QByteArray kIndex = R"(<?xml version="1.0" encoding="UTF-8"?>
<Input>
  <Audio Id="0"><Control Name="Format"><Position ProfID="9" LangID="old"/></Control></Audio>
  <Audio Id="1"><Control Name="Format"><Position ProfID="1"/></Control></Audio>
  <Audio Id="0">
    <Control Name="Format"><Position ProfID="0" LangID="x"/><Position LangID="no id"/><Position ProfID="1" LangID="y"/></Control>
    <Control Name="Property">
      <SubProperty Name="PCM"><Position ProfID="0" LangID="FIRST"/></SubProperty>
      <SubProperty Name="PCM"><Position ProfID="0" LangID="P_A"/><Position LangID="skipped"/><Position ProfID="1" LangID="P_B"/></SubProperty>
      <SubProperty Name=""><Position ProfID="0" LangID="EMPTY_FORMAT"/></SubProperty>
    </Control>
  </Audio>
</Input>)";

// Here too the last block with Id 0 counts, so the values of 9 must not appear. Within the block
// the order is the other way round from the index: the first matching position wins, which rules
// out the 7s and the 5s.
const QByteArray kData = R"(<?xml version="1.0" encoding="UTF-8"?>
<DATA>
  <Audio Id="0"><Control Name="PCM"><Position LangID="P_B" Channel="9" BitsPerSample="9" SamplesPerSeconds="9"/></Control></Audio>
  <Audio Id="0">
    <Control Name="PCM">
      <Position LangID="P_A" Channel="1" BitsPerSample="8" SamplesPerSeconds="8000"/>
      <Position LangID="P_B" Channel=" 2x" BitsPerSample="sixteen" SamplesPerSeconds="+44100"/>
      <Position LangID="P_B" Channel="7" BitsPerSample="7" SamplesPerSeconds="7"/>
    </Control>
    <Control Name="PCM"><Position LangID="P_A" Channel="5" BitsPerSample="5" SamplesPerSeconds="5"/></Control>
  </Audio>
</DATA>)";

TEST_F(AudioProfiles, ListsFollowTheLastAudioBlockAndTheFirstMatchingNumbers)
{
    CAudioProfileLists lists;
    ASSERT_TRUE(lists.LoadIndex(write("Index_sc.xml", kIndex)));
    // Two entries, as many as the last Audio 0 block has Format positions with a ProfID. Equal
    // texts are not merged, so a list index still matches its position.
    EXPECT_EQ(lists.FormatTexts(), (QStringList{"PCM", "PCM"}));
    EXPECT_EQ(lists.PropertyKeys(QStringLiteral("PCM")), (QStringList{"P_A", "P_B"}));
    // A stored format index past the list asks for the empty format's keys.
    EXPECT_EQ(lists.FormatTextAt(5), QString());
    EXPECT_EQ(lists.PropertyKeys(lists.FormatTextAt(5)), QStringList{"EMPTY_FORMAT"});
    const QString data = write("Data_sc.xml", kData);
    EXPECT_EQ(CAudioProfileLists::FindNumbers(data, "PCM", "P_A"), (AudioNumbers{1, 8, 8000}));
    // Numbers are read from the front of the text as far as they go: " 2x" gives 2, "sixteen"
    // gives 0 and "+44100" gives 44100. Bad digits do not make the lookup fail.
    EXPECT_EQ(CAudioProfileLists::FindNumbers(data, "PCM", "P_B"), (AudioNumbers{2, 0, 44100}));
    // An unknown key and an unknown format both give no value at all, which differs from finding a
    // position whose numbers are 0.
    EXPECT_FALSE(CAudioProfileLists::FindNumbers(data, "PCM", "P_C"));
    EXPECT_FALSE(CAudioProfileLists::FindNumbers(data, "WAV", "P_A"));
}

TEST_F(AudioProfiles, DamagedOrMissingFilesLeaveTheListsEmpty)
{
    const std::pair<const char*, QByteArray> cases[] = {
        {"wrong root", "<Output><Audio Id=\"0\"/></Output>"},
        {"not XML", "\x01\x02 garbage"},
        {"no Audio 0", "<Input><Audio Id=\"1\"><Control Name=\"Format\"><Position ProfID=\"0\"/></Control></Audio></Input>"},
    };
    for (const auto& [name, xml] : cases) {
        CAudioProfileLists lists;
        // The return value is not checked here, only that nothing can be listed afterwards,
        // whatever the kind of damage.
        lists.LoadIndex(write("Index_sc.xml", xml));
        EXPECT_TRUE(lists.FormatTexts().isEmpty()) << name;
        EXPECT_TRUE(lists.PropertyKeys(QStringLiteral("PCM")).isEmpty()) << name;
    }
    CAudioProfileLists lists;
    EXPECT_FALSE(lists.LoadIndex(home.file(QStringLiteral("missing.xml"))));
    // A network reference is never fetched.
    EXPECT_TRUE(lists.LoadIndex(write("Index_sc.xml",
        "<!DOCTYPE Input SYSTEM \"http://127.0.0.1:9/x.dtd\"><Input><Audio Id=\"0\"/></Input>")));
}

// The selection holds, in order, the frame rate index, the format index, the format text, the
// property index and the property keys. The three calls work on the same group, so each one starts
// from what the call before left. The locks sit in blocks of their own to be released before the
// next call writes.
TEST_F(AudioProfiles, ApplyStoresWhatTheDataFileAllows)
{
    RecorderStore options(kRecorderSubKey, services());
    OptionsHolderRef input = options.GetInputOptions();
    const QString data = write("Data_sc.xml", kData);
    // A missing data file stores only the frame rate.
    ApplyInputSelection(input, home.file(QStringLiteral("none.xml")), {4, 1, "PCM", 1, {"P_A", "P_B"}});
    {
        COptionsGroupLock<CInputOptions> g(input);
        EXPECT_EQ(g->GetVideoFrameRateSel(), 4);
        // The format, property and sample rate still have their defaults, although the selection
        // asked for format 1 and property 1.
        EXPECT_EQ(g->GetAudioFormatSel(), 0);
        EXPECT_EQ(g->GetAudioPropertySel(), 35);
        EXPECT_EQ(g->GetAudioSamplePerSecond(), 44100);
    }
    // No selected property: the indexes, not the numbers.
    ApplyInputSelection(input, data, {1, 1, "PCM", -1, {"P_A", "P_B"}});
    {
        COptionsGroupLock<CInputOptions> g(input);
        EXPECT_EQ(g->GetAudioFormatSel(), 1);
        EXPECT_EQ(g->GetAudioPropertySel(), -1);
        EXPECT_EQ(g->GetAudioChannel(), 1);
    }
    // Property index 0 picks the key P_A, whose first match in the data file is 1 channel, 8 bits
    // and 8000 samples. The channel count was 1 before as well, so the bits and the rate are what
    // show that the numbers were stored.
    ApplyInputSelection(input, data, {0, 0, "PCM", 0, {"P_A", "P_B"}});
    COptionsGroupLock<CInputOptions> g(input);
    EXPECT_EQ(g->GetAudioChannel(), 1);
    EXPECT_EQ(g->GetAudioBitPerSample(), 8);
    EXPECT_EQ(g->GetAudioSamplePerSecond(), 8000);
}

TEST_F(AudioProfiles, TheShippedFilesSelectTheDefaultProperty)
{
    const QString program = QCoreApplication::applicationDirPath();
    CAudioProfileLists lists;
    ASSERT_TRUE(lists.LoadIndex(CAudioProfileLists::IndexFile(program)));
    EXPECT_EQ(lists.FormatTexts(), QStringList{"PCM"});
    const QStringList keys = lists.PropertyKeys(lists.FormatTextAt(0));
    // The default property index is 35, so the shipped list needs at least 36 keys for that index
    // to name one.
    ASSERT_GE(keys.size(), 36);
    const auto numbers = CAudioProfileLists::FindNumbers(CAudioProfileLists::DataFile(program), "PCM", keys.at(35));
    ASSERT_TRUE(numbers);
    EXPECT_GT(numbers->channels, 0);
    // Every key has its English name in the shipped language file.
    platform::IniProfile::clearCache();
    const QString language = program + QStringLiteral("/Languages/videorecorder.ini");
    for (const QString& key : keys)
        EXPECT_NE(LoadLanguageString("PCM", key, key, language), key) << key.toStdString();
    // A key the language file does not know shows itself.
    EXPECT_EQ(LoadLanguageString("PCM", "IDS_UNKNOWN", "IDS_UNKNOWN", language), QStringLiteral("IDS_UNKNOWN"));
}

} // namespace
