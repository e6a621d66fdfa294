/*
 * Builds tagged values and reads them back as text, numbers, booleans or dates. FType names the
 * kind while FValue holds one of a few wide storage forms, so signed integers share int64_t, and
 * floats, doubles and dates share double. The readings switch on FValue.index(), whose numbers
 * follow the order of the alternatives in the std::variant declaration, so the two must change
 * together.
 */
#include "platform/rtl/Variant.h"

#include <cmath>

#include "platform/rtl/SysUtils.h"

namespace {

// The nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives
// 4); a value beyond the 64-bit range is no integer.
int64_t RoundedToEven(double value) {
  // On a tie std::remainder measures from the even neighbour: for 2.5 it gives 0.5, which leaves
  // 2, and for 3.5 it gives -0.5, which leaves 4. An infinite value turns into NaN here and is
  // caught by the range test.
  const double rounded = value - std::remainder(value, 1.0);
  // 2^63 is the first double past the range; NaN fails both comparisons.
  if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) {
    throw EConvertError(FloatToStr(value) + " is out of the 64-bit integer range");
  }
  return static_cast<int64_t>(rounded);
}

}  // namespace

Currency Currency::FromDouble(double value) {
  // llround takes halves away from zero, unlike RoundedToEven. 1.23456 is scaled to 12345.6 and
  // kept as 12346, which reads back as 1.2346.
  return Currency{static_cast<int64_t>(std::llround(value * 10000.0))};
}

Variant Variant::Null() {
  // FValue stays at its monostate, so Null and Empty differ in the tag alone and both take the
  // default branch of the readings.
  Variant v;
  v.FType = TVarType::varNull;
  return v;
}

Variant::Variant(bool v) : FType(TVarType::varBoolean), FValue(v) {}
Variant::Variant(int8_t v) : FType(TVarType::varShortInt), FValue(int64_t{v}) {}
Variant::Variant(uint8_t v) : FType(TVarType::varByte), FValue(uint64_t{v}) {}
Variant::Variant(int16_t v) : FType(TVarType::varSmallint), FValue(int64_t{v}) {}
Variant::Variant(uint16_t v) : FType(TVarType::varWord), FValue(uint64_t{v}) {}
Variant::Variant(int32_t v) : FType(TVarType::varInteger), FValue(int64_t{v}) {}
Variant::Variant(uint32_t v) : FType(TVarType::varLongWord), FValue(uint64_t{v}) {}
Variant::Variant(int64_t v) : FType(TVarType::varInt64), FValue(v) {}
Variant::Variant(float v) : FType(TVarType::varSingle), FValue(double{v}) {}
Variant::Variant(double v) : FType(TVarType::varDouble), FValue(v) {}
Variant::Variant(Currency v) : FType(TVarType::varCurrency), FValue(v) {}
Variant::Variant(std::string v) : FType(TVarType::varString), FValue(std::move(v)) {}
// Without this overload a text literal would convert to bool rather than to std::string. A null
// pointer becomes an empty text.
Variant::Variant(const char* v) : Variant(std::string(v ? v : "")) {}

Variant Variant::FromDate(TDateTime v) {
  Variant r(v);
  // The tag is what makes AsString write a date instead of a plain number.
  r.FType = TVarType::varDate;
  return r;
}

std::string Variant::AsString() const {
  switch (FValue.index()) {
    case 1: return IntToStr(std::get<int64_t>(FValue));
    case 2: return std::to_string(std::get<uint64_t>(FValue));
    case 3:
      if (FType == TVarType::varDate) return DateTimeToStr(std::get<double>(FValue));
      return FloatToStr(std::get<double>(FValue));
    case 4: return FloatToStr(std::get<Currency>(FValue).ToDouble());
    case 5: return std::get<bool>(FValue) ? "True" : "False";
    case 6: return std::get<std::string>(FValue);
    default: return "";
  }
}

int64_t Variant::AsInt64() const {
  switch (FValue.index()) {
    case 1: return std::get<int64_t>(FValue);
    // Fits without loss, because the unsigned constructors take at most 32 bits.
    case 2: return static_cast<int64_t>(std::get<uint64_t>(FValue));
    case 3: return RoundedToEven(std::get<double>(FValue));
    case 4: return RoundedToEven(std::get<Currency>(FValue).ToDouble());
    case 5: return std::get<bool>(FValue) ? -1 : 0;
    case 6: {
      const std::string& s = std::get<std::string>(FValue);
      int64_t i = 0;
      // Whole numbers are tried first because a double is not exact for every integer above 2^53.
      // "2.5" fails here and reaches 2 through StrToFloat.
      if (TryStrToInt64(s, i)) return i;
      return RoundedToEven(StrToFloat(s));
    }
    default: return 0;
  }
}

int32_t Variant::AsInteger() const {
  const int64_t value = AsInt64();
  if (value < INT32_MIN || value > INT32_MAX) {
    throw EConvertError(IntToStr(value) + " is out of the 32-bit integer range");
  }
  return static_cast<int32_t>(value);
}

double Variant::AsFloat() const {
  switch (FValue.index()) {
    case 1: return static_cast<double>(std::get<int64_t>(FValue));
    case 2: return static_cast<double>(std::get<uint64_t>(FValue));
    case 3: return std::get<double>(FValue);
    case 4: return std::get<Currency>(FValue).ToDouble();
    case 5: return std::get<bool>(FValue) ? -1.0 : 0.0;
    case 6: return StrToFloat(std::get<std::string>(FValue));
    default: return 0.0;
  }
}

bool Variant::AsBoolean() const {
  if (FValue.index() == 6) {
    const std::string& s = std::get<std::string>(FValue);
    if (SameText(s, "True")) return true;
    if (SameText(s, "False")) return false;
  }
  return AsFloat() != 0.0;
}

TDateTime Variant::AsDateTime() const { return AsFloat(); }

bool Variant::operator==(const Variant& other) const {
  // The tag counts too: an int32_t 1 and an int64_t 1 are unequal although both are stored as
  // int64_t 1.
  return FType == other.FType && FValue == other.FValue;
}
