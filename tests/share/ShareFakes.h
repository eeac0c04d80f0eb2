#pragma once

#include "link/core/PhotoAccess.h"
#include "share/ScriptedShareLink.h"
#include "share/ShareSession.h"

#include <QStringList>

namespace tavrin::share::test {

// The sharing-only link as the session sees it; a test plays the desktop.
using FakeLink = ScriptedShareLink;

class RecordedRequest final : public ShareRequest {
public:
    void complete() override { outcomes.push_back(QStringLiteral("completed")); }
    void cancel() override { outcomes.push_back(QStringLiteral("cancelled")); }
    QStringList outcomes;
};

class Access final : public link::PhotoAccess {
public:
    bool hasInteractiveAccess() const override { return allowed; }
    bool allowed = true;
};

} // namespace tavrin::share::test
