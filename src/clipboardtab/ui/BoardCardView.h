/*
 * Presents one card's BoardCardState to QML as read-only properties. New states come in through
 * set(), and one shared signal then makes the bindings read their values again. The getters work
 * from the stored state alone, apart from the constant mask bleed. No movement is computed here: a
 * card moves because set() is called with a new state for each drawn frame.
 */
#pragma once

#include "clipboardtab/BoardScene.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavrin::clipboardtab {

// QML can name this type but not create it; the objects come from C++. ClipboardTabView fills one
// each for the previous, current, Mac and finger cards of its scene.
class BoardCardView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a card of the clipboard tab's view")
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(bool placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(bool spinner READ spinner NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString symbol READ symbol NOTIFY changed)
    Q_PROPERTY(QImage picture READ picture NOTIFY changed)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY changed)
    Q_PROPERTY(bool photo READ photo NOTIFY changed)
    Q_PROPERTY(double cardWidth READ cardWidth NOTIFY changed)
    Q_PROPERTY(double cardHeight READ cardHeight NOTIFY changed)
    Q_PROPERTY(double centerX READ centerX NOTIFY changed)
    Q_PROPERTY(double centerY READ centerY NOTIFY changed)
    Q_PROPERTY(double rotation READ rotation NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)
    Q_PROPERTY(double cornerRadius READ cornerRadius NOTIFY changed)
    Q_PROPERTY(bool dimmed READ dimmed NOTIFY changed)
    Q_PROPERTY(bool lifted READ lifted NOTIFY changed)
    Q_PROPERTY(bool held READ held NOTIFY changed)
    Q_PROPERTY(bool touchable READ touchable NOTIFY changed)
    Q_PROPERTY(bool accessible READ accessible NOTIFY changed)
    Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY changed)
    // The paste reveal's mask, centred on the card: its size, corners and soft edge; how far beyond the
    // card it may reach.
    Q_PROPERTY(bool masked READ masked NOTIFY changed)
    Q_PROPERTY(double maskWidth READ maskWidth NOTIFY changed)
    Q_PROPERTY(double maskHeight READ maskHeight NOTIFY changed)
    Q_PROPERTY(double maskRadius READ maskRadius NOTIFY changed)
    Q_PROPERTY(double maskBlur READ maskBlur NOTIFY changed)
    Q_PROPERTY(double maskBleed READ maskBleed CONSTANT)
    Q_PROPERTY(double retirementOpacity READ retirementOpacity NOTIFY changed)
    Q_PROPERTY(int floatIndex READ floatIndex NOTIFY changed)
    Q_PROPERTY(double floatStart READ floatStart NOTIFY changed)
    Q_PROPERTY(double frozenAt READ frozenAt NOTIFY changed)

public:
    using QObject::QObject;

    // Drawing may call this on every frame, so an equal state is dropped without waking any
    // binding. The state is stored before the signal goes out, because bindings call the getters
    // while it is being delivered. A single changed field notifies all the properties that share
    // the signal.
    void set(const BoardCardState& state) {
        if (state_ != state) {
            state_ = state;
            Q_EMIT changed();
        }
    }
    // The reference stays valid as long as this object, but what it refers to changes with the
    // next differing set().
    const BoardCardState& state() const { return state_; }

    bool visible() const { return state_.visible; }
    bool placeholder() const { return state_.placeholder; }
    bool spinner() const { return state_.spinner; }
    QString label() const { return state_.label; }
    QString symbol() const { return state_.symbol; }
    QImage picture() const { return state_.picture; }
    // Derived from the picture itself, so the two properties cannot disagree.
    bool hasPicture() const { return !state_.picture.isNull(); }
    bool photo() const { return state_.photo; }
    double cardWidth() const { return state_.width; }
    double cardHeight() const { return state_.height; }
    double centerX() const { return state_.centerX; }
    double centerY() const { return state_.centerY; }
    double rotation() const { return state_.rotation; }
    double scale() const { return state_.scale; }
    double opacity() const { return state_.opacity; }
    double cornerRadius() const { return state_.cornerRadius; }
    bool dimmed() const { return state_.dimmed; }
    bool lifted() const { return state_.lifted; }
    bool held() const { return state_.held; }
    bool touchable() const { return state_.touchable; }
    bool accessible() const { return state_.accessible; }
    QString accessibleValue() const { return state_.accessibleValue; }
    // Tells whether there is a mask at all. The four mask getters below answer 0 without one, so a
    // binding must look here first: a width of 0 then means an unmasked card, not one masked down
    // to nothing.
    bool masked() const { return state_.mask.has_value(); }
    double maskWidth() const { return state_.mask ? state_.mask->size.width() : 0; }
    double maskHeight() const { return state_.mask ? state_.mask->size.height() : 0; }
    double maskRadius() const { return state_.mask ? state_.mask->cornerRadius : 0; }
    double maskBlur() const { return state_.mask ? state_.mask->blur : 0; }
    // Does not depend on the state and holds with or without a mask, which is why its property is
    // constant and has no notify signal.
    double maskBleed() const { return PasteMask::kBoardBleed; }
    double retirementOpacity() const { return state_.retirementOpacity; }
    int floatIndex() const { return state_.floatIndex; }
    double floatStart() const { return state_.floatStart; }
    double frozenAt() const { return state_.frozenAt; }

Q_SIGNALS:
    void changed();

private:
    // Held by value, so the view keeps its last state after the scene it came from has been
    // replaced. Until the first set() the getters show a default state.
    BoardCardState state_;
};

} // namespace tavrin::clipboardtab
