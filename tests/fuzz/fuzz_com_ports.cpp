// A workspace's comports.txt: any bytes. Every port 1-32 opens some device,
// a port no line names opens its default, a path never keeps white space at
// its ends, and what the map saves loads back as the same map (and saves
// the same text again).
#include "fuzz_support.h"
#include "link/com_port_map.h"

#include <QByteArrayList>

#include <bitset>

using tempesta::link::ComPortMap;

FUZZ_INITIALIZE_QUIET_QT

namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The ports some line could name: white space, "COM" in any case, one or
// two digits. More than the map takes (it also wants the "=").
std::bitset<100> named(const QByteArray& text)
{
    std::bitset<100> ports;
    for (const QByteArray& line : text.split('\n')) {
        qsizetype i = 0;
        while (i < line.size() && space(line[i]))
            ++i;
        if (line.mid(i, 3).toUpper() != "COM")
            continue;
        i += 3;
        int n = 0, digits = 0;
        while (i < line.size() && digits < 2 && line[i] >= '0' && line[i] <= '9') {
            n = n * 10 + (line[i] - '0');
            ++digits;
            ++i;
        }
        if (digits)
            ports.set(size_t(n));
    }
    return ports;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = fuzzsupport::qbytes({data, size});
    ComPortMap map;
    map.loadText(text);
    const std::bitset<100> ports = named(text);
    FUZZ_REQUIRE(map.path(ComPortMap::kFirstPort - 1).isEmpty());
    FUZZ_REQUIRE(map.path(ComPortMap::kLastPort + 1).isEmpty());
    for (int n = ComPortMap::kFirstPort; n <= ComPortMap::kLastPort; ++n) {
        const QString p = map.path(n);
        FUZZ_REQUIRE(!p.isEmpty());
        FUZZ_REQUIRE(p == p.trimmed());
        if (!ports.test(size_t(n)))
            FUZZ_REQUIRE(p == ComPortMap::defaultPath(n));
    }

    const QByteArray saved = map.text();
    ComPortMap back;
    back.loadText(saved);
    for (int n = ComPortMap::kFirstPort; n <= ComPortMap::kLastPort; ++n)
        FUZZ_REQUIRE(back.path(n) == map.path(n));
    FUZZ_REQUIRE(back.text() == saved);
    return 0;
}
