#include "cube/ui/ArtworkShadow.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace tavrin::cube {
namespace {

// The cube view takes its artwork away whenever the cube is not shown, which is no file to read.
TEST(ArtworkShadow, AnArtworkTakenAwayIsReadFromNoFileAndLogsNothing) {
    ArtworkShadow shadow;
    shadow.setSource(QStringLiteral(":/tavrin/TorrentBlankDocument.png"));
    test::LogCapture log;
    shadow.setSource(QString());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(shadow.source().isEmpty());
}

} // namespace
} // namespace tavrin::cube
