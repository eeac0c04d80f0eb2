#pragma once

#include "ui/services/FinishOnce.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavrin::ui {

// What one showing of the document picker ended with.
struct DocumentPick {
    enum class Kind {
        File,      // `file`: a regular, readable local file
        Cancelled, // the user closed the picker
        Refused,   // the picker answered with something else (another scheme, a missing or unreadable file)
    };
    Kind kind = Kind::Cancelled;
    QUrl file;

    friend bool operator==(const DocumentPick&, const DocumentPick&) = default;
};

// One showing of the document picker, for a single file of any type, opened in place rather than
// copied. The desktop's chooser (see DocumentChooser) or the window's own dialog (`DocumentPicker.qml`,
// shown while `dialogShown`) reports here; the presenter hears the first outcome exactly once. A
// picked URL is checked here, whoever picked it.
class DocumentPickerSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen that presents the picker")
    Q_PROPERTY(bool dialogShown READ dialogShown NOTIFY dialogShownChanged)

public:
    using Finish = FinishOnce<DocumentPick>::Finish;

    explicit DocumentPickerSession(Finish finish, QObject* parent = nullptr);

    void setFinish(Finish finish) { outcome_.setFinish(std::move(finish)); }

    // The window's own dialog is to serve this showing.
    void showDialog();
    bool dialogShown() const { return dialogShown_; }

    // Only the first file counts; an empty list is no file.
    Q_INVOKABLE void picked(const QList<QUrl>& files);
    Q_INVOKABLE void cancelled();
    // The chooser answered in a form that names no file.
    void refused();

Q_SIGNALS:
    void dialogShownChanged();

private:
    FinishOnce<DocumentPick> outcome_;
    bool dialogShown_ = false;
};

// A picked URL as the library may take it: a local file that is regular and readable, named by its
// absolute path; anything else is refused.
DocumentPick checkedPick(const QUrl& url);

} // namespace tavrin::ui
