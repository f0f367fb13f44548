#pragma once

#include <QString>
#include <optional>

class CMediaBinManager;

// One ready-made media item of the Library tab as its description names it.
struct LibraryEntry {
    QString path;
    QString caption;
    QString thumbnail; // empty: none
    int contentId = 0;
};

// The shipped descriptions: $XDG_DATA_HOME/Kerbo Systems/Pixalto Velmora/
// DefaultContents/Library, one "*.json" per item.
QString DefaultLibraryFolder();

// A description file; none for a file that is missing, damaged or whose
// values have the wrong types (one log line).  A pack's paths must stay
// inside the pack's folder; shipped ones are joined to their folder when
// relative.
std::optional<LibraryEntry> ReadLibraryEntry(const QString& jsonPath, bool pack);

// Every shipped description into the manager (source 1); the count added.
int LoadDefaultLibrary(CMediaBinManager& manager, const QString& folder = DefaultLibraryFolder());
// One pack description into the manager, with the pack's id as source.
bool LoadLibraryContents(CMediaBinManager& manager, const QString& jsonPath, int packId);
