#pragma once

#include <QStringList>

class QFileDialog;

// The files an open dialog was left with: the rows chosen in its list and
// every name typed into its name field ("a.mp4" "b.webp" for several).
// The toolkit's own answer drops a typed name its list does not show (a
// file its type filter hides) as soon as any other typed name matched a
// row; here it is kept, so that the caller takes it or says why not.
// Typed names are taken against the dialog's folder; names of no file are
// left out, as the dialog itself refuses them.
QStringList ChosenFiles(const QFileDialog& dialog);

// The names in a file dialog's name field: each quoted one, or the whole
// text when it holds no quote.
QStringList TypedFileNames(const QString& field);
