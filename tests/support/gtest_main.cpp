// Every test program runs inside a QCoreApplication (or a QApplication for the
// widget tests) so that event-loop waits and sockets work as in the tool.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#ifdef TEMPESTA_TEST_WIDGETS
#include <QApplication>
#endif
#include <sys/stat.h>

int main(int argc, char** argv)
{
    ::umask(077);
    // A private runtime folder keeps Qt quiet and keeps lock files apart.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef TEMPESTA_TEST_WIDGETS
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
