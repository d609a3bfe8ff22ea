#pragma once
// Dates and times: the TDateTime day count, Unix seconds, calendar fields,
// parsing and formatting.
#include <cstdint>
#include <string>
#include <string_view>

// Days since 1899-12-30 00:00; the fraction is the time of day.
using TDateTime = double;

constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 as a TDateTime
int64_t UnixNow();                          // local wall clock, Unix seconds
TDateTime Now();                            // local wall clock
TDateTime UnixToDateTime(int64_t seconds);
int64_t DateTimeToUnix(TDateTime dt);  // rounded to the second
// Days since 1970-01-01 of a proleptic Gregorian date. Month and day values
// out of range are folded in arithmetically, so no input can overflow.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                         int second = 0, int msec = 0);
struct TDateTimeParts {
  int Year, Month, Day, Hour, Minute, Second, MSec, DayOfWeek;  // DayOfWeek 1 = Sunday
};
TDateTimeParts DecodeDateTime(TDateTime dt);
// Parses "yyyy-mm-dd", "yyyy-mm-dd hh:nn" or "yyyy-mm-dd hh:nn:ss".
bool TryParseDateTime(std::string_view text, TDateTime& dt);
std::string UnixTimeToStr(int64_t seconds);  // "hh:nn:ss"
int LocalTimeZoneHours();
TDateTime ShiftHours(int fromZone, int toZone, TDateTime dt);
// Formats with the date-time pattern letters y m d h n s z, "/" (the date
// separator), ":" and quoted literals.
std::string FormatDateTime(std::string_view format, TDateTime dt, char dateSeparator = '-');
std::string DateTimeToText(std::string_view format, char dateSeparator, TDateTime dt);
std::string DateTimeToTextShort(std::string_view format, char dateSeparator, TDateTime dt);
std::string UnixTimeToText(int64_t seconds, std::string_view format, char dateSeparator);
