#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace fakecore {

using Json = nlohmann::ordered_json;

// Reads a YAML document into JSON with the keys in their written order, as a core reads a profile. Plain
// scalars become null, booleans, 64-bit integers or reals where the YAML 1.2 core schema says so, except
// that nothing changes its written text on the way: `00112233`, `+7` or `0x1F` stay texts. Quoted scalars
// stay texts; explicit tags (!!str, !!int, !!float, !!bool, !!null) decide over the look. Merge keys
// (`<<: *base`, `<<: [*a, *b]`) bring in the keys a mapping does not write, the earlier merge winning.
// Throws std::runtime_error
// with the parser's message, and with "excessive aliasing" in it as soon as the copies that aliases make
// would weigh more than the budget (a node weighs its text and a fixed size for itself).
Json loadYamlFile(const std::string& path);
Json parseYaml(const std::string& text);
Json parseYaml(const std::string& text, std::size_t aliasBudget);

// What aliases may repeat in a document of the size: sixteen times its size, and at least 4 MiB. A
// subscription's anchors (a list of nodes shared by its groups) repeat a few times what it writes; nested
// aliases that repeat one another exponentially pass any multiple of it within a few lines.
std::size_t aliasBudgetFor(std::size_t documentSize);

// A boolean where one is expected: YAML 1.1's words too (yes/no, on/off, y/n, true/false in any case), as a
// core accepts them in a boolean field. Nothing for any other text.
std::optional<bool> yamlFlag(std::string_view text);

} // namespace fakecore
