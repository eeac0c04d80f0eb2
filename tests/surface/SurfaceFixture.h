#pragma once

#include "FakeSurfaceLink.h"
#include "outgoing/FakeOutgoingLink.h"
#include "surface/RecordingFeedbackSink.h"
#include "surface/SurfaceModel.h"

#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>

namespace tavrin::surface {

// What an edge's models stand on: virtual time, the edge's link as the surface and as the queue see it,
// the queue and a feedback recorder.
class EdgeParts {
protected:
    ManualScheduler scheduler;
    FakeSurfaceLink link;
    outgoing::FakeOutgoingLink queueLink{QStringLiteral("desk-A")};
    std::shared_ptr<outgoing::PhoneOutgoingTransfer> queue = outgoing::PhoneOutgoingTransfer::create(scheduler);
    RecordingFeedbackSink sink;
};

// A surface at (100, 50) of 400 × 800 on the left edge, shown in an active scene.
class SurfaceFixture : public ::testing::Test, protected EdgeParts {
protected:
    SurfaceFixture() {
        model.setGeometry(frame, frame.size());
        model.appear();
        controls = model.controls();
    }
    ~SurfaceFixture() override {
        queue->cancel(queueLink, false);
        scheduler.advance(BottomDrop::kEmbersLifetime);
    }

    // The global x at which an item drag's side pull is `pull`: ramp = min(0.58 × 400, 218) − 14 = 204.
    double xFor(double pull) const { return frame.left() + 14 + (1 - pull) * 204; }
    double now() const { return scheduler.clock().mediaTime(); }

    // A send on this edge's link whose surface callbacks go elsewhere, so only the queue's state moves.
    void enqueueQuietJob() {
        enqueueJob({[this] { return now(); }, [](QPointF) {}, [](bool, std::optional<double>) {}});
    }

    // A send of one second on this edge's link, telling the given surface controls how it goes.
    void enqueueJob(outgoing::SendControls told) {
        outgoing::OutgoingSend send;
        send.link = &queueLink;
        send.tavrin = std::move(told);
        send.revealTiles = [](const std::set<QUuid>&) {};
        send.send = [this](outgoing::OutgoingSend::Acknowledge, CancellationToken token) -> Task<std::optional<double>> {
            co_await sleepFor(scheduler, 1, token);
            co_return std::nullopt;
        };
        send.completion = [](std::exception_ptr) {};
        ASSERT_TRUE(queue->enqueue(std::move(send)));
    }

    RecordingHaptics haptics;
    QRectF frame{100, 50, 400, 800};
    SurfaceModel model{{scheduler, link, *queue, queueLink, sink, haptics, false, 14}};
    TavrinControls controls;
};

} // namespace tavrin::surface
