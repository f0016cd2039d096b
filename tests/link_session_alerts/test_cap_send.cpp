// CAP alerts against the simulated unit: the record, its "not yet" answers,
// the audio over the audio port byte for byte, EAN looping and the start.
#include "link_session/cli_rig.h"
#include "link_session/link_rig.h"

#include "alerts/ops/audio_stream.h"
#include "alerts/ops/cap_send.h"
#include "app/cli/cli_cap.h"
#include "common/clock.h"
#include "support/file_builders.h"

#include <QProcess>
#include <QTcpServer>

using namespace tempesta;
namespace al = tempesta::alerts;

namespace {

// Sends CAP alerts to the simulated unit and checks both ends. The record goes up over the link
// and is repeated while the unit answers "not yet"; the audio then goes over a separate TCP port,
// English before Spanish, and the start command comes last. CapSend writes the two raw audio files
// and builds a valid request, and its tests change one condition at a time: the unit's patience,
// the clock, an abort, a dropped link or a closed port. The unit's alertControls() holds the
// record, the start count and the received streams. The command line tests run the same send with
// audio converted by sox.
const QString kHeader42 = QStringLiteral("ZCZC-EAS-RMT-018000+0015-3491200-CAP SOFT-");  // 42 characters

QByteArray Pattern(int bytes, int seed)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[i] = char(i * 13 + seed + (i >> 12));
    return b;
}

QByteArray StreamBytes(const sim::PortStream& s)
{
    // Copies the bytes, so the result stays valid if the unit's stream grows or goes away.
    return QByteArray(reinterpret_cast<const char*>(s.bytes.data()), qsizetype(s.bytes.size()));
}

// A loopback port nothing listens on (the unit's audio port pointed elsewhere).
quint16 ClosedLoopbackPort()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port. A return of 0 means that none was had, and the
    // callers assert on it.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    // Has to be read before close(), since a server that is not listening reports port 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class CapSend : public linkrig::Rig {
protected:
    // Neither length is a multiple of 4096 (40000 is 9 blocks and 3136 bytes, 36100 is 8 blocks
    // and 3332), so a normal send must also deliver a short last piece. The different lengths show
    // up a swap of the two files.
    QByteArray english = Pattern(40000, 1), spanish = Pattern(36100, 2);

    void SetUp() override
    {
        startTcp();
        ASSERT_TRUE(testsupport::writeFile(dir.filePath("cap_eng_audio.raw"), english));
        ASSERT_TRUE(testsupport::writeFile(dir.filePath("cap_span_audio.raw"), spanish));
    }
    // Returns a reference, so the polling lambdas read the unit's current state on each call and
    // not a copy.
    sim::AlertControlState& unitState() { return unit->alertControls(); }
    // The result is a complete request that would be accepted; tests spoil one field of it. The
    // audio box texts alone decide whether audio is sent: the raw paths are filled in even when
    // withAudio is false.
    al::CapSendRequest request(bool withAudio = true) const
    {
        al::CapSendRequest rq;
        rq.header = kHeader42;
        rq.callLetters = "WXYZ";
        rq.english = "English text";
        rq.spanish = "Texto";
        rq.englishAudioBox = withAudio ? "english.wav" : "";
        rq.spanishAudioBox = withAudio ? "spanish.wav" : "";
        rq.englishRawPath = dir.filePath("cap_eng_audio.raw");
        rq.spanishRawPath = dir.filePath("cap_span_audio.raw");
        rq.password = "1234";
        // The unit gives its port at run time, so it must have been started, as SetUp does, before
        // a request is built.
        rq.audioPort = unit->audioPort();
        return rq;
    }
    // Waits until the unit has read every byte written to its audio port.
    void waitForStreams(qint64 bytes)
    {
        // The sender may finish writing before the unit has read its socket, so comparing streams
        // straight after the send would be a race. The sum runs over the streams together; a
        // timeout is not reported here but shows in the comparisons that follow.
        linkrig::waitFor([&] {
            qint64 got = 0;
            for (const auto& s : unitState().portStreams)
                got += s.received;
            return got >= bytes;
        });
    }
};

TEST_F(CapSend, RecordAudioInOrderThenTheStart)
{
    unit->options().capPendingMs = 1500;  // one "not yet", then accepted
    const al::CapSendResult r = al::SendCapAlert(*dev, request());
    ASSERT_TRUE(r.started) << r.message.toStdString();
    EXPECT_FALSE(r.pendingTimedOut);
    // A lower bound, because the number of repeats within 1.5 seconds depends on timing.
    EXPECT_GE(r.uploadAttempts, 2);
    // Reading through an empty optional is undefined, so the test stops here when no record
    // arrived.
    ASSERT_TRUE(unitState().cap.has_value());
    const sim::CapMessage& m = *unitState().cap;
    EXPECT_EQ(m.header, kHeader42.toStdString());
    EXPECT_EQ(m.callLetters, "WXYZ");
    EXPECT_EQ(m.englishAudioBytes, 40000u);
    EXPECT_EQ(m.spanishAudioBytes, 36100u);
    // The start has to name the record just uploaded; the identifier ties the two together.
    EXPECT_EQ(unitState().capStartedIdentifier, r.identifier);
    EXPECT_EQ(unitState().streamKind, 2) << "the Spanish stream is announced as kind 2";

    waitForStreams(40000 + 36100);
    ASSERT_EQ(unitState().portStreams.size(), 2u);
    // Stream 0 is the English one, so these two lines check the order of the streams as well as
    // their bytes.
    EXPECT_EQ(StreamBytes(unitState().portStreams[0]), english);
    EXPECT_EQ(StreamBytes(unitState().portStreams[1]), spanish);
    EXPECT_EQ(unit->openSessions(), 0);
    EXPECT_TRUE(host.pagesAreEnabled);
    EXPECT_FALSE(host.waitIsVisible);
}

TEST_F(CapSend, WithoutAudioOnlyTheRecordAndTheStart)
{
    const al::CapSendResult r = al::SendCapAlert(*dev, request(false));
    ASSERT_TRUE(r.started) << r.message.toStdString();
    EXPECT_TRUE(unitState().portStreams.empty());
    // The record itself announces the audio lengths, so without audio it must say 0 and not the
    // size of the file on disk.
    EXPECT_EQ(unitState().cap->englishAudioBytes, 0u);
}

TEST_F(CapSend, TwoMinutesOfNotYetGoOnAndTellTheOperator)
{
    // With -1 the unit goes on answering "not yet", so the time limit alone can end the repeats.
    unit->options().capPendingMs = -1;
    // Before the third upload the tool's clock jumps past the two minutes;
    // the jump happens between exchanges (where ABORT is read), never
    // inside one.
    uint32_t offset = 0;
    // The cast keeps the low 32 bits, which makes this a millisecond tick count and not a date.
    // Adding offset moves the tool's time without any waiting.
    clock::setTickSource([&] { return uint32_t(QDateTime::currentMSecsSinceEpoch()) + offset; });
    host.abortWhen = [&] {
        // 121000 ms is one second past the limit of 120000. The jump comes after two uploads, and
        // one more follows it, which gives the 3 attempts checked below.
        if (unitState().capUploads == 2 && offset == 0)
            offset = 121000;
        // The abort check serves as a place to run code between exchanges; it does not abort
        // anything.
        return false;
    };
    const al::CapSendResult r = al::SendCapAlert(*dev, request());
    // The tick source is shared by the process and its lambda refers to the local offset, so it is
    // taken out before a failing ASSERT could leave the test early.
    clock::setTickSource({});
    EXPECT_TRUE(r.pendingTimedOut);
    // Running out of time is a warning and not a failure: both flags are true together.
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.uploadAttempts, 3);
    EXPECT_EQ(unitState().capStarts, 1);
    EXPECT_GT(unitState().portStreams.size(), 0u) << "the audio still went";
    ASSERT_FALSE(host.shown.empty());
    EXPECT_TRUE(host.shown.back().text.contains("did not confirm the CAP message within 2 minutes"));
    EXPECT_TRUE(host.terminal.contains("continuing with the audio and the start command"));
}

TEST_F(CapSend, EanLoopsTheEnglishAudioUntilAbortThenStarts)
{
    al::CapSendRequest rq = request();
    rq.eanMode = true;
    host.abortWhen = [&] {
        qint64 got = 0;
        for (const auto& s : unitState().portStreams)
            got += s.received;
        // 48192 bytes are more than one pass of 36864 plus a block of 4096, so the abort comes
        // when the start of the second pass has arrived and can be compared.
        return got > 40000 + 8192;
    };
    const al::CapSendResult r = al::SendCapAlert(*dev, rq);
    EXPECT_TRUE(r.audioAborted);
    EXPECT_TRUE(r.started) << "the start follows an aborted stream";
    // In EAN mode the record announces 86400 and not the file's 40000, as the stream is repeated
    // and has no fixed length.
    EXPECT_EQ(unitState().cap->englishAudioBytes, 86400u);
    EXPECT_EQ(unitState().cap->spanishAudioBytes, 0u);
    EXPECT_TRUE(std::any_of(host.shown.begin(), host.shown.end(),
                            [](const auto& s) { return s.text == "The EAN Alert has been stopped by an operator"; }));
    // Waits for the count the sender reports, since the length of a looped stream is not known
    // beforehand.
    waitForStreams(r.englishBytes);
    ASSERT_EQ(unitState().portStreams.size(), 1u) << "no Spanish stream in EAN mode";
    const QByteArray got = StreamBytes(unitState().portStreams[0]);
    // One pass is the whole 4096-byte blocks of the file; then it starts over.
    const int pass = 40000 / 4096 * 4096;
    ASSERT_GT(got.size(), pass);
    EXPECT_EQ(got.left(pass), english.left(pass));
    // The second pass begins again at byte 0 of the file. The 3136 bytes after the ninth whole
    // block are not sent in between.
    EXPECT_EQ(got.mid(pass, 4096), english.left(4096));
}

TEST_F(CapSend, RefusalsAndRejection)
{
    al::CapSendRequest rq = request(false);
    // One character short of the 42 that pass elsewhere; the refusal comes before any request.
    rq.header = kHeader42.left(41);
    EXPECT_FALSE(al::SendCapAlert(*dev, rq).started);
    EXPECT_EQ(host.shown.back().text,
              "Invalid EAS Header Text, enter valid header text and try again\nEnter Valid EAS "
              "Header Text and then try again");
    EXPECT_EQ(unit->requestsReceived(), 0);

    sim::Faults f;
    f.onlyCommand = link::cmd::kCapUpload.value;
    f.forcedStatus = 255;
    unit->faults() = f;
    const al::CapSendResult r = al::SendCapAlert(*dev, request(false));
    EXPECT_FALSE(r.uploaded);
    EXPECT_EQ(r.message, "CAP Message was Rejected");
    // A rejected record must not be followed by a start command.
    EXPECT_EQ(countOf(link::cmd::kCapStart), 0);
    EXPECT_EQ(unit->openSessions(), 0);
}

// A connection that drops while the record goes up ends the send with a
// message, and the session it was sent under is logged off: on a unit that
// keeps sessions past their connection nothing else would free it, and on
// one that frees them the log off must still have gone out.
TEST_F(CapSend, ALinkDroppedDuringTheUploadIsLoggedOff)
{
    // Builds a fault that closes the connection after the given number of reply bytes: 0 before
    // any answer, 4 inside it, and 1000 beyond its end. Without a status the unit's usual answer
    // is used.
    auto dropAfter = [](qint64 bytes, std::optional<int32_t> status = std::nullopt) {
        sim::Faults f;
        f.dropAfterBytes = bytes;
        f.forcedStatus = status;
        return f;
    };
    const struct {
        const char* name;
        bool unitKeepsSessions;
        sim::Faults fault;  // on the first upload
        bool started;       // the retry on a new connection got through
    } cases[] = {
        {"dropped before answering", false, dropAfter(0), false},
        {"dropped after 4 bytes", false, dropAfter(4), false},
        {"dropped before answering, unit keeps the session", true, dropAfter(0), false},
        {"dropped after 4 bytes, unit keeps the session", true, dropAfter(4), false},
        // The whole "not yet" arrives, then the connection closes; the next
        // copy goes on a new connection under the session the unit kept.
        {"\"not yet\", then dropped, unit keeps the session", true, dropAfter(1000, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp already started a unit, and each case needs a fresh one with its own options. The
        // device goes first, so its link is closed while the unit still exists. Resetting host
        // drops messages shown in the previous case, which would otherwise satisfy the checks
        // below.
        dev.reset();
        unit.reset();
        host = {};
        sim::Options o;
        o.sessionsOutliveConnection = c.unitKeepsSessions;
        startTcp(o);
        // The request after the first log on is the upload.
        bool armed = false;
        const auto hook =
            QObject::connect(unit.get(), &sim::SimUnit::requestHandled, unit.get(), [&](quint32 command, int exchange) {
                // armed limits the fault to the first log on. A later log on must not bring a
                // second drop, or the fault would no longer sit on the first upload alone.
                if (command != link::cmd::kLogon.value || armed)
                    return;
                armed = true;
                sim::Faults f = c.fault;
                // The hook runs when the log on has been handled as request n, so n + 1 picks out
                // the upload.
                f.onlyExchange = exchange + 1;
                unit->faultRules().push_back(f);
            });
        const al::CapSendResult r = al::SendCapAlert(*dev, request(false));
        QObject::disconnect(hook);

        EXPECT_EQ(r.started, c.started) << r.message.toStdString();
        EXPECT_EQ(countOf(link::cmd::kCapStart), c.started ? 1 : 0);
        if (!c.started) {
            EXPECT_FALSE(r.uploaded);
            ASSERT_FALSE(host.shown.empty()) << "the operator was not told";
            EXPECT_FALSE(r.message.isEmpty());
            // The operator must see the same text that the caller gets back.
            EXPECT_EQ(host.shown.back().text, r.message);
        }
        const auto* upload = lastOf(link::cmd::kCapUpload);
        ASSERT_NE(upload, nullptr);
        const auto* logoff = lastOf(link::cmd::kLogoff);
        // Comparing exchange numbers shows that the log off came after the last upload and does
        // not belong to something earlier.
        EXPECT_TRUE(logoff && logoff->exchange > upload->exchange) << "no log off after the drop";
        if (logoff && !c.started) {
            // Both requests carry the session id as their parameter, so equal values mean that the
            // log off frees the session the upload ran under. It is compared for the failed sends.
            EXPECT_EQ(logoff->parameter, upload->parameter) << "the log off names another session";
        }
        // The unit handles the log off or the closed connection in its own time, so the count is
        // polled.
        EXPECT_TRUE(linkrig::waitFor([&] { return unit->openSessions() == 0; }))
            << unit->openSessions() << " session(s) left on the unit";
        if (c.unitKeepsSessions) {
            // No session went away with its connection, so the open count of 0 above is owed to
            // the log off.
            EXPECT_EQ(unit->sessionsDroppedWithConnection(), 0);
        }
        EXPECT_TRUE(host.pagesAreEnabled);
        EXPECT_FALSE(host.waitIsVisible);
    }
}

TEST_F(CapSend, AnAudioPortThatCannotBeReachedIsSaidAndNothingIsStarted)
{
    al::CapSendRequest rq = request();
    rq.audioPort = ClosedLoopbackPort();
    ASSERT_NE(rq.audioPort, 0);
    const al::CapSendResult r = al::SendCapAlert(*dev, rq);
    // The record goes up first and is accepted; the failure comes at the audio step, which must
    // then hold back the start.
    EXPECT_TRUE(r.uploaded);
    EXPECT_TRUE(r.audioFailed);
    EXPECT_FALSE(r.audioAborted);
    EXPECT_FALSE(r.started) << "an alert announced with audio went on air without it";
    EXPECT_EQ(r.englishBytes, 0);
    EXPECT_EQ(r.spanishBytes, 0) << "the Spanish audio is not tried after the English failed";
    // Checked on both sides: no start request in the log, and no start counted by the unit.
    EXPECT_EQ(countOf(link::cmd::kCapStart), 0);
    EXPECT_EQ(unitState().capStarts, 0);
    EXPECT_TRUE(unitState().portStreams.empty());
    // The message names the port and how far the English audio got, here 0 of 40000 bytes.
    EXPECT_TRUE(r.message.startsWith(
        QStringLiteral("The audio port %1 of the unit at 127.0.0.1 could not be reached.\n0 of 40000 bytes")
            .arg(rq.audioPort)))
        << r.message.toStdString();
    EXPECT_TRUE(r.message.endsWith("The CAP alert was not started.")) << r.message.toStdString();
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().text, r.message);
    EXPECT_TRUE(linkrig::waitFor([&] { return unit->openSessions() == 0; }));
    EXPECT_TRUE(host.pagesAreEnabled);
    EXPECT_FALSE(host.waitIsVisible);
}

// Derives from the plain rig and not from CapSend, whose SetUp would start a TCP unit.
class CapSerial : public linkrig::Rig {};

TEST_F(CapSerial, IsEthernetOnly)
{
    startSerial();
    al::CapSendRequest rq;
    // A valid header, so the refusal can only be about the kind of connection.
    rq.header = kHeader42;
    EXPECT_FALSE(al::SendCapAlert(*dev, rq).started);
    EXPECT_EQ(
        host.shown.back().text,
        "CAP Alerts can only be uploaded from the Ethernet Port\nSelect Ethernet Communications and then try again");
    EXPECT_EQ(unit->requestsReceived(), 0);
}

class CapCli : public clirig::CliRig {
protected:
    int run(const QStringList& args)
    {
        return runWith([](const QString& r, const QStringList& a, QByteArray& o,
                          QByteArray& e) { return cli::capCommand(r, a, o, e); },
                       args);
    }
};

TEST_F(CapCli, SendNeedsYesAndCarriesConvertedAudio)
{
    writeSite("plant", "Ethernet TCP Port", "1234");
    // Without --yes the exit code is 2 and the unit is not contacted.
    EXPECT_EQ(run({"send", "--site", "plant", "--header", kHeader42}), 2);
    EXPECT_EQ(unit->requestsReceived(), 0);

    const QString wav = root() + "tone.wav";
    QProcess sox;
    sox.start("sox", {"-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "3", "sine", "700"});
    ASSERT_TRUE(sox.waitForFinished(60000));
    ASSERT_EQ(sox.exitCode(), 0);
    // 2000 characters are more than the record takes; 1800 of them arrive, as checked below.
    ASSERT_TRUE(testsupport::writeFile(root() + "english.txt", QByteArray(2000, 'e')));
    ASSERT_EQ(run({"send", "--site", "plant", "--header", kHeader42, "--call-letters", "W", "--english-text-file",
                   root() + "english.txt", "--english-audio", wav, "--audio-port", QString::number(unit->audioPort()),
                   "--yes"}),
              0)
        << err.toStdString();
    EXPECT_TRUE(json()["started"].toBool());
    // Three seconds at 16000 samples, one byte each once converted, give 48000.
    EXPECT_EQ(json()["englishAudioBytes"].toInt(), 48000);
    const auto& state = unit->alertControls();
    ASSERT_TRUE(state.cap.has_value());
    EXPECT_EQ(state.cap->english.size(), 1800u);
    EXPECT_EQ(state.cap->callLetters, "") << "one call letter is left out";
    EXPECT_EQ(state.cap->englishAudioBytes, 48000u);
    // The converted audio is left under the root, in the same file name the CapSend fixture uses
    // for English.
    EXPECT_EQ(testsupport::readFile(root() + "cap_eng_audio.raw").size(), 48000);
}

TEST_F(CapCli, SendFailsWhenTheAudioPortCannotBeReached)
{
    writeSite("plant", "Ethernet TCP Port", "1234");
    const QString wav = root() + "tone.wav";
    QProcess sox;
    sox.start("sox", {"-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "3", "sine", "700"});
    ASSERT_TRUE(sox.waitForFinished(60000));
    ASSERT_EQ(sox.exitCode(), 0);
    const quint16 closed = ClosedLoopbackPort();
    ASSERT_NE(closed, 0);
    // A failed send exits with 1 and still prints its JSON result, so a script can read why; a
    // missing --yes gives 2 instead.
    EXPECT_EQ(run({"send", "--site", "plant", "--header", kHeader42, "--english-audio", wav, "--audio-port",
                   QString::number(closed), "--yes"}),
              1);
    EXPECT_FALSE(json()["started"].toBool());
    EXPECT_TRUE(json()["audioFailed"].toBool());
    EXPECT_EQ(json()["englishAudioBytes"].toInt(), 0);
    EXPECT_TRUE(err.contains(
        QStringLiteral("The audio port %1 of the unit at 127.0.0.1 could not be reached").arg(closed).toUtf8()))
        << err.toStdString();
    EXPECT_EQ(unit->alertControls().capStarts, 0);
    EXPECT_TRUE(unit->alertControls().portStreams.empty());
}

}  // namespace
