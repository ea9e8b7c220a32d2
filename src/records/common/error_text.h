#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace velyn {

// A failure whose text is already the message for the user (the account service's Chinese texts).
class UserFacingError : public std::runtime_error {
public:
    explicit UserFacingError(const QString& message)
        : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

// Work that needs the core was not tried: the core could not be started or initialised. The text names
// the reason after a fixed lead-in, by which `zhError` tells the user in the catalogue's words.
class CoreUnavailableError : public std::runtime_error {
public:
    static constexpr const char* leadIn = "the core could not be started or initialised: ";
    explicit CoreUnavailableError(const QString& reason)
        : std::runtime_error(leadIn + reason.toStdString()) {}
};

// A profile text the core refused to read. Its text is the core's own words (for the log) behind a mark
// that zhError tells as the catalogue's unreadable-subscription text: the core's words are meant for a
// developer and may name anything in the file, so the user is told what happened instead.
class SubscriptionUnreadableError : public std::runtime_error {
public:
    explicit SubscriptionUnreadableError(const QString& coreText);

    static constexpr const char* kMark = "[subscription unreadable]";
};

// The lead-in of the text for a command the core did not answer, followed by the command's name. The text
// is compared as a reply and goes to the log; zhError tells it as the catalogue's text.
inline constexpr const char* kCoreNoReplyLeadIn = "The core did not answer the command ";

// The text form of a failure: what it says of itself, or the empty text when it says nothing.
QString errorText(const std::exception& error);
// `whenSilent` stands for a failure that is not a standard exception (or no failure at all).
QString errorText(std::exception_ptr error, const QString& whenSilent = {});

// One short Chinese message for the user from any failure: a text that is already a user message comes
// back as it is; anything else is matched against known causes (time-outs, refused or reset connections,
// name resolution, certificates, HTTP statuses, ...). The causes the program itself names (a full disk, a
// core that could not be started, a core reply of the wrong kind, a transfer over its time or size limit, a
// subscription the core could not read, a command the core did not answer) get the catalogue's text in the
// current language instead, whatever other words their texts hold. A library's own text (a JSON type error,
// a failed number conversion) names nothing the user can act on: it goes to the log and the user reads the
// catalogue's text for a failure inside the program.
QString zhError(const QString& errorText);
QString zhError(const std::exception& error);
QString zhError(std::exception_ptr error);

} // namespace velyn
