// The toggles, the GPI group and the debug page's rows against the simulated
// unit: what each press sends, that a stop matches its start, and what the
// operator sees.
#include "link_session/link_rig.h"

#include "alerts/ops/alert_ops.h"
#include "alerts/ops/audio_controls.h"
#include "config/eas_config.h"

using namespace tempesta;
namespace al = tempesta::alerts;
using Toggle = al::AudioControls::Toggle;

namespace {

class UnitControls : public linkrig::Rig {
protected:
    void SetUp() override { startTcp(); }
    // Returns a reference into the simulated unit, so each call reads its state at that moment and
    // not a copy from before the press.
    sim::AlertControlState& unitState() { return unit->alertControls(); }
    // Gives the first bytes of the newest request with this command. It returns an empty vector if
    // none was sent and fewer bytes if the payload is short, so a missing request fails the
    // comparison instead of reading out of range.
    std::vector<uint8_t> payloadOf(link::CommandId id, size_t bytes) const
    {
        const auto* r = lastOf(id);
        if (!r)
            return {};
        return {r->payload.begin(), r->payload.begin() + ptrdiff_t(std::min(bytes, r->payload.size()))};
    }
};

TEST_F(UnitControls, TheToneStopFollowsTheToneThatWasStarted)
{
    al::AudioControls controls;
    al::ControlValues v;
    v.tone = al::Tone::AttentionTone;
    v.sendSwitches = true;
    // press returns whether the toggle is running afterwards: true after a start, false after a
    // stop, and true again when a stop fails. An EXPECT_FALSE on a second press therefore means
    // that the stop worked.
    ASSERT_TRUE(controls.press(Toggle::Tone, *dev, "1234", v));
    EXPECT_EQ(unitState().tone, "attention");
    EXPECT_EQ(unit->alertState().audioSwitch, 1);
    EXPECT_EQ(controls.caption(Toggle::Tone), "STOP");
    EXPECT_FALSE(controls.enabled(Toggle::Playback));
    EXPECT_FALSE(controls.enabled(Toggle::Record));
    EXPECT_GE(lastOf(link::cmd::kAudioAttentionPlay)->parameter, uint32_t(link::limits::kFirstSession));

    // The operator picks another tone and clears the switch box meanwhile.
    v.tone = al::Tone::Fsk2083;
    v.sendSwitches = false;
    // The values now name another tone and no switches, but the stop has to go by what was
    // remembered at the start: SILENT for the attention tone, and the switches off because the
    // start turned them on.
    EXPECT_FALSE(controls.press(Toggle::Tone, *dev, "1234", v));
    EXPECT_EQ(countOf(link::cmd::kAudioSilent), 1) << "the attention tone stops with SILENT";
    EXPECT_EQ(countOf(link::cmd::kStopTone), 0);
    EXPECT_EQ(unit->alertState().audioSwitch, 0) << "switches turned on by the start go off again";
    EXPECT_EQ(unitState().tone, "");
    EXPECT_EQ(controls.caption(Toggle::Tone), "Play Tone");
    EXPECT_TRUE(controls.enabled(Toggle::Playback));

    // An FSK tone: its byte goes out, the stop is 0x2000C with the switch at 0.
    ASSERT_TRUE(controls.press(Toggle::Tone, *dev, "1234", v));
    EXPECT_EQ(unitState().tone, "fsk2083");
    EXPECT_EQ(payloadOf(link::cmd::kPlayFskTone, 1), std::vector<uint8_t>{255});
    // Changed once more before the stop. If the press followed the list instead of the running
    // tone, it would play the 853 tone, which the count of zero below rules out.
    v.tone = al::Tone::Att853;
    // The attention tone already sent switch commands when it started and stopped, so the next
    // check looks at the difference and not the total.
    const int switchesBefore = countOf(link::cmd::kAudioSwitch);
    EXPECT_FALSE(controls.press(Toggle::Tone, *dev, "1234", v));
    EXPECT_EQ(countOf(link::cmd::kStopTone), 1);
    // This start sent no switches and the unit's switch is already 0, so its state alone could not
    // show that the command went out; the count does.
    EXPECT_EQ(countOf(link::cmd::kAudioSwitch), switchesBefore + 1) << "the stop sends the switch command";
    EXPECT_EQ(payloadOf(link::cmd::kAudioSwitch, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(countOf(link::cmd::kPlayTone853), 0);
    EXPECT_EQ(unit->alertState().audioSwitch, 0) << "a tone stop always turns the switches off";
    EXPECT_EQ(unit->openSessions(), 0);
}

TEST_F(UnitControls, PlaybackAndRecordLockEachOtherOut)
{
    al::AudioControls controls;
    al::ControlValues v;
    v.sectionNumber = 3;
    v.playbackSwitches = true;
    ASSERT_TRUE(controls.press(Toggle::Playback, *dev, "1234", v));
    EXPECT_EQ(unitState().playbackSection, 3);
    EXPECT_EQ(unit->alertState().audioSwitch, 1);
    EXPECT_FALSE(controls.enabled(Toggle::Record));
    // The false return would look the same as a stop, so the count of arm commands on the next
    // line is what shows that nothing was sent.
    EXPECT_FALSE(controls.press(Toggle::Record, *dev, "1234", v)) << "a disabled button does nothing";
    EXPECT_EQ(countOf(link::cmd::kAudioRecordArm), 0);
    EXPECT_FALSE(controls.press(Toggle::Playback, *dev, "1234", v));
    EXPECT_EQ(unitState().playbackSection, 0);
    EXPECT_EQ(unit->alertState().audioSwitch, 0);

    v.sectionNumber = 1;
    v.recordSource = 4;
    ASSERT_TRUE(controls.press(Toggle::Record, *dev, "1234", v));
    EXPECT_EQ(unitState().recordingSection, 1);
    EXPECT_EQ(unitState().recordingSource, 4);
    // Section 1 and source 4 go out as 16-bit values, high byte first, ahead of the bytes 0 and
    // 232, which this test does not set.
    EXPECT_EQ(payloadOf(link::cmd::kAudioRecordStart, 6), (std::vector<uint8_t>{0, 1, 0, 4, 0, 232}));
    EXPECT_FALSE(controls.enabled(Toggle::Playback));
    EXPECT_FALSE(controls.press(Toggle::Record, *dev, "1234", v));
    // Recording takes two steps, arm and then start, so the stop must clear the armed section as
    // well as end the recording.
    EXPECT_EQ(unitState().armedSection, 0);
}

TEST_F(UnitControls, ARecordingThatDoesNotStartIsReleased)
{
    sim::Faults f;
    // Only the start command fails, so the arming before it succeeds and leaves the unit armed.
    // The toggle must then send the record stop itself, since it does not count as running and no
    // later press would stop it.
    f.onlyCommand = link::cmd::kAudioRecordStart.value;
    f.forcedStatus = -3;
    unit->faults() = f;
    al::AudioControls controls;
    EXPECT_FALSE(controls.press(Toggle::Record, *dev, "1234", {}));
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().title, "Start Audio Record Failed");
    EXPECT_FALSE(controls.running(Toggle::Record));
    EXPECT_EQ(countOf(link::cmd::kAudioRecordStop), 1) << "the arming is released";
    EXPECT_EQ(unitState().armedSection, 0);
}

TEST_F(UnitControls, AFailedStopKeepsTheButtonPressedAndStopAllStopsEverything)
{
    al::AudioControls controls;
    al::ControlValues v;
    v.audioTestItem = 2;
    v.audioTestMask = 0x2001;
    ASSERT_TRUE(controls.press(Toggle::AudioTest, *dev, "1234", v));
    // The item reaches the unit one higher than it is set here, 2 as 3, while the mask is passed
    // on unchanged.
    EXPECT_EQ(unitState().audioTestItem, 3);
    EXPECT_EQ(unitState().audioTestMask, 0x2001);
    EXPECT_EQ(controls.caption(Toggle::AudioTest), "Stop Test");
    v.sectionNumber = 2;
    ASSERT_TRUE(controls.press(Toggle::Playback, *dev, "1234", v));

    sim::Faults f;
    // The same command starts and stops the audio test, the stop being four zero bytes. The fault
    // is set after the start, so it hits the stop.
    f.onlyCommand = link::cmd::kAudioTest.value;
    f.noReply = true;
    unit->faults() = f;
    // A stop without an answer leaves it unknown whether the test still runs, so the toggle stays
    // on and can be pressed again.
    EXPECT_TRUE(controls.press(Toggle::AudioTest, *dev, "1234", v)) << "still pressed";
    EXPECT_EQ(host.shown.back().title, "Test Audio Failed");
    EXPECT_EQ(controls.caption(Toggle::AudioTest), "Stop Test");

    // The fault has to go first, or stopAll would meet the same silence and the test would stay
    // marked as running.
    unit->faults() = {};
    controls.stopAll(*dev, "1234", v);
    EXPECT_FALSE(controls.anyRunning());
    EXPECT_FALSE(unitState().testRunning());
    EXPECT_EQ(unitState().playbackSection, 0);
    EXPECT_EQ(payloadOf(link::cmd::kAudioTest, 4), std::vector<uint8_t>(4, 0));
}

// Closing the window or switching site runs stopAll: a tone with a CG test,
// then a recording (which excludes the tone), each end with their stops.
TEST_F(UnitControls, StopAllEndsATheToneACgTestAndARecording)
{
    al::AudioControls controls;
    al::ControlValues v;
    v.tone = al::Tone::Att960;
    v.cgMode = al::CgMode::Caption;
    v.cgMask = 0x0003;
    ASSERT_TRUE(controls.press(Toggle::Tone, *dev, "1234", v));
    ASSERT_TRUE(controls.press(Toggle::CgTest, *dev, "1234", v));
    // The unit must really be playing before stopAll, otherwise the empty tone and mode 0 expected
    // afterwards would prove nothing.
    ASSERT_EQ(unitState().tone, "960");
    ASSERT_EQ(unitState().cgMode, 2);
    v.tone = al::Tone::Fsk1562;  // the list moved meanwhile
    controls.stopAll(*dev, "1234", v);
    EXPECT_FALSE(controls.anyRunning());
    EXPECT_EQ(unitState().tone, "");
    // Exactly one stop, chosen by the tone that was started, although the values passed in name an
    // FSK tone by now.
    EXPECT_EQ(unitState().toneStops, 1);
    EXPECT_EQ(unitState().cgMode, 0);
    EXPECT_EQ(unitState().cgTestStops, 1);

    // Possible only after the first stopAll, because a running tone keeps the record button
    // disabled.
    v.sectionNumber = 2;
    ASSERT_TRUE(controls.press(Toggle::Record, *dev, "1234", v));
    ASSERT_EQ(unitState().recordingSection, 2);
    controls.stopAll(*dev, "1234", v);
    EXPECT_FALSE(controls.anyRunning());
    EXPECT_EQ(unitState().recordingSection, 0);
    EXPECT_EQ(unitState().armedSection, 0);
    EXPECT_EQ(unitState().recordStops, 1);
    EXPECT_EQ(unit->openSessions(), 0);
}

TEST_F(UnitControls, GpiLabelsSayErrorWithoutTheirReplies)
{
    // Both questions go out without a logon, which the count of zero below confirms.
    const al::GpiReport r = al::QueryGpi(*dev);
    EXPECT_EQ(r.version, "2.10");
    EXPECT_EQ(r.states, "1, 0, 0, 1");
    EXPECT_EQ(countOf(link::cmd::kLogon), 0);

    unit->options().gpiPresent = false;
    // Without clearing, the two questions of the first report would be counted along with these.
    unit->clearRequestLog();
    const al::GpiReport absent = al::QueryGpi(*dev);
    EXPECT_EQ(absent.version, "ERROR");
    EXPECT_EQ(absent.states, "ERROR");
    // One question failing does not cut the report short: each label turns to ERROR by itself, and
    // no box is shown for either.
    EXPECT_EQ(countOf(link::cmd::kGpiQuery), 2) << "the second question goes out after the first failed";
    EXPECT_TRUE(host.shown.empty());
}

TEST_F(UnitControls, DebugRowsAddTheirTerminalLines)
{
    al::ControlValues v;
    v.numeric = 63;
    // The rows are picked by position, here 5 and 4 and further down 2 and 7 of the test items, so
    // adding or moving a row in those tables means changing these indexes.
    const auto& queries = al::DebugQueryItems();
    ASSERT_TRUE(al::RunOperation(*dev, QString(), *queries[5].row, v).ok);
    EXPECT_EQ(unitState().lastGpiQuery, 63);
    // The terminal gets a line of exactly 46 dashes ahead of the answer; the check includes it and
    // the line break.
    const QString dashes(46, QLatin1Char('-'));
    EXPECT_TRUE(host.terminal.contains(dashes + "\nGPI Board Status: 9")) << host.terminal.toStdString();

    v.numeric = 1;
    ASSERT_TRUE(al::RunOperation(*dev, QString(), *queries[4].row, v).ok);
    EXPECT_TRUE(host.terminal.contains("Audio File --> ")) << host.terminal.toStdString();

    const auto& tests = al::DebugTestItems();
    ASSERT_TRUE(al::RunOperation(*dev, QString(), *tests[2].row, v).ok);
    EXPECT_EQ(unitState().configInits, 1);
    // A session number would be at least kFirstSession, so a parameter of 0 shows that the command
    // went out without one.
    EXPECT_EQ(lastOf(link::cmd::kCommitConfig)->parameter, 0u) << "no logon";
    v.startCode = 1;
    v.endCode = 4;
    v.numeric = 300;
    v.text = "wrap";
    ASSERT_TRUE(al::RunOperation(*dev, "1234", *tests[7].row, v).ok);
    EXPECT_GE(lastOf(link::cmd::kFileWrapTest)->parameter, uint32_t(link::limits::kFirstSession));
    // Start code, end code, then 300 as 0x01, 0x2C with the high byte first, then the text. Only
    // the first 8 bytes are compared, so anything after "wrap" goes unchecked.
    EXPECT_EQ(payloadOf(link::cmd::kFileWrapTest, 8), (std::vector<uint8_t>{1, 4, 0x01, 0x2C, 'w', 'r', 'a', 'p'}));
    EXPECT_TRUE(host.shown.empty()) << "the debug rows show no messages";
}

TEST_F(UnitControls, PreviewFailureIsAPlainMessage)
{
    sim::Faults f;
    f.onlyCommand = link::cmd::kPreviewAlertAudio.value;
    // Status 0 is a failure for this command, whereas the recipient test takes it as success, so
    // the meaning of 0 cannot be shared between commands.
    f.forcedStatus = 0;
    unit->faults() = f;
    EXPECT_FALSE(al::RunOperation(*dev, QString(), al::ops::kPreviewAudio, {}).ok);
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "");
    EXPECT_EQ(host.shown[0].text, "An error occurred while previewing the alert audio");
}

TEST_F(UnitControls, StationMessageTestShowsTheEditedMessage)
{
    namespace sm = config::station_messages;
    al::ControlValues v;
    // The record gets its full length before defaults and setText write into it.
    v.stationMessage.assign(sm::kLength, 0);
    sm::defaults(v.stationMessage);
    v.stationMessage[sm::kMode] = sm::kCrawl;
    sm::setText(v.stationMessage, "You are watching KTMP");
    ASSERT_TRUE(al::RunOperation(*dev, "1234", al::ops::kStationMessageTest, v).ok);
    EXPECT_EQ(unitState().stationMessageTests, 1);
    const auto& got = unitState().lastStationMessageTest;
    ASSERT_EQ(got.size(), sm::kLength);
    EXPECT_EQ(got[0], 2);
    // The text's length, 21 characters, is at offset 12 and the text itself fills 13 to 33; the
    // end iterator at 34 is one past it.
    EXPECT_EQ(got[12], 21);
    EXPECT_EQ(std::string(got.begin() + 13, got.begin() + 34), "You are watching KTMP");
    EXPECT_GE(lastOf(link::cmd::kStationIdTest)->parameter, uint32_t(link::limits::kFirstSession));
    EXPECT_EQ(unit->openSessions(), 0);

    // A message the unit cannot show (disabled) is refused with the row's text.
    v.stationMessage[sm::kMode] = sm::kDisabled;
    EXPECT_FALSE(al::RunOperation(*dev, "1234", al::ops::kStationMessageTest, v).ok);
    // The box list is not cleared after the first run, so a size of one also shows that the
    // successful test put up no box.
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, "Test Station ID Message Failed");
    EXPECT_EQ(unitState().stationMessageTests, 1);
}

// A fixture of its own without a SetUp, because UnitControls would already have connected over TCP
// before the test could choose serial.
class SerialControls : public linkrig::Rig {};

TEST_F(SerialControls, DebugResetSendsTheTextFrameFirst)
{
    startSerial();
    ASSERT_TRUE(al::RunOperation(*dev, QString(), al::ops::kDebugReset, {}).ok);
    const auto& log = unit->requestLog();
    const auto frame = std::find_if(log.begin(), log.end(), [](const sim::ReceivedRequest& r) { return r.legacy; });
    const auto reset = std::find_if(log.begin(), log.end(), [](const sim::ReceivedRequest& r) {
        return !r.legacy && r.command == link::cmd::kReset.value;
    });
    // Both must be found before their positions are compared; an end iterator would make the order
    // check meaningless.
    ASSERT_NE(frame, log.end());
    ASSERT_NE(reset, log.end());
    EXPECT_LT(frame - log.begin(), reset - log.begin());
    EXPECT_EQ(unit->alertState().resets, 2) << "the text frame and the packet";
}

}  // namespace

#include "alerts/ops/board_audio.h"
#include "support/file_builders.h"

namespace {

class BoardAudio : public linkrig::Rig {
protected:
    void SetUp() override { startTcp(); }
    QString rawFile(int bytes)
    {
        QByteArray data(bytes, '\0');
        // Multiplying by 3 repeats every 256 bytes, so blocks 0 and 2 of 3200 bytes would be equal
        // without the added block number. With it byte 0 is 0, byte 3200 is 129 and byte 6400 is
        // 2, and a lost or swapped block shows in the comparison.
        for (int i = 0; i < bytes; ++i)
            data[i] = char(i * 3 + i / 3200);
        // Each call writes to the same name, so a second call in one test would replace the first
        // file.
        const QString path = dir.filePath("board.raw");
        EXPECT_TRUE(testsupport::writeFile(path, data));
        return path;
    }
};

TEST_F(BoardAudio, BlocksThenStopAndPlayOnEveryPath)
{
    const QString path = rawFile(33000);
    const al::BoardAudioResult r = al::SendAudioToBoard(*dev, path);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const auto& s = unit->alertControls();
    EXPECT_EQ(r.blocks, 10) << "the last 1000 bytes are not a whole block";
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(s.boardAudio.data()), qsizetype(s.boardAudio.size())),
              testsupport::readFile(path).left(32000));
    EXPECT_EQ(s.boardRecordStarts, 1);
    EXPECT_FALSE(s.boardRecording);
    // The play value comes from the file's size, 32998 here, and not from the 32000 bytes that
    // were sent.
    EXPECT_EQ(s.boardAudioPlayValue, std::optional<uint32_t>(33000 - 2));
    // Whole blocks plus two further steps: 33000 / 3200 is 10 in integers, so the bar runs to 12.
    EXPECT_EQ(host.progressHistory.front().maximum, 33000 / 3200 + 2);

    // ABORT after two blocks: the recorder still stops and plays.
    unit->alertControls() = {};
    // The unit's counters were reset just above; with the ten blocks of the first run still
    // counted, this would abort at once.
    host.abortWhen = [&] { return unit->alertControls().boardAudioBlocks >= 2; };
    const al::BoardAudioResult aborted = al::SendAudioToBoard(*dev, path);
    EXPECT_FALSE(aborted.ok);
    EXPECT_EQ(aborted.message, "Upload audio file has been aborted by an operator");
    // One stop and one play after the abort as well, so the unit is not left recording.
    EXPECT_EQ(unit->alertControls().boardRecordStops, 1);
    EXPECT_EQ(unit->alertControls().boardAudioPlays, 1);
    EXPECT_TRUE(host.pagesAreEnabled);

    unit->alertControls() = {};
    ASSERT_TRUE(al::PlayBoardAudio(*dev));
    // The call is given no file or length, and the value it sends is 480000.
    EXPECT_EQ(unit->alertControls().boardAudioPlayValue, std::optional<uint32_t>(480000));
}

TEST_F(BoardAudio, RefusesShortAudio)
{
    // One byte short of ten whole blocks of 3200. The file is judged before anything is asked of
    // the unit, so the request count stays at zero.
    EXPECT_FALSE(al::SendAudioToBoard(*dev, rawFile(31999)).ok);
    EXPECT_EQ(host.shown.back().text, "Invalid Audio File");
    EXPECT_EQ(unit->requestsReceived(), 0);
}

}  // namespace
