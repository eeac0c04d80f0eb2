#pragma once

#include "platform/uttype/UTType.h"

#include <QImage>
#include <QString>

namespace tavrin::files {

// The icon of a file type, `pixels` high: the system icon theme's icon for the type's MIME type when
// there is one (and a GUI application to draw it), else our own drawn document glyph.
QImage typeIcon(const QString& name, const UTType& type, int pixels);

// A plain document page, `pixels` high, for torrents whose icon is unusable.
QImage blankTorrentPage(int pixels);

} // namespace tavrin::files
