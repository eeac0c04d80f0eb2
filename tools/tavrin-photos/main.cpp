// Fills and inspects the photo library that stands in for the phone's, so a person can try the
// Photos tab: sets the application's access, adds photos and videos, lists and deletes them.

#include "PhotosCommand.h"
#include "PhotosTool.h"
#include "ToolArguments.h"
#include "platform/photostore/PhotoStore.h"
#include "platform/settings/AppContainer.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace tavrin;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    if (tools::asksForHelp(app.arguments())) {
        out << photos_tool::photosUsage();
        return 0;
    }
    const auto parsed = photos_tool::parsePhotosCommand(app.arguments(), AppContainer::standardRoot());
    if (!parsed.command) {
        return tools::wrongUse(err, QStringLiteral("tavrin-photos"), parsed.error, photos_tool::photosUsage());
    }
    QString problem;
    const auto container = AppContainer::open(parsed.command->dataFolder, &problem);
    if (!container) {
        err << "tavrin-photos: cannot use the data folder " << parsed.command->dataFolder << ": " << problem
            << Qt::endl;
        return 1;
    }
    const QString folder = photostore::PhotoStore::libraryFolder(container->root());
    // The command is the user's own: a deletion asked for on the command line is confirmed.
    auto store = photostore::PhotoStore::openNow(
        folder, {.client = photostore::Client::Owner,
                 .confirmDeletion = [](std::vector<photostore::AssetRef>, std::function<void(bool)> answer) {
                     answer(true);
                 }});
    if (!store) {
        err << "tavrin-photos: cannot open the photo library in " << folder << Qt::endl;
        return 1;
    }
    return photos_tool::PhotosTool(*store, out, err).run(*parsed.command);
}
