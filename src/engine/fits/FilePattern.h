#pragma once

#include <string>
#include <vector>

namespace engine {

/// True when name matches the wildcard pattern (`*` any run of characters, `?` one
/// character), letters compared without regard to case.
bool wildcardMatch(const std::string &pattern, const std::string &name);

/// The regular files of a folder + wildcard pattern ("/data/night/*.fit"), full paths sorted
/// by file name. Raises 53 naming the folder when it does not exist, err::NoMatchingFiles
/// naming the pattern when nothing matches.
std::vector<std::string> filesMatching(const std::string &pattern);

} // namespace engine
