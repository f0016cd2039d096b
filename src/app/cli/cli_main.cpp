// tempesta-cli: the tool's operations for scripts and fleets of units. It runs
// the same core as the window, so a site changed here is the same as one
// changed there.
#include "app/cli/cli_commands.h"

#include <QCoreApplication>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    ::umask(077);
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    return tempesta::cli::run(args);
}
