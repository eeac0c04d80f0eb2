/*
 * Reports a share as lines of text and, on a terminal, a bar below them. Each update() forms the
 * lines afresh from the session, and sayIfChanged() prints those that differ from the last one of
 * their sort, so repeated updates of an unchanged session print nothing. showProgress() decides
 * whether a percentage becomes the moving bar or a line, and update() draws the bar last.
 */
#include "ShareReporter.h"

#include "platform/runtime/PrintableText.h"

#include <algorithm>

namespace tavrin::sharetool {
namespace {

using PhaseKind = share::ShareSession::Phase::Kind;
using RouteKind = share::ShareSession::Route::Kind;

// Each mark stands for 5 percent.
constexpr int kBarWidth = 20;

QString phaseLine(const share::ShareSession& session) {
    const auto& phase = session.phase();
    switch (phase.kind) {
    case PhaseKind::Preparing:
        return QStringLiteral("state: preparing");
    case PhaseKind::Ready:
        return QStringLiteral("state: ready, %1 item(s)").arg(session.files().size());
    case PhaseKind::Sending:
        return QStringLiteral("state: sending");
    case PhaseKind::Confirmed:
        return QStringLiteral("state: confirmed: Received on Mac");
    case PhaseKind::Leaving:
        return QStringLiteral("state: done");
    case PhaseKind::TransferFailed:
        return QStringLiteral("state: transfer failed: %1 of %2 item(s) arrived")
            .arg(session.sentCount())
            .arg(session.files().size());
    // Both values are filled in by one call, so a percent sign with a digit in the failure is not
    // taken for the second marker.
    case PhaseKind::Failed:
        // The refused item's name and the reason go on a line of their own.
        return phase.detail.isEmpty() ? QStringLiteral("state: failed: %1").arg(phase.failure)
                                      : QStringLiteral("state: failed: %1\n  %2")
                                            .arg(phase.failure, escapeControlCharacters(phase.detail));
    }
    return {};
}

QString routeLine(const share::ShareSession::Route& route) {
    switch (route.kind) {
    case RouteKind::Looking:
        return QStringLiteral("desktop: looking");
    case RouteKind::Ready:
        // The name comes from the peer.
        return QStringLiteral("desktop: ready: %1").arg(escapeControlCharacters(route.text));
    case RouteKind::Unavailable:
        return QStringLiteral("desktop: unavailable: %1").arg(route.text);
    case RouteKind::Unpaired:
        return QStringLiteral("desktop: unpaired: pair the application with a desktop first");
    }
    return {};
}

} // namespace

// The division rounds down, so the bar is full only at 100: 57 gives 57 * 20 / 100 = 11 marks and
// 9 dashes. Values outside 0 to 100 are clamped first.
QString progressBar(int percent) {
    const int clamped = std::clamp(percent, 0, 100);
    const int filled = clamped * kBarWidth / 100;
    return QStringLiteral("[%1%2] %3%")
        .arg(QString(filled, u'#'), QString(kBarWidth - filled, u'-'))
        .arg(clamped);
}

void ShareReporter::update(const share::ShareSession& session) {
    lineSaid_ = false;
    if (session.preview()) {
        // A preview that arrives after "none" was said still gets its line, since the text
        // differs.
        sayIfChanged(thumbnail_, QStringLiteral("thumbnail: %1").arg(share::sourceWord(session.preview()->source)));
    } else if (!session.files().empty() && !thumbnail_) {
        // A text or a link in front is reported as having no thumbnail. For other kinds nothing is
        // said until a preview is there.
        const auto& kind = session.files().front().kind;
        if (std::holds_alternative<share::SharePayload::Text>(kind) ||
            std::holds_alternative<share::SharePayload::Link>(kind)) {
            sayIfChanged(thumbnail_, QStringLiteral("thumbnail: none"));
        }
    }
    sayIfChanged(route_, routeLine(session.route()));
    if (const auto percent = session.sentPercent()) {
        showProgress(*percent);
    }
    // The phase comes after the progress, so the line of the full bar stands above the state that
    // follows it.
    sayIfChanged(phase_, phaseLine(session));
    // The bar stands below the lines: drawn again when it moved, or when a line took its place.
    if (barPercent_ && (lineSaid_ || barPercent_ != drawnPercent_)) {
        // Before the first drawing drawnPercent_ is empty and differs from every percentage, so a
        // new bar is drawn at once.
        bar_.draw(*barPercent_, 100, QStringLiteral("sending"));
        drawnPercent_ = barPercent_;
    }
}

// On a terminal a percentage below 100 is only noted here, for update() to draw.
void ShareReporter::showProgress(int percent) {
    if (terminal_ && percent < 100) {
        barPercent_ = percent;
        return;
    }
    // Clearing the percentage keeps update() from drawing the moving bar again below the finished
    // line. Off a terminal 34 and 37 both become 30, six marks, and so give one line.
    barPercent_.reset();
    // Off a terminal a line is said when the progress reaches the next tenth; the whole bar stays.
    sayIfChanged(progress_, QStringLiteral("progress: %1").arg(progressBar(percent / 10 * 10)));
}

// An empty last differs from any line, so the first one is printed. lineSaid_ tells update() that
// the bar has to be drawn again.
void ShareReporter::sayIfChanged(std::optional<QString>& last, const QString& line) {
    if (last != line) {
        last = line;
        bar_.line(line);
        lineSaid_ = true;
    }
}

} // namespace tavrin::sharetool
