#pragma once

#include "platform/runtime/Descriptors.h"

#include <QString>
#include <QUuid>
#include <map>

namespace tavrin::photos {

// Which captures are being saved, shared by everyone who opens the same drafts folder, in this process
// or another: a claim is a lock held on a file "<id>.saving" in the folder. The lock ends with the
// process, so a crash leaves no capture claimed. Not thread-safe: one thread per object.
class DraftClaims {
public:
    explicit DraftClaims(QString directory) : directory_(std::move(directory)) {}
    DraftClaims(const DraftClaims&) = delete;
    DraftClaims& operator=(const DraftClaims&) = delete;

    enum class Claim {
        Taken,         // this object holds the claim now
        HeldElsewhere, // claimed already, here or by another object or process
        Unwritable,    // the folder cannot be written: nobody can claim anything in it
    };
    Claim claim(QUuid id);
    // Ends this object's claim of `id`, if it holds one.
    void release(QUuid id);
    // Whether `id` is claimed by anyone.
    bool isClaimed(QUuid id) const;

private:
    QString path(QUuid id) const;

    QString directory_;
    std::map<QUuid, FileDescriptor> held_;
};

} // namespace tavrin::photos
