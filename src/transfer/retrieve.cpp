/*
 * Reads a unit's configuration into a ConfigImage, section by section. A static table of rows
 * pairs a query with a body that sends it, decodes the reply into the run's working record and
 * returns whether that worked. The version words in the BoardInfo record choose between the older
 * and current queries and decide which network board sections are asked for, so the identity has
 * to be in the image before a step runs. RetrieveSteps fixes the order; RetrieveConfiguration
 * wraps it in the operator's dialogs, logon, save and outcome, while ReadUnit does the same read
 * quietly for a caller that wants only the data.
 */
#include "transfer/retrieve.h"

#include "common/bytes.h"
#include "common/logging.h"
#include "common/wait.h"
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
#include "config/snmp_config.h"
#include "config/system_config.h"
#include "config/user_config.h"
#include "link/identity.h"

#include <algorithm>

namespace tempesta::transfer {

namespace {

using config::Section;
using link::OperatorHost;
namespace cmd = link::cmd;
namespace bi = config::board_info;

// Builds a request payload of two 16-bit numbers, high byte first. ReadUsers sends a start and a
// count this way: 16 and 16 become 00 10 00 10.
std::vector<uint8_t> Be16Pair(uint16_t a, uint16_t b)
{
    return {uint8_t(a >> 8), uint8_t(a), uint8_t(b >> 8), uint8_t(b)};
}
std::vector<uint8_t> Be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }

// Reads a 32-bit word of the BoardInfo record, low byte first, unlike the request payloads above.
// The version comparisons in this code go through here, so they are only as good as the identity
// last stored in that image.
uint32_t BoardWord(const config::ConfigImage& image, size_t offset)
{
    return bytes::le32(image.record(Section::BoardInfo), offset);
}

// --- Unit sections -----------------------------------------------------------------

using Decode = bool (*)(std::span<uint8_t>, const QByteArray&);
using DecodeOlderPair = bool (*)(std::span<uint8_t>, const QByteArray&, const QByteArray&);

// Current units answer the section in one reply; older units in two replies
// to their own queries, which the section's older decode combines.
bool ReadWholeOrOlderPair(TransferRun& run, const StepRow& row, Section section, Decode decode,
                          link::CommandId firstOlder, link::CommandId secondOlder, DecodeOlderPair decodeOlder)
{
    // The record is a view into the run's working image, so the decode functions write straight
    // into it.
    auto rec = run.work().record(section);
    if (run.current) {
        const auto reply = run.exchange(row);
        return !reply.empty() && decode(rec, Bytes(reply));
    }
    // Both replies are collected before anything is decoded. If either query stays unanswered the
    // function returns false with the record untouched, and a failed first query also saves
    // sending the second.
    const auto first = run.exchange(row, std::span<const uint8_t>(), firstOlder);
    if (first.empty())
        return false;
    const auto second = run.exchange(row, std::span<const uint8_t>(), secondOlder);
    return !second.empty() && decodeOlder(rec, Bytes(first), Bytes(second));
}

// On older units the section is put together from the kQueryAudio and kQueryAxp replies, in that
// order, since decodeOlder takes them by position.
bool ReadAudio(TransferRun& run, const StepRow& row)
{
    return ReadWholeOrOlderPair(run, row, Section::AudioConfig, config::audio_info::decode, cmd::kQueryAudio,
                                cmd::kQueryAxp, config::audio_info::decodeOlder);
}

// Works as ReadAudio does, with the older pair kQueryCgRec and kQueryGNet.
bool ReadDevices(TransferRun& run, const StepRow& row)
{
    return ReadWholeOrOlderPair(run, row, Section::DeviceConfig, config::device_info::decode, cmd::kQueryCgRec,
                                cmd::kQueryGNet, config::device_info::decodeOlder);
}

bool ReadSystem(TransferRun& run, const StepRow& row)
{
    if (!ReadWholeOrOlderPair(run, row, Section::SystemConfig, config::system_info::decode, cmd::kQuerySys,
                              cmd::kQueryEfsk, config::system_info::decodeOlder))
        return false;
    // The site keeps its own name, whatever the unit calls itself; a read
    // that checks the unit keeps the unit's.
    if (run.current && !run.asAnswered)
        config::system_info::setSiteName(run.work().record(Section::SystemConfig),
                                         config::main_info::siteName(run.work().record(Section::MainInfo)));
    // Runs for both generations and comes last, so that the site name just put in is sanitized
    // together with the decoded values.
    run.work().sanitize(Section::SystemConfig);
    return true;
}

// For an older unit this step sends nothing and still returns true, so it counts as done and the
// run goes on.
bool ReadStationMessages(TransferRun& run, const StepRow& row)
{
    auto rec = run.work().record(Section::StationMessages);
    if (!run.current) {
        // Older units keep no station message: the defaults stand in.
        config::station_messages::defaults(rec);
        return true;
    }
    const auto reply = run.exchange(row);
    return !reply.empty() && config::station_messages::decode(rec, Bytes(reply));
}

// A current unit sends the whole table in one reply. An older one is asked entry by entry with the
// index as payload, and a single missing or undecodable entry fails the step, because the table
// has no end mark to stop at early.
bool ReadEvents(TransferRun& run, const StepRow& row)
{
    auto rec = run.work().record(Section::EventTable);
    if (run.current) {
        const auto reply = run.exchange(row);
        return !reply.empty() && config::event_table::decode(rec, Bytes(reply));
    }
    for (uint16_t i = 0; i < config::event_table::kUsedEntries; ++i) {
        const auto reply = run.exchange(row, Be16(i), cmd::kQueryEvt);
        if (reply.empty() || !config::event_table::decodeOlderEntry(rec, i, Bytes(reply)))
            return false;
        // Checked after each entry, so an ABORT takes effect within one exchange instead of after
        // the whole table.
        if (run.abortPressed())
            return false;
    }
    return true;
}

bool ReadCounties(TransferRun& run, const StepRow& row)
{
    auto rec = run.work().record(Section::CountyTable);
    if (run.current) {
        const auto reply = run.exchange(row);
        return !reply.empty() && config::county_table::decode(rec, Bytes(reply));
    }
    // The older loop may stop well before kEntryCount, so the table is set to defaults first; the
    // entries past the end of the unit's list then hold no counties from an earlier read.
    config::county_table::defaults(rec);
    for (uint16_t i = 0; i < config::county_table::kEntryCount; ++i) {
        const auto reply = run.exchange(row, Be16(i), cmd::kQuerySco);
        // No answer or a refusal is a failure: the table read before stays.
        if (reply.empty())
            return false;
        // The list ends at the first entry that is not a county.
        if (!config::county_table::decodeOlderEntry(rec, i, Bytes(reply)) ||
            !config::county_table::validLocation(config::county_table::locationNumber(rec, i))) {
            // The decode may already have written the entry that ended the list, so it is put back
            // to its default. With three counties, entries 0 to 2 are kept, entry 3 is reset and
            // the result is true. If entry 0 is already no county, i is 0 and the step fails: a
            // unit without a single county is not accepted as an answer.
            config::county_table::defaultEntry(rec, i);
            return i > 0;
        }
        if (run.abortPressed())
            return false;
    }
    return true;
}

bool ReadUsers(TransferRun& run, const StepRow& row)
{
    auto rec = run.work().record(Section::UserAccounts);
    if (run.current) {
        constexpr uint16_t kHalf = 16;
        // The 32 accounts come in two requests, start 0 and start 16, each for 16 accounts. Both
        // must succeed; a good first half alone fails the step.
        for (const uint16_t start : {uint16_t(0), kHalf}) {
            const auto reply = run.exchange(row, Be16Pair(start, kHalf));
            if (reply.empty() || !config::user_accounts::decode(rec, start, kHalf, Bytes(reply)))
                return false;
        }
        return true;
    }
    constexpr uint16_t kOlderAccounts = 24;
    // The row is copied because the table's rows are shared and constant; the changed flag must
    // not reach the next retrieve.
    StepRow older = row;
    older.scrambled = false;  // the older query travels in the link's own form
    // Older accounts go one place up: the unit's account 0 lands in entry 1 and account 23 in
    // entry 24. Entry 0 and the entries past the last account read keep these defaults, and the
    // step returns true even when the first query already ends the list.
    config::user_accounts::defaults(rec);
    for (uint16_t i = 0; i < kOlderAccounts; ++i) {
        const auto reply = run.exchange(older, Be16(i), cmd::kQueryTUser);
        // Older firmware refuses the query past its last account: the list
        // ends with the accounts read so far.
        if (reply.empty())
            break;
        if (!config::user_accounts::decodeOlder(rec, size_t(i) + 1, Bytes(reply)))
            break;
        // Only numbers 500 to 999 are telephone users. An account numbered 499 or 1000 ends the
        // list, while 500 and 999 are kept.
        const uint16_t number = config::user_accounts::account(rec, size_t(i) + 1).userNumber;
        if (number < 500 || number > 999) {
            // Not a telephone user: the list ended before it.
            const auto e = config::user_accounts::entry(rec, size_t(i) + 1);
            // decodeOlder has already written this entry, so it is cleared whole; otherwise the
            // account that ended the list would stay in the table.
            std::fill(e.begin(), e.end(), uint8_t(0));
            break;
        }
    }
    return true;
}

// --- Network board sections ----------------------------------------------------------

template <bool (*Decode)(std::span<uint8_t>, const QByteArray&), size_t BodyBytes>
bool ReadBoardPart(TransferRun& run, const StepRow& row)
{
    // Shared by the communications, SNTP and digital audio steps. Each decodes its own part of the
    // one NetworkBoardConfig record, so nothing is set to defaults here: that would wipe the parts
    // read by the steps before. BodyBytes tells WithoutRangeHead how long the body is, so that a
    // head in front of it can be taken off before decoding.
    const auto reply = run.exchange(row);
    return !reply.empty() && Decode(run.work().record(Section::NetworkBoardConfig), WithoutRangeHead(reply, BodyBytes));
}

bool ReadNetwork(TransferRun& run, const StepRow& row)
{
    auto rec = run.work().record(Section::NetworkBoardConfig);
    if (BoardWord(run.work(), bi::kApplicationVersion) < kBoardQueriesFrom) {
        // The board of an unknown unit answers only its oldest query.
        StepRow older = row;
        // Changed on a copy, since the table's row is shared. This query uses kNetQuerySnmp, the
        // same command that asks newer boards for their SNMP section, so the version test above
        // decides what the reply means.
        older.param = Param::Zero;
        const std::vector<uint8_t> zeros(4, 0);
        const auto reply = run.exchange(older, zeros, cmd::kNetQuerySnmp);
        return !reply.empty() && config::network_board::decodeOlder(rec, Bytes(reply));
    }
    const auto reply = run.exchange(row);
    // The network part's body is 156 bytes; the other parts of this record are filled by the steps
    // that follow.
    return !reply.empty() && config::network_board::decodeNetwork(rec, WithoutRangeHead(reply, 156));
}

bool ReadOverlay(TransferRun& run, const StepRow& row)
{
    namespace ov = config::overlay;
    auto rec = run.work().record(Section::OverlayConfig);
    // Places that no page fills keep the default device, which is what the lost second page below
    // relies on.
    ov::defaults(rec);
    const auto first = run.exchange(row, RangeRequest(ov::kUnitEntryBytes, 0, ov::kDevicesPerPage));
    if (first.empty())
        return false;
    // decodePage returns how many devices the board holds, which may be more than this page
    // carries, or nothing when the reply can't be decoded.
    const auto held = ov::decodePage(rec, 0, ov::kDevicesPerPage, Bytes(first));
    if (!held)
        return false;
    // The board keeps at most 8; a larger count steers no read.
    const size_t count = std::min<size_t>(*held, 2 * ov::kDevicesPerPage);
    // With pages of 4 and a board that holds 6, the first request covers places 0 to 3 and the
    // second asks for n = 2 from place 4. A count of 4 or less needs no second request.
    if (count > ov::kDevicesPerPage) {
        const size_t n = count - ov::kDevicesPerPage;
        const auto second = run.exchange(row, RangeRequest(ov::kUnitEntryBytes, ov::kDevicesPerPage, n));
        // A lost second page is not reported: its places keep the default device.
        if (!second.empty())
            ov::decodePage(rec, ov::kDevicesPerPage, n, Bytes(second));
    }
    // The first page always asks for a full page, so a board holding fewer devices may have sent
    // unused places along. From count onwards they are reset to the default.
    ov::resetDevicesFrom(rec, count);
    return true;
}

// Reads up to `limit` servers of one kind in pages of 4; the first page's
// head gives the board's count. Nothing when the first read fails.
std::optional<size_t> ReadServers(TransferRun& run, const StepRow& row, config::dvs168::ServerKind kind, size_t limit)
{
    namespace dv = config::dvs168;
    auto rec = run.work().record(Section::Dvs168Config);
    const size_t entryBytes = dv::unitEntryBytes(kind);
    // `limit` is the room left for this kind, so even the first request never asks for more than
    // can be placed.
    const size_t firstN = std::min(limit, dv::kServersPerPage);
    // With no free place nothing is sent, and the result is 0 rather than nothing: a full table is
    // a success, not a failed read.
    if (firstN == 0)
        return size_t(0);
    const auto first = run.exchange(row, RangeRequest(entryBytes, 0, firstN));
    if (first.empty())
        return std::nullopt;
    const auto page = dv::decodePage(rec, kind, 0, firstN, Bytes(first));
    if (!page)
        return std::nullopt;
    // Servers placed and servers held are counted apart: `placed` adds up what the decoder stored,
    // while `unitCount` only decides whether a second page is needed.
    size_t placed = page->placed;
    // The board's count is held to the limit and to two pages. With pages of 4, a board reporting
    // 6 and a limit of 8 give count 6 and a second request for 2; with a limit of 5 that request
    // is for 1.
    const size_t count = std::min<size_t>({page->unitCount, limit, 2 * dv::kServersPerPage});
    if (count > dv::kServersPerPage) {
        const size_t n = count - dv::kServersPerPage;
        // A second page that is lost or can't be decoded leaves the first page's servers in place,
        // and the function still returns their number.
        const auto second = run.exchange(row, RangeRequest(entryBytes, dv::kServersPerPage, n));
        if (!second.empty())
            if (const auto more = dv::decodePage(rec, kind, dv::kServersPerPage, n, Bytes(second)))
                placed += more->placed;
    }
    return placed;
}

bool ReadEacServers(TransferRun& run, const StepRow& row)
{
    namespace dv = config::dvs168;
    // This step alone resets the server record, which the EAC/Evertz, DCM and middleware steps
    // share. It must therefore run first; run later, it would drop the servers the other two had
    // added.
    dv::defaults(run.work().record(Section::Dvs168Config));
    const bool ok = ReadServers(run, row, dv::ServerKind::EacEvertz, 2 * dv::kServersPerPage).has_value();
    dv::sanitize(run.work().record(Section::Dvs168Config));
    return ok;
}

bool ReadDcmSplicers(TransferRun& run, const StepRow& row)
{
    namespace dv = config::dvs168;
    auto rec = run.work().record(Section::Dvs168Config);
    // DCM splicers take only the places the EAC/Evertz servers left free, at most two pages. If 3
    // places are free, one request for 3 is sent and no second page follows.
    const size_t free = std::min(dv::freePlaces(rec), 2 * dv::kServersPerPage);
    const bool ok = ReadServers(run, row, dv::ServerKind::DcmSplicer, free).has_value();
    // Done whether or not the read worked, so that a partly filled record is also brought into
    // order.
    dv::sanitize(rec);
    return ok;
}

bool ReadMiddleware(TransferRun& run, const StepRow& row)
{
    namespace dv = config::dvs168;
    auto rec = run.work().record(Section::Dvs168Config);
    constexpr size_t kTextServers = 8;
    // All eight text protocol servers are asked for in one request, without the paging of
    // ReadServers, and added to the record that already holds the other kinds.
    const auto reply =
        run.exchange(row, RangeRequest(dv::unitEntryBytes(dv::ServerKind::TextProtocol), 0, kTextServers));
    const bool ok =
        !reply.empty() && dv::decodePage(rec, dv::ServerKind::TextProtocol, 0, kTextServers, Bytes(reply)).has_value();
    dv::sanitize(rec);
    return ok;
}

bool ReadScte18(TransferRun& run, const StepRow& row)
{
    namespace sc = config::scte18;
    auto rec = run.work().record(Section::Scte18Config);
    sc::defaults(rec);
    // The first page is requested at full size because the board's count is known only from its
    // reply.
    const auto first = run.exchange(row, RangeRequest(sc::kUnitBytes, 0, sc::kDevicesPerPage));
    if (first.empty())
        return false;
    const auto held = sc::decodePage(rec, 0, sc::kDevicesPerPage, Bytes(first));
    if (!held)
        return false;
    // decodePage already takes a head above 64 as 2.
    const size_t count = std::min<size_t>(*held, sc::kEntryCount);
    // Reads on until the count is reached, the last page cut to what remains: with one device more
    // than two full pages, the loop asks for a full page and then for 1. Unlike the overlay read,
    // a lost later page fails the whole step.
    for (size_t next = sc::kDevicesPerPage; next < count; next += sc::kDevicesPerPage) {
        const size_t n = std::min(sc::kDevicesPerPage, count - next);
        const auto page = run.exchange(row, RangeRequest(sc::kUnitBytes, next, n));
        if (page.empty() || !sc::decodePage(rec, next, n, Bytes(page)))
            return false;
        if (run.abortPressed())
            return false;
    }
    // Clears the places past the board's count, which the full-sized first page may have filled.
    sc::clearFrom(rec, count);
    return true;
}

// SNMP comes as one reply and is decoded as it stands, with no range head to take off.
bool ReadSnmp(TransferRun& run, const StepRow& row)
{
    const auto reply = run.exchange(row);
    return !reply.empty() && config::snmp::decode(run.work().record(Section::SnmpConfig), Bytes(reply));
}

bool ReadIpSwitches(TransferRun& run, const StepRow& row)
{
    namespace ip = config::ip_switch;
    auto rec = run.work().record(Section::IpSwitchConfig);
    ip::defaults(rec);
    constexpr size_t kSwitches = 8, kSwitchBytes = 176;
    const auto reply = run.exchange(row, RangeRequest(kSwitchBytes, 0, kSwitches));
    if (reply.empty() || !ip::decode(rec, 0, kSwitches, Bytes(reply)))
        return false;
    // The hook gets the whole working image, not just this record, and runs only after a
    // successful decode.
    ip::postReadHook(run.work());
    return true;
}

// Builds a row that fills one section, with the remaining StepRow fields at their defaults; Table
// sets param, scrambled and onFailure afterwards where a step needs them. Several rows may name
// the same section, as the four NetworkBoardConfig steps do.
StepRow Row(const char* name, link::CommandId command, Section section, const char* fallback, const char* caption,
            bool (*body)(TransferRun&, const StepRow&))
{
    StepRow r;
    r.name = name;
    r.command = command;
    r.fallback = fallback;
    r.caption = caption;
    r.sections = {section};
    r.body = body;
    return r;
}

// The first line holds the steps of the unit itself, the second those of its network board, both
// in the order in which RetrieveSteps runs them.
struct RetrieveTable {
    StepRow system, audio, devices, station, events, counties, users;
    StepRow network, communications, sntp, digitalAudio, overlay, eac, dcm, middleware, scte18, snmp, ipSwitches;
};

// Built once on first use and kept for the life of the program, so the row pointers given to
// runSteps stay valid. The commands are those for current units or newer boards; the bodies pass
// the older ones themselves. The same command can mean different things by generation: kQueryAxp
// asks a current unit for the system section but is the second audio query on an older one.
const RetrieveTable& Table()
{
    static const RetrieveTable t = [] {
        RetrieveTable t;
        t.system =
            Row("system", cmd::kQueryAxp, Section::SystemConfig,
                "Error Retrieving Encoder/Decoder System Configuration", "Get System Configuration Failed", ReadSystem);
        t.audio =
            Row("audio", cmd::kQueryAudio, Section::AudioConfig, "Error Retrieving Encoder/Decoder Audio Configuration",
                "Get Audio Configuration Failed", ReadAudio);
        t.devices = Row("devices", cmd::kQueryTtl, Section::DeviceConfig,
                        "Error Retrieving Encoder/Decoder Device Configuration", "Get Device Configuration Failed",
                        ReadDevices);
        t.station = Row("station-messages", cmd::kQuerySco, Section::StationMessages,
                        "Error Retrieving Station Message Configuration", "Get Station Message Config Failed",
                        ReadStationMessages);
        t.events = Row("events", cmd::kQueryCgRec, Section::EventTable,
                       "Error Retrieving Encoder/Decoder EAS Event Configuration", "Get EAS Event Configuration Failed",
                       ReadEvents);
        t.counties = Row("counties", cmd::kQueryTune, Section::CountyTable,
                         "Error Retrieving Encoder/Decoder County Configuration", "Get County Configuration Failed",
                         ReadCounties);
        t.users = Row("users", cmd::kQueryGNet, Section::UserAccounts,
                      "Error Retrieving Encoder/Decoder User Account Configuration",
                      "Get User Account Configuration Failed", ReadUsers);
        t.users.scrambled = true;
        t.network =
            Row("network", cmd::kNetQueryNetwork, Section::NetworkBoardConfig,
                "Error Retrieving Linkbay Network Configuration", "Get Network Configuration Failed", ReadNetwork);
        t.communications =
            Row("communications", cmd::kNetQueryCommunications, Section::NetworkBoardConfig,
                "Error Retrieving Linkbay Communications Configuration", "Get Communications Configuration Failed",
                ReadBoardPart<config::network_board::decodeCommunications, 244>);
        t.sntp = Row("sntp", cmd::kNetQuerySntp, Section::NetworkBoardConfig, "Error Retrieving SNTP Configuration",
                     "Get SNTP Configuration Failed", ReadBoardPart<config::network_board::decodeSntp, 24>);
        t.digitalAudio = Row("digital-audio", cmd::kNetQueryDigitalAudio, Section::NetworkBoardConfig,
                             "Error Retrieving Digital Audio Configuration", "Get Digital Audio Configuration Failed",
                             ReadBoardPart<config::network_board::decodeDigitalAudio, 12>);
        t.overlay = Row("overlay", cmd::kNetQueryOverlays, Section::OverlayConfig,
                        "Error Retrieving Panorific Configuration", "Get Panorific Configuration Failed", ReadOverlay);
        t.overlay.param = Param::Zero;
        t.eac = Row("eac-servers", cmd::kNetQueryEacServers, Section::Dvs168Config,
                    "Error Retrieving EAC/Evertz Server Configuration", "Get EAC/Evertz Server Configuration Failed",
                    ReadEacServers);
        t.eac.scrambled = true;
        t.dcm =
            Row("dcm-splicers", cmd::kNetQueryDcmSplicers, Section::Dvs168Config,
                "Error Retrieving DCM Splicer Configuration", "Get DCM Splicer Configuration Failed", ReadDcmSplicers);
        t.dcm.scrambled = true;
        // A failure is reported without ending the run, so the sections after it are still read.
        // The middleware step is set the same way.
        t.dcm.onFailure = OnFailure::ReportOnly;
        t.middleware = Row("middleware", cmd::kNetQueryMiddleware, Section::Dvs168Config,
                           "Error Retrieving Middleware Server Configuration",
                           "Get Middleware Server Configuration Failed", ReadMiddleware);
        t.middleware.onFailure = OnFailure::ReportOnly;
        t.scte18 = Row("scte18", cmd::kNetQueryScte18, Section::Scte18Config, "Error Retrieving SCTE-18 Configuration",
                       "Get SCTE-18 Configuration Failed", ReadScte18);
        t.snmp = Row("snmp", cmd::kNetQuerySnmp, Section::SnmpConfig, "Error Retrieving SNMP Configuration",
                     "Get SNMP Configuration Failed", ReadSnmp);
        t.ipSwitches =
            Row("ip-switches", cmd::kNetQueryIpSwitches, Section::IpSwitchConfig,
                "Error Retrieving IP Switch Configuration", "Get IP Switch Configuration Failed", ReadIpSwitches);
        return t;
    }();
    return t;
}

// Works on the run's image directly, not on the working copy the step bodies use, and marks the
// sections changed so that a save of changed sections takes the defaults in.
void Defaults(TransferRun& run, std::initializer_list<Section> sections)
{
    for (const Section s : sections) {
        run.image().setDefaults(s);
        run.image().markChanged(s);
    }
}

// The steps a whole retrieve of this unit takes.
size_t PlannedSteps(const TransferRun& run, const config::ConfigImage& image)
{
    // Has to match the branches of RetrieveSteps, since the abort message shows this total. The
    // unit alone gives 7, and a board below kBoardQueriesFrom gives 7 + 1 = 8. A newer board gives
    // 14, a session makes it 16, and a board that also answers SNMP and IP switches makes it 18.
    constexpr size_t kUnitSteps = 7;
    if (!run.networkBoard)
        return kUnitSteps;
    if (BoardWord(image, bi::kApplicationVersion) < kBoardQueriesFrom)
        return kUnitSteps + 1;
    size_t n = kUnitSteps + 6 + 1;  // network .. EAC/Evertz servers, SCTE-18
    if (run.session > 0)
        n += 2;  // DCM splicers, middleware servers
    if (BoardWord(image, bi::kNetworkBoardVersion) >= kSnmpBoardFrom)
        n += 2;  // SNMP, IP switches
    return n;
}

}  // namespace

// Stopped after 5 steps of 14, this gives "Retrieve Aborted: 5 of 14 sections read; the sections
// read replace the file's".
QString RetrieveAbortedText(size_t read, size_t planned)
{
    return QStringLiteral("Retrieve Aborted: %1 of %2 sections read; the sections read replace the file's")
        .arg(read)
        .arg(planned);
}

// Sorts the sections into those a read of this unit asks for and those it can't, by the same
// version limits RetrieveSteps uses; the two must change together. Without a network board, the
// board's sections appear in neither list. `notReadBack` may be null; otherwise its earlier
// content is replaced.
std::vector<Section> SectionsReadBack(const config::ConfigImage& image, bool networkBoard,
                                      std::vector<Section>* notReadBack)
{
    std::vector<Section> read, skipped;
    const bool current = CurrentUnit(image);
    const bool boardQueries = BoardWord(image, bi::kApplicationVersion) >= kBoardQueriesFrom;
    const bool snmp = BoardWord(image, bi::kNetworkBoardVersion) >= kSnmpBoardFrom;
    for (const Section s : {Section::SystemConfig, Section::AudioConfig, Section::DeviceConfig,
                            Section::StationMessages, Section::EventTable, Section::CountyTable, Section::UserAccounts,
                            Section::NetworkBoardConfig, Section::Dvs168Config, Section::OverlayConfig,
                            Section::Scte18Config, Section::SnmpConfig, Section::IpSwitchConfig}) {
        // Relies on the order of the Section enum: of the sections listed here, the board's must
        // compare equal to or above NetworkBoardConfig and the unit's below it.
        const bool board = s >= Section::NetworkBoardConfig;
        if (board && !networkBoard)
            continue;  // neither sent nor read
        bool asked = true;
        if (s == Section::StationMessages && !current)
            asked = false;  // older firmware keeps no station message to answer
        if (board && !boardQueries)
            asked = false;  // only the oldest board query is answered, and only in part
        if ((s == Section::SnmpConfig || s == Section::IpSwitchConfig) && !snmp)
            asked = false;  // boards before 2.00 are not asked for these
        (asked ? read : skipped).push_back(s);
    }
    if (notReadBack)
        *notReadBack = skipped;
    return read;
}

// Gives an image of defaults that keeps only the site's main record and the unit's identity.
// ReadSystem takes the site name from the first, and the version tests need the second; the rest
// can then come only from the unit or from defaults.
config::ConfigImage FreshImageFor(const config::ConfigImage& image)
{
    config::ConfigImage fresh;
    fresh.setAllDefaults();
    for (const Section s : {Section::MainInfo, Section::BoardInfo})
        std::copy(image.record(s).begin(), image.record(s).end(), fresh.record(s).begin());
    return fresh;
}

// The limit itself still counts as older, because the comparison is strict, whereas
// kBoardQueriesFrom and kSnmpBoardFrom are the first versions that qualify.
bool CurrentUnit(const config::ConfigImage& image)
{
    return BoardWord(image, bi::kApplicationVersion) > kCurrentUnitsAbove;
}

// A TCP link is enough by itself, whatever the board byte says. Over other links the identity must
// name a network board in the expansion slot.
bool NetworkBoardReachable(const link::DeviceLink& link, const config::ConfigImage& image)
{
    return link.kind() == link::LinkKind::Tcp ||
           image.record(Section::BoardInfo)[bi::kExpansionBoard] == bi::kNetworkBoard;
}

void RetrieveSteps(TransferRun& run)
{
    const RetrieveTable& t = Table();
    run.runSteps({&t.system, &t.audio, &t.devices, &t.station, &t.events, &t.counties, &t.users});
    // The abort test matters here as well: without it, a run stopped during the unit's sections
    // could go on to replace six board sections with defaults.
    if (!run.networkBoard || run.abort)
        return;
    if (BoardWord(run.image(), bi::kApplicationVersion) < kBoardQueriesFrom) {
        // The defaults must come before the read. The oldest query fills the network section only
        // in part, and setting defaults afterwards would erase what it brought.
        Defaults(run, {Section::NetworkBoardConfig, Section::Dvs168Config, Section::OverlayConfig,
                       Section::Scte18Config, Section::SnmpConfig, Section::IpSwitchConfig});
        run.runStep(t.network);
        return;
    }
    run.runSteps({&t.network, &t.communications, &t.sntp, &t.digitalAudio, &t.overlay, &t.eac});
    // DCM splicers and middleware servers need a session and free places.
    if (run.session > 0) {
        // Runs after the EAC/Evertz step, which resets the shared record, and before the count of
        // servers in use, so that the middleware servers are asked for only if the DCM splicers
        // left a place. Older units get no logon and so no session, and skip both.
        run.runStep(t.dcm);
        if (config::dvs168::serversInUse(run.image().record(Section::Dvs168Config)) < config::dvs168::kEntryCount)
            run.runStep(t.middleware);
    }
    run.runStep(t.scte18);
    if (run.abort)
        return;
    // Reached only when the run was not aborted; otherwise two sections that were never tried
    // would be overwritten with defaults.
    if (BoardWord(run.image(), bi::kNetworkBoardVersion) < kSnmpBoardFrom) {
        Defaults(run, {Section::SnmpConfig, Section::IpSwitchConfig});
        return;
    }
    run.runSteps({&t.snmp, &t.ipSwitches});
}

// Runs a whole retrieve under the operator's eyes: question, connection, identity, logon, steps,
// save and outcome. A refused question returns the result as it was constructed, and with
// `confirmed` set the question is not asked.
RetrieveResult RetrieveConfiguration(link::DeviceLink& link, config::ConfigImage& image, const QString& password,
                                     const RetrieveOptions& options)
{
    RetrieveResult result;
    OperatorHost& host = link.host();
    const bool reminderWas = host.reminderVisible();
    if (!options.confirmed &&
        host.message(QString::fromLatin1(retrieve_text::kConfirmTitle), QString::fromLatin1(retrieve_text::kConfirm),
                     OperatorHost::Buttons::OkCancel, OperatorHost::Icon::Question) != OperatorHost::Answer::Ok)
        return result;

    link.ConnectClick();
    if (!link.connected()) {
        result.outcome = RetrieveResult::Outcome::NotConnected;
        return result;
    }
    // Taken after the connection check, so the two early returns above have no page state to
    // restore.
    const bool pagesWere = host.pagesEnabled();
    host.setPagesEnabled(false);
    // Stores the identity in the image before the run is set up, because `current`, `networkBoard`
    // and the planned step count are all worked out from it.
    const bool identified = link::ReadIdentity(link, image, false);

    TransferRun run(link, image);
    run.debugMode = options.debugMode;
    run.sectionRead = options.sectionRead;
    run.current = CurrentUnit(image);
    run.networkBoard = NetworkBoardReachable(link, image);
    host.showWait(QString::fromLatin1(retrieve_text::kWaitText), false);
    run.showProgress(run.networkBoard ? kProgressWithBoard : kProgressWithoutBoard);
    host.clearTerminal();

    // Starts true because an older unit needs no logon and must still pass the tests below. It
    // turns false only when a current unit's Logon returns a number below kFirstSession; the
    // session is then set to 0, so that no logoff is sent for it.
    bool loggedOn = true;
    if (!identified || !link.connected()) {
        // The generation decides every query: without it nothing is asked.
        run.say(QString::fromLatin1(retrieve_text::kConfirmTitle),
                QStringLiteral("The Encoder/Decoder's identity could not be read."), OperatorHost::Icon::Error);
        run.abort = true;
    } else if (run.current) {
        run.session = link.Logon(password);
        loggedOn = run.session >= link::limits::kFirstSession;
        if (!loggedOn)
            run.session = 0;
    }
    size_t planned = 0;
    if (loggedOn) {
        host.setReminderVisible(false);
        planned = PlannedSteps(run, image);
        RetrieveSteps(run);
    }
    const bool ok = loggedOn && !run.abort && run.allDone();
    if (ok) {
        run.toEnd();
        // The condition never comes true, so this is a plain pause of finishPauseMs. It runs only
        // after a success.
        if (options.finishPauseMs > 0)
            waitUntil([] { return false; }, {uint32_t(options.finishPauseMs), {}});
    }
    // The logoff needs the link and so comes before the disconnect below.
    if (run.session > 0 && link.connected())
        link.Logoff(run.session);
    // After a success only a TCP link is closed, and another kind stays connected. After a failure
    // or an abort, whatever link is still connected is closed.
    if (ok ? link.kind() == link::LinkKind::Tcp : link.connected())
        link.click_disconnect();
    host.hideWaitProgress();
    host.hideWait();
    // Runs after a failure or an abort too, so the sections that were read are kept, as the abort
    // message says. The pages stay disabled until the save is over.
    if (options.save)
        options.save();
    host.setPagesEnabled(pagesWere);
    // After a success the reminder stays hidden; otherwise it returns to how it was before the
    // run.
    if (!ok)
        host.setReminderVisible(reminderWas);

    result.steps = run.results();
    result.warnings = run.warnings();
    result.message = run.messages().empty() ? QString() : run.messages().front();
    // A refused logon is tested first because no step ran in that case. An identity that could not
    // be read ends as Failed, since it sets the run's abort flag while loggedOn stays true.
    result.outcome = !loggedOn ? RetrieveResult::Outcome::LogonFailed
                     : ok      ? RetrieveResult::Outcome::Succeeded
                               : RetrieveResult::Outcome::Failed;
    if (loggedOn && run.userAborted) {
        // An ABORT is the operator's choice, not a failure: say what it left.
        result.outcome = RetrieveResult::Outcome::Aborted;
        result.message = RetrieveAbortedText(run.stepsDone(), planned);
        host.message(QString::fromLatin1(retrieve_text::kAbortedTitle), result.message, OperatorHost::Buttons::Ok,
                     OperatorHost::Icon::Warning);
    }
    qCInfo(lcTransfer) << "retrieve ended" << int(result.outcome);
    return result;
}

// Reads the unit into `into` without questions, progress or a save, and returns whether every step
// was done. `failure` and `networkBoard` may be null; the first is written only on failure, the
// second once the connection stands, even if the read then fails. `asAnswered` keeps the site name
// the unit reported.
bool ReadUnit(link::DeviceLink& link, config::ConfigImage& into, const QString& password, QString* failure,
              bool* networkBoard, bool asAnswered)
{
    // Stores the reason and returns false, so that a failing path can do both in one return
    // statement.
    auto failed = [&](const QString& why) {
        if (failure)
            *failure = why;
        return false;
    };
    link.ConnectClick();
    if (!link.connected())
        return failed(QStringLiteral("no connection to the unit"));
    OperatorHost& host = link.host();
    const bool pagesWere = host.pagesEnabled();
    host.setPagesEnabled(false);
    host.showWait(QString::fromLatin1(retrieve_text::kWaitText), false);
    link::ReadIdentity(link, into, false);
    TransferRun run(link, into);
    run.quiet = true;
    run.asAnswered = asAnswered;
    run.current = CurrentUnit(into);
    run.networkBoard = NetworkBoardReachable(link, into);
    if (networkBoard)
        *networkBoard = run.networkBoard;
    bool ok = true;
    QString why;
    if (run.current) {
        run.session = link.Logon(password);
        if (run.session < link::limits::kFirstSession) {
            run.session = 0;
            // A refused logon does not return at once: the steps are skipped, but the link, the
            // wait window and the pages still go through the common ending below.
            ok = false;
            why = QStringLiteral("the unit refused the logon");
        }
    }
    if (ok) {
        RetrieveSteps(run);
        ok = run.allDone();
        if (!ok)
            why = run.messages().empty() ? QStringLiteral("a section could not be read") : run.messages().front();
    }
    if (run.session > 0 && link.connected())
        link.Logoff(run.session);
    // Only a TCP link is closed here, whatever the outcome; another kind stays open for the
    // caller.
    if (link.kind() == link::LinkKind::Tcp && link.connected())
        link.click_disconnect();
    host.hideWait();
    host.setPagesEnabled(pagesWere);
    // `failed` is called only when ok is false, so a success leaves the caller's failure text as
    // it was.
    return ok || failed(why);
}

}  // namespace tempesta::transfer
