/*
 * Checks which URLs DesktopUrlOpener lets through. Web addresses go to the desktop's services,
 * where Browser records them, and the settings URL goes to the hook given at construction;
 * everything else in the list is refused with false.
 */
#include "platform/urls/UrlOpener.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace tavrin::urls {
namespace {

// Stands in for the desktop's browser: QDesktopServices hands it the URLs of its schemes.
class Browser : public QObject {
    Q_OBJECT

public:
    Browser() {
        // The registration holds for the whole process, so the destructor has to take back both
        // schemes.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    }
    ~Browser() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
    QList<QUrl> opened;

public Q_SLOTS:
    void openUrl(const QUrl& url) { opened.append(url); }
};

TEST(DesktopUrlOpener, OpensWebAddressesAndTheSettingsHookOnly) {
    Browser browser;
    int settingsShown = 0;
    DesktopUrlOpener opener([&] { ++settingsShown; });

    const QUrl web(QStringLiteral("https://notify.example/setup?device=1"));
    EXPECT_TRUE(opener.open(web));
    EXPECT_TRUE(opener.open(settingsUrl()));
    EXPECT_EQ(settingsShown, 1);

    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "tavrin-vask://pair?code=1",
                             "https://", "not a url", "ssh://host/"};
    for (const char* url : refused) {
        EXPECT_FALSE(opener.open(QUrl(QString::fromUtf8(url)))) << url;
    }
    EXPECT_EQ(browser.opened, QList<QUrl>{web});
}

TEST(DesktopUrlOpener, RefusesTheSettingsUrlWithoutAHook) {
    // With no hook there is nobody to show the settings, and open() has to report that instead of
    // claiming success.
    DesktopUrlOpener opener;
    EXPECT_FALSE(opener.open(settingsUrl()));
}

} // namespace
} // namespace tavrin::urls

#include "UrlOpenerTest.moc"
