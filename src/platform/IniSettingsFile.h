#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVariant>

namespace platform {

// The settings files are in the INI form that QSettings::IniFormat reads and
// writes, so files written by earlier builds (and by the recorder, which may
// still write through QSettings) are read as they always were.  The store
// reads and writes the text itself so that its writes can go through the
// atomic writer and report a full disk.

// Every key of a file by its full path ("Group/Sub/key"; keys of the
// [General] section have no group), with the value as QSettings gives it: a
// QString, a QStringList for a bare comma list, or the type an @-form names.
using IniSettingsMap = QMap<QString, QVariant>;

// Reads the text of a settings file; damaged lines are skipped.
IniSettingsMap parseIniSettings(const QByteArray& text);

// The text QSettings would write for the map: sections and keys in its
// order, its escapes and quoting, its @-forms for typed values.
QByteArray serialiseIniSettings(const IniSettingsMap& map);

} // namespace platform
