// WAV checking and conversion to the unit's raw audio. Every WAV file is
// built here byte by byte; the conversions run the real SoX, or small shell
// scripts standing in for a converter that fails, hangs or misbehaves.
#include "alerts/ops/audio_convert.h"
#include "alerts/wav_info.h"
#include "link/operator_host.h"

#include "support/file_builders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

using namespace tempesta::alerts;
using tempesta::link::OperatorHost;
using tempesta::link::ScriptedHost;

namespace {

// --- WAV building --------------------------------------------------------

QByteArray le16(uint16_t v) { return QByteArray(1, char(v & 0xFF)) + char(v >> 8); }
// The low half goes first and each half is itself low byte first, so 48000 (0x0000BB80) becomes
// the bytes 80 BB 00 00.
QByteArray le32(uint32_t v) { return le16(uint16_t(v)) + le16(uint16_t(v >> 16)); }

// A chunk as it is written; `size` overrides the declared size.
QByteArray chunk(const char* id, const QByteArray& body, std::optional<uint32_t> size = std::nullopt)
{
    // The id must supply four characters, which is why "fmt " carries its trailing space. No pad
    // byte is added after an odd body; a row that wants one puts it in the body and passes the
    // smaller size itself.
    return QByteArray(id, 4) + le32(size.value_or(uint32_t(body.size()))) + body;
}

// Gives the 16-byte form of the fmt body: 2 + 2 + 4 + 4 + 2 + 2. A caller that needs 18 bytes
// appends le16(0). Passing `byteRate` lets a test write a rate that disagrees with the other
// fields, such as 0.
QByteArray fmtBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, std::optional<uint32_t> byteRate = {})
{
    // Bytes for one sample across the channels: 2 for mono 16-bit, 4 for stereo 16-bit. The
    // default byte rate builds on it, so 8000 samples per second in mono 16-bit give 16000.
    const uint16_t align = uint16_t(channels * bits / 8);
    return le16(tag) + le16(channels) + le32(rate) + le32(byteRate.value_or(rate * align)) + le16(align) + le16(bits);
}

// "RIFF", a RIFF size (right unless given), "WAVE", then the chunks.
QByteArray riff(const QByteArray& chunks, std::optional<uint32_t> riffSize = std::nullopt)
{
    // The size counts "WAVE" and the chunks but not the 8 bytes before them, so the default equals
    // the file length minus 8.
    return "RIFF" + le32(riffSize.value_or(uint32_t(4 + chunks.size()))) + "WAVE" + chunks;
}

// Sample bytes with a pattern that has no long runs.
QByteArray samples(int n)
{
    QByteArray b(n, '\0');
    // 37 is odd, so the values go through all 256 bytes before repeating, and neighbours always
    // differ: 11, 48, 85 and so on. A swapped or shifted byte therefore shows up in a comparison.
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 37 + 11) & 0xFF);
    return b;
}

// 8-bit mono at `rate` samples per second: the byte rate is `rate`, so long
// durations stay small.
QByteArray wav8(uint32_t seconds, uint32_t rate = 1000)
{
    // At the default rate even 599 seconds take only 599000 bytes of samples, so the long rows are
    // cheap to write.
    return riff(chunk("fmt ", fmtBody(1, 1, rate, 8)) + chunk("data", samples(int(seconds * rate))));
}

// The span only points into `b` and owns nothing, so the array must outlive it and stay unmodified
// while it is in use.
std::span<const uint8_t> view(const QByteArray& b)
{
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}

using testsupport::readFile;
using testsupport::writeFile;

// --- ReadWavInfo ------------------------------------------------------------

struct InfoRow {
    // One file and the fields expected from it. For rows that are not usable the numbers are
    // written as zeros and not read: expectInfo compares the whole result with an empty WavInfo
    // instead.
    const char* name;
    QByteArray file;
    bool usable;
    uint32_t fmtSize, formatTag, byteRate, dataSize, dataOffset, duration;
};

// The offsets follow from the layout: 12 bytes of RIFF header, then 8 bytes plus the body for each
// chunk. With a 16-byte fmt chunk the samples start at 12 + 24 + 8 = 44; a 10-byte LIST chunk in
// front adds 18 and gives 62.
std::vector<InfoRow> infoRows()
{
    // The usable rows all describe this same mono 16-bit format at 8000 samples per second, which
    // lets expectInfo compare channels, rate, alignment and bits with constants. A new usable row
    // must keep to it or extend InfoRow.
    const QByteArray pcm16 = chunk("fmt ", fmtBody(1, 1, 8000, 16));  // 16000 bytes/s
    // Exactly 3 seconds at 16000 bytes per second. The clipped row has 20000 bytes instead, 1.25
    // seconds, and expects 1 because durations are whole seconds rounded down.
    const QByteArray three = samples(48000);
    // The sizes near 4 GiB are chosen to wrap in 32-bit arithmetic. For the fmt chunk at offset
    // 12, 12 + 8 + 0xFFFFFFF8 wraps back to 12, so a scan adding in 32 bits would land on the same
    // chunk again. In the padded LIST row the scan continues at offset 49, one byte early, and
    // takes "a" and three size bytes as a size of 12288097.
    std::vector<InfoRow> rows = {
        {"canonical", riff(pcm16 + chunk("data", three)), true, 16, 1, 16000, 48000, 44, 3},
        {"header only, no samples", riff(pcm16 + chunk("data", {})), true, 16, 1, 16000, 0, 44, 0},
        {"fmt after another chunk", riff(chunk("LIST", samples(10)) + pcm16 + chunk("data", three)), true, 16, 1, 16000,
         48000, 62, 3},
        {"fmt of 18 bytes", riff(chunk("fmt ", fmtBody(1, 1, 8000, 16) + le16(0)) + chunk("data", three)), true, 18, 1,
         16000, 48000, 46, 3},
        // The scan takes only a PCM fmt chunk.
        {"float fmt skipped for a later PCM one",
         riff(chunk("JUNK", samples(4)) + chunk("fmt ", fmtBody(3, 1, 8000, 32)) + pcm16 + chunk("data", three)), true,
         16, 1, 16000, 48000, 80, 3},
        {"odd chunk without pad byte", riff(pcm16 + chunk("LIST", samples(5)) + chunk("data", three)), true, 16, 1,
         16000, 48000, 57, 3},
        // A pad byte after an odd chunk is not stepped over: the scan then
        // reads a size out of "data" itself, which runs past the file.
        {"odd chunk with pad byte",
         riff(pcm16 + chunk("LIST", samples(5) + QByteArray(1, '\0'), 5) + chunk("data", three)), false, 0, 0, 0, 0, 0,
         0},
        {"data size past the end is clipped", riff(pcm16 + chunk("data", samples(20000), 48000)), true, 16, 1, 16000,
         20000, 44, 1},
        {"stale RIFF size", riff(pcm16 + chunk("data", three), 0), true, 16, 1, 16000, 48000, 44, 3},
        {"byte rate 0", riff(chunk("fmt ", fmtBody(1, 1, 8000, 16, 0)) + chunk("data", three)), false, 0, 0, 0, 0, 0,
         0},
        {"chunk size near 4 GiB", riff(pcm16 + chunk("JUNK", samples(8), 0xFFFFFFF0u) + chunk("data", three)), false, 0,
         0, 0, 0, 0, 0},
        {"fmt chunk size near 4 GiB", riff(chunk("fmt ", fmtBody(1, 1, 8000, 16), 0xFFFFFFF8u) + chunk("data", three)),
         false, 0, 0, 0, 0, 0, 0},
        {"no data chunk", riff(pcm16 + chunk("JUNK", three)), false, 0, 0, 0, 0, 0, 0},
        {"no PCM fmt chunk", riff(chunk("JUNK", samples(4)) + chunk("data", three)), false, 0, 0, 0, 0, 0, 0},
        {"not RIFF", riff(pcm16 + chunk("data", three)).replace(0, 4, "RIFX"), false, 0, 0, 0, 0, 0, 0},
        {"not WAVE", riff(pcm16 + chunk("data", three)).replace(8, 4, "AVI "), false, 0, 0, 0, 0, 0, 0},
        {"43 bytes", riff(pcm16 + chunk("data", three)).left(43), false, 0, 0, 0, 0, 0, 0},
        {"cut inside the fmt scan", riff(chunk("LIST", samples(10)) + pcm16 + chunk("data", three)).left(60), false, 0,
         0, 0, 0, 0, 0},
    };
    return rows;
}

// `how` says which overload produced `w`, so a failure names both the row and the route. The
// ASSERT ends only this helper, and the caller goes on to the next row.
void expectInfo(const InfoRow& row, const WavInfo& w, const char* how)
{
    SCOPED_TRACE(std::string(row.name) + " via " + how);
    ASSERT_EQ(w.usable(), row.usable);
    if (!row.usable) {
        // A rejected file must leave nothing half filled in, even where the scan had already found
        // a good fmt chunk before failing, as in the row without a data chunk.
        EXPECT_EQ(w, WavInfo{});
        return;
    }
    EXPECT_EQ(std::string(w.riffId.data(), 4), "RIFF");
    // The expected value comes from the length of the file, not from its header. In the row with
    // the stale size the header holds 0, and the result must still be the length minus 8.
    EXPECT_EQ(w.riffSize, uint32_t(row.file.size() - 8));
    EXPECT_EQ(std::string(w.waveId.data(), 4), "WAVE");
    EXPECT_EQ(std::string(w.fmtId.data(), 4), "fmt ");
    EXPECT_EQ(std::string(w.dataId.data(), 4), "data");
    EXPECT_EQ(w.fmtSize, row.fmtSize);
    EXPECT_EQ(w.formatTag, row.formatTag);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.sampleRate, 8000u);
    EXPECT_EQ(w.byteRate, row.byteRate);
    EXPECT_EQ(w.blockAlign, 2);
    EXPECT_EQ(w.bitsPerSample, 16);
    EXPECT_EQ(w.dataSize, row.dataSize);
    EXPECT_EQ(w.dataOffset, row.dataOffset);
    EXPECT_EQ(w.durationSeconds, row.duration);
}

TEST(ReadWavInfo, ChunkScansBytesAndDeviceAlike)
{
    // Each row goes through both overloads with the same expectations, so a change to one scan
    // that is not made in the other fails here.
    for (const InfoRow& row : infoRows()) {
        expectInfo(row, ReadWavInfo(view(row.file)), "bytes");
        // QBuffer works on the array it is pointed at and wants a non-const one, while the row is
        // const. The copy is declared before the device so that it outlives it.
        QByteArray copy = row.file;
        QBuffer device(&copy);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        expectInfo(row, ReadWavInfo(device), "device");
    }
}

// --- ConvertWavForUnit ------------------------------------------------------

const QString kTruncateTitle = QStringLiteral("Warning, WAV File Will Be Truncated");
// Compared character for character, line breaks included. The CLI test expects the same text in
// its JSON messages, so a change of wording affects both.
const QString kUserQuestion = QStringLiteral(
    "Warning, the selected Tempesta User Audio File has a\nmaximum length of 1 minute. The WAV file duration exceeds\n"
    "this limit and will be truncated if the file is uploaded.\n\nPress OK to Continue with the upload or Cancel to "
    "Abort.");
const QString kEasQuestion = QStringLiteral(
    "Warning, the selected Tempesta EAS Audio File has a maximum\nlength of 2 minutes. The WAV file duration exceeds "
    "this limit\nand will be truncated if the file is uploaded.\n\nPress OK to Continue or Cancel to Abort.");
const QString kFailedTitle = QStringLiteral("Error - Converting Audio Format");
const QString kFailedText =
    QStringLiteral("An error occurred while converting the audio\nfile to the format required by the Tempesta.");

// Empty when sox is not on PATH. The tests that need the real program assert on this first, so a
// machine without it fails with a clear message instead of a conversion error.
QString sox() { return QStandardPaths::findExecutable(QStringLiteral("sox")); }

// Each test gets its own temporary folder, with inputs and scripts directly in it and the
// converter's output in the "tmp" folder below. The folder is removed with the fixture.
class Convert : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        out = dir.filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(out));
    }
    QString wav(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    // A converter standing in for SoX: a shell script with `body`.
    QString script(const QString& name, const QString& body)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(writeFile(path, ("#!/bin/sh\n" + body + "\n").toUtf8()));
        // A freshly written file is not executable, and without the execute bit the script could
        // not be started as a program. MissingConverterIsReported uses that very case by naming a
        // WAV file as the converter.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    ConvertOptions options(const QString& converter = QStringLiteral("sox")) const
    {
        ConvertOptions o;
        o.converterProgram = converter;
        o.outputFolder = out;
        return o;
    }
    // Tests use this path both to find the result and to check that none is left after a failure,
    // so it has to match the name the conversion picks in the output folder.
    QString rawPath() const { return QDir(out).filePath(QStringLiteral("eas_audio.raw")); }

    QTemporaryDir dir;
    QString out;
};

// Real SoX: a mono 8000/s 16-bit file needs no resampling and no mixing,
// so the raw output is exactly the input's samples with each pair swapped.
TEST_F(Convert, SoxWritesBigEndianSamplesUnchanged)
{
    ASSERT_FALSE(sox().isEmpty()) << "sox is needed on PATH";
    // 48000 bytes are 3 seconds, the shortest duration that DurationLimitsAndTruncationQuestion
    // expects to be converted.
    const QByteArray pcm = samples(3 * 16000);
    const QString input = wav(QStringLiteral("tone.wav"), riff(chunk("fmt ", fmtBody(1, 1, 8000, 16)) +
                                                               chunk("LIST", samples(8)) + chunk("data", pcm)));
    ScriptedHost host;
    const QString raw = ConvertWavForUnit(input, AudioSection::Eas, host, options());
    ASSERT_EQ(raw, rawPath());
    EXPECT_TRUE(host.shown.empty());
    QByteArray swapped = pcm;
    // Turns the little-endian pairs of the WAV file into big-endian ones: the first two bytes, 11
    // and 48, become 48 and 11.
    for (qsizetype i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    EXPECT_EQ(readFile(raw), swapped);
}

// Real SoX: stereo at 16000/s is mixed to one channel and halved in rate.
// Both channels hold the same constant, so the middle of the output holds it
// too, most significant byte first.
TEST_F(Convert, SoxMixesAndResamplesToUnitFormat)
{
    ASSERT_FALSE(sox().isEmpty()) << "sox is needed on PATH";
    QByteArray pcm;
    // 3 seconds of 16000 frames with two samples each, 192000 bytes in all. Divided by the byte
    // rate of 64000 that gives a duration of 3 seconds.
    for (int i = 0; i < 3 * 16000 * 2; ++i)
        pcm += le16(0x1234);
    const QString input =
        wav(QStringLiteral("stereo.wav"), riff(chunk("fmt ", fmtBody(1, 2, 16000, 16)) + chunk("data", pcm)));
    ScriptedHost host;
    const QString raw = ConvertWavForUnit(input, AudioSection::User2, host, options());
    ASSERT_FALSE(raw.isEmpty());
    const QByteArray bytes = readFile(raw);
    // 3 seconds at 8000 samples of 2 bytes. Resampling may end a few samples off, so 16 bytes, or
    // 8 samples, are allowed either way.
    EXPECT_NEAR(double(bytes.size()), 48000.0, 16.0);
    // Dividing by 4 and doubling keeps the offset even, so it falls on the first byte of a sample;
    // for 48002 bytes it gives 24000, where a plain half would be 24001. The middle is used
    // because the resampling filter can disturb the ends.
    const int mid = (bytes.size() / 4) * 2;
    // The casts to uint8_t stop a byte of 0x80 or more from being sign-extended before the two are
    // joined.
    const int value = (uint8_t(bytes[mid]) << 8) | uint8_t(bytes[mid + 1]);
    EXPECT_NEAR(value, 0x1234, 2);
}

// Duration limits and the truncation question, converted by real SoX.
TEST_F(Convert, DurationLimitsAndTruncationQuestion)
{
    ASSERT_FALSE(sox().isEmpty()) << "sox is needed on PATH";
    struct Row {
        AudioSection section;
        uint32_t seconds;
        std::optional<OperatorHost::Answer> answer;  // to the question, if one is expected
        QString question;                            // empty: none asked
        bool converted;
    };
    using A = OperatorHost::Answer;
    // The rows sit on either side of each limit: 2 and 3, 60 and 61, 120 and 121, 599 and 600
    // seconds. A file of exactly 60 or 120 seconds raises no question, and Cancel must leave no
    // output.
    const Row rows[] = {
        {AudioSection::Eas, 2, {}, {}, false},
        {AudioSection::Eas, 3, {}, {}, true},
        {AudioSection::Eas, 120, {}, {}, true},
        {AudioSection::Eas, 121, A::Cancel, kEasQuestion, false},
        {AudioSection::Eas, 121, A::Ok, kEasQuestion, true},
        {AudioSection::User1, 2, {}, {}, false},
        {AudioSection::User1, 60, {}, {}, true},
        {AudioSection::User2, 61, A::Cancel, kUserQuestion, false},
        {AudioSection::User3, 61, A::Ok, kUserQuestion, true},
        {AudioSection::Eas, 599, A::Ok, kEasQuestion, true},
        {AudioSection::Eas, 600, {}, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "section " << int(row.section) << ", " << row.seconds << " s");
        const QString input = wav(QStringLiteral("in.wav"), wav8(row.seconds));
        // The rows share one output name, so a file from the row before would hide a missing
        // result or break the check that nothing was written.
        QFile::remove(rawPath());
        ScriptedHost host;
        if (row.answer)
            host.answers.push_back(*row.answer);
        const QString raw = ConvertWavForUnit(input, row.section, host, options());
        std::vector<ScriptedHost::Shown> expectedShown;
        if (!row.question.isEmpty())
            expectedShown.push_back({kTruncateTitle, row.question});
        // Files outside 3 to 599 seconds get only the error. At 600 seconds the EAS limit is
        // exceeded as well, yet no truncation question is expected.
        if (row.seconds < 3 || row.seconds > 599)
            expectedShown.push_back(
                {QStringLiteral("WAV Audio File Error"), QStringLiteral("Error Opening WAV Audio File")});
        // ASSERT, because the loop below indexes both lists by the expected size.
        ASSERT_EQ(host.shown.size(), expectedShown.size());
        for (size_t i = 0; i < expectedShown.size(); ++i) {
            EXPECT_EQ(host.shown[i].title, expectedShown[i].title);
            EXPECT_EQ(host.shown[i].text, expectedShown[i].text);
        }
        EXPECT_EQ(!raw.isEmpty(), row.converted);
        // The whole file is converted; cutting to the section is the upload's job.
        if (row.converted)
            EXPECT_NEAR(double(QFileInfo(raw).size()), row.seconds * 16000.0, 16.0);
        else
            EXPECT_FALSE(QFileInfo::exists(rawPath()));
    }
}

TEST_F(Convert, MissingConverterIsReported)
{
    const QString input = wav(QStringLiteral("in.wav"), wav8(3));
    // Three ways to have no converter: a bare name that is not on PATH, a path where no file
    // exists, and an existing file that cannot be executed. All must give the same message.
    for (const QString& program : {QStringLiteral("no-such-audio-converter"), dir.filePath(QStringLiteral("absent")),
                                   dir.filePath(QStringLiteral("in.wav")) /* not executable */}) {
        SCOPED_TRACE(program.toStdString());
        ScriptedHost host;
        EXPECT_TRUE(ConvertWavForUnit(input, AudioSection::Eas, host, options(program)).isEmpty());
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0].title, QStringLiteral("Error - Cannot Convert Audio"));
        // Only the beginning is compared, so the rest of the message can change without breaking
        // this test.
        EXPECT_TRUE(host.shown[0].text.startsWith(
            QStringLiteral("Cannot convert the WAV audio file to the correct format for the Tempesta.\nThe audio "
                           "conversion application is missing.")));
    }
}

// Stand-in converters: the argument list they get, and what is made of
// their exit and their output. Each run starts with a stale output in place.
TEST_F(Convert, ConverterResultIsChecked)
{
    // 3 seconds of input call for 3 * 16000 = 48000 bytes of output, and the sizes in the rows are
    // measured against that: 49000 is accepted, while 16000 and the odd 47999 are refused.
    const QString input = wav(QStringLiteral("in.wav"), wav8(3));
    const QString args = dir.filePath(QStringLiteral("args.txt"));
    struct Row {
        const char* name;
        QString body;
        bool converted;
    };
    // The output path is the 11th argument.
    const Row rows[] = {
        {"good output", QStringLiteral("printf '%s\\n' \"$@\" > '%1'\nhead -c 48000 /dev/zero > \"${11}\"").arg(args),
         true},
        {"output a little long", QStringLiteral("head -c 49000 /dev/zero > \"${11}\""), true},
        {"exit 0, no output", QStringLiteral("exit 0"), false},
        {"exit 0, output far too short", QStringLiteral("head -c 16000 /dev/zero > \"${11}\""), false},
        {"exit 0, output of odd size", QStringLiteral("head -c 47999 /dev/zero > \"${11}\""), false},
        {"full output, exit 2", QStringLiteral("head -c 48000 /dev/zero > \"${11}\"\nexit 2"), false},
        {"killed by a signal", QStringLiteral("head -c 48000 /dev/zero > \"${11}\"\nkill -9 $$"), false},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The stale file has exactly the size of a good result. Were it left in place, the
        // converter that exits with 0 and writes nothing would seem to have succeeded.
        ASSERT_TRUE(writeFile(rawPath(), QByteArray(48000, 'x')));
        ScriptedHost host;
        const QString converter = script(QStringLiteral("conv%1.sh").arg(n++), row.body);
        const QString raw = ConvertWavForUnit(input, AudioSection::Eas, host, options(converter));
        EXPECT_EQ(!raw.isEmpty(), row.converted);
        if (row.converted) {
            EXPECT_EQ(raw, rawPath());
            EXPECT_TRUE(host.shown.empty());
            EXPECT_FALSE(readFile(raw).contains('x'));
        } else {
            EXPECT_FALSE(QFileInfo::exists(rawPath()));
            ASSERT_EQ(host.shown.size(), 1u);
            EXPECT_EQ(host.shown[0].title, kFailedTitle);
            EXPECT_EQ(host.shown[0].text, kFailedText);
        }
    }
    const QStringList expectedArgs = {"-V1",    "-D",      QFileInfo(input).absoluteFilePath(),
                                      "-t",     "raw",     "-e",
                                      "signed", "-b",      "16",
                                      "-B",     rawPath(), "channels",
                                      "1",      "rate",    "8k"};
    // The script's printf ends every argument with a newline, the last one too, hence the extra
    // one here.
    EXPECT_EQ(QString::fromUtf8(readFile(args)), expectedArgs.join('\n') + '\n');
}

// A converter that never finishes is killed at the time limit, and the part
// it wrote is removed.
TEST_F(Convert, HungConverterIsKilled)
{
    const QString input = wav(QStringLiteral("in.wav"), wav8(3));
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    // The exec makes sleep take over the shell's process, so the id written by $$ is that of the
    // process that hangs. Without it the shell would wait on a child with another id.
    const QString converter =
        script(QStringLiteral("hang.sh"), QStringLiteral("echo $$ > '%1'\nhead -c 1000 /dev/zero > \"${11}\"\n"
                                                         "exec sleep 600")
                                              .arg(pidFile));
    ConvertOptions o = options(converter);
    // Far below the 600 seconds of sleep, but the script still needs time to write its id, or the
    // check of `pid` below fails.
    o.timeLimitMs = 300;
    ScriptedHost host;
    EXPECT_TRUE(ConvertWavForUnit(input, AudioSection::Eas, host, o).isEmpty());
    ASSERT_EQ(host.shown.size(), 1u);
    EXPECT_EQ(host.shown[0].title, kFailedTitle);
    EXPECT_FALSE(QFileInfo::exists(rawPath()));
    bool ok = false;
    const pid_t pid = pid_t(readFile(pidFile).trimmed().toInt(&ok));
    // The id must be positive: kill with 0 addresses the test's own process group and would not
    // test the converter at all.
    ASSERT_TRUE(ok && pid > 0);
    // Killed and reaped: the process id no longer exists.
    EXPECT_EQ(::kill(pid, 0), -1);
    // Signal 0 only asks whether the process exists. A process that was killed but not yet waited
    // for still counts, so ESRCH also shows that it was reaped.
    EXPECT_EQ(errno, ESRCH);
}

// --- tempesta-cli audio -----------------------------------------------------

struct CliRun {
    // Stays -1 when the program does not start or does not finish in time, which matches none of
    // the exit codes the tests expect.
    int rc = -1;
    QByteArray out, err;
};

// Runs the real command-line program and waits up to two minutes for it, which leaves room for
// conversions. Output and errors are kept apart, so the JSON in `out` can be parsed on its own.
CliRun cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(TEMPESTA_CLI_PATH), args);
    CliRun r;
    if (!p.waitForFinished(120000))
        return r;
    r.rc = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

TEST(AudioCli, InfoAndConvert)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("good.wav"));
    const QString bad = dir.filePath(QStringLiteral("bad.wav"));
    const QString longer = dir.filePath(QStringLiteral("long.wav"));
    const QString out = dir.filePath(QStringLiteral("out.raw"));
    // An 18-byte fmt body and an odd sample count at once: the samples start at 12 + 26 + 8 = 46,
    // and 64001 / 16000 is rounded down to 4 seconds.
    ASSERT_TRUE(
        writeFile(good, riff(chunk("fmt ", fmtBody(1, 1, 8000, 16) + le16(0)) + chunk("data", samples(64001)))));
    ASSERT_TRUE(writeFile(bad, riff(chunk("fmt ", fmtBody(1, 1, 8000, 16, 0)) + chunk("data", samples(64000)))));
    // One second over the limit for user sections, so converting it raises the truncation
    // question.
    ASSERT_TRUE(writeFile(longer, wav8(61)));

    CliRun r = cli({"audio", "info", good});
    ASSERT_EQ(r.rc, 0) << r.err.constData();
    const QJsonObject info = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(info["riffId"].toString(), "RIFF");
    EXPECT_EQ(info["riffSize"].toInt(), 4 + 26 + 8 + 64001);
    EXPECT_EQ(info["fmtSize"].toInt(), 18);
    EXPECT_EQ(info["byteRate"].toInt(), 16000);
    EXPECT_EQ(info["dataId"].toString(), "data");
    EXPECT_EQ(info["dataSize"].toInt(), 64001);
    EXPECT_EQ(info["dataOffset"].toInt(), 46);
    EXPECT_EQ(info["durationSeconds"].toInt(), 4);

    r = cli({"audio", "info", bad});
    EXPECT_EQ(r.rc, 1);
    {
        const QJsonObject zero = QJsonDocument::fromJson(r.out).object();
        // Without this check, output that is not JSON would parse to an empty object and the loop
        // below would test nothing.
        ASSERT_FALSE(zero.isEmpty()) << r.out.toStdString();
        for (auto it = zero.begin(); it != zero.end(); ++it)
            EXPECT_EQ(it.value().toDouble(), 0.0) << it.key().toStdString();
    }
    EXPECT_TRUE(r.err.contains("not a usable WAV file"));

    // With no --yes there is nobody to answer, and the question counts as declined: exit code 1,
    // no output file, and the question itself reported in the messages.
    r = cli({"audio", "convert", longer, out, "--section", "user1"});
    EXPECT_EQ(r.rc, 1);
    EXPECT_FALSE(QFileInfo::exists(out));
    QJsonObject res = QJsonDocument::fromJson(r.out).object();
    EXPECT_FALSE(res["ok"].toBool());
    EXPECT_EQ(res["messages"].toArray().at(0).toObject()["text"].toString(), kUserQuestion);

    r = cli({"audio", "convert", longer, out, "--section", "user1", "--yes"});
    ASSERT_EQ(r.rc, 0) << r.err.constData();
    res = QJsonDocument::fromJson(r.out).object();
    EXPECT_TRUE(res["ok"].toBool());
    EXPECT_TRUE(res["truncated"].toBool());
    EXPECT_EQ(res["output"].toString(), out);
    // `truncated` is only a notice here. The output still holds all 61 seconds, about 976000
    // bytes, as in the direct conversion test.
    EXPECT_NEAR(double(QFileInfo(out).size()), 61 * 16000.0, 16.0);
    EXPECT_EQ(res["bytes"].toInteger(), QFileInfo(out).size());

    // Wrong usage exits with 2, apart from the 1 for an unusable file or a declined conversion.
    // The three cases are an unknown section, a missing output path and an unknown subcommand.
    EXPECT_EQ(cli({"audio", "convert", good, out, "--section", "user4"}).rc, 2);
    EXPECT_EQ(cli({"audio", "convert", good}).rc, 2);
    EXPECT_EQ(cli({"audio", "play", good}).rc, 2);
}

}  // namespace
