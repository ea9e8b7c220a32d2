#pragma once

#include "yaml_json.h"

#include <string>
#include <vector>

namespace fakecore {

// The stand-in's made-up connections, written into a "getConnections" answer. Each keeps the start of the
// first answer that lists it, and every tenth one's traffic grows from one answer to the next.
//
// A real core keeps its connections' records and writes twenty thousand of them out in a few tens of
// milliseconds; building each as a document and writing it out twice (the list, then the answer's string)
// took the stand-in most of a second, which a benchmark of the program then counted as the program's
// wait. So the text of a connection whose traffic stays, already escaped for the answer's string, is kept
// from one answer to the next, and only the moving tenth is written again.
class MadeUpConnections {
public:
    // The record of connection `index` in the `answer`-th listing (counted from 0).
    Json entry(int index, int answer) const;
    // Appends the first `count` connections of the `answer`-th listing to `out`, as they stand in the
    // escaped text of the answer's string, after a comma when `out` lists others before them. Fixes their
    // start at the first call.
    void appendEscaped(std::string& out, int count, int answer, bool afterOthers);

private:
    static bool moves(int index) { return index % 10 == 0; }

    std::string m_start; // when the made-up connections opened: at their first listing
    // The escaped text of each connection that does not move, by index; empty for those that do.
    std::vector<std::string> m_steady;
};

// `text` as it stands inside a JSON string, without the quotes around it.
std::string escapedInString(const std::string& text);

} // namespace fakecore
