#include "platform/urls/UrlOpener.h"

#include "platform/urls/LinksLog.h"

#include <QDesktopServices>

namespace tavrin::urls {
namespace {

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QStringLiteral("https") || scheme == QStringLiteral("http"));
}

} // namespace

QUrl settingsUrl() {
    return QUrl(QStringLiteral("tavrin-vask://settings"));
}

DesktopUrlOpener::DesktopUrlOpener(std::function<void()> openSettings) : openSettings_(std::move(openSettings)) {}

bool DesktopUrlOpener::open(const QUrl& url) {
    if (url == settingsUrl()) {
        if (!openSettings_) {
            linksLog().error("Settings not available");
            return false;
        }
        openSettings_();
        return true;
    }
    if (!isWebAddress(url)) {
        linksLog().error("Refused to open a URL with scheme \"{}\"", url.scheme());
        return false;
    }
    if (!QDesktopServices::openUrl(url)) {
        linksLog().error("No program opened the {} address on {}", url.scheme(), url.host());
        return false;
    }
    return true;
}

} // namespace tavrin::urls
