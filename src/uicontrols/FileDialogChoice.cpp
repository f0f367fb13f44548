/*
 * Joins the rows selected in a file dialog with the names typed into its name field, which
 * TypedFileNames splits up. The dialog's own selection comes first, and typed names that lead to
 * existing files follow.
 */
#include "uicontrols/FileDialogChoice.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

QStringList TypedFileNames(const QString& field)
{
    const QString text = field.trimmed();
    if (!text.contains(u'"'))
        return text.isEmpty() ? QStringList{} : QStringList{text};
    QStringList names;
    qsizetype at = 0;
    // Text outside the quotes is skipped: x "a.mp4" "b.webp" gives a.mp4 and b.webp, and an empty
    // pair gives nothing.
    while (true) {
        const qsizetype open = text.indexOf(u'"', at);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'"', open + 1);
        // An unclosed quote runs to the end of the field.
        const QString name = text.mid(open + 1, close < 0 ? -1 : close - open - 1);
        if (!name.isEmpty())
            names << name;
        if (close < 0)
            break;
        at = close + 1;
    }
    return names;
}

QStringList ChosenFiles(const QFileDialog& dialog)
{
    QStringList chosen = dialog.selectedFiles();
    // The toolkit's own dialog names its name field so.
    const auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (field == nullptr)
        return chosen;
    const QDir folder = dialog.directory();
    for (const QString& name : TypedFileNames(field->text())) {
        // An absolute name ignores the folder. Cleaning removes "." and ".." parts, so that the
        // duplicate test compares plain paths.
        const QString path = QDir::cleanPath(folder.absoluteFilePath(QDir::fromNativeSeparators(name)));
        if (QFileInfo(path).isFile() && !chosen.contains(path))
            chosen << path;
    }
    return chosen;
}
