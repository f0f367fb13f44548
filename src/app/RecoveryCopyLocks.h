#pragma once

#include <QString>
#include <QStringList>

// The names of the recovery copies of editors running side by side.  Each
// copy name is held by one running editor through a lock file beside the
// copy (".<copy name>.lock", locked for as long as the editor runs; the
// system drops the lock when the process ends, however it ends).  An editor
// whose project's copy name is held by another takes the first free
// numbered name ("<base>.autosave.2.vmpx", ...), so no editor writes over
// another's copy.  A copy whose lock file is there but held by nobody was
// left by an editor that did not end normally: the next start offers it,
// and no running editor takes its name or deletes it meanwhile.
namespace RecoveryCopyLocks {

// The copy name this editor writes the project's copy under in the folder:
// the one it holds already for that name, else the name itself when no
// running editor holds it and no left copy lies there, else the first such
// numbered one; held from now on.  The name itself, unheld, when the folder
// cannot take a lock file.
QString Claim(const QString& folder, const QString& autoSaveFileName);
// The path of the copy this editor holds for the project's name, or empty.
QString Held(const QString& autoSaveFileName);
// Holds the name of a left copy this editor took up (the recovery question
// was answered for it), so no other start offers it while this one has it;
// false when another running editor holds it.
bool Hold(const QString& copyPath);
// Whether this editor holds the copy's name, or held it and let it go
// with the copy.
bool OwnedHere(const QString& copyPath);
// The copy is gone: this editor's lock on its name (when held) is let go
// and the lock file deleted; another's unheld lock file too.  A lock that
// another running editor holds is left alone.
void Forget(const QString& copyPath);
// The copies in the folder that an editor left that no longer runs, the
// newest first.  Lock files without their copy are deleted on the way.
QStringList LeftOver(const QString& folder);
// Every name this editor holds goes, its lock file staying, as when the
// process ends: a start run again in the same process finds what a new one
// would.
void LetGoAll();
// Whether another running editor holds the copy's name.
bool HeldByAnotherEditor(const QString& copyPath);

} // namespace RecoveryCopyLocks
