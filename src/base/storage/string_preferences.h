#pragma once

#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace velyn {

// The few text values that the account side keeps in the preferences store (the last good origin, the
// client information, the fallback device identifier, a legacy session). Reads come from memory; writes
// may fail, and each caller decides whether that matters.
class StringPreferences {
public:
    virtual ~StringPreferences() = default;

    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void remove(const QString& key) = 0;
};

// Opens the store; fails (or yields null) when it cannot be opened. The store outlives every caller.
using StringPreferencesOpener = std::function<QCoro::Task<StringPreferences*>()>;

} // namespace velyn
