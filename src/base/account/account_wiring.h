#pragma once

#include "account/client_identity.h"
#include "storage/string_preferences.h"

namespace velyn {

// Where the account side meets the rest of the program.

// The account's keys in the program's preferences store; yields null when the store cannot be opened.
StringPreferencesOpener accountPreferences();

// The desktop integration installs the machine's device information here (the hardware identifier and
// the macOS version); until then the identity falls back to a stored random identifier.
void setDeviceInfoSource(DeviceInfoSource* source);

} // namespace velyn
