#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrin::ui {

// Text laid out as Qt Quick's Text lays out text that wraps at words, or anywhere in a word longer than
// a line, `width` points wide: its lines, and the widest line's natural width.
struct WrappedText {
    int lines = 0;
    double widest = 0;
};
WrappedText wrapText(const QString& text, const QFont& font, double width);

// The width, at most `maxWidth` points, for `text` in `font` wrapped so: its natural width when it
// fits on one line; else the narrowest width that takes no more lines than `maxWidth` does, so that
// its lines are of even length rather than a full first line and a short last one.
double balancedTextWidth(const QString& text, const QFont& font, double maxWidth);

// balancedTextWidth for QML, whose Text takes the width it gives.
class TextBalance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE double width(const QString& text, const QFont& font, double maxWidth) const {
        return balancedTextWidth(text, font, maxWidth);
    }
};

} // namespace tavrin::ui
