#pragma once

#include <QLabel>

namespace recorder {

// The main window's one-line status.  text() is the whole message; when
// it does not fit, a path in it loses its folders (keeping its file name)
// and then the message its end, never its start, where the reason is;
// and then the line ends in "Details", and a click on it asks for the
// whole text (detailsRequested) and the tooltip holds it.  A click answers
// the line as it was last drawn: a text changed since (a busy window may
// not have drawn it yet) does not take the link away from under the click.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);

    // Whether the whole text does not show on the line.
    bool IsCut() const;
    // The line as drawn: the first line of the text, cut to fit.
    QString ShownText() const;
    QString DetailsLinkText() const { return detailsText_; }
    void SetDetailsLinkText(const QString& text) { detailsText_ = text; }

signals:
    // whole: the message whose line was clicked.
    void detailsRequested(const QString& whole);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect linkRect() const;

    QString detailsText_ = QStringLiteral("Details");
    // The message as last drawn, when it was drawn cut with its link.
    QString drawnCut_;
};

} // namespace recorder
