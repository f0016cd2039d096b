#pragma once
// SIGINT and SIGTERM as the wait window's ABORT button: a script or an
// operator's Ctrl-C stops an operation where the window's ABORT would, so
// the operation's own clean-up runs (log off, the board's FLASH store, no
// half-written file) before the process ends with kAbortedExit.
namespace tempesta::cli {

inline constexpr int kAbortedExit = 130;

// Installs the handlers (once; later calls do nothing).
void InstallAbortSignals();
// True once a signal came (or a test asked for it), until ClearAbort.
bool AbortRequested();
// What a signal does, for tests that run commands in-process.
void RequestAbort();
void ClearAbort();

}  // namespace tempesta::cli
