#pragma once

#include <QString>

class CProject;
class CTDocument;
class CCaptionOptions;

// The auto-save copy of the open project: a current-generation project file
// with the auto-save mark, in the "AutoSaveFolder" of the advanced options,
// named after the project ("<base>.autosave.vmpx"; "<base>.autosave.2.vmpx"
// and on when other running editors hold the name, RecoveryCopyLocks).
namespace AutoSave {

// The period of the auto-save timer in milliseconds; 0 while auto-save is
// switched off.
int TimerInterval();
// Where the project's copy goes.
QString CopyPath(const CProject& project);

} // namespace AutoSave

// One tick: writes the copy unless auto-save is off or the project is
// untouched since it was made (files an import is still checking touch
// it).  True only when the copy was written; a failed write changes
// nothing and says why in *error.
bool AutoSaveProject(const CTDocument& document, const CProject& project, const CCaptionOptions& captions,
                     QString* error = nullptr);
// Writes the copy whatever the auto-save switch says (for an end that
// cannot ask to save) and names it for the recovery at the next start.
// The copy's path, or empty with the reason in *error.
QString WriteRecoveryCopy(const CTDocument& document, const CProject& project, const CCaptionOptions& captions,
                          QString* error = nullptr);
// Makes a project just read from an auto-save copy the user's project with
// unsaved changes (CProject::AdoptRecoveredCopy): the file it was made from
// is trusted only when the copy lies in the auto-save folder.  False when
// the project was not read from a copy.
bool AdoptRecoveredProject(CProject& project);
// Deletes the recovery copy a project was recovered from, when it lies in
// the auto-save folder: the project is saved, or the user declined its work.
void DeleteRecoveredCopy(CProject& project);
// Deletes the copy of the project's current auto-save name when this editor
// holds that name (RecoveryCopyLocks); a missing folder or file is no
// error, and another editor's copy at the name is left alone.
void DeleteAutoSaveFile(const CProject& project);
// The path of the copy this editor holds the name of for the project, or
// empty; nothing is claimed.
QString OwnCopyPath(const CProject& project);
