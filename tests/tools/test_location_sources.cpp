// The location and state tables as assembler source: the lines of the rows
// the firmware build relies on, checked as text written out by hand.
#include "alerts/eas_fips.h"
#include "tools/location_sources.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tempesta;

namespace {

// The four lines of a location record, or the lines of a state record,
// starting where `first` is found.
QStringList From(const QStringList& lines, const QString& first, int count)
{
    const qsizetype at = lines.indexOf(first);
    return at < 0 ? QStringList{} : lines.mid(at, count);
}

TEST(LocationSources, TextFieldSpellsTheAbbreviationAndAZeroBelowFortyCharacters)
{
    struct Case {
        const char* abbreviation;
        std::string name;
        std::string field;
    };
    const Case cases[] = {
        {"AL", "Autauga", "\"ALAutauga\",<0>"},
        {"", "State of Alabama", "<0>,<0>,\"State of Alabama\",<0>"},
        {"A", "One letter", "<0>,<0>,\"One letter\",<0>"},
        {"TX", std::string(39, 'n'), "\"TX" + std::string(39, 'n') + "\",<0>"},
        {"TX", std::string(40, 'n'), "\"TX" + std::string(40, 'n') + "\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tools::SourceTextField(c.abbreviation, c.name), c.field) << c.name;
}

TEST(LocationSources, FipsRecordsFollowTheLocationTable)
{
    const QStringList lines = tools::FipsSourceLines();
    ASSERT_GE(lines.size(), 4);
    // The first row of the table: Autauga, AL 1001.
    EXPECT_EQ(lines.mid(0, 4),
              (QStringList{"\t\t\t\t.data.w\t\t1", "\t\t\t\t.data.l\t\t1001", "\t\t\t\t.sdata\t\t\"ALAutauga\",<0>",
                           "\t\t\t\t\t.org\t_dbFIPS + (fpsSIZ * 1)"}));
    // Every listed row gives four lines; the position counts rows from 1.
    int listed = 0;
    for (const alerts::LocationRow& row : alerts::kLocationTable)
        listed += row.number >= 1 && row.number <= 99999;
    EXPECT_EQ(lines.size(), 4 * listed);
    EXPECT_EQ(lines.last(), QString("\t\t\t\t\t.org\t_dbFIPS + (fpsSIZ * %1)").arg(alerts::kLocationRowCount));
    // A whole area has no abbreviation: two zero bytes stand in its place.
    EXPECT_EQ(From(lines, "\t\t\t\t.data.l\t\t11000", 2).value(1),
              "\t\t\t\t.sdata\t\t<0>,<0>,\"State of District of Columbia\",<0>");
}

TEST(LocationSources, StateRecordsPointAtEachStatesFirstLocation)
{
    const QStringList lines = tools::StatesSourceLines();
    // State 3 has no locations.
    EXPECT_EQ(
        From(lines, "\t\t\t\t.data.w\t\t3, 0", 3),
        (QStringList{"\t\t\t\t.data.w\t\t3, 0", "\t\t\t\t.data.l\t\t0, 0", "\t\t\t\t\t.org\t_States + (sttSIZ * 4)"}));
    // The District of Columbia: two rows from its group's first.
    const alerts::StateRow* dc = alerts::FindState(11);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(From(lines, "\t\t\t\t.data.w\t\t11, 2", 4),
              (QStringList{"\t\t\t\t.data.w\t\t11, 2",
                           QString("\t\t\t\t.data.l\t\t_dbFIPS + (fpsSIZ * %1)").arg(dc->firstRow),
                           "\t\t\t\t.sdata\t\t\"DCWashington, D.C.\",<0>", "\t\t\t\t\t.org\t_States + (sttSIZ * 12)"}));
    // A territory's name gets "_", a water area's a space.
    const QString samoa =
        From(lines, QString("\t\t\t\t.data.w\t\t60, %1").arg(alerts::FindState(60)->rowCount), 3).value(2);
    EXPECT_EQ(samoa, "\t\t\t\t.sdata\t\t\"AS_American Samoa\",<0>");
    const QString superior =
        From(lines, QString("\t\t\t\t.data.w\t\t91, %1").arg(alerts::FindState(91)->rowCount), 3).value(2);
    EXPECT_EQ(superior, "\t\t\t\t.sdata\t\t<0>,<0>,\" Lake Superior\",<0>");
    // One record for each number 0-99: 3 lines without locations, 4 with.
    EXPECT_EQ(lines.filter(".org\t_States").size(), 100);
    EXPECT_EQ(lines.last(), "\t\t\t\t\t.org\t_States + (sttSIZ * 100)");
}

TEST(LocationSources, FilesEndLinesWithCrLfAndReplaceWhatWasThere)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(tools::kStatesSourceName);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
    old.close();
    ASSERT_TRUE(tools::WriteSourceFile(path, {"a", "b"}));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a\r\nb\r\n"));
    QString error;
    EXPECT_FALSE(tools::WriteSourceFile(dir.filePath("missing/folder/x.txt"), {"a"}, &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
