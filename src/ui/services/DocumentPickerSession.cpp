/*
 * Checks the file a picker reports and hands the presenter one result. The three reporting methods
 * deliver to the same outcome, so the first call wins; showDialog() only raises a flag for the
 * view and delivers nothing.
 */
#include "ui/services/DocumentPickerSession.h"

#include "ui/services/PickersLog.h"

#include <QFileInfo>

namespace tavrin::ui {

DocumentPick checkedPick(const QUrl& url) {
    // Only the path survives below, so a URL carrying a query, a fragment or another machine's
    // host is refused rather than silently shortened.
    const bool local = url.isValid() && url.isLocalFile() && !url.hasQuery() && !url.hasFragment() &&
                       (url.host().isEmpty() || url.host() == QStringLiteral("localhost"));
    if (!local) {
        pickersLog().warning("Refused a picked URL with scheme \"{}\"", url.scheme());
        return {DocumentPick::Kind::Refused, {}};
    }
    // Not toLocalFile(): it makes "file://localhost/a" a network path.
    const QFileInfo info(url.path(QUrl::FullyDecoded));
    if (!info.isAbsolute() || !info.isFile() || !info.isReadable()) {
        pickersLog().warning("Refused a picked path that is not a readable file");
        return {DocumentPick::Kind::Refused, {}};
    }
    return {DocumentPick::Kind::File, QUrl::fromLocalFile(info.absoluteFilePath())};
}

DocumentPickerSession::DocumentPickerSession(Finish finish, QObject* parent)
    : QObject(parent), outcome_(std::move(finish)) {}

void DocumentPickerSession::showDialog() {
    // A repeated call, or one after the outcome, emits nothing.
    if (!dialogShown_ && !outcome_.finished()) {
        dialogShown_ = true;
        Q_EMIT dialogShownChanged();
    }
}

void DocumentPickerSession::picked(const QList<QUrl>& files) {
    // The default pick has the kind Cancelled, so an empty list ends like a cancellation.
    outcome_.deliver(files.isEmpty() ? DocumentPick{} : checkedPick(files.front()));
}

void DocumentPickerSession::cancelled() {
    outcome_.deliver({});
}

void DocumentPickerSession::refused() {
    outcome_.deliver({DocumentPick::Kind::Refused, {}});
}

} // namespace tavrin::ui
