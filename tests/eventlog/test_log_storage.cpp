// The event log file: the resume marker, SAVE and CLEAR.
#include "eventlog/log_storage.h"

#include "support/file_builders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tempesta::eventlog;

namespace {

// The marker brings its own leading line break and has none at its end, so it closes a file as the
// last line. Both numbers are zero-padded upper-case hexadecimal, four digits and eight: 0x2A
// becomes 002A.
TEST(LogMarker, IsTheTextTheNextDownloadLooksFor)
{
    EXPECT_EQ(LastLogMarker(0x002A, 0x32A9F8F8), "\r\n<<LAST LOG = 002A, 32A9F8F8>>");
    EXPECT_EQ(LastLogMarker(0xFFFF, 0x089BA5F0), "\r\n<<LAST LOG = FFFF, 089BA5F0>>");
}

// Zero means there is no time to resume from. The bounds are inclusive, so each edge is tried on
// both sides: 089B40D0 is taken and 089B40CF, one second less, gives 0.
TEST(LogMarker, ResumeTimeFromTheLastLine)
{
    struct Case {
        const char* text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"...\r\n<<LAST LOG = 0003, 32A9F8F8>>", 0x32A9F8F8},
        {"...\r\n<<LAST LOG = 0003, 32a9f8f8>>", 0x32A9F8F8},  // either case
        {"<<LAST LOG = 0003, 32A9F8F8>>\r\n", 0x32A9F8F8},     // a final line break ends the line
        {"<<LAST LOG = 0003, 00000000>>", 0},                  // below the bounds
        {"<<LAST LOG = 0003, 089B40D0>>", 0x089B40D0},         // 144392400, the lowest accepted
        {"<<LAST LOG = 0003, 089B40CF>>", 0},
        {"<<LAST LOG = 0003, 5E0D78CF>>", 0x5E0D78CF},  // 1577941199, the highest
        {"<<LAST LOG = 0003, 5E0D78D0>>", 0},
        {"<<LAST LOG = 0003, 32A9F8G8>>", 0},               // not hexadecimal
        {"<<LAST LOG = 0003, 32A9>>", 0},                   // cut short
        {"<<LAST LOG = 0003, 32A9F8F8>>\r\nmore text", 0},  // not the last line
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkerResumeTime(LastLine(QByteArray(c.text))), c.expected) << c.text;
}

// The position counts from the start of the file, not of the tail. With 100 x's and a line break
// the file has 131 bytes; its last 37 start at 94, the marker stands 8 bytes into them, and 94 + 8
// gives 102.
TEST(LogMarker, CutPositionLooksOnlyAtTheTail)
{
    const QByteArray marker = "<<LAST LOG = 0003, 32A9F8F8>>";  // 29 bytes
    struct Case {
        QByteArray file;
        qint64 expected;  // -1: no cut
    };
    const Case cases[] = {
        {marker, 0},               // 29 bytes: the whole file is looked at
        {"\r\n" + marker, 2},      // 31 bytes
        {"abcdefg" + marker, 7},   // 36 bytes: the last 29
        {"abcdefgh" + marker, 8},  // 37 bytes: the last 37
        {QByteArray(100, 'x') + "\r\n" + marker, 102},
        {marker.left(28), -1},                        // too short to hold one
        {marker + "\r\n" + QByteArray(10, 'y'), -1},  // something follows it
        {QByteArray(100, 'x'), -1},
    };
    for (const Case& c : cases) {
        const auto cut = MarkerCutPosition(c.file, c.file.size());
        EXPECT_EQ(cut.value_or(-1), c.expected) << c.file.constData();
    }
}

TEST(LogMarker, CutOldMarkerKeepsTheLineBreakBeforeIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("site.log");
    ASSERT_TRUE(testsupport::writeFile(path, "text\r\n<<LAST LOG = 0003, 32A9F8F8>>"));
    QFile f(path);
    // Append mode makes the write after the cut land at the file's new end, byte 6, straight
    // behind the line break that was kept.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Append));
    ASSERT_TRUE(CutOldMarker(f));
    f.write("next");
    // Closing flushes the buffered write; the check below reads the file by its path and would
    // otherwise miss it.
    f.close();
    EXPECT_EQ(testsupport::readFile(path), "text\r\nnext");
}

// The name is cut at its first dot, not its last, and dots in folder names do not count. A name
// that starts with a dot has nothing before it, so only .txt remains.
TEST(LogFiles, SaveCutsOnlyTheFilesOwnName)
{
    EXPECT_EQ(SaveTargetName("/home/op/logs.2026/site.log"), "/home/op/logs.2026/site.txt");
    EXPECT_EQ(SaveTargetName("/home/op/site.2026.12.15.txt"), "/home/op/site.txt");
    EXPECT_EQ(SaveTargetName("/home/op/site"), "/home/op/site.txt");
    EXPECT_EQ(SaveTargetName("/home/op.d/.hidden"), "/home/op.d/.txt");
}

TEST(LogFiles, SaveCopiesTheShownFileOrWritesTheView)
{
    QTemporaryDir dir;
    const QString shown = dir.filePath("site.log");
    const QString target = dir.filePath("copy.txt");
    // The length 24 takes in the literal's terminating zero after its 23 characters. With the lone
    // 0xE9 bytes, which are not valid UTF-8, this shows that the copy is made byte by byte and not
    // through text.
    const QByteArray bytes("line one\r\nline two\r\n\xE9t\xE9", 24);
    ASSERT_TRUE(testsupport::writeFile(shown, bytes));
    ASSERT_TRUE(testsupport::writeFile(target, "an older and much longer file that must not leave its tail"));
    QString error;
    ASSERT_TRUE(SaveLogCopy(shown, "view text", target, &error)) << error.toStdString();
    EXPECT_EQ(testsupport::readFile(target), bytes);

    // With no shown file to copy, the view's text is written instead, again replacing all the
    // target held.
    ASSERT_TRUE(SaveLogCopy(dir.filePath("missing.log"), "view text\r\n", target, &error));
    EXPECT_EQ(testsupport::readFile(target), "view text\r\n");

    EXPECT_FALSE(SaveLogCopy(shown, {}, dir.filePath("no folder/copy.txt"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(LogFiles, ClearEmptiesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("site.log");
    ASSERT_TRUE(testsupport::writeFile(path, "something"));
    QString error;
    ASSERT_TRUE(ClearLogFile(path, &error));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(testsupport::readFile(path), QByteArray());
    EXPECT_EQ(LoadLogFile(dir.filePath("missing.log")), QByteArray());
}

// Linux refuses every write to /dev/full for lack of space. QFile buffers writes, so the refusal
// has to surface within append itself for failed() to be true right after it, and it must stay set
// on the next append.
TEST(LogFiles, AFailedWriteIsNoticedAndNothingFollowsIt)
{
    QFile full("/dev/full");
    ASSERT_TRUE(full.open(QIODevice::WriteOnly | QIODevice::Append));
    FileSink sink(full);
    sink.append("first line\r\n");
    EXPECT_TRUE(sink.failed());
    sink.append("second line\r\n");
    EXPECT_TRUE(sink.failed());
}

}  // namespace
