#pragma once

#include "platform/dbus/PortalRequest.h"
#include "ui/services/DocumentPickerSession.h"

#include <QDBusConnection>
#include <QString>
#include <QUrl>

namespace tavrin::ui {

// Brings up a picker for one showing of the document picker; the session hears its outcome, and
// whatever the showing needs lives no longer than the session. Main thread only.
class DocumentChooser {
public:
    virtual ~DocumentChooser() = default;
    virtual void present(DocumentPickerSession& session) = 0;
};

// The window's own file dialog.
class DialogDocumentChooser final : public DocumentChooser {
public:
    void present(DocumentPickerSession& session) override { session.showDialog(); }
};

// What the desktop's chooser answered, read from its portal's OpenFile request.
struct ChooserAnswer {
    enum class Kind {
        Picked,    // `url` is the first URI it gave, not checked yet
        Cancelled, // the user closed it
        Refused,   // an answer that names no file
        Dialog,    // it could not serve: the window's own dialog takes over
    };
    Kind kind = Kind::Dialog;
    QUrl url;
};
ChooserAnswer readChooserAnswer(const dbus::PortalOutcome& outcome);

// The desktop's own chooser through the desktop portal's FileChooser where a portal runs on the
// session bus; the window's own dialog where none does, or where the portal could not show one.
class PortalDocumentChooser final : public DocumentChooser {
public:
    explicit PortalDocumentChooser(QDBusConnection bus);

    // The window the chooser belongs to ("x11:1a00007"), or none.
    void setParentWindow(QString handle) { parentWindow_ = std::move(handle); }
    void present(DocumentPickerSession& session) override;

private:
    QDBusConnection bus_;
    QString parentWindow_;
};

} // namespace tavrin::ui
