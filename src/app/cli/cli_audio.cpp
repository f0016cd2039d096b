/*
 * Runs the audio subcommands in three steps: the option table and ParseCommandArgs turn the
 * arguments into a checked CommandArgs, audioCommand picks the subcommand, and that subcommand
 * writes its JSON and messages into a CliOutput. Converting and uploading both have
 * ConvertWavForUnit write into a temporary folder that lives as long as the call, so the raw file
 * has to be copied or sent before the function returns. Uploading also needs an open SiteLink,
 * which it asks for only once the user has confirmed.
 */
#include "app/cli/cli_audio.h"

#include "alerts/ops/audio_convert.h"
#include "alerts/ops/audio_upload.h"
#include "alerts/wav_info.h"
#include "app/cli/cli_site_link.h"
#include "common/file_read.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>

namespace tempesta::cli {

const char kAudioHelp[] =
    "Usage: tempesta-cli audio SUBCOMMAND\n"
    "\n"
    "  info FILE.wav      print what the tool reads from a WAV file as JSON\n"
    "                     (exit 1 when the file is not usable)\n"
    "  upload --site NAME --section eas|user1|user2|user3 FILE.wav --yes\n"
    "                     convert and load the audio into the unit's section\n"
    "  convert FILE.wav OUT.raw [--section eas|user1|user2|user3] [--yes]\n"
    "                     [--converter PROGRAM]\n"
    "                     convert to the unit's raw audio (16-bit signed\n"
    "                     big-endian, mono, 8000/s) with SoX; --yes accepts\n"
    "                     truncation of audio longer than the section keeps\n"
    "                     (2 minutes for eas, 1 minute for a user section);\n"
    "                     --converter names the converter (default: the\n"
    "                     workspace's audio/converter setting in tempesta.ini,\n"
    "                     else sox on PATH)\n";

namespace {

// The order matters: SectionIndex returns a position in this array, and callers cast it to
// alerts::AudioSection. "user2", for example, becomes 2. A new section needs its place here, in
// kSections, in the help text and in the loop bound of SectionIndex.
const char* const kSectionNames[] = {"eas", "user1", "user2", "user3"};
constexpr char kSections[] = "eas|user1|user2|user3";
constexpr char kUploadSection[] = "audio upload needs --section eas|user1|user2|user3";

// --section and --yes have one row per subcommand because their rules differ. A convert without
// --section falls back to "eas", while an upload has to name the section it will overwrite.
const CommandSpec kAudioSpec = {
    "audio",
    "no audio subcommand given",
    "unknown audio subcommand \"%1\"",
    {
        {"info", 1, "%1 takes one FILE.wav"},
        {"convert", 2, "%1 takes FILE.wav and OUT.raw"},
        {"upload", 1, "%1 takes one FILE.wav"},
    },
    {
        {.name = "--site",
         .arg = Arg::Value,
         .metavar = "NAME",
         .takenBy = "upload",
         .ignoredBy = "convert",
         .requiredBy = "*"},
        {.name = "--section",
         .arg = Arg::Value,
         .takenBy = "convert",
         .oneOf = kSections,
         .fallback = "eas",
         .badValue = "unknown section \"%1\" (eas, user1, user2 or user3)"},
        {.name = "--section",
         .arg = Arg::Value,
         .takenBy = "upload",
         .requiredBy = "*",
         .oneOf = kSections,
         .missing = kUploadSection,
         .badValue = kUploadSection},
        {.name = "--converter", .arg = Arg::Value, .takenBy = "convert upload"},
        {.name = "--password-file", .arg = Arg::Value, .takenBy = nullptr, .ignoredBy = "convert upload"},
        // In convert it answers the truncation question; in upload it also confirms.
        {.name = "--yes", .takenBy = "convert"},
        {.name = "--yes", .takenBy = "upload", .confirms = true},
    },
};

// Matches the exact, case-sensitive spelling, so "EAS" gives -1. Callers cast the result without
// testing it and rely on the option table having held the value to kSections.
int SectionIndex(const QString& name)
{
    for (int i = 0; i < 4; ++i)
        if (name == QLatin1String(kSectionNames[i]))
            return i;
    return -1;
}

// The four characters carry no terminating zero, so the length is passed explicitly.
QString idText(const std::array<char, 4>& id) { return QString::fromLatin1(id.data(), 4); }

// Sizes are widened to qint64 because a RIFF size is an unsigned 32-bit number: 4294967295 has to
// stay positive in the JSON. QJsonObject sorts its keys, so the order of these lines does not show
// in the output.
QJsonObject infoJson(const alerts::WavInfo& w)
{
    QJsonObject o;
    o["usable"] = w.usable();
    o["riffId"] = idText(w.riffId);
    o["riffSize"] = qint64(w.riffSize);
    o["waveId"] = idText(w.waveId);
    o["fmtId"] = idText(w.fmtId);
    o["fmtSize"] = qint64(w.fmtSize);
    o["formatTag"] = int(w.formatTag);
    o["channels"] = int(w.channels);
    o["sampleRate"] = qint64(w.sampleRate);
    o["byteRate"] = qint64(w.byteRate);
    o["blockAlign"] = int(w.blockAlign);
    o["bitsPerSample"] = int(w.bitsPerSample);
    o["dataId"] = idText(w.dataId);
    o["dataSize"] = qint64(w.dataSize);
    o["dataOffset"] = qint64(w.dataOffset);
    o["durationSeconds"] = qint64(w.durationSeconds);
    return o;
}

void print(CliOutput& o, const QJsonObject& json) { o.out += QJsonDocument(json).toJson(QJsonDocument::Indented); }

int infoCommand(CliOutput& o, const QStringList& words)
{
    // Tested before the open, so that a path with a problem is reported without reading from it.
    if (const auto problem = files::RegularFileProblem(words[0], alerts::kMaxWavFileBytes))
        return o.fail(*problem);
    QFile f(words[0]);
    if (!f.open(QIODevice::ReadOnly))
        return o.fail(QStringLiteral("%1: %2").arg(words[0], f.errorString()));
    const alerts::WavInfo info = alerts::ReadWavInfo(f);
    // The fields go out either way: all zero is how a script sees an
    // unusable file.
    print(o, infoJson(info));
    // The exit status has to differ from success even though the JSON was printed, so scripts can
    // test either one.
    if (!info.usable())
        return o.fail(QStringLiteral("%1: not a usable WAV file").arg(words[0]));
    return 0;
}

// Once the converter has run, each outcome prints a JSON object with "ok", and failures add a
// message and a failing exit status. Problems before that, such as no temporary folder, give only
// the message.
int convertCommand(CliOutput& o, const QString& workspaceRoot, const CommandArgs& a)
{
    const QString sectionName = a.value(QStringLiteral("--section"));
    const int section = SectionIndex(sectionName);

    const QString wavPath = a.words[0];
    const QString outPath = QFileInfo(a.words[1]).absoluteFilePath();
    // The converter writes into a private folder; only a checked result
    // reaches OUT.raw, so a failure never leaves a partial file there.
    const app::Workspace ws = app::Workspace::at(workspaceRoot);
    // Has to come before the temporary folder, which is created inside the workspace's temp
    // directory.
    ws.createFolders();
    QTemporaryDir scratch(ws.tempDir() + QStringLiteral("convert-XXXXXX"));
    if (!scratch.isValid())
        return o.fail(QStringLiteral("cannot create a temporary folder: %1").arg(scratch.errorString()));
    alerts::ConvertOptions options;
    // The command line wins over the workspace setting, which is only the default handed to
    // value().
    options.converterProgram = a.value(QStringLiteral("--converter"), ws.audioConverter());
    options.outputFolder = scratch.path();

    // Without --yes the truncation question is declined.
    CliHost host;
    host.answerAs({QStringLiteral("audio convert"), a.has(QStringLiteral("--yes"))});
    const QString raw = alerts::ConvertWavForUnit(wavPath, alerts::AudioSection(section), host, options);

    QJsonObject json;
    json["input"] = wavPath;
    json["section"] = sectionName;
    json["messages"] = host.messages();
    // An empty path is how the conversion reports failure. The last message it showed the host
    // explains it best, and the general text covers a failure that showed nothing.
    if (raw.isEmpty()) {
        json["ok"] = false;
        print(o, json);
        return o.fail(host.shown.empty() ? QStringLiteral("conversion failed") : host.lastText());
    }
    // QFile::copy refuses to overwrite, so an existing OUT.raw is removed first. If that removal
    // fails, the copy is not tried.
    if ((QFileInfo::exists(outPath) && !QFile::remove(outPath)) || !QFile::copy(raw, outPath)) {
        json["ok"] = false;
        print(o, json);
        return o.fail(QStringLiteral("cannot write %1").arg(outPath));
    }
    QFile wav(wavPath);
    alerts::WavInfo info;
    // The duration comes from the source WAV, not from the raw result, which may have been cut. If
    // the WAV cannot be read again, info stays as constructed and the command still succeeds.
    if (!files::RegularFileProblem(wavPath, alerts::kMaxWavFileBytes) && wav.open(QIODevice::ReadOnly))
        info = alerts::ReadWavInfo(wav);
    json["ok"] = true;
    json["output"] = outPath;
    json["bytes"] = QFileInfo(outPath).size();
    json["durationSeconds"] = qint64(info.durationSeconds);
    // With the limits given in the help, a 90 second WAV is reported as truncated for user1 (60
    // seconds) but not for eas (120 seconds).
    json["truncated"] = info.durationSeconds > alerts::SectionLimitSeconds(alerts::AudioSection(section));
    print(o, json);
    return 0;
}

// The order is confirm, open the link, convert, then upload. A failed conversion returns before
// UploadAudioSection, so the section is not replaced by a broken file.
int uploadCommand(CliOutput& o, const QString& workspaceRoot, const CommandArgs& a)
{
    const QString site = a.value(QStringLiteral("--site"));
    const QString sectionName = a.value(QStringLiteral("--section"));
    const int section = SectionIndex(sectionName);
    // Asked before the link is opened, so a refusal never reaches the unit. The returned value is
    // the exit status to pass on.
    if (const auto refused =
            a.unconfirmed(o, "This replaces the audio of the unit's \"" + sectionName.toLatin1() + "\" section.\n"))
        return *refused;
    QString error;
    const std::unique_ptr<SiteLink> siteLink = SiteLink::open(workspaceRoot, site, &error);
    if (!siteLink)
        return o.fail(error);
    siteLink->workspace().createFolders();
    QTemporaryDir scratch(siteLink->workspace().tempDir() + QStringLiteral("audio-XXXXXX"));
    if (!scratch.isValid())
        return o.fail(QStringLiteral("cannot create a temporary folder: %1").arg(scratch.errorString()));
    alerts::ConvertOptions options;
    options.converterProgram = a.value(QStringLiteral("--converter"), siteLink->workspace().audioConverter());
    options.outputFolder = scratch.path();
    // --yes also answers the truncation question.
    CliHost converting;
    converting.answerAs({QStringLiteral("audio upload"), true});
    const QString raw = alerts::ConvertWavForUnit(a.words[0], alerts::AudioSection(section), converting, options);
    if (raw.isEmpty())
        return o.fail(converting.shown.empty() ? QStringLiteral("conversion failed") : converting.lastText());
    const alerts::UploadResult r =
        alerts::UploadAudioSection(siteLink->device(), siteLink->image(), raw, alerts::AudioSection(section));
    // Taken before close(), so that it is the last thing shown during the upload and not something
    // that closing brings up.
    const QString shown = siteLink->host().lastText();
    siteLink->close();
    // The most specific explanation wins: the upload's own message, then the last text shown on
    // the link's host, then a general one.
    if (!r.ok)
        return o.fail(!r.message.isEmpty() ? r.message
                      : !shown.isEmpty()   ? shown
                                           : QStringLiteral("the audio was not uploaded"));
    QJsonObject json;
    json["site"] = site;
    json["section"] = sectionName;
    json["bytes"] = qint64(r.bytesSent);
    json["blocks"] = r.blocks;
    print(o, json);
    return 0;
}

}  // namespace

int audioCommand(const QString& workspaceRoot, const QStringList& args)
{
    // The lambda calls the four-argument overload below, so this is not recursion. That overload
    // holds the whole command and writes only to the buffers it is given.
    return PrintCollected(
        [&](QByteArray& out, QByteArray& err) { return audioCommand(workspaceRoot, args, out, err); });
}

int audioCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& outBytes, QByteArray& errBytes)
{
    CliOutput o{outBytes, errBytes, kAudioHelp};
    int rc = 0;
    // When nothing is returned there is no subcommand to run, and rc holds the exit status the
    // parser chose.
    const auto parsed = ParseCommandArgs(kAudioSpec, args, o, rc);
    if (!parsed)
        return rc;
    const QString& sub = parsed->subcommand;
    if (sub == QLatin1String("info"))
        return infoCommand(o, parsed->words);
    if (sub == QLatin1String("convert"))
        return convertCommand(o, workspaceRoot, *parsed);
    // The table lists three subcommands, so what is neither info nor convert is upload. A fourth
    // one needs its own test above this line.
    return uploadCommand(o, workspaceRoot, *parsed);
}

}  // namespace tempesta::cli
