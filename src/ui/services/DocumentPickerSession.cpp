#include "ui/services/DocumentPickerSession.h"

namespace tavrin::ui {

DocumentPickerSession::DocumentPickerSession(Finish finish, QObject* parent)
    : QObject(parent), outcome_(std::move(finish)) {}

void DocumentPickerSession::picked(const QList<QUrl>& files) {
    outcome_.deliver(files.isEmpty() ? std::nullopt : std::optional(files.front()));
}

void DocumentPickerSession::cancelled() {
    outcome_.deliver(std::nullopt);
}

} // namespace tavrin::ui
