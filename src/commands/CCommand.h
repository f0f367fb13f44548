#pragma once

#include <QString>
#include <memory>

// One undoable edit.  Commands live only through shared pointers: the
// history's lists and whoever runs them.
class CCommand {
public:
    virtual ~CCommand() = default;

    // Performs the edit the first time.  False when the document refused it:
    // nothing changed and the command is not recorded.
    virtual bool Execute() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual QString GetName() const = 0;

protected:
    CCommand() = default;
};

using CommandPtr = std::shared_ptr<CCommand>;

// The names whose runs of edits fold into one undo step, in the order the
// history tries them; each names one command class.
inline const QString kMergeKeyCaptionInfo = QStringLiteral("EditCaptionInfo");
inline const QString kMergeKeyTextContent = QStringLiteral("EditTextContent");
inline const QString kMergeKeyImageProperty = QStringLiteral("COMMAND: UPDATE_IMAGE_PROPERTY");

// The last step of every Execute, Undo and Redo: the current project is
// modified and no longer untouched, and the main window hears of it.
void MarkProjectModified();
