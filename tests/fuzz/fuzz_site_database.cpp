// The older site database a workspace may hold from before the site list
// ("AUsites.dat"): the whole input is the file.
#include "app/core/site_database.h"
#include "fuzz_support.h"

using namespace tempesta::app;

FUZZ_INITIALIZE_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file = fuzzsupport::qbytes({data, size});
    const auto records = parseSiteDatabase(file);
    // 128-byte records after a 48-byte head, one fewer than fit, at most 127.
    FUZZ_REQUIRE(records.size() <= 127);
    if (!records.empty())
        FUZZ_REQUIRE(size >= 48 + 128 * records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        const auto& r = records[i];
        FUZZ_REQUIRE(r.phone.size() <= 23);
        FUZZ_REQUIRE(r.name.size() <= 31);
        // Only the first record may be unnamed or numbered out of range: the
        // reader stops at the first later one that is.
        if (i > 0)
            FUZZ_REQUIRE(r.number != 0 && r.number < 256 && !r.name.isEmpty());
    }
    return 0;
}
