// Live drag poses from a phone-role link to a desktop-role link over loopback TLS: the time from
// trackFilePreview to the desktop's decoded pose, against a bare round trip of a message of the same
// size over the network layer, measured in this one run. Prints the median and 99th percentile of each.
//
// Poses are paced just past the link's pose interval, so every one goes out at once and the figures are
// the path's own, not the throttle's.

#include "LinkBench.h"
#include "link/presence/PreviewMessage.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace tavrin;
using Pose = link::TavrinFilePreview::Pose;

constexpr int kPoses = 200;
constexpr int kPacingMilliseconds = 52;

struct Spread {
    double median = 0;
    double p99 = 0;
};

Spread spreadOf(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double share) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(share * samples.size()))];
    };
    return {at(0.5), at(0.99)};
}

Pose poseNumber(int i) {
    const double t = static_cast<double>(i) / (kPoses - 1);
    return {0.2 + 0.6 * t, t, 180, 0.75, -10 + 20 * t};
}

// A photo-like picture the size the link sends to peers with high-resolution previews.
QByteArray previewPicture() {
    QImage image(640, 480, QImage::Format_RGB32);
    QRandomGenerator random(20261218);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Smooth with some grain, as photos are, so the JPEG ladder has something to do.
            const int grain = static_cast<int>(random.bounded(24));
            image.setPixel(x, y, qRgb((x / 3 + grain) & 0xFF, (y / 2 + grain) & 0xFF, ((x + y) / 5) & 0xFF));
        }
    }
    const auto artwork = link::TavrinFilePreview::artwork(image, 640, link::kMaxPreviewPictureBytes);
    if (!artwork) {
        bench::fail("the picture does not fit a preview");
    }
    return *artwork;
}

// Milliseconds of each round trip of `size` bytes out and the same back, one after another.
std::vector<double> rawRoundTrips(bench::LoopbackLinks& links, qsizetype size) {
    bench::RawPair pair =
        bench::connectRaw(links.phoneNetwork(), links.macNetwork(), bench::benchTlsParameters());
    const QByteArray message(size, 'p');
    std::vector<double> trips;
    bool failed = false;
    QElapsedTimer timer;
    std::function<void()> serveNext = [&] {
        pair.server->receive(size, [&](QByteArray data, bool, std::optional<net::Error> error) {
            failed = failed || error || data.size() != size;
            if (!failed) {
                pair.server->send(data, {});
                serveNext();
            }
        });
    };
    std::function<void()> tripNext = [&] {
        timer.start();
        pair.client->send(message, {});
        pair.client->receive(size, [&](QByteArray data, bool, std::optional<net::Error> error) {
            failed = failed || error || data.size() != size;
            trips.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            if (!failed && trips.size() < kPoses) {
                tripNext();
            }
        });
    };
    serveNext();
    tripNext();
    bench::spinUntil([&] { return failed || trips.size() == kPoses; });
    if (failed) {
        bench::fail("the raw round trip failed");
    }
    return trips;
}

// Milliseconds from each trackFilePreview on the phone to the desktop's decoded pose.
std::vector<double> poseLatencies(link::TavrinLink& phone, link::TavrinLink& mac) {
    const QUuid drag = QUuid::createUuid();
    std::vector<double> latencies;
    QElapsedTimer timer;
    int waiting = -1;
    QObject::connect(&mac, &link::TavrinLink::remoteFilePreviewChanged, &mac, [&] {
        const auto& remote = mac.remoteFilePreview();
        if (waiting >= 0 && remote && remote->id == drag && remote->pose == poseNumber(waiting)) {
            latencies.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            waiting = -1;
        }
    });
    const QByteArray picture = previewPicture();
    for (int i = 0; i < kPoses; ++i) {
        bool paced = false;
        QTimer::singleShot(kPacingMilliseconds, [&] { paced = true; });
        bench::spinUntil([&] { return paced && waiting < 0; });
        waiting = i;
        timer.start();
        phone.trackFilePreview(drag, poseNumber(i));
        if (i == 0) {
            phone.setFilePreviewImage(picture, drag);
        }
    }
    bench::spinUntil([&] { return waiting < 0; });
    phone.clearFilePreview(false);
    return latencies;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::setProgramName("preview_latency");
    bench::LoopbackLinks links;
    links.connect();
    if (!links.phone().canPreviewFiles()) {
        bench::fail("the links negotiated no previews");
    }

    // The size of one pose frame as the link sends it.
    const auto json = link::encodePreviewMessage(
        link::PreviewMessage::posed(QUuid::createUuid(), poseNumber(kPoses / 2), std::nullopt, 1234.5678));
    const qsizetype frameSize = json->size() + 4;

    const Spread raw = spreadOf(rawRoundTrips(links, frameSize));
    const Spread poses = spreadOf(poseLatencies(links.phone(), links.mac()));

    std::printf(
        "%d drag poses phone -> mac over loopback TLS-PSK, frames of %lld bytes, the first with a picture\n",
        kPoses, static_cast<long long>(frameSize));
    std::printf("  %-40s median %7.3f ms   p99 %7.3f ms\n", "layer, bare round trip", raw.median, raw.p99);
    std::printf("  %-40s median %7.3f ms   p99 %7.3f ms   %.2f and %.2f of the round trip\n",
                "links, track to the peer's decoded pose", poses.median, poses.p99, poses.median / raw.median,
                poses.p99 / raw.p99);
    return 0;
}
