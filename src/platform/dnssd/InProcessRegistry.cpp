/*
 * Runs service discovery within one process around a shared directory of entries. Registrations
 * add, change and remove entries, and each such change makes the browsers of that type recompute
 * their set and queue it if it differs. Handlers go through the main-thread queue behind a
 * lifetime guard, so they run after the causing call has returned and not once their object is
 * gone. Handed-out objects share ownership of the directory, while it holds only plain pointers to
 * browsers and watches, which remove themselves on destruction.
 */
#include "platform/dnssd/InProcessRegistry.h"

#include "platform/dnssd/AvailabilityReporter.h"
#include "platform/dnssd/DnsError.h"
#include "platform/runtime/Lifetime.h"
#include "platform/runtime/MainThread.h"

#include <algorithm>
#include <map>

namespace tavrin::dnssd {

namespace {
// Declared early because the directory stores pointers to both. Its methods that call into them
// are defined further down, after the classes are complete.
class InProcessBrowser;
class InProcessAvailabilityWatch;
} // namespace

// The registered services of one registry, shared with the objects it handed out.
class InProcessDirectory {
public:
    struct Entry {
        ServiceName service;
        std::uint16_t port = 0;
        TxtRecord txt;
    };
    using EntryId = std::uint64_t;

    // Returns no id when the name and type are taken.
    std::optional<EntryId> add(Entry entry) {
        // The comparison covers the domain as well and is case-sensitive, so "Cube" and "cube" of
        // one type can be registered side by side.
        if (find(entry.service) != nullptr) {
            return std::nullopt;
        }
        // Ids count up from 1 and are not reused, so an id kept by a registration cannot come to
        // mean a later entry.
        const EntryId id = nextId_++;
        // Copied first: the next line moves the entry away, and changed() still needs the type.
        const QString type = entry.service.type;
        entries_.emplace(id, std::move(entry));
        changed(type);
        return id;
    }

    void updateTxt(EntryId id, const TxtRecord& txt) {
        // at() throws for an unknown id. Callers pass only an id that add() gave them and that
        // they have not removed yet.
        Entry& entry = entries_.at(id);
        entry.txt = txt;
        changed(entry.service.type);
    }

    void remove(EntryId id) {
        // A copy, not a reference, because the entry is gone by the time the browsers are
        // refreshed.
        const QString type = entries_.at(id).service.type;
        entries_.erase(id);
        changed(type);
    }

    // Scans the entries in id order. The pointer stays valid while other entries come and go,
    // since map nodes do not move, but not past the removal of its own entry.
    const Entry* find(const ServiceName& service) const {
        for (const auto& [id, entry] : entries_) {
            if (entry.service == service) {
                return &entry;
            }
        }
        return nullptr;
    }

    std::vector<BrowseResult> results(const QString& type, bool includeTxt) const {
        std::vector<BrowseResult> results;
        for (const auto& [id, entry] : entries_) {
            if (entry.service.type == type) {
                results.push_back({entry.service,
                                   includeTxt ? entry.txt : TxtRecord{},
                                   {QString::fromLatin1(InProcessRegistry::kInterfaceName)}});
            }
        }
        // The map runs in order of registration. Sorting by name makes the list independent of it:
        // "zeta" registered before "alpha" still comes second.
        std::sort(results.begin(), results.end(), [](const BrowseResult& a, const BrowseResult& b) {
            return a.service.name < b.service.name;
        });
        return results;
    }

    void addBrowser(InProcessBrowser& browser) { browsers_.push_back(&browser); }
    void removeBrowser(InProcessBrowser& browser) { std::erase(browsers_, &browser); }

    Availability availability() const { return availability_; }
    void setAvailability(Availability availability);
    void addWatch(InProcessAvailabilityWatch& watch) { watches_.push_back(&watch); }
    void removeWatch(InProcessAvailabilityWatch& watch) { std::erase(watches_, &watch); }

private:
    void changed(const QString& type);

    std::map<EntryId, Entry> entries_;
    // Not owned. A browser or watch adds itself in its constructor and must take itself off in its
    // destructor, or the next change would call through a dangling pointer.
    std::vector<InProcessBrowser*> browsers_;
    std::vector<InProcessAvailabilityWatch*> watches_;
    Availability availability_ = Availability::Running;
    EntryId nextId_ = 1;
};

namespace {

class InProcessRegistration final : public Registration {
public:
    InProcessRegistration(std::shared_ptr<InProcessDirectory> directory, const ServiceName& service,
                          std::uint16_t port, const TxtRecord& txt, Handler handler)
        : directory_(std::move(directory)), handler_(std::move(handler)) {
        // The entry is in the directory before the constructor returns, and matching browsers have
        // queued their new results by then. Only the outcome for this registration's own handler
        // is still to be posted.
        id_ = directory_->add({service, port, txt});
        const auto event = id_ ? Event::Established : Event::Failed;
        const auto error = id_ ? std::nullopt : std::optional(dnsError(DnsError::NameConflict));
        postToMain(lifetime_.guard([this, event, error] { handler_(event, error); }));
    }

    ~InProcessRegistration() override {
        // Without an id the name belonged to another registration, whose entry must survive the
        // destruction of this one.
        if (id_) {
            directory_->remove(*id_);
        }
    }

    void updateTxt(const TxtRecord& txt) override {
        if (id_) {
            directory_->updateTxt(*id_, txt);
        }
    }

private:
    std::shared_ptr<InProcessDirectory> directory_;
    Handler handler_;
    std::optional<InProcessDirectory::EntryId> id_;
    Lifetime lifetime_;
};

class InProcessBrowser final : public Browser {
public:
    InProcessBrowser(std::shared_ptr<InProcessDirectory> directory, const QString& type, bool includeTxt,
                     StateHandler onState, ResultsHandler onResults)
        : directory_(std::move(directory)), type_(type), includeTxt_(includeTxt),
          onState_(std::move(onState)), onResults_(std::move(onResults)) {
        directory_->addBrowser(*this);
        // Ready is queued before the first results. When no service matches, refresh() compares an
        // empty set with the initially empty reported_ and posts nothing, so Ready is then the
        // only call.
        postToMain(lifetime_.guard([this] { onState_(State::Ready, std::nullopt); }));
        refresh();
    }

    ~InProcessBrowser() override { directory_->removeBrowser(*this); }

    const QString& type() const { return type_; }

    // Reports the current set when it differs from the one reported last.
    void refresh() {
        auto results = directory_->results(type_, includeTxt_);
        // With includeTxt_ false the records are blank on both sides, so a change of TXT alone
        // ends here without a call.
        if (results == reported_) {
            return;
        }
        // Copied before the move below empties it. Each post carries its own snapshot: two
        // services registered in one turn bring two calls, the first with one service and the
        // second with two.
        reported_ = results;
        postToMain(lifetime_.guard([this, results = std::move(results)] { onResults_(results); }));
    }

private:
    std::shared_ptr<InProcessDirectory> directory_;
    QString type_;
    bool includeTxt_;
    StateHandler onState_;
    ResultsHandler onResults_;
    std::vector<BrowseResult> reported_;
    Lifetime lifetime_;
};

class InProcessAvailabilityWatch final : public AvailabilityWatch {
public:
    InProcessAvailabilityWatch(std::shared_ptr<InProcessDirectory> directory, Handler handler)
        : directory_(std::move(directory)), reporter_(std::move(handler)) {
        directory_->addWatch(*this);
        // The reporter has reported nothing yet, so this first value differs and gives the handler
        // its opening call.
        refresh();
    }

    ~InProcessAvailabilityWatch() override { directory_->removeWatch(*this); }

    void refresh() { reporter_.report(directory_->availability()); }

private:
    std::shared_ptr<InProcessDirectory> directory_;
    AvailabilityReporter reporter_;
};

class InProcessResolve final : public Resolve {
public:
    InProcessResolve(std::shared_ptr<InProcessDirectory> directory, const ServiceName& service,
                     Handler handler)
        : directory_(std::move(directory)), service_(service), handler_(std::move(handler)) {
        // The lookup waits for the later turn too, so what counts is the directory at that moment:
        // a service registered just after this call is found, and one withdrawn in between is not.
        postToMain(lifetime_.guard([this] { finish(); }));
    }

private:
    void finish() {
        const auto* entry = directory_->find(service_);
        if (entry == nullptr) {
            handler_(std::nullopt, dnsError(DnsError::NoSuchRecord));
            return;
        }
        // Port and TXT are copied out before the handler runs, so a handler that withdraws the
        // service does not invalidate its own result.
        ResolvedService resolved{
            QStringLiteral("localhost"),
            {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)},
            entry->port,
            entry->txt};
        handler_(std::move(resolved), std::nullopt);
    }

    std::shared_ptr<InProcessDirectory> directory_;
    ServiceName service_;
    Handler handler_;
    Lifetime lifetime_;
};

} // namespace

// Walking the list directly works because refresh() only queues handlers. If it called them here,
// one could create or destroy a browser and change browsers_ in the middle of the loop.
void InProcessDirectory::changed(const QString& type) {
    for (auto* browser : browsers_) {
        if (browser->type() == type) {
            browser->refresh();
        }
    }
}

// The value is stored first because each watch reads it back from the directory. Setting the same
// value again reaches no handler, as the reporters drop repeats.
void InProcessDirectory::setAvailability(Availability availability) {
    availability_ = availability;
    for (auto* watch : watches_) {
        watch->refresh();
    }
}

InProcessRegistry::InProcessRegistry() : directory_(std::make_shared<InProcessDirectory>()) {}

InProcessRegistry::~InProcessRegistry() = default;

std::unique_ptr<AvailabilityWatch> InProcessRegistry::watchAvailability(AvailabilityWatch::Handler handler) {
    // The directory has no locking, so this and the other entry points must be called on the main
    // thread. The assertion checks that only in builds that have assertions enabled.
    Q_ASSERT(onMainThread());
    return std::make_unique<InProcessAvailabilityWatch>(directory_, std::move(handler));
}

void InProcessRegistry::setAvailability(Availability availability) {
    Q_ASSERT(onMainThread());
    directory_->setAvailability(availability);
}

std::unique_ptr<Registration> InProcessRegistry::registerService(const ServiceName& service,
                                                                 std::uint16_t port, const TxtRecord& txt,
                                                                 Registration::Handler handler) {
    Q_ASSERT(onMainThread());
    return std::make_unique<InProcessRegistration>(directory_, service, port, txt, std::move(handler));
}

std::unique_ptr<Browser> InProcessRegistry::browse(const QString& type, bool includeTxt,
                                                   Browser::StateHandler onState,
                                                   Browser::ResultsHandler onResults) {
    Q_ASSERT(onMainThread());
    return std::make_unique<InProcessBrowser>(directory_, type, includeTxt, std::move(onState),
                                              std::move(onResults));
}

std::unique_ptr<Resolve> InProcessRegistry::resolve(const ServiceName& service, Resolve::Handler handler) {
    Q_ASSERT(onMainThread());
    return std::make_unique<InProcessResolve>(directory_, service, std::move(handler));
}

} // namespace tavrin::dnssd
