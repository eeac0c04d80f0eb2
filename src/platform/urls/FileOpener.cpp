#include "platform/urls/FileOpener.h"

#include "platform/urls/LinksLog.h"

#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <fcntl.h>
#include <unistd.h>

namespace tavrin::urls {
namespace {

bool isOpenableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile() && info.isReadable();
}

} // namespace

void DesktopFileOpener::open(const QString& path, Done done) {
    if (!isOpenableFile(path)) {
        linksLog().error("Refused to open something that is not a readable file");
        done(false);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        linksLog().error("No program opened a file");
        done(false);
        return;
    }
    done(true);
}

PortalFileOpener::PortalFileOpener(QDBusConnection bus) : bus_(std::move(bus)) {}

void PortalFileOpener::open(const QString& path, Done done) {
    if (!isOpenableFile(path)) {
        linksLog().error("Refused to open something that is not a readable file");
        done(false);
        return;
    }
    dbus::PortalRequest::start(
        bus_, call(path),
        [this, path, done = std::move(done)](dbus::PortalOutcome outcome) {
            using Kind = dbus::PortalOutcome::Kind;
            if (outcome.kind == Kind::Unavailable) {
                fallback_.open(path, done);
            } else if (outcome.kind == Kind::Response && outcome.code != dbus::PortalOutcome::kEnded) {
                done(true);
            } else {
                linksLog().error("The desktop portal did not open a file");
                done(false);
            }
        },
        &requests_);
}

dbus::PortalRequest::Call PortalFileOpener::call(const QString& path) const {
    const QVariantMap options{{QStringLiteral("writable"), false}, {QStringLiteral("ask"), false}};
    if (bus_.connectionCapabilities() & QDBusConnection::UnixFileDescriptorPassing) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0) {
            // The message keeps its own copy of the descriptor.
            const QDBusUnixFileDescriptor descriptor(fd);
            ::close(fd);
            return {QStringLiteral("org.freedesktop.portal.OpenURI"),
                    QStringLiteral("OpenFile"),
                    {parentWindow_, QVariant::fromValue(descriptor)},
                    options};
        }
    }
    return {QStringLiteral("org.freedesktop.portal.OpenURI"),
            QStringLiteral("OpenURI"),
            {parentWindow_, QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)},
            options};
}

} // namespace tavrin::urls
