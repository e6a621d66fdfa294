/*
 * Helpers without state of their own: they walk parent chains and the tab order, test typed text,
 * compare floats within a tolerance, turn numbers into grouped or Chinese text and measure item
 * fields on the screen. FormatAmountGrouped and FormatIntegerGrouped build on
 * InsertThousandSeparators, which takes bare digits, so they split the sign off first and put it
 * back at the end. Number words pass through IntegerNumerals, which needs an unsigned integer part
 * of at most 13 digits.
 */
#include "controls/Kxutils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "controls/KxCtrls.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace {

// Matched against lower-cased text, so an entry must be lower-case to be found.
const char* const kSqlWords[] = {"'"};

// Indexed by the digit's value; entry 0 is also the zero that IntegerNumerals trims from the end.
const char* const kDigitNames[] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};

// Place names of a 13-digit number, the highest place first.
const char* const kPlaceNames[] = {"万", "仟", "佰", "拾", "亿", "仟", "佰",
                                   "拾", "万", "仟", "佰", "拾", ""};
// Must equal the length of kPlaceNames: an n-digit number starts at entry 13 - n, so a 5-digit one
// starts at entry 8, 万.
constexpr int kPlaceCount = 13;

// Applied in this order, each to every occurrence.
const struct {
  const char* from;
  const char* to;
} kNumeralCleanUps[] = {
    {"零仟", "零"},   {"零佰", "零"}, {"零拾", "零"}, {"零零零", "零"},
    {"零零", "零"},   {"零亿", "亿"}, {"零万", "万"}, {"亿万", "亿"},
};

long double Tolerance(long double x) { return x > 10 ? 1e-5L : 1e-9L; }

// GBK lead bytes start at 0x81; 0x80 counts as a single byte here.
bool IsLeadByte(char c) { return static_cast<unsigned char>(c) > 0x80; }

// Removes the whole run of c, and dropped tells whether there was one; an empty text reports true
// as well, because npos is not 0.
std::string DropLeading(std::string text, char c, bool* dropped = nullptr) {
  const size_t n = text.find_first_not_of(c);
  if (dropped) *dropped = n != 0;
  return n == std::string::npos ? std::string() : text.substr(n);
}

std::string DropTrailing(std::string text, char c) {
  const size_t n = text.find_last_not_of(c);
  return n == std::string::npos ? std::string() : text.substr(0, n + 1);
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The integer's digits in numerals with their place names, cleaned up.
std::string IntegerNumerals(const std::string& integerPart) {
  // The round trip through an integer drops leading zeros and makes unparsable text "0". The
  // digits index kDigitNames directly, so a minus sign must be gone by now.
  const std::string digits = IntToStr(StrToInt64Def(integerPart, 0));
  const int n = static_cast<int>(digits.size());
  std::string words;
  for (int i = 0; i < n; ++i) {
    const int place = kPlaceCount - n + i;
    words += kDigitNames[digits[static_cast<size_t>(i)] - '0'];
    if (place >= 0) words += kPlaceNames[place];
  }
  // 100000000 starts as 壹亿零仟零佰零拾零万零仟零佰零拾零 and shrinks to 壹亿零万零; then 零万 to 万 and 亿万 to 亿 leave
  // 壹亿零. The order matters, as this 亿万 arises from replacing 零万.
  for (const auto& cleanUp : kNumeralCleanUps) words = StringReplace(words, cleanUp.from, cleanUp.to);
  // Trailing zeros are not spoken, so 壹亿零 ends as 壹亿. The number 0 ends as an empty text, for
  // which the caller supplies the zero before a decimal point.
  const std::string zero = kDigitNames[0];
  while (EndsWith(words, zero)) words.erase(words.size() - zero.size());
  return words;
}

SIZE ScreenTextExtent(const TFont& font, const std::string& text) {
  // A canvas on the screen itself, so measuring needs no control with a window.
  TCanvas screen;
  screen.AttachScreen();
  screen.Font().Assign(font);
  return screen.TextExtent(text);
}

}  // namespace

// --- Focus navigation --------------------------------------------------------

TFrame* FindParentFrame(const TControl* control) {
  for (const TControl* c = control; c; c = c->Parent())
    if (auto* frame = dynamic_cast<const TFrame*>(c)) return const_cast<TFrame*>(frame);
  return nullptr;
}

bool IsControlInside(const TControl* container, const TControl* control) {
  if (!container) return false;
  for (const TControl* c = control; c; c = c->Parent())
    if (c == container) return true;
  return false;
}

TWinControl* FindNextTabControl(const TControl* control, const TWinControl* start, bool forward,
                                bool tabStopsOnly) {
  const TCustomForm* form = GetParentForm(control);
  if (!form) return nullptr;
  std::vector<TWinControl*> order;
  form->GetTabOrderList(order);
  if (order.empty()) return nullptr;
  const int count = static_cast<int>(order.size());
  const auto found = std::find(order.begin(), order.end(), start);
  // A start outside the list gets an origin one step before the wanted end: with 5 controls, 4
  // when going forward, so the first step gives 0, and 0 when going back, so the first step gives
  // 4.
  const int origin = found != order.end() ? static_cast<int>(found - order.begin()) : (forward ? count - 1 : 0);
  // Going back by one is adding count - 1 modulo count, which keeps the index from turning
  // negative.
  const int step = forward ? 1 : count - 1;
  int i = origin;
  // Moves before it tests, so the origin comes last and the loop ends after one round even when no
  // control qualifies.
  do {
    i = (i + step) % count;
    TWinControl* candidate = order[static_cast<size_t>(i)];
    if (candidate->CanFocus() && (!tabStopsOnly || candidate->TabStop())) return candidate;
  } while (i != origin);
  return nullptr;
}

void SelectNextTabControl(const TControl* control, const TWinControl* start, bool forward,
                          bool tabStopsOnly) {
  if (TWinControl* next = FindNextTabControl(control, start, forward, tabStopsOnly)) next->SetFocus();
}

// --- Validation ----------------------------------------------------------------

bool ValidateControl(TControl* control) {
  // A control that does not implement TKxInputCheck, or a null one, has nothing to check and
  // passes.
  auto* validated = dynamic_cast<TKxInputCheck*>(control);
  return !validated || validated->CheckInput();
}

std::string CheckSqlWords(const std::string& text) {
  const std::string lower = LowerCase(text);
  std::string message;
  for (const char* word : kSqlWords)
    if (lower.find(word) != std::string::npos)
      message = std::string("不能含有SQL关键字: [") + UpperCase(word) + "]";
  return message;
}

bool CheckSingleQuote(const std::string& text, std::string& message) {
  if (text.find('\'') == std::string::npos) return false;
  message = "不允许输入英文单引号";
  return true;
}

bool CheckLeadingSign(const std::string& text, std::string& message) {
  // Trimmed first, so blanks do not hide the sign: " =1" is refused too.
  const std::string trimmed = Trim(text);
  if (trimmed.empty() || std::string("+-=@").find(trimmed[0]) == std::string::npos) return false;
  message = "不允许首位输入+、-、@、=";
  return true;
}

bool ShowValidCountEnabled() {
  try {
    return GetEnvironmentVariable("KX_SHOW_VALID_COUNT") == "1";
  } catch (...) {
    return false;
  }
}

// --- Tolerant comparisons ------------------------------------------------------

bool FloatEquals(long double a, long double b) { return std::fabs(a - b) < Tolerance(a); }
bool FloatGreater(long double a, long double b) { return a - b > Tolerance(a); }
// With the operands swapped, b picks the tolerance: 10 is not less than 10.000001, because
// 10.000001 brings 1e-5.
bool FloatLess(long double a, long double b) { return FloatGreater(b, a); }
bool FloatGreaterOrEqual(long double a, long double b) { return FloatGreater(a, b) || FloatEquals(a, b); }
bool FloatLessOrEqual(long double a, long double b) { return FloatLess(a, b) || FloatEquals(a, b); }
long double MaxFloat(long double a, long double b) { return a >= b ? a : b; }

// --- Formatting ------------------------------------------------------------------

std::string RemoveCommas(const std::string& text) {
  std::string result = text;
  std::erase(result, ',');
  return result;
}

std::string ExtractField(const std::string& text, int index, char separator) {
  if (index < 0) return std::string();
  int field = 0;
  std::string current;
  for (size_t i = 0; i < text.size(); ++i) {
    // A double-byte character is taken as two bytes at once, because its second byte can have the
    // value of '|' in GBK.
    if (IsLeadByte(text[i])) {
      if (i + 1 == text.size()) break;  // a lone lead byte ends the text
      if (field == index) current.append(text, i, 2);
      ++i;
    } else if (text[i] == separator) {
      if (field == index) return current;
      ++field;
    } else if (field == index) {
      current += text[i];
    }
  }
  // The last field has no separator behind it and is returned here; an index beyond it gives an
  // empty text.
  return field == index ? current : std::string();
}

std::string InsertThousandSeparators(const std::string& digits) {
  std::string grouped;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // Counts from the right: of 7 digits, i = 1 and i = 4 have 6 and 3 digits left and get a
    // comma. The test on i keeps "123456" from starting with one.
    if (i > 0 && (n - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string FormatAmountGrouped(bool threeDecimals, double value) {
  // The magnitude is formatted because a minus sign would count as a digit in the grouping: "-123"
  // would turn into "-,123".
  const std::string plain = FormatFloat(threeDecimals ? "0.000" : "0.00", std::fabs(value));
  const size_t point = plain.find('.');
  const std::string grouped = InsertThousandSeparators(plain.substr(0, point)) +
                              (point == std::string::npos ? std::string() : plain.substr(point));
  return value < 0 ? "-" + grouped : grouped;
}

std::string FormatIntegerGrouped(double value) {
  // Fixed notation: the general float text turns to an exponent from 1e15
  // on, which would lose digits of a large integer.
  const std::string digits = Format("%.0f", std::trunc(std::fabs(value)));
  const std::string grouped = InsertThousandSeparators(digits);
  return value < 0 ? "-" + grouped : grouped;
}

std::string FormatFloatGrouped(int decimals, double value) {
  // Clamped because a negative count cast to size_t would ask for a gigantic string. Two decimals
  // give the mask "#,##0.##", so 1234.5 becomes "1,234.5".
  return FormatFloat("#,##0." + std::string(static_cast<size_t>(std::max(decimals, 0)), '#'), value);
}

std::string FormatAmountText(bool threeDecimals, double value) {
  return FormatFloat(threeDecimals ? "#,##0.000" : "#,##0.00", value);
}

std::string NumberToChineseWords(const std::string& text) {
  const double x = std::fabs(StrToFloatDef(text, 0));
  // The place names reach 13 digits, so larger magnitudes are not spelled out.
  if (x > 9.9999e12) return FormatAmountText(false, x);
  if (x < 0.000001) return kDigitNames[0];
  bool negative = false;
  // The sign goes before the split, as IntegerNumerals takes digits only.
  std::string number = DropLeading(text, '-', &negative);
  number = DropTrailing(DropLeading(number, '+'), '.');
  const size_t point = number.find('.');
  const std::string fraction = point == std::string::npos ? std::string() : number.substr(point + 1);
  std::string words = IntegerNumerals(number.substr(0, point));
  if (!fraction.empty()) {
    // An integer part of 0 has come back empty: "0.5" gives 零点伍, while "12.05" gives 壹拾贰点零伍.
    words += words.empty() ? "零点" : "点";
    for (char digit : fraction)
      if (digit >= '0' && digit <= '9') words += kDigitNames[digit - '0'];
  }
  return negative ? "负" + words : words;
}

SIZE MeasureText(const TFont& font, const std::string& text) {
  SIZE extent = ScreenTextExtent(font, text);
  extent.cx += 5;
  extent.cy += 5;
  return extent;
}

int MaxFieldTextWidth(const TFont& font, const TStrings& items, int index, char separator) {
  // Stays 0 for an empty list, so a caller that needs a minimum width sets its own.
  int widest = 0;
  for (int i = 0; i < items.Count(); ++i)
    widest = std::max(widest, static_cast<int>(ScreenTextExtent(font, ExtractField(items.Strings(i), index, separator) + " ").cx));
  return widest;
}

// --- Host ------------------------------------------------------------------------

bool HostSkinEnabled() {
  // The host executable's exports are those of the main program; it counts
  // as loadable when its file is there.
  if (!FileExists(GetHostExePath())) return true;
  // Gives the module of the running executable without raising its reference count, so nothing is
  // freed afterwards.
  HMODULE host = GetModuleHandle(nullptr);
  if (!host) return true;
  using TSkinQuery = uint8_t (*)();
  auto query = reinterpret_cast<TSkinQuery>(GetProcAddress(host, "kxGetSkinValues"));
  // A host without the skin query has no skinned boxes.
  return query && query() != 0;
}
