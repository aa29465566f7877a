/*
 * Copies the local time from SYSTEMTIME unchanged, as its year is full and its months start at 1.
 */
#include <windows.h>

#include "platform/clock.h"

namespace zqb {

LocalTime localClock() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    LocalTime t;
    t.year = now.wYear;
    t.month = now.wMonth;
    t.day = now.wDay;
    t.hour = now.wHour;
    t.minute = now.wMinute;
    t.second = now.wSecond;
    return t;
}

}  // namespace zqb
