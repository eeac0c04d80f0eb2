#include "Device.h"

#include "Defaults.h"

#include <QSysInfo>
#include <sys/utsname.h>

namespace tavrin {

DeviceIdentity Device::current(const Defaults* defaults) {
    DeviceIdentity identity;
    if (defaults != nullptr) {
        identity.name = defaults->string(nameDefaultsKey()).value_or(QString()).trimmed();
    }
    if (identity.name.isEmpty()) {
        identity.name = QSysInfo::machineHostName();
    }
    identity.model = QStringLiteral("iPhone");
    identity.localizedModel = QStringLiteral("iPhone");
    utsname system{};
    if (::uname(&system) == 0) {
        identity.machine = QString::fromLocal8Bit(system.machine);
    }
    return identity;
}

} // namespace tavrin
