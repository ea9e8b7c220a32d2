/*
 * Answers HTTP requests with canned client API replies, which can be changed or made to fail
 * between requests. handle logs a request, looks for a scenario for its path, lets route build the
 * normal response and then alters, slows or delays it as the scenario says. control is the other
 * way in: its commands edit the members that handle and route read, so state carries over from one
 * request to the next, the count of payment checks included.
 */
#include "backend.h"

#include <QFile>
#include <QTimer>

#include <cmath>
#include <optional>

namespace {

QByteArray jsonBody(const Json& value) {
    return QByteArray::fromStdString(value.dump());
}

ServerResponse jsonResponse(int status, const Json& value) {
    ServerResponse response;
    response.status = status;
    response.body = jsonBody(value);
    return response;
}

ServerResponse message(int status, const char* text) {
    return jsonResponse(status, Json{{"message", text}});
}

// A missing key, or a value that is not a string, gives a null QString instead of an exception, so
// login treats a malformed field as a wrong one.
QString text(const Json& value, const char* key) {
    const auto it = value.find(key);
    return it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Served until the subscription command replaces it. The group lists both proxies by name and the
// rule names the group, so a rename has to be made in each place.
const char* kDefaultYaml = R"(mixed-port: 7890
allow-lan: false
mode: rule
log-level: info
proxies:
  - name: "Tokyo 01"
    type: ss
    server: 127.0.0.1
    port: 8388
    cipher: aes-128-gcm
    password: "demo"
  - name: "Singapore 01"
    type: ss
    server: 127.0.0.1
    port: 8389
    cipher: aes-128-gcm
    password: "demo"
proxy-groups:
  - name: "Proxy"
    type: select
    proxies:
      - "Tokyo 01"
      - "Singapore 01"
rules:
  - MATCH,Proxy
)";

// A file that cannot be opened, is not valid JSON or holds no object gives an empty shop, from
// which part returns empty sections.
Json loadShop() {
    QFile file(QStringLiteral(VELYN_FAKE_BACKEND_SHOP));
    if (!file.open(QIODevice::ReadOnly))
        return Json::object();
    Json shop = Json::parse(file.readAll().toStdString(), nullptr, false);
    return shop.is_object() ? shop : Json::object();
}

// A number or numeric text of a fixture ("54" or 54), or none.
std::optional<double> numberIn(const Json& value) {
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double number = QString::fromStdString(value.get<std::string>()).toDouble(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

// The order's amount and channel for what was ordered, as a backend computes them: the period's price plus
// the method's fee, in whole cents. Left as the fixture has them when the order names no known plan, period
// or method.
void pricedFromPlans(const Json& order, const Json& plans, Json& reply) {
    // Returns a pointer into list, so the list passed in must be a variable that lives on. The
    // comparison is typed: an id of 1 does not match "1".
    const auto find = [](const Json& list, const char* key, const Json& wanted) -> const Json* {
        if (!list.is_array())
            return nullptr;
        for (const Json& entry : list)
            if (entry.is_object() && entry.contains(key) && entry[key] == wanted)
                return &entry;
        return nullptr;
    };
    // Copies that outlive the lookups pointing into them.
    const Json planList = plans.value("plans", Json::array());
    const Json methodList = plans.value("methods", Json::array());
    const Json* plan = find(planList, "id", order.value("plan_id", Json()));
    // An unknown plan gives no periods, so period stays null too and the check below needs no
    // separate test of plan.
    const Json periodList = plan ? plan->value("periods", Json::array()) : Json::array();
    const Json* period = find(periodList, "key", order.value("period", Json()));
    const Json* method = find(methodList, "value", order.value("method", Json()));
    if (!period || !method)
        return;
    const std::optional<double> amount = numberIn(period->value("amount", Json()));
    const std::optional<double> fee = numberIn(method->value("fee", Json()));
    if (!amount)
        return;
    // Rounding removes binary fractions before the fee is added: 19.99 * 100 comes out just under
    // 1999. The fee is a percentage, so an amount of "54" with a fee of 2.5 gives 5400 + 135
    // cents, written as "55.35"; a method without a fee adds nothing.
    const double cents = std::round(*amount * 100);
    const double feeCents = std::round(cents * fee.value_or(0) / 100);
    reply["amount"] = QString::number((cents + feeCents) / 100, 'f', 2).toStdString();
    reply["pay_label"] = method->value("label", std::string());
}

// Returns a copy, so callers can erase keys or fill in fields without changing m_shop. A section
// that is absent or not an object comes back as an empty object, on which value and erase still
// work.
Json part(const Json& shop, const char* key) {
    const auto it = shop.find(key);
    return it != shop.end() && it->is_object() ? *it : Json::object();
}

} // namespace

// The replies set here are starting values, which the poll, version, subscription and shop
// commands can replace.
Backend::Backend(bool tls, QObject* parent)
    : QObject(parent)
    , m_pollReply({{"next_poll_seconds", 300},
                   {"is_banned", false},
                   {"is_expired", false},
                   {"force_logout_at", nullptr},
                   {"sub_content_hash", "h1"}})
    , m_versionReply({{"latest_version", "0.0.1"},
                      {"update_url", "https://velyn.example/#download"},
                      {"update_message", "Bug fixes"},
                      {"update_message_zh", "问题修复"}})
    , m_subscriptionYaml(kDefaultYaml)
    , m_shop(loadShop())
    , m_tls(tls) {}

void Backend::record(const ServerRequest& request) {
    Json headers = Json::object();
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        headers[it.key().toStdString()] = it.value().toStdString();
    m_requests.push_back({{"method", request.method.toStdString()},
                          {"path", request.path.toStdString()},
                          {"rawPath", request.rawPath.toStdString()},
                          {"target", request.target.toStdString()},
                          {"query", request.query.toString(QUrl::FullyEncoded).toStdString()},
                          {"headers", headers},
                          {"body", request.body.toStdString()}});
}

// Finds the scenario for a request and uses up one of its times. An exact path beats "*", and
// among scenarios with the same key the oldest wins. Two added for one path, the first with times
// 2 and the second with times 1, thus cover requests one and two, then request three; the fourth
// is answered normally unless a "*" scenario applies.
std::optional<Scenario> Backend::takeScenario(const QString& path) {
    for (const QString& key : {path, QStringLiteral("*")}) {
        for (auto it = m_scenarios.begin(); it != m_scenarios.end(); ++it) {
            if (it->first != key)
                continue;
            // Copied first, because erase destroys the element that it points to. A times of 0 or
            // below skips the countdown, so such a scenario stays until clear.
            Scenario scenario = it->second;
            if (it->second.times > 0 && --it->second.times == 0)
                m_scenarios.erase(it);
            return scenario;
        }
    }
    return std::nullopt;
}

void Backend::handle(const ServerRequest& request, std::shared_ptr<Responder> responder) {
    // Logged before any scenario applies, so dropped and stalled requests show up in the log as
    // well.
    record(request);
    const auto scenario = takeScenario(request.path);
    if (scenario && scenario->stall)
        return;
    if (scenario && scenario->drop) {
        responder->drop();
        return;
    }
    // route runs even when the scenario replaces the status or body, so its side effects remain:
    // an order check answered with a forced 500 still counts towards paid.
    ServerResponse response = route(request);
    if (scenario) {
        if (scenario->status)
            response.status = *scenario->status;
        if (scenario->body)
            response.body = *scenario->body;
        if (scenario->contentType)
            response.contentType = *scenario->contentType;
        for (const auto& [name, value] : scenario->headers) {
            // The old entries go first, ignoring case, so that the list holds the name once. An
            // empty value, which control makes from a JSON null, only removes the header.
            response.headers.removeIf(
                [&name](const auto& entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
            if (!value.isEmpty())
                response.headers.append({name, value});
        }
    }
    // From here on one way of sending is chosen, endless before drip before delay; when a scenario
    // sets several, the first of them wins and the rest have no effect.
    if (scenario && scenario->endless) {
        const QByteArray piece(64 * 1024, 'x');
        responder->stream(response, scenario->length, [piece] { return piece; }, 0);
        return;
    }
    if (scenario && scenario->dripMs > 0) {
        // The counter is shared so that copies of the callback continue from the same position.
        // The callback gives bytes 0 to size - 1 one at a time, then an empty array.
        const auto sent = std::make_shared<qsizetype>(0);
        const QByteArray body = response.body;
        responder->stream(
            response, body.size(),
            [body, sent] { return *sent < body.size() ? body.mid((*sent)++, 1) : QByteArray(); },
            scenario->dripMs);
        return;
    }
    if (scenario && scenario->delayMs > 0) {
        // The response was built on arrival, so later control commands do not change it. The
        // lambda holds the responder until it fires, and with this as context it does not fire
        // after the Backend is destroyed.
        QTimer::singleShot(scenario->delayMs, this, [responder, response] { responder->send(response); });
        return;
    }
    responder->send(response);
}

// Takes the host from the request itself, so the links in a reply lead back to the address the
// client used.
QString Backend::originOf(const ServerRequest& request) const {
    return (m_tls ? QStringLiteral("https://") : QStringLiteral("http://")) +
           QString::fromLatin1(request.header("host"));
}

// An empty result means that the request may go on; otherwise the caller returns the refusal as it
// is.
std::optional<ServerResponse> Backend::requireToken(const ServerRequest& request) {
    if (request.header("authorization") != "Bearer " + m_account.token.toUtf8())
        return message(401, "登录已失效，请重新登录");
    return std::nullopt;
}

ServerResponse Backend::route(const ServerRequest& request) {
    const QString& path = request.path;
    const QString api = QStringLiteral("/api/client");
    if (path == api + "/login" && request.method == "POST")
        return login(request);
    if (path == api + "/me" && request.method == "GET")
        return clientInfo(request);
    if (path == api + "/poll-status" && request.method == "GET") {
        if (auto refused = requireToken(request))
            return *refused;
        return jsonResponse(200, m_pollReply);
    }
    if (path == api + "/app-version" && request.method == "GET")
        return jsonResponse(200, m_versionReply);
    if (path == api + "/plans" && request.method == "GET") {
        if (auto refused = requireToken(request))
            return *refused;
        return jsonResponse(200, part(m_shop, "plans"));
    }
    if (path == api + "/order" && request.method == "POST") {
        if (auto refused = requireToken(request))
            return *refused;
        const Json order = Json::parse(request.body.toStdString(), nullptr, false);
        if (!order.is_object() || !order.contains("plan_id"))
            return message(400, "缺少套餐");
        // A new order starts unpaid; it turns paid after the fixture's number of checks.
        m_orderChecks = 0;
        Json reply = part(m_shop, "order");
        const QString payPath = QString::fromStdString(reply.value("pay_path", std::string("/pay/order")));
        // Both keys are settings for this backend, not reply fields. reply is a copy, so the
        // status check can still read paid_after_checks from m_shop.
        reply.erase("pay_path");
        reply.erase("paid_after_checks");
        pricedFromPlans(order, part(m_shop, "plans"), reply);
        reply["pay_url"] = (originOf(request) + payPath).toStdString();
        return jsonResponse(200, reply);
    }
    if (path.startsWith(api + "/order/") && request.method == "GET") {
        if (auto refused = requireToken(request))
            return *refused;
        const int paidAfter = part(m_shop, "order").value("paid_after_checks", 3);
        // One counter serves all order numbers, and the number in the path is only echoed. With
        // the default of 3, checks one and two say pending, the third and later ones paid.
        ++m_orderChecks;
        const bool paid = m_orderChecks >= paidAfter;
        // The 7 is the length of "/order/": "/api/client/order/A1" gives "A1".
        return jsonResponse(200, {{"order_no", path.mid(api.size() + 7).toStdString()},
                                  {"status", paid ? "paid" : "pending"},
                                  {"paid", paid}});
    }
    if (path == api + "/invite" && request.method == "GET") {
        if (auto refused = requireToken(request))
            return *refused;
        Json reply = part(m_shop, "invite");
        const QString webPath = QString::fromStdString(reply.value("web_path", std::string("/invite")));
        reply.erase("web_path");
        reply["web_url"] = (originOf(request) + webPath).toStdString();
        return jsonResponse(200, reply);
    }
    if (path == api + "/invite/withdraw" && request.method == "POST") {
        if (auto refused = requireToken(request))
            return *refused;
        const Json body = Json::parse(request.body.toStdString(), nullptr, false);
        if (!body.is_object() || !body.contains("amount"))
            return message(400, "缺少金额");
        return jsonResponse(200, part(m_shop, "withdraw"));
    }
    if (path.startsWith(QStringLiteral("/sub/")))
        return subscription(request);
    if (path.startsWith(QStringLiteral("/ip/")))
        return ipLookup(request);
    return message(404, "not found");
}

ServerResponse Backend::login(const ServerRequest& request) {
    const Json body = Json::parse(request.body.toStdString(), nullptr, false);
    if (!body.is_object())
        return message(400, "请求格式错误");
    if (text(body, "email").compare(m_account.email, Qt::CaseInsensitive) != 0 ||
        text(body, "password") != m_account.password)
        return message(401, "邮箱或密码错误");
    return jsonResponse(200,
                        {{"token", m_account.token.toStdString()}, {"email", m_account.email.toStdString()}});
}

ServerResponse Backend::clientInfo(const ServerRequest& request) {
    if (auto refused = requireToken(request))
        return *refused;
    const QString origin = originOf(request);
    Json sub = {{"active", m_account.active},
                {"enabled", m_account.enabled},
                {"url", (origin + QStringLiteral("/sub/") + m_account.subToken).toStdString()},
                {"expires_at", m_account.expiresAt}};
    return jsonResponse(
        200, {{"sub", sub},
              {"buy_url", (origin + QStringLiteral("/user/plans")).toStdString()},
              {"invite", {{"tooltip", "邀请好友，双方各得 7 天"}, {"badge_id", "b1"}, {"badge", "NEW"}}},
              {"tg_group_url", (origin + QStringLiteral("/group")).toStdString()},
              {"tips", Json::array({"欢迎使用 Velyn"})}});
}

// No bearer token is checked here; the subToken in the path decides. clientInfo builds its URL
// from the same field, so once that changes, an old URL gets 404.
ServerResponse Backend::subscription(const ServerRequest& request) {
    if (request.path != QStringLiteral("/sub/") + m_account.subToken)
        return message(404, "not found");
    ServerResponse response;
    response.contentType = "text/plain; charset=utf-8";
    response.body = m_subscriptionYaml;
    if (m_account.usageHeader)
        response.headers.append({"subscription-userinfo", m_account.usageHeader->toUtf8()});
    response.headers.append(
        {QByteArray("content-disposition"), QByteArray("attachment; filename*=UTF-8''Velyn%20Demo.yaml")});
    return response;
}

// The replies differ in their field names, such as ip or query, and cc or countryCode. Paths must
// match exactly, trailing slash included.
ServerResponse Backend::ipLookup(const ServerRequest& request) {
    static const std::pair<const char*, Json> services[] = {
        {"/ip/1/", {{"ip", "203.0.113.1"}, {"country_code", "JP"}}},
        {"/ip/2/", {{"ip", "203.0.113.2"}, {"cc", "JP"}}},
        {"/ip/3/json", {{"ip", "203.0.113.3"}, {"country_code", "JP"}}},
        {"/ip/4/json", {{"ip", "203.0.113.4"}, {"cc", "JP"}}},
        {"/ip/5/json", {{"query", "203.0.113.5"}, {"countryCode", "JP"}}},
        {"/ip/6/geoip", {{"ip", "203.0.113.6"}, {"country_code", "JP"}}},
        {"/ip/7/json", {{"ip", "203.0.113.7"}, {"country", "JP"}}},
    };
    for (const auto& [path, reply] : services) {
        if (request.path == QLatin1String(path))
            return jsonResponse(200, reply);
    }
    return message(404, "not found");
}

Json Backend::control(const Json& command) {
    const std::string cmd = command.value("cmd", "");
    if (cmd == "ping")
        return {{"ok", true}};
    if (cmd == "scenario") {
        Scenario scenario;
        if (command.contains("status"))
            scenario.status = command["status"].get<int>();
        if (command.contains("body"))
            scenario.body = QByteArray::fromStdString(command["body"].get<std::string>());
        if (command.contains("contentType"))
            scenario.contentType = QByteArray::fromStdString(command["contentType"].get<std::string>());
        if (command.contains("headers")) {
            for (const auto& [name, value] : command["headers"].items())
                scenario.headers.append(
                    {QByteArray::fromStdString(name),
                     value.is_null() ? QByteArray() : QByteArray::fromStdString(value.get<std::string>())});
        }
        scenario.drop = command.value("drop", false);
        scenario.stall = command.value("stall", false);
        scenario.delayMs = command.value("delayMs", 0);
        scenario.dripMs = command.value("dripMs", 0);
        scenario.endless = command.value("endless", false);
        if (command.contains("length"))
            scenario.length = command["length"].get<qint64>();
        scenario.times = command.value("times", -1);
        m_scenarios.emplace_back(QString::fromStdString(command.value("path", "*")), scenario);
        return {{"ok", true}};
    }
    if (cmd == "clear") {
        m_scenarios.clear();
        return {{"ok", true}};
    }
    if (cmd == "requests")
        return {{"requests", m_requests}};
    if (cmd == "forget") {
        m_requests = Json::array();
        return {{"ok", true}};
    }
    if (cmd == "poll") {
        // The whole reply is replaced, not merged, so the command has to give every field that
        // should be sent; without a reply the client gets {}.
        m_pollReply = command.value("reply", Json::object());
        return {{"ok", true}};
    }
    if (cmd == "version") {
        m_versionReply = command.value("reply", Json::object());
        return {{"ok", true}};
    }
    if (cmd == "shop") {
        // Replaces parts of the shop fixture ("plans", "order", "invite", "withdraw").
        for (const char* key : {"plans", "order", "invite", "withdraw"})
            if (command.contains(key))
                m_shop[key] = command[key];
        // Starts the count afresh, so a new paid_after_checks is measured from zero.
        m_orderChecks = 0;
        return {{"ok", true}};
    }
    if (cmd == "subscription") {
        m_subscriptionYaml = QByteArray::fromStdString(command.value("yaml", std::string()));
        return {{"ok", true}};
    }
    if (cmd == "account") {
        // Only the fields present in the command change. For usageHeader a null is a value of its
        // own: it removes the header, while leaving the field out keeps it.
        if (command.contains("active"))
            m_account.active = command["active"].get<bool>();
        if (command.contains("enabled"))
            m_account.enabled = command["enabled"].get<bool>();
        if (command.contains("expiresAt"))
            m_account.expiresAt = command["expiresAt"].get<qint64>();
        if (command.contains("usageHeader"))
            m_account.usageHeader = command["usageHeader"].is_null()
                                        ? std::nullopt
                                        : std::optional<QString>(QString::fromStdString(
                                              command["usageHeader"].get<std::string>()));
        if (command.contains("token"))
            m_account.token = QString::fromStdString(command["token"].get<std::string>());
        if (command.contains("subToken"))
            m_account.subToken = QString::fromStdString(command["subToken"].get<std::string>());
        return {{"ok", true}};
    }
    return {{"error", "unknown command " + cmd}};
}

#include "moc_backend.cpp"
