/*
 * Gathers the message as a list of lines and joins them last, so an optional line that does not
 * apply leaves no gap.
 */
#include "produce/ProduceFailure.h"

#include "core/CMultiLanguage.h"
#include "engine/JobFailure.h"
#include "platform/ProgramLog.h"

#include <QStringList>

namespace {

QString produceFailureText(const char* key, const char* english)
{
    return LoadLangString(QStringLiteral("ProduceProcessDlg"), QString::fromLatin1(key), QString::fromLatin1(english));
}

} // namespace

QString ProduceFailureText(const QString& reason, bool useGpu)
{
    QStringList lines;
    if (KerboVE::IsNoSpaceReason(reason.toStdString())) {
        lines << produceFailureText("IDS_PRODUCING_FAILED_DISK_FULL",
                      "The disk is full: the produced file does not fit. Free some space or choose another "
                      "folder, then produce again.");
    } else {
        lines << produceFailureText("IDS_PRODUCING_FAILED", "Producing Failed!");
        if (!reason.isEmpty())
            lines << reason;
        if (useGpu)
            lines << produceFailureText("IDS_PRODUCING_FAILED_HARDWARE_ACC",
                          "Please disable hardware acceleration from Tools->Options and try again.");
    }
    const QString log = platform::LogFilePath();
    // Without a log path the line is left out. A translation that lacks %1 is shown as it stands,
    // since replace then changes nothing.
    if (!log.isEmpty())
        lines << produceFailureText("IDS_PRODUCE_DETAILS_IN_LOG", "Details are in %1.").replace(QLatin1String("%1"), log);
    // With the reason "x", no GPU use and no log, the English text is "Producing Failed!", a
    // space, a line break and "x".
    return lines.join(QStringLiteral(" \n"));
}
