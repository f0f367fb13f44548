/*
 * Checks the recorder's format settings on their way from the store through COptions to
 * CurrentAudioRecorderFormat(). The tests store raw values, open the group through
 * COptionsGroupLock and compare its fields, or install a COptions instance and ask for the current
 * format. Unusable values fall back to 2 channels, 16 bits and 44100 Hz, which also apply when no
 * instance is set.
 */
#include "common/TempDir.h"
#include "core/CAudioRecorderOptions.h"
#include "core/COptions.h"

#include <gtest/gtest.h>

namespace {

struct AudioRecorderOptionsFixture : ::testing::Test {
    TempHome home;

    void store(const char* name, std::uint32_t value)
    {
        DualRegistryKey key;
        key.Open(HKEY_CURRENT_USER, kProductSubKey);
        ASSERT_EQ(key.SetDword(QString::fromLatin1(name), value) | key.Close(), 0);
    }
};

TEST_F(AudioRecorderOptionsFixture, StoredValuesAreReadAndUnusableOnesTakeTheirDefaults)
{
    struct Case {
        const char* what;
        std::uint32_t channels, bits, rate; // 0: nothing stored
        int wantChannels, wantBits, wantRate;
    };
    // Fields are judged one by one: a stored rate of 22050 survives while the other two take
    // defaults. 4000000000 does not fit a signed 32-bit int and would turn negative if merely
    // converted.
    const Case cases[] = {
        {"nothing stored", 0, 0, 0, 2, 16, 44100},
        {"all stored", 1, 24, 48000, 1, 24, 48000},
        {"rate only", 0, 0, 22050, 2, 16, 22050},
        {"bits that no format has", 2, 12, 44100, 2, 16, 44100},
        {"absurd channel count", 4000000000u, 16, 44100, 2, 16, 44100},
        {"rate out of range", 2, 16, 1000000, 2, 16, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home for each case gives an empty store, so a 0 in the table really means nothing
        // stored and no value leaks from the case before.
        TempHome fresh;
        if (c.channels)
            store("AudioRecorderChannel", c.channels);
        if (c.bits)
            store("AudioRecorderBitsPerSam", c.bits);
        if (c.rate)
            store("AudioRecorderSamplePerSec", c.rate);
        COptions options;
        COptionsGroupLock<CAudioRecorderOptions> group(options.GetAudioRecorderOptions());
        ASSERT_TRUE(group.Get());
        EXPECT_EQ(group->channels, c.wantChannels);
        EXPECT_EQ(group->bitsPerSample, c.wantBits);
        EXPECT_EQ(group->samplesPerSecond, c.wantRate);
    }
}

TEST_F(AudioRecorderOptionsFixture, ResetLeavesTheStoredFormatAndSaveKeepsIt)
{
    store("AudioRecorderSamplePerSec", 48000);
    store("AudioRecorderChannel", 1);
    {
        COptions options;
        // Fetching the group first means the reset meets a group that is already in use.
        options.GetAudioRecorderOptions();
        options.ResetAllToDefaults();
        {
            // The inner block releases the group before SaveAll() runs.
            COptionsGroupLock<CAudioRecorderOptions> group(options.GetAudioRecorderOptions());
            EXPECT_EQ(group->samplesPerSecond, 48000);
            EXPECT_EQ(group->channels, 1);
        }
        EXPECT_TRUE(options.SaveAll());
    }
    COptions later;
    // CurrentAudioRecorderFormat() reads the installed instance. It is taken out again before
    // `later` is destroyed, or the global pointer would dangle.
    COptions::SetInstance(&later);
    const AudioRecorderFormat format = CurrentAudioRecorderFormat();
    COptions::SetInstance(nullptr);
    EXPECT_EQ(format.samplesPerSecond, 48000);
    EXPECT_EQ(format.channels, 1);
    // No bit depth was stored, so this is the default.
    EXPECT_EQ(format.bitsPerSample, 16);
}

TEST(AudioRecorderFormat, WithoutAStoreTheDefaultsApply)
{
    // The test is meaningful just while no instance is installed, so a leftover from another test
    // stops it here.
    ASSERT_EQ(COptions::Instance(), nullptr);
    const AudioRecorderFormat format = CurrentAudioRecorderFormat();
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.bitsPerSample, 16);
    EXPECT_EQ(format.samplesPerSecond, 44100);
}

} // namespace
