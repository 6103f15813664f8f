// The clock: date and time texts of the PC clock, and ticks (18.2 a second) for waits.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace mx {

struct DateTime {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// "mm-dd-yyyy"
std::string DateText(const DateTime& when);
// "hh:mm:ss", 24-hour clock
std::string TimeText(const DateTime& when);
// "hh:mm", the time cut to its first five characters
std::string ShortTimeText(const DateTime& when);

class Clock {
  public:
    virtual ~Clock() = default;
    virtual DateTime Now() const = 0;
    std::string Date() const { return DateText(Now()); }
    std::string Time() const { return TimeText(Now()); }
    std::string ShortTime() const { return ShortTimeText(Now()); }
};

// The local time of day from the C library (so faketime can set it in tests).
class SystemClock final : public Clock {
  public:
    DateTime Now() const override;
};

// The PC timer runs at 18.2 ticks a second.
inline constexpr double kTicksPerSecond = 18.2;
std::chrono::milliseconds TicksToDuration(long ticks);

}  // namespace mx

namespace mx {

// The day a "mm-dd-yyyy" date text names, as a count of days (day 0 is 01-01-1970), so
// that two dates are days apart by the difference; nothing for a text that names no
// real day.
std::optional<long> DayNumber(std::string_view date);

}  // namespace mx
