#pragma once

#include <QString>

namespace tavrin::files {

// Access to a file outside the application's container, held between start and stop. Every start that
// returned true is matched by exactly one stop (TavrinFileAccess sees to it).
class SecurityScope {
public:
    virtual ~SecurityScope() = default;

    // True when access was started and must be stopped.
    virtual bool start(const QString& path) = 0;
    virtual void stop(const QString& path) = 0;
};

// Linux grants access by permissions: a scope starts for a readable file outside the container. Inside
// it there is nothing to grant, so no scope starts and none has to be stopped.
class PermissionSecurityScope final : public SecurityScope {
public:
    explicit PermissionSecurityScope(QString containerRoot);

    bool start(const QString& path) override;
    void stop(const QString&) override {}

private:
    QString containerPrefix_; // resolved, with a trailing "/"
};

} // namespace tavrin::files
