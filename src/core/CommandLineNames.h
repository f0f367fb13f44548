#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The program's arguments as paths the toolkit can open.  An argument whose
// bytes are not UTF-8 (a Latin-1 name from an old camera or a zip) has no
// QString that names it: decoded, its bytes would be lost and the file
// would not be found.  Such a file that exists is reached through a link
// the program makes for it in linkFolder (one sub-folder per original path,
// named by a hash of its bytes), named as the bytes read in Latin-1; the
// link is made again only when it points elsewhere.  Every other argument
// is decoded as the toolkit decodes it.  A link that cannot be made leaves
// the decoded name, with the reason in the log.
QStringList ArgumentsFromBytes(const std::vector<QByteArray>& arguments, const QString& linkFolder);
QStringList ArgumentsFromBytes(int argc, char** argv, const QString& linkFolder);

// The folder the editor keeps those links in.
QString LinkedNamesFolder();
