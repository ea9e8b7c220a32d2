/*
 * Builds the authorisation script in two layers of quoting: the path is quoted for the shell
 * first, then the whole command for the script language, so each reader strips only its own layer.
 */
#include "desktop/shell_quote.h"

namespace velyn {

QString quoteShellWord(const QString& text) {
    QString quoted = text;
    // For example, it's comes out as 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString appleScriptStringLiteral(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString authorizeCoreScript(const QString& corePath) {
    const QString path = quoteShellWord(corePath);
    // 4750 rather than a bare "+sx": only root and the admin group may run the set-user-ID core.
    const QString command =
        QStringLiteral("chown root:admin ") + path + QStringLiteral("; chmod 4750 ") + path;
    // The shell quoting's own backslashes get doubled here, and the script language halves them
    // again before the shell runs.
    return QStringLiteral("do shell script ") + appleScriptStringLiteral(command) +
           QStringLiteral(" with administrator privileges");
}

} // namespace velyn
