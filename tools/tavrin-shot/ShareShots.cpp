/*
 * Brings a real share session and its sheet to a named moment so that the sheet can be rendered
 * there. The constructor writes a photo and two documents to a temporary folder and builds session
 * and sheet over them. Preparing a state starts the session, waits in real time for the worker's
 * results, then moves the scene's manual clock and scripted link on to the wanted phase. The
 * render request comes last, as preparing may replace the sheet it points to.
 */
#include "ShareShots.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace tavrin::shot {
namespace {

using PhaseKind = share::ShareSession::Phase::Kind;

// A landscape photo of the scene: a sky over a sea, with a sun.
QString writePhoto(const QString& folder) {
    QImage image(960, 720, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 430);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(250, 190, 140));
    painter.fillRect(QRect(0, 0, 960, 430), sky);
    painter.fillRect(QRect(0, 430, 960, 290), QColor(30, 90, 130));
    painter.setBrush(QColor(255, 220, 120));
    painter.setPen(Qt::NoPen);
    // The sun spans y 290 to 430, so its lower edge just meets the horizon.
    painter.drawEllipse(QPointF(640, 360), 70, 70);
    painter.fillRect(QRect(0, 430, 960, 290), QColor(30, 90, 130, 200));
    // The painter has to let go of the image before it is saved.
    painter.end();
    const QString path = folder + QStringLiteral("/Beach day.jpg");
    image.save(path, "JPEG", 90);
    return path;
}

// Fills the file with the given number of bytes; the path comes back even if the file could not be
// opened.
QString writeFile(const QString& folder, const QString& name, qsizetype size) {
    const QString path = folder + u'/' + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray(size, 'x'));
    }
    return path;
}

} // namespace

// The photo is written during initialisation, which works because folder_ is declared before
// photo_. It goes first in the batch, and the "sending" state relies on that order.
ShareScene::ShareScene(ui::Environment& environment) : environment_(environment), photo_(writePhoto(folder_.path())) {
    const QString notes = writeFile(folder_.path(), QStringLiteral("Notes.txt"), 12'000);
    const QString plan = writeFile(folder_.path(), QStringLiteral("Plan.key"), 30'000);
    std::vector<share::SharedItem> items;
    for (const QString& path : {photo_, notes, plan}) {
        items.push_back({share::SharedItem::Kind::File, path, std::nullopt});
    }
    share(std::move(items));
}

// Replaces both session and sheet; the old sheet goes first because it was built over the old
// session.
void ShareScene::share(std::vector<share::SharedItem> items) {
    sheet_.reset();
    session_ = share::ShareSession::make(
        {scheduler_, link_, access_, announcer_, worker_, folder_.filePath(QStringLiteral("tmp"))}, std::move(items),
        request_);
    sheet_ = std::make_unique<share::ShareSheet>(
        session_, share::ShareSheet::Services{frames_, scheduler_.clock(), feedback_, environment_});
}

// The session works with the scene's scheduler, link and worker, so it gets up to 5 s of real time
// to settle before those members are destroyed.
ShareScene::~ShareScene() {
    sheet_.reset();
    session_->cancel();
    const QDeadlineTimer deadline(5000);
    while (!session_->isSettled() && !deadline.hasExpired()) {
        // A cancelled send wakes on the scene's clock.
        scheduler_.runDue();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

const QStringList& ShareScene::states() {
    static const QStringList names{QStringLiteral("waiting"), QStringLiteral("sending"),
                                   QStringLiteral("done"),    QStringLiteral("failed"),
                                   QStringLiteral("transfer-failed"), QStringLiteral("leaving"),
                                   QStringLiteral("large-text"), QStringLiteral("too-many")};
    return names;
}

// Waits in real time without moving the scene's clock. A session that leaves Preparing without a
// preview still uses up the 10 s, then yields false.
bool ShareScene::loaded() {
    // The copies and the thumbnail are made on a worker and come back through the event loop.
    const QDeadlineTimer deadline(10'000);
    while ((session_->phase().kind == PhaseKind::Preparing || !session_->preview()) && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return session_->phase().kind == PhaseKind::Ready && session_->preview();
}

// Moves at most 200 * 0.01 = 2 s of scene time, in steps small enough to stop close to the phase
// change. Running out is not reported, so callers check the result themselves.
void ShareScene::advanceUntil(PhaseKind phase) {
    for (int step = 0; step < 200 && session_->phase().kind != phase; ++step) {
        scheduler_.advance(0.01);
    }
}

bool ShareScene::prepare(const QString& state) {
    link_.found = true;
    if (state == QLatin1String("too-many")) {
        share(std::vector<share::SharedItem>(13, {share::SharedItem::Kind::File, photo_, std::nullopt}));
        session_->start();
        const QDeadlineTimer deadline(10'000);
        // Waits here rather than through loaded(), which accepts only Ready, while this state has
        // to end in Failed.
        while (session_->phase().kind == PhaseKind::Preparing && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        scheduler_.advance(0.5);
        return session_->phase().kind == PhaseKind::Failed;
    }
    session_->start();
    if (!loaded()) {
        return false;
    }
    // The card has come in and floats a moment.
    scheduler_.advance(1.3);
    if (state == QLatin1String("waiting")) {
        return true;
    }
    if (state == QLatin1String("large-text")) {
        // The environment belongs to the caller, so the text size stays changed after this call.
        environment_.setTextSize(ui::Environment::TextSize::Accessibility5);
        return true;
    }
    if (state == QLatin1String("failed")) {
        // No desk has been connected yet, so the whole connection limit runs out on the scene's
        // clock.
        scheduler_.advance(share::ShareSession::kConnectionLimit);
        return session_->route().kind == share::ShareSession::Route::Kind::Unavailable;
    }
    if (state == QLatin1String("sending")) {
        // The photo goes out far enough for 40 % of the batch, and its confirmation keeps the desktop busy.
        double total = 0;
        for (const auto& file : session_->files()) {
            total += static_cast<double>(file.byteCount.value_or(1));
        }
        // Scales the batch's share to the first file: with a photo of 58,000 bytes and 42,000 of
        // documents, 0.405 * 100,000 / 58,000 is about 0.70. The result stays below 1 only while
        // the photo makes up more than 40.5 % of the bytes.
        link_.handedOverFraction = 0.405 * total / static_cast<double>(session_->files().front().byteCount.value_or(1));
        link_.confirmDelay = 60;
    }
    if (state == QLatin1String("transfer-failed")) {
        link_.confirmDelay = 0.2;
    }
    link_.connectDesk(QStringLiteral("Studio desk"));
    if (state == QLatin1String("sending")) {
        advanceUntil(PhaseKind::Sending);
        scheduler_.advance(0.4);
        return session_->sentPercent() == 40;
    }
    if (state == QLatin1String("transfer-failed")) {
        advanceUntil(PhaseKind::Sending);
        // Takes in the first confirmation at 0.2 s but not a second one after it, so one file
        // counts as sent when the desk drops.
        scheduler_.advance(0.3);
        link_.dropDesk();
        scheduler_.advance(0.2);
        return session_->phase().kind == PhaseKind::TransferFailed && session_->sentCount() == 1;
    }
    advanceUntil(PhaseKind::Confirmed);
    if (state == QLatin1String("done")) {
        scheduler_.advance(0.3);
        return session_->phase().kind == PhaseKind::Confirmed;
    }
    // Passing through Confirmed first gives each of the two waits its own 2 s limit.
    advanceUntil(PhaseKind::Leaving);
    scheduler_.advance(0.2);
    return session_->phase().kind == PhaseKind::Leaving && sheet_->leaving() > 0 && sheet_->leaving() < 1;
}

ui::ShotRequest ShareScene::request(double scale) {
    return {QStringLiteral("tavrin.share"),
            QStringLiteral("ShareSheetView"),
            {{QStringLiteral("model"), QVariant::fromValue(sheet_.get())}},
            QSize(420, 410),
            scale};
}

} // namespace tavrin::shot
