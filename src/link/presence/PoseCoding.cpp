/*
 * Writes a card pose as a JSON object of five numbers and reads it back, for nesting inside larger
 * messages.
 */
#include "link/presence/PoseCoding.h"

#include "platform/coding/ObjectWriter.h"

namespace tavrin::link {

using namespace tavrin::coding;

coding::Object encodePose(const TavrinFilePreview::Pose& pose) {
    return ObjectWriter()
        .put(u"y", pose.y)
        .put(u"fraction", pose.fraction)
        .put(u"width", pose.width)
        .put(u"aspect", pose.aspect)
        .put(u"angle", pose.angle)
        .take();
}

// Presence and type are checked here, but not ranges. The keys must match those in encodePose. The
// preview message decoder passes this function to its reader to decode the value under "_1".
coding::Result<TavrinFilePreview::Pose> decodePose(const coding::Value& value, const coding::CodingPath& path) {
    return decodeObject(value, path, [](ObjectReader& reader) {
        TavrinFilePreview::Pose pose;
        pose.y = reader.required<double>(u"y");
        pose.fraction = reader.required<double>(u"fraction");
        pose.width = reader.required<double>(u"width");
        pose.aspect = reader.required<double>(u"aspect");
        pose.angle = reader.required<double>(u"angle");
        return pose;
    });
}

} // namespace tavrin::link
