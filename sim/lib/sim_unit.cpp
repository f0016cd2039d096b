#include "sim_unit.h"

#include "common/bytes.h"
#include "common/factory.h"
#include "link/coms.h"
#include "common/logging.h"
#include "common/simple_crypto.h"
#include "sim_board_ftp.h"
#include "sim_boot_loader.h"
#include "sim_channel.h"
#include "sim_memory.h"
#include "sim_recipient_test.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <string>

namespace tempesta::sim {

namespace {

using namespace tempesta::link;

// Statuses the unit answers with.
constexpr int32_t kPayloadError = -2;
constexpr int32_t kPasswordError = -6;
constexpr int32_t kUserPermissionError = -7;
constexpr int32_t kInterfaceCommandError = -8;
constexpr int32_t kNoSessionsLeft = -10;
constexpr int32_t kInterfaceUserError = -11;
constexpr int32_t kProcessingError = -1;
constexpr int32_t kDone = 1;

constexpr uint32_t kFirstSession = 1000;
constexpr uint8_t kBaudCode38400 = 7;
constexpr uint16_t kTimeZones = 17;
// A legacy name the unit does not know.
constexpr uint32_t kUnknownLegacyCommand = 0xFFFFFFFF;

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

// Commands that change the unit and therefore run only inside a session.
bool NeedsSession(uint32_t command)
{
    if (command == cmd::kLogon.value || command == cmd::kLogoff.value || command == cmd::kSetBaud.value)
        return false;
    // The alert controls an operator must reach at once go without a logon.
    if (command == cmd::kAbortAlert.value || command == cmd::kTriggerAlert.value || command == cmd::kReset.value)
        return false;
    // Audio uploads come without a logon.
    if (command == cmd::kAudioUploadStart.value || command == cmd::kAudioUploadBlock.value)
        return false;
    // Previews, queries and the debug page's diagnostics change nothing an
    // operator configured, so they need no logon either.
    for (const CommandId exempt : {cmd::kEnterBootLoader, cmd::kPreviewAlertAudio, cmd::kInitAudioFlash,
                                 cmd::kInitAudioFlashRaw, cmd::kNetworkBoardAudioPlay, cmd::kGpiQuery,
                                 cmd::kBadBlockList, cmd::kReadFlashMap, cmd::kAudioFileInfo,
                                 cmd::kForceClockCorrection, cmd::kForceWeeklyTest, cmd::kNetworkBoardAudioBlock,
                                 cmd::kMemoryDump})
        if (command == exempt.value)
            return false;
    // Recording the port stream starts the unit's recorder, unlike the rest
    // of the boot loader group.
    if (command == cmd::kNetworkBoardStreamRecord.value)
        return true;
    switch ((command >> 16) & 0xFF) {
    case 1: case 2: case 3: case 4: case 6: case 9: case 11: case 13:
        return true;
    default:
        return false;
    }
}

void Merge(Faults& into, const Faults& rule)
{
    into.noReply = into.noReply || rule.noReply;
    into.garbageBefore.insert(into.garbageBefore.end(), rule.garbageBefore.begin(), rule.garbageBefore.end());
    into.garbageAfter.insert(into.garbageAfter.end(), rule.garbageAfter.begin(), rule.garbageAfter.end());
    into.wrongSequenceFirst = into.wrongSequenceFirst || rule.wrongSequenceFirst;
    if (rule.splitBytes) {
        into.splitBytes = true;
        into.splitDelayMs = std::max(into.splitDelayMs, rule.splitDelayMs);
    }
    if (!into.forcedStatus)
        into.forcedStatus = rule.forcedStatus;
    if (!into.dropAfterBytes)
        into.dropAfterBytes = rule.dropAfterBytes;
    if (!into.payloadBytes)
        into.payloadBytes = rule.payloadBytes;
    into.legacyOnly = into.legacyOnly || rule.legacyOnly;
}

QByteArray ToBytes(const std::vector<uint8_t>& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size())); }

struct Outcome {
    int32_t status = kProcessingError;
    std::vector<uint8_t> payload;
    std::function<void()> afterSent;
    bool plainText = false;    // legacy: the payload as it is, then ACK
    bool closeAfter = false;   // the connection closes behind the answer
};

struct Request {
    bool legacy = false;
    bool wellFormed = true;
    bool scrambled = false;
    bool raw = false;          // a boot loader's line that came outside any frame
    uint32_t command = 0;
    uint32_t sequence = 0;
    uint32_t parameter = 0;
    std::vector<uint8_t> payload;
    std::string text;          // legacy
};

}  // namespace

struct SimUnit::Impl final : detail::UnitCore, detail::BootLineSink {
    explicit Impl(SimUnit* owner, Options o)
        : q(owner), opt(std::move(o)), boot(shippedImages()), applicationBaud(opt.serialBaud)
    {
        clockRunning.start();
        clockBase = opt.clockSeconds ? opt.clockSeconds : SecondsSince2000(QDateTime::currentDateTimeUtc());
        if (!opt.applicationInFlash) {
            boot.start(false);
            opt.serialBaud = opt.bootLoaderBaud;
        }
        boardRestartTimer.setSingleShot(true);
        QObject::connect(&boardRestartTimer, &QTimer::timeout, q, [this] {
            boardRestarting = false;
            qCInfo(lcFirmware) << "sim board: restarted";
        });
    }

    ~Impl() override
    {
        // The FTP server before anything else: no upload may reach a unit
        // that is going away.
        boardFtp.reset();
        // Then the lines: their signals must not reach a unit that is going away.
        for (const QPointer<detail::Channel>& c : channels)
            delete c.data();
        delete serial.data();
        delete modem.data();
        delete tcpServer;
        delete audioServer;
    }

    // --- UnitCore -------------------------------------------------------------

    void handleFrame(detail::Channel& channel, const detail::Frame& frame) override;

    int linkRate() const override
    {
        int rate = 0;
        auto consider = [&](const Faults& f) {
            if (!f.onlyCommand && !f.onlyExchange)
                rate = std::max(rate, f.bytesPerSecond);
        };
        consider(faults);
        for (const Faults& f : rules)
            consider(f);
        return rate;
    }

    int unitSerialBaud() const override { return opt.serialBaud; }
    QString dialResult() const override { return dial; }
    int modemGuardMs() const override { return opt.modemGuardMs; }
    int modemDialDelayMs() const override { return opt.modemDialDelayMs; }
    void dialled(const QString& number) override { lastNumber = number; }
    void ignoredAtWrongRate(qint64 bytes) override { wrongRateBytes += bytes; }

    // --- BootLineSink ----------------------------------------------------------

    bool bootLoaderRunning() const override { return boot.running(); }

    void bootLine(detail::Channel& channel, const std::string& line) override
    {
        Request r;
        r.legacy = true;
        r.raw = true;
        r.text = line;
        r.command = boot.commandOf(line, false);
        serve(channel, r);
    }

    void channelClosed(detail::Channel* channel) override
    {
        // A session lives as long as the connection it was opened on: the
        // unit frees it when that TCP connection closes, logged off or not.
        // Firmware that keeps it only forgets which connection it came on.
        if (opt.sessionsOutliveConnection) {
            for (OpenSession& s : sessionsOpen)
                if (s.channel == channel)
                    s.channel = nullptr;
        } else {
            const auto gone = std::remove_if(sessionsOpen.begin(), sessionsOpen.end(),
                                             [&](const OpenSession& s) { return s.channel == channel; });
            sessionsDropped += int(sessionsOpen.end() - gone);
            sessionsOpen.erase(gone, sessionsOpen.end());
        }
        channels.erase(std::remove(channels.begin(), channels.end(), QPointer<detail::Channel>(channel)),
                       channels.end());
        channel->deleteLater();
    }

    // --- The unit -------------------------------------------------------------

    Faults effectiveFaults(uint32_t command, int exchange) const
    {
        Faults out;
        auto apply = [&](const Faults& f) {
            if ((!f.onlyCommand || *f.onlyCommand == command) && (!f.onlyExchange || *f.onlyExchange == exchange))
                Merge(out, f);
        };
        apply(faults);
        for (const Faults& f : rules)
            apply(f);
        return out;
    }

    bool answersPackets() const
    {
        return boot.running() || opt.generation == Generation::Current || opt.olderAnswersPackets;
    }

    uint32_t applicationVersion() const
    {
        if (opt.identity.applicationVersion)
            return opt.identity.applicationVersion;
        return opt.generation == Generation::Current ? 0x00080005 : 0x0006005A;
    }

    uint32_t now() const { return clockBase + uint32_t(clockRunning.elapsed() / 1000); }

    bool linkAllowed(Link link) const
    {
        switch (link) {
        case Link::Tcp: return opt.tcpAllowed;
        case Link::Serial: return opt.serialAllowed;
        case Link::Modem: return opt.modemAllowed;
        }
        return false;
    }

    std::array<uint8_t, 6> mac() const
    {
        if (opt.identity.mac)
            return *opt.identity.mac;
        const auto oui = MakerOui();
        return {oui[0], oui[1], oui[2], 0x12, 0x34, 0x56};
    }

    std::vector<uint8_t> identity() const
    {
        const Identity& id = opt.identity;
        std::vector<uint8_t> b(60, 0);
        std::span<uint8_t> v(b);
        bytes::setBe32(v, 0, id.bootLoaderVersion);
        bytes::setBe32(v, 4, id.dspVersion);
        bytes::setBe32(v, 8, applicationVersion());
        bytes::setBe32(v, 12, id.locationTableVersion);
        bytes::setBe32(v, 16, id.uniqueId);
        bytes::setBe32(v, 20, id.optionsWord);
        b[24] = id.type;
        b[25] = opt.manualMode ? 1 : 0;
        b[26] = id.expansionBoard;
        b[27] = opt.timeZone;
        bytes::setBe32(v, 28, now());
        bytes::setBe32(v, 32, id.networkBoardVersion);
        std::copy(id.networkBoardIp.begin(), id.networkBoardIp.end(), b.begin() + 36);
        const uint32_t port = id.networkBoardTcpPort ? id.networkBoardTcpPort
                              : tcpServer && tcpServer->isListening() ? tcpServer->serverPort()
                                                                      : 59911;
        bytes::setBe32(v, 48, port);
        const auto m = mac();
        std::copy(m.begin(), m.end(), b.begin() + 52);
        bytes::setBe16(v, 58, id.modelCode);
        return b;
    }

    std::vector<uint8_t> shortIdentity() const
    {
        const Identity& id = opt.identity;
        auto word = [](uint32_t version) { return uint16_t(((version >> 16) & 0xFF) << 8 | (version & 0xFF)); };
        std::vector<uint8_t> b(12, 0);
        std::span<uint8_t> v(b);
        bytes::setBe16(v, 0, word(applicationVersion()));
        bytes::setBe16(v, 4, word(id.dspVersion));
        uint16_t flags = 0;
        if (id.type != 0 && id.type != 5)
            flags |= 0x0001;
        if (hasNetworkBoard())
            flags |= 0x8000;
        bytes::setBe16(v, 6, flags);
        bytes::setBe32(v, 8, id.uniqueId);
        return b;
    }

    bool hasNetworkBoard() const { return opt.identity.expansionBoard == 2 || opt.identity.expansionBoard == 3; }

    bool sessionOpen(uint32_t number) const
    {
        return std::any_of(sessionsOpen.begin(), sessionsOpen.end(),
                           [&](const OpenSession& s) { return s.number == number; });
    }

    int32_t logon(const Request& r, const detail::Channel& channel)
    {
        if (!linkAllowed(channel.link()))
            return kInterfaceUserError;
        // The block is always scrambled on the way; a plain one reads as noise.
        if (!r.scrambled || r.payload.size() < kPasswordBlockSize)
            return r.scrambled ? kPayloadError : kPasswordError;
        const uint8_t row = r.payload[0];
        if (row >= factory::kPasswordPlacement.size())
            return kPasswordError;
        std::string given;
        for (size_t i = 0; i < kPasswordMaxPlaced; ++i) {
            const uint8_t c = r.payload[factory::kPasswordPlacement[row][i] % kPasswordBlockSize];
            if (c == 0)
                break;
            given.push_back(char(c));
        }
        const bool known = std::any_of(opt.passwords.begin(), opt.passwords.end(), [&](const std::string& p) {
            return p.size() >= kPasswordMinLength && p.substr(0, kPasswordMaxPlaced) == given;
        });
        if (!known)
            return kPasswordError;
        if (int(sessionsOpen.size()) >= opt.maxSessions)
            return kNoSessionsLeft;
        const uint32_t session = nextSession++;
        sessionsOpen.push_back({session, &channel});
        return int32_t(session);
    }

    Outcome execute(const Request& r, const detail::Channel& channel)
    {
        const Link link = channel.link();
        Outcome o;
        const uint32_t c = r.command;
        if (std::find(opt.refusedCommands.begin(), opt.refusedCommands.end(), std::make_pair(link, c)) !=
            opt.refusedCommands.end()) {
            o.status = kInterfaceCommandError;
            return o;
        }
        if (boot.running())
            return bootAnswer(r, link);
        // --- configuration store: commands the tool sends without a logon ---
        // The IP address and the flash store go out from the IP settings button
        // with parameter 0; the user accounts reset on a direct serial line too.
        const bool sessionFree = c == cmd::kNetSetIpAddress.value || c == cmd::kNetStoreFiles.value ||
                                 (c == cmd::kUserAccountDefaults.value && link == Link::Serial) ||
                                 (c == cmd::kCommitConfig.value && AlertControls::isInitConfirmation(r.payload));
        // --- end configuration store ---
        if (!r.legacy && opt.requireSession && NeedsSession(c) && !sessionFree &&
            !sessionOpen(r.parameter)) {
            o.status = kUserPermissionError;
            return o;
        }
        const std::span<const uint8_t> p(r.payload);
        o.status = kDone;
        // A canned answer set up for a query still comes first.
        if (!sectionBytes.contains(c)) {
            if (auto answer = controls.handle(c, p, opt, alerts)) {
                o.status = answer->status;
                o.payload = std::move(answer->payload);
                // The count is the controls'; handing over to the boot loader
                // is the unit's, once the answer is out. A TCP connection
                // does not outlive the application.
                if (c == cmd::kEnterBootLoader.value && o.status == kDone && opt.enterBootLoaderOnRequest) {
                    o.afterSent = [this] { enterBootLoader(); };
                    o.closeAfter = link == Link::Tcp;
                }
                return o;
            }
        }
        if ((c >> 16) == 0) {
            o.status = c == cmd::kProbe.value ? 0 : kDone;
        } else if (c == cmd::kLogon.value) {
            o.status = logon(r, channel);
        } else if (c == cmd::kLogoff.value) {
            const uint32_t session = p.size() >= 4 ? bytes::be32(p, 0) : r.parameter;
            const auto it = std::find_if(sessionsOpen.begin(), sessionsOpen.end(),
                                         [&](const OpenSession& s) { return s.number == session; });
            if (it == sessionsOpen.end()) {
                o.status = kPayloadError;
            } else {
                sessionsOpen.erase(it);
                o.status = 0;
            }
        } else if (c == cmd::kSetBaud.value) {
            // The answer still goes out at the old rate; the switch follows it.
            if (p.empty() || p[0] != kBaudCode38400)
                o.status = kPayloadError;
            else
                o.afterSent = [this] { opt.serialBaud = 38400; };
        } else if (c == cmd::kSetClock.value) {
            if (p.size() < 8 || bytes::be16(p, 4) >= kTimeZones) {
                o.status = kPayloadError;
            } else {
                setClock(bytes::be32(p, 0));
                opt.timeZone = uint8_t(bytes::be16(p, 4));
            }
        } else if (c == cmd::kSetMode.value) {
            if (p.size() < 4 || p[0] || p[1] || p[2] || p[3] > 1)
                o.status = kPayloadError;
            else
                opt.manualMode = p[3] == 1;
        } else if (c == cmd::kEnableEanTestMessage.value) {
            if (p.empty() || p[0] != EanEnableValue())
                o.status = kPayloadError;
            else
                eanArmed = true;
        } else if (c == cmd::kQueryIdentity.value) {
            if (opt.generation == Generation::Current) {
                o.payload = identity();
            } else {
                // Older firmware answers this query with its DSP version alone.
                o.payload.resize(4);
                bytes::setBe32(std::span<uint8_t>(o.payload), 0, opt.identity.dspVersion);
            }
        } else if (c == cmd::kQueryVersionSystem.value) {
            o.payload = shortIdentity();
        } else if (c == cmd::kNetQueryVersion.value || c == cmd::kNetQueryIdentity.value) {
            if (!hasNetworkBoard()) {
                o.status = kProcessingError;
            } else if (c == cmd::kNetQueryVersion.value) {
                o.payload.resize(4);
                bytes::setBe32(std::span<uint8_t>(o.payload), 0, opt.identity.networkBoardVersion);
            } else {
                const auto m = mac();
                o.payload.assign(m.begin(), m.end());
            }
        } else if (c == cmd::kQueryLogSize.value) {
            o.payload = opt.generation == Generation::Current ? eventLog.SizeReply(p) : eventLog.RecordCountReply();
        } else if (c == cmd::kQueryLogRecords.value) {
            const auto record = p.size() >= 2 ? eventLog.RecordReply(bytes::be16(p, 0)) : std::nullopt;
            if (!record) {
                o.status = kProcessingError;
            } else if (opt.frameLogRecords && !r.legacy) {
                o.payload.push_back(legacy::kSoh);
                o.payload.insert(o.payload.end(), record->begin(), record->end());
                o.payload.push_back(legacy::kAck);
            } else {
                o.payload = *record;
            }
        } else if (c == cmd::kQueryEvt.value && opt.generation == Generation::Current) {
            const auto entry = p.size() >= 2 ? eventLog.EntryReply(bytes::be16(p, 0)) : std::nullopt;
            if (entry)
                o.payload = *entry;
            else
                o.status = kProcessingError;
        } else if (c == cmd::kEraseLog.value) {
            eventLog.erase();
        } else if (c == cmd::kEncode.value) {
            // The header text ends at its 0x00; what follows is padding.
            const auto end = std::find(p.begin(), p.end(), uint8_t(0));
            if (end == p.end() || end == p.begin()) {
                o.status = kPayloadError;
            } else {
                alerts.lastEncoded.assign(p.begin(), end);
                ++alerts.encodes;
            }
        } else if (c == cmd::kAbortAlert.value) {
            ++alerts.aborts;
        } else if (c == cmd::kTriggerAlert.value) {
            if (p.size() < 4 || bytes::be32(p, 0) != 4)
                o.status = kPayloadError;
            else
                ++alerts.triggers;
        } else if (c == cmd::kReset.value) {
            ++alerts.resets;
        } else if (c == cmd::kAudioUploadStart.value) {
            if (p.size() < 4 || p[3] < 1 || p[3] > 4) {
                o.status = kPayloadError;
            } else {
                alerts.uploadSection = p[3];
                alerts.audio[p[3]].clear();
            }
        } else if (c == cmd::kAudioUploadBlock.value) {
            if (p.size() < 4) {
                o.status = kPayloadError;
            } else if (p[3] == 1) {
                ++alerts.uploadEnds;
                alerts.uploadSection = 0;
            } else if (alerts.uploadSection == 0 || p.size() < 8) {
                o.status = kProcessingError;
            } else {
                // Blocks land at their offsets; a block sent twice lands twice
                // in the same place.
                const size_t offset = bytes::be32(p, 4);
                auto& section = alerts.audio[alerts.uploadSection];
                if (section.size() < offset + p.size() - 8)
                    section.resize(offset + p.size() - 8, 0);
                std::copy(p.begin() + 8, p.end(), section.begin() + ptrdiff_t(offset));
                ++alerts.uploadBlocks;
            }
        } else if (c == cmd::kAudioSwitch.value) {
            alerts.audioSwitch = p.empty() ? -1 : int(p[0]);
        } else if (c == cmd::kMemoryDump.value) {
            DumpAnswer read = ApplicationDump(boot.flash(), p);
            o.status = read.status;
            o.payload = std::move(read.bytes);
        } else if (c == cmd::kNetworkBoardMemoryDump.value) {
            DumpAnswer read = hasNetworkBoard() ? BoardDump(boardMemory, p) : DumpAnswer{kProcessingError, {}};
            o.status = read.status;
            o.payload = std::move(read.bytes);
        } else if (const auto tested = HandleRecipientTest(c, p, recipientTests)) {
            o.status = *tested;
        } else if (auto it = sectionBytes.find(c); it != sectionBytes.end()) {
            o.payload = it->second;
        // --- configuration store ---
        } else if (const uint8_t g = uint8_t(c >> 16); (g == 13 || g == 14) && !hasNetworkBoard() &&
                                                       isConfigCommand(r)) {
            o.status = kProcessingError;
        } else if (auto stored = configStore.handle(storeRequest(r), opt.generation == Generation::Older)) {
            o.status = stored->status;
            o.payload = std::move(stored->payload);
        // --- end configuration store ---
        } else {
            const uint8_t group = uint8_t(c >> 16);
            // A query must have something to report; any other known command
            // is carried out with nothing to report.
            if (group == 5 || group == 14 || !FindCommand(CommandId(c)))
                o.status = kProcessingError;
            // The boot loader's own commands mean nothing to the application.
            if (c >= cmd::kBootControl.value && c <= cmd::kBootProgram.value)
                o.status = kInterfaceCommandError;
        }
        return o;
    }

    // --- boot loader ---
    ImageVersions shippedImages() const
    {
        const Identity& id = opt.identity;
        ImageVersions v{id.bootLoaderVersion, id.dspVersion, applicationVersion(), id.locationTableVersion};
        if (!opt.applicationInFlash)
            v.application.reset();
        return v;
    }

    Outcome bootAnswer(const Request& r, Link link)
    {
        BootLoader::Answer a =
            r.legacy ? boot.text(r.text, !r.raw, opt, link) : boot.packet(r.command, r.payload, opt, link);
        Outcome o;
        o.status = a.status;
        o.payload = std::move(a.payload);
        o.plainText = a.plainText;
        switch (a.after) {
        case BootLoader::After::Nothing: break;
        case BootLoader::After::Restart: o.afterSent = [this] { restart(); }; break;
        case BootLoader::After::FastSerial: o.afterSent = [this] { opt.serialBaud = 38400; }; break;
        }
        return o;
    }

    void enterBootLoader()
    {
        boot.start(true);
        // The application that kept the sessions is gone.
        sessionsOpen.clear();
        opt.serialBaud = opt.bootLoaderBaud;
    }

    void restart()
    {
        boot.countRestart();
        sessionsOpen.clear();
        const ImageVersions v = boot.versionsInFlash();
        Identity& id = opt.identity;
        id.bootLoaderVersion = v.bootLoader.value_or(0);
        id.dspVersion = v.dsp.value_or(0);
        id.applicationVersion = v.application.value_or(0);
        id.locationTableVersion = v.locationTable.value_or(0);
        // Without an application to start the boot loader runs again.
        if (v.application) {
            boot.stop();
            opt.serialBaud = applicationBaud;
        } else {
            boot.start(false);
            opt.serialBaud = opt.bootLoaderBaud;
        }
        qCInfo(lcFirmware) << "sim: restarted" << (v.application ? "into the application" : "into the boot loader");
        // The network side restarts too.
        dropTcpConnections();
    }
    // --- end boot loader ---

    void dropTcpConnections()
    {
        // A copy: a closing connection leaves the list.
        const std::vector<QPointer<detail::Channel>> open = channels;
        for (const QPointer<detail::Channel>& c : open) {
            if (!c)
                continue;
            std::vector<detail::OutPiece> pieces(1);
            pieces.front().drop = true;
            c->enqueue(std::move(pieces));
        }
    }

    // --- network board FTP ---
    void boardUploaded(const QString& name, const QByteArray& bytes)
    {
        const size_t index = boardUploads.size();
        boardUploads.push_back({name, bytes, BoardImageVersion(name, bytes), false});
        const BoardUpload& upload = boardUploads.back();
        if (!upload.version) {
            // The board leaves what it cannot use where it landed.
            qCWarning(lcFirmware).noquote()
                << QStringLiteral("sim board: ignored the upload \"%1\" (%2 bytes): not an image the board can use")
                       .arg(name)
                       .arg(bytes.size());
            return;
        }
        qCInfo(lcFirmware) << "sim board: installing" << name << "version" << Qt::hex << *upload.version << "in"
                           << Qt::dec << opt.boardInstallMs << "ms";
        QTimer::singleShot(std::max(0, opt.boardInstallMs), Qt::PreciseTimer, q,
                           [this, index] { installBoard(index); });
    }

    void installBoard(size_t index)
    {
        BoardUpload& upload = boardUploads[index];
        opt.identity.networkBoardVersion = *upload.version;
        upload.installed = true;
        ++boardInstalls;
        qCInfo(lcFirmware) << "sim board: installed version" << Qt::hex << *upload.version << "and restarting";
        // The board's restart takes the unit's network side with it: what is
        // open closes, and for a while whatever comes in is dropped.
        boardRestarting = true;
        boardRestartTimer.start(std::max(0, opt.boardRestartMs));
        dropTcpConnections();
        emit q->boardInstalled(*upload.version);
    }
    // --- end network board FTP ---

    // --- configuration store ---
    static StoreRequest storeRequest(const Request& r)
    {
        return StoreRequest{r.command, r.parameter, r.scrambled, r.legacy, std::span<const uint8_t>(r.payload)};
    }

    // A network board command that the store would answer, were the board there.
    bool isConfigCommand(const Request& r) const
    {
        ConfigStore probe;
        return probe.handle(storeRequest(r), opt.generation == Generation::Older).has_value();
    }
    // --- end configuration store ---

    void setClock(uint32_t seconds)
    {
        clockBase = seconds;
        clockRunning.restart();
    }

    std::vector<detail::OutPiece> answerPieces(const Faults& fx, const Request& r, const Outcome& o) const;
    void serve(detail::Channel& channel, const Request& r);

    SimUnit* q;
    Options opt;
    BootLoader boot;
    int applicationBaud;   // the rate COM1 comes back at after a restart
    Faults faults;
    std::vector<Faults> rules;
    std::map<uint32_t, std::vector<uint8_t>> sectionBytes;
    EventLogModel eventLog;
    AlertState alerts;
    RecipientTestState recipientTests;
    BoardMemory boardMemory;
    AlertControls controls;
    ConfigStore configStore;
    QString autoSavePath;
    std::vector<ReceivedRequest> log;
    struct OpenSession {
        uint32_t number;
        const detail::Channel* channel;   // where it was opened; only compared, never followed
    };
    std::vector<OpenSession> sessionsOpen;
    int sessionsDropped = 0;
    uint32_t nextSession = kFirstSession;
    uint32_t clockBase = 0;
    QElapsedTimer clockRunning;
    bool eanArmed = false;
    int exchanges = 0;
    qint64 wrongRateBytes = 0;
    qint64 audioBytes = 0;
    QString dial = QStringLiteral("CONNECT 57600");
    QString lastNumber;
    QTcpServer* tcpServer = nullptr;
    QTcpServer* audioServer = nullptr;
    std::vector<QPointer<detail::Channel>> channels;
    QPointer<detail::SerialChannel> serial;
    QPointer<detail::ModemChannel> modem;
    // --- network board FTP ---
    std::unique_ptr<BoardFtpServer> boardFtp;
    std::vector<BoardUpload> boardUploads;
    int boardInstalls = 0;
    bool boardRestarting = false;
    QTimer boardRestartTimer;
    // --- end network board FTP ---
};

std::vector<detail::OutPiece> SimUnit::Impl::answerPieces(const Faults& fx, const Request& r,
                                                          const Outcome& o) const
{
    QByteArray all = ToBytes(fx.garbageBefore);
    if (r.legacy && o.plainText && o.status >= 0) {
        all += ToBytes(o.payload);
        all += char(legacy::kAck);
    } else if (r.legacy) {
        all += ToBytes(detail::legacyAnswer(o.status, o.payload));
    } else {
        if (fx.wrongSequenceFirst) {
            const uint32_t low = r.sequence & packet::kSequenceMask;
            const uint32_t other = (low % packet::kSequenceMask + 1) | (r.sequence & ~packet::kSequenceMask);
            all += ToBytes(BuildReplyPacket(other, o.status, o.payload));
        }
        all += ToBytes(BuildReplyPacket(r.sequence, o.status, o.payload));
    }
    const qsizetype answerEnd = all.size();
    all += ToBytes(fx.garbageAfter);

    qsizetype limit = all.size();
    const bool drop = fx.dropAfterBytes.has_value();
    if (drop)
        limit = qsizetype(std::clamp<qint64>(*fx.dropAfterBytes, 0, all.size()));

    std::vector<detail::OutPiece> pieces;
    auto add = [&](qsizetype from, qsizetype to, int delayMs) {
        if (to <= from)
            return;
        detail::OutPiece piece;
        piece.data = all.mid(from, to - from);
        piece.delayMs = delayMs;
        if (to == answerEnd)
            piece.after = o.afterSent;
        pieces.push_back(std::move(piece));
    };
    if (fx.splitBytes) {
        for (qsizetype i = 0; i < limit; ++i)
            add(i, i + 1, i == 0 ? -1 : std::max(0, fx.splitDelayMs));
    } else {
        add(0, std::min(answerEnd, limit), -1);
        add(answerEnd, limit, -1);
    }
    if (drop || o.closeAfter) {
        detail::OutPiece piece;
        piece.drop = true;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

void SimUnit::Impl::handleFrame(detail::Channel& channel, const detail::Frame& frame)
{
    if (!channel.carriesUnit())
        return;
    // A request that reached the serial line at a rate the unit is no longer
    // running at was noise to it.
    if (channel.link() == Link::Serial && channel.lastInputRate() != opt.serialBaud)
        return;

    Request r;
    r.legacy = frame.legacy;
    if (frame.legacy && boot.running()) {
        // The boot loader reads its texts itself.
        r.text = frame.text;
        r.command = boot.commandOf(frame.text, true);
    } else if (frame.legacy) {
        const detail::LegacyRequest lr = detail::parseLegacyText(frame.text);
        r.command = lr.known ? lr.command : kUnknownLegacyCommand;
        r.wellFormed = lr.known && lr.wellFormed;
        r.payload = lr.payload;
        r.text = frame.text;
    } else {
        const RequestPacket packet(frame.packet);
        r.command = packet.Id().value;
        r.sequence = packet.SequenceValue();
        r.parameter = packet.Parameter();
        r.scrambled = packet.IsScrambled();
        r.payload = packet.Payload();
    }
    serve(channel, r);
}

void SimUnit::Impl::serve(detail::Channel& channel, const Request& r)
{
    const int exchange = ++exchanges;
    const Faults fx = effectiveFaults(r.command, exchange);
    ReceivedRequest entry{exchange, channel.link(), r.legacy, r.command, r.parameter, r.payload, std::nullopt, 0,
                          r.text};

    const bool ignored = fx.noReply || (!r.legacy && (fx.legacyOnly || !answersPackets()));
    if (!ignored) {
        Outcome o;
        if (fx.forcedStatus)
            o.status = *fx.forcedStatus;
        else if (!r.wellFormed)
            o.status = kPayloadError;
        else
            o = execute(r, channel);
        if (fx.payloadBytes && o.payload.size() > *fx.payloadBytes)
            o.payload.resize(*fx.payloadBytes);
        entry.status = o.status;
        entry.replyBytes = o.payload.size();
        channel.enqueue(answerPieces(fx, r, o));
    }
    log.push_back(std::move(entry));
    emit q->requestHandled(quint32(r.command), exchange);
}

// ---------------------------------------------------------------------------
// SimUnit

SimUnit::SimUnit(Options options, QObject* parent) : QObject(parent), d(std::make_unique<Impl>(this, std::move(options)))
{
    if (d->opt.boardFtp)
        startBoardFtp();
}

SimUnit::~SimUnit() = default;

bool SimUnit::listenTcp(const QHostAddress& address, quint16 port)
{
    if (d->tcpServer)
        return d->tcpServer->isListening();
    auto* server = new QTcpServer(this);
    if (!server->listen(address, port)) {
        delete server;
        return false;
    }
    d->tcpServer = server;
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            // A restarting network board takes no connection.
            if (d->boardRestarting) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            d->channels.push_back(new detail::TcpChannel(*d, socket, this));
        }
    });

    // The audio port sits beside the command port when it is free.
    auto* audio = new QTcpServer(this);
    const quint16 beside = server->serverPort() < 65535 ? quint16(server->serverPort() + 1) : 0;
    if ((beside && audio->listen(address, beside)) || audio->listen(address, 0)) {
        d->audioServer = audio;
        connect(audio, &QTcpServer::newConnection, this, [this, audio] {
            while (QTcpSocket* socket = audio->nextPendingConnection()) {
                socket->setParent(audio);
                const int stream = d->controls.streamOpened();
                connect(socket, &QTcpSocket::readyRead, audio, [this, socket, stream] {
                    const QByteArray bytes = socket->readAll();
                    d->audioBytes += bytes.size();
                    d->controls.streamReceived(stream, bytes);
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    } else {
        delete audio;
    }
    syncAudioPortIntoSettings();
    return true;
}

quint16 SimUnit::tcpPort() const { return d->tcpServer ? d->tcpServer->serverPort() : 0; }
quint16 SimUnit::audioPort() const { return d->audioServer ? d->audioServer->serverPort() : 0; }
qint64 SimUnit::audioBytesReceived() const { return d->audioBytes; }

QString SimUnit::openSerialPty()
{
    if (d->serial)
        return d->serial->slavePath();
    auto* channel = new detail::BootSerialChannel(*d, *d, this);
    const QString path = channel->open(d->opt.serialBaud);
    if (path.isEmpty()) {
        delete channel;
        return {};
    }
    d->serial = channel;
    return path;
}

QString SimUnit::openModemPty()
{
    if (d->modem)
        return d->modem->slavePath();
    auto* channel = new detail::ModemChannel(*d, this);
    const QString path = channel->open(57600);
    if (path.isEmpty()) {
        delete channel;
        return {};
    }
    d->modem = channel;
    return path;
}

QString SimUnit::serialPtyPath() const { return d->serial ? d->serial->slavePath() : QString(); }
QString SimUnit::modemPtyPath() const { return d->modem ? d->modem->slavePath() : QString(); }

Faults& SimUnit::faults() { return d->faults; }
std::vector<Faults>& SimUnit::faultRules() { return d->rules; }
Options& SimUnit::options() { return d->opt; }

bool SimUnit::manualMode() const { return d->opt.manualMode; }
bool SimUnit::eanTestArmed() const { return d->eanArmed; }
void SimUnit::setEanTestArmed(bool armed) { d->eanArmed = armed; }
uint32_t SimUnit::clockSeconds() const { return d->now(); }
void SimUnit::setClockSeconds(uint32_t seconds) { d->setClock(seconds); }
int SimUnit::openSessions() const { return int(d->sessionsOpen.size()); }
int SimUnit::sessionsDroppedWithConnection() const { return d->sessionsDropped; }
void SimUnit::endAllSessions() { d->sessionsOpen.clear(); }
int SimUnit::requestsReceived() const { return d->exchanges; }
int SimUnit::serialBaud() const { return d->opt.serialBaud; }
qint64 SimUnit::bytesIgnoredAtWrongRate() const { return d->wrongRateBytes; }
const std::vector<ReceivedRequest>& SimUnit::requestLog() const { return d->log; }
void SimUnit::clearRequestLog() { d->log.clear(); }
std::map<uint32_t, std::vector<uint8_t>>& SimUnit::sections() { return d->sectionBytes; }
EventLogModel& SimUnit::eventLog() { return d->eventLog; }
AlertState& SimUnit::alertState() { return d->alerts; }
RecipientTestState& SimUnit::recipientTests() { return d->recipientTests; }
AlertControlState& SimUnit::alertControls() { return d->controls.state(); }
BootLoader& SimUnit::bootLoader() { return d->boot; }
BoardMemory& SimUnit::boardMemory() { return d->boardMemory; }
void SimUnit::restart() { d->restart(); }

// --- network board FTP -------------------------------------------------------
bool SimUnit::startBoardFtp(QString* error)
{
    if (d->boardFtp && d->boardFtp->running())
        return true;
    if (!d->hasNetworkBoard()) {
        if (error)
            *error = QStringLiteral("the unit has no network board");
        return false;
    }
    d->boardFtp = std::make_unique<BoardFtpServer>();
    connect(d->boardFtp.get(), &BoardFtpServer::fileReceived, this,
            [this](const QString& name, const QByteArray& bytes) { d->boardUploaded(name, bytes); });
    if (!d->boardFtp->start(error)) {
        d->boardFtp.reset();
        return false;
    }
    return true;
}

quint16 SimUnit::boardFtpPort() const { return d->boardFtp ? d->boardFtp->port() : 0; }
qint64 SimUnit::boardFtpProcessId() const { return d->boardFtp ? d->boardFtp->processId() : 0; }
QString SimUnit::boardFtpRoot() const { return d->boardFtp ? d->boardFtp->rootPath() : QString(); }
const std::vector<BoardUpload>& SimUnit::boardUploads() const { return d->boardUploads; }
int SimUnit::boardInstalls() const { return d->boardInstalls; }
bool SimUnit::boardRestarting() const { return d->boardRestarting; }
// --- end network board FTP ---------------------------------------------------

// --- configuration store -----------------------------------------------------
ConfigStore& SimUnit::configStore() { return d->configStore; }

// The board's communications settings name the audio port it listens on, so
// a tool that read the configuration streams to the right place.
void SimUnit::syncAudioPortIntoSettings()
{
    constexpr uint32_t kCommunicationsQuery = 0x000E0009;
    constexpr size_t kAudioPortOffset = 12;
    auto it = d->configStore.board().find(kCommunicationsQuery);
    if (!d->audioServer || it == d->configStore.board().end() || it->second.size() < kAudioPortOffset + 4)
        return;
    bytes::setBe32(std::span<uint8_t>(it->second), kAudioPortOffset, d->audioServer->serverPort());
}

bool SimUnit::loadDefaultConfiguration(QString* error)
{
    const bool ok = d->configStore.loadDefaults(d->opt.generation == Generation::Older, error);
    syncAudioPortIntoSettings();
    return ok;
}

bool SimUnit::saveState(const QString& path, QString* error) const
{
    return d->configStore.save(path, d->opt.generation == Generation::Older, error);
}

bool SimUnit::loadState(const QString& path, QString* error)
{
    const bool ok = d->configStore.load(path, d->opt.generation == Generation::Older, error);
    syncAudioPortIntoSettings();
    return ok;
}

void SimUnit::setAutoSaveState(const QString& path)
{
    d->autoSavePath = path;
    if (path.isEmpty()) {
        d->configStore.setChangeHandler({});
        return;
    }
    d->configStore.setChangeHandler([this] {
        QString why;
        if (!saveState(d->autoSavePath, &why))
            qWarning("tempesta-sim: cannot write %s: %s", qPrintable(d->autoSavePath), qPrintable(why));
    });
}
// --- end configuration store -------------------------------------------------

void SimUnit::setDialResult(const QString& result) { d->dial = result; }
bool SimUnit::modemCallActive() const { return d->modem && d->modem->callActive(); }
QString SimUnit::lastDialledNumber() const { return d->lastNumber; }

void SimUnit::sendLocalTerminalText(const QByteArray& text, bool withMarker)
{
    QByteArray bytes;
    if (withMarker) {
        bytes.append(char(legacy::kSoh));
        bytes.append("EAS LTERM ON");
        bytes.append(char(legacy::kEot));
    }
    bytes.append(text);
    for (detail::Channel* channel : {static_cast<detail::Channel*>(d->serial.data()),
                                     static_cast<detail::Channel*>(d->modem.data())})
        if (channel && channel->carriesUnit())
            channel->sendPlain(channel->asDelivered(bytes));
}

}  // namespace tempesta::sim
