#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace velyn {

// Where a route rule sends what it matches.
enum class RouteTarget { proxy, direct, reject };

// The rule target that the core knows for each: the node in use (the selection of the core's own global
// group), a direct connection, or a refusal.
QString routeTargetName(RouteTarget target);

// A rule line, or the text telling the user what is wrong with the input.
struct RuleCheck {
    std::optional<QString> line;
    QString error;
    bool ok() const { return line.has_value(); }
};

// The rule line for a domain or IP address typed into the add sheet: a domain matches itself and its
// subdomains, an IPv4 address becomes its /32 (IPv6 its /128), an address range with a prefix stays as
// given. Empty or malformed input gives its error text and no line.
RuleCheck ruleLineFor(const QString& input, RouteTarget target);

// Checks a rule line edited by hand: a known rule type, a payload (none for MATCH), a target, and no
// line breaks. Empty text when it is sound, else the error text.
QString ruleLineError(const QString& line);

// The payload and the target of a rule line, for showing it; the whole line when it does not split.
std::pair<QString, QString> ruleLineParts(const QString& line);

} // namespace velyn
