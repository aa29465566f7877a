/*
 * Converts the system time to local time; tm counts years from 1900 and months from 0, hence the
 * offsets.
 */
#include <ctime>

#include "platform/clock.h"

namespace zqb {

LocalTime localClock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    LocalTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    return t;
}

}  // namespace zqb
