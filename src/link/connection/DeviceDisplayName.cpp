/*
 * Checks the names peers send and picks the name this device announces. Received bytes go through
 * decodeDisplayName, which decodes strictly and then applies isValidDisplayName.
 * localDeviceDisplayName uses the same check on the names the system supplies and falls through a
 * chain of candidates, so it ends with a usable name whatever the device reports.
 */
#include "link/connection/DeviceDisplayName.h"

#include <QList>
#include <QStringDecoder>
#include <array>
#include <utility>

namespace tavrin::link {
namespace {

// Takes whole code points, not UTF-16 units, so format characters beyond U+FFFF are seen too. The
// zero-width joiner U+200D is a format character, so a name with a joined emoji is refused.
bool isControlOrFormat(char32_t codePoint) {
    const auto category = QChar::category(codePoint);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

// True for an empty name as well. U+0085 (next line) counts as blank whatever isSpace says of it.
bool isBlank(const QString& name) {
    for (const char32_t codePoint : name.toUcs4()) {
        if (!QChar::isSpace(codePoint) && codePoint != 0x85) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isValidDisplayName(const QString& name) {
    // The limit counts UTF-8 bytes, not characters: 128 times "é" is 256 bytes and passes, 129
    // times is 258 and fails.
    if (name.isEmpty() || name.toUtf8().size() > kMaxDisplayNameBytes || isBlank(name)) {
        return false;
    }
    for (const char32_t codePoint : name.toUcs4()) {
        if (isControlOrFormat(codePoint)) {
            return false;
        }
    }
    return true;
}

std::optional<QString> decodeDisplayName(const QByteArray& utf8) {
    // A leading byte-order mark is kept as the character it is, never dropped unseen.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The QString type matters: decode returns a lazy object, and with auto nothing would be
    // decoded before hasError is read. Stateless makes a sequence cut off at the end an error
    // instead of holding it for a next call. A kept byte-order mark is U+FEFF, a format character,
    // so the check below refuses that name.
    QString name = decoder.decode(utf8);
    if (decoder.hasError() || !isValidDisplayName(name)) {
        return std::nullopt;
    }
    return name;
}

std::optional<QString> modelName(const QString& machineIdentifier) {
    // The size must follow the rows. Too small does not compile; too large leaves null pairs at
    // the end, which would match an empty identifier.
    static constexpr std::array<std::pair<const char*, const char*>, 39> kModels = {{
        {"iPhone11,2", "iPhone XS"},
        {"iPhone11,4", "iPhone XS Max"},
        {"iPhone11,6", "iPhone XS Max"},
        {"iPhone11,8", "iPhone XR"},
        {"iPhone12,1", "iPhone 11"},
        {"iPhone12,3", "iPhone 11 Pro"},
        {"iPhone12,5", "iPhone 11 Pro Max"},
        {"iPhone12,8", "iPhone SE (2nd generation)"},
        {"iPhone13,1", "iPhone 12 mini"},
        {"iPhone13,2", "iPhone 12"},
        {"iPhone13,3", "iPhone 12 Pro"},
        {"iPhone13,4", "iPhone 12 Pro Max"},
        {"iPhone14,2", "iPhone 13 Pro"},
        {"iPhone14,3", "iPhone 13 Pro Max"},
        {"iPhone14,4", "iPhone 13 mini"},
        {"iPhone14,5", "iPhone 13"},
        {"iPhone14,6", "iPhone SE (3rd generation)"},
        {"iPhone14,7", "iPhone 14"},
        {"iPhone14,8", "iPhone 14 Plus"},
        {"iPhone15,2", "iPhone 14 Pro"},
        {"iPhone15,3", "iPhone 14 Pro Max"},
        {"iPhone15,4", "iPhone 15"},
        {"iPhone15,5", "iPhone 15 Plus"},
        {"iPhone16,1", "iPhone 15 Pro"},
        {"iPhone16,2", "iPhone 15 Pro Max"},
        {"iPhone17,1", "iPhone 16 Pro"},
        {"iPhone17,2", "iPhone 16 Pro Max"},
        {"iPhone17,3", "iPhone 16"},
        {"iPhone17,4", "iPhone 16 Plus"},
        {"iPhone17,5", "iPhone 16e"},
        {"iPhone18,1", "iPhone 17 Pro"},
        {"iPhone18,2", "iPhone 17 Pro Max"},
        {"iPhone18,3", "iPhone 17"},
        {"iPhone18,4", "iPhone Air"},
        {"iPhone18,5", "iPhone 17e"},
        {"iPhone19,2", "iPhone 18 Pro"},
        {"iPhone19,3", "iPhone 18 Pro Max"},
        {"iPhone19,4", "iPhone Duo"},
        {"iPhone19,7", "iPhone 18 Pro Max"},
    }};
    for (const auto& [identifier, name] : kModels) {
        if (machineIdentifier == QLatin1String(identifier)) {
            return QString::fromLatin1(name);
        }
    }
    return std::nullopt;
}

QString localDeviceDisplayName(const DeviceIdentity& device) {
    // A name that only repeats the model word tells devices apart poorly: "iphone" on model
    // "iPhone" with machine "iPhone14,5" is announced as "iPhone 13". An invalid own name takes
    // the same path.
    const bool isJustTheModel = device.name.compare(device.model, Qt::CaseInsensitive) == 0 ||
                                device.name.compare(device.localizedModel, Qt::CaseInsensitive) == 0;
    if (!isJustTheModel && isValidDisplayName(device.name)) {
        return device.name;
    }
    if (auto name = modelName(device.machine)) {
        return *name;
    }
    if (isValidDisplayName(device.localizedModel)) {
        return device.localizedModel;
    }
    return QStringLiteral("iPhone");
}

} // namespace tavrin::link
