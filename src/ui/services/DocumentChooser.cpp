/*
 * Asks the desktop portal for one file and translates its reply into a single call on the picker
 * session. Reading the reply is kept apart from acting on it: readChooserAnswer() only sorts it
 * into a kind, and present() maps that kind to the session. Three of the kinds finish the showing,
 * while the dialog kind leaves it open for the window's own dialog to finish.
 */
#include "ui/services/DocumentChooser.h"

#include "ui/services/PickersLog.h"

#include <QStringList>

namespace tavrin::ui {

ChooserAnswer readChooserAnswer(const dbus::PortalOutcome& outcome) {
    using Kind = dbus::PortalOutcome::Kind;
    switch (outcome.kind) {
    case Kind::Unavailable:
    case Kind::Failed:
        return {ChooserAnswer::Kind::Dialog, {}};
    case Kind::Malformed:
        return {ChooserAnswer::Kind::Refused, {}};
    case Kind::Response:
        break;
    }
    if (outcome.code == dbus::PortalOutcome::kCancelled) {
        return {ChooserAnswer::Kind::Cancelled, {}};
    }
    // A code that is neither success nor cancellation counts as the chooser not having served, so
    // the showing goes on in the dialog instead of ending.
    if (outcome.code != dbus::PortalOutcome::kSuccess) {
        return {ChooserAnswer::Kind::Dialog, {}};
    }
    const QVariant uris = outcome.results.value(QStringLiteral("uris"));
    // The results come from another process, so the type is checked before use; constFirst() also
    // needs a list that is not empty.
    if (uris.typeId() != QMetaType::QStringList || uris.toStringList().isEmpty()) {
        pickersLog().warning("The file chooser answered without a list of files");
        return {ChooserAnswer::Kind::Refused, {}};
    }
    // Strict parsing rejects a malformed URI instead of repairing it. Whether it names a readable
    // local file is decided later, by checkedPick() inside picked().
    const QUrl url(uris.toStringList().constFirst(), QUrl::StrictMode);
    if (!url.isValid()) {
        pickersLog().warning("The file chooser answered with a URI that does not parse");
        return {ChooserAnswer::Kind::Refused, {}};
    }
    return {ChooserAnswer::Kind::Picked, url};
}

PortalDocumentChooser::PortalDocumentChooser(QDBusConnection bus) : bus_(std::move(bus)) {}

void PortalDocumentChooser::present(DocumentPickerSession& session) {
    const QVariantMap options{{QStringLiteral("modal"), true},
                              {QStringLiteral("multiple"), false},
                              {QStringLiteral("directory"), false}};
    dbus::PortalRequest::start(
        bus_,
        {QStringLiteral("org.freedesktop.portal.FileChooser"),
         QStringLiteral("OpenFile"),
         {parentWindow_, QStringLiteral("Choose File")},
         options},
        [&session](const dbus::PortalOutcome& outcome) {
            const ChooserAnswer answer = readChooserAnswer(outcome);
            switch (answer.kind) {
            case ChooserAnswer::Kind::Picked:
                session.picked({answer.url});
                break;
            case ChooserAnswer::Kind::Cancelled:
                session.cancelled();
                break;
            case ChooserAnswer::Kind::Refused:
                session.refused();
                break;
            case ChooserAnswer::Kind::Dialog:
                session.showDialog();
                break;
            }
        },
        &session);
}

} // namespace tavrin::ui
