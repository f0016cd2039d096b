#pragma once
#include <QStringList>

namespace tempesta::cli {

// Exit codes: 0 success, 1 failure (one line on stderr), 2 bad usage.
enum Exit { kOk = 0, kFailed = 1, kUsage = 2 };

int run(const QStringList& args);

}  // namespace tempesta::cli
