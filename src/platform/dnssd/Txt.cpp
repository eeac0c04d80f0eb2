/*
 * Converts TXT records between raw byte strings and a map of text. Reading filters and may drop
 * entries, so writing back what was read need not reproduce the original strings.
 */
#include "platform/dnssd/Txt.h"

#include <QStringDecoder>
#include <optional>
#include <set>

namespace tavrin::dnssd {

namespace {

std::optional<QString> strictUtf8(QByteArrayView bytes) {
    // A leading byte-order mark is kept as the character it is, never dropped unseen.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // Decoding happens in this conversion to QString, so hasError() has to be asked afterwards.
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return text;
}

} // namespace

TxtRecord txtFromEntries(const std::vector<QByteArray>& entries) {
    TxtRecord txt;
    std::set<QByteArray> seenKeys;
    for (const auto& entry : entries) {
        // Only the first "=" separates: "path=a=b" gives the key "path" and the value "a=b".
        const auto separator = entry.indexOf('=');
        const QByteArrayView keyBytes = QByteArrayView(entry).first(separator < 0 ? entry.size() : separator);
        const QByteArrayView valueBytes =
            separator < 0 ? QByteArrayView() : QByteArrayView(entry).sliced(separator + 1);
        // The key is marked as seen before the UTF-8 check, so an entry dropped below for a bad
        // value still shuts out later ones with its key.
        if (keyBytes.isEmpty() || !seenKeys.insert(keyBytes.toByteArray().toLower()).second) {
            continue;
        }
        auto key = strictUtf8(keyBytes);
        auto value = strictUtf8(valueBytes);
        if (key && value) {
            txt.emplace(std::move(*key), std::move(*value));
        }
    }
    return txt;
}

std::optional<QString> txtValue(const TxtRecord& txt, const QString& key) {
    const auto found = txt.find(key);
    if (found == txt.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<QByteArray> txtEntries(const TxtRecord& txt) {
    std::vector<QByteArray> entries;
    for (const auto& [key, value] : txt) {
        // An entry read as "flag" goes out as "flag=".
        entries.push_back(key.toUtf8() + '=' + value.toUtf8());
    }
    return entries;
}

} // namespace tavrin::dnssd
