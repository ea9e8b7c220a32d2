#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace fakecore {

using Json = nlohmann::ordered_json;

// Reads a YAML document into JSON with the keys in their written order. Plain scalars become null,
// booleans, integers or reals where YAML 1.2 says so; quoted ones stay texts. Throws std::runtime_error
// with the parser's message, and with "excessive aliasing" in it as soon as the copies that aliases make
// would weigh more than the budget (a node weighs its text and a fixed size for itself).
Json loadYamlFile(const std::string& path);
Json parseYaml(const std::string& text);
Json parseYaml(const std::string& text, std::size_t aliasBudget);

// What aliases may repeat in a document of the size: sixteen times its size, and at least 4 MiB. A
// subscription's anchors (a list of nodes shared by its groups) repeat a few times what it writes; nested
// aliases that repeat one another exponentially pass any multiple of it within a few lines.
std::size_t aliasBudgetFor(std::size_t documentSize);

} // namespace fakecore
