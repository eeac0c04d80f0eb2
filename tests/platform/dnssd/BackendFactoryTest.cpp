/*
 * Checks how the backend kind is chosen from an environment variable and that the factory builds
 * the matching class for each kind.
 */
#include "platform/dnssd/BackendFactory.h"

#include "platform/dnssd/AvahiBackend.h"
#include "platform/dnssd/InProcessRegistry.h"

#include <gtest/gtest.h>

namespace tavrin::dnssd {
namespace {

TEST(BackendFactory, KindComesFromTheEnvironmentWithAvahiByDefault) {
    // Names match exactly, including case: "In-Process" is not recognised and falls back to Avahi
    // just as an unknown name does.
    const struct {
        const char* value; // nullptr: unset
        BackendKind expected;
    } cases[] = {
        {nullptr, BackendKind::Avahi},      {"", BackendKind::Avahi},
        {"avahi", BackendKind::Avahi},      {"in-process", BackendKind::InProcess},
        {"In-Process", BackendKind::Avahi}, {"registry", BackendKind::Avahi},
    };
    const QByteArray saved = qgetenv("TAVRIN_DNSSD_BACKEND");
    for (const auto& c : cases) {
        if (c.value == nullptr) {
            qunsetenv("TAVRIN_DNSSD_BACKEND");
        } else {
            qputenv("TAVRIN_DNSSD_BACKEND", c.value);
        }
        EXPECT_EQ(backendKindFromEnvironment(), c.expected) << (c.value ? c.value : "unset");
    }
    qputenv("TAVRIN_DNSSD_BACKEND", saved);
    // The lookup by name reports an unknown name as such; the fallback to Avahi belongs to the
    // reading of the environment.
    EXPECT_EQ(backendKindNamed(u"registry"), std::nullopt);
}

TEST(BackendFactory, MakesTheBackendOfEachKind) {
    ManualScheduler scheduler;
    // The temporary backend lives until the end of the full expression, so the cast pointer is
    // still valid when it is compared with null.
    EXPECT_NE(dynamic_cast<InProcessRegistry*>(makeBackend(BackendKind::InProcess, scheduler).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<AvahiBackend*>(makeBackend(BackendKind::Avahi, scheduler).get()), nullptr);
}

} // namespace
} // namespace tavrin::dnssd
