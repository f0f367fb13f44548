#include "produce/ProduceProgressTimes.h"

#include "core/CMultiLanguage.h"

#include <algorithm>

namespace {

QString timesText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("ProduceProcessDlg"), QString::fromLatin1(key), QString::fromLatin1(english));
}

// Below this the pace says little about the rest: the first seconds go to
// opening the sources.
constexpr qint64 kGuessAfterMs = 3000;

} // namespace

QString ProduceDurationText(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString ProduceProgressTimes(int percent, qint64 elapsedMs)
{
    percent = std::clamp(percent, 0, 100);
    QString text = timesText("IDS_PRODUCE_PROGRESS_DONE", "%1% done, %2 elapsed")
                       .arg(percent)
                       .arg(ProduceDurationText(elapsedMs));
    if (percent > 0 && percent < 100 && elapsedMs >= kGuessAfterMs) {
        // Rounded up to the next second: "0:00:00 left" reads as finished.
        const qint64 left = (elapsedMs * (100 - percent) / percent + 999) / 1000 * 1000;
        text += timesText("IDS_PRODUCE_PROGRESS_LEFT", ", about %1 left").arg(ProduceDurationText(left));
    }
    return text;
}
