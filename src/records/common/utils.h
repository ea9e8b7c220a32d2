#pragma once

#include "common/text_scale.h"

#include <QCoroTask>
#include <QKeySequence>
#include <QString>

#include <optional>
#include <stdexcept>
#include <type_traits>

// The program's general helpers: labels, header parsing, version comparison, the local address, a keyboard
// shortcut and time texts. Locale choice lives in common/locale.h, identifiers in common/identifiers.h.

namespace velyn {

// A text that should have held a number or an escape sequence and does not.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs an asynchronous operation and yields its result unchanged: the one place every core command passes
// through. The operation is kept alive until its task has finished, so a lambda's captures stay valid.
template <typename Operation> auto handleWatch(Operation operation) -> std::invoke_result_t<Operation&> {
    if constexpr (std::is_void_v<typename std::invoke_result_t<Operation&>::value_type>) {
        co_await operation();
    } else {
        co_return co_await operation();
    }
}

// The next label of the series "name", "name(1)", "name(2)", ...: a final "(n)" becomes "(n+1)", any other
// label gets "(1)".
QString getOverwriteLabel(const QString& label);

// The file name of a content-disposition header: the "filename*" value (charset''percent-encoded name)
// decoded, else the plain "filename" value, else none. A malformed percent escape fails with FormatError.
std::optional<QString> getFileNameForDisposition(const std::optional<QString>& header);

// -1, 0 or 1 as version a is lower than, equal to or higher than b. A version is "major[.minor[.patch]]"
// with an optional "+build"; missing parts count as 0 and parts beyond the patch are ignored. A part that
// is not a whole number fails with FormatError.
int compareVersions(const QString& a, const QString& b);

// The machine's address on the local network (see pickLocalIpAddress), or the empty text.
QCoro::Task<QString> getLocalIpAddress();

// Command+W, the shortcut that closes the window. Qt spells the macOS Command key as the control modifier.
QKeySequence controlSingleActivator();

// The proposed name of an exported log file: "Velyn_" + today's local date (yyyy-MM-dd) + ".log".
QString logFile();

// A run time as "HH:mm:ss"; "00:00:00" for none and "99:59:59" from 100 hours on.
QString getTimeText(std::optional<qint64> milliseconds);

// The last two characters of "0" followed by the number: 7 gives "07", 42 gives "42".
QString getDateStringLast2(qint64 number);

// The height of that many rows of dashboard cards, never below 0.
double getWidgetHeight(double rows, double textScale = currentTextScaleFactor());

// The user agent of subscription downloads when the core settings give none.
QString packageInfoUa(const QString& version);
QString packageInfoUa(); // with the program's own version

} // namespace velyn
