// The schedule hour: the clock's time of day rounded to the nearest whole second.
#include "app/schedule_hour.h"
#include "run/runtime.h"

namespace zentor {

ScheduleValue scheduleHour(Runtime& rt) {
    ClockReading now = rt.os->readClock();
    uint8_t hours = now.hours;
    // Only a rounding that carries through 59 seconds and 59 minutes reaches the hour.
    if (now.hundredths >= 50 && now.seconds == 59 && now.minutes == 59) hours = hours == 23 ? 0 : hours + 1;
    return wholeValue(hours);
}

}  // namespace zentor
