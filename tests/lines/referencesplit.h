#pragma once

#include <algorithm>
#include <string>
#include <vector>

// The reader's rules, written as plainly as possible: data ends at the first
// 0x1A, CRs vanish, LF ends a line, and a last line needs at least one byte.
inline std::vector<std::string> referenceSplit(const std::string &bytes)
{
    const std::string data = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < data.size()) {
        const std::size_t lf = data.find('\n', start);
        std::string line = data.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        std::erase(line, '\r');
        lines.push_back(line);
        if (lf == std::string::npos)
            break;
        start = lf + 1;
    }
    return lines;
}
