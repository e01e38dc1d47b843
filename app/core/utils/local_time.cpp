/*
 * Turns microsecond instants into local dates and day starts with localtime_r, timegm and mktime.
 * startOfDay normalises the date in UTC, then tries midnight as standard and as daylight time,
 * keeping the earliest candidate still on that date. DayCache remembers start-to-next-start
 * intervals of days without an offset change, so repeated lookups skip mktime; each thread has its
 * own cache, emptied when the zone key changes.
 */
#include "core/utils/local_time.h"

#include <cstdlib>
#include <ctime>
#include <iterator>
#include <limits>
#include <unistd.h>

namespace LocalTime {
namespace {

// Rounds toward negative infinity: floorDiv(-1, 1'000'000) is -1 where plain division gives 0, so
// an instant just before the epoch falls on the previous day.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

std::tm localFields(time_t seconds)
{
    std::tm fields{};
    localtime_r(&seconds, &fields);
    return fields;
}

bool sameDate(const std::tm &left, const std::tm &right)
{
    return left.tm_year == right.tm_year && left.tm_mon == right.tm_mon && left.tm_mday == right.tm_mday;
}

} // namespace

Date dateOf(qint64 micros)
{
    const std::tm fields = localFields(time_t(floorDiv(micros, 1'000'000)));
    return Date{fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_wday == 0 ? 7 : fields.tm_wday};
}

qint64 startOfDay(int year, int month, int day)
{
    // Normalise the calendar fields first (UTC has no gaps), then find local midnight.
    std::tm target{};
    target.tm_year = year - 1900;
    target.tm_mon = month - 1;
    target.tm_mday = day;
    target.tm_hour = 12;
    // timegm normalises the fields in place; its result is unused. Month 13, day 1 of 2023 becomes
    // January 1, 2024.
    timegm(&target);

    // Midnight read as standard and as daylight time; the earliest candidate that still lies
    // on the date is its first instant (this also settles gaps and repeats at midnight).
    time_t best = std::numeric_limits<time_t>::max();
    for (const int isDst : {0, 1}) {
        std::tm midnight{};
        midnight.tm_year = target.tm_year;
        midnight.tm_mon = target.tm_mon;
        midnight.tm_mday = target.tm_mday;
        midnight.tm_isdst = isDst;
        const time_t candidate = mktime(&midnight);
        if (sameDate(localFields(candidate), target) && candidate < best) {
            best = candidate;
        }
    }
    // Neither candidate landed on the date, so mktime chooses with the daylight flag left open.
    if (best == std::numeric_limits<time_t>::max()) {
        std::tm midnight{};
        midnight.tm_year = target.tm_year;
        midnight.tm_mon = target.tm_mon;
        midnight.tm_mday = target.tm_mday;
        midnight.tm_isdst = -1;
        best = mktime(&midnight);
    }
    return qint64(best) * 1'000'000;
}

qint64 startOfDay(qint64 micros)
{
    const Date date = dateOf(micros);
    return startOfDay(date.year, date.month, date.day);
}

QByteArray zoneKey()
{
    QByteArray key = qgetenv("TZ");
    // The marker tells an empty TZ from an unset one.
    key += qEnvironmentVariableIsSet("TZ") ? "|set|" : "|unset|";
    char target[4096];
    // readlink does not terminate the text, so only length bytes are appended; when the call
    // fails, only the TZ part remains.
    const ssize_t length = ::readlink("/etc/localtime", target, sizeof target);
    if (length > 0) {
        key.append(target, qsizetype(length));
    }
    return key;
}

qint64 DayCache::startOfDay(qint64 micros)
{
    // upper_bound gives the first start after micros; the entry before it is the latest start at
    // or below, and it is a hit only when micros lies before that day's end.
    auto known = m_days.upper_bound(micros);
    if (known != m_days.begin() && micros < std::prev(known)->second) {
        return std::prev(known)->first;
    }
    const Date date = dateOf(micros);
    const qint64 start = LocalTime::startOfDay(date.year, date.month, date.day);
    // Day + 1 relies on mktime's rollover, so day 31 of a 31-day month becomes the 1st of the
    // next.
    const qint64 next = LocalTime::startOfDay(date.year, date.month, date.day + 1);
    // Only a day without an offset change is one contiguous interval of the same date.
    const time_t first = time_t(floorDiv(start, 1'000'000));
    const time_t last = time_t(floorDiv(next, 1'000'000)) - 1;
    if (start <= micros && micros < next && localFields(first).tm_gmtoff == localFields(last).tm_gmtoff) {
        m_days.emplace(start, next);
    }
    return start;
}

DayCache &DayCache::forThread(const QByteArray &zoneKey)
{
    // Thread-local, so the map needs no lock.
    thread_local QByteArray cachedZone;
    thread_local DayCache cache;
    if (cachedZone != zoneKey) {
        cachedZone = zoneKey;
        cache.m_days.clear();
    }
    return cache;
}

} // namespace LocalTime
