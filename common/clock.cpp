#include "common/clock.hpp"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace mx {

std::string DateText(const DateTime& when) {
    char buf[16];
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
    return std::chrono::milliseconds(std::lround(ticks * 1000.0 / kTicksPerSecond));
}

}  // namespace mx
