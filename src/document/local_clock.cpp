/*
 * Takes the local wall-clock time from the system and gives it in one form on either platform:
 * full year, months from 1.
 */
#include "document/local_clock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <ctime>
#endif

namespace zqb {

LocalTime localClock() {
    LocalTime t;
#if defined(_WIN32)
    SYSTEMTIME now;
    GetLocalTime(&now);
    t.year = now.wYear;
    t.month = now.wMonth;
    t.day = now.wDay;
    t.hour = now.wHour;
    t.minute = now.wMinute;
    t.second = now.wSecond;
#else
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0: December 2024 arrives as 124 and 11.
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
#endif
    return t;
}

}  // namespace zqb
