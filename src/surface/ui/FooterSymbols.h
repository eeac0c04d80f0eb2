#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace tavrin::surface {

// The choose-file button's symbol: the filled one when the symbol set has it, the outline otherwise.
QString chooseFileSymbol(const std::function<bool(const QString&)>& hasSymbol);

// The symbols of the footer buttons, worked out once per process.
class FooterSymbols : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString chooseFile READ chooseFile CONSTANT)

public:
    using QObject::QObject;
    QString chooseFile() const;
};

} // namespace tavrin::surface
