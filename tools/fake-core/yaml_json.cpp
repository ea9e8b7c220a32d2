#include "yaml_json.h"

#include <yaml.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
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

// [-+]?(0|[1-9][0-9]*)
bool isInteger(std::string_view text) {
    const std::string_view digits = withoutSign(text);
    return allDigits(digits) && (digits.size() == 1 || digits.front() != '0');
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
bool isReal(std::string_view text) {
    std::string_view rest = withoutSign(text);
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

Json scalarToJson(const yaml_event_t& event) {
    const std::string text(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
    // Quoted and block scalars are texts whatever they look like.
    if (event.data.scalar.style != YAML_PLAIN_SCALAR_STYLE)
        return text;
    if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL")
        return nullptr;
    if (text == "true" || text == "True" || text == "TRUE")
        return true;
    if (text == "false" || text == "False" || text == "FALSE")
        return false;
    if (isInteger(text)) {
        try {
            return std::stoll(text);
        } catch (const std::out_of_range&) {
            return text;
        }
    }
    if (isReal(text))
        return std::stod(text);
    return text;
}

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
class TreeBuilder {
public:
    explicit TreeBuilder(yaml_parser_t& parser) : m_parser(parser) {}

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
        Json value = build(first);
        if (const char* anchor = anchorOf(first.event))
            m_anchors[anchor] = value;
        return value;
    }

    Json build(const Event& first) {
        switch (first.event.type) {
        case YAML_SCALAR_EVENT:
            return scalarToJson(first.event);
        case YAML_ALIAS_EVENT: {
            const std::string anchor(reinterpret_cast<const char*>(first.event.data.alias.anchor));
            const auto found = m_anchors.find(anchor);
            if (found == m_anchors.end())
                throw std::runtime_error("yaml: unknown anchor '" + anchor + "' referenced");
            return found->second;
        }
        case YAML_SEQUENCE_START_EVENT: {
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
            std::vector<std::pair<std::string, Json>> entries;
            for (;;) {
                Event key;
                next(key);
                if (key.event.type == YAML_MAPPING_END_EVENT)
                    return mapping(std::move(entries));
                const Json keyValue = node(key);
                if (keyValue.is_object() || keyValue.is_array())
                    throw std::runtime_error("yaml: line " + std::to_string(key.event.start_mark.line + 1) +
                                             ": a mapping key must be a scalar");
                Event item;
                next(item);
                entries.emplace_back(keyValue.is_string() ? keyValue.get<std::string>() : keyText(key.event, keyValue),
                                     node(item));
            }
        }
        default:
            throw std::runtime_error("yaml: unexpected event in the document");
        }
    }

    // A repeated key keeps its first place and takes the later value.
    static Json mapping(std::vector<std::pair<std::string, Json>> entries) {
        Json object = Json::object();
        object.get_ref<Json::object_t&>().reserve(entries.size());
        for (auto& [key, value] : entries)
            object[key] = std::move(value);
        return object;
    }

    // A plain key that reads as a number, boolean or null is still named by its written text.
    static std::string keyText(const yaml_event_t& event, const Json& value) {
        if (event.type == YAML_SCALAR_EVENT)
            return std::string(reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length);
        return value.dump();
    }

    yaml_parser_t& m_parser;
    std::unordered_map<std::string, Json> m_anchors;
};

Json parse(yaml_parser_t& parser) {
    return TreeBuilder(parser).document();
}

} // namespace

Json parseYaml(const std::string& text) {
    Parser parser;
    yaml_parser_set_input_string(&parser.parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return parse(parser.parser);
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
