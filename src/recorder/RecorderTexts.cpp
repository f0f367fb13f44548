#include "recorder/RecorderTexts.h"

#include "platform/IniProfile.h"

namespace recorder {

QString LoadLanguageString(const QString& section, const QString& key, const QString& defaultText,
                           const QString& languageFile)
{
    constexpr int kBufferChars = 600;
    return platform::IniProfile::getString(languageFile, section, key, defaultText, kBufferChars);
}

QString FormatElapsedTime(std::uint64_t seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(qulonglong(seconds / 3600), 2, 10, QLatin1Char('0'))
        .arg(qulonglong(seconds / 60 % 60), 2, 10, QLatin1Char('0'))
        .arg(qulonglong(seconds % 60), 2, 10, QLatin1Char('0'));
}

} // namespace recorder
