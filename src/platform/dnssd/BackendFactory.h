#pragma once

#include "platform/dnssd/Backend.h"
#include "platform/runtime/Scheduler.h"

#include <QStringView>
#include <memory>
#include <optional>

namespace tavrin::dnssd {

enum class BackendKind { Avahi, InProcess };

// "avahi" or "in-process".
std::optional<BackendKind> backendKindNamed(QStringView name);

// The kind named by TAVRIN_DNSSD_BACKEND; Avahi when it is unset, and (with a warning) when it names none.
BackendKind backendKindFromEnvironment();

// `scheduler` must outlive the backend and what it hands out.
std::unique_ptr<Backend> makeBackend(BackendKind kind, Scheduler& scheduler);

} // namespace tavrin::dnssd
