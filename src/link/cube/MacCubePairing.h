#pragma once

#include "link/connection/LinkNetwork.h"
#include "link/cube/MacCubeCandidate.h"
#include "link/cube/MacCubeKeys.h"
#include "link/cube/MacCubeMessage.h"
#include "link/cube/TrialRecords.h"
#include "link/pairing/PairingKey.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"

#include <QObject>
#include <QUuid>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::link {

class CubeTrial;
class MacCubeSession;
class TavrinLink;

// Pairing by handing the cube to a nearby unpaired desktop. The phone browses the cube service, dials
// the desktop it finds (or the user picks) with a sealed cube session, offers the cube, and once the cube
// comes back both sides pair the link with the code the session derived: the phone listens, tells the
// desktop its port, and the desktop dials it. The desktop role's half listens on the cube service,
// advertising its instance id and key agreement key.
//
// One attempt at a time, with one expiry; every failure ends the attempt and leaves a fresh cube for
// another try. Held by TavrinLink, main thread only.
class MacCubePairing final : public QObject {
    Q_OBJECT

public:
    explicit MacCubePairing(TavrinLink& link);
    ~MacCubePairing() override;

    // Published: the chooser's list (non-empty only while the user has to choose) and the text shown
    // with the cube.
    const std::vector<MacCubeTarget>& targets() const { return targets_; }
    const std::optional<QString>& issue() const { return issue_; }

    bool discoveryActive() const { return discoveryActive_; }
    void setDiscoveryActive(bool active);
    void beginDiscovery();
    void selectTarget(const QUuid& id);
    // Makes sure a cube-pairing trial exists; true when the cube is ready to be handed over.
    bool prepareTrial();
    // The held cube's pull toward the desktop side (nothing once it left that side), its height and its
    // position along the edge (fractions).
    void updatePreview(std::optional<double> pull, double height, double fraction);
    // The user closed pairing: ends the attempt without a text.
    void cancelTrial();

    // For the cube trial and the link.
    bool sendMacCubeTrial(double height);
    void setLaunchEdge(std::optional<TrialEdgePose> edge) { launchEdge_ = edge; }
    MacCubeSession* session() const { return session_.get(); }
    void sendMotion(std::uint8_t pull, std::optional<TrialEdgePose> edge);
    bool sendReturn(std::uint8_t height);
    void updateListener();
    bool hasListener() const { return listener_ != nullptr; }
    // The link's pairing listener is ready on `port`.
    void pairingListenerReady(std::optional<std::uint16_t> port, const PairingKey& key);
    // The link became connected with `key`.
    void connectionCompleted(const PairingKey& key);
    const std::optional<PairingKey>& pairingKey() const { return pairingKey_; }
    bool acceptedByPhone() const { return acceptedByPhone_; }
    // The link's pending pairing was cleared.
    void pairingCleared();

Q_SIGNALS:
    void targetsChanged();
    void issueChanged();

private:
    double now() const;
    void setTargets(std::vector<MacCubeTarget> targets);
    void setIssue(std::optional<QString> issue);
    // The phone trial when it rides on a cube pairing.
    const PhoneTrial* cubeTrial() const;
    CubeTrial& trial() const;

    // Discovery.
    void startBrowser();
    void stopBrowser();
    void handleResults(LinkBrowser* browser, const std::vector<dnssd::BrowseResult>& results);
    void handleBrowserState(LinkBrowser* browser, BrowserState state, std::optional<net::Error> error);
    void waitForTargets(double seconds);
    void connectPreviewIfPossible();
    void acceptConnection(LinkListener* listener, const MacCubeIdentity& identity,
                          std::shared_ptr<LinkConnection> connection);
    // A connection that came while a held cube's preview runs: it takes the preview's place only once its
    // first message shows it is the same phone (the same greeting, so the same keys, counted on from the
    // preview's) or brings that phone's offer (the preview's attempt); else it is closed and the preview
    // goes on. A session that has shown no message yet gives way to the first contender whose message
    // opens.
    // `source`: the address it came from, which holds one contender at most.
    void contend(std::shared_ptr<MacCubeSession> contender, QString source);
    void judgeContender(MacCubeSession* contender, const MacCubeMessage& message, const QUuid& attempt);
    std::shared_ptr<MacCubeSession> takeContender(MacCubeSession* contender);
    void dropContender(MacCubeSession* contender);
    void dropContenders();

    // The attempt.
    std::shared_ptr<MacCubeSession> dial(const MacCubeCandidate& candidate, const QUuid& attempt);
    void connectToTarget(const MacCubeCandidate& candidate);
    void attach(std::shared_ptr<MacCubeSession> session);
    void sendPreview(MacCubeSession& session);
    void sendOffer(MacCubeSession& session);
    void handleMessage(const MacCubeMessage& message, const QUuid& attempt, MacCubeSession& session);
    void handleAsPhone(const MacCubeMessage& message, const QUuid& attempt, MacCubeSession& session);
    void handleAsMac(const MacCubeMessage& message, const QUuid& attempt, MacCubeSession& session);
    void sessionClosedByItself();
    // The desktop's session has carried only a held cube's preview: no cube was offered on it yet.
    bool carriesOnlyAPreview() const;
    // Logs the fingerprints of both sides' session keys, so that the two devices can be compared.
    void beginPairing(const PairingKey& key, std::optional<net::Endpoint> endpoint,
                      const MacCubeSession& session);
    void acceptOn(std::uint16_t port, const PairingKey& key);
    void expireAttempt(double seconds);
    void fail(const QString& issue);
    void reset(bool keepPhoneTrial, std::optional<QString> issue);
    void closeSession();
    void discardTransport();
    void retireListener();

    TavrinLink& link_;

    std::vector<MacCubeTarget> targets_;
    std::optional<QString> issue_;
    bool discoveryActive_ = false;

    std::unique_ptr<LinkListener> listener_;
    std::unique_ptr<LinkBrowser> browser_;
    std::map<QUuid, MacCubeCandidate> candidates_;
    ScheduledWork discoveryTimeout_;
    std::optional<double> browserReadyAt_;

    std::shared_ptr<MacCubeSession> session_;
    struct Contender {
        std::shared_ptr<MacCubeSession> session;
        QString source; // the address it came from
        ScheduledWork deadline;
    };
    std::vector<Contender> contenders_; // oldest first
    ScheduledWork attemptTimeout_;
    std::optional<PairingKey> pairingKey_;
    std::optional<TrialEdgePose> launchEdge_;
    std::optional<double> previewPull_;
    std::optional<double> previewSentAt_;
    std::optional<QUuid> previewTarget_;
    bool acceptedByPhone_ = false;

    Lifetime lifetime_;
};

} // namespace tavrin::link
