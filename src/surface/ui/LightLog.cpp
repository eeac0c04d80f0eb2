/*
 * Holds the one definition of the logging category that the light renderers share.
 */
#include "surface/ui/LightLog.h"

namespace tavrin::surface {

Q_LOGGING_CATEGORY(lcLightRenderer, "local.tavrin-vask.ios.Metal")

} // namespace tavrin::surface
