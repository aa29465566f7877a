// The local wall-clock time, read once for a new document's header line.
#pragma once

namespace zqb {

struct LocalTime {
    int year = 0;
    int month = 0;  // 1 to 12
    int day = 0;    // day of the month
    int hour = 0;
    int minute = 0;
    int second = 0;
};

LocalTime localClock();

}  // namespace zqb
