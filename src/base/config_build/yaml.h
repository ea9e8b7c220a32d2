#pragma once

#include "common/json.h"

#include <QCoroTask>
#include <QString>

#include <stdexcept>
#include <string>

namespace velyn {

// A value that YAML text cannot carry (a binary blob, a discarded JSON value).
class YamlEncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes a JSON value as the YAML text of the core's configuration file.
//
// The layout is fixed, not a general emitter's choice: two spaces per level, maps and lists in block
// style, every text value double-quoted (or a literal block when it spans lines), keys plain unless the
// core would read them back as something else. Maps keep their insertion order. The setup step relies on
// a top-level text being written as `key: "text"` (it rewrites `log-level: "error"` in the result).
//
// Records are written through their JSON writer before they are placed in the value.
class Yaml {
public:
    QString encode(const Json& value) const;

    // The same text as UTF-8 bytes, for writers that go straight to a file.
    std::string encodeUtf8(const Json& value) const;
};

// The process-wide encoder.
const Yaml& yaml();

// Encodes on a one-shot worker; `value` is the worker's own copy.
QCoro::Task<QString> encodeYamlTask(Json value);

} // namespace velyn
