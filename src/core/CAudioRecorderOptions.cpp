/*
 * Loads and stores the recorder's sound format through one table that gives each setting its
 * stored name, member, default and check. Load and Save walk the same table, so one new row is
 * handled by both. CurrentAudioRecorderFormat hands out a copy of the values, which callers can
 * use after the options lock is released.
 */
#include "core/CAudioRecorderOptions.h"

namespace {

struct FormatField {
    const char* name;
    int CAudioRecorderOptions::*field;
    int defaultValue;
    bool (*usable)(std::uint32_t);
};

bool usableChannels(std::uint32_t v) { return v >= 1 && v <= 8; }
bool usableBits(std::uint32_t v) { return v == 8 || v == 16 || v == 24 || v == 32; }
bool audioRecorderOptionsUsableRate(std::uint32_t v) { return v >= 8000 && v <= 192000; }

const FormatField kAudioRecorderOptionsFields[] = {
    {"AudioRecorderChannel", &CAudioRecorderOptions::channels, CAudioRecorderOptions::kDefaultChannels,
     usableChannels},
    {"AudioRecorderBitsPerSam", &CAudioRecorderOptions::bitsPerSample, CAudioRecorderOptions::kDefaultBitsPerSample,
     usableBits},
    {"AudioRecorderSamplePerSec", &CAudioRecorderOptions::samplesPerSecond,
     CAudioRecorderOptions::kDefaultSamplesPerSecond, audioRecorderOptionsUsableRate},
};

} // namespace

void CAudioRecorderOptions::Load()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    for (const FormatField& f : kAudioRecorderOptionsFields) {
        const auto stored = key.QueryDword(QString::fromLatin1(f.name));
        // Each value is judged alone and before the cast to int: a stored 12 bits per sample gives
        // 16, while a valid rate beside it is kept.
        this->*f.field = (stored && f.usable(*stored)) ? int(*stored) : f.defaultValue;
    }
    key.Close();
}

bool CAudioRecorderOptions::Save()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    long failed = 0;
    for (const FormatField& f : kAudioRecorderOptionsFields)
        failed |= key.SetDword(QString::fromLatin1(f.name), std::uint32_t(this->*f.field));
    failed |= key.Close();
    return failed == 0;
}

AudioRecorderFormat CurrentAudioRecorderFormat()
{
    AudioRecorderFormat format;
    // The lock is held until the function returns, so the three values belong together; without
    // options the struct keeps its own defaults.
    auto lock = LockOptions<CAudioRecorderOptions>();
    if (CAudioRecorderOptions* options = lock.Get()) {
        format.channels = options->channels;
        format.bitsPerSample = options->bitsPerSample;
        format.samplesPerSecond = options->samplesPerSecond;
    }
    return format;
}
