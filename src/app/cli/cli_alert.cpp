#include "app/cli/cli_alert.h"

#include "alerts/eas_events.h"
#include "alerts/eas_header.h"
#include "alerts/ops/alert_ops.h"
#include "app/cli/cli_site_link.h"
#include "config/system_config.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <limits>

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

constexpr char kSendNeeds[] = "alert send needs --event CODE, --location SSCCC... and --duration HHMM";

bool IsDuration(const QString& hhmm)
{
    bool okH = false, okM = false;
    hhmm.left(2).toInt(&okH);
    hhmm.mid(2).toInt(&okM);
    return hhmm.size() == 4 && okH && okM;
}

// The unit puts its own originator into the header, so the option can only
// confirm the site's: a different code is refused rather than seeming to
// change what goes on air.
bool IsOriginator(const QString& code) { return alerts::findOriginator(code.toUpper().toStdString()) != nullptr; }

const CommandSpec kAlertSpec = {
    "alert",
    "alert needs a subcommand",
    "unknown alert command \"%1\"",
    {{"send"}, {"eom"}, {"abort"}, {"trigger"}},
    {
        // Every alert subcommand has always checked the numbers.
        {.name = "--location",
         .arg = Arg::Values,
         .min = 0,
         .max = std::numeric_limits<uint32_t>::max(),
         .badValue = "--location takes location numbers SSCCC"},
        {.name = "--site", .arg = Arg::Value, .metavar = "NAME", .requiredBy = "*"},
        {.name = "--password-file", .arg = Arg::Value, .takenBy = "send eom", .ignoredBy = "*"},
        {.name = "--event",
         .arg = Arg::Value,
         .takenBy = "send",
         .ignoredBy = "*",
         .requiredBy = "*",
         .missing = kSendNeeds},
        {.name = "--duration",
         .arg = Arg::Value,
         .takenBy = "send",
         .ignoredBy = "*",
         .requiredBy = "*",
         .accepts = IsDuration,
         .missing = kSendNeeds,
         .badValue = kSendNeeds},
        {.name = "--originator",
         .arg = Arg::Value,
         .takenBy = "send",
         .ignoredBy = "*",
         .accepts = IsOriginator,
         .badValue = "%1 is not an originator code"},
        {.name = "--audio-switches", .takenBy = "send eom", .ignoredBy = "*"},
        {.name = "--yes", .takenBy = "send eom trigger", .ignoredBy = "*", .confirms = true},
    },
};

}  // namespace

int alertCommand(const QString& workspaceRoot, const QStringList& args)
{
    return PrintCollected(
        [&](QByteArray& out, QByteArray& err) { return alertCommand(workspaceRoot, args, out, err); });
}

int alertCommand(const QString& workspaceRoot, const QStringList& argsIn, QByteArray& outBytes, QByteArray& errBytes)
{
    CliOutput o{outBytes, errBytes, kAlertHelp};
    int rc = 0;
    const auto parsed = ParseCommandArgs(kAlertSpec, argsIn, o, rc);
    if (!parsed)
        return rc;
    const QString& command = parsed->subcommand;
    const QString site = parsed->value(QStringLiteral("--site"));

    QJsonObject result;
    result["site"] = site;
    result["operation"] = command;
    alerts::EncoderHeader composed;
    if (command == QLatin1String("send")) {
        const QString duration = parsed->value(QStringLiteral("--duration"));
        const QString originator = parsed->value(QStringLiteral("--originator"));
        if (!originator.isEmpty())
            result["originator"] = originator.toUpper();
        std::vector<uint32_t> locations;
        for (const QString& n : parsed->list(QStringLiteral("--location")))
            locations.push_back(n.toUInt());
        if (const uint32_t twice = alerts::RepeatedLocation(locations)) {
            const int row = alerts::FindLocationIndex({}, twice);
            return o.refuse(QString::fromStdString(alerts::RepeatedLocationMessage(
                row >= 0 ? alerts::LocationItemText(alerts::kLocationTable[size_t(row)]) : std::to_string(twice))));
        }
        composed = alerts::ComposeEncoderHeaderFor(parsed->value(QStringLiteral("--event")).toStdString(), locations,
                                                   duration.left(2).toInt(), duration.mid(2).toInt());
        if (!composed.problem.empty())
            return o.fail(QString::fromStdString(composed.problem));
        result["header"] = QString::fromStdString(composed.header);
    }
    QByteArray warning = "This triggers the alert on air.\n";
    if (command == QLatin1String("send"))
        warning = "This sends the EAS alert " + QByteArray::fromStdString(composed.header) + " on air.\n";
    else if (command == QLatin1String("eom"))
        warning = "This sends the end of message on air.\n";
    if (const auto refused = parsed->unconfirmed(o, warning))
        return *refused;

    QString error;
    const std::unique_ptr<SiteLink> siteLink = SiteLink::open(workspaceRoot, site, &error);
    if (!siteLink)
        return o.fail(error);
    if (const QString given = parsed->value(QStringLiteral("--originator")).toUpper();
        command == QLatin1String("send") && !given.isEmpty()) {
        const QString configured = QString::fromStdString(
            config::system_info::originator(siteLink->image().record(config::Section::SystemConfig)));
        if (given != configured)
            return o.refuse(
                QStringLiteral("--originator %1: the unit sends its configured originator %2").arg(given, configured));
    }
    link::DeviceLink& device = siteLink->device();
    alerts::SendOptions options;
    options.activateAudioSwitches = parsed->has(QStringLiteral("--audio-switches"));
    bool ok = false;
    if (command == QLatin1String("abort")) {
        ok = alerts::AbortAlert(device);
    } else if (command == QLatin1String("trigger")) {
        ok = alerts::TriggerAlert(device);
    } else {
        const QString passwordFile = parsed->value(QStringLiteral("--password-file"));
        const auto password = siteLink->password(passwordFile, &error);
        if (!password)
            return o.fail(error);
        ok = command == QLatin1String("send") ? alerts::SendAlert(device, *password, composed.header, options)
                                              : alerts::SendEom(device, *password, options);
    }
    const QString message = siteLink->host().lastText();
    siteLink->close();
    if (!ok)
        return o.fail(message.isEmpty() ? QStringLiteral("the unit did not take the command") : message);
    result["sent"] = true;
    o.out += QJsonDocument(result).toJson(QJsonDocument::Indented);
    return 0;
}

}  // namespace tempesta::cli
