#pragma once

#include <QString>
#include <QStringList>

namespace recorder {

class CMyMessageBox;

// The report handler with this program as its notice; installed first.
void InstallRecorderCrashHandler();
// The localized "has encountered a system error" text, then where the
// crash's report is (when known) and that details are in the log.
QString RecorderCrashNoticeText(const QString& languageFile, const QString& reportPath = {},
                                const QString& logPath = {});
// The notice mode: the message alone, nothing of the recorder.  Exit code.
int RunRecorderCrashNotice(const QStringList& arguments);
// The notice's box: the recorder's own message box with OK alone and the
// skin's warning picture (skinFolder empty: the skin beside the program).
void FillRecorderCrashNotice(CMyMessageBox& box, const QString& reportPath, const QString& skinFolder = {});

} // namespace recorder
