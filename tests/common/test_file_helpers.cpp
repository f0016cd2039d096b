// The shared file helpers: reading a named file whole within a ceiling, the
// password line, text made safe for a terminal, and the cross-program hold
// on a site file.
#include "common/file_lock.h"
#include "common/file_read.h"
#include "common/terminal_text.h"
#include "support/file_builders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tempesta;

namespace {

// A view, not a copy: the byte array must outlive the span and stay unmodified while it is in use.
std::span<const uint8_t> bytesOf(const QByteArray& b)
{
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}

// The ceiling is 100 bytes throughout and is inclusive: a file of 100 bytes is read, one of 101 is
// refused. A link is judged by the file it leads to.
TEST(ReadWholeFile, ReadsOnlyRegularFilesWithinTheCeiling)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fits = dir.path() + "/fits", over = dir.path() + "/over", fifo = dir.path() + "/fifo";
    ASSERT_TRUE(testsupport::writeFile(fits, QByteArray(100, 'a')));
    ASSERT_TRUE(testsupport::writeFile(over, QByteArray(101, 'a')));
    // Opening a pipe for reading normally blocks until a writer appears, so a reader that opened
    // first and checked the type afterwards would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile::link(fits, dir.path() + "/link");

    struct Case {
        QString path;
        bool read;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {fits, true, ""},
        {dir.path() + "/link", true, ""},
        {over, false, "too large"},
        {"/dev/zero", false, "not a regular file"},
        {fifo, false, "not a regular file"},  // never opened for a writer that never comes
        {dir.path(), false, "folder"},
        {dir.path() + "/missing", false, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        const auto content = files::ReadWholeFile(c.path, 100, &error);
        EXPECT_EQ(content.has_value(), c.read);
        // The check that does not return content must agree with the actual read in each case, so
        // callers can use it to refuse a file beforehand.
        EXPECT_EQ(files::RegularFileProblem(c.path, 100).has_value(), !c.read);
        if (c.read) {
            EXPECT_EQ(*content, QByteArray(100, 'a'));
        } else {
            EXPECT_TRUE(error.contains(c.reason)) << error.toStdString();
            EXPECT_TRUE(error.contains(c.path)) << "the message names the file";
        }
    }
    QString error;
    const auto empty = dir.path() + "/empty";
    ASSERT_TRUE(testsupport::writeFile(empty, {}));
    // An empty file is a successful read: the result holds an empty array, which differs from the
    // missing value that reports an error.
    EXPECT_EQ(files::ReadWholeFile(empty, 100, &error), QByteArray());
}

TEST(PasswordLine, IsTheFirstLineWithoutItsLineEnd)
{
    // The line ends at the first newline, and carriage returns directly before it go too, so
    // "1234\r\r\n" gives "1234". Spaces, NUL bytes and a carriage return inside the line belong to
    // the password. A blank first line gives an empty password even if text follows. The explicit
    // lengths keep the NUL from ending the literal early.
    const std::vector<std::pair<QByteArray, QByteArray>> cases = {
        {"1234", "1234"},
        {"1234\n", "1234"},
        {"1234\r\n", "1234"},
        {"1234\r\r\nsecond line\n", "1234"},
        {" spaced out \n", " spaced out "},
        {"\n1234\n", ""},
        {"", ""},
        {QByteArray("a\0b\n", 4), QByteArray("a\0b", 3)},
        {"cr\ronly", "cr\ronly"},
    };
    for (const auto& [file, line] : cases)
        EXPECT_EQ(files::PasswordLine(bytesOf(file)), line) << file.toHex().constData();
}

TEST(TerminalText, ControlCharactersAreEscapedAndLinesKept)
{
    // Tabs, newlines and CR LF pairs pass; a carriage return without a newline is escaped, since
    // it would let later text overwrite the line. The byte 0x9B is escaped because terminals may
    // take it as the start of a control sequence, while 0xA0 and 0xE9 pass. Backslashes are not
    // doubled, so the result cannot be reliably turned back into the input.
    const std::vector<std::pair<QByteArray, QByteArray>> bytes = {
        {"plain text\r\nnext line\n", "plain text\r\nnext line\n"},
        {"tab\there", "tab\there"},
        {"\x1b[2Jcleared", "\\x1B[2Jcleared"},
        {"title\x1b]0;x\x07", "title\\x1B]0;x\\x07"},
        {"over\rwritten", "over\\x0Dwritten"},
        {"end\r", "end\\x0D"},
        {QByteArray("nul\0", 4), "nul\\x00"},
        {"del\x7f", "del\\x7F"},
        {"csi\x9b"
         "1m",
         "csi\\x9B1m"},
        {"latin \xe9\xa0", "latin \xe9\xa0"},
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [in, out] : bytes)
        EXPECT_EQ(terminal::SafeBytes(in), out) << in.toHex().constData();

    // Unlike `SafeBytes`, this folds line ends, tabs and runs of blanks into single spaces, so the
    // result fits on one line.
    EXPECT_EQ(terminal::SafeLine("two\nlines\r\n  and\tspace"), "two lines and space");
    // Works on characters, not bytes: the UTF-8 pair C2 9B is one control character and comes out
    // as one escape, \x9B.
    EXPECT_EQ(terminal::SafeLine(QString::fromUtf8("bell\x07 esc\x1b[31m c1\xc2\x9b"
                                                   "x")),
              "bell\\x07 esc\\x1B[31m c1\\x9Bx");
    EXPECT_EQ(terminal::SafeLine(QString::fromUtf8("caf\xc3\xa9")), QString::fromUtf8("caf\xc3\xa9"));
}

// Returns 0 on failure. The file behind a descriptor stays the same even when its path is later
// given to another file, which is what the comparison with the overload below relies on.
ino_t inodeOf(int fd)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_ino : 0;
}
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A timeout of 0 means try once without waiting. Both locks live in one process, so the hold must
// also exclude a second object there, which a classic per-process `fcntl` lock would not do.
TEST(FileLock, OneHolderAtATime)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/site.log";
    FileLock first(path, 0);
    ASSERT_TRUE(first.held());
    EXPECT_TRUE(first.created());
    const FileLock second(path, 0);
    EXPECT_EQ(second.state(), FileLock::State::Busy);
    EXPECT_EQ(second.fd(), -1);
    EXPECT_FALSE(second.created());
    first.release();
    const FileLock third(path, 0);
    EXPECT_TRUE(third.held());
    EXPECT_FALSE(third.created()) << "the file was there already";

    // A lock file that cannot be opened is reported apart from one that is busy, because waiting
    // would not help.
    const FileLock nowhere(dir.path() + "/no folder/site.log", 0);
    EXPECT_EQ(nowhere.state(), FileLock::State::Unavailable);
    EXPECT_FALSE(nowhere.errorText().isEmpty());
}

TEST(FileLock, AWaiterTakesTheFileThatReplacedTheOneItWaitedFor)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/site.log";
    ASSERT_TRUE(testsupport::writeFile(path, "old"));
    // Held through a pointer so that the timer callback can end the hold while the waiter is still
    // being constructed.
    auto holder = std::make_unique<FileLock>(path, 0);
    ASSERT_TRUE(holder->held());
    // While the waiter waits, the holder replaces the file (as a CLEAR does)
    // and lets go.
    QTimer::singleShot(20, [&] {
        ASSERT_TRUE(testsupport::writeFile(path + ".new", "new"));
        // The POSIX `rename` replaces an existing target in one step. The holder's lock stays on
        // the old file, which no longer has this name, so a waiter that settled for that file
        // would guard nothing.
        ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData()), 0);
        holder.reset();
    });
    // The timer runs on this same thread, so the constructor has to process events while it waits;
    // a plain blocking wait would keep the callback from running until the 20 seconds were over.
    const FileLock waiter(path, 20000);
    ASSERT_TRUE(waiter.held());
    EXPECT_FALSE(holder) << "the waiter waited for the holder";
    EXPECT_EQ(inodeOf(waiter.fd()), inodeOf(path)) << "the lock is on the file the path names now";
    ASSERT_EQ(::write(waiter.fd(), "+", 1), 1);
    // The byte lands after the existing text, so the descriptor writes at the end. Writing from
    // the start would give "+ew".
    EXPECT_EQ(testsupport::readFile(path), "new+");
}

// Removal needs both conditions: this lock created the file, and the file is still empty. The
// three parts meet both, fail the second, and fail the first.
TEST(FileLock, AFileCreatedOnlyToHoldItGoesAgainWhenNothingWasWritten)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/site.log";
    FileLock unused(path, 0);
    ASSERT_TRUE(unused.held());
    unused.removeIfCreatedEmpty();
    EXPECT_FALSE(QFile::exists(path));

    // The file is gone at this point, so this lock creates it anew, and the single byte written is
    // enough to keep it.
    FileLock written(path, 0);
    ASSERT_EQ(::write(written.fd(), "x", 1), 1);
    written.removeIfCreatedEmpty();
    EXPECT_EQ(testsupport::readFile(path), "x");

    ASSERT_TRUE(testsupport::writeFile(path, {}));
    FileLock existing(path, 0);
    existing.removeIfCreatedEmpty();
    EXPECT_TRUE(QFile::exists(path)) << "an empty file that was there stays";
}

}  // namespace
