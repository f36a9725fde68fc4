/*
 * Implements the built-in functions of the script language and the table that registers them.
 * TPasCalc::Call looks a name up without regard to case and hands the function its arguments and a
 * result to fill. The function checks the arguments, computes, and writes into variable arguments
 * where it has more to give than one result. It returns false for arguments it cannot use, or
 * throws EScriptConvertError with its own message; Call turns both into lastError_. Dates are
 * numbers: days from 30 December 1899, with the time as the fraction of a day.
 */
#include "ide/ScriptLibrary.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "assembler/CommonServices.h"
#include "memory/MemoryImage.h"
#include "platform/Files.h"
#include "window/WindowServices.h"

namespace tarn {

namespace {

using Args = std::vector<ScriptValue>;
using Kind = ScriptValue::Kind;

std::string upper(std::string s) {
  // The cast keeps characters above 127 from reaching toupper as negative values, for which its
  // behaviour is undefined; lower needs it for the same reason.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The argument list matches a pattern: 'n' number, 's' string, 'v' a
// variable of any kind, 'N' a number variable.
bool takes(const Args& a, const char* pattern) {
  const std::size_t n = std::char_traits<char>::length(pattern);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    switch (pattern[i]) {
      case 'n':
        if (!a[i].isNumber()) return false;
        break;
      case 's':
        if (!a[i].isString()) return false;
        break;
      case 'v':
        if (!a[i].isVar()) return false;
        break;
      case 'N':
        if (!a[i].isVar() || !a[i].isNumber()) return false;
        break;
      default:
        return false;
    }
  }
  return true;
}

// num and str store the result and return true, so a function can be one expression: takes, then
// num, joined by &&, which stops before the value is worked out when the arguments do not fit.
bool num(ScriptValue& r, long double v) {
  r.setNumber(v);
  return true;
}
bool str(ScriptValue& r, std::string s) {
  r.setString(std::move(s));
  return true;
}

// Integer arguments are truncated; values beyond 64 bits saturate.
int64_t trunc64(long double v) {
  if (std::isnan(v)) return 0;
  // The limits lie just inside the 64-bit range of about 9.223e18, because casting a value outside
  // that range is undefined. NaN fails both comparisons and so has its own test above.
  if (v >= 9.2e18L) return INT64_MAX;
  if (v <= -9.2e18L) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// Strips tabs, line ends and other control characters as well as spaces, since every code up to
// the space counts. Text of nothing else becomes empty.
std::string trimLeft(const std::string& s) {
  std::size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  return s.substr(b);
}
std::string trimRight(const std::string& s) {
  std::size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(0, e);
}

std::string floatToStr(long double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  char buf[128];
  // Fifteen decimals are printed and the trailing zeros then removed: 2.500000000000000 becomes
  // 2.5, while 3.000000000000000 also loses its bare point and becomes 3.
  std::snprintf(buf, sizeof buf, "%.15Lf", v);
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative value prints as zeros with a minus sign, which is dropped here.
  if (s == "-0") s = "0";
  return s;
}

// A whole text read as a number: decimal with optional fraction and
// exponent, or "$" and hexadecimal digits. Gives the 0-based index of the
// first character that does not fit, or npos when all of it does.
std::size_t readNumber(const std::string& s, long double& v) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  const std::size_t start = i;
  bool negative = false;
  // The sign is taken off here and applied at the end, so it also works before hexadecimal digits:
  // -$10 gives -16.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long double r = 0;
  bool digits = false;
  if (i < s.size() && s[i] == '$') {
    ++i;
    while (i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]))) {
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i++])));
      r = r * 16 + (c <= '9' ? c - '0' : c - 'A' + 10);
      digits = true;
    }
  } else {
    const std::size_t numStart = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
    }
    // An exponent counts only when a digit follows it; otherwise i stays on the e, which becomes
    // the character that does not fit. So 1e3 is 1000, while 1e reports index 1.
    if (digits && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      std::size_t j = i + 1;
      if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
      if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
        i = j;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
      }
    }
    if (digits) r = std::strtold(s.substr(numStart, i - numStart).c_str(), nullptr);
  }
  // Without a digit there is no number, and the answer is never npos. It is the character that
  // stopped the scan, or the start of the number when the text ended too early, as with a lone
  // minus sign.
  if (!digits) {
    v = 0;
    return i < s.size() ? i : (start < s.size() ? start : s.size());
  }
  v = negative ? -r : r;
  // Trailing spaces do not fit either, so callers that allow them trim the text first.
  return i == s.size() ? std::string::npos : i;
}

// Calendar ----------------------------------------------------------------------

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // The month index runs from 0 for March to 11 for February. Adding -3 to the unsigned m wraps
  // round to the right value.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil: splits the day count into era, year of the era, day of the year
// and month counted from March.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  // Division rounds towards zero, so a negative count is shifted first to make it round down; doe
  // then stays within 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // The correction terms take out the leap days, so that dividing by 365 gives a year from 0 to
  // 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the March year that began the year before, hence the added 1.
  y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}

// Day 0 of script dates; 1 January 1970 is day 25569. Subtracting kEpoch turns a count from
// daysFromCivil into a script date, and adding it goes back.
const int64_t kEpoch = daysFromCivil(1899, 12, 30);

// Dates from 1 January 1 to 31 December 9999; others (and NaN) are no date.
bool validDate(long double date) {
  // The upper limit is 1 January 10000 and is itself excluded, so that any time of day on 31
  // December 9999 still passes.
  return date >= -693593.0L && date < 2958466.0L;
}

bool isLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int daysInMonth(int y, int m) {
  // m indexes the table and must be 1 to 12; encodeDate tests the month before it asks for the
  // length.
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

void decodeDate(long double date, int& y, int& m, int& d) {
  // floor rather than truncation keeps time running forward before day 0: -0.25 is day -1, 29
  // December 1899, and decodeTime finds the fraction 0.75, which is 18:00.
  civilFromDays(static_cast<int64_t>(std::floor(date)) + kEpoch, y, m, d);
}

void decodeTime(long double t, int& h, int& n, int& s, int& ms) {
  const long double f = t - std::floor(t);
  int64_t total = std::llround(f * 86400000.0L);
  // A time within half a millisecond of midnight would round up to a full day and give hour 24.
  // The day comes from decodeDate and takes no carry, so the time is held at 23:59:59.999.
  total = std::min<int64_t>(total, 86399999);
  h = static_cast<int>(total / 3600000);
  n = static_cast<int>(total / 60000 % 60);
  s = static_cast<int>(total / 1000 % 60);
  ms = static_cast<int>(total % 1000);
}

bool encodeDate(long double y, long double m, long double d, long double& out) {
  const int64_t Y = trunc64(y), M = trunc64(m), D = trunc64(d);
  // The order matters, as the month must be known to be good before daysInMonth uses it. Huge
  // values, saturated by trunc64, fail these ranges too, and out is written only for a real date.
  if (Y < 1 || Y > 9999 || M < 1 || M > 12 || D < 1 ||
      D > daysInMonth(static_cast<int>(Y), static_cast<int>(M)))
    return false;
  out = static_cast<long double>(
      daysFromCivil(Y, static_cast<unsigned>(M), static_cast<unsigned>(D)) - kEpoch);
  return true;
}

bool encodeTime(long double h, long double n, long double s, long double ms, long double& out) {
  const int64_t H = trunc64(h), N = trunc64(n), S = trunc64(s), MS = trunc64(ms);
  if (H < 0 || H > 23 || N < 0 || N > 59 || S < 0 || S > 59 || MS < 0 || MS > 999) return false;
  // The result is below 1 and can be added to a date: 6:00 is 21600000 / 86400000 = 0.25.
  out = (H * 3600000 + N * 60000 + S * 1000 + MS) / 86400000.0L;
  return true;
}

long double nowLocal(bool date, bool time) {
  // One clock reading serves both parts, so date and time belong to the same moment even around
  // midnight. It counts whole seconds, so the result has no milliseconds.
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  long double r = 0;
  if (date) r += EncodeScriptDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  if (time) r += (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0L;
  return r;
}

std::string two(int v) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

const char* const kMonthNames[] = {"January",   "February", "March",    "April",
                                   "May",       "June",     "July",     "August",
                                   "September", "October",  "November", "December"};
const char* const kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};

// Gives 1 for Sunday to 7 for Saturday. Day 0 was a Saturday: (0 + 6) % 7 + 1 = 7. The second
// remainder is for dates before day 0, where % gives negative values: day -8 goes from -2 to 5 and
// gives 6, a Friday.
int dayOfWeek(long double date) {
  const int64_t d = static_cast<int64_t>(std::floor(date));
  return static_cast<int>(((d + 6) % 7 + 7) % 7) + 1;
}

// The date and time format letters: y, m (minutes right after h), d, h, n,
// s, z, am/pm, "c" for date and time; quoted text is copied.
std::string formatDateTime(const std::string& f, long double dt) {
  int y, mo, d, h, n, s, ms;
  decodeDate(dt, y, mo, d);
  decodeTime(dt, h, n, s, ms);
  std::string out;
  bool afterHour = false;
  bool ampm = false;
  {
    const std::string lf = lower(f);
    // Searched for in the whole format beforehand, because the hour usually stands before am/pm
    // and must already use the 12-hour clock.
    ampm = lf.find("am/pm") != std::string::npos;
  }
  for (std::size_t i = 0; i < f.size();) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(f[i])));
    std::size_t run = 1;
    while (i + run < f.size() && std::tolower(static_cast<unsigned char>(f[i + run])) == c) ++run;
    if (f[i] == '"' || f[i] == '\'') {
      // Quoted text is copied without its quotes; when the closing quote is absent, the rest of
      // the format is taken.
      const std::size_t end = f.find(f[i], i + 1);
      out += f.substr(i + 1, (end == std::string::npos ? f.size() : end) - i - 1);
      i = end == std::string::npos ? f.size() : end + 1;
      continue;
    }
    if (c == 'a' && lower(f.substr(i, 5)) == "am/pm") {
      out += h < 12 ? "am" : "pm";
      i += 5;
      continue;
    }
    switch (c) {
      case 'y':
        out += run <= 2 ? two(y % 100) : std::to_string(y);
        break;
      case 'm':
        // In hh:mm the m means minutes, but three or more letters still mean a month name. The
        // flag is then cleared, so a later m is a month again.
        if (afterHour && run <= 2)
          out += run == 2 ? two(n) : std::to_string(n);
        else if (run >= 4)
          out += kMonthNames[mo - 1];
        else if (run == 3)
          out += std::string(kMonthNames[mo - 1]).substr(0, 3);
        else
          out += run == 2 ? two(mo) : std::to_string(mo);
        afterHour = false;
        break;
      case 'd':
        if (run >= 4)
          out += kDayNames[dayOfWeek(dt) - 1];
        else if (run == 3)
          out += std::string(kDayNames[dayOfWeek(dt) - 1]).substr(0, 3);
        else
          out += run == 2 ? two(d) : std::to_string(d);
        break;
      case 'h': {
        int hh = h;
        // 0 becomes 12 and 13 becomes 1, while 12 itself must not turn into 0.
        if (ampm) hh = h % 12 == 0 ? 12 : h % 12;
        out += run >= 2 ? two(hh) : std::to_string(hh);
        afterHour = true;
        i += run;
        continue;
      }
      case 'n':
        out += run >= 2 ? two(n) : std::to_string(n);
        break;
      case 's':
        out += run >= 2 ? two(s) : std::to_string(s);
        break;
      case 'z': {
        char b[8];
        std::snprintf(b, sizeof b, run >= 3 ? "%03d" : "%d", ms);
        out += b;
        break;
      }
      case 'c':
        out += ScriptDateToStr(dt) + " " + ScriptTimeToStr(dt);
        break;
      case '/':
        // Slashes are written as dashes, the separator that ScriptDateToStr also uses.
        out += std::string(run, '-');
        break;
      default:
        out += f.substr(i, run);
        // A space or a colon lets a following m still mean minutes; another character copied here
        // ends that, so in h-m the m is a month.
        if (c != ' ' && c != ':') afterHour = false;
        i += run;
        continue;
    }
    i += run;
  }
  return out;
}

bool strToDate(const std::string& text, long double& out) {
  int y, m, d;
  char tail;
  // tail catches a character left after the day: 2024-03-01x gives four conversions and is
  // refused. Days that do not exist, such as 30 February, are left to encodeDate.
  if (std::sscanf(trimLeft(trimRight(text)).c_str(), "%d-%d-%d%c", &y, &m, &d, &tail) != 3)
    return false;
  return encodeDate(y, m, d, out);
}

bool strToTime(const std::string& text, long double& out) {
  int h, n, s = 0;
  char tail;
  const std::string t = trimLeft(trimRight(text));
  const int got = std::sscanf(t.c_str(), "%d:%d:%d%c", &h, &n, &s, &tail);
  // Seconds may be left out and then stay 0. A fourth conversion means there is text after the
  // seconds, which is refused.
  if (got != 2 && got != 3) return false;
  return encodeTime(h, n, s, 0, out);
}

// Format --------------------------------------------------------------------------

std::string thousands(const std::string& digits) {
  // digits: optional sign, integer part, optional fraction.
  std::size_t start = digits[0] == '-' ? 1 : 0;
  std::size_t dot = digits.find('.');
  if (dot == std::string::npos) dot = digits.size();
  std::string r = digits.substr(0, start);
  for (std::size_t i = start; i < dot; ++i) {
    r += digits[i];
    // A comma follows a digit when the digits still to come before the point are a multiple of
    // three. In 1234567.89 that is after the 1, with six left, and after the 4, with three left,
    // giving 1,234,567.89.
    const std::size_t left = dot - i - 1;
    if (left > 0 && left % 3 == 0) r += ',';
  }
  return r + digits.substr(dot);
}

bool formatOne(const std::string& directive, const ScriptValue& v, std::string& out) {
  // directive: "%" [index ":"] ["-"] [width] ["." precision] letter
  std::size_t i = 1;
  const std::size_t colon = directive.find(':');
  if (colon != std::string::npos) i = colon + 1;
  bool left = false;
  if (i < directive.size() && directive[i] == '-') left = true, ++i;
  // -1 marks a part that is absent, since 0 is a precision in its own right: %.0f prints no
  // decimals, %f prints two.
  int width = -1, prec = -1;
  if (i < directive.size() && std::isdigit(static_cast<unsigned char>(directive[i]))) {
    width = 0;
    // No end test is needed, because format ends the directive with a letter and that stops the
    // loop.
    while (std::isdigit(static_cast<unsigned char>(directive[i])))
      width = width * 10 + (directive[i++] - '0');
  }
  if (i < directive.size() && directive[i] == '.') {
    ++i;
    prec = 0;
    while (std::isdigit(static_cast<unsigned char>(directive[i])))
      prec = prec * 10 + (directive[i++] - '0');
  }
  const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(directive.back())));
  std::string body;
  char buf[512];
  switch (type) {
    case 'd':
    case 'u':
    case 'x':
    case 'p': {
      if (!v.isNumber()) return false;
      // Num can hold a fraction, which the integer forms cut off. For x, p and u a negative value
      // shows as its 64-bit pattern, so -1 in x gives sixteen F digits.
      const int64_t n = trunc64(v.Num);
      if (type == 'x' || type == 'p')
        std::snprintf(buf, sizeof buf, "%.*llX", type == 'p' ? 8 : std::max(prec, 1),
                      static_cast<unsigned long long>(n));
      else if (type == 'u')
        std::snprintf(buf, sizeof buf, "%.*llu", std::max(prec, 1),
                      static_cast<unsigned long long>(n));
      else
        std::snprintf(buf, sizeof buf, "%.*lld", std::max(prec, 1), static_cast<long long>(n));
      body = buf;
      break;
    }
    case 'e':
      if (!v.isNumber()) return false;
      // The precision counts all significant digits, while snprintf counts those after the point,
      // hence one less: %.3e of 1234.5 prints 1.23E+03.
      std::snprintf(buf, sizeof buf, "%.*LE", (prec < 0 ? 15 : std::max(prec, 1)) - 1, v.Num);
      body = buf;
      break;
    case 'f':
    case 'n':
    case 'm':
      if (!v.isNumber()) return false;
      std::snprintf(buf, sizeof buf, "%.*Lf", prec < 0 ? 2 : std::min(prec, 18), v.Num);
      body = type == 'f' ? std::string(buf) : thousands(buf);
      break;
    case 'g':
      if (!v.isNumber()) return false;
      std::snprintf(buf, sizeof buf, "%.*LG", prec < 0 ? 15 : std::max(prec, 1), v.Num);
      body = buf;
      break;
    case 's':
      if (!v.isString()) return false;
      // For strings the precision is a maximum length: %.3s of Format gives For.
      body = prec >= 0 ? v.Str.substr(0, static_cast<std::size_t>(prec)) : v.Str;
      break;
    default:
      return false;
  }
  // Width is a minimum: 42 gets three spaces before it in %5d and three after it in %-5d, and a
  // longer body is not cut. The cast keeps the comparison signed, so that the absent width of -1
  // pads nothing.
  if (width > static_cast<int>(body.size())) {
    const std::string pad(static_cast<std::size_t>(width) - body.size(), ' ');
    body = left ? body + pad : pad + body;
  }
  out += body;
  return true;
}

// Copies plain text and gives each directive the next value through formatOne. Values are taken
// from a[first] on, which lets fFormat step over its own format text in a[0]; values left over are
// ignored.
bool format(const std::string& fmt, const Args& a, std::size_t first, std::string& out) {
  std::size_t next = first;
  for (std::size_t i = 0; i < fmt.size();) {
    if (fmt[i] != '%') {
      out += fmt[i++];
      continue;
    }
    if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // The directive runs up to the first letter, so sign, width and precision come along: %-8.3f
    // is cut out whole.
    std::size_t j = i + 1;
    while (j < fmt.size() && !std::isalpha(static_cast<unsigned char>(fmt[j]))) ++j;
    if (j >= fmt.size()) {
      out += fmt.substr(i);  // a "%" with no conversion after it
      break;
    }
    const std::string directive = fmt.substr(i, j - i + 1);
    i = j + 1;
    if (next >= a.size()) continue;  // nothing left to format
    // One value of the wrong kind fails the whole call, and fFormat then drops the text built so
    // far.
    if (!formatOne(directive, a[next++], out)) return false;
  }
  return true;
}

// The functions --------------------------------------------------------------------

bool fVal(TPasCalc&, Args& a, ScriptValue&) {
  if (a.size() != 3 || !a[0].isString() || !a[1].isVar() || !a[2].isVar()) return false;
  long double v = 0;
  // The second argument receives the number and the third a position: 0 for success, else the
  // 1-based place of the first character that does not fit. For 12x readNumber gives index 2, so
  // the script sees the number 0 and the position 3.
  const std::size_t bad = readNumber(a[0].Str, v);
  a[1].setNumber(bad == std::string::npos ? v : 0);
  a[2].setNumber(bad == std::string::npos ? 0 : static_cast<long double>(bad + 1));
  return true;
}

bool fIntToStr(TPasCalc&, Args& a, ScriptValue& r) {
  if (!takes(a, "n")) return false;
  // Going through text rather than trunc64 keeps large numbers from saturating at 64 bits. The
  // fraction is cut off, not rounded: 2.7 gives 2, and -0.5 gives -0, which is put right below.
  std::string s = floatToStr(a[0].Num);
  if (const auto dot = s.find('.'); dot != std::string::npos) s.erase(dot);
  if (s == "-0") s = "0";
  return str(r, s);
}

bool fStrToInt(TPasCalc&, Args& a, ScriptValue& r) {
  if (!takes(a, "s")) return false;
  const std::string t = trimLeft(trimRight(a[0].Str));
  long double v = 0;
  // 1.0 and 1e3 are whole numbers but are refused for their spelling. Throwing lets the message
  // name the text, where false would leave only the general one from Call.
  if (t.empty() || readNumber(t, v) != std::string::npos || v != std::floor(v) ||
      t.find_first_of(".eE") != std::string::npos || std::fabs(v) > 9.2e18L)
    throw EScriptConvertError("'" + a[0].Str + "' is not a valid integer value");
  return num(r, v);
}

bool fFloatToStr(TPasCalc&, Args& a, ScriptValue& r) {
  return takes(a, "n") && str(r, floatToStr(a[0].Num));
}

bool fStrToFloat(TPasCalc&, Args& a, ScriptValue& r) {
  if (!takes(a, "s")) return false;
  const std::string t = trimLeft(trimRight(a[0].Str));
  long double v = 0;
  // Text that is no number counts as an invalid argument here, not as a conversion error as in
  // fStrToInt.
  if (t.empty() || readNumber(t, v) != std::string::npos) return false;
  return num(r, v);
}

bool fCopy(TPasCalc&, Args& a, ScriptValue& r) {
  if (!takes(a, "snn")) return false;
  const auto& s = a[0].Str;
  // Positions are 1-based, and one below 1 counts as 1 without shortening the count: Copy of
  // Spectrum from 0 for 4 gives Spec. A count that runs past the end takes what there is.
  int64_t index = std::max<int64_t>(trunc64(a[1].Num), 1);
  const int64_t count = trunc64(a[2].Num);
  if (index > static_cast<int64_t>(s.size()) || count <= 0) return str(r, "");
  return str(r, s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)));
}

bool fPos(TPasCalc&, Args& a, ScriptValue& r) {
  if (!takes(a, "ss")) return false;
  // find would report empty text at index 0, which would come out as position 1.
  if (a[0].Str.empty()) return num(r, 0);
  const auto p = a[1].Str.find(a[0].Str);
  return num(r, p == std::string::npos ? 0 : static_cast<long double>(p + 1));
}

bool fLength(TPasCalc&, Args& a, ScriptValue& r) {
  return takes(a, "s") && num(r, static_cast<long double>(a[0].Str.size()));
}

bool fInsert(TPasCalc&, Args& a, ScriptValue& r) {
  if (a.size() != 3 || !a[0].isString() || !a[1].isVar() || !a[1].isString() || !a[2].isNumber())
    return false;
  std::string s = a[1].Str;
  // A position below 1 inserts at the front and one beyond the end appends. The changed text goes
  // both into the variable and into the result.
  const int64_t index =
      std::clamp<int64_t>(trunc64(a[2].Num), 1, static_cast<int64_t>(s.size()) + 1);
  s.insert(static_cast<std::size_t>(index - 1), a[0].Str);
  a[1].setString(s);
  return str(r, s);
}

bool fDelete(TPasCalc&, Args& a, ScriptValue& r) {
  if (a.size() != 3 || !a[0].isVar() || !a[0].isString() || !a[1].isNumber() || !a[2].isNumber())
    return false;
  std::string s = a[0].Str;
  const int64_t index = trunc64(a[1].Num), count = trunc64(a[2].Num);
  // A position outside the text deletes nothing, where fInsert would pull it into range; a count
  // that runs past the end deletes as far as the end.
  if (index >= 1 && index <= static_cast<int64_t>(s.size()) && count > 0)
    s.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
  a[0].setString(s);
  return str(r, s);
}

bool fTrim(TPasCalc&, Args& a, ScriptValue& r) {
  return takes(a, "s") && str(r, trimLeft(trimRight(a[0].Str)));
}
bool fTrimLeft(TPasCalc&, Args& a, ScriptValue& r) {
  return takes(a, "s") && str(r, trimLeft(a[0].Str));
}
bool fTrimRight(TPasCalc&, Args& a, ScriptValue& r) {
  return takes(a, "s") && str(r, trimRight(a[0].Str));
}
bool fUpperCase(TPasCalc&, Args& a, ScriptValue& r) {
  return takes(a, "s") && str(r, upper(a[0].Str));
}
bool fLowerCase(TPasCalc&, Args& a, ScriptValue& r) {
  return takes(a, "s") && str(r, lower(a[0].Str));
}

bool fFormat(TPasCalc&, Args& a, ScriptValue& r) {
  // At least one value must follow the format text, even when that text has no directive.
  if (a.size() < 2 || !a[0].isString()) return false;
  std::string out;
  if (!format(a[0].Str, a, 1, out)) return false;
  return str(r, out);
}

bool fNow(TPasCalc&, Args& a, ScriptValue& r) {
  return a.empty() && num(r, nowLocal(true, true));
}
bool fDate(TPasCalc&, Args& a, ScriptValue& r) {
  return a.empty() && num(r, nowLocal(true, false));
}
bool fTime(TPasCalc&, Args& a, ScriptValue& r) {
  return a.empty() && num(r, nowLocal(false, true));
}

bool fDateToStr(TPasCalc&, Args& a, ScriptValue& r) {
  // validDate must come first: the conversion casts the day to an integer, which is undefined for
  // NaN and huge values. The other functions that take a date apart keep the same order.
  return takes(a, "n") && validDate(a[0].Num) && str(r, ScriptDateToStr(a[0].Num));
}
bool fTimeToStr(TPasCalc&, Args& a, ScriptValue& r) {
  return takes(a, "n") && validDate(a[0].Num) && str(r, ScriptTimeToStr(a[0].Num));
}

bool fStrToDate(TPasCalc&, Args& a, ScriptValue& r) {
  if (!takes(a, "s")) return false;
  long double d;
  if (!strToDate(a[0].Str, d)) throw EScriptConvertError("'" + a[0].Str + "' is not a valid date");
  return num(r, d);
}

bool fStrToTime(TPasCalc&, Args& a, ScriptValue& r) {
  if (!takes(a, "s")) return false;
  long double t;
  if (!strToTime(a[0].Str, t)) throw EScriptConvertError("'" + a[0].Str + "' is not a valid time");
  return num(r, t);
}

bool fFormatDateTime(TPasCalc&, Args& a, ScriptValue& r) {
  return takes(a, "sn") && validDate(a[1].Num) && str(r, formatDateTime(a[0].Str, a[1].Num));
}

bool fDayOfWeek(TPasCalc&, Args& a, ScriptValue& r) {
  return takes(a, "n") && validDate(a[0].Num) && num(r, dayOfWeek(a[0].Num));
}

bool fIncMonth(TPasCalc&, Args& a, ScriptValue& r) {
  if ((!takes(a, "n") && !takes(a, "nn")) || !validDate(a[0].Num)) return false;
  const int64_t by = a.size() == 2 ? trunc64(a[1].Num) : 1;
  int y, m, d;
  decodeDate(a[0].Num, y, m, d);
  // Counting months from year 0 lets the year carry by division. For 31 January 2024 plus 1 the
  // count is 24289, which is year 2024 with remainder 1, February; the day is then limited to the
  // 29 that month has.
  int64_t months = static_cast<int64_t>(y) * 12 + (m - 1) + by;
  // Rounds down for negative counts as well, so the remainder stays within 0 to 11 and nm within 1
  // to 12.
  const int64_t ny = months >= 0 ? months / 12 : (months - 11) / 12;
  const int nm = static_cast<int>(months - ny * 12) + 1;
  if (ny < 1 || ny > 9999) return false;
  const int nd = std::min(d, daysInMonth(static_cast<int>(ny), nm));
  // The time of day is set aside and added back, as the new day is built from whole days.
  const long double frac = a[0].Num - std::floor(a[0].Num);
  return num(r,
             static_cast<long double>(
                 daysFromCivil(ny, static_cast<unsigned>(nm), static_cast<unsigned>(nd)) - kEpoch) +
                 frac);
}

bool fDecodeDate(TPasCalc&, Args& a, ScriptValue&) {
  // All three variables are checked before the first is set, so a refused call changes none of
  // them; fDecodeTime keeps to this too.
  if (a.size() != 4 || !a[0].isNumber() || !validDate(a[0].Num) || !a[1].isVar() || !a[2].isVar() ||
      !a[3].isVar())
    return false;
  int y, m, d;
  decodeDate(a[0].Num, y, m, d);
  a[1].setNumber(y);
  a[2].setNumber(m);
  a[3].setNumber(d);
  return true;
}

bool fDecodeTime(TPasCalc&, Args& a, ScriptValue&) {
  if (a.size() != 5 || !a[0].isNumber() || !validDate(a[0].Num)) return false;
  for (int i = 1; i < 5; ++i)
    if (!a[static_cast<std::size_t>(i)].isVar()) return false;
  int h, n, s, ms;
  decodeTime(a[0].Num, h, n, s, ms);
  a[1].setNumber(h);
  a[2].setNumber(n);
  a[3].setNumber(s);
  a[4].setNumber(ms);
  return true;
}

bool fEncodeDate(TPasCalc&, Args& a, ScriptValue& r) {
  long double d;
  if (!takes(a, "nnn")) return false;
  // A wrong count or kind returns false above, but numbers that form no date throw, for a message
  // of their own; fEncodeTime does likewise.
  if (!encodeDate(a[0].Num, a[1].Num, a[2].Num, d))
    throw EScriptConvertError("Invalid argument to date encode");
  return num(r, d);
}

bool fEncodeTime(TPasCalc&, Args& a, ScriptValue& r) {
  long double t;
  if (!takes(a, "nnnn")) return false;
  if (!encodeTime(a[0].Num, a[1].Num, a[2].Num, a[3].Num, t))
    throw EScriptConvertError("Invalid argument to time encode");
  return num(r, t);
}

// Turns a function of one number into a script function. As F is a template argument, each
// instance is a plain function that fits the table, and the wrappers below give the overloaded
// cmath names the one signature it takes. The result is not examined: Sqrt of -1 hands NaN to the
// script.
template <long double (*F)(long double)>
bool math1(TPasCalc&, Args& a, ScriptValue& r) {
  return takes(a, "n") && num(r, F(a[0].Num));
}

long double absL(long double x) {
  return std::fabs(x);
}
// Stays in floating point, so large values keep their size; truncL goes through trunc64 instead,
// which saturates and turns NaN into 0.
long double intL(long double x) {
  return std::trunc(x);
}
// The fraction keeps the sign of the number: -2.25 gives -0.25.
long double fracL(long double x) {
  return x - std::trunc(x);
}
long double roundL(long double x) {
  return std::nearbyint(x);
}  // ties to even
long double ceilL(long double x) {
  return std::ceil(x);
}
long double floorL(long double x) {
  return std::floor(x);
}
long double truncL(long double x) {
  return static_cast<long double>(trunc64(x));
}
long double sinL(long double x) {
  return std::sin(x);
}
long double cosL(long double x) {
  return std::cos(x);
}
long double tanL(long double x) {
  return std::tan(x);
}
long double asinL(long double x) {
  return std::asin(x);
}
long double acosL(long double x) {
  return std::acos(x);
}
long double atanL(long double x) {
  return std::atan(x);
}
long double expL(long double x) {
  return std::exp(x);
}
long double lnL(long double x) {
  return std::log(x);
}
long double sqrL(long double x) {
  return x * x;
}
long double sqrtL(long double x) {
  return std::sqrt(x);
}

bool fIntPower(TPasCalc&, Args& a, ScriptValue& r) {
  if (!takes(a, "nn")) return false;
  // The exponent is cut to a whole number, so 3.9 counts as 3.
  const int64_t e = trunc64(a[1].Num);
  return num(r, std::pow(a[0].Num, static_cast<long double>(e)));
}

bool step(Args& a, ScriptValue& r, int sign) {
  // The first argument must be a number variable, because it is changed in place. A second one
  // gives the amount, which is otherwise 1, and the new value is also the result.
  if (!(takes(a, "N") || (a.size() == 2 && a[0].isVar() && a[0].isNumber() && a[1].isNumber())))
    return false;
  const long double by = a.size() == 2 ? a[1].Num : 1;
  a[0].setNumber(a[0].Num + sign * by);
  return num(r, a[0].Num);
}
bool fInc(TPasCalc&, Args& a, ScriptValue& r) {
  return step(a, r, 1);
}
bool fDec(TPasCalc&, Args& a, ScriptValue& r) {
  return step(a, r, -1);
}

bool fFileExists(TPasCalc&, Args& a, ScriptValue& r) {
  return takes(a, "s") && num(r, platform::fileExists(a[0].Str) ? 1 : 0);
}

bool fFileDelete(TPasCalc&, Args& a, ScriptValue& r) {
  // Gives 1 only when the file was there and its deletion succeeded; a file that does not exist
  // gives 0 and no error.
  return takes(a, "s") &&
         num(r, platform::fileExists(a[0].Str) && platform::deleteFile(a[0].Str) ? 1 : 0);
}

// The arguments must share the kind of the first, since numbers and strings have no common order.
// Strict comparison keeps the first among equals. Strings compare by character code, so a capital
// Z comes before a small a.
bool extreme(Args& a, ScriptValue& r, bool wantMax) {
  if (a.empty()) return false;
  const Kind k = a[0].kind;
  std::size_t best = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != k) return false;
    const bool better = k == Kind::Number
                            ? (wantMax ? a[i].Num > a[best].Num : a[i].Num < a[best].Num)
                            : (wantMax ? a[i].Str > a[best].Str : a[i].Str < a[best].Str);
    if (better) best = i;
  }
  if (k == Kind::Number) return num(r, a[best].Num);
  return str(r, a[best].Str);
}
bool fMin(TPasCalc&, Args& a, ScriptValue& r) {
  return extreme(a, r, false);
}
bool fMax(TPasCalc&, Args& a, ScriptValue& r) {
  return extreme(a, r, true);
}

bool fGetVar(TPasCalc& c, Args& a, ScriptValue& r) {
  if (!takes(a, "s")) return false;
  ScriptValue v;
  // VarByName matches the name exactly, so fGetVar and fSetVar both turn it to upper case. A
  // variable stored under a name with small letters is not found here, and an unknown name refuses
  // the call.
  if (!c.VarByName(upper(a[0].Str), v)) return false;
  if (v.isNumber()) return num(r, v.Num);
  return str(r, v.Str);
}

bool fSetVar(TPasCalc& c, Args& a, ScriptValue&) {
  if (a.size() != 2 || !a[0].isString()) return false;
  // A variable that does not exist yet is created, and an existing one may change between number
  // and string. The result is left as it came in.
  if (a[1].isNumber())
    c.SetVarNum(upper(a[0].Str), a[1].Num);
  else
    c.SetVarStr(upper(a[0].Str), a[1].Str);
  return true;
}

bool fDecode(TPasCalc&, Args& a, ScriptValue& r) {
  if (a.size() < 3) return false;
  const ScriptValue& x = a[0];
  // The arguments are a value, pairs of match and answer, and perhaps a default. Decode(2, 1, "a",
  // 2, "b", "c") has six, so there are 5 / 2 = 2 pairs; the second one matches and gives b.
  const std::size_t pairs = (a.size() - 1) / 2;
  for (std::size_t p = 0; p < pairs; ++p) {
    const ScriptValue& match = a[1 + 2 * p];
    // A number and a string never match, even when they look alike.
    if (match.kind != x.kind) continue;
    if (x.isNumber() ? match.Num == x.Num : match.Str == x.Str) {
      r = a[2 + 2 * p];
      // r is a copy of an argument and would otherwise carry the name of the variable it came
      // from.
      r.Name.clear();
      return true;
    }
  }
  // An even count leaves one argument after the pairs, the default. With neither a match nor a
  // default the call is refused.
  if (a.size() % 2 == 0) {
    r = a.back();
    r.Name.clear();
    return true;
  }
  return false;
}

bool fYearDays(TPasCalc&, Args& a, ScriptValue& r) {
  if (!takes(a, "n") || !validDate(a[0].Num)) return false;
  int y, m, d;
  decodeDate(a[0].Num, y, m, d);
  return num(r, isLeap(y) ? 366 : 365);
}

bool fYearFrac(TPasCalc&, Args& a, ScriptValue& r) {
  if (!takes(a, "nn") || !validDate(a[0].Num) || !validDate(a[1].Num)) return false;
  const long double from = std::min(a[0].Num, a[1].Num), to = std::max(a[0].Num, a[1].Num);
  int y1, y2, m, d;
  decodeDate(from, y1, m, d);
  decodeDate(to, y2, m, d);
  long double sum = 0;
  // Each calendar year adds its share measured by its own length. From 1 July 2023 to 1 July 2024
  // that is 184 / 365 + 182 / 366, about 1.0014. Swapping the two dates gives the same result.
  for (int y = y1; y <= y2; ++y) {
    const long double start = EncodeScriptDate(y, 1, 1), end = EncodeScriptDate(y + 1, 1, 1);
    const long double lo = std::max(from, start), hi = std::min(to, end);
    // Skips the last year when the later date is exactly its 1 January, as no time of that year is
    // covered.
    if (hi > lo) sum += (hi - lo) / (end - start);
  }
  return num(r, sum);
}

bool fReport(TPasCalc& c, Args& a, ScriptValue& r) {
  if (!takes(a, "s")) return false;
  // Without a window the text goes nowhere, yet the call still succeeds.
  if (c.window) c.window->model().mDebugMemo.add(a[0].Str);
  return num(r, 1);
}

bool fClearReports(TPasCalc&, Args& a, ScriptValue& r) {
  return a.empty() && num(r, 1);
}

// The address is a cell of the memory image, not a Z80 address; one outside
// the image reads 0 and writes nothing.
bool fMem(TPasCalc& c, Args& a, ScriptValue& r) {
  if (!takes(a, "n") && !takes(a, "nn")) return false;
  const int64_t cell = SafeRound(a[0].Num);
  // An absent memory image counts as outside, so the read and the write below need no further
  // test.
  const bool inside = c.memory && cell >= 0 && cell < static_cast<int64_t>(kMemCellCount);
  if (a.size() == 1)
    return num(r, inside ? c.memory->MemCells[static_cast<std::size_t>(cell)].Value : 0);
  // Only the low byte is stored: 256 writes 0 and -1 writes 255. This form sets no result.
  if (inside)
    c.memory->MemCells[static_cast<std::size_t>(cell)].Value =
        static_cast<uint8_t>(SafeRound(a[1].Num) & 255);
  return true;
}

struct Entry {
  const char* name;
  TScriptFunction fn;
};

// RegisterScriptFunctions adds the entries in this order and spelling; lookup ignores case, so two
// names must differ by more than that.
constexpr Entry kLibrary[] = {
    {"Val", fVal},
    {"IntToStr", fIntToStr},
    {"StrToInt", fStrToInt},
    {"FloatToStr", fFloatToStr},
    {"StrToFloat", fStrToFloat},
    {"Copy", fCopy},
    {"Pos", fPos},
    {"Length", fLength},
    {"Insert", fInsert},
    {"Delete", fDelete},
    {"Trim", fTrim},
    {"TrimLeft", fTrimLeft},
    {"TrimRight", fTrimRight},
    {"UpperCase", fUpperCase},
    {"LowerCase", fLowerCase},
    {"Format", fFormat},
    {"Now", fNow},
    {"Date", fDate},
    {"Time", fTime},
    {"DateToStr", fDateToStr},
    {"StrToDate", fStrToDate},
    {"TimeToStr", fTimeToStr},
    {"StrToTime", fStrToTime},
    {"FormatDateTime", fFormatDateTime},
    {"DayOfWeek", fDayOfWeek},
    {"IncMonth", fIncMonth},
    {"DecodeDate", fDecodeDate},
    {"DecodeTime", fDecodeTime},
    {"EncodeDate", fEncodeDate},
    {"EncodeTime", fEncodeTime},
    {"Abs", math1<absL>},
    {"Int", math1<intL>},
    {"Frac", math1<fracL>},
    {"Round", math1<roundL>},
    {"Ceil", math1<ceilL>},
    {"Floor", math1<floorL>},
    {"Trunc", math1<truncL>},
    {"Sin", math1<sinL>},
    {"Cos", math1<cosL>},
    {"Tan", math1<tanL>},
    {"ArcSin", math1<asinL>},
    {"ArcCos", math1<acosL>},
    {"ArcTan", math1<atanL>},
    {"Exp", math1<expL>},
    {"Ln", math1<lnL>},
    {"IntPower", fIntPower},
    {"Sqr", math1<sqrL>},
    {"Sqrt", math1<sqrtL>},
    {"Inc", fInc},
    {"Dec", fDec},
    {"FileExists", fFileExists},
    {"FileDelete", fFileDelete},
    {"Min", fMin},
    {"Max", fMax},
    {"GetVar", fGetVar},
    {"SetVar", fSetVar},
    {"Decode", fDecode},
    {"YearDays", fYearDays},
    {"YearFrac", fYearFrac},
    {"Report", fReport},
    {"ClearReports", fClearReports},
    {"Mem", fMem},
};

}  // namespace

// Checks nothing, so the month must already be 1 to 12. fYearFrac depends on this for the year
// 9999, whose end it asks for as 1 January 10000, a date encodeDate refuses.
long double EncodeScriptDate(int Year, int Month, int Day) {
  return static_cast<long double>(
      daysFromCivil(Year, static_cast<unsigned>(Month), static_cast<unsigned>(Day)) - kEpoch);
}

std::string ScriptDateToStr(long double Date) {
  int y, m, d;
  decodeDate(Date, y, m, d);
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", y, m, d);
  return b;
}

std::string ScriptTimeToStr(long double Time) {
  int h, n, s, ms;
  decodeTime(Time, h, n, s, ms);
  char b[32];
  // Milliseconds are cut, not rounded, so 23:59:59.999 is still written as 23:59:59.
  std::snprintf(b, sizeof b, "%02d:%02d:%02d", h, n, s);
  return b;
}

void TPasCalc::SetFunction(const std::string& Name, TScriptFunction Function) {
  const std::string key = upper(Name);
  // order_ keeps the place and spelling of the first registration; registering the name again, in
  // any case, replaces only the function.
  if (!functions_.count(key)) order_.push_back(Name);
  functions_[key] = Function;
}

bool TPasCalc::Call(const std::string& Name, std::vector<ScriptValue>& Args, ScriptValue& Result) {
  // Cleared first, so that after a successful call lastError_ is empty and not left over from an
  // earlier one.
  lastError_.clear();
  const auto it = functions_.find(upper(Name));
  if (it == functions_.end()) {
    lastError_ = "Unknown function " + Name;
    return false;
  }
  try {
    // Args is passed on without a copy, because functions such as Inc and Val write into its
    // variables. Exceptions other than EScriptConvertError pass through to the caller.
    if (it->second(*this, Args, Result)) return true;
    lastError_ = "Invalid arguments to " + Name;
  } catch (const EScriptConvertError& e) {
    lastError_ = e.what();
  }
  return false;
}

bool TPasCalc::VarByName(const std::string& Name, ScriptValue& Value) const {
  const auto it = vars_.find(Name);
  // Value is left untouched when the name is unknown.
  if (it == vars_.end()) return false;
  Value = it->second;
  return true;
}

void TPasCalc::SetVarNum(const std::string& Name, long double Value) {
  // Replaces the whole entry, so a string variable of this name becomes a number; SetVarStr does
  // the reverse.
  vars_[Name] = ScriptValue::number(Value);
}

void TPasCalc::SetVarStr(const std::string& Name, const std::string& Value) {
  vars_[Name] = ScriptValue::string(Value);
}

// A function registered later under one of these names takes its place, so additions that are
// meant to override the library must come after this call.
void RegisterScriptFunctions(TPasCalc& Interpreter) {
  for (const Entry& e : kLibrary) Interpreter.SetFunction(e.name, e.fn);
}

}  // namespace tarn
