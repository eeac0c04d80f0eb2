/*
 * Turns shared items into files inside one workspace and describes each for display. receive()
 * checks the count, has the workspace made on the worker and then takes the items in order: text
 * and links are written directly, while files are copied on the worker. The payload shares
 * ownership of the workspace, so an error partway gives up the payload's hold on it.
 */
#include "SharePayload.h"

#include "SafeName.h"
#include "ShareError.h"
#include "ShareWorkspace.h"
#include "link/protocol/TextClusters.h"

#include <atomic>

namespace tavrin::share {
namespace {

constexpr qsizetype kTextPreviewCharacters = 140;
// How much of a refused link its refusal quotes.
constexpr qsizetype kShownLinkCharacters = 80;

QString xmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

// Percent escapes in the address survive, because arg() runs once and does not scan the text it
// inserts.
QByteArray linkFileBytes(const QString& absolute) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<plist version=\"1.0\">\n<dict>\n\t<key>URL</key>\n\t<string>%1</string>\n</dict>\n"
                          "</plist>\n")
        .arg(xmlEscaped(absolute))
        .toUtf8();
}

// Copies a file on the worker; cancelling the token stops the copy between two chunks.
Task<SharePayload::File> copyOnWorker(SerialExecutor& worker, std::shared_ptr<ShareWorkspace> workspace,
                                      SharedItem item, CancellationToken token) {
    // Both lambdas share ownership of the flag, so it stays valid for whichever of them runs last.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    const auto registration = token.onCancel([stop] { stop->store(true); });
    auto copied = runOn(worker, [workspace, item, stop] { return workspace->copy(item.value, item.suggestedName, *stop); });
    co_return co_await std::move(copied);
}

} // namespace

Task<SharePayload> SharePayload::receive(std::vector<SharedItem> items, QString temporaryFolder, SerialExecutor& worker,
                                         CancellationToken token) {
    if (items.empty() || items.size() > static_cast<std::size_t>(kMaxSharedItems)) {
        throw ShareError(ShareFailure::ItemCount);
    }
    SharePayload payload;
    // Made on the worker: clearing what killed shares left may remove many files.
    auto created = runOn(worker, [temporaryFolder] { return ShareWorkspace::create(temporaryFolder); });
    payload.workspace = co_await std::move(created);
    for (const SharedItem& item : items) {
        // Checked before each item, because writing text or a link offers no other point at which
        // cancelling takes effect.
        token.checkCancellation();
        switch (item.kind) {
        case SharedItem::Kind::Text:
            payload.files.push_back(textFile(item.value, *payload.workspace));
            break;
        case SharedItem::Kind::Link:
            payload.files.push_back(linkFile(item.value, *payload.workspace));
            break;
        case SharedItem::Kind::File: {
            auto copied = copyOnWorker(worker, payload.workspace, item, token);
            payload.files.push_back(co_await std::move(copied));
            break;
        }
        }
    }
    co_return payload;
}

SharePayload::File SharePayload::textFile(const QString& text, const ShareWorkspace& workspace) {
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty()) {
        throw ShareError(ShareFailure::Unsupported, QStringLiteral("the text is empty"));
    }
    // The limit applies to the UTF-8 bytes, not the characters: “é” counts as two. Text of exactly
    // 2,097,152 bytes is still accepted.
    if (bytes.size() > kMaxTextBytes) {
        throw ShareError(ShareFailure::Unsupported,
                         QStringLiteral("the text is %1 bytes long, more than the 2 MiB a share holds").arg(bytes.size()));
    }
    const QString path = workspace.destination(QStringLiteral("Shared Text.txt"));
    writeStagedFile(path, bytes);
    return {path, QStringLiteral("Text"), Text{link::prefixOfCharacters(text, kTextPreviewCharacters)}, bytes.size()};
}

SharePayload::File SharePayload::linkFile(const QString& link, const ShareWorkspace& workspace) {
    // Throws on every call, so each check below ends the function when it refuses the link.
    const auto refuse = [](const QString& shown, const char* why) {
        throw ShareError(ShareFailure::Unsupported,
                         QStringLiteral("“%1” %2").arg(link::excerpt(shown, kShownLinkCharacters), QLatin1String(why)));
    };
    const QUrl url(link, QUrl::TolerantMode);
    // A refusal quotes the link without its user name and password.
    const QString shown = url.userInfo().isEmpty() ? link : url.toString(QUrl::RemoveUserInfo);
    if (link.toUtf8().size() > kMaxLinkBytes) {
        refuse(shown, "is longer than the 8192 bytes a link may have");
    }
    const QString scheme = url.scheme().toLower();
    // A bare host name parses as a relative path without a scheme, so it is refused here.
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        refuse(shown, "is not an http or https link");
    }
    if (url.host().isEmpty()) {
        refuse(shown, "names no host");
    }
    if (!url.userInfo().isEmpty()) {
        refuse(shown, "holds a user name or password, which are not shared");
    }
    const QString absolute = url.toString(QUrl::FullyEncoded);
    // Measured again because encoding can lengthen a link that passed the first check: “é” in a
    // path grows from 2 bytes to the 6 of “%C3%A9”.
    if (absolute.toUtf8().size() > kMaxLinkBytes) {
        refuse(shown, "is longer than the 8192 bytes a link may have once encoded");
    }
    const QString host = url.host();
    const QByteArray bytes = linkFileBytes(absolute);
    // Only the file name goes through the cleaning; the title and the kind keep the host as the
    // URL gives it.
    const QString path = workspace.destination(safeName(host + QStringLiteral(".webloc"), QStringLiteral("Shared Link.webloc")));
    writeStagedFile(path, bytes);
    return {path, host, Link{host}, bytes.size()};
}

} // namespace tavrin::share
