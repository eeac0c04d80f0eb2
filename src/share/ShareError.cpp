/*
 * Pairs each refusal with the sentence the user sees and carries it in an exception.
 */
#include "ShareError.h"

namespace tavrin::share {

QString description(ShareFailure failure) {
    switch (failure) {
    case ShareFailure::ItemCount:
        return QStringLiteral("Choose between 1 and 12 items to send.");
    case ShareFailure::Unsupported:
        return QStringLiteral("Tavrin can share photos, files, text and web links.");
    case ShareFailure::Unavailable:
        return QStringLiteral("One of the shared items couldn’t be opened.");
    }
    return {};
}

// The call is qualified because the member description() hides the free function. what_ is built
// from description_, which must therefore stay declared before it.
ShareError::ShareError(ShareFailure failure, QString detail)
    : failure_(failure), description_(share::description(failure)), detail_(std::move(detail)),
      what_(description_.toStdString()) {}

ShareError::ShareError(QString description)
    : description_(std::move(description)), what_(description_.toStdString()) {}

} // namespace tavrin::share
