#pragma once

#include "CubeFlowPorts.h"
#include "CubeLibraries.h"

#include <stdexcept>

namespace tavrin::app {

// The phone side where the application has no link to another phone: it refuses every cube.
class NoPhoneCubePairing final : public CubePhonePairing {
public:
    bool paired() const override { return false; }
    void preparePresentation() override {}
    bool beginNearbyPairing(double, const link::TavrinFilePreview::Pose&, double) override { return false; }
    bool completing() const override { return false; }
    std::optional<QByteArray> offeredID() const override { return std::nullopt; }
    void updateOutgoingPreview(double, std::optional<link::TavrinFilePreview::Pose>) override {}
    void dismissPresentation() override {}
    void clearVisibleOffer() override {}
    std::vector<pairing::Offer> offers() const override { return {}; }
    std::optional<pairing::HeldPreview> incomingPreview() const override { return std::nullopt; }
    std::optional<pairing::CubeReceipt> receivedCube() const override { return std::nullopt; }
    std::optional<QString> issue() const override { return std::nullopt; }
};

// Where no library was given to save the cube into: Photos reads as not determined, so nothing is saved.
class NoCubePhotos final : public CubePhotoLibrary {
public:
    photostore::AuthorizationStatus authorization() const override {
        return photostore::AuthorizationStatus::NotDetermined;
    }
    Task<bool> shows(QString) override { co_return false; }
    Task<QString> importCube(QString, CancellationToken) override {
        throw std::runtime_error("no photo library");
        co_return QString();
    }
};

class NoCubeFiles final : public CubeFileLibrary {
public:
    QString documentsFolder() const override { return {}; }
    QString temporaryFolder() const override { return {}; }
    Task<QString> publish(QString, QString, CancellationToken) override {
        throw std::runtime_error("no file library");
        co_return QString();
    }
};

} // namespace tavrin::app
