#include "sim_identity.h"

#include "common/bytes.h"
#include "common/factory.h"

#include <QDateTime>

#include <string>

namespace tempesta::sim::detail {

namespace {

namespace cmd = link::cmd;

constexpr uint16_t kTimeZones = 17;
// What the identity names as the network board's port when the unit does
// not listen on TCP.
constexpr uint32_t kDefaultCommandPort = 59911;

uint32_t SecondsSince2000(const QDateTime& utc)
{
    const QDateTime epoch(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
    const qint64 s = epoch.secsTo(utc);
    return s > 0 ? uint32_t(s) : 0;
}

uint32_t FactoryNumber(const std::string& key, uint32_t fallback)
{
    const std::string text = factory::value(key);
    if (text.empty())
        return fallback;
    try {
        return uint32_t(std::stoul(text, nullptr, 0));
    } catch (...) {
        return fallback;
    }
}

// The one-byte value the unit takes as "enable the EAN test message".
uint8_t EanEnableValue() { return uint8_t(FactoryNumber("ean.test.enable", 1)); }

std::array<uint8_t, 3> MakerOui()
{
    std::array<uint8_t, 3> oui{};
    const std::string text = factory::value("board.oui", "00:00:00");
    size_t at = 0;
    for (uint8_t& b : oui) {
        if (at + 2 > text.size())
            break;
        try {
            b = uint8_t(std::stoul(text.substr(at, 2), nullptr, 16));
        } catch (...) {
            b = 0;
        }
        at += 3;
    }
    return oui;
}

std::vector<uint8_t> Word32(uint32_t value)
{
    std::vector<uint8_t> b(4);
    bytes::setBe32(std::span<uint8_t>(b), 0, value);
    return b;
}

}  // namespace

uint32_t ApplicationVersion(const Options& opt)
{
    if (opt.identity.applicationVersion)
        return opt.identity.applicationVersion;
    return opt.generation == Generation::Current ? 0x00080005 : 0x0006005A;
}

bool HasNetworkBoard(const Options& opt)
{
    return opt.identity.expansionBoard == 2 || opt.identity.expansionBoard == 3;
}

IdentityClock::IdentityClock(Options& options, std::function<quint16()> commandPort)
    : opt_(options), commandPort_(std::move(commandPort))
{
    clockRunning_.start();
    clockBase_ = opt_.clockSeconds ? opt_.clockSeconds : SecondsSince2000(QDateTime::currentDateTimeUtc());
}

uint32_t IdentityClock::now() const { return clockBase_ + uint32_t(clockRunning_.elapsed() / 1000); }

void IdentityClock::setClock(uint32_t seconds)
{
    clockBase_ = seconds;
    clockRunning_.restart();
}

void IdentityClock::addRows(HandlerTable& table)
{
    // The probe, and whatever else of its group nobody else takes, is
    // carried out with nothing to report.
    table.addGroup(0, Row([](const Call& c) { return Answer(c.command() == cmd::kProbe.value ? 0 : status::kDone); }));
    table.add(cmd::kSetClock, Row([this](const Call& c) {
                  const std::span<const uint8_t> p = c.payload();
                  if (p.size() < 8 || bytes::be16(p, 4) >= kTimeZones)
                      return Answer(status::kPayloadError);
                  setClock(bytes::be32(p, 0));
                  opt_.timeZone = uint8_t(bytes::be16(p, 4));
                  return Answer(status::kDone);
              }));
    table.add(cmd::kSetMode, Row([this](const Call& c) {
                  const std::span<const uint8_t> p = c.payload();
                  if (p.size() < 4 || p[0] || p[1] || p[2] || p[3] > 1)
                      return Answer(status::kPayloadError);
                  opt_.manualMode = p[3] == 1;
                  return Answer(status::kDone);
              }));
    table.add(cmd::kEnableEanTestMessage, Row([this](const Call& c) {
                  const std::span<const uint8_t> p = c.payload();
                  if (p.empty() || p[0] != EanEnableValue())
                      return Answer(status::kPayloadError);
                  eanArmed_ = true;
                  return Answer(status::kDone);
              }));
    table.add(cmd::kQueryIdentity, Row([this](const Call&) {
                  // Older firmware answers this query with its DSP version alone.
                  return Answer(status::kDone,
                                opt_.generation == Generation::Current ? identity() : Word32(opt_.identity.dspVersion));
              }));
    table.add(cmd::kQueryVersionSystem, Row([this](const Call&) { return Answer(status::kDone, shortIdentity()); }));
    table.add(cmd::kNetQueryVersion, Row([this](const Call&) {
                  if (!HasNetworkBoard(opt_))
                      return Answer(status::kProcessingError);
                  return Answer(status::kDone, Word32(opt_.identity.networkBoardVersion));
              }));
    table.add(cmd::kNetQueryIdentity, Row([this](const Call&) {
                  if (!HasNetworkBoard(opt_))
                      return Answer(status::kProcessingError);
                  const auto m = mac();
                  return Answer(status::kDone, {m.begin(), m.end()});
              }));
}

std::array<uint8_t, 6> IdentityClock::mac() const
{
    if (opt_.identity.mac)
        return *opt_.identity.mac;
    const auto oui = MakerOui();
    return {oui[0], oui[1], oui[2], 0x12, 0x34, 0x56};
}

std::vector<uint8_t> IdentityClock::identity() const
{
    const Identity& id = opt_.identity;
    std::vector<uint8_t> b(60, 0);
    std::span<uint8_t> v(b);
    bytes::setBe32(v, 0, id.bootLoaderVersion);
    bytes::setBe32(v, 4, id.dspVersion);
    bytes::setBe32(v, 8, ApplicationVersion(opt_));
    bytes::setBe32(v, 12, id.locationTableVersion);
    bytes::setBe32(v, 16, id.uniqueId);
    bytes::setBe32(v, 20, id.optionsWord);
    b[24] = id.type;
    b[25] = opt_.manualMode ? 1 : 0;
    b[26] = id.expansionBoard;
    b[27] = opt_.timeZone;
    bytes::setBe32(v, 28, now());
    bytes::setBe32(v, 32, id.networkBoardVersion);
    std::copy(id.networkBoardIp.begin(), id.networkBoardIp.end(), b.begin() + 36);
    const quint16 listening = commandPort_ ? commandPort_() : 0;
    const uint32_t port = id.networkBoardTcpPort ? id.networkBoardTcpPort : listening ? listening : kDefaultCommandPort;
    bytes::setBe32(v, 48, port);
    const auto m = mac();
    std::copy(m.begin(), m.end(), b.begin() + 52);
    bytes::setBe16(v, 58, id.modelCode);
    return b;
}

std::vector<uint8_t> IdentityClock::shortIdentity() const
{
    const Identity& id = opt_.identity;
    auto word = [](uint32_t version) { return uint16_t(((version >> 16) & 0xFF) << 8 | (version & 0xFF)); };
    std::vector<uint8_t> b(12, 0);
    std::span<uint8_t> v(b);
    bytes::setBe16(v, 0, word(ApplicationVersion(opt_)));
    bytes::setBe16(v, 4, word(id.dspVersion));
    uint16_t flags = 0;
    if (id.type != 0 && id.type != 5)
        flags |= 0x0001;
    if (HasNetworkBoard(opt_))
        flags |= 0x8000;
    bytes::setBe16(v, 6, flags);
    bytes::setBe32(v, 8, id.uniqueId);
    return b;
}

}  // namespace tempesta::sim::detail
