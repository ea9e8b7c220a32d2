#include "yaml_json.h"

#include <yaml-cpp/yaml.h>

#include <regex>
#include <stdexcept>

namespace fakecore {

namespace {

Json scalarToJson(const YAML::Node& node) {
    const std::string& text = node.Scalar();
    // A quoted scalar carries the non-specific tag "!": it is a text whatever it looks like.
    if (node.Tag() == "!")
        return text;
    static const std::regex integer(R"([-+]?(0|[1-9][0-9]*))");
    static const std::regex real(R"([-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?)");
    if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL")
        return nullptr;
    if (text == "true" || text == "True" || text == "TRUE")
        return true;
    if (text == "false" || text == "False" || text == "FALSE")
        return false;
    if (std::regex_match(text, integer)) {
        try {
            return std::stoll(text);
        } catch (const std::out_of_range&) {
            return text;
        }
    }
    if (std::regex_match(text, real))
        return std::stod(text);
    return text;
}

Json toJson(const YAML::Node& node) {
    switch (node.Type()) {
    case YAML::NodeType::Null:
    case YAML::NodeType::Undefined:
        return nullptr;
    case YAML::NodeType::Scalar:
        return scalarToJson(node);
    case YAML::NodeType::Sequence: {
        Json array = Json::array();
        for (const auto& item : node)
            array.push_back(toJson(item));
        return array;
    }
    case YAML::NodeType::Map: {
        Json object = Json::object();
        for (const auto& entry : node)
            object[entry.first.as<std::string>()] = toJson(entry.second);
        return object;
    }
    }
    return nullptr;
}

} // namespace

Json parseYaml(const std::string& text) {
    try {
        return toJson(YAML::Load(text));
    } catch (const YAML::Exception& error) {
        throw std::runtime_error(error.what());
    }
}

Json loadYamlFile(const std::string& path) {
    try {
        return toJson(YAML::LoadFile(path));
    } catch (const YAML::BadFile&) {
        throw std::runtime_error("open " + path + ": no such file or directory");
    } catch (const YAML::Exception& error) {
        throw std::runtime_error(error.what());
    }
}

} // namespace fakecore
