#pragma once

#include "models/StatusControl.h"
#include "platform/symbols/SystemSymbols.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavrin::app {

// The connection badge's glyph on screen: the two link statuses choose the still connection frame or
// the orbit, drawn at `orbitPhase` (which the badge's model advances) in `color`.
class StatusGlyphView : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int macStatus READ macStatus WRITE setMacStatus NOTIFY statusChanged)
    Q_PROPERTY(int phoneStatus READ phoneStatus WRITE setPhoneStatus NOTIFY statusChanged)
    Q_PROPERTY(double orbitPhase READ orbitPhase WRITE setOrbitPhase NOTIFY orbitPhaseChanged)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY appearanceChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY statusChanged)
public:
    explicit StatusGlyphView(QQuickItem* parent = nullptr);

    int macStatus() const { return int(mac_); }
    int phoneStatus() const { return int(phone_); }
    void setMacStatus(int status);
    void setPhoneStatus(int status);
    double orbitPhase() const { return orbitPhase_; }
    void setOrbitPhase(double phase);
    bool searching() const { return badgeSearching(mac_, phone_); }

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void statusChanged();
    void orbitPhaseChanged();
    void appearanceChanged();

private:
    link::Status mac_ = link::Status::Unpaired;
    link::Status phone_ = link::Status::Unpaired;
    double orbitPhase_ = 0;
    QColor color_ = Qt::black;
    // The "TavrinGlyph" picture, painted as vectors into every frame.
    symbols::SymbolDrawing artwork_{u"TavrinGlyph"};
};

} // namespace tavrin::app
