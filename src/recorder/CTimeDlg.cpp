/*
 * Shows a countdown over the recording region and names the hotkey that stops the recording. Free
 * functions work out the placement and the texts without needing the dialog, which stores the
 * results and paints from them. SetRegion has to come before the dialog is shown, since painting
 * takes its font heights and positions from the stored layout. Showing the dialog starts a
 * one-second timer; a tick lowers the count and repaints, and the tick that uses up the count
 * closes the dialog with kFinished.
 */
#include "recorder/CTimeDlg.h"

#include "core/CDpiHelper.h"
#include "recorder/RecorderTexts.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace recorder {

namespace {

QString timeText(const char* key, const char* english, const QString& languageFile)
{
    return LoadLanguageString(QStringLiteral("TimeDlg"), QString::fromLatin1(key), QString::fromLatin1(english),
                              languageFile);
}

} // namespace

CountdownLayout LayOutCountdown(const QRect& region)
{
    auto X = [](int v) { return CDpiHelper::ScaleXStep(v); };
    auto Y = [](int v) { return CDpiHelper::ScaleYStep(v); };
    const int rw = region.width(), rh = region.height();
    // The share of the 480 x 270 layout the region has room for.
    const double real = std::min(double(rw) / X(480), double(rh) / Y(270));
    CountdownLayout l;
    l.digitFontHeight = Y(86);
    l.textFontHeight = Y(30);
    // Shrinks only, by the tighter axis. Where scaling leaves the numbers unchanged, a 240 x 270
    // region gives 0.5: a 240 x 135 window, 67 pixels below the region's top.
    if (real < 1) {
        // Rounds to nearest and stays at 1 or more, so a tiny region still gets a window.
        auto p = [real](int v) { return std::max(1, int(v * real + 0.5)); };
        const int height = p(Y(270)), width = p(X(480));
        l.textBand = QRect(0, p(Y(21)), width, p(Y(59)));
        // QRect's bottom() is the last row inside the band, hence the + 1.
        l.digit = QPoint(p(X(216)), l.textBand.bottom() + 1 + p(Y(45)));
        l.window = QRect(region.left() + (rw - width) / 2, region.top() + (rh - height) / 2, width, height);
        l.digitFontHeight = int(l.digitFontHeight * real);
        l.textFontHeight = int(l.textFontHeight * real);
    } else {
        l.textBand = QRect(0, Y(21), X(480), Y(59));
        l.digit = QPoint(X(216), l.textBand.bottom() + 1 + Y(45));
        l.window = QRect(region.left() + (rw - X(480)) / 2, region.top() + (rh - Y(270)) / 2, X(480), Y(270));
    }
    return l;
}

QString CountdownHotkeyText(bool ctrl, bool shift, bool alt, const QString& key, const QString& languageFile)
{
    QString t;
    auto add = [&t](const QString& part) {
        if (!t.isEmpty())
            t += QLatin1Char('+');
        t += part;
    };
    if (ctrl)
        add(timeText("IDS_STATIC_TIME_CTRL", "Ctrl", languageFile));
    if (shift)
        add(timeText("IDS_STATIC_TIME_SHIFT", "Shift", languageFile));
    if (alt)
        add(timeText("IDS_STATIC_TIME_ALT", "Alt", languageFile));
    // The key is compared with the translated word, so it must come in the language of
    // languageFile.
    if (key != timeText("IDS_STATIC_TIME_NONE", "None", languageFile))
        add(key);
    return t;
}

QString CountdownInstruction(const QString& hotkeyText, const QString& languageFile)
{
    // The hotkey goes in unchanged, because SplitCountdownInstruction finds it again by searching
    // for the same text.
    return QStringLiteral("%1 %2 %3")
        .arg(timeText("IDS_STATIC_TIME_PRESS", "Press", languageFile), hotkeyText,
             timeText("IDS_STATIC_TIME_TOSTOP", "to stop recording", languageFile));
}

// With 10 pixels a character and a window of 220, "Press F10 to stop recording" needs 270 of the
// 200 available. After "Press F10" 110 remain, which cuts inside "recording"; the cut moves back
// to the space, giving " to stop" and, on the second line, "recording".
CountdownLines SplitCountdownInstruction(const QString& instruction, const QString& hotkey, int windowWidth,
                                         const std::function<int(const QString&)>& advance)
{
    CountdownLines l;
    const qsizetype at = hotkey.isEmpty() ? -1 : instruction.indexOf(hotkey);
    if (at < 0) {
        l.before = instruction;
        return l;
    }
    l.before = instruction.left(at);
    l.hotkey = hotkey;
    const QString after = instruction.mid(at + hotkey.size());
    const int room = windowWidth - 20;
    if (advance(instruction) < room) {
        l.firstAfter = after;
        return l;
    }
    const int left = room - advance(l.before + l.hotkey);
    qsizetype n = 0;
    while (n < after.size() && advance(after.left(n + 1)) <= left)
        ++n;
    // A cut inside a word takes the whole word to the next line.
    if (n < after.size() && n > 0 && !after.at(n).isSpace() && !after.at(n - 1).isSpace()) {
        const qsizetype space = after.left(n).lastIndexOf(QLatin1Char(' '));
        // Without an earlier space the whole piece after the hotkey moves down.
        n = space < 0 ? 0 : space;
    }
    l.firstAfter = after.left(n);
    while (l.firstAfter.size() > 0 && l.firstAfter.back().isSpace() && n < after.size())
        l.firstAfter.chop(1);
    l.rest = after.mid(n).trimmed();
    return l;
}

CTimeDlg::CTimeDlg(QWidget* parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Without a compositor (as on a bare X server) this has no effect.
    setWindowOpacity(200.0 / 255.0);
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &CTimeDlg::Step);
}

void CTimeDlg::SetRegion(const QRect& region)
{
    layout_ = LayOutCountdown(region);
    // The dialog is a top-level window, so the region must be in screen pixels.
    setGeometry(layout_.window);
}

void CTimeDlg::SetHotkeyText(const QString& hotkey, const QString& instruction)
{
    hotkey_ = hotkey;
    instruction_ = instruction;
}

void CTimeDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    timer_.start();
}

void CTimeDlg::Step()
{
    // Tests the count before lowering it: 4, 3 and 2 go on, and the fourth tick, at 1, finishes.
    // The timer stops first so that no further tick follows.
    if (count_-- <= 1) {
        timer_.stop();
        done(kFinished);
        return;
    }
    update();
}

void CTimeDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!background_.isNull())
        p.drawImage(rect(), background_);
    else
        p.fillRect(rect(), QColor(32, 32, 32));
    QFont text(QStringLiteral("Arial"));
    // A font's pixel size must be above zero, while a scaled-down height can reach 0.
    text.setPixelSize(std::max(1, layout_.textFontHeight));
    p.setFont(text);
    // Without a hotkey the instruction is left out and the number stands alone.
    if (!hotkey_.isEmpty()) {
        // The hotkey stands out in red inside the white line.
        const QFontMetrics m(text);
        const CountdownLines lines = SplitCountdownInstruction(instruction_, hotkey_, width(),
                                                               [&m](const QString& t) { return m.horizontalAdvance(t); });
        // Keeps at least 10 pixels on the left: a 300-pixel line in a 480 window starts at 90, an
        // overlong one at 10.
        auto centred = [&](int lineWidth) { return std::max(10, (width() - lineWidth - 20) / 2 + 10); };
        int x = centred(m.horizontalAdvance(lines.before + lines.hotkey + lines.firstAfter));
        // drawText takes the baseline, so the ascent is added to the band's top.
        const int y = layout_.textBand.top() + m.ascent();
        for (const auto& [piece, colour] :
             {std::pair{lines.before, QColor(255, 255, 255)}, std::pair{lines.hotkey, QColor(255, 32, 32)},
              std::pair{lines.firstAfter, QColor(255, 255, 255)}}) {
            p.setPen(colour);
            p.drawText(x, y, piece);
            x += m.horizontalAdvance(piece);
        }
        if (!lines.rest.isEmpty()) {
            p.setPen(QColor(255, 255, 255));
            p.drawText(centred(m.horizontalAdvance(lines.rest)), y + m.lineSpacing(), lines.rest);
        }
    }
    QFont digits(QStringLiteral("Arial"));
    digits.setPixelSize(std::max(1, layout_.digitFontHeight));
    p.setFont(digits);
    p.setPen(Qt::white);
    p.drawText(layout_.digit.x(), layout_.digit.y() + QFontMetrics(digits).ascent(), QString::number(count_));
}

void CTimeDlg::keyPressEvent(QKeyEvent* e)
{
    // Neither Enter nor Escape ends the count.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // QDialog would close on Escape through reject().
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace recorder
