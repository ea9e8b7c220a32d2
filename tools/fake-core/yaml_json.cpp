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
