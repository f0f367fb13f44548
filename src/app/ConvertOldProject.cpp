/*
 * Converts in two stages, reading the old project into a converter and then writing the converted
 * copy into the temporary folder. A failure in either stage becomes a localized message that names
 * the path, and the function returns false.
 */
#include "app/ConvertOldProject.h"

#include "core/CAdvancedOptions.h"
#include "core/CMultiLanguage.h"
#include "document/CProjectConverter20.h"

namespace {
QString text(const char* key, const char* fallback)
{
    return LoadLangString(QStringLiteral("MontaroDlg"), QString::fromLatin1(key), QString::fromLatin1(fallback));
}
} // namespace

bool ConvertOldProject(const QString& path, OldProjectConversion* out)
{
    // A null out is allowed: the local object takes the results, so the code below needs no
    // checks.
    OldProjectConversion ignored;
    OldProjectConversion& result = out ? *out : ignored;
    result = OldProjectConversion();
    QString tempFolder, codePage;
    {
        // The two values are copied out in this scope, so the options handle is gone before the
        // conversion starts.
        auto advanced = LockOptions<CAdvancedOptions>();
        if (CAdvancedOptions* a = advanced.Get()) {
            tempFolder = a->tempFolder;
            codePage = a->oldProjectCodePage;
        }
    }
    if (codePage.isEmpty())
        codePage = QStringLiteral("WINDOWS-1252");
    CProjectConverter20 converter(codePage);
    const int read = converter.ReadProject(path);
    QString why;
    switch (read) {
    case OldProjectResult::Read: break;
    case OldProjectResult::Version10:
        why = text("IDS_PROJECT_OLDEST_VERSION_1",
                   "%s is a project of version 1.0 of the oldest, binary format (.mtrp), which cannot be converted.");
        break;
    case OldProjectResult::UnknownVersion:
        why = text("IDS_PROJECT_OLDEST_UNKNOWN", "%s is not a project of a known version of the oldest format (.mtrp).");
        break;
    default:
        why = text("IDS_PROJECT_OLDEST_DAMAGED", "%s cannot be converted: %r.");
        // Only this message carries %r; the %s that all three share is filled in after the switch.
        why.replace(QLatin1String("%r"), converter.LastError());
        break;
    }
    if (read != OldProjectResult::Read) {
        result.error = why.replace(QLatin1String("%s"), path);
        return false;
    }
    // Set before the write, so the flag holds even when writing fails.
    result.unsupportedMedia = converter.HadUnsupportedMedia();
    QString error;
    if (!converter.WriteConvertedProject(tempFolder, &result.convertedPath, &error)) {
        result.error = text("IDS_PROJECT_OLDEST_WRITE", "The converted copy of %s cannot be written: %r.");
        result.error.replace(QLatin1String("%s"), path).replace(QLatin1String("%r"), error);
        // A failed write hands back no path, whatever the converter had put there.
        result.convertedPath.clear();
        return false;
    }
    return true;
}
