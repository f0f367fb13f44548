#pragma once

#include <QLabel>

// A one-line label for a file or folder path: when the path is wider than
// the label, the front of it gives way to "..." and the last component
// stays whole.  The whole path is its tool tip.
class PathEllipsisLabel : public QLabel {
public:
    explicit PathEllipsisLabel(QWidget* parent = nullptr);

    void SetPath(const QString& path);
    QString Path() const { return path_; }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
};
