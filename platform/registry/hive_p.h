#pragma once
// Internals of the hive, open to its tests: the record of a value in the file, the shape checks
// and the texts of the report about a file that is not a hive.
//
// A value is stored as {"kind": K, ...} with K one of "string", "expandable-string", "binary",
// "number", "number-big-endian". A string kind whose bytes are UTF-8 text with one final NUL
// is written as "text" (the text without its NUL); a number kind of four bytes as "number"
// (the 32-bit number); anything else as "hex" (every byte). A record this program cannot
// read is a value of the kind Other and stays in the file as it is.

#include "platform/registry/hive.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace ostrel::registry::detail {

Value decodeValue(const nlohmann::ordered_json& record);
nlohmann::ordered_json encodeValue(const Value& value);

// Whether a parsed document has the shape of a hive: an object whose "keys", when present, is
// an object of objects.
bool isHiveDocument(const nlohmann::ordered_json& doc);

// How deeply arrays and objects nest in a JSON text (0 for a scalar).
int nestingDepth(std::string_view bytes);

// The warning shown once for a file that is not a hive: kept aside as aside, or left in place.
std::string keptAsideMessage(const std::string& path, const std::string& aside);
std::string notKeptAsideMessage(const std::string& path);

}  // namespace ostrel::registry::detail
