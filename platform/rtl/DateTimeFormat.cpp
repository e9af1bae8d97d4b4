/*
 * Turns a TDateTime into text by a pattern and reads dates and times back from text, both driven
 * by the global FormatSettings. TDateTimeWriter decodes the value once, then walks the pattern and
 * appends to one result string. For the c, t and five- or six-d specifiers it recurses into the
 * settings' own forms. Reading uses TScanner, a cursor that skips spaces before each token.
 * ScanDate and ScanTime consume from one shared scanner, so a date can be followed by a time, and
 * the public readers accept a text only when the scanner then stands at its end.
 */
#include "platform/rtl/DateTimeFormat.h"

#include <cstring>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

namespace rtl {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
bool IsQuote(char c) { return c == '\'' || c == '"'; }

// Length of the am/pm, a/p or ampm specifier at i, or 0.
size_t AmPmLength(std::string_view f, size_t i) {
  if (StartsText("am/pm", f.substr(i))) return 5;
  if (StartsText("ampm", f.substr(i))) return 4;
  if (StartsText("a/p", f.substr(i))) return 3;
  return 0;
}

// The hours before an am/pm specifier are on the 12-hour clock.
bool TwelveHourClock(std::string_view f, size_t AFrom) {
  // Searches from AFrom to the end of the pattern, so an am/pm anywhere after the hours counts,
  // not only one right after them. Quoted text is stepped over so that a literal "am" does not
  // switch the clock, and an unclosed quote ends the search with false.
  for (size_t i = AFrom; i < f.size(); ++i) {
    if (IsQuote(f[i])) {
      const size_t e = f.find(f[i], i + 1);
      if (e == std::string_view::npos) return false;
      i = e;
    } else if (AmPmLength(f, i) > 0) {
      return true;
    }
  }
  return false;
}

class TDateTimeWriter {
 public:
  explicit TDateTimeWriter(TDateTime AValue) : FDayOfWeek(DayOfWeek(AValue)) {
    DecodeDateTime(AValue, FYear, FMonth, FDay, FHour, FMin, FSec, FMSec);
  }

  // ADepth bounds the nesting of the settings' own forms.
  void Write(std::string_view f, int ADepth) {
    // Depth 0 is the caller's pattern, so a settings form such as ShortDateFormat under c may name
    // one further form. At depth 3 nothing is written, which also stops a form that names itself.
    if (ADepth > 2) return;
    const TFormatSettings& fs = FormatSettings;
    char last = 0;  // the previous specifier, for m after h
    for (size_t i = 0; i < f.size();) {
      const char c = f[i], u = Upper(c);
      size_t count = 1;
      if (u != 0 && std::strchr("YMDHNSZT", u))
        while (i + count < f.size() && Upper(f[i + count]) == u) ++count;
      switch (u) {
        case 'Y':
          // One or two y's give the two-digit year: 2026 gives "26" and 2005 gives "05".
          if (count <= 2) Number(FYear % 100, 2);
          else Number(FYear, 4);
          break;
        case 'M':
          // A letter other than a separator or literal resets last, so in "hh:mm" the ':' keeps
          // last at 'H' and mm reads as minutes. "mmm" and longer are always month names.
          if (last == 'H' && count <= 2) Number(FMin, int(count));
          else if (count <= 2) Number(FMonth, int(count));
          else FResult += (count == 3 ? fs.ShortMonthNames : fs.LongMonthNames)[FMonth - 1];
          break;
        case 'D':
          if (count <= 2) Number(FDay, int(count));
          else if (count == 3) FResult += fs.ShortDayNames[size_t(FDayOfWeek - 1)];
          else if (count == 4) FResult += fs.LongDayNames[size_t(FDayOfWeek - 1)];
          else Write(count == 5 ? fs.ShortDateFormat : fs.LongDateFormat, ADepth + 1);
          break;
        case 'H': {
          int hour = FHour;
          // Only specifiers past this hour run count, which maps the hours 13 to 1, 0 to 12 and 12
          // to 12.
          if (TwelveHourClock(f, i + count)) {
            hour %= 12;
            if (hour == 0) hour = 12;
          }
          Number(hour, int(count));
          break;
        }
        case 'N': Number(FMin, int(count)); break;
        case 'S': Number(FSec, int(count)); break;
        case 'Z': Number(FMSec, count >= 3 ? 3 : 1); break;
        case 'T': Write(count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, ADepth + 1); break;
        case 'C':
          Write(fs.ShortDateFormat, ADepth + 1);
          if (FHour || FMin || FSec || FMSec) {
            FResult += ' ';
            Write(fs.LongTimeFormat, ADepth + 1);
          }
          break;
        case 'A':
          // count becomes the specifier's full length so the loop skips all of it. For am/pm the
          // two letters are copied as written, so "AM/pm" at 15:00 writes "pm".
          count = AmPmLength(f, i);
          if (count == 5) FResult += f.substr(FHour < 12 ? i : i + 3, 2);
          else if (count == 4) FResult += FHour < 12 ? fs.TimeAMString : fs.TimePMString;
          else if (count == 3) FResult += f[FHour < 12 ? i : i + 2];
          else {
            // A lone a is written as itself. count is reset to 1 because AmPmLength set it to 0,
            // which would keep i from advancing.
            FResult += c;
            count = 1;
          }
          break;
        case '/': FResult += fs.DateSeparator; break;
        case ':': FResult += fs.TimeSeparator; break;
        case '\'':
        case '"': {
          // An unclosed quote takes the rest of the pattern as literal, and count then carries i
          // one past the end, ending the loop.
          size_t e = f.find(c, i + 1);
          if (e == std::string_view::npos) e = f.size();
          FResult.append(f.substr(i + 1, e - i - 1));
          count = e + 1 - i;
          break;
        }
        default: FResult += c;
      }
      // A is not in this list, so "hh am/pm mm" still writes minutes after the hours.
      if (u != 0 && std::strchr("YMDHNSZTC", u)) last = u;
      i += count;
    }
  }

  std::string& Result() { return FResult; }

 private:
  void Number(int AValue, int AMinDigits) {
    std::string s = std::to_string(AValue);
    if (int(s.size()) < AMinDigits) s.insert(0, size_t(AMinDigits) - s.size(), '0');
    FResult += s;
  }

  uint16_t FYear, FMonth, FDay, FHour, FMin, FSec, FMSec;
  int FDayOfWeek;
  std::string FResult;
};

// --- Reading ------------------------------------------------------------------------------

class TScanner {
 public:
  explicit TScanner(std::string_view S) : FText(S) {}

  void Blanks() {
    while (FPos < FText.size() && FText[FPos] == ' ') ++FPos;
  }
  bool AtEnd() {
    Blanks();
    return FPos == FText.size();
  }
  bool Char(char c) {
    Blanks();
    if (FPos < FText.size() && FText[FPos] == c) {
      ++FPos;
      return true;
    }
    return false;
  }
  bool Text(std::string_view t) {
    Blanks();
    if (t.empty() || !StartsText(t, FText.substr(FPos))) return false;
    FPos += t.size();
    return true;
  }
  // One to four digits; ALength is how many.
  bool Number(int& AValue, int& ALength) {
    Blanks();
    const size_t start = FPos;
    AValue = 0;
    // At most four digits are read, and a fifth digit right after them fails the number rather
    // than splitting it, so "12345" is rejected.
    while (FPos < FText.size() && FPos - start < 4 && FText[FPos] >= '0' && FText[FPos] <= '9')
      AValue = AValue * 10 + (FText[FPos++] - '0');
    ALength = int(FPos - start);
    const bool more = FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9';
    return ALength > 0 && !more;
  }

 private:
  std::string_view FText;
  size_t FPos = 0;
};

// The order of day, month and year in the short date form, e.g. "MDY".
std::string DateOrder() {
  std::string order;
  for (char c : FormatSettings.ShortDateFormat) {
    const char u = Upper(c);
    // Only each letter's first occurrence counts: "dd/mm/yyyy" gives "DMY". A form lacking one of
    // the three letters falls back to "MDY".
    if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order += u;
  }
  return order.size() == 3 ? order : "MDY";
}

int CurrentYear() {
  uint16_t y, m, d;
  DecodeDate(Now(), y, m, d);
  return y;
}

bool ScanDate(TScanner& sc, TDateTime& ADate) {
  const char sep = FormatSettings.DateSeparator;
  int n[3] = {0, 0, 0}, len[3] = {0, 0, 0};
  if (!sc.Number(n[0], len[0]) || !sc.Char(sep) || !sc.Number(n[1], len[1])) return false;
  const bool withYear = sc.Char(sep);
  if (withYear && !sc.Number(n[2], len[2])) return false;
  std::string order = DateOrder();
  int year = 0, yearLength = 4, month = 0, day = 0;
  if (withYear) {
    // A first number of three or four digits overrides the settings' order, so "2026/12/14" reads
    // as year, month and day even with a day-first form.
    if (len[0] > 2) order = "YMD";
    for (int k = 0; k < 3; ++k) {
      if (order[size_t(k)] == 'Y') {
        year = n[k];
        yearLength = len[k];
      } else if (order[size_t(k)] == 'M') {
        month = n[k];
      } else {
        day = n[k];
      }
    }
  } else {
    year = CurrentYear();
    const bool monthFirst = order.find('M') < order.find('D');
    month = monthFirst ? n[0] : n[1];
    day = monthFirst ? n[1] : n[0];
  }
  if (withYear && yearLength <= 2) {
    // The year goes into the pivot's century and moves up a century when it falls before the
    // pivot. In 2026 with a window of 50 the pivot is 1976, so "80" gives 1980 and "14" gives
    // 1914, then 2014. A window of 0 keeps the current century, so "99" gives 2099.
    const int pivot = CurrentYear() - FormatSettings.TwoDigitYearCenturyWindow;
    year += pivot / 100 * 100;
    if (FormatSettings.TwoDigitYearCenturyWindow > 0 && year < pivot) year += 100;
  }
  const auto d = TryEncodeDate(year, month, day);
  if (!d) return false;
  ADate = *d;
  return true;
}

bool ScanTime(TScanner& sc, TDateTime& ATime) {
  const TFormatSettings& fs = FormatSettings;
  int hour = 0, min = 0, sec = 0, msec = 0, length = 0;
  if (!sc.Number(hour, length)) return false;
  const bool withMinutes = sc.Char(fs.TimeSeparator);
  if (withMinutes) {
    if (!sc.Number(min, length)) return false;
    if (sc.Char(fs.TimeSeparator)) {
      if (!sc.Number(sec, length)) return false;
      if (sc.Char(fs.DecimalSeparator) && !sc.Number(msec, length)) return false;
    }
  }
  int pm = -1;
  if (sc.Text(fs.TimeAMString) || sc.Text("AM")) pm = 0;
  else if (sc.Text(fs.TimePMString) || sc.Text("PM")) pm = 1;
  if (!withMinutes && pm < 0) return false;
  if (pm >= 0) {
    // With AM or PM the hour must be at most 12: 12 AM gives 0, 12 PM gives 12 and 5 PM gives 17.
    if (hour > 12) return false;
    hour = hour % 12 + (pm ? 12 : 0);
  }
  const auto t = TryEncodeTime(hour, min, sec, msec);
  if (!t) return false;
  ATime = *t;
  return true;
}

}  // namespace

std::string FormatDateTime(std::string_view AFormat, TDateTime AValue) {
  TDateTimeWriter w(AValue);
  w.Write(AFormat.empty() ? "c" : AFormat, 0);
  return std::move(w.Result());
}

std::string DateTimeToStr(TDateTime AValue) { return FormatDateTime("c", AValue); }
std::string DateToStr(TDateTime AValue) { return FormatDateTime("ddddd", AValue); }
std::string TimeToStr(TDateTime AValue) { return FormatDateTime("tt", AValue); }

std::optional<TDateTime> TryStrToDate(std::string_view S) {
  TScanner sc(S);
  TDateTime d;
  if (ScanDate(sc, d) && sc.AtEnd()) return d;
  return std::nullopt;
}

std::optional<TDateTime> TryStrToTime(std::string_view S) {
  TScanner sc(S);
  TDateTime t;
  if (ScanTime(sc, t) && sc.AtEnd()) return t;
  return std::nullopt;
}

std::optional<TDateTime> TryStrToDateTime(std::string_view S) {
  TScanner sc(S);
  TDateTime d, t;
  // Tried in order are a date alone, a date followed by a time, then the whole text as a time. The
  // last needs a fresh scanner because the date scan has already moved this one.
  if (ScanDate(sc, d)) {
    if (sc.AtEnd()) return d;
    if (ScanTime(sc, t) && sc.AtEnd()) return ComposeDateTime(d, t);
  }
  return TryStrToTime(S);
}

TDateTime StrToDateTime(std::string_view S) {
  if (auto v = TryStrToDateTime(S)) return *v;
  throw EConvertError("'" + std::string(S) + "' is not a valid date and time");
}

TDateTime StrToDate(std::string_view S) {
  if (auto v = TryStrToDate(S)) return *v;
  throw EConvertError("'" + std::string(S) + "' is not a valid date");
}

TDateTime StrToTime(std::string_view S) {
  if (auto v = TryStrToTime(S)) return *v;
  throw EConvertError("'" + std::string(S) + "' is not a valid time");
}

}  // namespace rtl
