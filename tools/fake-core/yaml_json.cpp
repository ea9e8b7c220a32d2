#include "yaml_json.h"

#include <yaml.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace fakecore {

namespace {

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view withoutSign(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    return text;
}

// -?(0|[1-9][0-9]*): an integer in the form it would be written back in. The core schema also reads
// `+7`, `007`, `0o17` and `0x1F` as integers, but a subscription that writes `short-id: 00112233` or
// `password: 0x1F` means the text: a real core hands a string field the scalar as written, and a value
// the program writes back must read as its source did. Such scalars therefore stay texts.
bool isCanonicalInteger(std::string_view text) {
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    return allDigits(text) && (text.size() == 1 || text.front() != '0');
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)? with a point or an exponent: a run of digits alone
// is an integer or, with leading zeros, a text (above).
bool isReal(std::string_view text) {
    std::string_view rest = withoutSign(text);
    if (rest.find_first_of(".eE") == std::string_view::npos)
        return false;
    const std::size_t exponentAt = rest.find_first_of("eE");
    if (exponentAt != std::string_view::npos) {
        if (!allDigits(withoutSign(rest.substr(exponentAt + 1))))
            return false;
        rest = rest.substr(0, exponentAt);
    }
    const std::size_t pointAt = rest.find('.');
    if (pointAt == std::string_view::npos)
        return allDigits(rest);
    const std::string_view whole = rest.substr(0, pointAt);
    const std::string_view fraction = rest.substr(pointAt + 1);
    if (whole.empty())
        return allDigits(fraction);
    return allDigits(whole) && (fraction.empty() || allDigits(fraction));
}

bool isNull(std::string_view text) {
    return text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL";
}

std::optional<long long> integerOf(const std::string& text) {
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used, 10);
        if (used == text.size())
            return value;
    } catch (const std::logic_error&) {
    }
    return std::nullopt;
}

std::optional<double> realOf(const std::string& text) {
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        if (used == text.size())
            return value;
    } catch (const std::logic_error&) {
    }
    return std::nullopt;
}

// A plain scalar under the core schema, with the texts kept as written (see isCanonicalInteger). An
// integer past 64 bits and the reals JSON cannot hold (.inf, .nan) stay texts too.
Json plainScalar(const std::string& text) {
    if (isNull(text))
        return nullptr;
    if (text == "true" || text == "True" || text == "TRUE")
        return true;
    if (text == "false" || text == "False" || text == "FALSE")
        return false;
    if (isCanonicalInteger(text)) {
        if (const auto value = integerOf(text))
            return *value;
        return text;
    }
    if (isReal(text)) {
        if (const auto value = realOf(text); value && std::isfinite(*value))
            return *value;
    }
    return text;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

constexpr std::string_view kTagPrefix = "tag:yaml.org,2002:";

std::string tagOf(const yaml_event_t& event) {
    const char* tag = reinterpret_cast<const char*>(event.data.scalar.tag);
    return tag ? std::string(tag) : std::string();
}

std::string lineOf(const yaml_event_t& event) {
    return "yaml: line " + std::to_string(event.start_mark.line + 1) + ": ";
}

// A scalar with an explicit tag is what its tag says, or the reading fails as a core's does.
Json taggedScalar(const yaml_event_t& event, const std::string& tag, const std::string& text) {
    const std::string kind = tag.substr(kTagPrefix.size());
    auto refuse = [&]() -> Json {
        throw std::runtime_error(lineOf(event) + "cannot decode !!" + kind + " `" + text + "`");
    };
    if (kind == "str")
        return text;
    if (kind == "null")
        return isNull(text) ? Json(nullptr) : refuse();
    if (kind == "bool") {
        if (const auto flag = yamlFlag(text))
            return *flag;
        return refuse();
    }
    if (kind == "int") {
        const std::string_view digits = withoutSign(text);
        if (!allDigits(digits))
            return refuse();
        const auto value = integerOf(text);
        return value ? Json(*value) : refuse();
    }
    if (kind == "float") {
        const std::string_view rest = withoutSign(text);
        if (!allDigits(rest) && !isReal(text))
            return refuse();
        const auto value = realOf(text);
        return value && std::isfinite(*value) ? Json(*value) : refuse();
    }
    return text; // !!binary, !!timestamp and the like: the text as written
}

Json scalarToJson(const yaml_event_t& event) {
    const std::string text(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
    const std::string tag = tagOf(event);
    if (tag.rfind(kTagPrefix, 0) == 0)
        return taggedScalar(event, tag, text);
    // Quoted and block scalars, and those of the non-specific tag `!`, are texts whatever they look like.
    if (event.data.scalar.style != YAML_PLAIN_SCALAR_STYLE || !tag.empty())
        return text;
    return plainScalar(text);
}

// The merge key: a plain `<<` (a quoted one is an ordinary key) or one tagged !!merge.
bool isMergeKey(const yaml_event_t& event) {
    if (event.type != YAML_SCALAR_EVENT)
        return false;
    const std::string_view text(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
    const std::string tag = tagOf(event);
    if (tag == std::string(kTagPrefix) + "merge")
        return true;
    return text == "<<" && tag.empty() && event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
}

} // namespace

std::optional<bool> yamlFlag(std::string_view text) {
    const std::string word = lowered(std::string(text));
    if (word == "true" || word == "yes" || word == "y" || word == "on")
        return true;
    if (word == "false" || word == "no" || word == "n" || word == "off")
        return false;
    return std::nullopt;
}

namespace {

struct Parser {
    yaml_parser_t parser;
    Parser() {
        if (!yaml_parser_initialize(&parser))
            throw std::runtime_error("yaml: out of memory");
    }
    ~Parser() { yaml_parser_delete(&parser); }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;
};

struct Event {
    yaml_event_t event{};
    bool filled = false;
    ~Event() {
        if (filled)
            yaml_event_delete(&event);
    }
};

// Builds the tree from the parser's events: one node per call, anchors remembered for their aliases.
//
// An alias copies its anchor's whole tree, so a few lines of anchors that each repeat the one before nine
// times stand for a tree of billions of nodes. What the aliases repeat is therefore weighed before it is
// copied: every node produced counts its fixed size and its text, an anchor remembers the weight of its
// tree, and an alias whose copy would take the repeated weight past the budget ends the reading with an
// error at once, before the copy and before any event after it is read.
class TreeBuilder {
public:
    TreeBuilder(yaml_parser_t& parser, std::size_t aliasBudget)
        : m_parser(parser)
        , m_aliasBudget(aliasBudget) {}

    // The first document, or null for an empty stream.
    Json document() {
        Event start;
        next(start); // stream start
        Event documentStart;
        next(documentStart);
        if (documentStart.event.type != YAML_DOCUMENT_START_EVENT)
            return nullptr;
        Event root;
        next(root);
        return node(root);
    }

private:
    void next(Event& into) {
        if (!yaml_parser_parse(&m_parser, &into.event))
            throw std::runtime_error(failure());
        into.filled = true;
    }

    std::string failure() const {
        std::string message = "yaml: line " + std::to_string(m_parser.problem_mark.line + 1) + ": ";
        message += m_parser.problem ? m_parser.problem : "unknown problem";
        if (m_parser.context)
            message += std::string(" ") + m_parser.context;
        return message;
    }

    static const char* anchorOf(const yaml_event_t& event) {
        switch (event.type) {
        case YAML_SCALAR_EVENT:
            return reinterpret_cast<const char*>(event.data.scalar.anchor);
        case YAML_SEQUENCE_START_EVENT:
            return reinterpret_cast<const char*>(event.data.sequence_start.anchor);
        case YAML_MAPPING_START_EVENT:
            return reinterpret_cast<const char*>(event.data.mapping_start.anchor);
        default:
            return nullptr;
        }
    }

    Json node(const Event& first) {
        const std::size_t producedBefore = m_produced;
        Json value = build(first);
        if (const char* anchor = anchorOf(first.event))
            m_anchors[anchor] = Anchored{value, m_produced - producedBefore};
        return value;
    }

    // The weight of an alias's copy is added before it is made.
    const Json& repeat(const yaml_event_t& alias) {
        const std::string anchor(reinterpret_cast<const char*>(alias.data.alias.anchor));
        const auto found = m_anchors.find(anchor);
        if (found == m_anchors.end())
            throw std::runtime_error("yaml: unknown anchor '" + anchor + "' referenced");
        m_repeated += found->second.weight;
        if (m_repeated > m_aliasBudget)
            throw std::runtime_error("yaml: line " + std::to_string(alias.start_mark.line + 1) +
                                     ": excessive aliasing: the copies of anchors pass the limit of " +
                                     std::to_string(m_aliasBudget) + " bytes");
        m_produced += found->second.weight;
        return found->second.value;
    }

    Json build(const Event& first) {
        switch (first.event.type) {
        case YAML_SCALAR_EVENT:
            m_produced += kNodeWeight + first.event.data.scalar.length;
            return scalarToJson(first.event);
        case YAML_ALIAS_EVENT:
            return repeat(first.event);
        case YAML_SEQUENCE_START_EVENT: {
            m_produced += kNodeWeight;
            Json array = Json::array();
            for (;;) {
                Event item;
                next(item);
                if (item.event.type == YAML_SEQUENCE_END_EVENT)
                    return array;
                array.push_back(node(item));
            }
        }
        case YAML_MAPPING_START_EVENT: {
            // The entries are gathered first and the map is then made at its full size: a map that grows
            // copies every value it holds each time it does (its keys cannot be moved).
            m_produced += kNodeWeight;
            std::vector<Entry> entries;
            for (;;) {
                Event key;
                next(key);
                if (key.event.type == YAML_MAPPING_END_EVENT)
                    return mapping(std::move(entries));
                const bool merge = isMergeKey(key.event);
                const Json keyValue = node(key);
                if (keyValue.is_object() || keyValue.is_array())
                    throw std::runtime_error(lineOf(key.event) + "a mapping key must be a scalar");
                Event item;
                next(item);
                Json value = node(item);
                if (merge) {
                    entries.push_back({{}, mergeSources(item.event, std::move(value)), true});
                    continue;
                }
                entries.push_back({keyValue.is_string() ? keyValue.get<std::string>() : keyText(key.event, keyValue),
                                   std::move(value), false});
            }
        }
        default:
            throw std::runtime_error("yaml: unexpected event in the document");
        }
    }

    struct Entry {
        std::string key;
        Json value; // for a merge: the list of the mappings it brings in
        bool merge = false;
    };

    // What a merge key brings in: one mapping, or a list of mappings.
    static Json mergeSources(const yaml_event_t& at, Json value) {
        auto refuse = [&] {
            throw std::runtime_error(lineOf(at) + "map merge requires map or sequence of maps as the value");
        };
        if (value.is_object())
            return Json::array({std::move(value)});
        if (!value.is_array())
            refuse();
        for (const Json& source : value)
            if (!source.is_object())
                refuse();
        return value;
    }

    // A repeated key keeps its first place and takes the later value. A merge brings in the keys the
    // mapping does not write itself, at the merge's place; of a list of merges the earlier one wins.
    static Json mapping(std::vector<Entry> entries) {
        std::unordered_set<std::string> written;
        for (const Entry& entry : entries)
            if (!entry.merge)
                written.insert(entry.key);
        Json object = Json::object();
        object.get_ref<Json::object_t&>().reserve(entries.size());
        for (Entry& entry : entries) {
            if (!entry.merge) {
                object[entry.key] = std::move(entry.value);
                continue;
            }
            for (Json& source : entry.value)
                for (auto& [key, value] : source.items())
                    if (!written.contains(key) && !object.contains(key))
                        object[key] = std::move(value);
        }
        return object;
    }

    // A plain key that reads as a number, boolean or null is still named by its written text.
    static std::string keyText(const yaml_event_t& event, const Json& value) {
        if (event.type == YAML_SCALAR_EVENT)
            return std::string(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
        return value.dump();
    }

    struct Anchored {
        Json value;
        std::size_t weight = 0; // of the tree as produced, its own aliases' copies included
    };

    // What a node weighs besides its text: about the size of a value in the tree.
    static constexpr std::size_t kNodeWeight = sizeof(Json);

    yaml_parser_t& m_parser;
    const std::size_t m_aliasBudget;
    std::unordered_map<std::string, Anchored> m_anchors;
    std::size_t m_produced = 0; // the weight of every node made so far, copies included
    std::size_t m_repeated = 0; // the part of it that aliases copied
};

} // namespace

std::size_t aliasBudgetFor(std::size_t documentSize) {
    constexpr std::size_t floor = 4u << 20;
    constexpr std::size_t perByte = 16;
    return std::max(floor, documentSize * perByte);
}

Json parseYaml(const std::string& text) {
    return parseYaml(text, aliasBudgetFor(text.size()));
}

Json parseYaml(const std::string& text, std::size_t aliasBudget) {
    Parser parser;
    yaml_parser_set_input_string(&parser.parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return TreeBuilder(parser.parser, aliasBudget).document();
}

Json loadYamlFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("open " + path + ": no such file or directory");
    std::ostringstream content;
    content << file.rdbuf();
    return parseYaml(content.str());
}

} // namespace fakecore
