#pragma once
// The simulated unit's connections: request framing on a byte stream that may
// mix packets and legacy text, pacing, the answer queue with its timed
// pieces, and the three kinds of line (TCP socket, serial pseudo-terminal,
// Hayes modem on a pseudo-terminal).
#include "sim_unit.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QSocketNotifier;
class QTcpSocket;

namespace tempesta::sim::detail {

// ---------------------------------------------------------------------------
// Framing

struct Frame {
    bool legacy = false;
    std::vector<uint8_t> packet;  // a whole packet whose checksums and kind marker are sound
    std::string text;             // legacy: what lay between SOH and EOT
};

// Splits what arrives into packets and legacy frames. Bytes that belong to
// neither (noise, a packet with a bad checksum, a frame broken by a byte
// that no legacy frame can hold) are dropped, and a packet's bytes are never
// mistaken for legacy text.
class RequestFramer {
public:
    void feed(std::span<const uint8_t> bytes) { buf_.insert(buf_.end(), bytes.begin(), bytes.end()); }
    std::optional<Frame> next();
    void clear() { buf_.clear(); }
    size_t buffered() const { return buf_.size(); }

private:
    std::vector<uint8_t> buf_;
};

// A legacy frame read back: the command its name stands for and its payload.
struct LegacyRequest {
    bool known = false;       // the name is one of the unit's
    bool wellFormed = false;  // hex pairs and checksum in order
    uint32_t command = 0;
    std::vector<uint8_t> payload;
};
LegacyRequest parseLegacyText(const std::string& text);

// The unit's legacy answer: NAK for a refusal, ACK alone without data,
// otherwise SOH, the data as upper-case hex pairs, ACK.
std::vector<uint8_t> legacyAnswer(int32_t status, std::span<const uint8_t> payload);

// ---------------------------------------------------------------------------
// Pacing at a given number of bytes per second

class Pacer {
public:
    Pacer() { clock_.start(); }
    // Bytes that may go now (at least one when a new burst starts).
    qint64 allowance(int rate);
    void consumed(qint64 n) { sent_ += n; }
    // Milliseconds until the next byte may go.
    int waitMs(int rate) const;
    void idle() { start_ = -1; }

private:
    QElapsedTimer clock_;
    qint64 start_ = -1;
    qint64 sent_ = 0;
    int rate_ = 0;
};

// ---------------------------------------------------------------------------
// What a line needs from the unit

class Channel;

class UnitCore {
public:
    virtual ~UnitCore() = default;
    virtual void handleFrame(Channel& channel, const Frame& frame) = 0;
    virtual int linkRate() const = 0;  // bytes per second, 0 = unlimited
    virtual int unitSerialBaud() const = 0;
    virtual QString dialResult() const = 0;
    virtual int modemGuardMs() const = 0;
    virtual int modemDialDelayMs() const = 0;
    virtual void dialled(const QString& number) = 0;
    virtual void ignoredAtWrongRate(qint64 bytes) = 0;
    virtual void channelClosed(Channel* channel) = 0;
};

// One piece of an answer: sent after `delayMs`; `drop` ends the connection
// instead of sending; `after` runs once the piece is on the line.
struct OutPiece {
    QByteArray data;
    int delayMs = -1;  // below 0: no pause before this piece
    bool drop = false;
    std::function<void()> after;
};

class Channel : public QObject {
    Q_OBJECT
public:
    Channel(UnitCore& core, Link link, QObject* parent);
    Link link() const { return link_; }

    void enqueue(std::vector<OutPiece> pieces);
    void sendPlain(const QByteArray& bytes);
    // The line carries the unit's protocol now (a modem only while online).
    virtual bool carriesUnit() const { return true; }
    // The serial line's rate when the request's last bytes came in; 0 elsewhere.
    int lastInputRate() const { return lastInputRate_; }
    // Unsolicited bytes, as the unit's side of the line would deliver them.
    virtual QByteArray asDelivered(const QByteArray& bytes) const { return bytes; }

protected:
    // Bytes for the unit's protocol, paced, then framed and handled.
    void unitBytesArrived(const QByteArray& bytes, int lineRate = 0);
    void resetUnitInput();
    void clearOutput();
    void outputReady() { drain(); }
    // Returns how many bytes the line took (0: try again on outputReady()).
    virtual qint64 writeRaw(const QByteArray& bytes) = 0;
    virtual void dropConnection() = 0;

private:
    void drain();
    void releaseInput();
    void scheduleDrain(int ms);

    UnitCore& core_;
    Link link_;
    RequestFramer framer_;
    QByteArray inPending_;
    Pacer inPacer_, outPacer_;
    QTimer inTimer_, outTimer_;
    std::deque<OutPiece> out_;
    QElapsedTimer clock_;
    bool draining_ = false;
    bool pauseStarted_ = false;
    qint64 pauseUntil_ = 0;
    int lastInputRate_ = 0;
    int pendingInputRate_ = 0;
};

class TcpChannel : public Channel {
    Q_OBJECT
public:
    TcpChannel(UnitCore& core, QTcpSocket* socket, QObject* parent);
    ~TcpChannel() override;

protected:
    qint64 writeRaw(const QByteArray& bytes) override;
    void dropConnection() override;

private:
    QTcpSocket* socket_;
};

// A pseudo-terminal pair; the unit keeps the master side. While no one has
// the slave open the master reports a hang-up, which is polled until the
// slave is opened again (reading a hung-up master would spin).
class PtyChannel : public Channel {
    Q_OBJECT
public:
    PtyChannel(UnitCore& core, Link link, QObject* parent);
    ~PtyChannel() override;
    // Creates the pair, sets the slave raw at `baud`; the slave's path or empty.
    QString open(int baud);
    QString slavePath() const { return path_; }
    bool slaveOpen() const { return !hungUp_; }
    // The rate the other end set on the line (0 when unknown).
    int lineRate() const;

protected:
    qint64 writeRaw(const QByteArray& bytes) override;
    void dropConnection() override;
    virtual void lineBytes(const QByteArray& bytes) = 0;
    virtual void lineHungUp() {}
    void writeDirect(const QByteArray& bytes) { sendPlain(bytes); }
    UnitCore& core() const { return core_; }

private:
    void readMaster();
    void enterHangUp();
    void pollHangUp();

    UnitCore& core_;
    int master_ = -1;
    QString path_;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QTimer hangUpPoll_;
    bool hungUp_ = true;
};

class SerialChannel : public PtyChannel {
    Q_OBJECT
public:
    SerialChannel(UnitCore& core, QObject* parent) : PtyChannel(core, Link::Serial, parent) {}
    QByteArray asDelivered(const QByteArray& bytes) const override;

protected:
    void lineBytes(const QByteArray& bytes) override;
    void lineHungUp() override { clearOutput(); }
};

class ModemChannel : public PtyChannel {
    Q_OBJECT
public:
    ModemChannel(UnitCore& core, QObject* parent);
    bool carriesUnit() const override { return state_ == State::Online; }
    bool callActive() const { return state_ == State::Online || state_ == State::OnlineCommand; }

protected:
    void lineBytes(const QByteArray& bytes) override;
    void lineHungUp() override;
    void dropConnection() override;

private:
    enum class State { Command, Dialling, Online, OnlineCommand };
    void commandLine(const QByteArray& line);
    void result(const QByteArray& text);
    void dialDone();

    State state_ = State::Command;
    QByteArray command_;
    QByteArray escape_;
    QElapsedTimer sinceInput_;
    QTimer escapeTimer_, dialTimer_;
    QByteArray connectText_ = "CONNECT 57600";
};

}  // namespace tempesta::sim::detail
