/*
 * Sends the site's configuration to a unit over an open link, as a whole or one part at a time. A
 * static table holds one row per step, and each row's body turns records of the run's image into
 * payloads and passes them to the run's exchange, where an empty answer means failure. A full run
 * connects, reads the unit's identity, checks the image, logs on, optionally reads the unit for a
 * backup and a preview, sends the steps, then optionally reads back and compares. A frame object
 * undoes the session, wait window and page lock on each return after connecting.
 */
#include "transfer/program.h"

#include "common/bytes.h"
#include "common/clock.h"
#include "common/logging.h"
#include "common/scope_exit.h"
#include "common/wait.h"
#include "config/audio_config.h"
#include "config/config_file.h"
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
#include "link/session.h"
#include "transfer/preview.h"
#include "transfer/retrieve.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace tempesta::transfer {

namespace {

using config::Section;
using link::OperatorHost;
namespace cmd = link::cmd;
namespace bi = config::board_info;

// Milliseconds, so the end marker step may wait up to 20 seconds. Table() pairs it with zero extra
// attempts.
constexpr int kEndMarkerMs = 20000;
// Lines of a preview or a read-back report shown in one message box.
constexpr int kPreviewLines = 25;
// Travels as the last of four payload bytes, 0, 0, 0, 25. The cast to one byte there would cut a
// value above 255.
constexpr uint32_t kUserDefaultsValue = 25;
// Compared with a strict "greater than" against the application version in the board info record,
// so a unit at exactly this value does not get the store step from ProgramIpSettings.
constexpr uint32_t kIpFlashStoreAbove = 0x0006005E;
// SendEndMarker passes an explicit length of 4, so the string's terminating zero is not part of
// the payload.
const char kEndMarker[] = "sYnC";

// Only whether the exchange returned anything counts here; the answer's bytes are not looked at.
// Most step bodies end in this call, so its result becomes the step's result.
bool Sent(TransferRun& run, const StepRow& row, const QByteArray& payload)
{
    return !run.exchange(row, payload).empty();
}

// Sends pages in order; `abortOnlyFirst` keeps the run going when a later
// page fails (the step then reports without stopping the run).
bool SentPages(TransferRun& run, const StepRow& row, const std::vector<QByteArray>& pages, bool abortOnlyFirst)
{
    // An empty page list falls straight through to true, so a step with nothing to send counts as
    // done without an exchange.
    for (size_t i = 0; i < pages.size(); ++i) {
        if (!Sent(run, row, pages[i])) {
            // With three pages and the second one failing, i is 1: the row is warned about, the
            // third page is not sent, and the step still returns true. A failure of page 0 returns
            // false in either mode.
            if (abortOnlyFirst && i > 0) {
                run.warn(row);
                return true;
            }
            return false;
        }
        // Checked after each page that was taken, so a long step can be stopped between pages. It
        // also runs after the last page, and a press seen then makes the step return false.
        if (run.abortPressed())
            return false;
    }
    return true;
}

// Gives a view into the run's image, not a copy. Steps that clean or adjust the image must do so
// before they take the view and encode from it, as the senders below do.
const std::span<const uint8_t> Rec(TransferRun& run, Section s) { return run.image().record(s); }

// A section that goes whole in one command.
template <QByteArray (*Encode)(std::span<const uint8_t>), Section S>
bool SendWhole(TransferRun& r, const StepRow& row)
{
    // The encoder and the section are fixed at compile time, so each use is a plain function that
    // fits the body pointer Row() takes.
    return Sent(r, row, Encode(Rec(r, S)));
}
// Encodes the whole audio record. ProgramAudioPart calls the same encoder with an extra argument
// that marks one half as unchanged.
bool SendAudio(TransferRun& r, const StepRow& row)
{
    return Sent(r, row, config::audio_info::encode(Rec(r, Section::AudioConfig)));
}

// One step made of two exchanges, with starts 0 and 16 and 16 accounts in each. If the second one
// fails, the step fails although the unit has already taken the first.
bool SendUsers(TransferRun& r, const StepRow& row)
{
    // The second half goes only after the first was taken.
    for (const size_t start : {size_t(0), size_t(16)})
        if (!Sent(r, row, config::user_accounts::encode(Rec(r, Section::UserAccounts), start, 16)))
            return false;
    return true;
}

// Succeeds whatever the exchange returns, which is why its table row needs no fallback text or
// caption.
bool SendEndMarker(TransferRun& r, const StepRow& row)
{
    // The unit's answer to the end marker says nothing about the sections.
    r.exchange(row, QByteArray(kEndMarker, 4));
    return true;
}

// This and the next three senders each encode their own part of the same network board record, so
// one section is spread over four steps that can fail separately.
bool SendCommunications(TransferRun& r, const StepRow& row)
{
    return Sent(r, row, config::network_board::encodeCommunications(Rec(r, Section::NetworkBoardConfig)));
}
bool SendNetwork(TransferRun& r, const StepRow& row)
{
    return Sent(r, row, config::network_board::encodeNetwork(Rec(r, Section::NetworkBoardConfig)));
}
bool SendSntp(TransferRun& r, const StepRow& row)
{
    // The SNTP payload needs the time zone, which is kept as a 16-bit little-endian value in the
    // system record. This step therefore depends on SystemConfig too, although its row lists only
    // the network board section.
    const uint16_t zone = bytes::le16(Rec(r, Section::SystemConfig), config::system_info::kTimeZone);
    return Sent(r, row, config::network_board::encodeSntp(Rec(r, Section::NetworkBoardConfig), zone));
}
bool SendDigitalAudio(TransferRun& r, const StepRow& row)
{
    return Sent(r, row, config::network_board::encodeDigitalAudio(Rec(r, Section::NetworkBoardConfig)));
}

bool SendOverlay(TransferRun& r, const StepRow& row)
{
    // Cleans the record inside the image before the pages are built, so the pages and the image
    // agree. A failure on any page fails this step.
    r.image().sanitize(Section::OverlayConfig);
    return SentPages(r, row, config::overlay::encodePages(Rec(r, Section::OverlayConfig)), false);
}

// Used for two server kinds that share one record; the kind selects which pages are built. Once
// the first page has been taken, a later failure is only a warning, so the remaining steps can
// still run.
template <config::dvs168::ServerKind Kind>
bool SendServers(TransferRun& r, const StepRow& row)
{
    r.image().sanitize(Section::Dvs168Config);
    return SentPages(r, row, config::dvs168::encodePages(Rec(r, Section::Dvs168Config), Kind), true);
}

// Sends only the first page for this server kind, even if the encoder returns more. No pages at
// all counts as success, and the check also keeps front() from being called on an empty list.
bool SendMiddleware(TransferRun& r, const StepRow& row)
{
    const auto pages =
        config::dvs168::encodePages(Rec(r, Section::Dvs168Config), config::dvs168::ServerKind::TextProtocol);
    return pages.empty() || Sent(r, row, pages.front());
}

bool SendScte18(TransferRun& r, const StepRow& row)
{
    r.image().sanitize(Section::Scte18Config);
    if (!SentPages(r, row, config::scte18::encodePages(Rec(r, Section::Scte18Config)), false))
        return false;
    // The pages go under the row's own command, then eight zero bytes go under a different one to
    // close the transfer. That happens only after each page was taken, and debug mode leaves it
    // out.
    if (!r.debugMode) {
        // The closing command's answer is not examined.
        r.exchange(row, QByteArray(8, '\0'), cmd::kNetCloseScte18);
    }
    return true;
}

bool SendSnmp(TransferRun& r, const StepRow& row)
{
    r.image().sanitize(Section::SnmpConfig);
    return Sent(r, row, config::snmp::encode(Rec(r, Section::SnmpConfig)));
}

bool SendIpSwitches(TransferRun& r, const StepRow& row)
{
    // The hook is given the whole image rather than one record, and it must run before Rec() so
    // that the encoded switches include what it did.
    config::ip_switch::postReadHook(r.image());
    return Sent(r, row, config::ip_switch::encode(Rec(r, Section::IpSwitchConfig), 0, 8));
}

// There is no payload: the command alone asks for the store, and any non-empty answer counts as
// success.
bool StoreFiles(TransferRun& r, const StepRow& row) { return !r.exchange(row).empty(); }

// Fills the fields each step needs and leaves the rest of StepRow at its defaults; Table() then
// sets the exceptions by assignment. The last argument is 1 for the unit's own steps and 0 for the
// network board's, except for the IP address step, which uses 1.
StepRow Row(const char* name, link::CommandId command, std::vector<Section> sections, const char* fallback,
            const char* caption, bool (*body)(TransferRun&, const StepRow&), int32_t leastStatus)
{
    StepRow r;
    r.name = name;
    r.command = command;
    r.fallback = fallback;
    r.caption = caption;
    r.sections = std::move(sections);
    r.body = body;
    r.leastStatus = leastStatus;
    return r;
}

// The field order here has no effect on sending; ProgramSteps lists the order. The ipAddress and
// userDefaults rows are not part of a full run and are used by their own functions at the end of
// the file.
struct ProgramTable {
    StepRow system, audio, devices, station, events, counties, users, endMarker;
    StepRow communications, network, sntp, digitalAudio, overlay, eac, dcm, middleware, scte18, snmp, ipSwitches,
        storeFiles, ipAddress, userDefaults;
};

const ProgramTable& Table()
{
    // Built once on the first call and kept until the program ends, so the row addresses handed to
    // runSteps stay valid. The table is const: a caller that needs a variation copies the row
    // first, as ProgramAudioPart does.
    static const ProgramTable t = [] {
        ProgramTable t;
        t.system =
            Row("system", cmd::kSetSystem, {Section::SystemConfig}, "An Error Occurred while Configuring the System",
                "System Configuration Failed", SendWhole<config::system_info::encode, Section::SystemConfig>, 1);
        t.audio = Row("audio", cmd::kSetAudio, {Section::AudioConfig}, "An Error Occurred while Configuring the Audio",
                      "Audio Configuration Failed", SendAudio, 1);
        t.devices =
            Row("devices", cmd::kSetDevices, {Section::DeviceConfig}, "An Error Occurred while Configuring Devices",
                "Device Configuration Failed", SendWhole<config::device_info::encode, Section::DeviceConfig>, 1);
        t.station =
            Row("station-messages", cmd::kSetStationMessages, {Section::StationMessages},
                "An Error Occurred while Configuring the Station ID Message", "Station Message Configuration Failed",
                SendWhole<config::station_messages::encode, Section::StationMessages>, 1);
        t.events =
            Row("events", cmd::kSetEvents, {Section::EventTable}, "An Error Occurred while Programming the Events",
                "Event Configuration Error", SendWhole<config::event_table::encode, Section::EventTable>, 1);
        t.counties = Row("counties", cmd::kSetCounties, {Section::CountyTable},
                         "An Error Occurred while Programming the Counties", "County Configuration Error",
                         SendWhole<config::county_table::encode, Section::CountyTable>, 1);
        t.users = Row("users", cmd::kSetUserAccounts, {Section::UserAccounts},
                      "An Error Occurred while Programming the User Accounts", "User Accounts Configuration Error",
                      SendUsers, 1);
        t.users.scrambled = true;
        t.endMarker = Row("end-marker", cmd::kCommitConfig, {}, "", "", SendEndMarker, 1);
        // A missing answer is ignored anyway, so the step is given one longer wait and no repeat.
        t.endMarker.extraAttempts = 0;
        t.endMarker.timeLimitMs = kEndMarkerMs;
        t.communications = Row("communications", cmd::kNetSetCommunications, {Section::NetworkBoardConfig},
                               "An Error Occurred while Configuring Linkbay Communications",
                               "Linkbay Communications Configuration Failed", SendCommunications, 0);
        t.network = Row("network", cmd::kNetSetNetwork, {Section::NetworkBoardConfig},
                        "An Error Occurred while Configuring the Network Settings", "Network Configuration Failed",
                        SendNetwork, 0);
        t.sntp = Row("sntp", cmd::kNetSetSntp, {Section::NetworkBoardConfig},
                     "An Error Occurred while Configuring SNTP", "SNTP Configuration Failed", SendSntp, 0);
        t.digitalAudio = Row("digital-audio", cmd::kNetSetDigitalAudio, {Section::NetworkBoardConfig},
                             "An Error Occurred while Configuring the Digital Audio Settings",
                             "Digital Audio Configuration Failed", SendDigitalAudio, 0);
        t.overlay = Row("overlay", cmd::kNetSetOverlays, {Section::OverlayConfig},
                        "An Error Occurred while Configuring Panorific Devices", "Panorific Configuration Failed",
                        SendOverlay, 0);
        t.overlay.scrambled = true;
        t.eac = Row("eac-servers", cmd::kNetSetEacServers, {Section::Dvs168Config},
                    "An Error Occurred while Configuring EAC/Evertz Servers", "EAC/Evertz Server Configuration Failed",
                    SendServers<config::dvs168::ServerKind::EacEvertz>, 0);
        t.eac.scrambled = true;
        t.dcm = Row("dcm-splicers", cmd::kNetSetDcmSplicers, {Section::Dvs168Config},
                    "An Error Occurred while Configuring DCM Splicers", "DCM Splicer Configuration Failed",
                    SendServers<config::dvs168::ServerKind::DcmSplicer>, 0);
        t.dcm.scrambled = true;
        t.middleware = Row("middleware", cmd::kNetSetMiddleware, {Section::Dvs168Config},
                           "An Error Occurred while Configuring Middleware Servers",
                           "Middleware Server Configuration Failed", SendMiddleware, 0);
        t.middleware.onFailure = OnFailure::ReportOnly;
        t.scte18 =
            Row("scte18", cmd::kNetSetScte18, {Section::Scte18Config},
                "An Error Occurred while Configuring SCTE-18 Devices", "SCTE-18 Configuration Failed", SendScte18, 0);
        t.snmp = Row("snmp", cmd::kNetSetSnmp, {Section::SnmpConfig}, "An Error Occurred while Configuring SNMP",
                     "SNMP Configuration Failed", SendSnmp, 0);
        t.ipSwitches = Row("ip-switches", cmd::kNetSetIpSwitches, {Section::IpSwitchConfig},
                           "An Error Occurred while Configuring IP Switch Devices", "IP Switch Configuration Failed",
                           SendIpSwitches, 0);
        t.storeFiles =
            Row("store-files", cmd::kNetStoreFiles, {}, "An Error Occurred while Saving Linkbay Files to FLASH",
                "Linkbay File Save Error", StoreFiles, 0);
        t.ipAddress = Row(
            "ip-address", cmd::kNetSetIpAddress, {}, "An Error Occurred while Configuring the IP Address",
            "Set IP Address Failed",
            [](TransferRun& r, const StepRow& row) {
                return Sent(r, row, config::network_board::encodeIpAddress(Rec(r, Section::NetworkBoardConfig)));
            },
            1);
        t.ipAddress.param = Param::Zero;
        t.ipAddress.onFailure = OnFailure::ReportOnly;
        t.userDefaults = Row(
            "user-defaults", cmd::kUserAccountDefaults, {}, "Error Setting User Account Defaults",
            "Set User Account Defaults Failed",
            [](TransferRun& r, const StepRow& row) {
                // Four bytes with the value in the last one. The body reads nothing from the
                // image, which lets ProgramUserDefaults run it with an empty one.
                const std::vector<uint8_t> value{0, 0, 0, uint8_t(kUserDefaultsValue)};
                return !r.exchange(row, value).empty();
            },
            1);
        return t;
    }();
    return t;
}

// The steps a full run sends, in order; the network board's only with its flag.
void ProgramSteps(TransferRun& run)
{
    // Used both for the real run and for restoring a backup, so the two send the same steps in the
    // same order. What differs comes from the run passed in: its image, flags and session.
    const ProgramTable& t = Table();
    // These go to the unit itself. If one of them sets the abort flag, the end marker and the
    // whole network board part below are left out.
    run.runSteps({&t.system, &t.audio, &t.devices, &t.station, &t.events, &t.counties, &t.users});
    if (!run.abort) {
        run.runStep(t.endMarker);
    }
    if (!run.networkBoard || run.abort)
        return;
    // The unit passes its settings to the board before the board takes its own.
    if (run.boardSettleMs > 0)
        waitUntil([] { return false; }, {uint32_t(run.boardSettleMs), {}});
    // Order matters to the reader of the results: the report lists steps as they ran. The store
    // step is kept out of this list because it has to run even when one of these sets the abort
    // flag.
    run.runSteps({&t.communications, &t.network, &t.sntp, &t.digitalAudio, &t.overlay, &t.eac, &t.dcm, &t.middleware,
                  &t.scte18, &t.snmp, &t.ipSwitches});
    // The board stores what it holds, even after a failed step.
    const bool abortWas = run.abort;
    // Cleared so that the store step is not held back by an earlier failure, then combined with
    // the old value afterwards. If SNTP failed, abort goes from true to false for the store and
    // back to true, so the caller still sees the stop.
    run.abort = false;
    run.runStep(t.storeFiles);
    run.abort = run.abort || abortWas;
}

// The checks made before anything is sent; false after showing why.
bool ChecksPass(TransferRun& run)
{
    config::ConfigImage& image = run.image();
    const auto nic = image.record(Section::NetworkBoardConfig);
    // Shows the reason and returns false, so each check can refuse in a single return statement.
    auto refuse = [&](const char* title, const char* text) {
        run.say(QString::fromLatin1(title), QString::fromLatin1(text), OperatorHost::Icon::Error);
        return false;
    };
    // The address and SNTP checks concern only the board, so without one they are passed over and
    // bad values there do not block the unit's own sections.
    if (run.networkBoard) {
        if (!config::network_board::ipConfigurationValid(config::network_board::ipAddress(nic),
                                                         config::network_board::subnetMask(nic)))
            return refuse(program_text::kInvalidIpTitle, program_text::kInvalidIp);
        // One server is enough: a zero primary with a non-zero secondary passes. Only SNTP
        // switched on with both addresses zero is refused.
        if (config::network_board::sntpEnabled(nic) && bytes::le32(nic, config::network_board::kNtpPrimary) == 0 &&
            bytes::le32(nic, config::network_board::kNtpSecondary) == 0)
            return refuse(program_text::kInvalidSntpTitle, program_text::kInvalidSntp);
    }
    // Looks at the first entry of the county table only, and does so with or without a network
    // board.
    if (!config::county_table::validLocation(
            config::county_table::locationNumber(image.record(Section::CountyTable), 0)))
        return refuse(program_text::kInvalidCountyTitle, program_text::kInvalidCounty);
    return true;
}

// Local time with the year first and fixed widths, so the backup names of one site sort by time.
QString Stamp() { return clock::nowUtc().toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss")); }

// Reads the unit into `into` within the run's session, quietly: what failed
// comes back as text instead of message boxes. The system section keeps the
// unit's own site name, so the read shows what the unit holds.
bool ReadQuietly(TransferRun& run, config::ConfigImage& into, QString* firstFailure)
{
    // A separate run on the same link, so the read's results and messages do not mix with those of
    // the outer run. It borrows the session instead of logging on, so the outer run must already
    // have its session set.
    TransferRun read(run.link(), into);
    read.current = run.current;
    read.networkBoard = run.networkBoard;
    read.session = run.session;
    read.quiet = true;
    read.asAnswered = true;
    RetrieveSteps(read);
    if (firstFailure && !read.messages().empty())
        *firstFailure = read.messages().front();
    // The read has its own abort flags, so an operator's ABORT must be copied to the outer run or
    // it would carry on. The abort text also replaces any failure text picked up just above.
    if (read.userAborted) {
        run.abort = run.userAborted = true;
        if (firstFailure)
            *firstFailure = QStringLiteral("aborted by the operator");
    }
    // False also when only part of the unit was read. The image may then hold some records but not
    // others, so callers must not use it as the unit's state.
    return read.allDone();
}

// Gives the step names in run order, such as "system, audio", or "none" so the message never shows
// an empty list.
QString SectionList(const std::vector<StepResult>& steps, StepResult::Outcome outcome)
{
    QStringList names;
    for (const StepResult& s : steps)
        if (s.outcome == outcome)
            names << QString::fromStdString(s.step);
    return names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "));
}

// Returns the earlier state while switching the pages off, so the frame can do both in one member
// initializer, before its clean-up is armed.
bool DisablePages(OperatorHost& host)
{
    const bool were = host.pagesEnabled();
    host.setPagesEnabled(false);
    return were;
}

// Opens the wait window's progress and logs on; false when the logon failed.
struct Frame {
    // Members are initialized in the order they are declared, so pagesWere must stay above the
    // clean-up object that uses it. The clean-up captures this, so a frame must stay where it was
    // built and not be copied or moved.
    link::DeviceLink& link;
    OperatorHost& host;
    bool pagesWere;
    // Zero means no logon took place, and the clean-up then skips the logoff.
    int32_t session = 0;
    // Armed only once the pages are off, so it never gives back pages it
    // did not take.
    ScopeExit<std::function<void()>> end{[this] {
        // Logoff needs the connection, so it comes before the disconnect. Only a TCP link is
        // closed here; other kinds stay connected. The wait window goes next, and the pages return
        // to their earlier state last.
        if (session > 0 && link.connected())
            link.Logoff(session);
        if (link.kind() == link::LinkKind::Tcp && link.connected())
            link.click_disconnect();
        host.hideWaitProgress();
        host.hideWait();
        host.setPagesEnabled(pagesWere);
    }};

    explicit Frame(link::DeviceLink& l) : link(l), host(l.host()), pagesWere(DisablePages(l.host())) {}
    bool logon(const QString& password)
    {
        // A value below the first valid session number is a refusal. It is not stored, so the
        // clean-up does not try to log off a session that never began.
        const int32_t s = link.Logon(password);
        if (s < link::limits::kFirstSession)
            return false;
        session = s;
        return true;
    }
};

}  // namespace

// The two-argument form of arg() fills both places in one pass, so a percent sign inside the
// password cannot be taken for the second place.
QString UserDefaultsQuestion()
{
    const config::user_accounts::Account admin = config::user_accounts::administrator();
    return QStringLiteral(
               "All of the User Accounts in the Encoder/Decoder will be Deleted.\n"
               "The Administrator Account will be Reset to the Factory Defaults:\n"
               "Password \"%1\" and PIN \"%2\".\n\nPress OK to Continue or Cancel to Abort.")
        .arg(QString::fromStdString(admin.password), QString::fromStdString(admin.pin));
}

// Until ProgramSteps is called nothing of the configuration has been sent, so each exit before it
// leaves the unit's settings as they were. The image is changed on the way by the identity read,
// the clean-ups and the automatic RWT rule, and the caller sees those changes.
ProgramResult ProgramConfiguration(link::DeviceLink& link, config::ConfigImage& image, const QString& password,
                                   const ProgramOptions& options)
{
    ProgramResult result;
    OperatorHost& host = link.host();
    // Remembered because the reminder is hidden after logon. Each exit that does not program the
    // unit fully puts it back; only the successful end leaves it hidden.
    const bool reminderWas = host.reminderVisible();
    // Runs before connecting, so the site's file is saved even if the unit cannot be reached.
    if (options.save)
        options.save();
    link.ConnectClick();
    if (!link.connected())
        return result;

    Frame frame(link);
    // Stores the identity in the image, and the lines below use it to work out the current unit
    // and whether a board is reachable. A failure is acted on only further down, once the run and
    // its progress exist to report it.
    const bool identified = link::ReadIdentity(link, image, false);
    TransferRun run(link, image);
    run.retrieving = false;
    run.debugMode = options.debugMode;
    run.boardSettleMs = options.boardSettleMs;
    run.current = CurrentUnit(image);
    run.networkBoard = NetworkBoardReachable(link, image);
    int maximum = 10;
    if (run.networkBoard) {
        // Cleaned before counting, so the progress range matches the devices that will be sent.
        image.sanitize(Section::Scte18Config);
        const size_t devices = config::scte18::devicesInUse(image.record(Section::Scte18Config));
        // Up to two devices give 24, then each further pair adds one: 3 devices give (3 + 1) / 2 +
        // 23 = 25, and 5 give 26. Without a board the range stays at 10.
        maximum = devices < 2 ? 24 : int((devices + 1) / 2) + 23;
    }
    host.showWait(QString(), false);
    run.showProgress(maximum);
    host.clearTerminal();

    // Shared exit for refusals before anything is sent. It restores the reminder, completes the
    // progress and hands back the first message as the reason.
    auto fail = [&](ProgramResult::Outcome outcome) {
        host.setReminderVisible(reminderWas);
        run.toEnd();
        result.outcome = outcome;
        result.steps = run.results();
        result.message = run.messages().empty() ? QString() : run.messages().front();
        return result;
    };
    if (!identified || !link.connected()) {
        // Without the unit's identity the run cannot tell what to send.
        run.say(QString::fromLatin1(program_text::kPartialTitle),
                QStringLiteral("The Encoder/Decoder's identity could not be read; nothing was sent."),
                OperatorHost::Icon::Error);
        return fail(ProgramResult::Outcome::Failed);
    }
    if (!ChecksPass(run))
        return fail(ProgramResult::Outcome::CheckFailed);
    auto system = image.record(Section::SystemConfig);
    if (config::board_info::decoderOnly(image.record(Section::BoardInfo)) &&
        system[config::system_info::kAutomaticRwt] != 0) {
        run.say(QString::fromLatin1(program_text::kDecoderRwtTitle), QString::fromLatin1(program_text::kDecoderRwt),
                OperatorHost::Icon::Warning);
        // The record is a view, so this changes the image itself. Marking the section as changed
        // records that the image now differs from what was saved at the start.
        system[config::system_info::kAutomaticRwt] = 0;
        image.markChanged(Section::SystemConfig);
    }
    if (!frame.logon(password))
        return fail(ProgramResult::Outcome::LogonFailed);
    // Must be set before ReadQuietly and ProgramSteps, since both work within this session.
    run.session = frame.session;
    host.setReminderVisible(false);
    // Done before the preview, so the values compared and shown are the cleaned ones that will be
    // sent.
    image.sanitize(Section::SystemConfig);

    // One read before anything goes: it is the backup, and what the preview
    // compares with.
    config::ConfigImage before = FreshImageFor(image);
    bool haveBefore = false;
    // A single read serves both options. If it fails, haveBefore stays false and the partly filled
    // image is used for neither.
    if (options.backup || options.preview) {
        QString why;
        haveBefore = ReadQuietly(run, before, &why);
        if (run.userAborted) {
            // Nothing was sent: the ABORT ends the run as a declined one.
            result.outcome = ProgramResult::Outcome::Aborted;
            host.setReminderVisible(reminderWas);
            run.toEnd();
            return result;
        }
        // Only a complete read is written, so a backup file never holds half a unit. The path is
        // recorded only after the save succeeds, and the restore offer later depends on it.
        if (haveBefore && options.backup && !options.backupFolder.isEmpty()) {
            QDir().mkpath(options.backupFolder);
            const QString path =
                options.backupFolder + '/' + options.siteName + '.' + Stamp() + QStringLiteral(".unit.cfg");
            if (config::SaveConfigFile(before, path)) {
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
                result.backupPath = path;
            } else {
                why = QStringLiteral("The backup file %1 could not be written.").arg(path);
            }
        }
        // Reached when the read failed, the file could not be written, or no folder was given;
        // only in the last case is the reason still empty. Going on without a backup takes an
        // explicit Yes, and any other answer declines.
        if (options.backup && result.backupPath.isEmpty()) {
            result.backupSkipped = why.isEmpty() ? QStringLiteral("no backup folder") : why;
            const auto answer = host.message(
                QString::fromLatin1(program_text::kBackupFailedTitle),
                QStringLiteral("The Encoder/Decoder's present configuration could not be saved as a backup.\n%1\n\n"
                               "Program the Encoder/Decoder without a backup?")
                    .arg(result.backupSkipped),
                OperatorHost::Buttons::YesNo, OperatorHost::Icon::Warning);
            if (answer != OperatorHost::Answer::Yes) {
                result.outcome = ProgramResult::Outcome::Declined;
                host.setReminderVisible(reminderWas);
                run.toEnd();
                return result;
            }
        }
    } else {
        result.backupSkipped = QStringLiteral("not asked for");
    }
    if (options.preview) {
        std::vector<Section> unread;
        // Leaves out sections that cannot be read back, as they would otherwise show up as
        // changes. The list of those left out is not used here; the verify step below reports it.
        const auto compared = SectionsReadBack(image, run.networkBoard, &unread);
        result.changes = haveBefore ? PreviewLines(Compare(image, before, compared), image, before) : QStringList();
        // An empty change list can mean either a failed read or no difference, so the failed read
        // is tested first. With 40 changes the question says 40 and lists 25 lines followed by
        // "and 15 more". The list is filled in last, so a percent sign in a setting's value is not
        // replaced.
        const QString question =
            !haveBefore ? QStringLiteral(
                              "The Encoder/Decoder's configuration could not be read to show what will "
                              "change.\n\nProgram the Encoder/Decoder anyway?")
            : result.changes.isEmpty()
                ? QStringLiteral("The Encoder/Decoder already holds this configuration.\n\nProgram it anyway?")
                : QStringLiteral(
                      "Programming will change %1 setting(s) in the Encoder/Decoder:\n\n%2\n\n"
                      "Program the Encoder/Decoder?")
                      .arg(result.changes.size())
                      .arg(LimitedLines(result.changes, kPreviewLines).join('\n'));
        if (host.message(QString::fromLatin1(program_text::kConfirmTitle), question, OperatorHost::Buttons::YesNo,
                         OperatorHost::Icon::Question) != OperatorHost::Answer::Yes) {
            result.outcome = ProgramResult::Outcome::Declined;
            host.setReminderVisible(reminderWas);
            run.toEnd();
            return result;
        }
    }

    ProgramSteps(run);
    // Collected before the outcome is decided, so the aborted and failed exits report the steps
    // and warnings too.
    result.steps = run.results();
    result.warnings = run.warnings();
    result.message = run.messages().empty() ? QString() : run.messages().front();
    if (run.userAborted) {
        // ABORT ends the run as a failed step would, without a failure box,
        // a read-back or a restore: the operator stopped it on purpose.
        host.setReminderVisible(reminderWas);
        result.outcome = ProgramResult::Outcome::Aborted;
        run.toEnd();
        return result;
    }
    if (!run.allDone()) {
        host.setReminderVisible(reminderWas);
        result.outcome = ProgramResult::Outcome::Failed;
        // Failed steps come first, then skipped ones after a semicolon, for example "Not sent:
        // devices; station-messages, events".
        const QString text =
            QStringLiteral("Programming the Encoder/Decoder did not complete.\n\nSent: %1\nNot sent: %2")
                .arg(SectionList(result.steps, StepResult::Outcome::Done),
                     SectionList(result.steps, StepResult::Outcome::Failed) + QStringLiteral("; ") +
                         SectionList(result.steps, StepResult::Outcome::Skipped));
        // A restore is offered only if a backup file was written and the link still works.
        // Otherwise the operator just gets the report.
        if (!result.backupPath.isEmpty() && link.connected() && !run.linkLost) {
            const auto answer =
                host.message(QString::fromLatin1(program_text::kPartialTitle),
                             text + QStringLiteral("\n\n") + QString::fromLatin1(program_text::kRestoreQuestion),
                             OperatorHost::Buttons::YesNo, OperatorHost::Icon::Warning);
            if (answer == OperatorHost::Answer::Yes) {
                // Sends the image read earlier, not the file on disk. A new run is needed because
                // the failed one may still have its abort flag set; unit, board flag and session
                // are carried over so no new logon is needed.
                TransferRun restore(link, before);
                restore.retrieving = false;
                restore.current = run.current;
                restore.networkBoard = run.networkBoard;
                restore.session = run.session;
                restore.debugMode = run.debugMode;
                restore.boardSettleMs = run.boardSettleMs;
                restore.quiet = true;
                ProgramSteps(restore);
                result.restoreSteps = restore.results();
                // all_of is true for an empty list, so the list is checked as well: a restore that
                // ran no steps does not count. The overall outcome stays Failed even when the
                // restore succeeds.
                result.restored =
                    restore.allDone() && !result.restoreSteps.empty() &&
                    std::all_of(result.restoreSteps.begin(), result.restoreSteps.end(),
                                [](const StepResult& r) { return r.outcome == StepResult::Outcome::Done; });
                host.message(QString::fromLatin1(program_text::kRestoredTitle),
                             result.restored ? QStringLiteral("The backup was programmed into the Encoder/Decoder.")
                                             : QStringLiteral("The backup could not be programmed completely."),
                             OperatorHost::Buttons::Ok,
                             result.restored ? OperatorHost::Icon::Information : OperatorHost::Icon::Error);
            }
        } else {
            host.message(QString::fromLatin1(program_text::kPartialTitle), text, OperatorHost::Buttons::Ok,
                         OperatorHost::Icon::Warning);
        }
        run.toEnd();
        return result;
    }

    if (options.verify) {
        // A fresh image, so nothing sent can stand in for what the unit holds.
        config::ConfigImage readBack = FreshImageFor(image);
        QString why;
        const bool read = ReadQuietly(run, readBack, &why);
        // Filled in whether or not the read succeeded, so the report can name the sections this
        // check does not cover.
        const auto compared = SectionsReadBack(image, run.networkBoard, &result.notReadBack);
        if (read) {
            // Means the unit was read back completely, not that it matched. A mismatch shows only
            // in the differences, and neither it nor a failed read changes the Succeeded outcome
            // below.
            result.verified = true;
            result.differences = Compare(image, readBack, compared);
            if (!result.differences.empty())
                host.message(QString::fromLatin1(program_text::kVerifyTitle),
                             QStringLiteral("The Encoder/Decoder was programmed, but reading it back shows "
                                            "differences:\n\n") +
                                 DifferenceLines(result.differences, kPreviewLines).join('\n'),
                             OperatorHost::Buttons::Ok, OperatorHost::Icon::Warning);
        } else {
            result.verifyError = why.isEmpty() ? QStringLiteral("the unit could not be read back") : why;
            host.message(QString::fromLatin1(program_text::kVerifyTitle),
                         QStringLiteral("The Encoder/Decoder was programmed, but it could not be read back to "
                                        "check it.\n%1")
                             .arg(result.verifyError),
                         OperatorHost::Buttons::Ok, OperatorHost::Icon::Warning);
        }
    } else {
        result.verifyError = QStringLiteral("not asked for");
    }
    run.toEnd();
    // The condition is never true, so the wait runs its full time. The frame is still open, so the
    // wait window stays up during the pause.
    if (options.finishPauseMs > 0)
        waitUntil([] { return false; }, {uint32_t(options.finishPauseMs), {}});
    host.setReminderVisible(false);
    result.outcome = ProgramResult::Outcome::Succeeded;
    return result;
}

ProgramResult ProgramAudioPart(link::DeviceLink& link, config::ConfigImage& image, const QString& password,
                               AudioPart part, const std::function<void()>& save)
{
    ProgramResult result;
    link.ConnectClick();
    if (!link.connected())
        return result;
    Frame frame(link);
    link.host().showWait(QString(), false);
    // Saves only when the audio section has changed, and only once connected, unlike the full run,
    // which saves first.
    if (save && image.changed(Section::AudioConfig))
        save();
    if (!frame.logon(password)) {
        result.outcome = ProgramResult::Outcome::LogonFailed;
        return result;
    }
    TransferRun run(link, image);
    run.retrieving = false;
    run.session = frame.session;
    // A copy, because the name and body are replaced below and the shared table must stay as it
    // is.
    StepRow row = Table().audio;
    // Marks the half that is not being sent: for the general part the receivers are flagged as
    // unchanged, and the other way round.
    config::audio_info::Unchanged unchanged;
    (part == AudioPart::General ? unchanged.receivers : unchanged.general) = true;
    row.name = part == AudioPart::General ? "audio-general" : "audio-receivers";
    // The flags are captured by value, so the body does not depend on the local variable.
    row.body = [unchanged](TransferRun& r, const StepRow& rw) {
        return Sent(r, rw, config::audio_info::encode(Rec(r, Section::AudioConfig), unchanged));
    };
    run.runStep(row);
    result.steps = run.results();
    result.message = run.messages().empty() ? QString() : run.messages().front();
    result.outcome = run.allDone() ? ProgramResult::Outcome::Succeeded : ProgramResult::Outcome::Failed;
    return result;
}

ProgramResult ProgramIpSettings(link::DeviceLink& link, config::ConfigImage& image)
{
    ProgramResult result;
    link.ConnectClick();
    if (!link.connected())
        return result;
    Frame frame(link);
    link.host().showWait(QString(), false);
    // No logon is made here, so the frame's session stays 0 and its clean-up sends no logoff.
    TransferRun run(link, image);
    run.retrieving = false;
    run.networkBoard = NetworkBoardReachable(link, image);
    if (!run.networkBoard) {
        // Without a network board this link reaches, the address would go to
        // no board at all.
        run.say(QString::fromLatin1(Table().ipAddress.caption), QString::fromLatin1(program_text::kNoNetworkBoard),
                OperatorHost::Icon::Error);
        result.outcome = ProgramResult::Outcome::CheckFailed;
        result.message = run.messages().front();
        return result;
    }
    const auto nic = image.record(Section::NetworkBoardConfig);
    if (!config::network_board::ipConfigurationValid(config::network_board::ipAddress(nic),
                                                     config::network_board::subnetMask(nic))) {
        run.say(QString::fromLatin1(program_text::kInvalidIpTitle), QString::fromLatin1(program_text::kInvalidIp),
                OperatorHost::Icon::Error);
        result.outcome = ProgramResult::Outcome::CheckFailed;
        result.message = run.messages().front();
        return result;
    }
    run.runStep(Table().ipAddress);
    if (bytes::le32(image.record(Section::BoardInfo), bi::kApplicationVersion) > kIpFlashStoreAbove) {
        StepRow store = Table().storeFiles;
        store.param = Param::Zero;
        // A failed address step may have set the flag, and the store must run regardless. It is
        // not put back because no step follows; the outcome comes from allDone().
        run.abort = false;
        run.runStep(store);
    }
    result.steps = run.results();
    result.message = run.messages().empty() ? QString() : run.messages().front();
    result.outcome = run.allDone() ? ProgramResult::Outcome::Succeeded : ProgramResult::Outcome::Failed;
    return result;
}

ProgramResult ProgramUserDefaults(link::DeviceLink& link, const QString& password, bool confirmed)
{
    ProgramResult result;
    // A caller that has already asked passes confirmed and skips the box. Otherwise the question
    // comes before connecting, so declining never touches the link.
    if (!confirmed &&
        link.host().message(QString::fromLatin1(program_text::kUserDefaultsTitle), UserDefaultsQuestion(),
                            OperatorHost::Buttons::OkCancel, OperatorHost::Icon::Warning) != OperatorHost::Answer::Ok) {
        result.outcome = ProgramResult::Outcome::Declined;
        return result;
    }
    link.ConnectClick();
    if (!link.connected())
        return result;
    Frame frame(link);
    link.host().showWait(QString(), false);
    // A direct cable needs no logon: the unit trusts its own serial port.
    if (link.kind() != link::LinkKind::Serial && !frame.logon(password)) {
        result.outcome = ProgramResult::Outcome::LogonFailed;
        return result;
    }
    config::ConfigImage none;
    TransferRun run(link, none);
    run.retrieving = false;
    // Stays 0 on a serial link, where the logon was skipped.
    run.session = frame.session;
    run.runStep(Table().userDefaults);
    result.steps = run.results();
    result.message = run.messages().empty() ? QString() : run.messages().front();
    result.outcome = run.allDone() ? ProgramResult::Outcome::Succeeded : ProgramResult::Outcome::Failed;
    return result;
}

}  // namespace tempesta::transfer
