#pragma once

#include <QDateTime>
#include <QString>

namespace velyn {

class AppLocalizations;

// How long ago a moment was, in the current language ("Just now", "3 hours ago", ...).
QString lastUpdateTimeDesc(const QDateTime& moment, const QDateTime& now, const AppLocalizations& texts);
QString lastUpdateTimeDesc(const QDateTime& moment);

} // namespace velyn
