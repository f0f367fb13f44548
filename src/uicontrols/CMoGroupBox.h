#pragma once

#include "platform/Colorref.h"

#include <QFont>
#include <QGroupBox>

// A group frame with a bold title set into its top line.
class CMoGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using COLORREF = platform::COLORREF;

    explicit CMoGroupBox(QWidget* parent = nullptr);

    void SetTitle(const QString& title, COLORREF lineColour, COLORREF titleColour);
    // Qt::AlignLeft (the default), Qt::AlignRight or Qt::AlignHCenter.
    void SetTitleAlignment(Qt::Alignment alignment) { alignment_ = alignment; update(); }
    void SetTitleHidden(bool hidden) { titleHidden_ = hidden; update(); }

    QString titleText() const { return title_; }
    // The title's horizontal span, from the last paint's measures.
    std::pair<int, int> TitleSpan() const;
    int LineY() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    COLORREF lineColour_ = 0x695A49;
    COLORREF titleColour_ = 0xFFFFFF;
    bool titleHidden_ = false;
    int lineWidth_;
    QFont titleFont_;
    QString title_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    int inset_ = 8;
};
