#pragma once

#include <QString>

namespace velyn {

// A two-letter country code (any case) as its flag: the two regional-indicator symbols. Anything else (a
// code of another length, or with characters that have no regional indicator) is kept as it is.
QString countryCodeToEmoji(const QString& countryCode);

} // namespace velyn
