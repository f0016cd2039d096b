// Loading audio into the unit's sections against the simulated unit.
#include "link_session/link_rig.h"

#include "alerts/ops/audio_upload.h"
#include "support/file_builders.h"

using namespace linkrig;
namespace al = tempesta::alerts;

namespace {

// Uploads raw audio into the simulated unit's sections and checks the stored bytes, the number of
// blocks and what the operator is told. An upload is a start request naming the section, then data
// blocks of 2640 bytes with their offsets, then an end block. The end block travels under the same
// command as the data, so request counts include it, while the unit counts uploadBlocks and
// uploadEnds apart. Two tests hook requestHandled to add a fault rule between two requests. The
// command line test converts a wav file first and then loads the result.
TEST(AudioUploadPayloads, StartBlockAndEnd)
{
    // User2 is section 3, sent as a four-byte number with the high byte first. The unit files the
    // audio under such a number too: at(1) for Eas, at(2) for User1 and at(4) for User3.
    EXPECT_EQ(al::UploadStartPayload(al::AudioSection::User2), (std::vector<uint8_t>{0, 0, 0, 3}));
    const std::vector<uint8_t> audio{0xAA, 0xBB};
    // The offset goes high byte first, so 0x00012345 becomes 00 01 23 45. The four bytes before it
    // are zero for data; the end block has a 1 in the last of them.
    EXPECT_EQ(al::UploadBlockPayload(0x00012345, audio),
              (std::vector<uint8_t>{0, 0, 0, 0, 0x00, 0x01, 0x23, 0x45, 0xAA, 0xBB}));
    const auto end = al::UploadEndPayload();
    ASSERT_EQ(end.size(), 2640u);
    EXPECT_EQ(end[3], 1);
    // With 2640 bytes, a 1 at index 3 and 2639 zeros, the whole block is pinned down without
    // listing it.
    EXPECT_EQ(std::count(end.begin(), end.end(), uint8_t(0)), 2639);
}

class AudioUpload : public Rig {
protected:
    QString rawFile(size_t bytes)
    {
        QByteArray data(qsizetype(bytes), '\0');
        // The first term alone repeats after 256 bytes. Block 0 starts with 0 and block 1 with
        // 2640 * 7 + 1 = 18481, whose low byte is 49, so a block stored at the wrong offset shows
        // in the comparison.
        for (size_t i = 0; i < bytes; ++i)
            data[qsizetype(i)] = char(i * 7 + i / 2640);  // each block different
        const QString path = dir.path() + "/audio.raw";
        // ASSERT_ macros return without a value and do not compile in a function that returns one,
        // hence EXPECT here.
        EXPECT_TRUE(testsupport::writeFile(path, data));
        return path;
    }
    void SetUp() override
    {
        image.setAllDefaults();
        startTcp();
    }
};

TEST_F(AudioUpload, SendsWholeBlocksAtTheirOffsetsThenTheEnd)
{
    const QString path = rawFile(33000);
    const al::UploadResult r = al::UploadAudioSection(*dev, image, path, al::AudioSection::Eas);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.blocks, 12) << "33000 bytes: 12 whole blocks, the last 1320 bytes are not sent";
    EXPECT_EQ(unit->alertState().uploadBlocks, 12);
    EXPECT_EQ(unit->alertState().uploadEnds, 1);
    // 12 * 2640 is 31680, the part of the file that fills whole blocks.
    const QByteArray sent = testsupport::readFile(path).left(12 * 2640);
    const auto& stored = unit->alertState().audio.at(1);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(stored.data()), qsizetype(stored.size())), sent);
    // The integer division gives 12, so the maximum is 14, two steps more than the data blocks.
    EXPECT_EQ(host.progressHistory.front().maximum, 33000 / 2640 + 2);
    EXPECT_TRUE(host.pagesAreEnabled);
}

TEST_F(AudioUpload, ABusyBlockIsSentOnceMore)
{
    const QString path = rawFile(13 * 2640);
    int blocks = 0;
    QObject::connect(unit.get(), &sim::SimUnit::requestHandled, [&](quint32 command, int) {
        // The command is tested first, so ++blocks counts block requests alone. The rule is added
        // after the first one and not again, as blocks is then past 1.
        if (command != link::cmd::kAudioUploadBlock.value || ++blocks != 1)
            return;
        sim::Faults f;  // the second block meets a busy unit once
        f.onlyCommand = link::cmd::kAudioUploadBlock.value;
        // Ties the rule to one exchange: if the first block was request n, request n + 1 is
        // answered busy and the resend gets through.
        f.onlyExchange = unit->requestsReceived() + 1;
        f.forcedStatus = 0;
        unit->faultRules().push_back(f);
    });
    const al::UploadResult r = al::UploadAudioSection(*dev, image, path, al::AudioSection::User1);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(countOf(link::cmd::kAudioUploadBlock), 13 + 1 + 1) << "13 blocks, one resent, the end";
    // The resent block lands at its own offset: 34320 bytes are stored, not 14 blocks' worth.
    EXPECT_EQ(unit->alertState().audio.at(2).size(), 13u * 2640);
    EXPECT_EQ(unit->alertState().uploadBlocks, 13);
}

TEST_F(AudioUpload, AnEndBlockTheUnitNeverTookIsAFailure)
{
    const QString path = rawFile(13 * 2640);
    sim::Faults silent, refused, busy;
    silent.noReply = true;
    refused.forcedStatus = -3;
    busy.forcedStatus = 0;
    const struct {
        const char* name;
        sim::Faults fault;
        // Of these three answers only busy earns a resend, and just one: 2 end blocks go out for
        // it, 1 when the unit refuses or stays silent.
        int endBlocksSent;
        const char* messageStart;  // a status's own text comes before the upload's
    } cases[] = {{"no reply", silent, 1, "No Reply"},
                 {"refused", refused, 1, "Encoder/Decoder Busy"},
                 {"busy twice", busy, 2, "An error occurred while uploading audio data"}};
    for (const auto& c : cases) {
        unit->clearRequestLog();
        // The hook compares uploadBlocks with exactly 13, so each case has to start counting from
        // zero.
        unit->alertState() = {};
        // Once the last data block is in, every further block request (the
        // end block) meets the fault.
        const auto hook = QObject::connect(unit.get(), &sim::SimUnit::requestHandled, [&](quint32 command, int) {
            // The empty() test keeps the rule from being added twice: a failing end block can fire
            // this hook again while uploadBlocks is still 13.
            if (command == link::cmd::kAudioUploadBlock.value && unit->alertState().uploadBlocks == 13 &&
                unit->faultRules().empty()) {
                sim::Faults f = c.fault;
                // No exchange number is set, so the rule meets the resend as well; that makes the
                // unit busy twice.
                f.onlyCommand = link::cmd::kAudioUploadBlock.value;
                unit->faultRules().push_back(f);
            }
        });
        const al::UploadResult r = al::UploadAudioSection(*dev, image, path, al::AudioSection::Eas);
        // The lambda refers to this pass's c, and a hook left connected would run beside the next
        // one.
        QObject::disconnect(hook);
        // A rule left over would hit the next case's first data block and keep its hook from
        // arming.
        unit->faultRules().clear();
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.message.startsWith(QLatin1String(c.messageStart))) << c.name << ": " << r.message.toStdString();
        EXPECT_EQ(countOf(link::cmd::kAudioUploadBlock), 13 + c.endBlocksSent) << c.name;
    }
}

TEST_F(AudioUpload, AbortStillSendsTheEndBlock)
{
    const QString path = rawFile(20 * 2640);
    // The condition stays true once two blocks are in, so the end block has to go out in spite of
    // a standing abort.
    host.abortWhen = [&] { return unit->alertState().uploadBlocks >= 2; };
    const al::UploadResult r = al::UploadAudioSection(*dev, image, path, al::AudioSection::Eas);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Upload audio file has been aborted by an operator");
    EXPECT_EQ(unit->alertState().uploadEnds, 1);
    EXPECT_LT(unit->alertState().uploadBlocks, 20);
}

TEST_F(AudioUpload, AUserSectionTakesAtMostSixtySeconds)
{
    const QString path = rawFile(150 * 16000);
    const al::UploadResult r = al::UploadAudioSection(*dev, image, path, al::AudioSection::User3);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // Converted audio takes 16000 bytes a second, so the 150-second file is cut to 60 seconds,
    // 960000 bytes, and then to whole blocks: 363 * 2640 = 958320.
    EXPECT_EQ(r.bytesSent, size_t(960000 / 2640 * 2640));
    EXPECT_EQ(unit->alertState().audio.at(4).size(), size_t(960000 / 2640 * 2640));
}

TEST_F(AudioUpload, RefusesWhatCannotBeUploaded)
{
    EXPECT_FALSE(al::UploadAudioSection(*dev, image, rawFile(31999), al::AudioSection::Eas).ok);
    EXPECT_EQ(host.shown.back().text, "Invalid Audio Data - Aborting Upload.");
    // The upper half holds 6 and the lower half 0x63, which is 99. The unit is already running, so
    // the upload has to go by the version it reports now.
    unit->options().identity.applicationVersion = 0x00060063;  // 6.99
    EXPECT_FALSE(al::UploadAudioSection(*dev, image, rawFile(32000), al::AudioSection::Eas).ok);
    EXPECT_TRUE(host.shown.back().text.startsWith("Uploading audio files is not supported"));
    EXPECT_EQ(countOf(link::cmd::kAudioUploadStart), 0);
}

}  // namespace

#include "app/cli/cli_audio.h"
#include "link_session/cli_rig.h"

#include <QProcess>

namespace {

class AudioCli : public clirig::CliRig {};

TEST_F(AudioCli, UploadConvertsAndLoadsTheSection)
{
    writeSite("plant", "Ethernet TCP Port", "1234");
    const QString wav = root() + "tone.wav";
    // Four seconds of tone at 16 kHz: 4 * 16000 bytes once converted.
    QProcess sox;
    // The wav holds two bytes a sample and the converted form one, hence 64000 bytes and not
    // 128000.
    sox.start("sox", {"-n", "-r", "16000", "-c", "1", "-b", "16", wav, "synth", "4", "sine", "1000"});
    // Also false when sox could not be started, so the test stops here on a machine without it.
    ASSERT_TRUE(sox.waitForFinished(60000));
    ASSERT_EQ(sox.exitCode(), 0);
    auto run = [&](const QStringList& args) {
        return runWith([](const QString& r, const QStringList& a, QByteArray& o,
                          QByteArray& e) { return cli::audioCommand(r, a, o, e); },
                       args);
    };
    EXPECT_EQ(run({"upload", "--site", "plant", "--section", "user1", wav}), 2);
    EXPECT_EQ(unit->requestsReceived(), 0);
    ASSERT_EQ(run({"upload", "--site", "plant", "--section", "user1", wav, "--yes"}), 0) << err.toStdString();
    // 64000 / 2640 is 24, so 63360 bytes are stored and the last 640 are left out.
    EXPECT_EQ(json()["blocks"].toInt(), 64000 / 2640);
    EXPECT_EQ(unit->alertState().audio.at(2).size(), size_t(64000 / 2640 * 2640));
    EXPECT_EQ(unit->alertState().uploadEnds, 1);
}

}  // namespace
