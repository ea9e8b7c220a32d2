#pragma once

#include "common/json.h"

#include <string_view>

namespace velyn::detail {

// Reads a JSON text into `out` exactly as the library's parser would, but several times faster: the core's
// long replies (a connection list every second, the parsed profile, a latency test's thousands of answers)
// are read on every poll, and the library's reader handles them a character at a time. It covers the texts
// the program meets every day; false, with `out` left unspecified, for anything it leaves to the library:
// malformed text, a byte order mark, unusual escapes (lone surrogates), numbers that are not short whole
// numbers when the library refuses them, and nesting beyond kMaxJsonDepth. The caller then parses the text
// there, so that errors are the library's own.
bool readPlainJson(std::string_view text, Json& out);

} // namespace velyn::detail
