#pragma once

#include "app/ProjectDialogs.h"
#include "platform/CrashHandler.h"

#include <QString>
#include <QStringList>
#include <functional>

class CCustomMsgBox;
class CMontaroFrame;
struct CParameterInfo;

// ---- Crash reports ----
// The report handler's setup: the program's version and this program as
// its notice.
platform::CrashHandlerSetup EditorCrashHandlerSetup();
// The report handler; installed first.
void InstallEditorCrashHandler();
// Whether this start only shows a crash's notice.
bool IsCrashNoticeStart(const QStringList& arguments);
// The localized "has encountered a system error" text, then where the
// crash's report is (when known) and that details are in the log.
QString CrashNoticeText(const QString& reportPath = {}, const QString& logPath = {});
// The report named after the notice argument, or empty.
QString CrashReportArgument(const QStringList& arguments);
// The notice mode: the message alone, nothing of the editor.  Exit code.
int RunCrashNotice(const QStringList& arguments);
// The crash notice's box: the program's message box with the notice's text
// and the warning picture.
void FillCrashNotice(CCustomMsgBox& box, const QString& reportPath);

// ---- Recovery of the last project ----
// The recovery copy this start is about: the one the last question was
// answered for, else the newest left by an editor that did not end
// normally (RecoveryCopyLocks), else the one the settings name; or empty.
QString GetRecoveryProjectPath();
// The start-up question, asked for each left copy in turn, the newest
// first: 1 when the user chose to recover one (the others wait for the
// next start).  A No deletes that copy and goes on to the next; a question
// closed by an end request (ending() true once it returns) keeps them all
// for the next start: then kRecoveryKeptForNextStart.
using RecoveryAsker = std::function<int(const ProjectMessage& message)>;
inline constexpr int kRecoveryKeptForNextStart = 2;
int AskRecoverLastProject(const RecoveryAsker& ask, const std::function<bool()>& ending = {});

// ---- The deferred start ----
// The command line's request, once the frame is shown: the recovery copy
// when the user asked for it (in place of a project on the command line),
// a project, media, a project with media, or content packs.  The path of a
// recovery copy that was asked for but could not be opened, which is kept
// for the next start; empty otherwise.
QString RunCommandLineRequest(CMontaroFrame& frame, const CParameterInfo& request, int recoverAnswer);
// The arguments without --import-recording and its path, which the
// recording receiver takes; the rest is the ordinary request.
QStringList WithoutRecordingArgument(const QStringList& arguments);
