#include "support/FuzzCheck.h"
#include "support/FuzzInput.h"
#include "ui/services/DocumentChooser.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <cstddef>
#include <cstdint>

using namespace tavrin;

// The desktop chooser's answer as the bus delivers it: the first byte picks how the request ended, the
// second is the response code, the third the form of "uris" (a list, one string, a number or none); the
// rest is the URIs, one a line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    dbus::PortalOutcome outcome;
    outcome.kind = static_cast<dbus::PortalOutcome::Kind>(input.takeByte() % 4);
    outcome.code = input.takeByte();
    const int form = input.takeByte() % 4;
    const QStringList uris = QString::fromUtf8(input.rest()).split(u'\n');
    const QString key = QStringLiteral("uris");
    if (form == 0) {
        outcome.results.insert(key, uris);
    } else if (form == 1) {
        outcome.results.insert(key, uris.constFirst());
    } else if (form == 2) {
        outcome.results.insert(key, uris.size());
    }

    const ui::ChooserAnswer answer = ui::readChooserAnswer(outcome);
    const bool answered = outcome.kind == dbus::PortalOutcome::Kind::Response;
    if (answer.kind == ui::ChooserAnswer::Kind::Picked) {
        TAVRIN_FUZZ_CHECK(answered && outcome.code == 0 && form == 0 && answer.url.isValid());
        const ui::DocumentPick pick = ui::checkedPick(answer.url);
        if (pick.kind == ui::DocumentPick::Kind::File) {
            const QFileInfo info(pick.file.toLocalFile());
            TAVRIN_FUZZ_CHECK(pick.file.isLocalFile() && info.isAbsolute() && info.isFile());
        } else {
            TAVRIN_FUZZ_CHECK(pick.kind == ui::DocumentPick::Kind::Refused);
        }
    }
    if (answer.kind == ui::ChooserAnswer::Kind::Cancelled) {
        TAVRIN_FUZZ_CHECK(answered && outcome.code == 1);
    }
    return 0;
}
