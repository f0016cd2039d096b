// Every unit control against every fault on every exchange: whatever the
// line does, the operation ends, tells the operator when it failed, gives
// the window back, leaves no session on the unit and no broken file on disk,
// and works again once the line is sound.
#include "alerts/ops/alert_ops.h"
#include "alerts/ops/audio_upload.h"
#include "alerts/ops/recipient_test.h"
#include "common/bytes.h"
#include "common/clock.h"
#include "common/device_time.h"
#include "common/wait.h"
#include "config/audio_config.h"
#include "config/config_file.h"
#include "config/county_config.h"
#include "config/main_config.h"
#include "config/nic_config.h"
#include "eventlog/log_download.h"
#include "firmware/single_file.h"
#include "link/identity.h"
#include "link/session.h"
#include "sim_boot_loader.h"
#include "sim_memory.h"
#include "sim_recipient_test.h"
#include "support/fault_matrix.h"
#include "tools/memory_dump.h"
#include "transfer/compare.h"
#include "transfer/program.h"
#include "transfer/retrieve.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace tempesta;
using namespace faultmatrix;
namespace bi = tempesta::config::board_info;
using config::Section;

namespace {

// The span looks into the image's own record, so a write through it, as SetModeOp does in its
// preparation, changes the site's configuration.
std::span<uint8_t> board(Rig& r) { return r.image().record(Section::BoardInfo); }

std::string hex(uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}

// The BoardInfo record holds what the unit reports about itself.
std::string identityMissing(Rig& r)
{
    // An empty string means that all is in order, as in each check of these operations; other text
    // says what is wrong and ends up in the failure message.
    const auto b = board(r);
    const sim::Identity& id = r.unit().options().identity;
    if (bytes::le32(b, bi::kUniqueId) != id.uniqueId)
        return "the identity holds unique id " + hex(bytes::le32(b, bi::kUniqueId)) + ", the unit's is " +
               hex(id.uniqueId);
    // The simulated unit's own version is not compared. A zero is enough to tell that this field
    // was not filled in.
    if (bytes::le32(b, bi::kApplicationVersion) == 0)
        return "the identity holds no application version";
    return {};
}

// The operations as the window runs them.

Operation ReadIdentityOp()
{
    return {"read identity",
            [](Rig& r) {
                r.link().ConnectClick();
                // Read before the disconnect below, because the result has to say whether the
                // connect worked, not whether the link is still open.
                const bool ok = r.link().connected();
                // A TCP link is let go as the command line lets it go; a
                // serial port stays open, as the window keeps it.
                if (ok && r.link().kind() == link::LinkKind::Tcp)
                    r.link().click_disconnect();
                return ok;
            },
            {},
            identityMissing};
}

Operation CheckTimeOp()
{
    return {"Check Time",
            [](Rig& r) { return link::CheckTime(r.link(), r.image()).has_value(); },
            {},
            [](Rig& r) -> std::string {
                // The identity is checked first: Check Time is expected to fill the whole record,
                // and a missing identity explains more than a wrong clock would.
                if (std::string missing = identityMissing(r); !missing.empty())
                    return missing;
                const int64_t shown = bytes::le32(board(r), bi::kClock);
                const int64_t unit = r.unit().clockSeconds();
                // Both times are widened to 64 bits, so the difference may be negative without
                // wrapping. Two minutes either way are allowed: 100 shown against 250 on the unit
                // is 150 apart and fails.
                if (std::llabs(shown - unit) > 120)
                    return "the time shown is " + std::to_string(shown) + ", the unit's clock " + std::to_string(unit);
                return {};
            }};
}

Operation SetTimeOp()
{
    // Each run starts with the unit's clock at 1, far from the PC's, so a time left right by an
    // earlier run cannot pass for this one's work.
    return {"Set Time", [](Rig& r) { return link::SetTime(r.link(), r.image(), r.password); },
            [](Rig& r) { r.unit().setClockSeconds(1); },
            [](Rig& r) -> std::string {
                // The PC's UTC time is turned into the unit's own count of seconds first;
                // comparing the raw values would set two different scales against each other.
                const int64_t pc = unit_time::DeviceSecondsFromUtc(clock::nowUtc());
                const int64_t unit = r.unit().clockSeconds();
                if (std::llabs(pc - unit) > 120)
                    return "the unit's clock reads " + std::to_string(unit) + ", the PC's " + std::to_string(pc);
                return {};
            }};
}

Operation SetModeOp(bool manual)
{
    // The mode is kept in two places, on the unit and in the site's record, and the preparation
    // sets both to the opposite of what is asked. For MANUAL they start as false and 0 and must
    // end as true and 1, so a change made in only one place is caught.
    return {manual ? "Set Mode to MANUAL" : "Set Mode to AUTOMATIC",
            [manual](Rig& r) { return link::SetMode(r.link(), r.image(), r.password, manual); },
            [manual](Rig& r) {
                r.unit().options().manualMode = !manual;
                board(r)[bi::kManualMode] = manual ? 0 : 1;
            },
            [manual](Rig& r) -> std::string {
                if (r.unit().manualMode() != manual)
                    return "the unit's mode did not change";
                if (board(r)[bi::kManualMode] != (manual ? 1 : 0))
                    return "the mode kept with the site did not change";
                return {};
            }};
}

Operation EanTestOp()
{
    // Disarmed before the run, so that finding it armed afterwards is the work of this command.
    return {"Enable EAN Test Message", [](Rig& r) { return link::EnableEanTestMessage(r.link(), r.password); },
            [](Rig& r) { r.unit().setEanTestArmed(false); },
            [](Rig& r) -> std::string { return r.unit().eanTestArmed() ? "" : "the unit's EAN test is not armed"; }};
}

// No text is part of another. The checks count occurrences in the raw file, so a text such as
// "first entry again" would make "first entry" count twice.
const char* const kLogTexts[] = {"first entry", "second entry", "third entry"};

// Removing the file takes away the resume marker of an earlier run, which would let the next
// download skip entries. The unit then holds three entries one minute apart, the last at
// 850000120.
void SeedLog(Rig& r)
{
    QFile::remove(r.tool().eventLogPath());
    auto& entries = r.unit().eventLog().entries();
    entries.clear();
    for (uint32_t i = 0; i < std::size(kLogTexts); ++i)
        entries.push_back({uint16_t(64 + i), 850000000 + 60 * i, kLogTexts[i], {}});
}

// Whatever stopped a download: no entry twice, and a resume marker only as
// the last line of a download that got every entry (a marker after a part
// would make the next download skip the rest).
std::string LogFileBroken(Rig& r)
{
    QFile f(r.tool().eventLogPath());
    // A download stopped before it wrote anything may leave no file at all.
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly))
        return "the event log file cannot be read";
    const QByteArray file = f.readAll();
    int held = 0;
    for (const char* text : kLogTexts) {
        if (file.count(text) > 1)
            return std::string("\"") + text + "\" is stored " + std::to_string(file.count(text)) + " times";
        // Each text adds 0 or 1 here, since a repeat has already returned above, so the sum is the
        // number of different entries held.
        held += int(file.count(text));
    }
    // This finds the first marker. An older one left in the middle is caught below as well,
    // because the text after it brings a line break or the file does not end with the closing
    // brackets.
    const qsizetype marker = file.indexOf("<<LAST LOG = ");
    if (marker < 0)
        return {};
    if (file.indexOf("\r\n", marker) >= 0 || !file.endsWith(">>"))
        return "the resume marker is not the file's last line";
    if (held != int(std::size(kLogTexts)))
        return "the file ends with a resume marker after " + std::to_string(held) + " of " +
               std::to_string(std::size(kLogTexts)) + " entries";
    return {};
}

Operation LogDownloadOp()
{
    return {"Log DOWNLOAD",
            [](Rig& r) {
                // Opening a file for writing creates the file but not its folder, so the folder
                // has to be there before the download starts.
                QDir().mkpath(QFileInfo(r.tool().eventLogPath()).absolutePath());
                return eventlog::LogDownload(r.link(), r.image(), r.tool().eventLogPath(), 0).outcome ==
                       eventlog::LogDownloadResult::Outcome::Completed;
            },
            SeedLog,
            [](Rig& r) -> std::string {
                QFile f(r.tool().eventLogPath());
                if (!f.open(QIODevice::ReadOnly))
                    return "no event log file";
                const QByteArray file = f.readAll();
                for (const char* text : kLogTexts)
                    if (file.count(text) != 1)
                        return std::string("\"") + text + "\" is stored " + std::to_string(file.count(text)) + " times";
                // The time is that of the last seeded entry: 850000000 + 2 * 60 = 850000120, which
                // is 32A9F8F8 in hexadecimal. The 0003 agrees with the three entries seeded, not
                // with the 66 that the last one carries. Changing SeedLog means changing this text
                // too.
                if (!file.endsWith("<<LAST LOG = 0003, 32A9F8F8>>"))
                    return "the file does not end with the marker of the last entry";
                return {};
            },
            LogFileBroken};
}

Operation EraseLogOp()
{
    return {"Log DELETE",
            [](Rig& r) { return eventlog::EraseUnitLog(r.link(), r.password, true) == eventlog::EraseResult::Erased; },
            SeedLog,
            [](Rig& r) -> std::string {
                // SeedLog put three entries there before the run, so an empty log shows that
                // something was really erased.
                return r.unit().eventLog().entries().empty() ? "" : "the unit's log still holds entries";
            }};
}

Operation RetrieveOp()
{
    return {"Retrieve Configuration",
            [](Rig& r) {
                transfer::RetrieveOptions o;
                o.confirmed = true;
                o.finishPauseMs = 0;
                // The rig is captured by reference, which holds because the options live only as
                // long as this one call.
                o.save = [&r] { r.tool().saveChanges(); };
                return transfer::RetrieveConfiguration(r.link(), r.image(), r.password, o).outcome ==
                       transfer::RetrieveResult::Outcome::Succeeded;
            },
            [](Rig& r) {
                r.unit().loadDefaultConfiguration();
                // The site's table goes back to its defaults before each run, so the table an
                // earlier run fetched is not carried over into this check.
                r.image().setDefaults(Section::CountyTable);
            },
            [](Rig& r) -> std::string {
                // The county table the site holds is the unit's.
                config::ConfigImage unit;
                // The unit keeps the table in its encoded form. It is decoded into a blank image,
                // so that Compare sets record against record; an empty list of differences means
                // the two agree.
                const auto& stored = r.unit().configStore().sections().at(0x00050010);
                if (!config::county_table::decode(
                        unit.record(Section::CountyTable),
                        QByteArray(reinterpret_cast<const char*>(stored.data()), qsizetype(stored.size()))))
                    return "the unit's county table does not decode";
                return transfer::Compare(r.image(), unit, {Section::CountyTable}).empty()
                           ? ""
                           : "the site's county table is not the unit's";
            }};
}

Operation ProgramOp()
{
    return {"Program Configuration",
            [](Rig& r) {
                transfer::ProgramOptions o;
                // Without backup and verify the run holds fewer exchanges, and the matrix puts
                // every fault on every one of them. The pauses are zero for the same reason: the
                // operation is repeated many times.
                o.backup = false;
                o.verify = false;
                o.boardSettleMs = 0;
                o.finishPauseMs = 0;
                return transfer::ProgramConfiguration(r.link(), r.image(), r.password, o).outcome ==
                       transfer::ProgramResult::Outcome::Succeeded;
            },
            [](Rig& r) {
                r.unit().loadDefaultConfiguration();
                // What the checks before sending ask for: a county of license
                // and a network board address with its mask.
                auto counties = r.image().record(Section::CountyTable);
                bytes::setLe32(config::county_table::entry(counties, 0), config::county_table::kLocation, 18001);
                auto nic = r.image().record(Section::NetworkBoardConfig);
                // The value is written low byte first, so the bytes in the record are C0 A8 01 0A,
                // the address in reading order. The mask below likewise becomes FF FF FF 00.
                bytes::setLe32(nic, config::network_board::kIpAddress, 0x0A01A8C0);
                bytes::setLe32(nic, config::network_board::kSubnetMask, 0x00FFFFFF);
                bytes::setLe32(nic, config::network_board::kSntpEnabled, 0);
            },
            [](Rig& r) -> std::string {
                // Here the comparison is made on encoded bytes: the site's table is encoded again
                // and must equal, in length and content, what the unit stored.
                const QByteArray sent = config::county_table::encode(r.image().record(Section::CountyTable));
                const auto& stored = r.unit().configStore().sections().at(0x00050010);
                if (std::vector<uint8_t>(sent.begin(), sent.end()) != stored)
                    return "the unit does not hold the county table that was sent";
                return {};
            }};
}

Operation ProgramAudioOp()
{
    return {
        "Upload Audio Configuration",
        [](Rig& r) {
            return transfer::ProgramAudioPart(r.link(), r.image(), r.password, transfer::AudioPart::General).outcome ==
                   transfer::ProgramResult::Outcome::Succeeded;
        },
        [](Rig& r) { r.unit().loadDefaultConfiguration(); },
        [](Rig& r) -> std::string {
            // The general half went out; the receivers half is the unit's own.
            const QByteArray encoded =
                config::audio_info::encode(r.image().record(Section::AudioConfig), {false, true});
            const std::vector<uint8_t> sent(encoded.begin(), encoded.end());
            const auto& stored = r.unit().configStore().sections().at(0x0005000C);
            // Only the first 32 bytes are compared, because the unit keeps its own values in the
            // rest. The two size tests come first, since std::equal would read past the end of a
            // shorter block.
            return sent.size() >= 32 && stored.size() >= 32 &&
                           std::equal(sent.begin(), sent.begin() + 32, stored.begin())
                       ? ""
                       : "the unit does not hold the general audio settings that were sent";
        }};
}

Operation ProgramIpOp()
{
    return {"Program IP Settings",
            [](Rig& r) {
                return transfer::ProgramIpSettings(r.link(), r.image()).outcome ==
                       transfer::ProgramResult::Outcome::Succeeded;
            },
            [](Rig& r) {
                r.unit().loadDefaultConfiguration();
                auto nic = r.image().record(Section::NetworkBoardConfig);
                bytes::setLe32(nic, config::network_board::kIpAddress, 0x0A01A8C0);
                bytes::setLe32(nic, config::network_board::kSubnetMask, 0x00FFFFFF);
            },
            [](Rig& r) -> std::string {
                // The command accepts status 0, which the unit may answer
                // without storing: what counts is that the address went out.
                const QByteArray encoded =
                    config::network_board::encodeIpAddress(r.image().record(Section::NetworkBoardConfig));
                const std::vector<uint8_t> sent(encoded.begin(), encoded.end());
                // The log of requests is searched instead of the unit's store. The payload must
                // begin with the encoded address and may be longer; testing its size first keeps
                // std::equal from reading beyond a short one.
                for (const auto& q : r.unit().requestLog())
                    if (q.command == 0x000D0002 && q.status && q.payload.size() >= sent.size() &&
                        std::equal(sent.begin(), sent.end(), q.payload.begin()))
                        return {};
                return "the unit never answered the address that was sent";
            }};
}

Operation UserDefaultsOp()
{
    return {"Set User Defaults",
            [](Rig& r) {
                return transfer::ProgramUserDefaults(r.link(), r.password, true).outcome ==
                       transfer::ProgramResult::Outcome::Succeeded;
            },
            [](Rig& r) { r.unit().configStore().counters().userDefaults = 0; },
            [](Rig& r) -> std::string {
                // Any count above zero will do. The counter was set to 0 before the run, and a
                // command whose answer got lost may reach the unit more than once.
                return r.unit().configStore().counters().userDefaults > 0 ? "" : "the unit's accounts were not reset";
            }};
}

Operation SendAlertOp()
{
    // Static, because the functions built here run after this one has returned; they can use the
    // header without capturing it.
    static const std::string kHeader = "RWT-018097-018000+0015-";
    return {"Send Event to the Encoder", [](Rig& r) { return alerts::SendAlert(r.link(), r.password, kHeader); },
            [](Rig& r) { r.unit().alertState() = {}; },
            [](Rig& r) -> std::string {
                return r.unit().alertState().lastEncoded == kHeader ? "" : "the unit was not given the header";
            }};
}

Operation AbortAlertOp()
{
    // Abort and trigger leave nothing to compare with what was sent, so the unit's counters are
    // looked at. The whole alert state is reset before each run, or an earlier run's count would
    // satisfy the check.
    return {"Abort Alert", [](Rig& r) { return alerts::AbortAlert(r.link()); },
            [](Rig& r) { r.unit().alertState() = {}; },
            [](Rig& r) -> std::string { return r.unit().alertState().aborts > 0 ? "" : "the unit never aborted"; }};
}

Operation SendEomOp()
{
    return {"Send EOM", [](Rig& r) { return alerts::SendEom(r.link(), r.password); },
            [](Rig& r) { r.unit().alertState() = {}; },
            [](Rig& r) -> std::string {
                // NNNN is the end-of-message code of the SAME protocol. The state was cleared
                // beforehand, so the text must come from this run.
                return r.unit().alertState().lastEncoded == "NNNN" ? "" : "the unit was not given the EOM";
            }};
}

Operation TriggerAlertOp()
{
    return {"Trigger Alert", [](Rig& r) { return alerts::TriggerAlert(r.link()); },
            [](Rig& r) { r.unit().alertState() = {}; },
            [](Rig& r) -> std::string { return r.unit().alertState().triggers > 0 ? "" : "the unit never triggered"; }};
}

// 12 blocks of audio: every block, the start and the end block each take
// their turn under every fault.
Operation UploadAudioOp()
{
    // The folder, the path and the bytes are built once, in this order, as the last one writes the
    // file the path names. Being static they outlast this function, which the operation needs
    // because it runs later.
    static QTemporaryDir dir;
    static const QString raw = dir.filePath("upload.raw");
    static const QByteArray audio = [] {
        QByteArray b(33000, '\0');
        // The i >> 8 keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte 256 is
        // 1 (1792 + 1, cut to eight bits). Data stored at a shifted place therefore shows up as a
        // difference.
        for (int i = 0; i < b.size(); ++i)
            b[i] = char(i * 7 + (i >> 8));
        QFile f(raw);
        if (f.open(QIODevice::WriteOnly))
            f.write(b);
        return b;
    }();
    Operation op{
        "Upload Audio File",
        [](Rig& r) { return alerts::UploadAudioSection(r.link(), r.image(), raw, alerts::AudioSection::Eas).ok; },
        [](Rig& r) { r.unit().alertState().audio.clear(); },
        [](Rig& r) -> std::string {
            const auto& sections = r.unit().alertState().audio;
            const auto it = sections.find(1);
            if (it == sections.end())
                return "the unit holds no EAS audio";
            // The file's 33000 bytes make twelve and a half blocks of 2640. Only the twelve whole
            // ones are expected on the unit, so the last 1320 bytes are left out.
            const QByteArray sent = audio.left(12 * 2640);
            if (QByteArray(reinterpret_cast<const char*>(it->second.data()), qsizetype(it->second.size())) != sent)
                return "the unit's EAS audio differs from the file's first 31680 bytes";
            // The right bytes alone are not enough: an upload whose end block did not get through
            // leaves the section open, and a run that claims success must have closed it.
            if (r.unit().alertState().uploadSection != 0)
                return "the unit still waits for the end block";
            return {};
        }};
    // "Upload audio file has been aborted by an operator" comes with the Error icon.
    op.abortShowsErrorBox = true;
    return op;
}

// One application image through the advanced panel's Program Firmware: the
// connect, the hand-over to the boot loader, the erase, both body chunks and
// the head each take their turn under every fault. A run that a fault ended
// leaves the unit in its boot loader; the next run must still get through.
Operation ProgramFileOp()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath("app.bin");
    static const QByteArray image = [] {
        const auto head = sim::ImageHead("Aur+", 0x00090002, 3000);
        QByteArray b(reinterpret_cast<const char*>(head.data()), qsizetype(head.size()));
        // The filling starts behind the head and stops at 3000, the length that was given to
        // ImageHead, so head and file agree on the size.
        for (int i = int(b.size()); i < 3000; ++i)
            b += char(i * 13 + 5);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(b);
        return b;
    }();
    Operation op{"Program Firmware (single file)",
                 [](Rig& r) {
                     firmware::ProgramFileRequest rq;
                     rq.type = firmware::FirmwareType::Application;
                     rq.useOwnFile = true;
                     rq.ownFile = path;
                     rq.tempFolder = dir.filePath("tmpdat/");
                     return firmware::ProgramFirmwareFile(r.link(), r.image(), rq).ok;
                 },
                 [](Rig& r) {
                     // The erase waits 30 s for its answer.
                     r.warpMs = 31000;
                     // The sector is erased first and the logs are cleared after it, so the write
                     // log read by the check holds this run's writes only. Without the erase, an
                     // image programmed by an earlier run would already be in place.
                     r.unit().bootLoader().flash().eraseSector(*firmware::flash::SectorOf(0x30000));
                     r.unit().bootLoader().flash().clearLogs();
                 },
                 [](Rig& r) -> std::string {
                     const sim::Flash& flash = r.unit().bootLoader().flash();
                     const std::vector<uint8_t> held = flash.read(0x30000, uint32_t(image.size()));
                     if (QByteArray(reinterpret_cast<const char*>(held.data()), qsizetype(held.size())) != image)
                         return "the flash does not hold the image";
                     // The head is the 32 bytes at the image's start address and has to be the
                     // last write. A run cut short then leaves no head in front of an incomplete
                     // body. The test for an empty log comes first because back() needs an
                     // element.
                     if (flash.writes().empty() || flash.writes().back().address != 0x30000 ||
                         flash.writes().back().length != 32)
                         return "the head was not written last";
                     // A packet whose answer was lost goes again: the same bytes
                     // over themselves, which the flash keeps as they are.
                     for (const sim::FlashFault& f : flash.unerasedWrites())
                         if (f.lost > 0)
                             return "bytes were written over others that were not erased";
                     return {};
                 }};
    // An ABORT before or while programming ends in "Error - Failed to Program
    // the Firmware" or, during the hand-over, "Cannot Communicate with the
    // Encoder/Decoder", both with the Error icon.
    op.abortShowsErrorBox = true;
    return op;
}

// A network board dump of two chunks: each read takes its turn under every
// fault; a run the tool calls a success holds every byte.
Operation MemoryDumpOp()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath("board.bin");
    return {"Memory Dump (network board)",
            [](Rig& r) {
                tools::DumpRequest rq;
                rq.interface = tools::DumpInterface::NetworkBoard;
                rq.address = 0x20000;
                // With chunks of 4064 bytes this length takes two reads, a full one and one of 936
                // bytes, so a fault can fall before, between and after them.
                rq.length = 5000;
                rq.path = path;
                return tools::DumpMemory(r.link(), rq).complete;
            },
            [](Rig&) { QFile::remove(path); },
            [](Rig& r) -> std::string {
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly))
                    return "no dump file";
                const QByteArray got = f.readAll();
                const std::vector<uint8_t> want = r.unit().boardMemory().read(0x20000, 5000);
                if (got != QByteArray(reinterpret_cast<const char*>(want.data()), qsizetype(want.size())))
                    return "the file does not hold the board's bytes";
                return {};
            },
            [](Rig& r) -> std::string {
                // Whatever stopped the dump, the file is the chunks read
                // before it, whole, and nothing else.
                QFile f(path);
                // A fault before the first chunk may leave no file, as the preparation removed the
                // one from the run before.
                if (!f.exists())
                    return {};
                if (!f.open(QIODevice::ReadOnly))
                    return "the dump file cannot be read";
                const QByteArray got = f.readAll();
                // A dump of this length may stop at 0, 4064 or 5000 bytes. A size such as 4500
                // would mean that part of a chunk was written.
                if (got.size() % 4064 != 0 && got.size() != 5000)
                    return "the dump file holds " + std::to_string(got.size()) + " bytes, not whole chunks";
                // As many bytes are read from the board as the file holds, so a dump that stopped
                // early is compared with the matching beginning.
                const std::vector<uint8_t> want = r.unit().boardMemory().read(0x20000, uint32_t(got.size()));
                if (got != QByteArray(reinterpret_cast<const char*>(want.data()), qsizetype(want.size())))
                    return "the dump file holds bytes that are not the board's";
                return {};
            }};
}

// An IP switch test: the logon, the test and the logoff each take their turn.
// The test takes any status from 0 up as done, so a unit that answers 0
// without testing counts as a success; what is checked is the frame around
// it (a failure reported, the session given back on every path).
Operation IpSwitchTestOp()
{
    return {"Test IP Switch",
            [](Rig& r) {
                alerts::RecipientTarget t;
                t.address = 0x0A01010A;
                t.outputsOn = true;
                return alerts::TestRecipient(r.link(), QStringLiteral("1234"), alerts::RecipientList::IpSwitch, t);
            },
            [](Rig& r) { r.unit().recipientTests().taken.clear(); }};
}

struct Case {
    // The name becomes part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores, as googletest demands.
    const char* name;
    // A function and not a finished Operation: the table is set up before main, while the
    // temporary files some operations need are created only when their test runs.
    Operation (*make)();
    Line line;
};

// The table takes functions without arguments, so each mode gets its own small wrapper.
Operation SetManualOp() { return SetModeOp(true); }
Operation SetAutomaticOp() { return SetModeOp(false); }

// Each row becomes a test of its own with a fresh rig. An operation that is to run on both lines
// needs two rows, and a control without a row here is not put through the matrix.
const Case kCases[] = {
    {"IdentityTcp", ReadIdentityOp, Line::Tcp},
    {"CheckTimeTcp", CheckTimeOp, Line::Tcp},
    {"SetTimeTcp", SetTimeOp, Line::Tcp},
    {"SetManualTcp", SetManualOp, Line::Tcp},
    {"SetAutomaticTcp", SetAutomaticOp, Line::Tcp},
    {"EanTestTcp", EanTestOp, Line::Tcp},
    {"IdentitySerial", ReadIdentityOp, Line::Serial},
    {"CheckTimeSerial", CheckTimeOp, Line::Serial},
    {"SetTimeSerial", SetTimeOp, Line::Serial},
    {"LogDownloadTcp", LogDownloadOp, Line::Tcp},
    {"LogDownloadSerial", LogDownloadOp, Line::Serial},
    {"LogEraseTcp", EraseLogOp, Line::Tcp},
    {"RetrieveTcp", RetrieveOp, Line::Tcp},
    {"ProgramTcp", ProgramOp, Line::Tcp},
    {"ProgramAudioTcp", ProgramAudioOp, Line::Tcp},
    {"ProgramIpTcp", ProgramIpOp, Line::Tcp},
    {"UserDefaultsTcp", UserDefaultsOp, Line::Tcp},
    {"UserDefaultsSerial", UserDefaultsOp, Line::Serial},
    {"SendAlertTcp", SendAlertOp, Line::Tcp},
    {"AbortAlertTcp", AbortAlertOp, Line::Tcp},
    {"AbortAlertSerial", AbortAlertOp, Line::Serial},
    {"SendEomTcp", SendEomOp, Line::Tcp},
    {"TriggerAlertTcp", TriggerAlertOp, Line::Tcp},
    {"UploadAudioTcp", UploadAudioOp, Line::Tcp},
    {"ProgramFileTcp", ProgramFileOp, Line::Tcp},
    {"MemoryDumpTcp", MemoryDumpOp, Line::Tcp},
    {"IpSwitchTestTcp", IpSwitchTestOp, Line::Tcp},
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing test would print the row as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FaultMatrix : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(FaultMatrix, EveryKnobOnEveryExchange)
{
    Rig rig(GetParam().line);
    ASSERT_TRUE(rig.ready());
    const Summary s = RunMatrix(rig, GetParam().make());
    // A matrix that ran no case at all would otherwise pass without having checked anything.
    EXPECT_GT(s.cases, 0);
}

INSTANTIATE_TEST_SUITE_P(Controls, FaultMatrix, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The matrix itself must notice a broken operation; each flaw below is one
// the tool could have, planted in a hand-made operation.
TEST(FaultMatrixSelfCheck, CatchesPlantedFlaws)
{
    // Each flaw pairs an operation with just the faults that bring it out and a piece of the
    // message the matrix has to give. Apart from the planted flaw the operation should behave
    // well, so that the expected message can be traced to it.
    struct Flaw {
        const char* name;
        Operation op;
        std::vector<Knob> knobs;
        const char* expected;  // part of a failure the matrix must report
    };
    const Knob forced = {"status -3", [](sim::Faults& f) { f.forcedStatus = -3; }};
    static QTemporaryDir halfDir;
    static const QString half = halfDir.filePath("half.txt");
    const Flaw flaws[] = {
        {"half a file after ABORT",
         {"write, connect, write",
          [](Rig& r) {
              r.host().showWaitProgress(2, 0, false);
              QFile f(half);
              bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write("first half;") > 0;
              r.link().ConnectClick();
              ok = ok && r.link().connected();
              r.link().click_disconnect();
              // On ABORT the file is left as it stands.
              if (!r.host().takeAbortRequest())
                  ok = ok && f.write("second half") > 0;
              else
                  ok = false;
              // The wait window is closed on both paths, so the half-written file is the flaw left
              // for the matrix to find.
              r.host().hideWaitProgress();
              return ok;
          },
          [](Rig&) { QFile::remove(half); },
          {},
          [](Rig&) -> std::string {
              QFile f(half);
              // No file counts as whole, and so does the complete text. The first half alone is
              // reported by the file's name.
              if (!f.exists())
                  return {};
              return f.open(QIODevice::ReadOnly) && f.readAll() == "first half;second half" ? "" : "half.txt";
          }},
         {AbortKnob()},
         "a file was left half-written"},
        {"ABORT told as a failure",
         {"connect, then ABORT as an error",
          [](Rig& r) {
              r.host().showWaitProgress(2, 0, false);
              r.link().ConnectClick();
              bool ok = r.link().connected();
              r.link().click_disconnect();
              if (r.host().takeAbortRequest()) {
                  // The Error icon is the flaw here: the operator asked for the ABORT, yet is
                  // shown a failure. The operation does return false and closes its window.
                  r.host().message(QString(), QStringLiteral("Aborted"), link::OperatorHost::Buttons::Ok,
                                   link::OperatorHost::Icon::Error);
                  ok = false;
              }
              r.host().hideWaitProgress();
              return ok;
          }},
         {AbortKnob()},
         "an ABORT was shown as a failure"},
        {"quiet failure",
         {"identity query alone",
          [](Rig& r) {
              r.link().ConnectClick();
              // An empty reply makes the operation fail, but nothing is passed on to the host, so
              // the operator sees no message.
              const bool ok = !r.link()
                                   .Exchange(r.link().BuildCommand(link::cmd::kQueryIdentity),
                                             link::identity::kQueryExtraAttempts, link::identity::kQueryMs, 1)
                                   .empty();
              r.link().click_disconnect();
              return ok;
          }},
         {forced},
         "failed without telling the operator"},
        {"success claimed regardless",
         {"mode, whatever the answer",
          [](Rig& r) {
              // The result of SetMode is dropped on purpose. The forced status makes the command
              // fail, the operation still claims success, and the check of the unit's mode
              // contradicts it.
              link::SetMode(r.link(), r.image(), r.password, true);
              return true;
          },
          [](Rig& r) { r.unit().options().manualMode = false; },
          [](Rig& r) -> std::string { return r.unit().manualMode() ? "" : "the unit's mode did not change"; }},
         {forced},
         "reported success, but the unit's mode did not change"},
        {"no log off",
         {"log on and hang up",
          [](Rig& r) {
              r.link().ConnectClick();
              // A logon that fails returns a number below kFirstSession. One that succeeds is
              // followed by no Logoff, so closing the connection is what ends the session.
              const bool ok = r.link().Logon(r.password) >= link::limits::kFirstSession;
              r.link().click_disconnect();
              return ok;
          }},
         {forced},
         "freed by the connection closing, not by a log off"},
        {"command under a session that is gone",
         {"log on, hang up, go on",
          [](Rig& r) {
              r.link().ConnectClick();
              const int32_t session = r.link().Logon(r.password);
              r.link().click_disconnect();
              // The unit notices the closed connection in its own time. Without this wait the
              // command below could arrive while the session still exists, and the flaw would not
              // show.
              waitUntil([&] { return r.unit().openSessions() == 0; }, {20000, {}});
              const uint8_t manual[] = {0, 0, 0, 1};
              const bool ok =
                  !r.link()
                       .Exchange(link::BuildPacket(link::cmd::kSetMode, manual, uint32_t(session), 0), 1, 0, 1)
                       .empty();
              r.link().click_disconnect();
              return ok;
          }},
         {forced},
         "which the unit no longer held"},
        {"pages left disabled",
         {"mode, pages kept",
          [](Rig& r) {
              // SetMode itself is the real operation. Only after it failed are the pages disabled
              // again, so the flaw appears under the forced status and not in a sound run.
              const bool ok = link::SetMode(r.link(), r.image(), r.password, true);
              if (!ok)
                  r.host().setPagesEnabled(false);
              return ok;
          }},
         {forced},
         "the pages stay disabled"},
    };
    for (const Flaw& f : flaws) {
        SCOPED_TRACE(f.name);
        // A new rig for each flaw, so that a session or a disabled page left by one does not reach
        // the next.
        Rig rig(Line::Tcp);
        ASSERT_TRUE(rig.ready());
        ::testing::TestPartResultArray failures;
        {
            ::testing::ScopedFakeTestPartResultReporter catcher(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            // Failures reported on this thread are collected instead of failing the test. The
            // enclosing block ends the interception before the check below, whose own failure
            // would otherwise be swallowed as well.
            RunMatrix(rig, f.op, f.knobs);
        }
        // One matching message is enough. A single flaw may break several rules of the matrix, so
        // further failures are tolerated and only counted in the message.
        bool found = false;
        for (int i = 0; i < failures.size(); ++i)
            found = found || std::string(failures.GetTestPartResult(i).message()).find(f.expected) != std::string::npos;
        EXPECT_TRUE(found) << "the matrix did not report \"" << f.expected << "\" (" << failures.size()
                           << " other failure(s))";
    }
}

// A real unit frees a session when the TCP connection it came on closes;
// the simulated one must too, or a lost log off would look like a leak the
// tool could have avoided.
TEST(SimSessions, ClosingTheConnectionFreesItsSessions)
{
    Rig rig(Line::Tcp);
    ASSERT_TRUE(rig.ready());
    link::DeviceLink& dev = rig.link();
    ASSERT_TRUE(dev.OpenTcp("127.0.0.1", rig.unit().tcpPort(), 5000));
    // Two sessions are opened on one connection, one to be logged off properly and one to be left
    // behind, so that the two ways of ending can be told apart.
    const int32_t kept = dev.Logon(rig.password);
    const int32_t loggedOff = dev.Logon(rig.password);
    ASSERT_GE(kept, link::limits::kFirstSession);
    ASSERT_GE(loggedOff, link::limits::kFirstSession);
    EXPECT_EQ(rig.unit().openSessions(), 2);
    dev.Logoff(loggedOff);
    EXPECT_EQ(rig.unit().openSessions(), 1);

    dev.click_disconnect();
    // The close reaches the unit with some delay, so its count is polled for up to 20 seconds
    // instead of being read at once.
    EXPECT_EQ(waitUntil([&] { return rig.unit().openSessions() == 0; }, {20000, {}}), WaitResult::Done);
    // One and not two: the session that was logged off before the close must not count as dropped.
    EXPECT_EQ(rig.unit().sessionsDroppedWithConnection(), 1);

    // The freed number is no session any more on a new connection.
    ASSERT_TRUE(dev.OpenTcp("127.0.0.1", rig.unit().tcpPort(), 5000));
    const auto reply = dev.ExchangeWithStatus(
        link::BuildPacket(link::cmd::kSetMode, std::vector<uint8_t>{0, 0, 0, 1}, uint32_t(kept), 0), 0, 5000);
    // The old number is refused although the new connection is sound, so a session does not
    // outlive the connection it was opened on. The mode below must also be unchanged, since a
    // refused command may not take effect.
    EXPECT_EQ(reply.status, -7);
    EXPECT_FALSE(rig.unit().manualMode());
}
