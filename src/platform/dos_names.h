// DOS file names for hosts that are not DOS: which names are 8.3 names, and pattern matching.
#pragma once

namespace zentor {

// An upper-case name of at most eight characters, optionally a dot and at most three more,
// none of them a character DOS forbids in a name.
bool isDosName(const char* name);

// DOS matching: the name and pattern in their 11-character directory form, where ? matches any
// character (a blank too) and * fills the rest of its field with ?.
bool matchesDosPattern(const char* name, const char* pattern);

// True when the name holds * or ?.
bool isDosPattern(const char* name);

}  // namespace zentor
