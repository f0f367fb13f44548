#pragma once

#include <QLabel>

namespace recorder {

// The main window's one-line status.  text() is the whole message; what
// does not fit is cut in the middle (a saved path keeps its file name),
// and then the line ends in "Details", and a click on it asks for the
// whole text (detailsRequested) and the tooltip holds it.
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
    void detailsRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect linkRect() const;

    QString detailsText_ = QStringLiteral("Details");
};

} // namespace recorder
