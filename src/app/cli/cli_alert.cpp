/*
 * Turns one alert command line into one operation on a site's unit. The arguments are split,
 * checked and, for send, composed into an EAS header before any link is opened, so a usage error
 * costs no connection. The --yes gate stands between composing and opening, which lets the notice
 * quote the very header that would go out. Only then does SiteLink connect, and the chosen
 * operation runs on its device. Every path returns the exit code, with text collected in the two
 * byte arrays rather than printed.
 */
#include "app/cli/cli_alert.h"

#include "alerts/ops/alert_ops.h"
#include "alerts/eas_events.h"
#include "alerts/eas_header.h"
#include "app/cli/cli_site_link.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace tempesta::cli {

// The extern declaration in the header gives this array external linkage; a const array without it
// would be private to this source file.
const char kAlertHelp[] =
    "Usage: tempesta-cli [--workspace DIR] alert SUBCOMMAND --site NAME [--password-file FILE]\n"
    "\n"
    "  send --event CODE --location SSCCC... --duration HHMM [--originator CODE]\n"
    "       [--audio-switches] --yes     compose the encoder's header and send it on air\n"
    "  eom [--audio-switches] --yes      send the end of message\n"
    "  abort                             abort the alert on air\n"
    "  trigger --yes                     trigger the alert\n"
    "\n"
    "What goes on air needs --yes; without it nothing is sent (exit 2).\n";

namespace {

// Decides which commands need confirmation. Abort is left out on purpose of the list, so stopping
// an alert goes ahead without --yes.
bool NeedsYes(const QString& command)
{
    return command == QLatin1String("send") || command == QLatin1String("eom") || command == QLatin1String("trigger");
}

}  // namespace

int alertCommand(const QString& workspaceRoot, const QStringList& args)
{
    // The lambda picks the four-argument overload, so both entry points share one implementation
    // and tests or other callers can collect the text themselves.
    return PrintCollected([&](QByteArray& out, QByteArray& err) { return alertCommand(workspaceRoot, args, out, err); });
}

int alertCommand(const QString& workspaceRoot, const QStringList& argsIn, QByteArray& outBytes, QByteArray& errBytes)
{
    CliOutput o{outBytes, errBytes, kAlertHelp};
    // Looked for in the raw arguments, ahead of all parsing, so help wins even when the rest of
    // the line is wrong.
    if (argsIn.contains(QStringLiteral("--help")) || argsIn.contains(QStringLiteral("-h"))) {
        o.out += kAlertHelp;
        return 0;
    }
    // --location takes every number up to the next option.
    QStringList args;
    std::vector<uint32_t> locations;
    // Pulls the location numbers out before the general parser sees the line. "send --location
    // 39035 39049 --yes" leaves "send --yes" in args and {39035, 39049} in locations. A second
    // --location adds to the same list.
    for (int i = 0; i < argsIn.size(); ++i) {
        if (argsIn[i] != QLatin1String("--location")) {
            args << argsIn[i];
            continue;
        }
        // Only a word starting with "--" ends the list, so the subcommand cannot directly follow
        // the numbers: it would be read as one and refused.
        while (i + 1 < argsIn.size() && !argsIn[i + 1].startsWith(QLatin1String("--"))) {
            bool ok = false;
            const uint n = argsIn[++i].toUInt(&ok);
            if (!ok)
                return o.usage(QStringLiteral("--location takes location numbers SSCCC"));
            locations.push_back(n);
        }
    }
    int rc = 0;
    const auto parsed = ParseCommandArgs(args,
                                         {QStringLiteral("--site"), QStringLiteral("--password-file"),
                                          QStringLiteral("--event"), QStringLiteral("--duration"),
                                          QStringLiteral("--originator")},
                                         {QStringLiteral("--yes"), QStringLiteral("--audio-switches")}, o, rc);
    // When parsing gives no result, rc carries the exit code to return.
    if (!parsed)
        return rc;
    const QString command = parsed->words.value(0);
    // value(0) is an empty string when no word was given, which is how the message tells a missing
    // subcommand from an unknown one.
    if (parsed->words.size() != 1 || !QStringList{"send", "eom", "abort", "trigger"}.contains(command))
        return o.usage(command.isEmpty() ? QStringLiteral("alert needs a subcommand")
                                         : QStringLiteral("unknown alert command \"%1\"").arg(command));
    const QString site = parsed->value(QStringLiteral("--site"));
    if (site.isEmpty())
        return o.usage(QStringLiteral("alert %1 needs --site NAME").arg(command));

    QJsonObject result;
    result["site"] = site;
    result["operation"] = command;
    // Declared outside the send branch because the confirmation text and SendAlert both need it
    // later; for the other commands it stays empty.
    alerts::EncoderHeader composed;
    if (command == QLatin1String("send")) {
        const QString duration = parsed->value(QStringLiteral("--duration"));
        bool okH = false, okM = false;
        // "0130" splits into "01" and "30", so 1 hour and 30 minutes. The test for exactly four
        // characters keeps "130" from being read as 13 hours and 0 minutes.
        const int hours = duration.left(2).toInt(&okH);
        const int minutes = duration.mid(2).toInt(&okM);
        if (parsed->value(QStringLiteral("--event")).isEmpty() || duration.size() != 4 || !okH || !okM)
            return o.usage(QStringLiteral("alert send needs --event CODE, --location SSCCC... and --duration HHMM"));
        const QString originator = parsed->value(QStringLiteral("--originator"));
        if (!originator.isEmpty()) {
            // The unit puts its own originator into the header; the option
            // only checks that the code is one.
            if (!alerts::findOriginator(originator.toUpper().toStdString()))
                return o.usage(QStringLiteral("%1 is not an originator code").arg(originator));
            // Goes into the JSON result only; the composer below is not given the originator.
            result["originator"] = originator.toUpper();
        }
        composed = alerts::ComposeEncoderHeaderFor(parsed->value(QStringLiteral("--event")).toStdString(), locations,
                                                   hours, minutes);
        if (!composed.problem.empty())
            return o.fail(QString::fromStdString(composed.problem));
        result["header"] = QString::fromStdString(composed.header);
    }
    // Must stay ahead of SiteLink::open, so that an unconfirmed command does not even connect.
    if (NeedsYes(command) && !parsed->has(QStringLiteral("--yes"))) {
        o.err += command == QLatin1String("send")
                     ? "This sends the EAS alert " + QByteArray::fromStdString(composed.header) + " on air.\n"
                     : command == QLatin1String("eom") ? QByteArray("This sends the end of message on air.\n")
                                                       : QByteArray("This triggers the alert on air.\n");
        return o.usage(QStringLiteral("alert %1 needs --yes").arg(command));
    }

    QString error;
    const std::unique_ptr<SiteLink> siteLink = SiteLink::open(workspaceRoot, site, &error);
    if (!siteLink)
        return o.fail(error);
    link::DeviceLink& device = siteLink->device();
    alerts::SendOptions options;
    options.activateAudioSwitches = parsed->has(QStringLiteral("--audio-switches"));
    bool ok = false;
    if (command == QLatin1String("abort")) {
        ok = alerts::AbortAlert(device);
    } else if (command == QLatin1String("trigger")) {
        ok = alerts::TriggerAlert(device);
    } else {
        // Only send and eom take a password; abort and trigger have already run without one.
        const QString passwordFile = parsed->value(QStringLiteral("--password-file"));
        const auto password = siteLink->password(passwordFile, &error);
        if (!password)
            return o.fail(error);
        ok = command == QLatin1String("send") ? alerts::SendAlert(device, *password, composed.header, options)
                                              : alerts::SendEom(device, *password, options);
    }
    // Copied before close(), so the failure report uses the text that stood when the operation
    // ended.
    const QString message = siteLink->host().lastText();
    siteLink->close();
    if (!ok)
        return o.fail(message.isEmpty() ? QStringLiteral("the unit did not take the command") : message);
    // Reached for each of the four commands on success, so an abort reports "sent" as well. On
    // failure no JSON is written.
    result["sent"] = true;
    o.out += QJsonDocument(result).toJson(QJsonDocument::Indented);
    return 0;
}

}  // namespace tempesta::cli
