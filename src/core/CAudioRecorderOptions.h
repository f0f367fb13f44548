#pragma once

#include "core/COptions.h"

// The sound format in which the editor's microphone recorder asks the
// audio-recording library to record.  Nothing in the program changes it:
// the values come from the settings or from their defaults.
class CAudioRecorderOptions : public COptionsGroup<CAudioRecorderOptions> {
public:
    static constexpr OptionGroup kGroup = OptionGroup::AudioRecorder;

    static constexpr int kDefaultChannels = 2;
    static constexpr int kDefaultBitsPerSample = 16;
    static constexpr int kDefaultSamplesPerSecond = 44100;

    explicit CAudioRecorderOptions(QString subkey) : COptionsGroup(std::move(subkey)) {}

    // A stored value outside what a recording can use takes its default.
    void Load() override;
    bool Save() override;
    // Does nothing: resetting every group leaves the sound format as stored.
    void SetDefaults() override {}

    int channels = kDefaultChannels;
    int bitsPerSample = kDefaultBitsPerSample;
    int samplesPerSecond = kDefaultSamplesPerSecond;
};

// The three values of the options in force, read under the group's lock; the
// defaults when there is no options store (tests, tools).
struct AudioRecorderFormat {
    int channels = CAudioRecorderOptions::kDefaultChannels;
    int bitsPerSample = CAudioRecorderOptions::kDefaultBitsPerSample;
    int samplesPerSecond = CAudioRecorderOptions::kDefaultSamplesPerSecond;
};
AudioRecorderFormat CurrentAudioRecorderFormat();
