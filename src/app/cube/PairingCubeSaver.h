#pragma once

#include "CubeLibraries.h"
#include "SavedPairingCube.h"
#include "platform/runtime/Async.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/Scheduler.h"

#include <QString>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrin::app {

class RootSettings;

// Saves the cube of a completed pairing once: into Photos, or into the file library when Photos cannot
// take it or does not show it, and remembers where, so that a later save finds the same picture or file
// instead of saving a second one. One save runs at a time; whoever asks while it runs awaits its result.
// Main thread only.
class PairingCubeSaver {
public:
    // After an import under limited access, when to look for the new picture in the selection.
    static constexpr double kVisibilityChecks[] = {0.0, 0.065, 0.150};

    struct Environment {
        Scheduler& scheduler;
        RootSettings& settings;
        CubePhotoLibrary& photos;
        CubeFileLibrary& files;
        // The footer notice: its text and system symbol.
        std::function<void(const QString& text, const QString& symbol)> notify;
    };

    explicit PairingCubeSaver(Environment environment) : env_(std::move(environment)) {}
    // A save still running stops at its next step without coming back here, and its callers end as
    // cancelled; the save stays owed.
    ~PairingCubeSaver();
    PairingCubeSaver(const PairingCubeSaver&) = delete;
    PairingCubeSaver& operator=(const PairingCubeSaver&) = delete;

    // Saves the artwork, or finds the earlier save. None when nothing was saved: no Photos access, a
    // cancelled caller, or a failed save (which shows its notice and leaves the pending flag set).
    Task<std::optional<SavedPairingCube>> save(std::optional<QString> artwork, CancellationToken caller = {});
    // Whether the saved cube picture can be seen in Photos now.
    Task<bool> photoIsVisible();
    // The same as far as can be told without asking the library: with full access a remembered picture
    // is one the last look found (a save forgets one found gone); with limited access it may lie
    // outside the selection, and counts as not shown.
    bool photoKnownVisible() const;
    bool saving() const { return flight_ != nullptr; }
    // A completed pairing owes its cube save until one succeeds, also across launches.
    void markPending();
    // The scene left the foreground or Photos access went: the running save stops at its next check.
    void cancel();

private:
    // The one running save and those who wait for it.
    struct Flight {
        CancellationSource cancellation;
        std::optional<std::optional<SavedPairingCube>> outcome;
        // The saver went away: its waiters end as cancelled.
        bool abandoned = false;
        std::vector<std::coroutine_handle<>> waiters;
        void finish(std::optional<SavedPairingCube> result);
    };
    class FlightAwaiter;

    bool photosUsable() const;
    std::optional<QString> savedFile() const;
    Task<> run(std::shared_ptr<Flight> flight, std::optional<QString> artwork);
    Task<SavedPairingCube> body(std::optional<QString> artwork, CancellationToken token);
    Task<std::optional<QString>> saveToPhotos(QString artwork, photostore::AuthorizationStatus access,
                                              CancellationToken token);
    Task<QString> saveToFiles(QString artwork, CancellationToken token);
    void record(const SavedPairingCube& saved);

    Environment env_;
    std::shared_ptr<Flight> flight_;
    // Each step of a save that resumes after a wait checks it before it touches the saver.
    Lifetime lifetime_;
};

} // namespace tavrin::app
