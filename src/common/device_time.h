#pragma once
// The unit's clock as local clock text. The unit counts seconds since
// 2000-01-01 00:00:00 UTC and knows its zone as a row of the time zone table;
// zones that keep daylight time follow the US rule.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>

namespace tempesta::unit_time {

// 2000-01-01 00:00:00 UTC.
QDateTime DeviceEpoch();

// Seconds since the unit's epoch; 0 for anything before it, 0xFFFFFFFF for
// anything past what 32 bits hold.
uint32_t DeviceSecondsFromUtc(const QDateTime& utc);

struct DeviceLocalTime {
    QDateTime wallClock;    // the local clock reading, held in a UTC QDateTime
    bool daylight = false;  // the abbreviation is the zone's daylight one
    QString abbreviation;
};

// Daylight time from the second Sunday of March 02:00 to the first Sunday of
// November 02:00, local clock; the hour 01:00-01:59 on that Sunday in
// November carries the standard abbreviation. Nothing for a zone above 16.
std::optional<DeviceLocalTime> DeviceTimeToLocal(int zoneIndex, uint32_t seconds);

// A clock reading as the PC shows it: the locale's short date, one space, its
// long time without a zone field ("6/1/20 2:30:15 PM").
QString ShortDateLongTime(const QDateTime& clockReading, const QLocale& locale = QLocale::system());

// "6/1/20 2:30:15 PM EDT": the locale's short date and long time (without a
// zone of its own), then the zone's abbreviation. Empty for a zone above 16.
QString DeviceTimeToText(int zoneIndex, uint32_t seconds, const QLocale& locale = QLocale::system());

}  // namespace tempesta::unit_time
