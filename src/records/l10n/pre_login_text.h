#pragma once

#include <QString>

namespace velyn {

// The Chinese text under a Chinese locale, else the English one: for the pages shown before sign-in,
// whose few texts do not go through the message catalogue.
QString preLoginT(const QString& english, const QString& chinese);

} // namespace velyn
