#pragma once
// The parameter keys that the engine reads and writes on every node, interned once.

#include "engine/collection.h"

namespace ostrel::keys {

// Separates the patterns of one restriction in a "Patterns" entry: a character that no XML
// document holds, so no pattern of a schema does.
inline constexpr char kPatternSeparator = '\x01';

inline const KeyRecord* const Required = internKey("Required");
inline const KeyRecord* const Deleted = internKey("Deleted");
inline const KeyRecord* const Choice = internKey("Choice");
inline const KeyRecord* const ChoiceRequired = internKey("Choice_Required");
inline const KeyRecord* const SequenceElementInChoice = internKey("SequenceElementInChoice");
inline const KeyRecord* const ChoiceSequenceElementsCount =
    internKey("ChoiceSequenceElementsCount");
inline const KeyRecord* const DataType = internKey("DataType");
inline const KeyRecord* const MinLen = internKey("MinLen");
inline const KeyRecord* const MaxLen = internKey("MaxLen");
inline const KeyRecord* const Length = internKey("Length");
inline const KeyRecord* const LikeClauses = internKey("LikeClauses");
inline const KeyRecord* const InvalidSymbols = internKey("InvalidSymbols");
inline const KeyRecord* const NoLeadingSpaces = internKey("NoLeadingSpaces");
inline const KeyRecord* const NoTrailingSpaces = internKey("NoTrailingSpaces");
inline const KeyRecord* const NoInternalDupSpaces = internKey("NoInternalDupSpaces");
inline const KeyRecord* const MinInclusive = internKey("MinInclusive");
inline const KeyRecord* const MaxInclusive = internKey("MaxInclusive");
inline const KeyRecord* const MinExclusive = internKey("MinExclusive");
inline const KeyRecord* const MaxExclusive = internKey("MaxExclusive");
inline const KeyRecord* const TotalDigits = internKey("TotalDigits");
inline const KeyRecord* const FractDigits = internKey("FractDigits");
// What an exact decision needs beyond the described restrictions (schemas read with exact
// checks only): the built-in type at the end of the type's chain ("xs:dateTime", "" for none),
// its white-space handling ("preserve", "replace", "collapse"), the pattern facets of each
// restriction on the chain that has any (one entry per restriction, nearest first, its patterns
// separated by kPatternSeparator) and the enumeration of the nearest restriction that has one.
inline const KeyRecord* const BuiltInType = internKey("BuiltInType");
inline const KeyRecord* const WhiteSpace = internKey("WhiteSpace");
inline const KeyRecord* const Patterns = internKey("Patterns");
inline const KeyRecord* const Enumerations = internKey("Enumerations");
inline const KeyRecord* const TextValue = internKey("TextValue");
inline const KeyRecord* const CheckNodeResultBool = internKey("CheckNodeResult_Bool");
inline const KeyRecord* const CheckNodeResultStr = internKey("CheckNodeResult_Str");
inline const KeyRecord* const MaxOccurs = internKey("MaxOccurs");
inline const KeyRecord* const ChoiceMaxOccurs = internKey("Choice_MaxOccurs");
inline const KeyRecord* const ChoiceCount = internKey("ChoiceCount");
inline const KeyRecord* const Documentation = internKey("Documentation");
inline const KeyRecord* const XMLFile = internKey("XMLFile");
inline const KeyRecord* const CheckDocResultBool = internKey("CheckDocResult_Bool");

// The parameters of a schema file's mirror nodes: the attributes of the schema element as they
// are spelled in the file, and "Text" for its text.
namespace xsd {
inline const KeyRecord* const Name = internKey("name");
inline const KeyRecord* const Ref = internKey("ref");
inline const KeyRecord* const Type = internKey("type");
inline const KeyRecord* const Base = internKey("base");
inline const KeyRecord* const Use = internKey("use");
inline const KeyRecord* const MinOccurs = internKey("minOccurs");
// Differs from keys::MaxOccurs only in the case of its first letter; inside this namespace the
// unqualified name means this one.
inline const KeyRecord* const MaxOccurs = internKey("maxOccurs");
inline const KeyRecord* const Value = internKey("value");
inline const KeyRecord* const Text = internKey("Text");
}  // namespace xsd

}  // namespace ostrel::keys
