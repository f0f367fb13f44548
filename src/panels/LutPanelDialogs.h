#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QWidget;

// What the colour table panel asks the user, so that tests can answer.
class ILutPanelDialogs {
public:
    virtual ~ILutPanelDialogs() = default;
    // The files chosen in the open dialog; empty when cancelled.
    virtual QStringList ChooseLutFiles(QWidget* parent) = 0;
    // The file cannot be opened: true when "Remove LUT file from the list."
    // is left ticked.
    virtual bool AskRemoveMissing(QWidget* parent, const QString& path) = 0;
    // The file opened but holds no usable table; reason says what is wrong
    // with it.
    virtual void TellUnreadable(QWidget* parent, const QString& path, const QString& reason) = 0;
    virtual void TellAdded(QWidget* parent) = 0;
    // True on Yes.
    virtual bool ConfirmRemove(QWidget* parent) = 0;
};

// The program's own dialogs.
std::shared_ptr<ILutPanelDialogs> MakeLutPanelDialogs();

// The texts of those dialogs, filled.
QString LutMissingText(const QString& path);
// What the box after a load says.
QString LutAddedText();
// The reason, when there is one, follows the text in a paragraph of its own.
QString LutUnreadableText(const QString& path, const QString& reason = QString());
