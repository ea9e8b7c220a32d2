#pragma once

#include <string>
#include <string_view>

namespace velyn {

// Appends `utf8` (well-formed UTF-8) as a JSON string literal, exactly as `dumpJsonUtf8` writes a string
// value, without making one: for command lines written thousands of times in a row.
void appendJsonString(std::string& out, std::string_view utf8);

} // namespace velyn
