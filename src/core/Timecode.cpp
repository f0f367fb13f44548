#include "core/Timecode.h"

#include <QRegularExpression>
#include <climits>
#include <cmath>
#include <vector>

namespace {

bool timecodeUsableRate(double frameRate)
{
    return std::isfinite(frameRate) && frameRate > 0.0;
}

// A run of digits as a double; very long runs grow to infinity, which the
// caller refuses.
double digitsValue(QStringView digits)
{
    double value = 0.0;
    for (QChar c : digits)
        value = value * 10.0 + double(c.unicode() - u'0');
    return value;
}

} // namespace

QString FormatTimecode(double seconds, double frameRate)
{
    if (!(seconds > 0.0)) // negative and NaN
        seconds = 0.0;
    const double t = std::min(seconds + 1e-7, double(INT_MAX));
    int whole = int(t);
    int frames = 0;
    if (timecodeUsableRate(frameRate)) {
        const double f = std::min((t - double(whole)) * frameRate + 0.01, double(INT_MAX));
        frames = int(f);
        // A time a hair below a whole second would show the frame rate
        // itself in the frame field; that frame is the next second's first.
        if (double(frames) >= frameRate && whole < INT_MAX) {
            ++whole;
            frames = 0;
        }
    }
    const int hours = whole / 3600;
    const int minutes = (whole - hours * 3600) / 60;
    const int secs = whole - (whole / 60) * 60;
    return QStringLiteral("%1:%2:%3;%4")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(secs, 2, 10, QLatin1Char('0'))
        .arg(frames, 2, 10, QLatin1Char('0'));
}

bool ParseTimecode(const QString& text, double frameRate, double* seconds)
{
    if (!timecodeUsableRate(frameRate))
        return false;
    static const QRegularExpression exact(
        QStringLiteral("^(\\d{1}):(\\d{2}):(\\d{2});(\\d{2})$"));
    static const QRegularExpression digitRun(QStringLiteral("\\d+"));

    double value = 0.0;
    const QRegularExpressionMatch m = exact.match(text);
    if (m.hasMatch()) {
        value = digitsValue(m.capturedView(1)) * 3600.0 + digitsValue(m.capturedView(2)) * 60.0
              + digitsValue(m.capturedView(3)) + digitsValue(m.capturedView(4)) / frameRate;
    } else {
        std::vector<QStringView> runs;
        for (auto it = digitRun.globalMatch(text); it.hasNext();) {
            runs.push_back(it.next().capturedView(0));
            if (runs.size() > 4)
                return false;
        }
        if (runs.empty())
            return false;
        if (runs.size() == 1) {
            const QStringView run = runs.front();
            if (run.size() <= 2) {
                value = digitsValue(run) / frameRate; // a frame count
            } else if (run.size() <= 8) {
                // Pairs from the right: frames, then seconds and minutes;
                // what is left counts in the next larger unit.
                value = digitsValue(run.right(2)) / frameRate;
                QStringView rest = run.left(run.size() - 2);
                double unit = 1.0;
                for (int pairs = 0; rest.size() > 2 && pairs < 2; ++pairs) {
                    value += digitsValue(rest.right(2)) * unit;
                    rest = rest.left(rest.size() - 2);
                    unit *= 60.0;
                }
                value += digitsValue(rest) * unit;
            } else {
                value = 21600.0;
            }
        } else {
            value = digitsValue(runs.back()) / frameRate;
            const double units[] = {1.0, 60.0, 3600.0};
            for (size_t i = 0; i + 1 < runs.size(); ++i)
                value += digitsValue(runs[runs.size() - 2 - i]) * units[i];
        }
    }
    if (!std::isfinite(value))
        return false;
    *seconds = value;
    return true;
}
