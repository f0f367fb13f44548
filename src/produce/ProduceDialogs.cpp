/*
 * Puts the produce pages' questions to the user in modal windows and turns each result into a
 * plain value. Warnings and yes/no questions share one message box helper, folders go through the
 * toolkit's picker, and the size question runs a dialog of its own. That dialog makes its children
 * in the constructor, sets its size and focus in OnInitDialog and places the children in OnSize.
 */
#include "produce/ProduceDialogs.h"

#include "core/CDpiHelper.h"
#include "core/CMultiLanguage.h"
#include "produce/ProduceWidgets.h"
#include "uicontrols/CColorScheme.h"
#include "uicontrols/CMoStatic.h"
#include "uicontrols/OwnerDraw.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/SkinPicture.h"

#include <QImage>

#include <QFileDialog>
#include <QPushButton>

namespace {

int showBox(QWidget* owner, const QString& text, int buttons)
{
    CCustomMsgBox box(owner);
    box.text = text;
    box.caption = QStringLiteral("Velmora");
    box.buttonSet = buttons;

        // The box points at the skin's own bitmap, not at a copy, so the picture must stay loaded
        // until DoModal returns. Without a warning picture the box keeps its default icon.
        if (SkinPicture* warning = CSkinResources::MsgWarning())
            box.icon = &warning->bitmap;
    return box.DoModal();
}

} // namespace

void CProduceDialogs::Warn(QWidget* owner, const QString& text)
{
    showBox(owner, text, CCustomMsgBox::MsgBoxOk);
}

bool CProduceDialogs::AskYesNo(QWidget* owner, const QString& text)
{
    return showBox(owner, text, CCustomMsgBox::MsgBoxYesNo) == dialogresult::IDYES;
}

QString CProduceDialogs::PickFolder(QWidget* owner, const QString& start)
{
    return QFileDialog::getExistingDirectory(
        owner, LoadLangString(QStringLiteral("Common"), QStringLiteral("IDS_BROWSE_FOLDER"), QStringLiteral("Browse For Folder")),
        start, QFileDialog::ShowDirsOnly);
}

// The two sizes go unused because the dialog's text is the same for any pair. Any result but IDOK
// counts as a no.
bool CProduceDialogs::ConfirmDimensions(QWidget* owner, const QString&, const QString&)
{
    CDlgProduceDimensionWarning dialog(owner);
    return dialog.DoModal() == dialogresult::IDOK;
}

namespace {

QString warningText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("ProduceDimensionWarning"), QString::fromLatin1(key),
                          QString::fromLatin1(english));
}

} // namespace

CDlgProduceDimensionWarning::CDlgProduceDimensionWarning(QWidget* parent) : CCustomBaseDlg(parent)
{
    continue_ = MakeProduceButton(warningText("IDS_PRODUCE_DIMENSION_WARNING_CONTINUE", "Continue"), this);
    cancel_ = MakeProduceButton(warningText("IDS_PRODUCE_DIMENSION_WARNING_CANCEL", "Cancel"), this);
    // Enter acts on the button that has the focus.
    for (QPushButton* b : {continue_, cancel_})
        b->setAutoDefault(true);
    message_ = new CMoStatic(this);
    message_->SetBackColor(CColorScheme::DialogBack());
    message_->SetTextColors(CColorScheme::DialogText(), 0xFFFFFF);
    // The paragraphs are much longer than the dialog is wide, so they have to wrap.
    message_->SetTextFormat(uicontrols::dt::WORDBREAK);
    message_->SetText(MessageText());
    connect(continue_, &QPushButton::clicked, this, [this] { done(dialogresult::IDOK); });
    connect(cancel_, &QPushButton::clicked, this, &CDlgProduceDimensionWarning::reject);
}

// Joins four separately translated pieces. The line breaks between them are added here, so
// translations need not carry them; the third piece follows the second after a single break
// because it qualifies it.
QString CDlgProduceDimensionWarning::MessageText()
{
    return warningText("IDS_PRODUCE_DIMENSION_WARNING_MESSAGE1",
                       "If the Display Area Dimensions are larger than your chosen output size, the video will be "
                       "automatically scaled down during production.")
           + QStringLiteral("\n\n")
           + warningText("IDS_PRODUCE_DIMENSION_WARNING_MESSAGE2",
                         "If the Display Area Dimensions are smaller than your chosen output size, the video will be "
                         "automatically upscaled during production.")
           + QLatin1Char('\n')
           + warningText("IDS_PRODUCE_DIMENSION_WARNING_MESSAGE3",
                         "Please note that scaling up will not result in a better quality output.")
           + QStringLiteral("\n\n")
           + warningText("IDS_PRODUCE_DIMENSION_WARNING_MESSAGE4",
                         "Click \"Continue\" to proceed with your selected size, or click \"Cancel\" to discard the "
                         "changes.");
}

bool CDlgProduceDimensionWarning::OnInitDialog()
{
    CCustomBaseDlg::OnInitDialog();
    setWindowTitle(warningText("IDS_PRODUCE_DIMENSION_WARNING_TITLE", "Warning"));
    resize(CDpiHelper::ScaleX(500), CDpiHelper::ScaleY(250));
    // As both buttons are auto-default, Enter right after opening means Continue, and after a Tab
    // to Cancel it means Cancel.
    continue_->setFocus();
    return true;
}

void CDlgProduceDimensionWarning::OnSize(int width, int height)
{
    CCustomBaseDlg::OnSize(width, height);
    // The pointers start as null, so a call before all three children exist leaves the layout to a
    // later one.
    if (!continue_ || !cancel_ || !message_)
        return;
    auto X = [](int v) { return CDpiHelper::ScaleX(v); };
    auto Y = [](int v) { return CDpiHelper::ScaleY(v); };
    // At 500 by 250 and 100% scaling the buttons' top is 250 - 12 - 20 = 218. Cancel starts at 500
    // - 24 - 75 = 401 and Continue at 314, ending at 389, which leaves a gap of 12.
    const int top = height - Y(12) - Y(20);
    cancel_->setGeometry(width - X(24) - X(75), top, X(75), Y(20));
    continue_->setGeometry(width - X(24) - X(75) - X(12) - X(75), top, X(75), Y(20));
    // The 32 is the buttons' height plus their bottom margin, and 15 is the gap above them. At 500
    // by 250 the text is 452 wide and 153 high, from 50 to 203, clear of the buttons at 218.
    message_->setGeometry(X(24), Y(50), width - X(48), height - Y(32) - Y(15) - Y(50));
}
