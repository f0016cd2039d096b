// tempesta-cli: the tool's operations for scripts and fleets of units. It runs
// the same core as the window, so a site changed here is the same as one
// changed there.
#include "app/cli/cli_commands.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <sys/stat.h>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    ::umask(077);
    QCoreApplication app(argc, argv);
    // Failures reach scripts as one line on stderr; the modules' own log
    // lines stay quiet unless asked for with QT_LOGGING_RULES.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("tempesta.*=false"));
    QStringList args = app.arguments();
    args.removeFirst();
    try {
        return tempesta::cli::run(args);
    } catch (const std::exception& e) {
        // Damaged input that a decoder walked past: a failure, not a crash.
        std::fprintf(stderr, "tempesta-cli: stopped on damaged data: %s\n", e.what());
        return 1;
    }
}
