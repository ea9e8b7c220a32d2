/*
 * Turns what a user types into a routing rule line, and checks and splits finished lines. An
 * address or network becomes an IP rule and a domain a suffix rule, each ending in the name of its
 * target. Failures come back as text to show, and an empty text means there was none.
 */
#include "settings/rules/route_rule.h"

#include "enum/rule_action.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace velyn {

namespace {

const QString kEmptyInput = QStringLiteral("请输入域名或 IP");
const QString kBadInput = QStringLiteral("请输入有效的域名或 IP");
const QString kBadLine = QStringLiteral("规则格式不正确：");

bool isDomain(const QString& text) {
    // Labels of letters, digits and inner hyphens, at least two of them, at most 253 characters.
    static const QRegularExpression domain(QStringLiteral(
        R"(^(?=.{1,253}$)(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\.)+[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?$)"));
    return domain.match(text).hasMatch();
}

} // namespace

QString routeTargetName(RouteTarget target) {
    switch (target) {
    case RouteTarget::proxy:
        return QStringLiteral("GLOBAL");
    case RouteTarget::direct:
        return QStringLiteral("DIRECT");
    case RouteTarget::reject:
        return QStringLiteral("REJECT");
    }
    return QStringLiteral("DIRECT");
}

RuleCheck ruleLineFor(const QString& input, RouteTarget target) {
    const QString text = input.trimmed();
    if (text.isEmpty())
        return {std::nullopt, kEmptyInput};
    const QString name = routeTargetName(target);

    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    const QString host = slash < 0 ? text : text.left(slash);
    QHostAddress address;
    // An IPv6 address with a zone, such as "fe80::1%eth0", is kept out here and then fails the
    // domain test too.
    if (address.setAddress(host) && !host.contains(QLatin1Char('%'))) {
        const bool v4 = address.protocol() == QAbstractSocket::IPv4Protocol;
        const int maxPrefix = v4 ? 32 : 128;
        int prefix = maxPrefix;
        if (slash >= 0) {
            bool number = false;
            prefix = text.mid(slash + 1).toInt(&number);
            // toInt() accepts a leading plus, so "+8" has to be refused separately.
            if (!number || prefix < 0 || prefix > maxPrefix || text.mid(slash + 1).startsWith(QLatin1Char('+')))
                return {std::nullopt, kBadInput};
        }
        const QString type = v4 ? QStringLiteral("IP-CIDR") : QStringLiteral("IP-CIDR6");
        return {type + u',' + address.toString() + u'/' + QString::number(prefix) + u',' + name + QStringLiteral(",no-resolve"),
                QString()};
    }
    if (slash >= 0 || !isDomain(text))
        return {std::nullopt, kBadInput};
    return {QStringLiteral("DOMAIN-SUFFIX,") + text.toLower() + u',' + name, QString()};
}

QString ruleLineError(const QString& line) {
    if (line.trimmed().isEmpty())
        return kEmptyInput;
    if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
        return kBadLine + line;
    QStringList parts = line.split(QLatin1Char(','));
    parts.removeAll(QStringLiteral("no-resolve"));
    parts.removeAll(QStringLiteral("src"));
    // value(0) copes with an empty list, which is what a line holding just "src" leaves.
    const std::optional<RuleAction> action = ruleActionFromText(parts.value(0).trimmed());
    if (!action || parts.size() < 2)
        return kBadLine + line;
    const bool match = *action == RuleAction::MATCH;
    // MATCH has only a target, as in "MATCH,DIRECT"; other rules need a type, a value and a
    // target, and may have more parts.
    if (match ? parts.size() != 2 : parts.size() < 3)
        return kBadLine + line;
    for (const QString& part : parts)
        if (part.trimmed().isEmpty())
            return kBadLine + line;
    return {};
}

std::pair<QString, QString> ruleLineParts(const QString& line) {
    QStringList parts = line.split(QLatin1Char(','));
    parts.removeAll(QStringLiteral("no-resolve"));
    parts.removeAll(QStringLiteral("src"));
    if (parts.size() < 2)
        return {line, QString()};
    const QString target = parts.takeLast();
    // "DOMAIN-SUFFIX,example.com,DIRECT" loses its type and gives "example.com" and "DIRECT".
    // "MATCH,DIRECT" has only the type left, which stays as the first part.
    if (parts.size() > 1)
        parts.removeFirst();
    return {parts.join(QLatin1Char(',')), target};
}

} // namespace velyn
