#pragma once

#include <QString>
#include <QStringView>
#include <cstddef>
#include <functional>
#include <optional>

namespace tavrin {

namespace detail {
struct UTTypeRecord;
}

// A uniform type identifier from our own table: its identifier, the types it conforms to, its filename
// extensions and MIME types. Only types the application needs are known; anything else has no type, and
// callers fall back to data().
class UTType {
public:
    // The generic types the application tests against.
    static UTType item();
    static UTType content();
    static UTType data();
    static UTType directory();
    static UTType folder();
    static UTType image();
    static UTType audiovisualContent();
    static UTType movie();
    static UTType audio();
    static UTType archive();
    static UTType text();
    static UTType plainText();
    static UTType sourceCode();
    static UTType pdf();
    static UTType zip();
    static UTType jpeg();
    static UTType png();

    static std::optional<UTType> fromIdentifier(QStringView identifier);
    // The first known type with this extension (case-insensitive, without the dot) that conforms to
    // `conformingTo`.
    static std::optional<UTType> fromFilenameExtension(QStringView extension,
                                                       const UTType& conformingTo = data());
    // The first known type with this MIME type (case-insensitive) that conforms to `conformingTo`.
    static std::optional<UTType> fromMimeType(QStringView mimeType, const UTType& conformingTo = data());

    // The generic data type.
    UTType();

    QString identifier() const;
    // Reflexive and transitive: public.jpeg conforms to public.image, public.data and public.item.
    bool conforms(const UTType& other) const;
    std::optional<QString> preferredFilenameExtension() const;
    std::optional<QString> preferredMimeType() const;

    bool operator==(const UTType& other) const { return record_ == other.record_; }

private:
    explicit UTType(const detail::UTTypeRecord* record) : record_(record) {}
    static std::optional<UTType> firstListing(const char* detail::UTTypeRecord::*list, QStringView value,
                                              const UTType& conformingTo);

    const detail::UTTypeRecord* record_;
};

std::size_t qHash(const UTType& type, std::size_t seed = 0);

} // namespace tavrin

template <> struct std::hash<tavrin::UTType> {
    std::size_t operator()(const tavrin::UTType& type) const { return tavrin::qHash(type); }
};
