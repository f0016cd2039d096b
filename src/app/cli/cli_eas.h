#pragma once
#include <QStringList>

namespace tempesta::cli {

// tempesta-cli eas location NUMBER | "NAME, AB"
// tempesta-cli eas header --event CODE --location SSCCC... --duration HHMM
int easCommand(const QStringList& args);

}  // namespace tempesta::cli
