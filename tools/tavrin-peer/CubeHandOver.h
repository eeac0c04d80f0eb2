#pragma once

#include "link/core/TavrinLink.h"
#include "link/cube/TrialRecords.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace tavrin::peer {

// Pairing by handing the cube over, for an unpaired link. The desktop role advertises itself as a cube
// target and hands every cube it receives back after a moment, as a user dragging it back would; the
// phone role hands its cube to the one desktop it finds, trying again while the attempt fails. Either
// way the hand-over ends in an ordinary pairing of the link. While a phone holds its cube toward the
// desktop, the desktop tells the pull it sees, a line each time it crosses a quarter.
class CubeHandOver final : public QObject {
    Q_OBJECT
public:
    CubeHandOver(link::TavrinLink& link, std::function<void(const QString&)> say);

    // Call once the link is active.
    void start();

private:
    void offer();
    void trialChanged();
    void pullChanged();

    link::TavrinLink& link_;
    std::function<void(const QString&)> say_;
    QTimer retry_;
    QTimer handBack_;
    std::optional<link::PhoneTrial::Stage> lastStage_;
    // The quarter of the held cube's pull last told, none while no cube is held toward the desktop.
    std::optional<int> toldQuarter_;
};

} // namespace tavrin::peer
