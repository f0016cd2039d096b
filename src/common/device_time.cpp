#include "common/device_time.h"

#include "common/time_zones.h"

#include <QRegularExpression>

namespace tempesta::unit_time {

namespace {

constexpr qint64 kSecondsPerHour = 3600;

// The n-th (1-based) Sunday of a month.
QDate nthSunday(int year, int month, int n)
{
    QDate d(year, month, 1);
    const int toSunday = (7 - d.dayOfWeek()) % 7;  // dayOfWeek: Monday 1 ... Sunday 7
    return d.addDays(toSunday + 7 * (n - 1));
}

QDateTime wall(const QDate& date, int hour) { return QDateTime(date, QTime(hour, 0), Qt::UTC); }

// The locale's long time format without any time zone field: the zone shown
// is the unit's, not the PC's.
QString timeFormatWithoutZone(const QLocale& locale)
{
    QString f = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    f.replace(zone, QStringLiteral(" "));
    return f.trimmed();
}

}  // namespace

QDateTime DeviceEpoch() { return QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC); }

uint32_t DeviceSecondsFromUtc(const QDateTime& utc)
{
    const qint64 s = DeviceEpoch().secsTo(utc.toUTC());
    if (s <= 0)
        return 0;
    if (s > qint64(UINT32_MAX))
        return UINT32_MAX;
    return uint32_t(s);
}

std::optional<DeviceLocalTime> DeviceTimeToLocal(int zoneIndex, uint32_t seconds)
{
    const TimeZone* zone = timeZone(zoneIndex);
    if (!zone)
        return std::nullopt;
    const QDateTime standard = DeviceEpoch().addSecs(qint64(seconds) + zone->offsetHours * kSecondsPerHour);
    DeviceLocalTime out;
    out.wallClock = standard;
    if (zone->keepsDaylightTime()) {
        const int year = standard.date().year();
        const QDate endDay = nthSunday(year, 11, 1);
        // In standard-time terms daylight runs from 02:00 in March to 01:00
        // in November (02:00 daylight).
        const bool inDaylight = standard >= wall(nthSunday(year, 3, 2), 2) && standard < wall(endDay, 1);
        if (inDaylight)
            out.wallClock = standard.addSecs(kSecondsPerHour);
        // The repeated hour on the November Sunday reads as standard time.
        out.daylight = inDaylight && out.wallClock < wall(endDay, 1);
    }
    const std::string_view abbreviation = out.daylight ? zone->daylight : zone->standard;
    out.abbreviation = QString::fromLatin1(abbreviation.data(), qsizetype(abbreviation.size()));
    return out;
}

QString ShortDateLongTime(const QDateTime& clockReading, const QLocale& locale)
{
    return locale.toString(clockReading.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(clockReading.time(), timeFormatWithoutZone(locale));
}

QString DeviceTimeToText(int zoneIndex, uint32_t seconds, const QLocale& locale)
{
    const auto local = DeviceTimeToLocal(zoneIndex, seconds);
    if (!local)
        return {};
    return ShortDateLongTime(local->wallClock, locale) + QLatin1Char(' ') + local->abbreviation;
}

}  // namespace tempesta::unit_time
