#pragma once
// The data type of an element's value: the number stored under "DataType" on a schema node (and
// shown by the schema dump), which selects the check of the element's text.

#include <cstdint>

namespace ostrel {

enum class DataType : int32_t {
  None = 0,       // no data type given: the text is not checked
  Integer16 = 2,  // whole numbers (xs:short)
  Integer32 = 3,  // whole numbers (xs:int, xs:integer and the other bounded integer types)
  Float32 = 4,    // numbers with a fraction; checked as numbers, described as a string
  Float64 = 5,    // numbers with a fraction (xs:decimal, xs:float, xs:double, xs:long)
  Date = 7,       // dates (xs:date)
  String = 8,     // texts: the built-in string types and any type without a check of its own
  Boolean = 11,   // described as logical; not checked
  Byte = 17,      // whole numbers (xs:byte)
};

// The number stored for the data type.
constexpr int32_t dataTypeCode(DataType type) { return static_cast<int32_t>(type); }

// The data type of a stored number; a number without a name gives a type that is not checked.
constexpr DataType dataTypeOfCode(int32_t code) { return static_cast<DataType>(code); }

// Whether the text of the type is checked as a whole number.
constexpr bool isWholeNumberType(DataType type) {
  return type == DataType::Integer16 || type == DataType::Integer32 || type == DataType::Byte;
}

}  // namespace ostrel
