/*
 * Picks a discovery backend by exact, case-sensitive name or from the environment, and builds it.
 * The environment lookup yields a kind whatever the variable holds, falling back to Avahi, so
 * startup needs no error path for a mistyped name. The scheduler matters to the Avahi backend
 * alone.
 */
#include "platform/dnssd/BackendFactory.h"

#include "platform/dnssd/AvahiBackend.h"
#include "platform/dnssd/InProcessRegistry.h"
#include "platform/runtime/Log.h"

namespace tavrin::dnssd {

std::optional<BackendKind> backendKindNamed(QStringView name) {
    if (name == u"avahi") {
        return BackendKind::Avahi;
    }
    if (name == u"in-process") {
        return BackendKind::InProcess;
    }
    return std::nullopt;
}

BackendKind backendKindFromEnvironment() {
    const QString name = qEnvironmentVariable("TAVRIN_DNSSD_BACKEND");
    if (name.isEmpty()) {
        return BackendKind::Avahi;
    }
    static const Logger log("local.tavrin-vask", "Discovery");
    if (auto kind = backendKindNamed(name)) {
        if (*kind == BackendKind::InProcess) {
            // Two programs started this way never see each other; whoever chose it hears so.
            log.info("TAVRIN_DNSSD_BACKEND=in-process: discovery stays inside this process, so no other "
                     "program is found or finds this one");
        }
        return *kind;
    }
    log.warning("Unknown TAVRIN_DNSSD_BACKEND \"{}\", using avahi", name);
    return BackendKind::Avahi;
}

std::unique_ptr<Backend> makeBackend(BackendKind kind, Scheduler& scheduler) {
    switch (kind) {
    case BackendKind::Avahi:
        return std::make_unique<AvahiBackend>(scheduler);
    case BackendKind::InProcess:
        return std::make_unique<InProcessRegistry>();
    }
    // Both kinds return above. A new BackendKind needs its own case, because reaching this line is
    // undefined behaviour in a build without assertions.
    Q_UNREACHABLE();
}

} // namespace tavrin::dnssd
