// Prints what this installation is: its container folders, the bundle values in force and the device
// identity a peer will see. Creates the container on first use.

#include "ToolArguments.h"
#include "platform/settings/AppContainer.h"
#include "platform/settings/Bundle.h"
#include "platform/settings/Defaults.h"
#include "platform/settings/Device.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace tavrin;

namespace {

// The same text answers a request for help, on standard output with exit code 0, and accompanies a
// complaint about wrong arguments.
QString usage() {
    return QStringLiteral("usage: tavrin-info [--data DIR]\n"
                          "Prints the data folder at DIR (default: the standard one), creating it on first\n"
                          "use, the bundle values in force and the device identity a peer sees.\n");
}

} // namespace

// Works from the folder outwards: the container must be open before the defaults, the bundle
// overrides and the device can be read, since the paths of their files come from it.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList arguments = QCoreApplication::arguments();
    if (tools::asksForHelp(arguments)) {
        out << usage();
        return 0;
    }
    QString root = AppContainer::standardRoot();
    // The program name is counted here, so three strings are the name, --data and DIR, and one
    // string is a call without options, which keeps the standard root. Every other count, or
    // another word in place of --data, is refused.
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--data")) {
        root = arguments[2];
    } else if (arguments.size() != 1) {
        return tools::wrongUse(err, QStringLiteral("tavrin-info"),
                               QStringLiteral("unexpected argument %1").arg(arguments[1]), usage());
    }
    QString problem;
    const auto container = AppContainer::open(root, &problem);
    // The reason for a failed open comes back through the problem string; nothing has been printed
    // to standard output by then.
    if (!container) {
        err << "tavrin-info: cannot use the data folder " << root << ": " << problem << Qt::endl;
        return 1;
    }
    const Defaults defaults(container->preferencesFile());
    const Bundle bundle = Bundle::load(container->bundleOverridesFile());
    // The identity is worked out with these defaults at hand, so they are loaded first.
    const DeviceIdentity device = Device::current(&defaults);

    out << "Tavrin Vask\n";
    out << "  data folder:      " << container->root() << '\n';
    out << "  documents:        " << container->documents() << '\n';
    out << "  caches:           " << container->caches() << '\n';
    out << "  user defaults:    " << defaults.filePath() << '\n';
    out << "  bundle overrides: " << container->bundleOverridesFile() << '\n';
    // The bundle may lack an identifier or a share group. The line is printed all the same, with
    // "(none)", so the report keeps its shape.
    out << "  bundle id:        " << bundle.identifier().value_or(QStringLiteral("(none)")) << '\n';
    out << "  share group:      "
        << bundle.infoString(QStringLiteral("TavrinShareAccessGroup")).value_or(QStringLiteral("(none)"))
        << '\n';
    out << "  device:           " << device.name << " (" << device.model << ", " << device.machine << ")\n";
    out.flush();
    return 0;
}
