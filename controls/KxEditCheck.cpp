// The validation of TCustomKxEdit: the common rules, then the kind's own.
#include <cmath>

#include "controls/KxCtrls.h"
#include "controls/KxValidation.h"
#include "controls/Kxutils.h"
#include "controls/uMsgBoxPublic.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace {

constexpr uint32_t kPromptFlags = MB_ICONINFORMATION | MB_TOPMOST;

// Only the exact value "1" switches a rule on; a failed read counts as off, so it cannot break a
// validation.
bool SwitchedOn(const char* name) {
  try {
    return GetEnvironmentVariable(name) == "1";
  } catch (...) {
    return false;
  }
}

// Limits 2 and 6 read "2~6"; equal limits, or a maximum of 0 for none, show the first number
// alone.
std::string LengthMessage(int minLength, int maxLength) {
  std::string message = "长度应该为" + IntToStr(minLength);
  if (maxLength > 0 && maxLength != minLength) message += "~" + IntToStr(maxLength);
  return message + "位!";
}

std::string Fixed(long double value, int decimals) {
  return Format("%.*f", decimals, static_cast<double>(value));
}

std::string Whole(long double value) { return FormatFloat("0", static_cast<double>(value)); }

}  // namespace

void TCustomKxEdit::Prompt(const std::string& message) const {
  ShowPromptBox((Caption + message).c_str(), "提示信息", kPromptFlags);
}

// ValidateValue calls CheckRules only if the text changed since the last check, so an unchanged
// text brings up no prompt again. A refused text is selected whole, ready to be typed over.
bool TCustomKxEdit::CheckInput() {
  const bool valid = ValidateValue(Validation(), TextChangedSinceCheck(), [this] { return CheckRules(); },
                                   [this] { ResetInput(); });
  if (valid)
    SetDisplayText(Text());
  else
    SelectAll();
  return valid;
}

// The rules ahead of OnValidate, in order; the first that fails prompts.
bool TCustomKxEdit::CheckRules() {
  bool valid = true;
  const std::string text = Text();
  if (!Trim(text).empty()) {
    valid = CheckKind();
  } else if (!AllowEmpty) {
    valid = false;
    Prompt("不能为空！");
  }
  // From here on each rule prompts only while the verdict still holds, so the user sees one
  // message per check.
  if (!AllowSQLWord) {
    const std::string word = CheckSqlWords(text);
    if (valid && !word.empty()) {
      valid = false;
      Prompt(word);
    }
  }
  std::string message;
  if (valid && SwitchedOn("Q57-SYS-63220") && CheckSingleQuote(text, message)) {
    valid = false;
    Prompt(message);
  }
  // Controls with a Tag of 10000 or more are exempt from the leading-sign rule.
  if (valid && SwitchedOn("Q57-SYS-63518") && Tag < 10000 && CheckLeadingSign(text, message)) {
    valid = false;
    Prompt(message);
  }
  // Thousands commas do not count towards the length of the other kinds: "1,234" has length 4, but
  // 5 as a string. The length is in bytes.
  const std::string value = FKind == TKxEditKind::heString ? Trim(text) : RemoveCommas(Trim(text));
  const int length = static_cast<int>(value.size());
  // A MaxLength() of 0 means no upper limit. An allowed empty value passes even when FMinLength is
  // above zero.
  const bool lengthOk = (FMinLength <= length && (MaxLength() == 0 || length <= MaxLength())) ||
                        (value.empty() && AllowEmpty);
  if (valid && !lengthOk) {
    valid = false;
    Prompt(LengthMessage(FMinLength, MaxLength()));
  }
  return valid;
}

bool TCustomKxEdit::CheckKind() {
  switch (FKind) {
    case TKxEditKind::heCurrency: return CheckCurrency();
    case TKxEditKind::heExpandCurrency: return CheckExpandCurrency();
    case TKxEditKind::heInteger: return CheckInteger();
    case TKxEditKind::heNumeric: return CheckNumeric();
    case TKxEditKind::heDate: return CheckDate();
    case TKxEditKind::heTime: return CheckTime();
    case TKxEditKind::heString: return true;
  }
  return true;
}

// The wording follows the bound: with an upper bound of 100 that is itself allowed the message
// says "不能大于100", with an excluded one "不能大于等于100".
std::string TCustomKxEdit::RangeMessage(bool aboveMax, const std::string& boundText) const {
  const bool allowed = aboveMax ? FMaxAllow : FMinAllow;
  return std::string(aboveMax ? "不能大于" : "不能小于") + (allowed ? "" : "等于") + boundText + UnitCaption + "！";
}

// The range rule: an allowed bound itself passes with no further test;
// beyond a bound fails; inside, the kind's decimal rule still applies.
TCustomKxEdit::TRangeVerdict TCustomKxEdit::CheckRange(long double value, bool tolerant, const std::string& minText,
                                                       const std::string& maxText) {
  const auto equals = [&](long double bound) { return tolerant ? FloatEquals(value, bound) : value == bound; };
  // Must come before the two tests below, which count equality as outside and would refuse an
  // allowed bound.
  if ((FMaxAllow && equals(FMax)) || (FMinAllow && equals(FMin))) return TRangeVerdict::AtAllowedBound;
  const bool atOrAboveMax = tolerant ? FloatGreaterOrEqual(value, FMax) : value >= FMax;
  const bool atOrBelowMin = tolerant ? FloatLessOrEqual(value, FMin) : value <= FMin;
  if (atOrAboveMax || atOrBelowMin) {
    Prompt(RangeMessage(atOrAboveMax, atOrAboveMax ? maxText : minText));
    return TRangeVerdict::Outside;
  }
  return TRangeVerdict::Inside;
}

bool TCustomKxEdit::CheckDecimals(int allowed, const std::string& message) {
  const std::string& text = Text();
  const size_t point = text.find('.');
  // Counts the digits as typed, trailing zeros included: "1.200" has three decimals and fails when
  // two are allowed.
  if (point == std::string::npos || static_cast<int>(text.size() - point - 1) <= allowed) return true;
  Prompt(message);
  return false;
}

void TCustomKxEdit::PromptUnreadable() const { Prompt(std::string("应为") + KindName(FKind) + "！"); }

// Shared by both currency kinds, which differ only in decimals and message. The bounds are
// compared with tolerance because the parsed amount is a binary fraction: 0.1 has no exact form.
bool TCustomKxEdit::CheckAmount(int decimals, const char* precisionMessage) {
  double value = 0;
  if (!TryStrToFloat(RemoveCommas(Text()), value)) {
    PromptUnreadable();
    return false;
  }
  const TRangeVerdict range = CheckRange(value, true, Fixed(FMin, 2), Fixed(FMax, 2));
  // Outside has already prompted, so the decimal rule is asked only for a value inside the range
  // and a second message cannot follow.
  return range == TRangeVerdict::AtAllowedBound ||
         (range == TRangeVerdict::Inside && CheckDecimals(decimals, precisionMessage));
}

bool TCustomKxEdit::CheckCurrency() { return CheckAmount(2, "只能精确到分！"); }

bool TCustomKxEdit::CheckExpandCurrency() { return CheckAmount(3, "只能精确到厘！"); }

bool TCustomKxEdit::CheckInteger() {
  int64_t value = 0;
  // Fails on a fraction as well as on a number beyond 64 bits, hence the double wording of the
  // message.
  if (!TryStrToInt64(RemoveCommas(Text()), value)) {
    Prompt("应为整数或整数已超出范围！");
    return false;
  }
  return CheckRange(static_cast<long double>(value), true, Whole(FMin), Whole(FMax)) != TRangeVerdict::Outside;
}

// No equality step: the bounds compare exactly.
bool TCustomKxEdit::CheckNumeric() {
  double parsed = 0;
  if (!TryStrToFloat(RemoveCommas(Text()), parsed)) {
    PromptUnreadable();
    return false;
  }
  const long double value = parsed;
  // Whether the bound itself passes is decided by the operator: with FMax 10, the value 10 passes
  // if FMaxAllow is set and fails if not.
  const bool aboveMax = FMaxAllow ? value > FMax : value >= FMax;
  const bool belowMin = FMinAllow ? value < FMin : value <= FMin;
  if (aboveMax || belowMin) {
    Prompt(RangeMessage(aboveMax, Fixed(aboveMax ? FMax : FMin, FNumericPrec)));
    return false;
  }
  return CheckDecimals(FNumericPrec, "只能精确到小数点后" + IntToStr(FNumericPrec) + "位！");
}

// The decoded date or time is thrown away: decode is called only for the exception it raises on an
// impossible value. The range is then checked on the integer itself, so FMin and FMax must be in
// the same integer form.
bool TCustomKxEdit::CheckClockValue(TDateTime (*decode)(int64_t)) {
  int64_t value = 0;
  try {
    value = StrToInt64(RemoveCommas(Text()));
    decode(value);
  } catch (const Exception&) {
    PromptUnreadable();
    return false;
  }
  return CheckRange(static_cast<long double>(value), false, Whole(FMin), Whole(FMax)) != TRangeVerdict::Outside;
}

bool TCustomKxEdit::CheckDate() { return CheckClockValue(IntToDate); }

bool TCustomKxEdit::CheckTime() { return CheckClockValue(IntToTime); }
