#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// The pictures of the output profile library: an icon per output type and
// format for the wizard's combo boxes, and a larger "appearance" card per
// format.  Everything is drawn from geometry at the asked size, so a larger
// scale class gets sharper pictures, never resampled ones.  Painted at build
// time into the library's folder, and by the tests.
namespace ProfileArtwork {

// The base names of the icons ("computer", "mp4", ...) and of the formats
// that have an appearance card.
QStringList IconNames();
QStringList AppearanceNames();

// The side of an icon in pixels at a scale class (100, 125, 150, 200).
int IconSide(int scaleClass);
QSize AppearanceSize(int scaleClass);

// Transparent around the glyph, never pure black where painted (the list
// that shows them may mask black).  A null image for an unknown name.
QImage PaintIcon(const QString& name, int side);
// An opaque 16:9 card: a small scene in the format's frame with its glyph.
QImage PaintAppearance(const QString& name, QSize size);

// Writes <profiles>/<class>/Icons/<name>.png and <name>_look.png for every
// scale class through the atomic writer.  False on the first failure.
bool WriteLibraryPictures(const QString& profilesFolder, QString* error);

} // namespace ProfileArtwork
