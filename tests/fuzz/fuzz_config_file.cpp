// A configuration file as the tool opens it (a site's file, the home file or
// an imported one): the whole input is the file's content. It is loaded from
// memory by the loader the path functions use - current format, else the
// older format, else defaults - then written out and loaded again. The path
// functions turn an exception into "unreadable"; here one escaping stops the
// run and keeps the input, since a throw means a bounds check caught a read
// that the format checks let through.
//
// Saving, loading and saving again must give the same bytes: the tool
// rewrites every file it opens, so a record that moves on each pass would
// drift a little further at every start-up.
#include "common/clock.h"
#include "config/config_file.h"
#include "fuzz_support.h"

using namespace tempesta;
using namespace tempesta::config;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::quietQt();
    // Scramble keys come from the tick counter; a fixed tick makes two saves
    // of the same image byte-identical.
    clock::setTickSource([] { return 0x5A17u; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzzsupport::qbytes({data, size});

    ConfigImage image;
    const FileFormat format = loadConfigBytes(image, input);
    const FileFormat probed = probeConfigBytes(input);
    if (format == FileFormat::Current)
        FUZZ_REQUIRE(probed == FileFormat::Current);
    if (format == FileFormat::Legacy)
        FUZZ_REQUIRE(probed == FileFormat::Legacy);

    const QByteArray first = buildConfigFile(image);
    FUZZ_REQUIRE(ContainerBytes(first).headerOk());

    ConfigImage reloaded;
    FUZZ_REQUIRE(loadConfigBytes(reloaded, first) == FileFormat::Current);
    const QByteArray second = buildConfigFile(reloaded);
    if (second != first) {
        for (qsizetype i = 0; i < first.size() && i < second.size(); ++i) {
            if (first[i] != second[i]) {
                std::fprintf(stderr, "first difference at byte %lld of %lld: %02x then %02x\n",
                             static_cast<long long>(i), static_cast<long long>(first.size()),
                             unsigned(uint8_t(first[i])), unsigned(uint8_t(second[i])));
                break;
            }
        }
    }
    FUZZ_REQUIRE(second == first);
    return 0;
}
