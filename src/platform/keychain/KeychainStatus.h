#pragma once

namespace tavrin {

// The outcome of a keychain call, with the platform's numbers so callers can log them as its statuses.
enum class KeychainStatus : int {
    Success = 0,
    // A group's file could not be opened, read or written.
    InputOutput = -36,
    // An item with the same service, account and access group exists.
    DuplicateItem = -25299,
    ItemNotFound = -25300,
    // A group's file holds something that is not a list of items.
    Decode = -26275,
    // The access group is not one this process may use.
    MissingEntitlement = -34018,
};

} // namespace tavrin
