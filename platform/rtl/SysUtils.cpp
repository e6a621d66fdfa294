/*
 * Provides text, number and path helpers that other units build on. Number parsing trims and
 * checks the whole text in the Try functions; the throwing and Def forms only choose what happens
 * on failure. FloatToStr and FormatFloat both start from 15 significant decimal digits printed in
 * scientific form, then place the point themselves. Path functions work on the text with "/" as
 * separator, while the existence checks ask the file system.
 */
#include "platform/rtl/SysUtils.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/rtl/Gbk.h"

void Abort() { throw EAbort(); }

// --- Text -------------------------------------------------------------------

namespace {

// Spaces and control characters. Taking the byte as unsigned keeps GBK bytes from 0x80 up out of
// the range, and trail bytes start at 0x40, so trimming cannot split a character.
bool IsTrimmed(unsigned char c) { return c <= 32; }

}  // namespace

std::string TrimLeft(const std::string& s) {
  size_t b = 0;
  while (b < s.size() && IsTrimmed(static_cast<unsigned char>(s[b]))) ++b;
  return s.substr(b);
}

std::string TrimRight(const std::string& s) {
  size_t e = s.size();
  while (e > 0 && IsTrimmed(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(0, e);
}

std::string Trim(const std::string& s) { return TrimLeft(TrimRight(s)); }

std::vector<std::string> SplitText(const std::string& Text, char Separator) {
  // Starts with one part, so there is one more part than separators: "a,,b" gives "a", "" and "b",
  // and empty text gives one empty part.
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < Text.size();) {
    const size_t next = NextCharIndex(Text, i);
    // Just a single-byte character can be a separator. The trail byte of a pair may equal "|", for
    // example, and stays in its part.
    if (next == i + 1 && Text[i] == Separator)
      parts.emplace_back();
    else
      parts.back().append(Text, i, next - i);
    i = next;
  }
  return parts;
}

std::string UpperCase(const std::string& s) { return AnsiUpperCase(s); }
std::string LowerCase(const std::string& s) { return AnsiLowerCase(s); }

int CompareStr(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  // memcmp compares bytes as unsigned, so GBK bytes sort after ASCII. When the common length is
  // equal, the shorter text comes first.
  const int c = std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int CompareText(const std::string& a, const std::string& b) {
  // Folding to upper case affects order as well as equality: "_" sorts after the letters.
  return CompareStr(UpperCase(a), UpperCase(b));
}

bool SameText(const std::string& a, const std::string& b) { return CompareText(a, b) == 0; }

std::string QuotedStr(const std::string& s) {
  std::string out = "'";
  // Doubles inner quotes, so it's becomes 'it''s'. A byte-wise loop suffices, as the quote (0x27)
  // lies below the range of trail bytes.
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

std::string StringReplace(const std::string& s, const std::string& from, const std::string& to,
                          bool replaceAll) {
  // An empty from would match at the same position forever.
  if (from.empty()) return s;
  std::string out;
  size_t pos = 0;
  while (true) {
    const size_t hit = s.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(s, pos, hit - pos);
    out += to;
    // The search resumes after the match in s, so inserted text is not searched: replacing "a" by
    // "aa" in "aaa" gives six letters and ends.
    pos = hit + from.size();
    if (!replaceAll) break;
  }
  out.append(s, pos, std::string::npos);
  return out;
}

std::string Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  va_list copy;
  // vsnprintf consumes its argument list, and two passes are needed: one to measure, one to write.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // One extra byte holds the terminator, which the second resize removes. A failed or empty
    // format returns "".
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

// --- Numbers ----------------------------------------------------------------

namespace {

// Digits with an optional sign between optional blanks; the value must fit.
bool ParseInteger(const std::string& text, int64_t min, int64_t max, int64_t& value) {
  const std::string s = Trim(text);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Rejects empty text and a lone sign.
  if (i == s.size()) return false;
  uint64_t magnitude = 0;
  // The negative limit is one larger than the positive one. Adding 1 before negating keeps
  // INT64_MIN from overflowing: for INT32_MIN it gives 2147483647 + 1.
  const uint64_t limit = negative ? static_cast<uint64_t>(-(min + 1)) + 1 : static_cast<uint64_t>(max);
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    const unsigned digit = static_cast<unsigned>(s[i] - '0');
    // Tests magnitude * 10 + digit > limit without computing it. With limit 2147483647 and
    // magnitude 214748364, digit 7 passes, while 8 compares against 214748363 and fails.
    if (magnitude > (limit - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  // Negating while unsigned lets 2^63 become INT64_MIN without signed overflow.
  value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

// Decimal digits, one optional "." and an optional exponent; nothing else.
bool IsPlainDecimal(const std::string& s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

// strtod follows the C locale's decimal point; the system's is always ".".
bool ParseDecimal(const std::string& s, double& value) {
  // Created once at the first call and kept for the life of the process.
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  errno = 0;
  const double v = strtod_l(s.c_str(), nullptr, cLocale);
  // A number too large for a double becomes infinite and is refused. Trailing text would go
  // unnoticed here, so s must have passed IsPlainDecimal.
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace

std::string IntToStr(int64_t value) { return std::to_string(value); }

bool TryStrToInt64(const std::string& s, int64_t& value) {
  return ParseInteger(s, INT64_MIN, INT64_MAX, value);
}

bool TryStrToInt(const std::string& s, int& value) {
  int64_t v = 0;
  // Parses into 64 bits with 32-bit bounds, so the cast below cannot lose anything. On failure
  // value is left alone.
  if (!ParseInteger(s, INT32_MIN, INT32_MAX, v)) return false;
  value = static_cast<int>(v);
  return true;
}

int StrToInt(const std::string& s) {
  int v = 0;
  if (!TryStrToInt(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

int StrToIntDef(const std::string& s, int def) {
  int v = 0;
  return TryStrToInt(s, v) ? v : def;
}

int64_t StrToInt64(const std::string& s) {
  int64_t v = 0;
  if (!TryStrToInt64(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

int64_t StrToInt64Def(const std::string& s, int64_t def) {
  int64_t v = 0;
  return TryStrToInt64(s, v) ? v : def;
}

bool TryStrToFloat(const std::string& text, double& value) {
  const std::string s = Trim(text);
  // The form check must come first, because ParseDecimal does not report where strtod stopped.
  return IsPlainDecimal(s) && ParseDecimal(s, value);
}

double StrToFloat(const std::string& s) {
  double v = 0;
  if (!TryStrToFloat(s, v)) throw EConvertError("'" + s + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(const std::string& s, double def) {
  double v = 0;
  return TryStrToFloat(s, v) ? v : def;
}

std::string FloatToStr(double value) {
  // Catches negative zero too, which would otherwise print with a sign.
  if (value == 0) return "0";
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  // 15 significant digits, then drop the trailing zeros of the mantissa.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", value);
  std::string sci = buf;
  const size_t ePos = sci.find('e');
  std::string mantissa = sci.substr(0, ePos);
  const int exponent = std::atoi(sci.c_str() + ePos + 1);
  // The sign is set aside so that the digits can be indexed by weight; it returns at the end.
  const bool negative = mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  std::string digits;
  for (char c : mantissa)
    if (c != '.') digits += c;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out;
  // Exponents from -5 to 14 print as plain decimals, others in scientific form: 0.00001 stays as
  // it is, 1.5e-7 gives "1.5E-7" and 1e15 gives "1E15".
  if (exponent < -5 || exponent >= 15) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += exponent < 0 ? "E-" : "E";
    out += std::to_string(std::abs(exponent));
  } else if (exponent < 0) {
    // The first digit sits at place -exponent after the point, so 0.05 with exponent -2 needs one
    // zero before the 5.
    out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else {
    // For 1234.5 the digits are "12345" and the exponent 3, so four digits go before the point.
    // Shorter digit strings are filled with zeros, as 1200 is from "12".
    const size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      out = digits + std::string(intDigits - digits.size(), '0');
    } else {
      out = digits.substr(0, intDigits) + "." + digits.substr(intDigits);
    }
  }
  return negative ? "-" + out : out;
}

namespace {

std::string GroupThousands(const std::string& intDigits) {
  std::string out;
  const size_t n = intDigits.size();
  for (size_t i = 0; i < n; ++i) {
    out += intDigits[i];
    // A comma follows when a multiple of three digits remains: in "1234567" after the 1 (6 left)
    // and the 4 (3 left). The input must be digits without sign or point.
    const size_t left = n - i - 1;
    if (left > 0 && left % 3 == 0) out += ',';
  }
  return out;
}

// Fixed-point text of |value| with `fracDigits` decimals, rounded half away
// from zero on the value's 15 significant decimal digits, so 2.5 gives 3 and
// 1.005 gives 1.01 as the decimal text reads.
std::string RoundedFixed(double value, size_t fracDigits) {
  char sci[64];
  std::snprintf(sci, sizeof sci, "%.14e", std::fabs(value));
  std::string digits;
  const char* p = sci;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const int exp10 = std::atoi(p + 1);
  // digits[0] has weight 10^exp10; keep those of weight >= 10^-fracDigits.
  const long keep = static_cast<long>(exp10) + 1 + static_cast<long>(fracDigits);
  std::string kept;
  // For 1.005 with two decimals keep is 3: "100" is kept, the next digit 5 rounds it to "101", and
  // the text is "1.01". A negative keep means the value is below half a unit of the last place, so
  // nothing is kept and the result is zero.
  if (keep >= 0) {
    kept = digits.substr(0, std::min<size_t>(static_cast<size_t>(keep), digits.size()));
    if (static_cast<size_t>(keep) > digits.size()) kept.append(static_cast<size_t>(keep) - digits.size(), '0');
    if (static_cast<size_t>(keep) < digits.size() && digits[static_cast<size_t>(keep)] >= '5') {
      // The carry runs left through nines. 9.99 with one decimal keeps "99", which becomes "00"
      // and then "100", giving "10.0". With keep 0, as for 0.005 at two decimals, kept is empty
      // and becomes "1".
      size_t i = kept.size();
      while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
      if (i == 0) kept.insert(kept.begin(), '1');
      else ++kept[i - 1];
    }
  }
  // Guarantees a digit before the point: "1" with two decimals becomes "001", which reads 0.01.
  if (kept.size() < fracDigits + 1) kept.insert(0, fracDigits + 1 - kept.size(), '0');
  std::string out = kept.substr(0, kept.size() - fracDigits);
  // Drops leading zeros but leaves one; the size bound also covers a part made up of zeros alone.
  out.erase(0, std::min(out.find_first_not_of('0'), out.size() - 1));
  if (fracDigits > 0) {
    out += '.';
    out.append(kept, kept.size() - fracDigits);
  }
  return out;
}

}  // namespace

// Builds the text from counts taken from the mask: "0" forces a digit, "#" after the point allows
// one, and a comma before the point turns on grouping. Other characters in these parts are not
// copied. "#,##0.00" gives "1,234.50" for 1234.5.
std::string FormatFloat(const std::string& mask, double value) {
  // Split the mask into integer part, fraction part and exponent part.
  std::string m = mask;
  std::string expPart;
  const size_t ePos = m.find_first_of("Ee");
  if (ePos != std::string::npos) {
    expPart = m.substr(ePos);
    m = m.substr(0, ePos);
  }
  const size_t dot = m.find('.');
  const std::string intMask = dot == std::string::npos ? m : m.substr(0, dot);
  const std::string fracMask = dot == std::string::npos ? "" : m.substr(dot + 1);
  const bool thousands = intMask.find(',') != std::string::npos;
  size_t minInt = 0;
  for (char c : intMask)
    if (c == '0') ++minInt;
  size_t minFrac = 0, maxFrac = 0;
  for (char c : fracMask) {
    if (c == '0') ++minFrac, ++maxFrac;
    else if (c == '#') ++maxFrac;
  }

  int exponent = 0;
  double v = value;
  // Zero has no logarithm, so it keeps exponent 0.
  if (!expPart.empty() && v != 0) {
    exponent = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    // Keep minInt digits before the point (at least one).
    exponent -= static_cast<int>(std::max<size_t>(minInt, 1)) - 1;
    // Scales the value to the digits the mask wants before the point: 12345 with "00.0E+0" has
    // exponent 4 - 1 = 3 and mantissa 12.345, giving "12.3E+3".
    v = v / std::pow(10.0, exponent);
  }

  const std::string fixed = RoundedFixed(v, maxFrac);
  std::string intDigits = fixed.substr(0, fixed.find('.'));
  std::string frac = fixed.find('.') == std::string::npos ? "" : fixed.substr(fixed.find('.') + 1);
  while (frac.size() > minFrac && !frac.empty() && frac.back() == '0') frac.pop_back();
  // Without a "0" before the point the leading zero goes, so "#.##" shows 0.5 as ".5".
  if (intDigits == "0" && minInt == 0) intDigits.clear();
  if (intDigits.size() < minInt) intDigits = std::string(minInt - intDigits.size(), '0') + intDigits;
  // Grouping follows the padding so that padded zeros are grouped as well: 12 with "0,000" gives
  // "0,012".
  if (thousands) intDigits = GroupThousands(intDigits);

  std::string out = intDigits;
  if (!frac.empty()) {
    out += '.';
    out += frac;
  }
  // A mask such as "#" leaves nothing for zero, which still has to show a digit.
  if (out.empty()) out.assign(1, '0');
  // A negative value that rounds to zero loses its sign: -0.001 with "0.00" gives "0.00".
  const bool isZero = out.find_first_not_of("0.,") == std::string::npos;
  if (value < 0 && !isZero) out = "-" + out;
  if (!expPart.empty()) {
    // expPart is like "E+00" or "E-00": the sign rule and the minimum digits.
    const bool alwaysSign = expPart.size() > 1 && expPart[1] == '+';
    size_t expDigits = 0;
    for (char c : expPart)
      if (c == '0') ++expDigits;
    std::string e = std::to_string(std::abs(exponent));
    if (e.size() < expDigits) e = std::string(expDigits - e.size(), '0') + e;
    out += expPart[0];
    if (exponent < 0) out += '-';
    else if (alwaysSign) out += '+';
    out += e;
  }
  return out;
}

// --- Files and paths --------------------------------------------------------

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  if (!path.empty() && path.back() == '/') return path;
  // An empty path becomes "/", the root.
  return path + "/";
}

std::string ExcludeTrailingPathDelimiter(const std::string& path) {
  // Removes all trailing slashes but keeps a lone "/", which would otherwise turn into an empty
  // path.
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string ExtractFilePath(const std::string& path) {
  const size_t slash = path.rfind('/');
  // Keeps the last slash, so this part and ExtractFileName join up to the original path.
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ExtractFileExt(const std::string& path) {
  // Looks at the name alone, so the dot in "/a.b/c" is not taken for an extension. The last dot
  // counts: "a.tar.gz" gives ".gz", and a name like ".profile" is all extension.
  const std::string name = ExtractFileName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  const std::string ownExt = ExtractFileExt(path);
  // The extension is the end of path, so cutting by length is enough. ext must bring its own dot;
  // an empty ext just removes the old one.
  return path.substr(0, path.size() - ownExt.size()) + ext;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts; directories and devices do
  // not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(ExcludeTrailingPathDelimiter(path), ec);
  // The result is judged by what exists afterwards, not by ec: a directory that was already there
  // gives true, a file in its place gives false.
  return DirectoryExists(path);
}
