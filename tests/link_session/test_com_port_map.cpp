// The COM port map: COM numbers of the site files to device paths.
#include "app/core/workspace.h"
#include "link/com_port_map.h"
#include "support/file_builders.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using tempesta::link::ComPortMap;

// COM numbers run from 1 to 32 and default to /dev/ttyS with the number less one. Outside that
// range path gives an empty string and setPath gives false. An empty path takes an assignment
// back, so COM7 is /dev/ttyS6 again.
TEST(ComPortMap, DefaultsAndAssignments)
{
    ComPortMap map;
    EXPECT_EQ(map.path(1), "/dev/ttyS0");
    EXPECT_EQ(map.path(32), "/dev/ttyS31");
    EXPECT_TRUE(map.path(0).isEmpty());
    EXPECT_TRUE(map.path(33).isEmpty());
    EXPECT_TRUE(map.setPath(7, "/dev/pts/9"));
    EXPECT_EQ(map.path(7), "/dev/pts/9");
    EXPECT_FALSE(map.setPath(33, "/dev/ttyUSB0"));
    EXPECT_TRUE(map.setPath(7, ""));
    EXPECT_EQ(map.path(7), "/dev/ttyS6");
}

// A missing file is no failure and leaves the defaults in place. Saving writes only the ports that
// differ from their default.
TEST(ComPortMap, FileReadAndWritten)
{
    QTemporaryDir dir;
    const tempesta::app::Workspace ws = tempesta::app::Workspace::at(dir.path());
    const QString file = ws.comPortsFile();
    EXPECT_EQ(file, dir.path() + "/comports.txt");

    ComPortMap map;
    EXPECT_TRUE(ws.loadComPorts(map));  // no file: defaults
    EXPECT_EQ(map.path(3), "/dev/ttyS2");

    // The name may be in either case, and spaces around the equals sign and a carriage return at
    // the end are dropped, while a space inside the path stays. COM40, the line of nonsense and
    // the line without an equals sign are skipped without failing the load.
    ASSERT_TRUE(testsupport::writeFile(file,
                                       "# ports\n"
                                       "COM3 = /tmp/unit pty\n"
                                       "com12=/dev/ttyUSB0\r\n"
                                       "COM40 = /dev/null\n"
                                       "nonsense line\n"
                                       "COM5 /dev/missing-equals\n"));
    ASSERT_TRUE(ws.loadComPorts(map));
    EXPECT_EQ(map.path(3), "/tmp/unit pty");
    EXPECT_EQ(map.path(12), "/dev/ttyUSB0");
    EXPECT_EQ(map.path(5), "/dev/ttyS4");

    map.setPath(1, "/dev/ttyS0");  // a default stays unwritten
    ASSERT_TRUE(ws.saveComPorts(map));
    const QByteArray written = testsupport::readFile(file);
    EXPECT_TRUE(written.contains("COM3 = /tmp/unit pty\n"));
    EXPECT_TRUE(written.contains("COM12 = /dev/ttyUSB0\n"));
    // The space after the name matters: "COM1" alone would match the COM12 line.
    EXPECT_FALSE(written.contains("COM1 "));
    ComPortMap again;
    ASSERT_TRUE(ws.loadComPorts(again));
    // All 32 are compared, since the ports left out of the file must come back as defaults.
    for (int n = 1; n <= 32; ++n)
        EXPECT_EQ(again.path(n), map.path(n)) << n;
}
