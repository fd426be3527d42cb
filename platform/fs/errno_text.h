#pragma once
// The system's description of an errno value.

#include <string>

namespace ostrel::fs {

// The text strerror gives for the value, read in a thread-safe way; "" when there is none.
std::string errnoText(int err);

}  // namespace ostrel::fs
