/*
 * Makes up connection records from an index and an answer number and appends them to a larger JSON
 * text. Records with fixed traffic are built once and then copied. One in ten is rebuilt for each
 * answer, its counters growing with the answer number.
 */
#include "made_up_connections.h"

#include <QDateTime>

namespace fakecore {

// Dumping adds the quotes that are cut off again: {"a":1} becomes {\"a\":1}.
std::string escapedInString(const std::string& text) {
    std::string quoted = Json(text).dump();
    return quoted.substr(1, quoted.size() - 2);
}

Json MadeUpConnections::entry(int index, int answer) const {
    // For answer 3, index 10 has an upload of 1024 * (10 + 3) = 13312; index 11 stays at 1024 * 11
    // = 11264.
    const int moved = moves(index) ? answer : 0;
    Json metadata{{"network", "tcp"},
                  {"type", "HTTP"},
                  {"sourceIP", "127.0.0.1"},
                  {"sourcePort", std::to_string(50000 + index % 10000)},
                  {"destinationIP", "93.184.216.34"},
                  {"destinationPort", "443"},
                  {"host", "host-" + std::to_string(index) + ".example.com"},
                  {"dnsMode", "normal"},
                  {"uid", 501},
                  {"process", "Browser"},
                  {"processPath", "/Applications/Browser.app/Contents/MacOS/Browser"},
                  {"specialProxy", ""},
                  {"specialRules", ""},
                  {"remoteDestination", "93.184.216.34"},
                  {"sourceGeoIP", Json::array()},
                  {"destinationGeoIP", Json::array({"US"})},
                  {"destinationIPASN", "AS15133"},
                  {"sourceIPASN", ""}};
    return Json{{"id", "00000000-0000-4000-8000-" + std::to_string(100000000000LL + index)},
                {"metadata", metadata},
                {"upload", 1024 * (index % 97 + moved)},
                {"download", 4096 * (index % 89 + moved)},
                {"start", m_start},
                {"chains", Json::array({"HK 01", "Proxy"})},
                {"rule", "DomainSuffix"},
                {"rulePayload", "example.com"}};
}

void MadeUpConnections::appendEscaped(std::string& out, int count, int answer, bool afterOthers) {
    // Set before any record is cached, since the cached text contains it.
    if (m_start.empty())
        m_start = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    // The cache only grows; a smaller count uses its beginning. Empty entries keep positions equal
    // to indexes.
    for (int index = static_cast<int>(m_steady.size()); index < count; ++index)
        m_steady.push_back(moves(index) ? std::string() : escapedInString(entry(index, 0).dump()));
    std::size_t size = out.size();
    for (int index = 0; index < count; ++index)
        size += 1 + m_steady[static_cast<std::size_t>(index)].size();
    // Moving records were counted as a comma alone. With nine of ten counted, an extra eighth
    // gives about 10.1 records' room for ten.
    out.reserve(size + size / 8);
    for (int index = 0; index < count; ++index) {
        if (index > 0 || afterOthers)
            out += ',';
        if (moves(index))
            out += escapedInString(entry(index, answer).dump());
        else
            out += m_steady[static_cast<std::size_t>(index)];
    }
}

} // namespace fakecore
