/*
 * Lists the regular files of one folder whose names match a wildcard, for a combine pattern.
 * filesMatching splits the pattern into a folder and a name pattern, tests each entry's file name
 * with wildcardMatch, and returns full paths sorted by file name.
 */
#include "engine/fits/FilePattern.h"

#include "engine/core/ErrorNumbers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace engine {
namespace fs = std::filesystem;

bool wildcardMatch(const std::string &pattern, const std::string &name) {
    const auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    // Greedy with backtracking to the last star: linear for the usual patterns.
    std::size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], name[n])))) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Remember the star and where in the name it began; it first matches nothing.
            star = p++;
            resume = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "a*" matches "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<std::string> filesMatching(const std::string &pattern) {
    const fs::path whole(pattern);
    // A bare "*.fit" searches the current folder.
    const fs::path folder = whole.has_parent_path() ? whole.parent_path() : fs::path(".");
    const std::string namePattern = whole.filename().string();
    std::error_code error;
    if (!fs::is_directory(folder, error))
        throw standardError(err::FileNotFound, "the folder " + folder.string() + " of the combine pattern " + pattern +
                                                   " does not exist");
    std::vector<fs::path> matches;
    // With an error code, an unreadable folder yields no entries and ends in NoMatchingFiles.
    for (const auto &entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && wildcardMatch(namePattern, name))
            matches.push_back(entry.path());
    }
    if (matches.empty())
        throw AutomationError(err::NoMatchingFiles, "No files match the combine pattern " + pattern);
    // Sorted by file name alone, which compares case as matching does not.
    std::sort(matches.begin(), matches.end(),
              [](const fs::path &a, const fs::path &b) { return a.filename() < b.filename(); });
    std::vector<std::string> paths;
    for (const fs::path &path : matches)
        paths.push_back(path.string());
    return paths;
}

} // namespace engine
