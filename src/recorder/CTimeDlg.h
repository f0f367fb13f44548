#pragma once

#include <QDialog>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QTimer>

#include <functional>

namespace recorder {

// The countdown's placement over a region: the window, the band of the
// instruction line (window pixels), the number's top-left and the font
// heights.
struct CountdownLayout {
    QRect window;
    QRect textBand;
    QPoint digit;
    int digitFontHeight = 0;
    int textFontHeight = 0;
};
CountdownLayout LayOutCountdown(const QRect& region);

// "Ctrl+Shift+F10" of the save hotkey's switches and key; empty for no
// modifier and the key "None".
QString CountdownHotkeyText(bool ctrl, bool shift, bool alt, const QString& key, const QString& languageFile = {});
// "Press <hotkey> to stop recording".
QString CountdownInstruction(const QString& hotkeyText, const QString& languageFile = {});

// The instruction as drawn: split at the hotkey into three pieces side by
// side; when the whole line is too wide for the window (less 10 pixels on
// each side), the piece after the hotkey is cut where the line is full, a
// word never split, and the rest goes on a second line.
struct CountdownLines {
    QString before, hotkey, firstAfter, rest;
};
CountdownLines SplitCountdownInstruction(const QString& instruction, const QString& hotkey, int windowWidth,
                                         const std::function<int(const QString&)>& advance);

// The count of 4, 3, 2, 1 over the region before a recording starts; ends
// with kFinished when the count ran out.
class CTimeDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kFinished = 10;

    explicit CTimeDlg(QWidget* parent = nullptr);

    void SetBackground(const QImage& picture) { background_ = picture; }
    void SetRegion(const QRect& region);
    void SetHotkeyText(const QString& hotkey, const QString& instruction);
    int Count() const { return count_; }
    const CountdownLayout& Layout() const { return layout_; }
    // One second passes (the timer calls it).
    void Step();

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    int count_ = 4;
    QTimer timer_;
    QImage background_;
    CountdownLayout layout_;
    QString hotkey_, instruction_;
};

} // namespace recorder
