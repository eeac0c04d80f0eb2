// Prints what this installation is: its container folders, the bundle values in force and the device
// identity a peer will see. Creates the container on first use.

#include "platform/settings/AppContainer.h"
#include "platform/settings/Bundle.h"
#include "platform/settings/Defaults.h"
#include "platform/settings/Device.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace tavrin;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QString root = AppContainer::standardRoot();
    const auto container = AppContainer::open(root);
    if (!container) {
        err << "tavrin-info: cannot create the data folder " << root << Qt::endl;
        return 1;
    }
    const Defaults defaults(container->preferencesFile());
    const Bundle bundle = Bundle::load(container->bundleOverridesFile());
    const DeviceIdentity device = Device::current(&defaults);

    out << "Tavrin Vask\n";
    out << "  data folder:      " << container->root() << '\n';
    out << "  documents:        " << container->documents() << '\n';
    out << "  caches:           " << container->caches() << '\n';
    out << "  user defaults:    " << defaults.filePath() << '\n';
    out << "  bundle overrides: " << container->bundleOverridesFile() << '\n';
    out << "  bundle id:        " << bundle.identifier().value_or(QStringLiteral("(none)")) << '\n';
    out << "  share group:      "
        << bundle.infoString(QStringLiteral("TavrinShareAccessGroup")).value_or(QStringLiteral("(none)"))
        << '\n';
    out << "  device:           " << device.name << " (" << device.model << ", " << device.machine << ")\n";
    out.flush();
    return 0;
}
