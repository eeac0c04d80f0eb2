#include "FilesShots.h"
#include "WorkspaceShots.h"
#include "app/ScreenPlugins.h"

#include "support/KeptShot.h"
#include "support/ShotProbes.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tavrin::shot {
namespace {

using app::Section;
using photostore::AuthorizationStatus;

// Renders a state as tavrin-shot does (scale 1), keeps it as NAME.png in the shots folder under CTest,
// and returns the image; null without a display.
QImage render(const QString& name, const std::function<void(WorkspaceModels&, ui::Environment&)>& prepare) {
    if (!ui::ScreenShooter::canRender()) {
        return {};
    }
    WorkspaceModels models;
    ui::Environment environment;
    prepare(models, environment);
    return test::keptShot(name, models.request(environment, 1));
}

using tavrin::test::inkIn;

const QColor kBlack(0, 0, 0);
const QColor kGrouped(0xf2, 0xf2, 0xf7);
// Where the header's title stands, below the top inset of 59.
const QRect kTitle(16, 59 + 4, 200, 50);
// The middle of the tabs' content.
const QPoint kContent(196, 450);

TEST(MainWindow, IsTheSizeOfTheProfileAndDrawsBelowTheTopInset) {
    const QImage files = render(QStringLiteral("window-files"), [](WorkspaceModels& models, ui::Environment&) {
        WorkspaceScenes::tab(models, Section::Files);
    });
    if (files.isNull()) {
        GTEST_SKIP() << "no display";
    }
    EXPECT_EQ(files.size(), QSize(393, 852));
    EXPECT_EQ(inkIn(files, QRect(0, 0, 393, 59), kGrouped), 0);
}

TEST(WorkspaceShotsTest, ThePhotoAccessScreenIsDarkWithItsRequest) {
    const QImage open = render(QStringLiteral("access-not-determined"), [](WorkspaceModels& models, ui::Environment&) {
        WorkspaceScenes::photoAccess(models, AuthorizationStatus::NotDetermined);
    });
    if (open.isNull()) {
        GTEST_SKIP() << "no display";
    }
    EXPECT_EQ(open.pixelColor(5, 5), kBlack);
    // The capsule of "Allow Photo Access" sits just above the middle; nothing is drawn under the top inset.
    EXPECT_GT(inkIn(open, QRect(96, 390, 200, 40), kBlack), 500);
    EXPECT_EQ(inkIn(open, QRect(0, 0, 393, 300), kBlack), 0);

    const QImage restricted = render(QStringLiteral("access-restricted"), [](WorkspaceModels& models, ui::Environment&) {
        WorkspaceScenes::photoAccess(models, AuthorizationStatus::Restricted);
    });
    // Only the secondary text: no capsule's solid fill.
    EXPECT_LT(inkIn(restricted, QRect(96, 390, 200, 40), kBlack), inkIn(open, QRect(96, 390, 200, 40), kBlack) / 2);
}

TEST(WorkspaceShotsTest, PhotosStaysDarkWhileFilesAndClipboardFollowTheTheme) {
    const QImage photos = render(QStringLiteral("workspace-photos"), [](WorkspaceModels&, ui::Environment&) {});
    if (photos.isNull()) {
        GTEST_SKIP() << "no display";
    }
    EXPECT_EQ(photos.pixelColor(kContent), kBlack);
    EXPECT_GT(inkIn(photos, kTitle, kBlack), 200) << "a white title on black";

    const QImage files = render(QStringLiteral("workspace-files"), [](WorkspaceModels& models, ui::Environment&) {
        WorkspaceScenes::tab(models, Section::Files);
    });
    EXPECT_EQ(files.pixelColor(kContent), kGrouped);
    EXPECT_GT(inkIn(files, kTitle, kGrouped), 200) << "a black title on the grouped background";

    const QImage clipboard = render(QStringLiteral("workspace-clipboard-dark"), [](WorkspaceModels& models, ui::Environment& environment) {
        WorkspaceScenes::tab(models, Section::Clipboard);
        environment.setColorScheme(ui::Environment::ColorScheme::Dark);
    });
    // The Clipboard tab's paper is ruled: a point between its lines.
    EXPECT_EQ(clipboard.pixelColor(QPoint(201, 450)), kBlack);
    EXPECT_GT(inkIn(clipboard, kTitle, kBlack), 200);
}

TEST(WorkspaceShotsTest, TheCameraButtonSitsOnPhotosFooterItsAlertOffersTheSettingsAndItsCoverHidesAll) {
    const QImage photos = render(QStringLiteral("workspace-photos"), [](WorkspaceModels&, ui::Environment&) {});
    if (photos.isNull()) {
        GTEST_SKIP() << "no display";
    }
    // "Take Photo", centred just above the tab bar's clearance (21 + 62 + 18 from the bottom).
    const QRect button(146, 852 - 101 - 40, 100, 36);
    EXPECT_GT(inkIn(photos, button, kBlack), 100);
    const QImage files = render(QStringLiteral("workspace-files"), [](WorkspaceModels& models, ui::Environment&) {
        WorkspaceScenes::tab(models, Section::Files);
    });
    EXPECT_EQ(inkIn(files, button, kGrouped), 0) << "only the Photos tab has the camera";

    const QImage refused = render(QStringLiteral("workspace-camera-alert"), [](WorkspaceModels& models, ui::Environment&) {
        WorkspaceScenes::cameraRefused(models);
    });
    const QImage unavailable = render(QStringLiteral("workspace-camera-unavailable"), [](WorkspaceModels& models, ui::Environment&) {
        models.camera.available = false;
        models.cameraRequest.requestCamera();
    });
    // Over the Photos tab, which is always dark, the alert's card is dark too.
    const QColor card(0x2c, 0x2c, 0x2e);
    EXPECT_EQ(refused.pixelColor(80, 440), card);
    // The card's button row: "OK" alone in the middle, or "OK" on the left and "Open Settings" on the right.
    const QRect rightButton(240, 458, 80, 28);
    const QRect leftButton(90, 458, 70, 28);
    EXPECT_GT(inkIn(refused, rightButton, card), 50);
    EXPECT_GT(inkIn(refused, leftButton, card), 20);
    EXPECT_EQ(inkIn(unavailable, rightButton, card), 0);
    EXPECT_EQ(inkIn(unavailable, leftButton, card), 0);

    const QImage cover = render(QStringLiteral("workspace-camera-cover"), [](WorkspaceModels& models, ui::Environment&) {
        WorkspaceScenes::cameraCover(models);
    });
    EXPECT_EQ(inkIn(cover, QRect(0, 0, 393, 780), kBlack), 0) << "black over header and tabs";
    EXPECT_GT(inkIn(cover, QRect(16, 800, 80, 36), kBlack), 50) << "the cover's Cancel, where the tab bar was";
}

// Pixels in the rectangle near the colour, as anti-aliased text draws it.
int inkOf(const QImage& image, QRect rect, QColor colour) { return test::pixelsNear(image, rect, colour, 47); }

// The deletion's confirmation, over the Photos tab and dark as it is: "Cancel" in the tint on the left,
// "Delete" in the destructive red on the right.
TEST(WorkspaceShotsTest, TheDeletionConfirmationIsDarkAndDrawsDeleteInRed) {
    const QImage prompt = render(QStringLiteral("workspace-burn-confirmation"), [](WorkspaceModels& models, ui::Environment&) {
        WorkspaceScenes::burnConfirmation(models);
    });
    if (prompt.isNull()) {
        GTEST_SKIP() << "no display";
    }
    const QColor red(0xff, 0x3b, 0x30);
    const QColor blue(0x00, 0x7a, 0xff);
    const QRect leftButton(70, 400, 126, 80);
    const QRect rightButton(197, 400, 126, 80);
    EXPECT_GT(inkOf(prompt, rightButton, red), 20);
    EXPECT_EQ(inkOf(prompt, rightButton, blue), 0);
    EXPECT_GT(inkOf(prompt, leftButton, blue), 20);
    EXPECT_EQ(inkOf(prompt, leftButton, red), 0);
    EXPECT_EQ(prompt.pixelColor(80, 420), QColor(0x2c, 0x2c, 0x2e)) << "the dark alert card";
}

// Pixels in the rectangle whose channels differ by more than a little: on a grey screen, the orange
// and blue fringes of sub-pixel text.
int colouredIn(const QImage& image, QRect rect) {
    int coloured = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 12 ? 1 : 0;
        }
    }
    return coloured;
}

// The window draws text in greys, whatever the desktop's font settings: the title, and the footer's
// small text, in light and dark.
TEST(WorkspaceShotsTest, TextHasNoColourFringes) {
    const auto files = [](bool dark) {
        return [dark](WorkspaceModels& models, ui::Environment& environment) {
            WorkspaceScenes::tab(models, Section::Files);
            if (dark) {
                environment.setColorScheme(ui::Environment::ColorScheme::Dark);
            }
        };
    };
    const QImage light = render(QStringLiteral("workspace-files"), files(false));
    if (light.isNull()) {
        GTEST_SKIP() << "no display";
    }
    const QImage dark = render(QStringLiteral("workspace-files-dark"), files(true));
    // The title "Files", its subtitle and the tab bar's small labels.
    const QRect subtitle(16, 59 + 4 + 50, 200, 22);
    const QRect tabBar(30, 852 - 34 - 50, 333, 50);
    for (const QImage* image : {&light, &dark}) {
        const QColor ground = image->pixelColor(kContent);
        EXPECT_GT(inkIn(*image, kTitle, ground), 200) << "the title is drawn";
        EXPECT_EQ(colouredIn(*image, kTitle), 0);
        EXPECT_EQ(colouredIn(*image, subtitle), 0);
        EXPECT_EQ(colouredIn(*image, tabBar), 0);
    }
}

// Pixels in the rectangle tinted by the edge light: far bluer than they are red.
int litIn(const QImage& image, QRect rect) {
    int lit = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            lit += pixel.blue() - pixel.red() > 24 ? 1 : 0;
        }
    }
    return lit;
}

// A pull toward the desk's edge lights the header's rows too, as the window draws it.
TEST(WorkspaceShotsTest, APullTowardTheDeskLightsTheHeadersRows) {
    const QImage pulled = render(QStringLiteral("workspace-files-pulled"), [](WorkspaceModels& models, ui::Environment&) {
        WorkspaceScenes::tab(models, Section::Files);
        models.macPulled = true;
    });
    if (pulled.isNull()) {
        GTEST_SKIP() << "no display";
    }
    const QImage still = render(QStringLiteral("workspace-files"), [](WorkspaceModels& models, ui::Environment&) {
        WorkspaceScenes::tab(models, Section::Files);
    });
    // Along the left edge, between the title's top and the header's bottom.
    const QRect headerRows(0, 70, 6, 60);
    EXPECT_GT(litIn(pulled, headerRows), 300);
    EXPECT_EQ(litIn(still, headerRows), 0);
}

TEST(WorkspaceShotsTest, TheTabBarFloatsFromSystem26AndStandsBefore) {
    const auto files = [](int system) {
        return [system](WorkspaceModels& models, ui::Environment&) {
            WorkspaceScenes::tab(models, Section::Files);
            models.profile.systemVersion = system;
        };
    };
    const QImage floating = render(QStringLiteral("workspace-files"), files(26));
    if (floating.isNull()) {
        GTEST_SKIP() << "no display";
    }
    const QImage standing = render(QStringLiteral("workspace-files-system-18"), files(18));
    // The floating capsule leaves the screen's edge free beside it; the standing bar spans it.
    const int barRow = 852 - 34 - 20;
    EXPECT_EQ(floating.pixelColor(4, barRow), kGrouped);
    EXPECT_NE(standing.pixelColor(4, barRow), kGrouped);
    // Below the standing bar the material goes on over the home indicator's inset.
    EXPECT_NE(standing.pixelColor(4, 852 - 10), kGrouped);
    EXPECT_EQ(floating.pixelColor(4, 852 - 10), kGrouped);
    // The standing bar is 49 high above that inset: the content shows just above it.
    const int barTop = 852 - 34 - 49;
    EXPECT_EQ(standing.pixelColor(4, barTop - 6), kGrouped);
    EXPECT_NE(standing.pixelColor(4, barTop + 6), kGrouped);
}

TEST(WorkspaceShotsTest, TheBadgeMenuHangsBelowTheBadge) {
    const auto paired = [](bool open) {
        return [open](WorkspaceModels& models, ui::Environment&) {
            WorkspaceScenes::tab(models, Section::Files);
            WorkspaceScenes::pairedAndConnected(models);
            models.menuOpen = open;
        };
    };
    const QImage closed = render(QStringLiteral("workspace-badge-closed"), paired(false));
    if (closed.isNull()) {
        GTEST_SKIP() << "no display";
    }
    const QImage open = render(QStringLiteral("workspace-badge-menu"), paired(true));
    // Its lines of text, right of the middle and below the header's title row.
    const QRect menu(393 - 16 - 262 + 16, 59 + 90, 200, 150);
    EXPECT_EQ(inkIn(closed, menu, kGrouped), 0);
    EXPECT_GT(inkIn(open, menu, kGrouped), 400);
    // A paired peer's line opens to its "Forget" item, and says so with a chevron before its symbol;
    // a plain button's line has none.
    const QColor card(0xf9, 0xf9, 0xf9);
    EXPECT_GT(inkIn(open, QRect(318, 128, 16, 24), card), 4) << "the desktop's line";
    EXPECT_EQ(inkIn(open, QRect(318, 245, 16, 20), card), 0) << "the notifications' line";
}

} // namespace
} // namespace tavrin::shot

namespace tavrin::shot {
namespace {

// The pairing cube over the workspace: its pink cues beside the cube at rest, and the edge the cube is
// held toward lit over the screen's backdrop.
TEST(WorkspaceShotsTest, ThePairingCubesCuesShowAtRestAndItsEdgeLightsWhenPulled) {
    const auto cubeIn = [](const QString& state) {
        return [state](WorkspaceModels& models, ui::Environment&) {
            models.cubePresented = true;
            models.cubeState = state;
        };
    };
    const QImage rest = render(QStringLiteral("workspace-cube"), cubeIn(QStringLiteral("rest")));
    if (rest.isNull()) {
        GTEST_SKIP() << "no display";
    }
    const QImage towardMac = render(QStringLiteral("workspace-cube-pulled-mac"), cubeIn(QStringLiteral("pulled-mac")));
    const QImage towardPhone =
        render(QStringLiteral("workspace-cube-pulled-phone"), cubeIn(QStringLiteral("pulled-phone")));
    const auto pink = [](const QImage& image, QRect rect) {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.red() > 180 && c.green() < 150 && c.blue() > 110 ? 1 : 0;
            }
        }
        return count;
    };
    // The desktop's cue runs up to the left of the cube, the phone's down to its right.
    EXPECT_GT(pink(rest, QRect(0, 250, 150, 130)), 50);
    EXPECT_GT(pink(rest, QRect(240, 470, 150, 130)), 50);
    const QRect leftEdge(0, 600, 6, 60);
    const QRect rightEdge(rest.width() - 6, 600, 6, 60);
    EXPECT_GT(inkIn(towardMac, leftEdge, kBlack), inkIn(rest, leftEdge, kBlack) + 100);
    EXPECT_GT(inkIn(towardPhone, rightEdge, kBlack), inkIn(rest, rightEdge, kBlack) + 100);
    EXPECT_LE(inkIn(towardMac, rightEdge, kBlack), inkIn(rest, rightEdge, kBlack) + 10);
}

// A tapped file's preview covers the whole window in both schemes: its own bar with the name and "Done"
// in blue where the header, its title and the badge were, and nothing of the tab bar at the bottom.
TEST(WorkspaceShotsTest, AFilesPreviewCoversTheWholeWindowWithItsOwnBar) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        FilesModels files;
        files.scene.previewed = QStringLiteral("Harbour.png");
        const QImage shown = render(dark ? QStringLiteral("workspace-files-preview-image-dark")
                                         : QStringLiteral("workspace-files-preview-image"),
                                    [dark, &files](WorkspaceModels& models, ui::Environment& environment) {
                                        WorkspaceScenes::tab(models, Section::Files);
                                        if (dark) {
                                            environment.setColorScheme(ui::Environment::ColorScheme::Dark);
                                        }
                                        models.tabContent = [&files](Section, ui::Environment& shownIn, double scale) {
                                            const ui::ShotRequest tab = files.request(shownIn, scale);
                                            return QVariantMap{{QStringLiteral("filesScreen"),
                                                                tab.properties.value(QStringLiteral("screen"))}};
                                        };
                                    });
        if (shown.isNull()) {
            GTEST_SKIP() << "no display";
        }
        const QColor bar = dark ? QColor(0x1c, 0x1c, 0x1e) : QColor(0xf9, 0xf9, 0xf9);
        const QColor ground = dark ? kBlack : kGrouped;
        EXPECT_TRUE(test::sameColourWithin(shown.pixelColor(30, 70), bar, 2)) << "the bar, not the header";
        EXPECT_EQ(inkIn(shown, QRect(16, 62, 60, 38), bar), 0) << "no title under the bar";
        EXPECT_GT(test::pixelsNear(shown, QRect(320, 59, 73, 44), QColor(0x0a, 0x84, 0xff), 60), 40) << "Done";
        EXPECT_GT(inkIn(shown, QRect(140, 59, 113, 44), bar), 40) << "the file's name";
        EXPECT_EQ(inkIn(shown, QRect(0, 852 - 90, 393, 90), ground), 0) << "no tab bar";
    }
}

} // namespace
} // namespace tavrin::shot
