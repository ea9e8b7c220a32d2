/*
 * Runs a fresh PlainReader over the text for each call.
 */
#include "common/json_plain_reader.h"

namespace velyn::detail {

bool readPlainJson(std::string_view text, Json& out) {
    return PlainReader(text).read(out);
}

} // namespace velyn::detail
