#include "produce/ProduceDialogs.h"

#include "core/CMultiLanguage.h"
#include "uicontrols/CCustomMsgBox.h"
#include "uicontrols/CSkinResources.h"
#include "uicontrols/SkinPicture.h"

#include <QImage>

#include <QFileDialog>

namespace {

int showBox(QWidget* owner, const QString& text, int buttons)
{
    CCustomMsgBox box(owner);
    box.text = text;
    box.caption = QStringLiteral("Velmora");
    box.buttonSet = buttons;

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

bool CProduceDialogs::ConfirmDimensions(QWidget* owner, const QString& canvas, const QString& chosen)
{
    const QString text =
        LoadLangString(QStringLiteral("ProduceDimensionWarning"), QStringLiteral("IDS_DIMENSION_WARNING"),
                       QStringLiteral("The frame size %1 differs from the project's size %2; the picture will be "
                                      "scaled to fit.\n\nProduce with this size?"))
            .arg(chosen, canvas);
    return AskYesNo(owner, text);
}
