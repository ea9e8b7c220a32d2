#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace fakecore {

using Json = nlohmann::ordered_json;

// Reads a YAML document into JSON with the keys in their written order. Plain scalars become null,
// booleans, integers or reals where YAML 1.2 says so; quoted ones stay texts. Throws std::runtime_error
// with the parser's message.
Json loadYamlFile(const std::string& path);
Json parseYaml(const std::string& text);

} // namespace fakecore
