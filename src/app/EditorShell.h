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
// The auto-save copy left by a run that did not end normally, or empty.
QString GetRecoveryProjectPath();
// The start-up question: 1 when the user chose to recover.  Any other
// answer deletes the copy, except that a question closed by an end request
// (ending() true once it returns) keeps it for the next start: then
// kRecoveryKeptForNextStart.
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
