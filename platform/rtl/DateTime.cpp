/*
 * Converts between TDateTime numbers and calendar or clock fields, and renders them as text.
 * Decoding and DayOfWeek all go through SplitDateTime, so they round to the same millisecond and
 * agree on the day. The throwing encoders wrap the Try forms. FormatDateTime decodes the value
 * once, then walks its mask run by run.
 */
#include "platform/rtl/DateTime.h"

#include <cctype>
#include <cmath>

#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace {

constexpr int64_t kMillisPerDay = 86400000;
// Days from 0001-01-01 to 1899-12-30, the origin of TDateTime.
constexpr int64_t kDateDelta = 693594;
// Days from 1899-12-30 to 1970-01-01.
constexpr int64_t kUnixDateDelta = 25569;

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Whole days and milliseconds of the day; negative values count backwards
// from the origin with a positive time part, as the framework does.
void SplitDateTime(TDateTime value, int64_t& days, int64_t& msOfDay) {
  // Rounding comes before the split so that a time a hair below midnight carries into the next day
  // instead of giving 24:00. Division truncates toward zero: -1.25 is -108000000 ms, giving day -1
  // and, after the sign flip, 21600000 ms, which is 06:00 on 1899-12-29.
  const int64_t totalMs = static_cast<int64_t>(std::llround(value * kMillisPerDay));
  days = totalMs / kMillisPerDay;
  msOfDay = totalMs % kMillisPerDay;
  if (msOfDay < 0) msOfDay = -msOfDay;
}

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  // The month must pass before DaysInMonth is called, because it indexes a twelve-entry table. On
  // false, result keeps its old value.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  int64_t days = day;
  for (int m = 1; m < month; ++m) days += DaysInMonth(year, m);
  const int64_t y = year - 1;
  // Whole years before this one, with their leap days. For 1900-01-01, y is 1899 and the sum is
  // 693135 + 474 - 18 + 4, plus 1 for the day: 693596, so the result is 2.
  days += y * 365 + y / 4 - y / 100 + y / 400;
  // days counts 0001-01-01 as day 1; the origin 1899-12-30 is day 693594.
  result = static_cast<double>(days - kDateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r = 0;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
      msec > 999)
    return false;
  // The largest sum, 86399999, fits an int, and the result stays below 1. 18:00 gives 64800000 /
  // 86400000 = 0.75.
  result = static_cast<double>(((hour * 60 + min) * 60 + sec) * 1000 + msec) / kMillisPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r = 0;
  if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  int64_t days = 0, ms = 0;
  SplitDateTime(value, days, ms);
  // Civil-from-days on the proleptic Gregorian calendar.
  int64_t z = days - kUnixDateDelta + 719468;
  // Years here start in March, which puts the leap day last. An era is 400 years, or 146097 days;
  // the adjustment makes the division round down for negative z. For value 2, z is 693901, era 4,
  // yoe 299, doy 306 and mp 10, which comes out as 1900-01-01.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March-based year before, hence the added 1.
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
  int64_t days = 0, ms = 0;
  SplitDateTime(value, days, ms);
  msec = static_cast<int>(ms % 1000);
  sec = static_cast<int>(ms / 1000 % 60);
  min = static_cast<int>(ms / 60000 % 60);
  hour = static_cast<int>(ms / 3600000);
}

int DayOfWeek(TDateTime value) {
  int64_t days = 0, ms = 0;
  SplitDateTime(value, days, ms);
  // 1899-12-30 was a Saturday (7).
  int64_t d = (days + 6) % 7;
  // The remainder is negative for days before the origin: day -7 gives -1, then 6, and so Saturday
  // again.
  if (d < 0) d += 7;
  return static_cast<int>(d) + 1;
}

TDateTime Now() {
  const int64_t ms = ProcessClock().LocalMillis();
  // The clock's local milliseconds count from 1970-01-01, so that day's number is added.
  return static_cast<double>(kUnixDateDelta) + static_cast<double>(ms) / kMillisPerDay;
}

TDateTime Date() { return std::floor(Now()); }

TDateTime Time() {
  const TDateTime now = Now();
  return now - std::floor(now);
}

namespace {

std::string Pad(int value, size_t width) {
  const std::string s = std::to_string(value);
  // Pads but does not cut: a value wider than width comes back whole.
  return s.size() >= width ? s : std::string(width - s.size(), '0') + s;
}

// Length of the run of one letter starting at i, ignoring case, so "YYyy" is a run of 4. i must be
// inside mask.
size_t RunLength(const std::string& mask, size_t i) {
  size_t n = 1;
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(mask[i])));
  while (i + n < mask.size() &&
         std::tolower(static_cast<unsigned char>(mask[i + n])) == c)
    ++n;
  return n;
}

}  // namespace

std::string FormatDateTime(const std::string& mask, TDateTime value) {
  int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, min, sec, msec);
  std::string out;
  for (size_t i = 0; i < mask.size();) {
    const char c = mask[i];
    if (c == '\'' || c == '"') {
      const size_t end = mask.find(c, i + 1);
      // An unclosed quote runs to the end of the mask; i then passes the size and the loop ends.
      const size_t stop = end == std::string::npos ? mask.size() : end;
      out.append(mask, i + 1, stop - i - 1);
      i = stop + 1;
      continue;
    }
    const size_t n = RunLength(mask, i);
    switch (std::tolower(static_cast<unsigned char>(c))) {
      case 'y':
        // One or two letters give the year's last two digits, three or more give four digits.
        out += n <= 2 ? Pad(year % 100, 2) : Pad(year, 4);
        break;
      case 'm':
        out += Pad(month, n >= 2 ? 2 : 1);
        break;
      case 'd':
        out += Pad(day, n >= 2 ? 2 : 1);
        break;
      case 'h':
        out += Pad(hour, n >= 2 ? 2 : 1);
        break;
      case 'n':
        out += Pad(min, n >= 2 ? 2 : 1);
        break;
      case 's':
        out += Pad(sec, n >= 2 ? 2 : 1);
        break;
      case 'z':
        out += n >= 3 ? Pad(msec, 3) : std::to_string(msec);
        break;
      default:
        // Copied from the mask itself, so separators and unknown letters keep their case.
        out.append(mask, i, n);
        break;
    }
    i += n;
  }
  return out;
}

std::string DateTimeToStr(TDateTime value) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", value); }
