#pragma once

#include "core/COptions.h"

// The last used output choices of the produce wizard.
class CProduceOptions : public COptionsGroup<CProduceOptions> {
public:
    static constexpr OptionGroup kGroup = OptionGroup::Produce;

    explicit CProduceOptions(QString subkey) : COptionsGroup(std::move(subkey)) {}

    void Load() override;
    bool Save() override;
    // The defaults apply only to values that are absent: a reset keeps
    // the user's last choices.
    void SetDefaults() override {}

    int outputType = 0;
    int outputLoopCount = 0; // 0: an animated GIF loops for ever
    QString outputFormat;
    QString outputVideoCodec;
    QString outputVideoFrameSize;
    QString outputVideoBitrate;
    QString outputVideoFrameRate;
    QString outputAudioCodec;
    QString outputAudioSampleRate;
    QString outputAudioChannel;
    QString outputAudioBitrate;
};

// Makes the group known to the store before its first request.
void RegisterProduceOptions(COptions& options);
