#include "console/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace guess {

std::string format_number(float x) {
  std::string out(1, x < 0 ? '-' : ' ');
  const double a = std::fabs(static_cast<double>(x));
  if (a == 0) return out + "0";

  // Every float has an exact decimal expansion of at most 112 significant
  // digits, so this prints it without any rounding of its own.
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.120e", a);
  std::string digits(1, buf[0]);
  digits.append(buf + 2, 120);
  int exp10 = std::atoi(buf + 123);  // a = d1.d2d3... x 10^exp10

  // Seven significant digits; an eighth of 5 to 9 adds one to the seventh.
  std::string kept = digits.substr(0, NUMBER_DIGITS);
  if (digits[NUMBER_DIGITS] >= '5') {
    int i = NUMBER_DIGITS - 1;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i >= 0) {
      ++kept[i];
    } else {
      kept[0] = '1';  // the carry ran through all seven nines: one place higher
      ++exp10;
    }
  }
  kept.erase(kept.find_last_not_of('0') + 1);
  const int n = static_cast<int>(kept.size());
  const int e = exp10 - (n - 1);  // a = (kept as a whole number) x 10^e

  if (std::abs(e) <= 7 && e + n <= 7) {
    if (e >= 0) {
      out.append(kept).append(e, '0');
    } else if (e + n > 0) {
      out.append(kept, 0, e + n).append(1, '.').append(kept, e + n);
    } else {
      out.append(1, '.').append(-(e + n), '0').append(kept);
    }
    return out;
  }
  out.append(kept, 0, 1);
  if (n > 1) out.append(1, '.').append(kept, 1);
  const int shown = e + n - 1;
  char ebuf[16];
  std::snprintf(ebuf, sizeof ebuf, "E%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
  return out + ebuf;
}

}  // namespace guess
