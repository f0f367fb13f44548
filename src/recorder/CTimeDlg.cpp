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
    if (real < 1) {
        auto p = [real](int v) { return std::max(1, int(v * real + 0.5)); };
        const int height = p(Y(270)), width = p(X(480));
        l.textBand = QRect(0, p(Y(21)), width, p(Y(59)));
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
    if (key != timeText("IDS_STATIC_TIME_NONE", "None", languageFile))
        add(key);
    return t;
}

QString CountdownInstruction(const QString& hotkeyText, const QString& languageFile)
{
    return QStringLiteral("%1 %2 %3")
        .arg(timeText("IDS_STATIC_TIME_PRESS", "Press", languageFile), hotkeyText,
             timeText("IDS_STATIC_TIME_TOSTOP", "to stop recording", languageFile));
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
    text.setPixelSize(std::max(1, layout_.textFontHeight));
    p.setFont(text);
    if (!hotkey_.isEmpty()) {
        // The hotkey stands out in red inside the white line.
        const qsizetype at = instruction_.indexOf(hotkey_);
        const QString before = instruction_.left(at), after = instruction_.mid(at + hotkey_.size());
        const QFontMetrics m(text);
        const int total = m.horizontalAdvance(instruction_);
        int x = std::max(10, (width() - total - 20) / 2 + 10);
        const int y = layout_.textBand.top() + m.ascent();
        for (const auto& [piece, colour] : {std::pair{before, QColor(255, 255, 255)}, std::pair{hotkey_, QColor(255, 32, 32)},
                                            std::pair{after, QColor(255, 255, 255)}}) {
            p.setPen(colour);
            p.drawText(x, y, piece);
            x += m.horizontalAdvance(piece);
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
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace recorder
