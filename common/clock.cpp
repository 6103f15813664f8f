/*
 * Turns the local time into fixed-width texts, timer ticks into milliseconds and date texts into
 * day counts. SystemClock::Now supplies the DateTime that the text functions format, and the Clock
 * base class chains the two. DayNumber goes the other way, reading the same mm-dd-yyyy layout that
 * DateText writes.
 */
#include "common/clock.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace mx {

std::string DateText(const DateTime& when) {
    char buf[16];
    // The remainders bound each field's digits, so the text fits buf whatever the numbers.
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", when.month % 100, when.day % 100,
                  when.year % 10000);
    return buf;
}

std::string TimeText(const DateTime& when) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", when.hour % 100, when.minute % 100,
                  when.second % 100);
    return buf;
}

std::string ShortTimeText(const DateTime& when) {
    return TimeText(when).substr(0, 5);
}

DateTime SystemClock::Now() const {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    DateTime when;
    // The C library counts years from 1900 and months from 0.
    when.year = local.tm_year + 1900;
    when.month = local.tm_mon + 1;
    when.day = local.tm_mday;
    when.hour = local.tm_hour;
    when.minute = local.tm_min;
    when.second = local.tm_sec;
    return when;
}

std::chrono::milliseconds TicksToDuration(long ticks) {
    if (ticks <= 0) return std::chrono::milliseconds(0);
    // Rounds the whole product once, not each tick: 1 tick gives 55 ms, but 91 ticks give 5000,
    // not 5005.
    return std::chrono::milliseconds(std::lround(ticks * 1000.0 / kTicksPerSecond));
}

}  // namespace mx

namespace mx {

std::optional<long> DayNumber(std::string_view date) {
    if (date.size() != 10 || date[2] != '-' || date[5] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 3, 6}, widths[3] = {2, 2, 4};
    for (int i = 0; i < 3; ++i) {
        for (std::size_t k = 0; k < widths[i]; ++k) {
            const char c = date[starts[i] + k];
            if (c < '0' || c > '9') return std::nullopt;
            parts[i] = parts[i] * 10 + (c - '0');
        }
    }
    const int month = parts[0], day = parts[1], year = parts[2];
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month < 1 || month > 12 || day < 1) return std::nullopt;
    if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
    // Days from the civil calendar: years counted from March, so the leap day ends one.
    const long y = year - (month <= 2 ? 1 : 0);
    const long era = y / 400;
    const long of_era = y - era * 400;
    // For 01-15-2026, y is 2025, era 5 and of_era 25; January is month 10 counted from March, so
    // of_year is 306 + 14 = 320, of_cycle 9451 and the result 20468.
    const long of_year = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long of_cycle = of_era * 365 + of_era / 4 - of_era / 100 + of_year;
    return era * 146097 + of_cycle - 719468;
}

}  // namespace mx
