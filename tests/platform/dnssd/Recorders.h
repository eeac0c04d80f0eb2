/*
 * Gives the discovery tests recorders whose handlers store each report, printers for failure
 * messages, and helpers that run the event loop until something has happened. A test passes a
 * recorder's handler to a backend, waits with one of the helpers and then compares what was
 * stored.
 */
#pragma once

#include "platform/dnssd/Backend.h"
#include "platform/runtime/MainThread.h"
#include "support/TestFolder.h"

#include <QHostAddress>
#include <ostream>
#include <utility>
#include <vector>

namespace tavrin::dnssd {

// Readable failure messages for the discovery types.
inline void PrintTo(const ServiceName& service, std::ostream* out) {
    *out << '"' << service.name.toStdString() << "\" " << service.type.toStdString() << ' '
         << service.domain.toStdString();
}

// GoogleTest finds these overloads by argument-dependent lookup, so they must stay in the
// namespace of the types they print.
inline void PrintTo(const BrowseResult& result, std::ostream* out) {
    PrintTo(result.service, out);
    *out << " txt{";
    for (const auto& [key, value] : result.txt) {
        *out << ' ' << key.toStdString() << '=' << value.toStdString();
    }
    *out << " } on";
    for (const auto& name : result.interfaces) {
        *out << ' ' << name.toStdString();
    }
}

// Collects what a browser reports.
struct BrowseRecorder {
    using StateEvent = std::pair<Browser::State, std::optional<net::Error>>;

    std::vector<StateEvent> states;
    std::vector<std::vector<BrowseResult>> resultSets;

    // The handler keeps a pointer to this recorder, so the recorder must stay in place and outlive
    // every call. The tests declare it before the browser, which is therefore destroyed first.
    Browser::StateHandler onState() {
        return [this](Browser::State state, std::optional<net::Error> error) {
            states.emplace_back(state, error);
        };
    }
    Browser::ResultsHandler onResults() {
        return [this](const std::vector<BrowseResult>& results) { resultSets.push_back(results); };
    }
    // Null until the first set arrives, which differs from an empty set. The pointer is valid only
    // until the next set is stored, as the vector may move its elements.
    const std::vector<BrowseResult>* latest() const {
        return resultSets.empty() ? nullptr : &resultSets.back();
    }
};

// Collects what a registration reports.
struct RegistrationRecorder {
    using Event = std::pair<Registration::Event, std::optional<net::Error>>;

    std::vector<Event> events;

    Registration::Handler handler() {
        return [this](Registration::Event event, std::optional<net::Error> error) {
            events.emplace_back(event, error);
        };
    }
};

// Collects the one answer of a resolve.
struct ResolveRecorder {
    // Counted apart from the stored answer, since a second answer would overwrite the first
    // without trace.
    int calls = 0;
    std::optional<ResolvedService> service;
    std::optional<net::Error> error;

    Resolve::Handler handler() {
        return [this](std::optional<ResolvedService> resolved, std::optional<net::Error> failure) {
            ++calls;
            service = std::move(resolved);
            error = failure;
        };
    }
};

// Collects what an availability watch reports.
struct AvailabilityRecorder {
    std::vector<Availability> reports;

    AvailabilityWatch::Handler handler() {
        return [this](Availability availability) { reports.push_back(availability); };
    }
};

// For registrations whose events do not matter to the test.
inline Registration::Handler ignoreEvents() {
    return [](Registration::Event, std::optional<net::Error>) {};
}

// Stops at count or more, because several sets can arrive before the condition is checked again; a
// test that needs an exact number compares the whole list.
inline bool waitForResultSets(const BrowseRecorder& recorder, std::size_t count) {
    return test::runEventLoopUntil([&] { return recorder.resultSets.size() >= count; });
}

// Runs the main thread's queue until everything posted before this call has run.
inline bool runPostedWork() {
    bool reached = false;
    // The marker runs after the work queued ahead of it. Work which that posts in turn may still
    // be waiting when this returns.
    postToMain([&] { reached = true; });
    return test::runEventLoopUntil([&] { return reached; });
}

} // namespace tavrin::dnssd
