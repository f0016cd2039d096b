/*
 * Sends one CAP alert to a site's unit by filling a CapSendRequest from the options and handing it
 * to SendCapAlert. The work is ordered so that the cheap checks come first: confirmation, then the
 * text files, then the link, then the audio conversion, and last the sending itself. The converted
 * audio passes through a temporary folder into fixed file names in the workspace root, and the
 * request refers to it there. The result is printed as JSON whether or not the alert started.
 */
#include "app/cli/cli_cap.h"

#include "alerts/ops/audio_convert.h"
#include "alerts/ops/cap_send.h"
#include "app/cli/cli_site_link.h"
#include "common/file_read.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace tempesta::cli {

const char kCapHelp[] =
    "Usage: tempesta-cli cap send --site NAME --header TEXT [--call-letters TEXT]\n"
    "         [--english-text-file F] [--spanish-text-file F]\n"
    "         [--english-audio WAV] [--spanish-audio WAV] [--must-carry]\n"
    "         [--ean-seconds N] [--audio-port PORT] [--password-file FILE] --yes\n"
    "\n"
    "Sends a CAP-derived alert to a unit with the network board (Ethernet only):\n"
    "the alert record, the English then the Spanish audio over the unit's audio\n"
    "port, then the start command. WAV files are converted as for the \"EAS\"\n"
    "section (2 minutes at most; --yes accepts truncation) and kept as\n"
    "cap_eng_audio.raw and cap_span_audio.raw in the workspace.\n"
    "--ean-seconds N sends in EAN mode: the English audio loops for N seconds\n"
    "(the window loops until ABORT). The audio port is --audio-port when given,\n"
    "else the one in the site's network board settings, else 59912.\n"
    "It goes on air: without --yes nothing is sent (exit 2).\n";

namespace {

constexpr int kHeaderBoxChars = 255;
constexpr int kCallLetterBoxChars = 8;
constexpr int kTextBoxChars = 2048;
// Room for the box's 2048 characters in any encoding, and then some: a text
// file larger than this is not a CAP text.
constexpr qint64 kCapTextMaxBytes = 64 * 1024;

// The limits sit in the table so that the parser can refuse a bad value before sendCommand runs.
// The later arithmetic and the narrowing of the port number depend on these ranges.
const CommandSpec kCapSpec = {
    "cap",
    "no cap subcommand given",
    "unknown cap subcommand \"%1\"",
    {{"send", 0, "%1 takes options only"}},
    {
        {.name = "--site", .arg = Arg::Value, .metavar = "NAME", .requiredBy = "*"},
        {.name = "--password-file", .arg = Arg::Value},
        {.name = "--header", .arg = Arg::Value, .metavar = "TEXT", .requiredBy = "*", .maxChars = kHeaderBoxChars},
        {.name = "--call-letters", .arg = Arg::Value, .maxChars = kCallLetterBoxChars},
        {.name = "--english-text-file", .arg = Arg::Value},
        {.name = "--spanish-text-file", .arg = Arg::Value},
        {.name = "--english-audio", .arg = Arg::Value},
        {.name = "--spanish-audio", .arg = Arg::Value},
        {.name = "--must-carry"},
        {.name = "--ean-seconds",
         .arg = Arg::Value,
         .min = 1,
         .max = 86400,
         .badValue = "--ean-seconds takes 1 to 86400 seconds"},
        {.name = "--audio-port", .arg = Arg::Value, .min = 1, .max = 65535},
        {.name = "--yes", .confirms = true},
    },
};

void print(CliOutput& o, const QJsonObject& json) { o.out += QJsonDocument(json).toJson(QJsonDocument::Indented); }

// An empty path means the option was not given: text stays as it was and the call succeeds. On
// failure text is also untouched and *error holds the reason.
bool readText(const QString& path, QString& text, QString* error)
{
    if (path.isEmpty())
        return true;
    // The byte limit guards the read, and the character limit is applied after decoding. A file of
    // 3000 ASCII characters is accepted and cut to 2048, while one of 70000 bytes is refused.
    const std::optional<QByteArray> content = files::ReadWholeFile(path, kCapTextMaxBytes, error);
    if (!content)
        return false;
    // The window's text boxes hold at most 2048 characters.
    text = QString::fromUtf8(*content).left(kTextBoxChars);
    return true;
}

// Converts `wav` and keeps the result as the language's copy in the
// workspace; the box text the window would show, or empty.
bool convertAudio(const app::Workspace& ws, const QString& wav, const QString& copyName, QString& box, QString* error)
{
    // Cleared first, so an empty box reliably means that this language has no audio in this
    // request. An earlier raw copy in the workspace is not removed in that case.
    box.clear();
    if (wav.isEmpty())
        return true;
    // Each language gets its own folder, deleted when this function returns. Only the copy in the
    // workspace root outlives the call.
    QTemporaryDir scratch(ws.tempDir() + QStringLiteral("cap-XXXXXX"));
    if (!scratch.isValid()) {
        *error = QStringLiteral("cannot create a temporary folder: %1").arg(scratch.errorString());
        return false;
    }
    alerts::ConvertOptions options;
    options.converterProgram = ws.audioConverter();
    options.outputFolder = scratch.path();
    // cap send runs only with --yes, which also accepts the truncation.
    CliHost host;
    host.answerAs({QStringLiteral("cap send"), true});
    // ConvertCapAudio may fail without filling *error, so a message is supplied here. Otherwise
    // the caller would print an empty reason.
    if (!alerts::ConvertCapAudio(wav, ws.root + copyName, host, options, error)) {
        if (error->isEmpty())
            *error = host.shown.empty() ? QStringLiteral("%1: conversion failed").arg(wav) : host.lastText();
        return false;
    }
    // Only the file name goes into the box, without its folder: "in/eng.wav" becomes "eng.wav".
    box = QFileInfo(wav).fileName();
    return true;
}

int sendCommand(CliOutput& o, const QString& workspaceRoot, const CommandArgs& a)
{
    const QString site = a.value(QStringLiteral("--site"));
    alerts::CapSendRequest rq;
    rq.header = a.value(QStringLiteral("--header"));
    rq.callLetters = a.value(QStringLiteral("--call-letters"));
    rq.mustCarry = a.has(QStringLiteral("--must-carry"));
    // The text is tested, not the number, because the presence of the option is what turns EAN
    // mode on.
    if (!a.value(QStringLiteral("--ean-seconds")).isEmpty()) {
        rq.eanMode = true;
        // The largest accepted value, 86400 seconds, gives 86400000 milliseconds, which fits a
        // 32-bit unsigned integer.
        rq.eanLimitMs = uint(a.number(QStringLiteral("--ean-seconds"))) * 1000;
    }
    // Zero stands for "no override" further down. The table's minimum of 1 keeps a typed port from
    // having that meaning, and its maximum of 65535 fits quint16.
    const auto portOverride = quint16(a.number(QStringLiteral("--audio-port")));
    // Comes before any file is read or link opened, so without --yes the command has no effect at
    // all.
    if (const auto refused = a.unconfirmed(o, "This sends the CAP alert \"" + rq.header.toUtf8() + "\" on air.\n"))
        return *refused;
    QString error;
    // The texts are read before the link is opened, so an unreadable file never costs a
    // connection.
    if (!readText(a.value(QStringLiteral("--english-text-file")), rq.english, &error) ||
        !readText(a.value(QStringLiteral("--spanish-text-file")), rq.spanish, &error))
        return o.fail(error);

    const std::unique_ptr<SiteLink> siteLink = SiteLink::open(workspaceRoot, site, &error);
    if (!siteLink)
        return o.fail(error);
    const app::Workspace& ws = siteLink->workspace();
    ws.createFolders();
    // The second conversion is skipped when the first fails, and either failure returns before
    // anything is sent. Each call writes to its own file name, so the two languages cannot
    // overwrite each other.
    if (!convertAudio(ws, a.value(QStringLiteral("--english-audio")), alerts::capsend::kEnglishRawName,
                      rq.englishAudioBox, &error) ||
        !convertAudio(ws, a.value(QStringLiteral("--spanish-audio")), alerts::capsend::kSpanishRawName,
                      rq.spanishAudioBox, &error))
        return o.fail(error);
    // Both paths are set even for a language without audio, where an old copy may still lie. The
    // empty box text is what tells the two cases apart.
    rq.englishRawPath = ws.root + alerts::capsend::kEnglishRawName;
    rq.spanishRawPath = ws.root + alerts::capsend::kSpanishRawName;
    const auto password = siteLink->password(a.value(QStringLiteral("--password-file")), &error);
    rq.password = password.value_or(QString());
    // The unit's port is worked out from the site's configuration image only when no port was
    // given.
    rq.audioPort = portOverride ? portOverride : alerts::UnitAudioPort(siteLink->image());

    const alerts::CapSendResult r = alerts::SendCapAlert(siteLink->device(), rq);
    // Text and messages are collected before the link is closed, because the report below is built
    // after that.
    const QString shown = siteLink->host().lastText();
    const QJsonArray messages = siteLink->host().messages();
    siteLink->close();
    QJsonObject json;
    json["site"] = site;
    json["identifier"] = qint64(r.identifier);
    json["uploaded"] = r.uploaded;
    json["uploadAttempts"] = r.uploadAttempts;
    json["notConfirmed"] = r.pendingTimedOut;
    json["englishAudioBytes"] = r.englishBytes;
    json["spanishAudioBytes"] = r.spanishBytes;
    json["audioStopped"] = r.audioAborted;
    json["audioFailed"] = r.audioFailed;
    json["started"] = r.started;
    json["eanMode"] = rq.eanMode;
    json["audioPort"] = int(rq.audioPort);
    json["messages"] = messages;
    print(o, json);
    // The JSON above is already in the output at this point, so a failed send still tells a script
    // how far it got, for example whether the record was uploaded.
    if (!r.started)
        return o.fail(!r.message.isEmpty() ? r.message
                      : !shown.isEmpty()   ? shown
                                           : QStringLiteral("the CAP alert was not sent"));
    // Only a warning: the alert did start, so the exit status stays 0. Scripts can read
    // "notConfirmed" in the JSON instead.
    if (r.pendingTimedOut)
        o.err += "warning: the unit never confirmed the CAP message; the audio and the start were sent anyway\n";
    return 0;
}

}  // namespace

int capCommand(const QString& workspaceRoot, const QStringList& args)
{
    return PrintCollected([&](QByteArray& out, QByteArray& err) { return capCommand(workspaceRoot, args, out, err); });
}

int capCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& outBytes, QByteArray& errBytes)
{
    CliOutput o{outBytes, errBytes, kCapHelp};
    int rc = 0;
    // An empty result means the parser has settled the call itself, and rc is what to return.
    const auto parsed = ParseCommandArgs(kCapSpec, args, o, rc);
    if (!parsed)
        return rc;
    return sendCommand(o, workspaceRoot, *parsed);
}

}  // namespace tempesta::cli
