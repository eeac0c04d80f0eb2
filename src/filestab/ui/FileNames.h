#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrin::filestab {

// The Files tab's names as QML shows them: a cell's caption cut in the middle to fit its lines, and a
// name shown alone (the preview's title) readable and isolated.
class FileNames : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // As captionName: for a Text of `font`, `width` points wide, wrapping at words or anywhere.
    Q_INVOKABLE QString caption(const QString& name, const QFont& font, double width, int lines) const;
};

} // namespace tavrin::filestab
