// tavrin-files: the file library of a container on the command line, to try it by hand.

#include "FilesCommands.h"
#include "HeadlessGui.h"
#include "ToolArguments.h"
#include "files/FileServices.h"
#include "files/TavrinFileLibrary.h"
#include "platform/runtime/Cancellation.h"
#include "platform/settings/AppContainer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

using namespace tavrin;

// Settles the data folder, then the command, then opens the container, so wrong use is reported
// before the data folder is touched. Results go to standard output; wrong use and failures caught
// here go to standard error.
int main(int argc, char** argv) {
    // Thumbnails draw text and icons, which needs a GUI application; this tool never shows a window.
    tools::prepareHeadlessGui();
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    if (tools::asksForHelp(QCoreApplication::arguments())) {
        out << filestool::usage();
        return 0;
    }
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QString root = AppContainer::standardRoot();
    // The option counts only in front and with a value after it; a lone --data is looked up as a
    // command name. Both strings are cut off, so the command name is in front again below.
    if (arguments.size() >= 2 && arguments.front() == QLatin1String("--data")) {
        root = arguments[1];
        arguments = arguments.mid(2);
    }
    const filestool::Command* command =
        arguments.isEmpty() ? nullptr : filestool::findCommand(arguments.front());
    if (!command) {
        return tools::wrongUse(err, QStringLiteral("tavrin-files"),
                               arguments.isEmpty() ? QStringLiteral("a command is needed")
                                                   : QStringLiteral("unknown command %1").arg(arguments.front()),
                               filestool::usage());
    }
    // The command's own name is in the list, hence the minus one: "thumb --scale 2 ID OUT.png" is
    // five strings and four arguments. Commands index their arguments on the strength of this
    // check.
    if (arguments.size() - 1 != command->argumentCount) {
        return tools::wrongUse(err, QStringLiteral("tavrin-files"),
                               QStringLiteral("%1 takes %2 argument(s)")
                                   .arg(QLatin1String(command->name))
                                   .arg(command->argumentCount),
                               filestool::usage());
    }
    QString problem;
    const auto container = AppContainer::open(root, &problem);
    if (!container) {
        err << "tavrin-files: cannot use the data folder " << root << ": " << problem << '\n';
        return 1;
    }

    files::TavrinFileLibrary library(files::FileLibraryStore::Locations::of(*container),
                                     files::FileServices::standard(container->root()));
    // The context holds references to the library and the stream, and the coroutine uses it across
    // suspensions, so all three are locals of main that outlast the event loop.
    filestool::CommandContext context{library, container->documents(), out, container->caches()};
    int exitCode = 0;
    bool finished = false;
    // The closure has to be a named variable: its captures live in the closure object, not in the
    // coroutine frame, and are used after each resumption. Exceptions end here, so every path,
    // cancellation included, reaches the lines that set finished and quit.
    auto runCommand = [&]() -> Task<> {
        try {
            exitCode = co_await command->run(context, arguments.mid(1));
        } catch (const files::FileFailure& failure) {
            if (failure.is(files::TavrinFileLibraryError::CatalogInUse)) {
                err << "tavrin-files: another program is using the file list of this data folder (" << root
                    << "); try again when it has finished\n";
            } else {
                err << "tavrin-files: " << failure.description() << '\n';
            }
            exitCode = 1;
        } catch (const CancellationError&) {
            exitCode = 1;
        }
        finished = true;
        QCoreApplication::quit();
    };
    auto task = runCommand();
    // A command that never suspends is done before the event loop starts. Its quit() then had no
    // loop to end, and entering exec() now would wait forever.
    if (!finished) {
        QCoreApplication::exec();
    }
    out.flush();
    return exitCode;
}
