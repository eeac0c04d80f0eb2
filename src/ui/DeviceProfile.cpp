/*
 * Supplies the built-in phone's measurements and stores the profile that QML reads.
 */
#include "DeviceProfile.h"

namespace tavrin::ui {

PhoneProfile PhoneProfile::midSizePhone() {
    // QMarginsF takes left, top, right, bottom.
    return PhoneProfile{QSizeF(393, 852), QMarginsF(0, 59, 0, 34), 26};
}

DeviceProfile::DeviceProfile(PhoneProfile profile, QObject* parent) : QObject(parent), profile_(profile) {}

} // namespace tavrin::ui
