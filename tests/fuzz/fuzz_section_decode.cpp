// What a unit sends back for each section (current units' replies, older
// units' replies, the network board's range reads), decoded into the
// section's record, then sanitized and encoded for programming, as a
// retrieve followed by a program does.
//
// Input: byte 0 chooses the decoder (modulo the table below), bytes 1 and 2
// are its numbers (entry index, range start and count, list kind), bytes 3-4
// (little-endian) split the rest into two replies for the decoders that take
// two; the rest is the reply.
#include "config/audio_config.h"
#include "config/county_config.h"
#include "config/device_config.h"
#include "config/dvs168_config.h"
#include "config/eas_config.h"
#include "config/ipdev_config.h"
#include "config/main_config.h"
#include "config/nic_config.h"
#include "config/panorific_config.h"
#include "config/scte18_config.h"
#include "config/sections.h"
#include "config/snmp_config.h"
#include "config/system_config.h"
#include "config/user_config.h"
#include "fuzz_support.h"
#include "link/identity.h"

#include <array>
#include <vector>

using namespace tempesta;
using namespace tempesta::config;
using fuzzsupport::Input;

namespace {

struct Args {
    std::span<uint8_t> record;
    uint8_t a;
    uint8_t b;
    QByteArray reply;  // the whole rest
    QByteArray first;  // the rest split in two
    QByteArray second;
};

// Encoders run on the record as it stands after decode and sanitize; their
// payloads only have to come out without a fault.
void consume(const QByteArray& out) { (void)out.size(); }
void consume(const std::vector<QByteArray>& pages)
{
    for (const auto& p : pages)
        consume(p);
}

// BoardInfo is never programmed; what the operator gets from it is the About
// text and the labels.
void showIdentity(std::span<const uint8_t> boardInfo)
{
    (void)board_info::decoderOnly(boardInfo);
    (void)link::IdentityText(boardInfo).join(u'\n').size();
    (void)link::ManualModeLabel(boardInfo).size();
    (void)link::UnitTypeLabel(boardInfo).size();
    (void)link::ModelName(boardInfo).size();
}

struct Decoder {
    Section section;
    // False when the decoder refused the reply, which leaves the record as it was.
    bool (*decode)(Args& x);
    void (*encode)(Args& x);
};

// make_seeds.cpp numbers its seeds by this order: add new rows at the end.
// clang-format off
const Decoder kDecoders[] = {
    {Section::BoardInfo,
     [](Args& x) { return link::DecodeIdentityData(x.record, fuzzsupport::view(x.reply)); },
     [](Args& x) { showIdentity(x.record); }},
    {Section::BoardInfo,
     [](Args& x) { link::BoardInfoFromShortIdentity(x.record, link::DecodeShortIdentity(fuzzsupport::view(x.reply))); return true; },
     [](Args& x) { showIdentity(x.record); }},
    {Section::SystemConfig,
     [](Args& x) { return system_info::decode(x.record, x.reply); },
     [](Args& x) { consume(system_info::encode(x.record)); }},
    {Section::SystemConfig,
     [](Args& x) { return system_info::decodeOlder(x.record, x.first, x.second); },
     [](Args& x) { consume(system_info::encode(x.record)); }},
    {Section::AudioConfig,
     [](Args& x) { return audio_info::decode(x.record, x.reply); },
     [](Args& x) { consume(audio_info::encode(x.record, audio_info::Unchanged{bool(x.a & 1), bool(x.a & 2)})); }},
    {Section::AudioConfig,
     [](Args& x) { return audio_info::decodeOlder(x.record, x.first, x.second); },
     [](Args& x) { consume(audio_info::encode(x.record)); }},
    {Section::DeviceConfig,
     [](Args& x) { return device_info::decode(x.record, x.reply); },
     [](Args& x) { consume(device_info::encode(x.record)); }},
    {Section::DeviceConfig,
     [](Args& x) { return device_info::decodeOlder(x.record, x.first, x.second); },
     [](Args& x) { consume(device_info::encode(x.record)); }},
    {Section::StationMessages,
     [](Args& x) { return station_messages::decode(x.record, x.reply); },
     [](Args& x) { consume(station_messages::encode(x.record)); }},
    {Section::EventTable,
     [](Args& x) { return event_table::decode(x.record, x.reply); },
     [](Args& x) { consume(event_table::encode(x.record)); }},
    {Section::EventTable,
     [](Args& x) { return event_table::decodeOlderEntry(x.record, x.a, x.reply); },
     [](Args& x) { consume(event_table::encode(x.record)); }},
    {Section::CountyTable,
     [](Args& x) { return county_table::decode(x.record, x.reply); },
     [](Args& x) { consume(county_table::encode(x.record)); }},
    {Section::CountyTable,
     [](Args& x) { return county_table::decodeOlderEntry(x.record, x.a, x.reply); },
     [](Args& x) { consume(county_table::encode(x.record)); }},
    {Section::UserAccounts,
     [](Args& x) { return user_accounts::decode(x.record, x.a, x.b, x.reply); },
     [](Args& x) {
         consume(user_accounts::encode(x.record, x.a, x.b));
         consume(user_accounts::encode(x.record, 0, 31));
     }},
    {Section::UserAccounts,
     [](Args& x) { return user_accounts::decodeOlder(x.record, x.a, x.reply); },
     [](Args& x) { consume(user_accounts::encode(x.record, 0, 31)); }},
    {Section::NetworkBoardConfig,
     [](Args& x) { return network_board::decodeCommunications(x.record, x.reply); },
     [](Args& x) { consume(network_board::encodeCommunications(x.record)); }},
    {Section::NetworkBoardConfig,
     [](Args& x) { return network_board::decodeNetwork(x.record, x.reply); },
     [](Args& x) {
         consume(network_board::encodeNetwork(x.record));
         consume(network_board::encodeIpAddress(x.record));
     }},
    {Section::NetworkBoardConfig,
     [](Args& x) { return network_board::decodeSntp(x.record, x.reply); },
     [](Args& x) { consume(network_board::encodeSntp(x.record, uint16_t(x.a | x.b << 8))); }},
    {Section::NetworkBoardConfig,
     [](Args& x) { return network_board::decodeDigitalAudio(x.record, x.reply); },
     [](Args& x) { consume(network_board::encodeDigitalAudio(x.record)); }},
    {Section::NetworkBoardConfig,
     [](Args& x) { return network_board::decodeOlder(x.record, x.reply); },
     [](Args& x) {
         consume(network_board::encodeCommunications(x.record));
         consume(network_board::encodeNetwork(x.record));
         consume(network_board::encodeSntp(x.record, 0));
         consume(network_board::encodeDigitalAudio(x.record));
         consume(network_board::encodeIpAddress(x.record));
     }},
    {Section::Dvs168Config,
     [](Args& x) { return dvs168::decodePage(x.record, dvs168::ServerKind(x.a & 3), x.b, size_t(x.a >> 2), x.reply).has_value(); },
     [](Args& x) {
         for (auto k : {dvs168::ServerKind::EacEvertz, dvs168::ServerKind::DcmSplicer,
                        dvs168::ServerKind::TextProtocol, dvs168::ServerKind::Other})
             consume(dvs168::encodePages(x.record, k));
         (void)dvs168::freePlaces(x.record);
     }},
    {Section::OverlayConfig,
     [](Args& x) { return overlay::decodePage(x.record, x.b, x.a, x.reply).has_value(); },
     [](Args& x) { consume(overlay::encodePages(x.record)); }},
    {Section::Scte18Config,
     [](Args& x) { return scte18::decodePage(x.record, x.b, x.a, x.reply).has_value(); },
     [](Args& x) { consume(scte18::encodePages(x.record)); }},
    {Section::Scte18Config,
     [](Args& x) { return scte18::decodeDevice(scte18::entry(x.record, x.a % scte18::kEntryCount), fuzzsupport::view(x.reply)); },
     [](Args& x) {
         consume(scte18::encodeDevice(scte18::entry(x.record, x.a % scte18::kEntryCount)));
         consume(scte18::encodePages(x.record));
     }},
    {Section::SnmpConfig,
     [](Args& x) { return snmp::decode(x.record, x.reply); },
     [](Args& x) { consume(snmp::encode(x.record)); }},
    {Section::IpSwitchConfig,
     [](Args& x) { return ip_switch::decode(x.record, x.a, x.b, x.reply); },
     [](Args& x) {
         consume(ip_switch::encode(x.record, x.a, x.b));
         consume(ip_switch::encode(x.record, 0, 8));
     }},
};
// clang-format on

// Every record starts from its defaults, as in a fresh image.
ConfigImage& pristine()
{
    static ConfigImage image;
    return image;
}

}  // namespace

FUZZ_INITIALIZE_QUIET_QT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const Decoder& d = kDecoders[in.u8() % std::size(kDecoders)];
    const uint8_t a = in.u8();
    const uint8_t b = in.u8();
    const size_t split = in.u16();

    static ConfigImage work;
    const auto defaults = pristine().record(d.section);
    auto record = work.record(d.section);
    std::copy(defaults.begin(), defaults.end(), record.begin());

    const auto rest = in.rest();
    const size_t cut = std::min(split, rest.size());
    Args x{record,
           a,
           b,
           fuzzsupport::qbytes(rest),
           fuzzsupport::qbytes(rest.first(cut)),
           fuzzsupport::qbytes(rest.subspan(cut))};
    const std::vector<uint8_t> before(record.begin(), record.end());
    if (!d.decode(x))
        FUZZ_REQUIRE(std::equal(before.begin(), before.end(), record.begin(), record.end()));

    // The record goes on to the file and the editors: sanitize brings it into
    // its ranges, and once inside them a second sanitize moves nothing.
    work.sanitize(d.section);
    const std::vector<uint8_t> once(record.begin(), record.end());
    work.sanitize(d.section);
    FUZZ_REQUIRE(std::equal(once.begin(), once.end(), record.begin(), record.end()));
    d.encode(x);
    return 0;
}
