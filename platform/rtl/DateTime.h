// TDateTime: days since 1899-12-30 as a double, the fraction the time of day.
// Now/Date/Time read the process clock of platform/win, so tests can set it.
#pragma once

#include <cstdint>
#include <string>

using TDateTime = double;

TDateTime EncodeDate(int year, int month, int day);  // EConvertError on a bad date
TDateTime EncodeTime(int hour, int min, int sec, int msec);  // EConvertError on a bad time
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
int DayOfWeek(TDateTime value);  // 1 = Sunday .. 7 = Saturday

TDateTime Now();
TDateTime Date();
TDateTime Time();

// Masks: yyyy yy mm dd hh nn ss zzz (and "hh:nn:ss", "yyyy-mm-dd", "hhnnss.zzz").
// A quoted part ('...' or "...") is copied as it stands.
std::string FormatDateTime(const std::string& mask, TDateTime value);
std::string DateTimeToStr(TDateTime value);  // "yyyy-mm-dd hh:nn:ss"
