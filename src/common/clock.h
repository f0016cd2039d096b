#pragma once
// The one clock of the tool: the millisecond tick counter used for every time
// limit, and the wall clock used for dates. Tests can replace both sources.
#include <QDateTime>
#include <cstdint>
#include <functional>

namespace tempesta::clock {

// Milliseconds since the system started, wrapping modulo 2^32.
uint32_t tickMs();
// A stamp is a tick reading that is never 0 (0 means "no stamp" to callers).
uint32_t stamp();
// Milliseconds since `stamp`, modulo 2^32 so that a wrapped counter still works.
uint32_t elapsedMs(uint32_t stamp);

QDateTime nowUtc();

// Test hooks: replace the sources; pass an empty function to restore.
void setTickSource(std::function<uint32_t()> source);
void setWallSource(std::function<QDateTime()> source);

}  // namespace tempesta::clock
