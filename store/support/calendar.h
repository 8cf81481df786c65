#pragma once
// The calendar rule, once: which year/month/day triples are real days, and
// the 'YYYY-MM-DD' text the working tables store a date as.

#include <string_view>

namespace store {

// A day of the Gregorian calendar, from year 1 on.
bool isCalendarDate(int year, int month, int day) noexcept;
// Whether text is a calendar date written YYYY-MM-DD, exactly ten characters.
bool isIsoDate(std::string_view text) noexcept;

}  // namespace store
