// What --schedule prints, as the tests of its answers and of its warnings expect it.
#pragma once

#include <map>
#include <string>

namespace zentor::e2e {

// What --schedule lists: for each hour what `hours` gives for it, or `otherHours`.
std::string scheduleListing(const std::map<int, std::string>& hours, const std::string& otherHours = "no entry");

}  // namespace zentor::e2e
