#pragma once

#include <QString>

namespace velyn {

// The text as one single-quoted shell word: every single quote inside is written as a closed quote, an
// escaped quote and a reopened quote, so the shell expands nothing in it ("$", backquotes, blanks).
QString quoteShellWord(const QString& text);

// The text as a double-quoted string literal of the macOS script language: each backslash and each
// double quote is preceded by a backslash.
QString appleScriptStringLiteral(const QString& text);

// The script that has the system ask for an administrator and then makes root the owner and admin the
// group of the file, with the set-user-ID bit and access for owner and group only.
QString authorizeCoreScript(const QString& corePath);

} // namespace velyn
