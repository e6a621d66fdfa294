#include "messaging/BizPacket.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/rtl/SysUtils.h"

TBizVariant TBizVariant::Null() {
  TBizVariant v;
  v.FValue = TNull{};
  return v;
}

std::string TBizVariant::AsString() const {
  switch (Kind()) {
    case TKind::Empty:
    case TKind::Null: return std::string();
    case TKind::Integer: return IntToStr(std::get<int64_t>(FValue));
    case TKind::Float: return FloatToStr(std::get<double>(FValue));
    case TKind::Currency: return FloatToStr(std::get<Currency>(FValue).ToDouble());
    case TKind::Text: return std::get<std::string>(FValue);
    case TKind::Bytes: {
      const auto& bytes = std::get<std::vector<uint8_t>>(FValue);
      return std::string(bytes.begin(), bytes.end());
    }
  }
  return std::string();
}

bool TBizVariant::TryAsDouble(double& Value) const {
  switch (Kind()) {
    case TKind::Integer: Value = static_cast<double>(std::get<int64_t>(FValue)); return true;
    case TKind::Float: Value = std::get<double>(FValue); return true;
    case TKind::Currency: Value = std::get<Currency>(FValue).ToDouble(); return true;
    case TKind::Text: return TryStrToFloat(std::get<std::string>(FValue), Value);
    default: return false;
  }
}

bool TBizVariant::TryAsInt64(int64_t& Value) const {
  if (Kind() == TKind::Integer) {
    Value = std::get<int64_t>(FValue);
    return true;
  }
  if (Kind() == TKind::Text && TryStrToInt64(std::get<std::string>(FValue), Value)) return true;
  double d = 0;
  if (!TryAsDouble(d)) return false;
  // Beyond this range the double has no exact 64-bit integer to round to.
  constexpr double kLimit = 9.2e18;
  if (!std::isfinite(d) || d > kLimit || d < -kLimit) return false;
  Value = std::llround(d);
  return true;
}
