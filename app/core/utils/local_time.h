#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <map>

// Calendar arithmetic in the machine's local time zone on instants in microseconds since
// the epoch, through the C library (QDateTime keeps only milliseconds and is slow per call).
namespace LocalTime {

struct Date {
    int year = 1970;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int weekday = 4; // 1 = Monday .. 7 = Sunday
};

inline constexpr qint64 microsPerDay = 86'400'000'000LL;

// Instants Tavrolin accepts from millisecond time stamps: the ECMAScript range of +-1e8 days.
inline constexpr qint64 maxMillis = 8'640'000'000'000'000LL;

Date dateOf(qint64 micros);

// The first instant whose local date is the given one (00:00 unless midnight falls into a
// daylight-saving gap). Month and day out of range roll over like mktime: month 0 is
// December of the year before, day 0 the last day of the month before.
qint64 startOfDay(int year, int month, int day);

// Start of the local calendar day that holds micros.
qint64 startOfDay(qint64 micros);

// Identifies the zone rules in effect, so results computed under other rules can be dropped.
QByteArray zoneKey();

// startOfDay(micros) with a memo of the days already seen: the C library's mktime is slow
// and serialised, and a build asks for the same few hundred days a million times.
class DayCache {
public:
    qint64 startOfDay(qint64 micros);

    // The calling thread's cache for the zone rules named by zoneKey (see zoneKey()).
    static DayCache &forThread(const QByteArray &zoneKey);

private:
    // Day start to next day start, only for days without an offset change inside.
    std::map<qint64, qint64> m_days;
};

} // namespace LocalTime
