/*
 * Asks what to do about a failed picture plug-in and hands the answer back as the dialog's result
 * code. The constructor builds the whole window and ties each button to its own result; the check
 * box is separate from that result, so a caller reads KeepDisabled() in addition to it.
 */
#include "dialogs/CPlugInErrorDlg.h"

#include "dialogs/PathEllipsisLabel.h"
#include "uicontrols/WindowHelpers.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kPlugInErrorIconSize = 32;
}

CPlugInErrorDlg::CPlugInErrorDlg(const QString& productName, const QString& plugInPath, QWidget* owner)
    : QDialog(owner),
      icon_(new QLabel(this)),
      message_(new QLabel(this)),
      path_(new PathEllipsisLabel(this)),
      keepDisabled_(new QCheckBox(this)),
      disable_(nullptr),
      keepUsing_(nullptr)
{
    setWindowTitle(QStringLiteral("Plug-in Error"));
    message_->setText(QStringLiteral("An error occurred in the picture plug-in below. %1 can disable it and go on without "
                         "the formats it reads, or keep using it.")
                          .arg(productName));
    message_->setWordWrap(true);
    path_->SetPath(plugInPath);
    icon_->setFixedSize(kPlugInErrorIconSize, kPlugInErrorIconSize);
    // Without an icon the label stays empty but keeps its fixed 32 by 32 size, so the text column
    // does not shift.
    const QIcon icon = ExtractFileIcon(plugInPath);
    if (!icon.isNull())
        icon_->setPixmap(icon.pixmap(kPlugInErrorIconSize, kPlugInErrorIconSize));
    keepDisabled_->setText(QStringLiteral("&Keep it disabled the next time %1 starts").arg(productName));

    auto* buttons = new QDialogButtonBox(this);
    disable_ = buttons->addButton(QStringLiteral("&Disable"), QDialogButtonBox::AcceptRole);
    keepUsing_ = buttons->addButton(QStringLiteral("Keep &Using"), QDialogButtonBox::RejectRole);
    disable_->setDefault(true);
    // The results match QDialog::Accepted (1) and QDialog::Rejected (0), so Escape, which Qt turns
    // into a rejection, gives the same 0 as Keep Using.
    connect(disable_, &QPushButton::clicked, this, [this] { done(1); });
    connect(keepUsing_, &QPushButton::clicked, this, [this] { done(0); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon_, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(message_, 0, 1);
    grid->addWidget(path_, 1, 1);
    grid->addWidget(keepDisabled_, 2, 1);
    grid->addWidget(buttons, 3, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(440);
}

bool CPlugInErrorDlg::KeepDisabled() const
{
    return keepDisabled_->isChecked();
}

QString CPlugInErrorDlg::MessageText() const
{
    return message_->text();
}

QString CPlugInErrorDlg::PathText() const
{
    return path_->Path();
}

void CPlugInErrorDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centres on the first showing only; a later one leaves the window where the user moved it.
    if (!centred_) {
        centred_ = true;
        CenterWindowOver(this);
    }
}
