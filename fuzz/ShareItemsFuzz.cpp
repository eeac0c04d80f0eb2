#include "ShareOptions.h"
#include "link/protocol/TextClusters.h"
#include "platform/plist/Codec.h"
#include "share/SafeName.h"
#include "share/ShareError.h"
#include "share/SharePayload.h"
#include "share/ShareWorkspace.h"
#include "share/SharedItem.h"
#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"
#include "support/WellFormed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <cstddef>
#include <cstdint>

using namespace tavrin;
using namespace tavrin::share;

namespace {

void name(const QString& text) {
    const QString safe = safeName(text, QStringLiteral("Shared File"));
    TAVRIN_FUZZ_CHECK(!safe.isEmpty() && safe != u"." && safe != u".." && !safe.startsWith(u'.'));
    for (const QChar c : safe) {
        TAVRIN_FUZZ_CHECK(c != u'/' && c != u'\\' && c != u':' && c.category() != QChar::Other_Control);
    }
    TAVRIN_FUZZ_CHECK(link::utf8Length(safe) <= kSafeNameBytes);
    TAVRIN_FUZZ_CHECK(fuzz::isWellFormed(safe) || !fuzz::isWellFormed(text));
}

// Arguments are separated by zero bytes.
void arguments(const QByteArray& bytes) {
    const QStringList arguments = QString::fromUtf8(bytes).split(QChar(0));
    const auto parsed = parseSharedItems(arguments);
    if (const auto* reason = std::get_if<QString>(&parsed)) {
        TAVRIN_FUZZ_CHECK(!reason->isEmpty());
        return;
    }
    const auto& items = std::get<std::vector<SharedItem>>(parsed);
    TAVRIN_FUZZ_CHECK(items.size() <= static_cast<std::size_t>(arguments.size()));
    for (const SharedItem& item : items) {
        TAVRIN_FUZZ_CHECK(!item.suggestedName);
        // Texts and links are passed on as given; only file URLs are turned into paths.
        TAVRIN_FUZZ_CHECK(item.kind == SharedItem::Kind::File || arguments.contains(item.value));
    }
    // The tool's own command line: without a --data among them, the same items in the standard folder,
    // which can be shared as long as they are 1 to 12.
    const QString standard = QStringLiteral("/standard");
    const auto options =
        sharetool::parseShareOptions(QStringList{QStringLiteral("tavrin-vask-share")} + arguments, standard);
    if (!arguments.contains(QStringLiteral("--data"))) {
        const auto* parsedOptions = std::get_if<sharetool::ShareOptions>(&options);
        TAVRIN_FUZZ_CHECK(parsedOptions != nullptr);
        const bool counted = !items.empty() && items.size() <= static_cast<std::size_t>(share::kMaxSharedItems);
        TAVRIN_FUZZ_CHECK(sharetool::itemCountProblem(*parsedOptions).has_value() != counted);
        TAVRIN_FUZZ_CHECK(parsedOptions->dataFolder == standard && parsedOptions->items == items);
    }
}

void linkFile(const QString& text) {
    const auto workspace = ShareWorkspace::create(QDir::tempPath() + QStringLiteral("/tavrin-fuzz-share"));
    SharePayload::File file;
    try {
        file = SharePayload::linkFile(text, *workspace);
    } catch (const ShareError&) {
        return;
    }
    // One new file, one component below its own folder in the workspace.
    const QFileInfo info(file.path);
    TAVRIN_FUZZ_CHECK(info.isFile() && info.size() == file.byteCount);
    TAVRIN_FUZZ_CHECK(QFileInfo(info.absolutePath()).absolutePath() == QFileInfo(workspace->root()).absoluteFilePath());
    TAVRIN_FUZZ_CHECK(info.fileName() == safeName(file.title + QStringLiteral(".webloc"), QStringLiteral("Shared Link.webloc")));
    // The file reads back as the link, an http or https URL on the host it is named after.
    QFile reader(file.path);
    TAVRIN_FUZZ_CHECK(reader.open(QIODevice::ReadOnly));
    const auto decoded = plist::decode(reader.readAll());
    TAVRIN_FUZZ_CHECK(decoded.ok() && decoded.value().asDictionary());
    const plist::Value* url = decoded.value().asDictionary()->value(QStringLiteral("URL"));
    TAVRIN_FUZZ_CHECK(url && url->asString() && url->asString()->toUtf8().size() <= kMaxLinkBytes);
    const QUrl stored(*url->asString(), QUrl::StrictMode);
    TAVRIN_FUZZ_CHECK(stored.isValid() && stored.host() == file.title);
    TAVRIN_FUZZ_CHECK(stored.scheme() == QLatin1String("http") || stored.scheme() == QLatin1String("https"));
}

} // namespace

// The first byte picks what the rest (UTF-8) is: a name to clean, a command line, or a shared link.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::uint8_t choice = input.takeByte() % 3;
    const QByteArray rest = input.rest();
    switch (choice) {
    case 0: name(QString::fromUtf8(rest)); break;
    case 1: arguments(rest); break;
    default: linkFile(QString::fromUtf8(rest)); break;
    }
    return 0;
}
