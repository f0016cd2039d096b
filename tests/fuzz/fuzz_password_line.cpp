// A password file an operator named: the whole input is the file. The secret
// is the first line exactly, never anything of a later line, never a line
// end, and never longer than the file.
#include "common/file_read.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cstring>

FUZZ_INITIALIZE_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> file(data, size);
    const QByteArray line = tempesta::files::PasswordLine(file);
    FUZZ_REQUIRE(size_t(line.size()) <= size);
    FUZZ_REQUIRE(!line.contains('\n'));
    FUZZ_REQUIRE(!line.endsWith('\r'));
    // The secret is where the file starts.
    FUZZ_REQUIRE(line.isEmpty() || std::memcmp(line.constData(), data, size_t(line.size())) == 0);
    // Only carriage returns lie between the secret and the first line feed (or the end).
    const auto lf = std::find(file.begin(), file.end(), uint8_t('\n'));
    const auto between = file.subspan(size_t(line.size()), size_t(lf - file.begin()) - size_t(line.size()));
    FUZZ_REQUIRE(std::all_of(between.begin(), between.end(), [](uint8_t b) { return b == '\r'; }));
    // A file that is only its first line, read again, gives the same secret.
    const QByteArray again = tempesta::files::PasswordLine(fuzzsupport::view(line));
    FUZZ_REQUIRE(again == line);
    return 0;
}
