#include "cube/ui/ArtworkSource.h"

#include <gtest/gtest.h>

namespace tavrin::cube {
namespace {

// A QML Image loads a resource only through a "qrc:" URL.
TEST(ArtworkSource, AResourceBecomesAQrcUrlAndAFileStaysAsItIs) {
    const struct {
        std::optional<QString> location;
        QString source;
    } cases[] = {
        {std::nullopt, QString()},
        {QStringLiteral(":/tavrin/cube.png"), QStringLiteral("qrc:/tavrin/cube.png")},
        {QStringLiteral("/home/ana/cube.png"), QStringLiteral("/home/ana/cube.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location.value_or(QStringLiteral("none")).toStdString());
        EXPECT_EQ(artworkSource(c.location), c.source);
    }
}

} // namespace
} // namespace tavrin::cube
