#include "recorder/COptionPageBase.h"

#include "platform/Colorref.h"
#include "recorder/CCustomBaseDlg.h"
#include "recorder/CPixaltoCaptureApp.h"
#include "recorder/RecorderTexts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace recorder {

using platform::colorFromColorref;

COptionPageBase::COptionPageBase(RecorderPageContext context, QWidget* parent) : QWidget(parent), context_(context)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setStyleSheet(QStringLiteral("QGroupBox { color: %1; border: 1px solid %2; margin-top: 8px; }"
                                 "QGroupBox::title { subcontrol-origin: margin; left: 8px; }"
                                 "QLabel, QCheckBox { color: %3; background: transparent; }"
                                 "QComboBox, QLineEdit { background: %4; color: white; border: 1px solid %2; }")
                      .arg(colorFromColorref(theme::kGroupTitleLight).name(),
                           colorFromColorref(theme::kGroupTitleDark).name(),
                           colorFromColorref(theme::kLabelText).name(),
                           colorFromColorref(theme::kComboBack).name()) +
                  RecorderButtonStyle());
}

QString COptionPageBase::Text(const char* section, const char* key, const char* english) const
{
    return LoadLanguageString(QLatin1String(section), QLatin1String(key), QString::fromUtf8(english),
                              context_.app ? context_.app->GetLanguageFile() : QString());
}

QGroupBox* COptionPageBase::Group(const QString& title)
{
    return new QGroupBox(title, this);
}

QLabel* COptionPageBase::Label(const QString& text)
{
    return new QLabel(text, this);
}

void COptionPageBase::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), colorFromColorref(theme::kPageBackground));
}

void COptionPageBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

PositionGrid::PositionGrid(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setSpacing(3);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int code = 1; code <= 9; ++code) {
        auto* b = new QToolButton(this);
        b->setCheckable(true);
        b->setFixedSize(24, 24);
        b->setStyleSheet(QStringLiteral("QToolButton { background: #3f3a33; border: 1px solid #695a49; }"
                                        "QToolButton:checked { background: #368ad3; }"));
        connect(b, &QToolButton::clicked, this, [this, code] {
            SelectPosition(code);
            emit positionClicked(code);
        });
        grid->addWidget(b, (code - 1) / 3, (code - 1) % 3);
        buttons_.push_back(b);
    }
    SelectPosition(5);
}

void PositionGrid::SelectPosition(int code)
{
    selected_ = code >= 1 && code <= 9 ? code : 5;
    for (int c = 1; c <= 9; ++c)
        buttons_[size_t(c - 1)]->setChecked(c == selected_);
}

QAbstractButton* PositionGrid::button(int code) const
{
    return code >= 1 && code <= 9 ? buttons_[size_t(code - 1)] : nullptr;
}

} // namespace recorder
