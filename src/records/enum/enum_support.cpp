/*
 * Decides whether a JSON value equals an enumerator's stored form, and raises the errors with
 * which enumFromJson ends when no enumerator fits.
 */
#include "enum/enum_support.h"

#include <string>

namespace velyn::detail {

bool sameStoredValue(const Json& stored, const Json& json) {
    // Equality alone would convert between number kinds and let 0.0 pass for a stored 0.
    if (stored.is_number_integer() != json.is_number_integer())
        return false;
    if (!stored.is_number_integer() && stored.type() != json.type())
        return false;
    return stored == json;
}

void enumNotStored(std::string_view typeName, const Json& json, bool sameKind) {
    // With ResultType, 5 is an unknown name, while the text "0" is a wrong type.
    throw JsonReadError(sameKind ? JsonReadError::Kind::UnknownName : JsonReadError::Kind::WrongType, {},
                        std::string(typeName) + " from " + json.dump());
}

void enumNotAString(std::string_view typeName, const Json& json) {
    throw JsonReadError(JsonReadError::Kind::WrongType, {},
                        std::string(typeName) + " expects a string, got " + json.type_name());
}

void enumUnknownName(std::string_view typeName, const std::string& name) {
    throw JsonReadError(JsonReadError::Kind::UnknownName, {},
                        std::string(typeName) + " has no value \"" + name + "\"");
}

} // namespace velyn::detail
