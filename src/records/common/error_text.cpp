#include "common/error_text.h"

#include "common/print.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <stdexcept>

namespace velyn {

SubscriptionUnreadableError::SubscriptionUnreadableError(const QString& coreText)
    : std::runtime_error(std::string(kMark) + ' ' + coreText.toStdString()) {}

QString errorText(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

QString errorText(std::exception_ptr error, const QString& whenSilent) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return errorText(failure);
    } catch (...) {
    }
    return whenSilent;
}

namespace {

bool containsAny(const QString& text, std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&text](const char* word) { return text.contains(QString::fromUtf8(word)); });
}

bool holdsIdeograph(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

QString statusMessage(const QString& detail) {
    static const QRegularExpression status(QStringLiteral("\\b([45]\\d\\d)\\b"));
    const auto match = status.match(detail);
    if (match.hasMatch())
        return QStringLiteral("服务器暂时不可用（%1），请稍后重试").arg(match.captured(1));
    return QStringLiteral("服务器暂时不可用，请稍后重试");
}

// A library's own words: what nlohmann::json, the standard library's conversions and containers say of
// themselves. Such a text describes the program's code, not anything the user did or can change.
bool isLibraryText(const QString& text) {
    static const QRegularExpression library(
        QStringLiteral("\\[json\\.exception\\.|\\bstd::|\\bbasic_string\\b|^sto(i|l|ll|ul|ull|f|d|ld)$|"
                       "\\bvector::_m_|\\bmap::at\\b|^bad_(alloc|optional_access|variant_access|function_call)$"));
    return library.match(text).hasMatch();
}

// The catalogue's text for a cause the program names itself; none for any other text, and none before a
// language is loaded (the row table answers then).
std::optional<QString> ownCause(const QString& detail, const QString& lower) {
    using Text = QString (AppLocalizations::*)() const;
    Text text = nullptr;
    if (containsAny(lower, {"no space left on device", "disk may be full", "disk quota exceeded"}))
        text = &AppLocalizations::diskFull;
    // Before the core's own misbehaviour: it may be the reason the core could not be initialised.
    else if (lower.contains(QLatin1String(CoreUnavailableError::leadIn)))
        text = &AppLocalizations::coreStartFailed;
    else if (lower.contains(QLatin1String("the core answered ")) && lower.contains(QLatin1String(" was expected")))
        text = &AppLocalizations::coreMisbehaved;
    else if (lower.contains(QLatin1String("[too slow]")))
        text = &AppLocalizations::downloadTooSlow;
    else if (lower.contains(QLatin1String("[response too large]")))
        text = &AppLocalizations::responseTooLarge;
    else if (lower.contains(QLatin1String(SubscriptionUnreadableError::kMark)))
        text = &AppLocalizations::subscriptionUnreadable;
    else if (lower.contains(QString::fromLatin1(kCoreNoReplyLeadIn).toLower()))
        text = &AppLocalizations::coreNoReply;
    else if (isLibraryText(lower)) {
        commonPrint().log(QStringLiteral("a library's failure, told as a failure inside the program: ") + detail,
                          LogLevel::warning);
        text = &AppLocalizations::internalFailure;
    }
    if (!text)
        return std::nullopt;
    try {
        return (appLocalizations().*text)();
    } catch (const std::logic_error&) {
        return std::nullopt;
    }
}

} // namespace

QString zhError(const QString& errorText) {
    const QString text = errorText.trimmed();
    if (text.isEmpty())
        return QStringLiteral("出错了，请稍后重试");

    static const QRegularExpression genericPrefix(QStringLiteral("^(Exception|Error):\\s*"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
    const QString detail = QString(text).remove(genericPrefix);
    const QString lower = detail.toLower();

    // Causes the program names itself, in the user's language. They come first: a file path or a command
    // in the text ("config.yaml", "validateConfig") must not pass for the words the rows below look for,
    // and Chinese words in it (a node's name in the core's words, a folder's name) must not pass it for a
    // message already written for the user.
    if (const std::optional<QString> own = ownCause(detail, lower))
        return *own;

    static const QRegularExpression namedException(QStringLiteral("^[A-Za-z]+Exception"));
    if (holdsIdeograph(text) && !namedException.match(text).hasMatch())
        return text;

    if (containsAny(lower, {"timeout", "timed out", "deadline exceeded"}))
        return QStringLiteral("连接超时，请检查网络后重试");
    if (containsAny(lower, {"connection refused"}))
        return QStringLiteral("连接被拒绝，请稍后重试或换个节点");
    if (containsAny(lower, {"connection reset", "broken pipe", "eof"}))
        return QStringLiteral("连接被中断，请稍后重试或换个节点");
    if (containsAny(lower, {"no such host", "failed host lookup"}) ||
        (lower.contains(QLatin1String("dns")) && containsAny(lower, {"resolve", "lookup"})))
        return QStringLiteral("域名解析失败，请检查网络后重试");
    if (containsAny(lower, {"network is unreachable", "no route to host", "socketexception",
                            "connection error", "connection failed", "unreachable"}))
        return QStringLiteral("网络连接失败，请检查网络后重试");
    if (containsAny(lower, {"handshake", "certificate", "tls"}))
        return QStringLiteral("安全连接失败，请检查网络或系统时间后重试");
    if (containsAny(lower, {"permission denied", "operation not permitted"}))
        return QStringLiteral("没有权限，请授予 VPN / 网络权限后重试");
    if (containsAny(lower, {"address already in use"}))
        return QStringLiteral("端口被占用，请关闭其他代理软件后重试");
    if (lower.contains(QLatin1String("tun")) && containsAny(lower, {"start", "listen", "create"}))
        return QStringLiteral("VPN 启动失败，请关闭其他 VPN 软件后重试");
    if (containsAny(lower, {"yaml", "unmarshal", "parse"}))
        return QStringLiteral("订阅解析失败，请刷新订阅或联系客服");
    if (lower.contains(QLatin1String("proxy")) && lower.contains(QLatin1String("not found")))
        return QStringLiteral("节点不存在，请刷新订阅");
    if (containsAny(lower, {"status code", "bad response"}))
        return statusMessage(detail);
    if (lower.contains(QLatin1String("cancel")))
        return QStringLiteral("请求已取消");
    return QStringLiteral("出错：") + detail;
}

QString zhError(const std::exception& error) {
    return zhError(errorText(error));
}

QString zhError(std::exception_ptr error) {
    return zhError(errorText(error));
}

} // namespace velyn
