/*
 * Carries out a parsed command on the photo store and turns the outcome into printed lines and an
 * exit code. The store answers through handlers, so most operations go through await, which runs
 * the event loop until the answer is there and lets the rest read as plain sequential code. Errors
 * pass through report, whose 0 or 1 serves both as exit code and as a test for failure.
 */
#include "PhotosTool.h"

#include "platform/photostore/MediaProbe.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <mutex>

namespace tavrin::photos_tool {

using namespace photostore;

namespace {

// Starts work with a handler and runs the event loop until the handler has its value. Handlers of
// the store never run inside the call that starts them, so the loop is always running when it quits.
template <class T, class Start> T await(Start start) {
    // When T is itself an optional error, success is an outer optional holding an empty inner one.
    // So "!result" below means that no answer has come yet, not that there was no error.
    std::optional<T> result;
    start([&result](T value) {
        result = std::move(value);
        QCoreApplication::quit();
    });
    // The loop is entered again if something other than the handler quits it. The handler writes
    // into this stack frame, so returning before it has run would leave it a dangling reference.
    while (!result) {
        QCoreApplication::exec();
    }
    return std::move(*result);
}

QString mediaName(MediaType type) {
    switch (type) {
    case MediaType::Image:
        return QStringLiteral("photo");
    case MediaType::Video:
        return QStringLiteral("video");
    case MediaType::Unknown:
        break;
    }
    return QStringLiteral("other");
}

QString describe(const Asset& asset) {
    const QString created =
        asset.creationDate ? asset.creationDate->toString(Qt::ISODate) : QStringLiteral("-");
    const QString name = asset.resources.empty() ? QString() : asset.resources.front().originalFilename;
    // The file name goes in last because every arg() call replaces the lowest marker in the whole
    // text: a name containing "%1", put in earlier, would swallow a later value.
    QString line = QStringLiteral("%1  %2  %3  %4x%5  %6")
                       .arg(asset.localIdentifier, mediaName(asset.mediaType), created)
                       .arg(asset.pixelSize.width())
                       .arg(asset.pixelSize.height())
                       .arg(name);
    if (asset.sourceType != SourceType::UserLibrary) {
        line += QStringLiteral("  (shared)");
    }
    return line;
}

} // namespace

int PhotosTool::run(const PhotosCommand& command) {
    switch (command.action) {
    case PhotosCommand::Action::ShowAccess:
        return showAccess(command.level);
    case PhotosCommand::Action::SetAccess:
        return setAccess(command);
    case PhotosCommand::Action::Add:
        return add(command.arguments);
    case PhotosCommand::Action::Remove:
        return remove(command.arguments);
    case PhotosCommand::Action::List:
        return list(await<FetchResultRef>([this](auto done) { store_.fetchAssets(FetchOptions{}, done); }));
    case PhotosCommand::Action::Trash:
        return list(await<FetchResultRef>([this](auto done) { store_.fetchRecentlyDeleted(done); }));
    }
    return 1;
}

int PhotosTool::report(std::optional<PhotoError> error, const QString& what) {
    if (!error) {
        return 0;
    }
    err_ << "tavrin-photos: " << what << ": " << description(*error) << Qt::endl;
    return 1;
}

int PhotosTool::showAccess(AccessLevel level) {
    out_ << QString::fromLatin1(name(level).data()) << ": "
         << QString::fromLatin1(name(store_.authorizationStatus(level)).data()) << Qt::endl;
    return 0;
}

// For limited access the selection is stored before the status, so a failure there returns with
// the status not yet touched.
int PhotosTool::setAccess(const PhotosCommand& command) {
    if (command.status == AuthorizationStatus::Limited) {
        const auto error = await<std::optional<PhotoError>>(
            [&](auto done) { store_.setLimitedSelection(command.arguments, done); });
        if (report(error, QStringLiteral("limited selection"))) {
            return 1;
        }
    }
    const auto error = await<std::optional<PhotoError>>(
        [&](auto done) { store_.setAuthorizationStatus(command.level, command.status, done); });
    // When report returns 1 the "||" stops there and gives 1 without printing the access; when it
    // returns 0, showAccess prints what the store now holds and the result is 0.
    return report(error, QStringLiteral("access")) || showAccess(command.level);
}

// Files are added one at a time, each in its own change, so a bad one doesn't stop the rest. With
// three files of which one fails, two are added and the exit code is 1.
int PhotosTool::add(const QStringList& files) {
    int failed = 0;
    for (const QString& path : files) {
        QFile file(path);
        // A file that can't be opened and one of an unknown type both end up without a type, and
        // so share one message.
        const auto type =
            file.open(QIODevice::ReadOnly) ? MediaProbe::resourceTypeOf(file) : std::nullopt;
        if (!type) {
            err_ << "tavrin-photos: " << path << ": not a photo or video" << Qt::endl;
            ++failed;
            continue;
        }
        std::mutex mutex;
        QString identifier;
        const ResourceCreationOptions options{.originalFilename = QFileInfo(path).fileName()};
        // The change block refers to the locals of this round; they stay alive because await
        // returns only after the store has called done.
        const auto error = await<std::optional<PhotoError>>([&](auto done) {
            store_.performChanges(
                [&, type = *type](ChangeRequest& request) {
                    // The identifier has to be taken inside the block, where the request exists.
                    // It is printed further down only once the change has succeeded.
                    const QString made =
                        request.createAssetFromFile(type, path, options).placeholder().localIdentifier;
                    std::lock_guard lock(mutex);
                    identifier = made;
                },
                done);
        });
        if (report(error, path)) {
            ++failed;
            continue;
        }
        std::lock_guard lock(mutex);
        out_ << identifier << "  " << path << Qt::endl;
    }
    return failed == 0 ? 0 : 1;
}

// All identifiers go into a single change request, so there is one result for the whole list
// rather than one per asset.
int PhotosTool::remove(const QStringList& identifiers) {
    const auto error = await<std::optional<PhotoError>>([&](auto done) {
        store_.performChanges([identifiers](ChangeRequest& request) { request.deleteAssets(identifiers); },
                              done);
    });
    return report(error, QStringLiteral("rm"));
}

int PhotosTool::list(const FetchResultRef& result) {
    for (const auto& asset : result->assets()) {
        out_ << describe(*asset) << '\n';
    }
    out_.flush();
    return 0;
}

} // namespace tavrin::photos_tool
