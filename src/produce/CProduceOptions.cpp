/*
 * Loads and saves the last output choices under the group's registry key. One table ties each
 * text's stored name to its field and default, and both directions walk it, so a text is read and
 * written under the same name. The two numbers are handled beside it, with 0 as their default.
 */
#include "produce/CProduceOptions.h"

namespace {

// One row of the table. The pointer to member lets a single loop reach each text field, so a new
// row is at once loaded and saved.
struct TextValue {
    const char* name;
    QString CProduceOptions::*field;
    const char* defaultText;
};

// The channel count's value name is spelt so in every settings file.
const TextValue kTexts[] = {
    {"OutputFormat", &CProduceOptions::outputFormat, "MP4"},
    {"OutputVideoCodec", &CProduceOptions::outputVideoCodec, "H264"},
    {"OutputVideoFrameSize", &CProduceOptions::outputVideoFrameSize, "1280x720"},
    {"OutputVideoBitrate", &CProduceOptions::outputVideoBitrate, "30000"},
    {"OutputVideoFrameRate", &CProduceOptions::outputVideoFrameRate, "29.97"},
    {"OutputAudioCodec", &CProduceOptions::outputAudioCodec, "AAC"},
    {"OutputAudioSampleRate", &CProduceOptions::outputAudioSampleRate, "48000"},
    {"OutputAusioChannel", &CProduceOptions::outputAudioChannel, "2"},
    {"OutputAudioBitrate", &CProduceOptions::outputAudioBitrate, "128"},
};

} // namespace

void CProduceOptions::Load()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    outputType = int(key.QueryDword(QStringLiteral("OutputType"), 0));
    outputLoopCount = int(key.QueryDword(QStringLiteral("OutputLoopCount"), 0));
    for (const TextValue& t : kTexts) {
        const std::optional<QString> stored = key.QueryString(QString::fromLatin1(t.name));
        // The default stands in only for an absent value; a stored empty text stays empty.
        this->*t.field = stored ? *stored : QString::fromLatin1(t.defaultText);
    }
    key.Close();
}

bool CProduceOptions::Save()
{
    DualRegistryKey key;
    key.Open(GetRootKey(), GetSubKey());
    // The results are ORed together, so one failed write does not stop the others, yet any
    // failure, that of Close included, makes Save return false.
    long failed = 0;
    failed |= key.SetDword(QStringLiteral("OutputType"), std::uint32_t(outputType));
    failed |= key.SetDword(QStringLiteral("OutputLoopCount"), std::uint32_t(outputLoopCount));
    for (const TextValue& t : kTexts)
        failed |= key.SetString(QString::fromLatin1(t.name), this->*t.field);
    failed |= key.Close();
    return failed == 0;
}

void RegisterProduceOptions(COptions& options)
{
    options.RegisterGroup(OptionGroup::Produce,
                          [](const QString& subkey) { return std::make_unique<CProduceOptions>(subkey); });
}
