#pragma once

#include "GlyphOrbit.h"
#include "models/StatusControl.h"
#include "ui/Environment.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace tavrin::link {
class TavrinLink;
}
namespace tavrin::session {
class LinkProblems;
}

namespace tavrin::app {

// What the connection badge reads of the desktop link and the phone link, and asks of them.
class BadgePeers {
public:
    virtual ~BadgePeers() = default;
    virtual BadgePeer mac() const = 0;
    virtual BadgePeer phone() const = 0;
    virtual std::optional<QString> macIssue() const = 0;
    virtual void clearMacIssue() = 0;

    // Called after any change of what the getters give.
    std::function<void()> onChanged;
};

// The two links of the application; the phone link may be missing (nothing paired then).
class LinkBadgePeers final : public BadgePeers {
public:
    // What keeps each link from connecting; none where it is not followed.
    struct Problems {
        const session::LinkProblems* mac = nullptr;
        const session::LinkProblems* phone = nullptr;
    };

    LinkBadgePeers(link::TavrinLink& mac, link::TavrinLink* phone, Problems problems);
    BadgePeer mac() const override;
    BadgePeer phone() const override;
    std::optional<QString> macIssue() const override;
    void clearMacIssue() override;

private:
    void follow(link::TavrinLink& link);
    void follow(const session::LinkProblems* problems);
    void notify();

    QPointer<link::TavrinLink> mac_;
    QPointer<link::TavrinLink> phone_;
    Problems problems_;
    // The context of the connections to the links, which outlive the window.
    QObject following_;
};

// The connection badge in the header: which control it is (the glyph alone, the close button, the menu
// or the pairing button), its glyph's two statuses and orbit, its menu in order, its look, and the
// desktop's alert: the link's issue, else what keeps it from connecting, which once answered stays down
// until the cause changes. The view says whether the glyph is on screen; the orbit moves only then, on
// the window's frame clock. Main thread only.
class BadgeView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application")
    Q_PROPERTY(Content content READ content NOTIFY changed)
    Q_PROPERTY(int macStatus READ macStatus NOTIFY changed)
    Q_PROPERTY(int phoneStatus READ phoneStatus NOTIFY changed)
    // Where the glyph's orbit stands while the statuses search (StatusGlyphView.orbitPhase).
    Q_PROPERTY(double orbitPhase READ orbitPhase NOTIFY orbitMoved)
    Q_PROPERTY(bool glyphShown READ glyphShown WRITE setGlyphShown NOTIFY glyphShownChanged)
    // The orbit asks for frames: it searches, on screen, without reduce motion.
    Q_PROPERTY(bool orbitMoves READ orbitMoves NOTIFY orbitMovesChanged)
    // Each item: kind ("peerMenu", "peerButton", "divider", "notifications", "demo"), title, image,
    // action, and for a peer menu the title of its one destructive item and the detail under its title
    // (why it cannot connect, else empty).
    Q_PROPERTY(QVariantList menu READ menu NOTIFY changed)
    // What a long press shows: the menu, or with nothing paired only the demonstration.
    Q_PROPERTY(QVariantList shownMenu READ shownMenu NOTIFY changed)
    Q_PROPERTY(bool alertShown READ alertShown NOTIFY changed)
    Q_PROPERTY(QString alertText READ alertText NOTIFY changed)
    Q_PROPERTY(double opacity READ opacity NOTIFY changed)
    Q_PROPERTY(bool interactive READ interactive NOTIFY changed)
    Q_PROPERTY(bool disabled READ disabled NOTIFY changed)
public:
    enum class Content { GlyphOnly, CloseButton, Menu, PairingButton };
    Q_ENUM(Content)

    struct Actions {
        std::function<void()> openPairing;
        std::function<void()> closePairing; // offered only while pairing setup is open
        // A menu item's action (BadgeMenuItem::Action): pairing, forgetting, notifications, the demo.
        std::function<void(BadgeMenuItem::Action)> choose;
    };

    BadgeView(BadgePeers& peers, ui::Environment& environment, Scheduler& scheduler, animation::FrameClock& frames,
              Actions actions, QObject* parent = nullptr);

    // The pairing flows and the tabs the badge's look depends on.
    void setInputs(const StatusControlInputs& inputs);

    // The button's tap: the close button closes, the pairing button opens pairing.
    Q_INVOKABLE void press();
    // A menu item's action (BadgeMenuItem::Action).
    Q_INVOKABLE void choose(int action);
    Q_INVOKABLE void dismissAlert();

    Content content() const;
    int macStatus() const { return int(peers_.mac().status); }
    int phoneStatus() const { return int(peers_.phone().status); }
    QVariantList menu() const;
    QVariantList shownMenu() const;
    bool alertShown() const;
    QString alertText() const { return alertMessage().value_or(QString()); }
    double opacity() const { return look().opacity; }
    bool interactive() const { return look().interactive; }
    bool disabled() const { return look().disabled; }
    double orbitPhase() const { return orbit_.phase(); }
    bool orbitMoves() const { return orbit_.moves(); }
    bool glyphShown() const { return glyphShown_; }
    void setGlyphShown(bool shown);

Q_SIGNALS:
    void changed();
    void orbitMoved();
    void glyphShownChanged();
    void orbitMovesChanged();

private:
    StatusControlLook look() const { return statusControlLook(inputs_); }
    std::optional<QString> alertMessage() const;
    void peersChanged();
    void followGlyph();

    BadgePeers& peers_;
    ui::Environment& environment_;
    Actions actions_;
    StatusControlInputs inputs_;
    // The cause of the desktop's trouble whose alert was answered.
    std::optional<QString> answeredProblem_;
    bool glyphShown_ = false;
    GlyphOrbit orbit_;
};

} // namespace tavrin::app
