/*
 * Prepares text for the recorder's windows: language file lookups with English fallbacks, elapsed
 * times, and paths that can wrap.
 */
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
    // Two digits are a minimum, not a limit: 3725 seconds gives 01:02:05, and 360000 gives
    // 100:00:00, since hours do not roll over into days.
    return QStringLiteral("%1:%2:%3")
        .arg(qulonglong(seconds / 3600), 2, 10, QLatin1Char('0'))
        .arg(qulonglong(seconds / 60 % 60), 2, 10, QLatin1Char('0'))
        .arg(qulonglong(seconds % 60), 2, 10, QLatin1Char('0'));
}

QString OutputDriveWarning(const QString& languageFile)
{
    const QString section = QStringLiteral("PixaltoCapture");
    // The three paragraphs are looked up separately, each with its own fallback, so a language
    // file lacking one key yields English for that paragraph alone.
    return LoadLanguageString(section, QStringLiteral("IDS_SAVE_WARNING1"),
                              QStringLiteral("To prevent poor performance or crashes, it is recommended that you avoid "
                                             "saving your screen recordings to a network or USB drive."),
                              languageFile)
           + QStringLiteral("\n\n")
           + LoadLanguageString(section, QStringLiteral("IDS_SAVE_WARNING2"),
                                QStringLiteral("To change your screen recording location to your hard drive, go to "
                                               "Tools | Options | General Settings."),
                                languageFile)
           + QStringLiteral("\n\n")
           + LoadLanguageString(section, QStringLiteral("IDS_SAVE_WARNING3"),
                                QStringLiteral("Would you like to change the screen recording location to your hard "
                                               "drive?"),
                                languageFile);
}

QString BreakablePaths(QString text)
{
    // A zero-width space after each slash lets a label wrap there without showing anything. The
    // result is for display only: with the extra characters it no longer names the file.
    return text.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
}

} // namespace recorder
