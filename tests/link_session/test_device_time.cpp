// The unit's clock as local text: zone offsets, the US daylight rule and its
// edges, and the seconds the unit counts from 2000.
#include "common/device_time.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tempesta::unit_time;

namespace {

// Takes UTC, so the cases give the same seconds whatever zone the test machine is in.
uint32_t at(int y, int mo, int d, int h, int mi, int s)
{
    return DeviceSecondsFromUtc(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC));
}

// A fixed locale keeps the expected texts independent of the machine's settings.
const QLocale kUs(QLocale::English, QLocale::UnitedStates);

}  // namespace

TEST(DeviceTime, SecondsSince2000)
{
    EXPECT_EQ(at(2020, 6, 1, 18, 30, 15), 0x266805B7u);  // 644,351,415
    EXPECT_EQ(at(2000, 1, 1, 0, 0, 0), 0u);
    EXPECT_EQ(at(2000, 1, 1, 0, 0, 1), 1u);
    // Moments before 2000 stop at 0 and do not wrap to a huge count; those past 32 bits stop at
    // the highest value.
    EXPECT_EQ(at(1999, 12, 31, 23, 59, 59), 0u);
    EXPECT_EQ(at(2200, 1, 1, 0, 0, 0), 0xFFFFFFFFu);
}

TEST(DeviceTime, TextTable)
{
    struct Case {
        const char* name;
        int zone;
        uint32_t seconds;
        QString text;
    };
    // Times go in as UTC. 18:30:15 less 4 hours is 2:30:15 PM EDT. On 8 March 2020 06:59:59 less 5
    // hours is 1:59:59 EST, and one second later the offset is 4 hours, so the text jumps to
    // 3:00:00. In the repeated November hour 05:30 and 06:30 UTC give the same text, so that text
    // cannot be turned back into one moment. The 36 in the last 32-bit case is 2136.
    const Case cases[] = {
        {"eastern summer", 0, at(2020, 6, 1, 18, 30, 15), "6/1/20 2:30:15 PM EDT"},
        {"eastern winter", 0, at(2020, 1, 15, 12, 0, 0), "1/15/20 7:00:00 AM EST"},
        {"the unit's epoch", 0, 0, "12/31/99 7:00:00 PM EST"},
        {"last second of standard time in March", 0, at(2020, 3, 8, 6, 59, 59), "3/8/20 1:59:59 AM EST"},
        {"daylight starts at 02:00", 0, at(2020, 3, 8, 7, 0, 0), "3/8/20 3:00:00 AM EDT"},
        {"November, still daylight", 0, at(2020, 11, 1, 4, 59, 59), "11/1/20 12:59:59 AM EDT"},
        {"the repeated hour reads standard (first pass)", 0, at(2020, 11, 1, 5, 30, 0), "11/1/20 1:30:00 AM EST"},
        {"the repeated hour (second pass)", 0, at(2020, 11, 1, 6, 30, 0), "11/1/20 1:30:00 AM EST"},
        {"after the change", 0, at(2020, 11, 1, 7, 0, 0), "11/1/20 2:00:00 AM EST"},
        {"central daylight", 2, at(2021, 7, 4, 17, 0, 0), "7/4/21 12:00:00 PM CDT"},
        {"Alaska", 6, at(2021, 7, 4, 17, 0, 0), "7/4/21 9:00:00 AM AKDT"},
        {"Arizona keeps standard time", 4, at(2020, 6, 1, 18, 30, 15), "6/1/20 11:30:15 AM MST"},
        {"Hawaii", 7, at(2020, 6, 1, 18, 30, 15), "6/1/20 8:30:15 AM HST"},
        {"Palau, east of UTC", 10, at(2020, 6, 1, 18, 30, 15), "6/2/20 3:30:15 AM PWT"},
        {"Wake", 16, at(2020, 12, 31, 12, 0, 0), "1/1/21 12:00:00 AM WAKT"},
        {"the end of 32 bits", 0, 0xFFFFFFFFu, "2/7/36 1:28:15 AM EST"},
        {"zone 17 is no zone", 17, at(2020, 6, 1, 18, 30, 15), ""},
        {"negative zone", -1, 0, ""},
    };
    // A zone number outside the table gives empty text, not an error or a UTC time.
    for (const auto& c : cases)
        EXPECT_EQ(DeviceTimeToText(c.zone, c.seconds, kUs), c.text) << c.name;
}

TEST(DeviceTime, DaylightFlagFollowsTheRule)
{
    // 2007 onward rule applied to every year: 2nd Sunday of March 2021 is the 14th.
    EXPECT_FALSE(DeviceTimeToLocal(5, at(2021, 3, 14, 9, 59, 59))->daylight);  // 01:59:59 PST
    EXPECT_TRUE(DeviceTimeToLocal(5, at(2021, 3, 14, 10, 0, 0))->daylight);    // 03:00:00 PDT
    EXPECT_EQ(DeviceTimeToLocal(5, at(2021, 3, 14, 10, 0, 0))->wallClock.time(), QTime(3, 0));
    // July lies inside the daylight period, so the false flag comes from the zone itself and not
    // from the date.
    EXPECT_FALSE(DeviceTimeToLocal(7, at(2021, 7, 1, 0, 0, 0))->daylight);
}

TEST(DeviceTime, ThePcsOwnZoneNeverShows)
{
    // Locales whose long time format names a zone: only the unit's shows.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany), kUs}) {
        const QString text = DeviceTimeToText(0, at(2020, 6, 1, 18, 30, 15), locale);
        EXPECT_TRUE(text.endsWith(" EDT")) << text.toStdString();
        // AM and PM have two capitals and do not count, so the one run of three or more is the
        // unit's EDT. A second run would be a zone name added by the locale's own format.
        EXPECT_EQ(text.count(QRegularExpression("[A-Z]{3,}")), 1) << text.toStdString();
        // Locales differ between 24-hour and 12-hour time, so either form of 14:30:15 passes.
        EXPECT_TRUE(text.contains("14:30:15") || text.contains("2:30:15")) << text.toStdString();
    }
}
