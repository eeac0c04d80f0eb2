/*
 * Keeps the root's settings in the user defaults and decides whether a file library entry is the
 * saved pairing cube. The cube's record is a name and a file number: one function builds it from a
 * file on disk, another pair turns it into compact JSON and back, and isPairingCube compares the
 * stored record with the file as it is now. The getters and setters go straight to the defaults,
 * so nothing is cached here.
 */
#include "RootSettings.h"

#include "app/cube/FileIdentity.h"
#include "platform/settings/Defaults.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace tavrin::app {

namespace {
const QString kAppearance = QStringLiteral("appearance");
const QString kHasSeenPairingCube = QStringLiteral("hasSeenPairingCube");
const QString kPairingCubeAssetID = QStringLiteral("pairingCubeAssetID");
const QString kPairingCubeFile = QStringLiteral("pairingCubeFile");
const QString kPendingPairingCubeSave = QStringLiteral("pendingPairingCubeSave");
} // namespace

QByteArray encodePairingCubeFile(const PairingCubeFile& file) {
    const QJsonObject object{{QStringLiteral("name"), file.name},
                             {QStringLiteral("fileNumber"), static_cast<double>(file.fileNumber)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<PairingCubeFile> decodePairingCubeFile(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Empty data, which is what an unset setting reads as, fails to parse and so gives no record.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue number = object.value(QStringLiteral("fileNumber"));
    if (!name.isString() || !number.isDouble()) {
        return std::nullopt;
    }
    const double value = number.toDouble();
    // The upper bound is 2^64, the first double too large for std::uint64_t, and converting it
    // would be undefined. So 12.0 passes, 12.5 fails the floor test and -1 fails the first one.
    if (value < 0 || value != std::floor(value) || value >= 18446744073709551616.0) {
        return std::nullopt;
    }
    return PairingCubeFile{name.toString(), static_cast<std::uint64_t>(value)};
}

std::optional<PairingCubeFile> pairingCubeFileAt(const QString& path) {
    const auto identity = FileIdentity::of(path);
    if (!identity) {
        return std::nullopt;
    }
    return PairingCubeFile{QFileInfo(path).fileName(), identity->number()};
}

bool isPairingCube(const files::TavrinFileEntry::ID& id, const QByteArray& storedCubeFile, bool cubePhotoVisible) {
    if (!id.isDocument()) {
        return false;
    }
    const auto stored = decodePairingCubeFile(storedCubeFile);
    // The name is compared first, so the file's attributes are read only for an entry that could
    // match.
    if (!stored || stored->name != QFileInfo(id.documentPath()).fileName()) {
        return false;
    }
    // A file replaced under the same name has another number and is not the cube.
    return pairingCubeFileAt(id.documentPath()) == stored && !cubePhotoVisible;
}

Theme RootSettings::theme() const { return settingsPreference(defaults_); }

void RootSettings::setTheme(Theme theme) { defaults_.set(kAppearance, rawValue(theme)); }

bool RootSettings::hasSeenPairingCube() const { return defaults_.boolValue(kHasSeenPairingCube); }

void RootSettings::setHasSeenPairingCube(bool seen) { defaults_.set(kHasSeenPairingCube, seen); }

QString RootSettings::pairingCubeAssetID() const { return defaults_.string(kPairingCubeAssetID).value_or(QString()); }

void RootSettings::setPairingCubeAssetID(const QString& id) { defaults_.set(kPairingCubeAssetID, id); }

QByteArray RootSettings::pairingCubeFile() const { return defaults_.data(kPairingCubeFile).value_or(QByteArray()); }

void RootSettings::setPairingCubeFile(const QByteArray& json) { defaults_.set(kPairingCubeFile, json); }

bool RootSettings::pendingPairingCubeSave() const { return defaults_.boolValue(kPendingPairingCubeSave); }

void RootSettings::setPendingPairingCubeSave(bool pending) { defaults_.set(kPendingPairingCubeSave, pending); }

} // namespace tavrin::app
