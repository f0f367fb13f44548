#pragma once

#include "engine/StillPictureDecode.h"
#include "pimage/CDIB.h"

#include <QSize>
#include <QString>

class CPlugInManager;

// The picture of a photo's clip as every frame draws it, the produce's and
// the preview's alike: decoded by the picture plug-ins (turned by its
// orientation), at `size` when the clip is drawn smaller than the picture,
// else fitted into it.  Empty with the reason in *error when no decoder
// reads the file.
pimage::CDIBRef DrawnStillPicture(const QString& path, QSize size, bool drawnSmaller, CPlugInManager* plugins,
                                  QString* error);

// The preview player's way to its photos (see KerboVE::StillPictureDecode):
// the pictures of DrawnStillPicture, at the size the player asks for.
// plugins null: the default set.
KerboVE::StillPictureDecode MakeStillPictureDecode(CPlugInManager* plugins);
