/*
 * Hands QML's caption requests to captionName, which does the cutting and wrapping.
 */
#include "FileNames.h"

#include "filestab/FileCaption.h"

namespace tavrin::filestab {

QString FileNames::caption(const QString& name, const QFont& font, double width, int lines) const {
    return captionName(name, font, width, lines);
}

} // namespace tavrin::filestab
