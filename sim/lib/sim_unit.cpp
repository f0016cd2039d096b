#include "sim_unit.h"

#include "sim_alerts.h"
#include "sim_audio.h"
#include "sim_board_ftp.h"
#include "sim_boot_bridge.h"
#include "sim_boot_loader.h"
#include "sim_channel.h"
#include "sim_dispatch.h"
#include "sim_identity.h"
#include "sim_memory.h"
#include "sim_recipient_test.h"
#include "sim_sessions.h"

#include "common/bytes.h"
#include "link/coms.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <string>

namespace tempesta::sim {

namespace {

using namespace tempesta::link;
using detail::Outcome;
using detail::Request;
namespace status = detail::status;

// A legacy name the unit does not know.
constexpr uint32_t kUnknownLegacyCommand = 0xFFFFFFFF;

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

QByteArray ToBytes(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

}  // namespace

struct SimUnit::Impl final : detail::UnitCore, detail::BootLineSink {
    explicit Impl(SimUnit* owner, Options o)
        : q(owner), opt(std::move(o)), sessions(opt),
          identity(opt,
                   [this] { return tcpServer && tcpServer->isListening() ? tcpServer->serverPort() : quint16(0); }),
          eventLogCommands(eventLog, opt), alertCommands(alerts), audioCommands(alerts), controls(opt, alerts),
          bridge(opt, sessions, controls.state(), [this] { dropTcpConnections(); }),
          memory(bridge.bootLoader().flash(), boardMemory, opt), recipientTestCommands(recipientTests),
          configStoreCommands(configStore, opt), board(opt, [this] { dropTcpConnections(); })
    {
        for (detail::Feature* feature : std::initializer_list<detail::Feature*>{
                 &controls, &bridge, &sessions, &identity, &eventLogCommands, &alertCommands, &audioCommands, &memory,
                 &recipientTestCommands, &configStoreCommands})
            feature->addRows(table);
        QObject::connect(&board, &BoardFirmware::installed, q,
                         [this](quint32 version) { emit q->boardInstalled(version); });
    }

    ~Impl() override
    {
        // The FTP server before anything else: no upload may reach a unit
        // that is going away.
        board.stopServer();
        // Then the lines: their signals must not reach a unit that is going away.
        for (const QPointer<detail::Channel>& c : channels)
            delete c.data();
        delete serial.data();
        delete modem.data();
        delete tcpServer;
        delete audioServer;
    }

    // UnitCore

    void handleFrame(detail::Channel& channel, const detail::Frame& frame) override;

    int linkRate() const override
    {
        int rate = 0;
        // Only faults without a command or exchange condition count, since the line speed applies
        // to the whole link and not to one request. The largest rate wins: 480 and 960 give 960,
        // and 0 comes back when none is set.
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

    // BootLineSink

    bool bootLoaderRunning() const override { return bridge.running(); }

    void bootLine(detail::Channel& channel, const std::string& line) override
    {
        Request r;
        r.legacy = true;
        r.raw = true;
        r.text = line;
        r.command = bridge.bootLoader().commandOf(line, false);
        serve(channel, r);
    }

    void channelClosed(detail::Channel* channel) override
    {
        sessions.channelClosed(channel);
        channels.erase(std::remove(channels.begin(), channels.end(), QPointer<detail::Channel>(channel)),
                       channels.end());
        channel->deleteLater();
    }

    // The unit

    Faults effectiveFaults(uint32_t command, int exchange) const
    {
        Faults out;
        auto apply = [&](const Faults& f) {
            // A condition that is not set matches everything, and both must hold. A rule with only
            // onlyExchange = 3 hits the third request whatever its command.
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
        return bridge.running() || opt.generation == Generation::Current || opt.olderAnswersPackets;
    }

    bool needsSession(const detail::Call& call, const std::vector<const detail::Row*>& rows) const
    {
        bool needed = detail::GroupNeedsSession(call.command());
        bool free = false;
        for (const detail::Row* row : rows) {
            if (row->session == detail::Session::Needed)
                needed = true;
            if (row->session == detail::Session::NotNeeded || (row->freeWhen && row->freeWhen(call)))
                free = true;
        }
        return needed && !free;
    }

    Outcome execute(const Request& r, const detail::Channel& channel)
    {
        const Link link = channel.link();
        const uint32_t c = r.command;
        if (std::find(opt.refusedCommands.begin(), opt.refusedCommands.end(), std::make_pair(link, c)) !=
            opt.refusedCommands.end())
            return detail::Answer(status::kInterfaceCommandError);
        if (bridge.running())
            return bridge.answer(r, link);
        const detail::Call call{r, channel, link};
        const std::vector<const detail::Row*> rows = table.rowsFor(c);
        // Legacy frames carry no session.
        if (!r.legacy && opt.requireSession && needsSession(call, rows) && !sessions.isOpen(r.parameter))
            return detail::Answer(status::kUserPermissionError);
        const auto canned = sectionBytes.find(c);
        const bool hasCanned = canned != sectionBytes.end();
        for (const detail::Row* row : rows) {
            if (row->yieldsToCanned && hasCanned)
                continue;
            if (auto o = row->handle(call))
                return std::move(*o);
        }
        if (hasCanned)
            return detail::Answer(status::kDone, canned->second);
        // A query must have something to report; any other known command is
        // carried out with nothing to report.
        const uint8_t group = detail::GroupOf(c);
        if (group == 5 || group == 14 || !FindCommand(CommandId(c)))
            return detail::Answer(status::kProcessingError);
        return detail::Answer(status::kDone);
    }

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

    std::vector<detail::OutPiece> answerPieces(const Faults& fx, const Request& r, const Outcome& o) const;
    void serve(detail::Channel& channel, const Request& r);

    SimUnit* q;
    Options opt;
    Faults faults;
    std::vector<Faults> rules;
    std::map<uint32_t, std::vector<uint8_t>> sectionBytes;
    EventLogModel eventLog;
    AlertState alerts;
    RecipientTestState recipientTests;
    BoardMemory boardMemory;
    ConfigStore configStore;
    QString autoSavePath;
    std::vector<ReceivedRequest> log;
    // Counts every request taken up, answered or not, across all links, and supplies the number
    // that onlyExchange compares with, starting at 1. Clearing the request log does not reset it.
    int exchanges = 0;
    qint64 wrongRateBytes = 0;
    qint64 audioBytes = 0;
    QString dial = QStringLiteral("CONNECT 57600");
    QString lastNumber;
    QTcpServer* tcpServer = nullptr;
    QTcpServer* audioServer = nullptr;
    // The accepted TCP connections only; the serial and the modem line have one pointer each
    // below.
    std::vector<QPointer<detail::Channel>> channels;
    QPointer<detail::SerialChannel> serial;
    QPointer<detail::ModemChannel> modem;

    // The features, each with its rows in the table.
    detail::Sessions sessions;
    detail::IdentityClock identity;
    detail::EventLogCommands eventLogCommands;
    detail::AlertCommands alertCommands;
    detail::AudioCommands audioCommands;
    AlertControls controls;
    detail::BootLoaderBridge bridge;
    detail::MemoryCommands memory;
    detail::RecipientTestCommands recipientTestCommands;
    detail::ConfigStoreCommands configStoreCommands;
    BoardFirmware board;
    detail::HandlerTable table;
};

std::vector<detail::OutPiece> SimUnit::Impl::answerPieces(const Faults& fx, const Request& r, const Outcome& o) const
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
    if (frame.legacy && bridge.running()) {
        // The boot loader reads its texts itself.
        r.text = frame.text;
        r.command = bridge.bootLoader().commandOf(frame.text, true);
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
    ReceivedRequest entry{exchange,  channel.link(), r.legacy, r.command, r.parameter,
                          r.payload, std::nullopt,   0,        r.text};

    const bool ignored = fx.noReply || (!r.legacy && (fx.legacyOnly || !answersPackets()));
    if (!ignored) {
        Outcome o;
        if (fx.forcedStatus)
            o.status = *fx.forcedStatus;
        else if (!r.wellFormed)
            o.status = status::kPayloadError;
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

SimUnit::SimUnit(Options options, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>(this, std::move(options)))
{
    if (d->opt.boardFtp)
        startBoardFtp();
}

// Defined here because the unique_ptr needs the complete Impl to delete it.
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
            if (d->board.restarting()) {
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
    // The modem's port always opens at 57600, independent of the serial baud option that the
    // set-baud command changes.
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
// Changes made here count from the next request on, except the starting clock, which is read only
// at construction.
Options& SimUnit::options() { return d->opt; }

bool SimUnit::manualMode() const { return d->opt.manualMode; }
bool SimUnit::eanTestArmed() const { return d->identity.eanArmed(); }
void SimUnit::setEanTestArmed(bool armed) { d->identity.setEanArmed(armed); }
uint32_t SimUnit::clockSeconds() const { return d->identity.now(); }
void SimUnit::setClockSeconds(uint32_t seconds) { d->identity.setClock(seconds); }
int SimUnit::openSessions() const { return d->sessions.open(); }
int SimUnit::sessionsDroppedWithConnection() const { return d->sessions.dropped(); }
void SimUnit::endAllSessions() { d->sessions.endAll(); }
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
BootLoader& SimUnit::bootLoader() { return d->bridge.bootLoader(); }
BoardMemory& SimUnit::boardMemory() { return d->boardMemory; }
void SimUnit::restart() { d->bridge.restart(); }

bool SimUnit::startBoardFtp(QString* error)
{
    if (!detail::HasNetworkBoard(d->opt)) {
        if (error)
            *error = QStringLiteral("the unit has no network board");
        return false;
    }
    return d->board.startServer(error);
}

quint16 SimUnit::boardFtpPort() const { return d->board.port(); }
qint64 SimUnit::boardFtpProcessId() const { return d->board.processId(); }
QString SimUnit::boardFtpRoot() const { return d->board.rootPath(); }
const std::vector<BoardUpload>& SimUnit::boardUploads() const { return d->board.uploads(); }
int SimUnit::boardInstalls() const { return d->board.installs(); }
bool SimUnit::boardRestarting() const { return d->board.restarting(); }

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
    // Nothing is written yet; the file first appears after the next request that changes the
    // store. An empty path removes the handler and so ends the saving.
    d->autoSavePath = path;
    if (path.isEmpty()) {
        d->configStore.setChangeHandler({});
        return;
    }
    d->configStore.setChangeHandler([this] {
        QString why;
        // A failed write only gives a warning, and the request that caused it is answered as
        // usual.
        if (!saveState(d->autoSavePath, &why))
            qWarning("tempesta-sim: cannot write %s: %s", qPrintable(d->autoSavePath), qPrintable(why));
    });
}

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
    for (detail::Channel* channel :
         {static_cast<detail::Channel*>(d->serial.data()), static_cast<detail::Channel*>(d->modem.data())})
        if (channel && channel->carriesUnit())
            channel->sendPlain(channel->asDelivered(bytes));
}

}  // namespace tempesta::sim
