#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Value types of the photo store, numbered as the phone platform's photo framework numbers them so that
// logs and stored values read the same on both.
namespace tavrin::photostore {

// The two kinds of access an application can hold to the library.
enum class AccessLevel { AddOnly = 1, ReadWrite = 2 };

enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3, Limited = 4 };

// True for the statuses that let an application read the library (all of it, or its limited selection).
constexpr bool grantsAccess(AuthorizationStatus status) {
    return status == AuthorizationStatus::Authorized || status == AuthorizationStatus::Limited;
}

enum class MediaType { Unknown = 0, Image = 1, Video = 2 };

enum class ResourceType { Photo = 1, Video = 2 };

// Where an asset comes from. Only items of the user's own library may be deleted by an application.
enum class SourceType { UserLibrary = 1, CloudShared = 2, Synced = 4 };

// How an image request fits the image to its target size; the aspect ratio is always kept.
enum class ContentMode {
    // The whole image inside the target.
    AspectFit = 0,
    // The target covered, one side possibly longer than the target's.
    AspectFill = 1,
};

// Who uses a store. An application is subject to its authorization and sees only its limited selection
// (plus what it created) with limited access. The owner stands for the user acting on the library
// directly (the tavrin-photos tool, tests arranging a library): it sees and changes everything.
enum class Client { Application, Owner };

// Identifies an image or data request for cancellation; never 0.
using RequestId = std::int32_t;

// Names used by the tool and in logs: "read-write", "not-determined", ...
std::string_view name(AccessLevel level);
std::string_view name(AuthorizationStatus status);
std::optional<AccessLevel> accessLevelNamed(std::string_view text);
std::optional<AuthorizationStatus> authorizationStatusNamed(std::string_view text);

} // namespace tavrin::photostore
