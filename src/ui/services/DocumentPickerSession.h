#pragma once

#include "ui/services/FinishOnce.h"

#include <QList>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace tavrin::ui {

// One showing of the document picker (`DocumentPicker.qml`, a file dialog for a single file of any
// type, opened in place rather than copied). The dialog reports here; the presenter hears the first
// picked file, or nothing, exactly once.
class DocumentPickerSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the screen that presents the picker")

public:
    using Finish = FinishOnce<QUrl>::Finish;

    explicit DocumentPickerSession(Finish finish, QObject* parent = nullptr);

    void setFinish(Finish finish) { outcome_.setFinish(std::move(finish)); }

    // Only the first file counts; an empty list is no file.
    Q_INVOKABLE void picked(const QList<QUrl>& files);
    Q_INVOKABLE void cancelled();

private:
    FinishOnce<QUrl> outcome_;
};

} // namespace tavrin::ui
