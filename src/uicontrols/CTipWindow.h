#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

// The plain tip window the main window owns: an optional bold title over a
// text of one or more lines, shown after a delay and hidden a duration
// later (0 keeps it up until hidden).  Never takes the focus.
class CTipWindow : public QWidget {
    Q_OBJECT
public:
    explicit CTipWindow(QWidget* parent = nullptr);

    // Style 1 draws a rounded frame, 0 a square one.
    void SetTipText(const QString& title, const QString& text);
    void ShowTipWindow(QPoint screenPoint, int style, int delayMs, int durationMs);
    void HideTipWindow();

    QString title() const { return title_; }
    QString text() const { return text_; }
    int style() const { return style_; }
    // True from ShowTipWindow until hidden, also while the delay runs.
    bool isPending() const { return pending_; }

    QSize sizeForText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void appear();

    QString title_;
    QString text_;
    int style_ = 0;
    int durationMs_ = 0;
    bool pending_ = false;
    QPoint at_;
    QTimer delay_;
    QTimer duration_;
};

// Shows the tip window at a screen point: language-file "\n" pairs in the
// text become line breaks; a window already up is hidden first.
void ShowTooltipWindow(CTipWindow* tip, QPoint screenPoint, const QString& text, const QString& title, int delayMs,
                       int durationMs, int style = 0);
void HideTooltipWindow(CTipWindow* tip);
// Shows the tip at once and until hidden, at the top-right corner of a
// field where the screen shows it (a number field's range warning): Qt's
// account of a dialog's place can lag behind the window manager's.
void ShowTooltipBesideField(CTipWindow* tip, const QWidget* field, const QString& text);

// The handlers windows share for round and picture button hover: the
// button's text at its bottom-right corner after 500 ms, for 5 s.
void OnShowButtonTooltip(CTipWindow* tip, QWidget* button, const QString& text);
void OnHideButtonTooltip(CTipWindow* tip);
