/*
 * Converts between TDateTime (a day count held as a double, with the time of day in its fraction)
 * and civil dates, Unix seconds and text. Whole days map to calendar dates through DaysFromCivil
 * and CivilFromDays, which work in 400-year eras. kUnixEpochDays offsets the result between the
 * Unix epoch and TDateTime's zero. Now, UnixNow and LocalTimeZoneHours get local time by adding
 * the zone offset to UTC seconds. FormatDateTime decodes the value once, then expands a pattern
 * made of letter runs, quoted text and am/pm markers.
 */
#include "Public/UDateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "Public/UStrings.h"

int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so the leap day falls at the year's end; January and February
  // belong to the previous year.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t mp = (m + 9) % 12;
  // This is the day of the March-based year: for March mp is 0, and for January mp is 10, giving
  // (153*10+2)/5 = 306, so January day d becomes day 305+d.
  const int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days. Subtracting 719468 moves the count's zero from the March-based origin
  // to the Unix epoch.
  return era * 146097 + doe - 719468;
}

namespace {

// The civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The year within the era; the subtractions and additions correct the 365-day division for leap
  // days every 4, 100 and 400 years.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // This undoes the March-based year: months 1 and 2 move into the following civil year.
  y = static_cast<int>(yy + (m <= 2));
}

double LocalUnixSecondsNow() {
  auto now = std::chrono::system_clock::now();
  double utc = std::chrono::duration<double>(now.time_since_epoch()).count();
  std::time_t t = static_cast<std::time_t>(utc);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_gmtoff is the local offset from UTC in seconds, so the result counts local wall time from
  // the epoch; an offset of 3600 adds one hour.
  return utc + static_cast<double>(tm.tm_gmtoff);
}

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",
                                   "May",     "June",     "July",      "August",
                                   "September", "October", "November", "December"};
const char* const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

}  // namespace

int64_t UnixNow() { return std::llround(LocalUnixSecondsNow()); }

TDateTime Now() { return LocalUnixSecondsNow() / 86400.0 + kUnixEpochDays; }

TDateTime UnixToDateTime(int64_t seconds) {
  return static_cast<double>(seconds) / 86400.0 + kUnixEpochDays;
}

// Rounding to the nearest second keeps a tiny shortfall from double arithmetic from losing a whole
// second.
int64_t DateTimeToUnix(TDateTime dt) { return std::llround((dt - kUnixEpochDays) * 86400.0); }

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec) {
  double days = static_cast<double>(DaysFromCivil(year, month, day)) + kUnixEpochDays;
  double time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
  // For negative day counts the time is subtracted, so the fraction's magnitude is still the time
  // of day, which DecodeDateTime recovers with fabs.
  return days >= 0 ? days + time : days - time;
}

TDateTimeParts DecodeDateTime(TDateTime dt) {
  double whole = std::trunc(dt);
  double frac = std::fabs(dt - whole);
  // For example, a fraction of 0.75 gives 64800000 ms, which is 18:00:00.000.
  int64_t ms = std::llround(frac * 86400000.0);
  int64_t days = static_cast<int64_t>(whole);
  if (ms >= 86400000) {  // rounding reached the next day
    ms -= 86400000;
    days += dt >= 0 ? 1 : -1;
  }
  TDateTimeParts p{};
  CivilFromDays(days - static_cast<int64_t>(kUnixEpochDays), p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.MSec = static_cast<int>(ms % 1000);
  int64_t dow = (days + 6) % 7;  // 1899-12-30 was a Saturday
  if (dow < 0) dow += 7;
  // Days are numbered 1 for Sunday through 7 for Saturday: day 0 gives dow 6, so DayOfWeek is 7,
  // matching kShortDays[6].
  p.DayOfWeek = static_cast<int>(dow) + 1;
  return p;
}

bool TryParseDateTime(std::string_view text, TDateTime& dt) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  std::string t(Trim(text));
  char tail;
  // The text may hold a date alone (3 fields), a date with hours and minutes (5), or a full time
  // with seconds (6). A 7th field means trailing text.
  int n = std::sscanf(t.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail);
  if (n != 3 && n != 5 && n != 6) return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
      s > 59)
    return false;
  dt = EncodeDateTime(y, mo, d, h, mi, s);
  return true;
}

std::string UnixTimeToStr(int64_t seconds) {
  return FormatDateTime("hh:nn:ss", UnixToDateTime(seconds));
}

int LocalTimeZoneHours() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return static_cast<int>(tm.tm_gmtoff / 60 / 60);
}

TDateTime ShiftHours(int fromZone, int toZone, TDateTime dt) {
  return dt + (toZone - fromZone) / 24.0;
}

std::string FormatDateTime(std::string_view format, TDateTime dt, char dateSeparator) {
  const TDateTimeParts p = DecodeDateTime(dt);
  std::string out;
  bool lastWasHour = false;
  char buf[16];
  auto num = [&](int v, int width) {
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    out += buf;
  };
  bool twelveHour = false;
  {
    std::string lower(format);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // 12-hour mode is decided once for the whole pattern, since the hour may come before its am/pm
    // marker.
    twelveHour = lower.find("am/pm") != std::string::npos || lower.find("a/p") != std::string::npos;
  }
  size_t i = 0;
  while (i < format.size()) {
    char c = format[i];
    char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t run = 1;
    // Runs count the same letter case-insensitively, so "yyyy" is one run of 4.
    while (i + run < format.size() &&
           std::tolower(static_cast<unsigned char>(format[i + run])) == lc)
      ++run;
    if (c == '"' || c == '\'') {
      // Quoted text is copied as it stands; an unclosed quote takes the rest of the pattern.
      size_t end = format.find(c, i + 1);
      if (end == std::string_view::npos) end = format.size();
      out.append(format.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    if (format.substr(i, 5) == "am/pm" || format.substr(i, 5) == "AM/PM") {
      // The marker's first letter chooses the case: "am/pm" gives "pm", while "AM/PM" gives "PM".
      out += p.Hour < 12 ? (c == 'a' ? "am" : "AM") : (c == 'a' ? "pm" : "PM");
      i += 5;
      continue;
    }
    if (format.substr(i, 3) == "a/p" || format.substr(i, 3) == "A/P") {
      out += p.Hour < 12 ? (c == 'a' ? "a" : "A") : (c == 'a' ? "p" : "P");
      i += 3;
      continue;
    }
    switch (lc) {
      case 'y':
        // "y" or "yy" prints the last two digits of the year; three or more letters print four
        // digits.
        if (run <= 2)
          num(p.Year % 100, 2);
        else
          num(p.Year, 4);
        lastWasHour = false;
        break;
      case 'm':
        // Separators leave lastWasHour unchanged, so in "hh:mm" the m run follows the hour and
        // prints minutes. "mmm" always prints a month name.
        if (lastWasHour && run <= 2) {
          num(p.Minute, static_cast<int>(run));
        } else if (run <= 2) {
          num(p.Month, static_cast<int>(run));
        } else {
          out += run == 3 ? kShortMonths[p.Month - 1] : kLongMonths[p.Month - 1];
        }
        lastWasHour = false;
        break;
      case 'd':
        if (run <= 2)
          num(p.Day, static_cast<int>(run));
        else if (run == 3)
          out += kShortDays[p.DayOfWeek - 1];
        else
          out += kLongDays[p.DayOfWeek - 1];
        lastWasHour = false;
        break;
      case 'h': {
        int h = p.Hour;
        if (twelveHour) h = h % 12 == 0 ? 12 : h % 12;
        num(h, run >= 2 ? 2 : 1);
        lastWasHour = true;
        break;
      }
      case 'n':
        num(p.Minute, run >= 2 ? 2 : 1);
        lastWasHour = false;
        break;
      case 's':
        num(p.Second, run >= 2 ? 2 : 1);
        lastWasHour = false;
        break;
      case 'z':
        // "zzz" prints milliseconds padded to three digits; a shorter run prints them unpadded.
        num(p.MSec, run >= 3 ? 3 : 1);
        lastWasHour = false;
        break;
      case '/':
        // Each "/" becomes the caller's date separator.
        out.append(run, dateSeparator);
        break;
      default:
        out.append(run, c);
        break;
    }
    i += run;
  }
  return out;
}

std::string DateTimeToText(std::string_view format, char dateSeparator, TDateTime dt) {
  // A zero value prints nothing. A value below 1 has no date part, so only the time is printed.
  if (dt == 0) return "";
  if (dt < 1) return FormatDateTime("hh:nn:ss", dt, dateSeparator);
  return FormatDateTime(format, dt, dateSeparator);
}

std::string DateTimeToTextShort(std::string_view format, char dateSeparator, TDateTime dt) {
  if (dt == 0) return "";
  if (dt < 1) return FormatDateTime("hh:nn", dt, dateSeparator);
  return FormatDateTime(format, dt, dateSeparator);
}

std::string UnixTimeToText(int64_t seconds, std::string_view format, char dateSeparator) {
  return DateTimeToText(format, dateSeparator, UnixToDateTime(seconds));
}
