// Variant: the tagged value that fields, parameters and packets carry.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/rtl/DateTime.h"

enum class TVarType : uint8_t {
  varEmpty, varNull, varSmallint, varInteger, varSingle, varDouble, varCurrency, varDate,
  varBoolean, varShortInt, varByte, varWord, varLongWord, varInt64, varString
};

// Currency: a fixed-point amount with four decimals, kept as value * 10000.
struct Currency {
  int64_t Scaled = 0;
  static Currency FromDouble(double value);
  double ToDouble() const { return static_cast<double>(Scaled) / 10000.0; }
  bool operator==(const Currency&) const = default;
};

class Variant {
 public:
  Variant() = default;  // varEmpty
  static Variant Null();
  Variant(bool v);
  Variant(int8_t v);
  Variant(uint8_t v);
  Variant(int16_t v);
  Variant(uint16_t v);
  Variant(int32_t v);
  Variant(uint32_t v);
  Variant(int64_t v);
  Variant(float v);
  Variant(double v);
  Variant(Currency v);
  Variant(std::string v);
  Variant(const char* v);
  static Variant FromDate(TDateTime v);

  TVarType VarType() const { return FType; }
  bool IsNull() const { return FType == TVarType::varNull; }
  bool IsEmpty() const { return FType == TVarType::varEmpty; }
  // Null/Empty read as 0, "" or false. A text that is no number raises
  // EConvertError. The integer readings take a real (or a decimal text) to
  // the nearest integer, halves to the even neighbour, and raise
  // EConvertError for a value beyond their range instead of wrapping it.
  std::string AsString() const;
  int64_t AsInt64() const;
  int32_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TDateTime AsDateTime() const;
  bool operator==(const Variant& other) const;

 private:
  TVarType FType = TVarType::varEmpty;
  std::variant<std::monostate, int64_t, uint64_t, double, Currency, bool, std::string> FValue;
};
