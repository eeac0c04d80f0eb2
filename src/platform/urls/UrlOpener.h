#pragma once

#include <QUrl>
#include <functional>

namespace tavrin::urls {

// Opens URLs outside the application (the notification web application, the settings page). Screens
// take it by reference so tests see what would open. Main thread only.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when the URL was refused or nothing could open it.
    virtual bool open(const QUrl& url) = 0;
};

// The application's own settings page, as the platform's "open settings" URL.
QUrl settingsUrl();

// Opens web addresses (http and https) with the desktop's handler, and the settings URL through the
// application's settings hook. Anything else is refused and logged: a URL that came from a peer or a
// web page must not start arbitrary programs or open local files.
class DesktopUrlOpener final : public UrlOpener {
public:
    // `openSettings` shows the application's settings; without it the settings URL is refused.
    explicit DesktopUrlOpener(std::function<void()> openSettings = {});

    bool open(const QUrl& url) override;

private:
    std::function<void()> openSettings_;
};

} // namespace tavrin::urls
