#include "link/transport_modem.h"

#include "common/logging.h"

#include <array>
#include <utility>

namespace tempesta::link {

namespace {

constexpr std::array<const char*, 6> kFailureResults = {"BUSY",         "NO CARRIER", "NO DIALTONE",
                                                        "NO DIAL TONE", "NO ANSWER",  "ERROR"};
// How a MODEM in data mode says the call ended.
constexpr char kCarrierLost[] = "\r\nNO CARRIER\r\n";
// 14 characters: the 10 of the text and two line ends of 2, without the terminating zero.
constexpr int kCarrierLostLength = sizeof(kCarrierLost) - 1;
// After a dropped DTR the MODEM needs a moment before the port goes.
constexpr int kDtrSettleMs = 250;
constexpr int kAbortReplyMs = 1000;

bool isFailureResult(const QByteArray& line)
{
    for (const char* r : kFailureResults)
        if (line == r)
            return true;
    return false;
}

}  // namespace

ModemTransport::ModemTransport(QObject* parent) : Transport(parent)
{
    timer_.setSingleShot(true);
    // The escape needs its full guard silence; a coarse timer may fire early.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ModemTransport::onTimeout);
    connect(&serial_, &Transport::dataAvailable, this, &ModemTransport::onSerialData);
    // This reports the serial port opening, before any dialling; an established call is announced
    // by callConnected.
    connect(&serial_, &Transport::opened, this, &Transport::opened);
    connect(&serial_, &Transport::failed, this, &Transport::failed);
    // State is reset before the signal goes on, so a receiver already sees an idle transport and
    // may dial again.
    connect(&serial_, &Transport::closed, this, [this] {
        timer_.stop();
        step_ = Step::None;
        phase_ = Phase::Idle;
        emit closed();
    });
    serial_.setBaudRate(kModemBaud);
}

bool ModemTransport::open() { return serial_.open(); }

void ModemTransport::close() { closePort(); }

bool ModemTransport::send(const QByteArray& bytes) { return serial_.send(bytes); }

// Hands over the bytes and leaves the buffer empty, so each byte is read once.
QByteArray ModemTransport::readAvailable() { return std::exchange(input_, {}); }

void ModemTransport::discardBuffers()
{
    serial_.discardBuffers();
    input_.clear();
}

void ModemTransport::dial(const QString& number)
{
    // A call under way is left untouched; only the new request fails.
    if (phase_ != Phase::Idle) {
        emit callFailed(QStringLiteral("ERROR"));
        return;
    }
    number_ = number.toLatin1();
    input_.clear();
    lineBuffer_.clear();
    onlineTail_.clear();
    // An already open port is reused. On failure the phase is still Idle, so another dial can
    // follow.
    if (!serial_.isOpen() && !serial_.open()) {
        emit callFailed(serial_.errorText().isEmpty() ? QStringLiteral("Cannot open the MODEM port")
                                                      : serial_.errorText());
        return;
    }
    // Old bytes must go before AT is sent, or a stale OK could be taken for its reply.
    serial_.discardBuffers();
    phase_ = Phase::Command;
    writeCommand("AT");
    startStep(Step::AwaitOk, kCommandReplyMs);
}

// Picks the way out by phase: idle closes at once, a hang-up in progress is left to finish, a dial
// is interrupted by a character, and an online call needs DTR or the escape. Apart from the idle
// case it returns before the port is closed; the timer and replies do the rest.
void ModemTransport::hangUp()
{
    switch (phase_) {
    case Phase::Idle:
        closePort();
        return;
    case Phase::HangingUp:
        return;
    case Phase::Command:
    case Phase::Dialling:
        // Any character ends a dial in progress; ATH follows for good measure.
        phase_ = Phase::HangingUp;
        // An empty command still sends a carriage return, which is the interrupting character.
        writeCommand({});
        startStep(Step::AwaitAbort, kAbortReplyMs);
        return;
    case Phase::Online:
        phase_ = Phase::HangingUp;
        // Data not yet read is dropped; from here on received bytes are parsed as MODEM replies.
        input_.clear();
        if (serial_.setDataTerminalReady(false)) {
            startStep(Step::DtrDropped, kDtrSettleMs);
        } else {
            // No modem lines here: wait for the guard silence, then escape.
            qCDebug(lcLink) << "DTR not available on" << serial_.portName() << "- hanging up by escape";
            startStep(Step::EscapeGuardBefore, guardMs_);
        }
        return;
    }
}

void ModemTransport::writeCommand(const QByteArray& command)
{
    qCDebug(lcLink) << "modem <<" << command;
    serial_.send(command + '\r');
}

void ModemTransport::startStep(Step step, int ms)
{
    // Restarting the one timer replaces the previous step's limit. A time of 0 waits without
    // limit, so the old timer must be stopped or it would fire in the new step.
    step_ = step;
    if (ms > 0)
        timer_.start(ms);
    else
        timer_.stop();
}

void ModemTransport::onSerialData()
{
    const QByteArray bytes = serial_.readAvailable();
    if (bytes.isEmpty())
        return;
    // Online bytes are passed on unchanged, including the carrier-lost text itself; the tail is
    // only a copy for spotting it.
    if (phase_ == Phase::Online) {
        input_ += bytes;
        onlineTail_ += bytes;
        const bool carrierLost = onlineTail_.contains(kCarrierLost);
        // Keeps the last 13 bytes, one short of the full text, so a message split over two reads
        // is still found: "\r\nNO CAR" followed by "RIER\r\n" matches on the second read.
        if (onlineTail_.size() > kCarrierLostLength)
            onlineTail_ = onlineTail_.right(kCarrierLostLength - 1);
        // Signalled before the call is finished, because closing the port clears the input and the
        // last bytes would be lost.
        emit dataAvailable();
        if (carrierLost)
            finishCall(QStringLiteral("NO CARRIER"));
        return;
    }
    if (phase_ == Phase::Idle)
        return;
    // Replies may arrive in pieces, so characters collect across reads until a line end. In
    // "\r\nOK\r\n" the empty lines are skipped and OK is handled once.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            lineBuffer_ += c;
            continue;
        }
        if (lineBuffer_.isEmpty())
            continue;
        const QByteArray line = std::exchange(lineBuffer_, {});
        onLine(line);
        if (phase_ == Phase::Online) {
            // What follows CONNECT in the same read is the unit's.
            const QByteArray rest = bytes.mid(i + 1);
            // Drops the rest of CONNECT's own line end, such as the "\n" of "\r\n", so it doesn't
            // reach the reader as data. Further line ends directly after it go too.
            qsizetype skip = 0;
            while (skip < rest.size() && (rest[skip] == '\r' || rest[skip] == '\n'))
                ++skip;
            if (skip < rest.size()) {
                input_ += rest.mid(skip);
                emit dataAvailable();
            }
            return;
        }
        // The line may have ended the call and closed the port; the remaining bytes then belong to
        // nothing.
        if (phase_ == Phase::Idle)
            return;
    }
}

void ModemTransport::onLine(const QByteArray& raw)
{
    const QByteArray line = raw.trimmed();
    qCDebug(lcLink) << "modem >>" << line;
    if (line.isEmpty() || line.startsWith("AT"))
        return;  // command echo
    switch (step_) {
    case Step::AwaitOk:
        if (line == "OK") {
            phase_ = Phase::Dialling;
            writeCommand("ATDT" + number_);
            startStep(Step::AwaitDialResult, 0);  // the caller bounds the dial
        } else if (line == "ERROR") {
            finishCall(QString::fromLatin1(line));
        }
        return;
    case Step::AwaitDialResult:
        // A prefix match, since a speed may follow: "CONNECT 9600" reports "9600" and a bare
        // CONNECT reports an empty text.
        if (line.startsWith("CONNECT")) {
            timer_.stop();
            step_ = Step::None;
            phase_ = Phase::Online;
            emit callConnected(QString::fromLatin1(line.mid(7).trimmed()));
        } else if (isFailureResult(line)) {
            finishCall(QString::fromLatin1(line));
        }
        return;
    // Whatever the line says, the dial has been interrupted, so ATH can go out.
    case Step::AwaitAbort:
        writeCommand("ATH");
        startStep(Step::AwaitHangUpOk, kHangUpReplyMs);
        return;
    case Step::AwaitEscapeOk:
        if (line == "OK") {
            writeCommand("ATH");
            startStep(Step::AwaitHangUpOk, kHangUpReplyMs);
        }
        return;
    case Step::AwaitHangUpOk:
        // Either reply means the line is down. Other lines are ignored and the timer closes the
        // port instead.
        if (line == "OK" || line == "NO CARRIER")
            closePort();
        return;
    default:
        return;
    }
}

void ModemTransport::onTimeout()
{
    switch (step_) {
    case Step::AwaitOk:
        finishCall(QStringLiteral("NO RESPONSE"));
        return;
    case Step::DtrDropped:
        closePort();
        return;
    case Step::EscapeGuardBefore:
        qCDebug(lcLink) << "modem << +++";
        // Sent directly, as writeCommand would add a carriage return and break the escape.
        serial_.send("+++");
        // Covers the silence required after the escape plus a margin for the OK.
        startStep(Step::AwaitEscapeOk, guardMs_ + kCommandReplyMs / 5);
        return;
    case Step::AwaitAbort:
    case Step::AwaitEscapeOk:
        // No answer: send ATH anyway; closing the port ends it regardless.
        writeCommand("ATH");
        startStep(Step::AwaitHangUpOk, kHangUpReplyMs);
        return;
    case Step::AwaitHangUpOk:
        closePort();
        return;
    default:
        return;
    }
}

void ModemTransport::finishCall(const QString& failure)
{
    timer_.stop();
    step_ = Step::None;
    // Leaving the active phases before the signal makes a hangUp() from its receiver return at
    // once, and a dial() is refused until the port has closed.
    phase_ = Phase::HangingUp;
    emit callFailed(failure);
    closePort();
}

void ModemTransport::closePort()
{
    timer_.stop();
    step_ = Step::None;
    input_.clear();
    if (serial_.isOpen())
        serial_.close();  // the closed event resets the phase
    else
        phase_ = Phase::Idle;
}

}  // namespace tempesta::link
