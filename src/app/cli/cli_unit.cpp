/*
 * Runs one subcommand against a site's unit and reports the outcome as JSON or as an error line.
 * The arguments are checked against a table, the site's link is opened, one device operation runs
 * over it, and the link is closed before anything is printed. The branches share one result object
 * and one exit code: a branch that fails sets the code, and the JSON is written only while the
 * code is still 0. Device operations work on the link's configuration image, from which the
 * identity and clock are then read.
 */
#include "app/cli/cli_unit.h"

#include "alerts/ops/alert_ops.h"
#include "app/cli/cli_site_link.h"

#include "app/core/workspace.h"
#include "common/bytes.h"
#include "common/device_time.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/main_config.h"
#include "link/com_port_map.h"
#include "link/device_link.h"
#include "link/identity.h"
#include "link/operator_host.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace tempesta::cli {

const char kUnitHelp[] =
    "Usage: tempesta-cli [--workspace DIR] unit SUBCOMMAND --site NAME [--password-file FILE]\n"
    "\n"
    "  identity           connect, read the unit's identity and print it as JSON\n"
    "  time               print the unit's clock\n"
    "  set-time           set the unit's clock from this computer's (needs a password)\n"
    "  mode auto|manual   switch the unit to automatic or manual mode (needs a password)\n"
    "  reset --yes        restart the unit (Reset Hardware)\n"
    "\n"
    "The site's configuration file gives the connection (Ethernet, direct COM port\n"
    "or MODEM); COM numbers map to devices through <workspace>/comports.txt.\n"
    "The password comes from --password-file FILE (its first line), else from\n"
    "$TEMPESTA_PASSWORD, else from the site's remembered password. It is never\n"
    "taken from the command line.\n";

namespace {

// A subcommand added here also needs its own branch in unitCommand, whose final else takes
// whatever is left for mode.
const CommandSpec kUnitSpec = {
    "unit",
    "unit needs a subcommand",
    "unknown unit command \"%1\"",
    {
        {"identity"},
        {"time"},
        {"set-time"},
        {"mode", 1, "%1 takes auto or manual", "auto|manual"},
        {"reset"},
    },
    {
        {.name = "--site", .arg = Arg::Value, .metavar = "NAME", .requiredBy = "*"},
        {.name = "--password-file", .arg = Arg::Value, .takenBy = "set-time mode", .ignoredBy = "*"},
        {.name = "--yes", .takenBy = "reset", .ignoredBy = "*", .confirms = true},
    },
};

// The word becomes the "link" value of the JSON. Without a default case, the compiler can warn
// when a new link kind is not handled here.
QString linkName(link::LinkKind kind)
{
    switch (kind) {
    case link::LinkKind::Tcp:
        return QStringLiteral("tcp");
    case link::LinkKind::Modem:
        return QStringLiteral("modem");
    case link::LinkKind::Serial:
        return QStringLiteral("serial");
    }
    return {};
}

}  // namespace

int unitCommand(const QString& workspaceRoot, const QStringList& args)
{
    // The collecting overload does all the work; this one only prints what it gathered.
    return PrintCollected([&](QByteArray& out, QByteArray& err) { return unitCommand(workspaceRoot, args, out, err); });
}

int unitCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& outBytes, QByteArray& errBytes)
{
    CliOutput o{outBytes, errBytes, kUnitHelp};
    int rc = 0;
    const auto parsed = ParseCommandArgs(kUnitSpec, args, o, rc);
    // No parse result means the run ends here, with the exit code the parser left in rc.
    if (!parsed)
        return rc;
    const QString site = parsed->value(QStringLiteral("--site"));
    const QString passwordFile = parsed->value(QStringLiteral("--password-file"));
    const QString& command = parsed->subcommand;
    // words[0] is read only once the subcommand is known to be mode, the one entry in the table
    // that takes a word.
    const bool manual = command == QLatin1String("mode") && parsed->words[0] == QLatin1String("manual");
    // Asked before the link is opened, so a reset without --yes ends without reaching for the
    // unit.
    if (const auto refused = parsed->unconfirmed(o, "This restarts the Encoder/Decoder: alerts on air stop.\n"))
        return *refused;

    QString error;
    const std::unique_ptr<SiteLink> siteLink = SiteLink::open(workspaceRoot, site, &error);
    if (!siteLink)
        return o.fail(error);
    const bool needsPassword = command == QLatin1String("set-time") || command == QLatin1String("mode");
    QString password;
    // A password that cannot be had ends the command before any of the operations below is called.
    if (needsPassword) {
        const auto given = siteLink->password(passwordFile, &error);
        if (!given)
            return o.fail(error);
        password = *given;
    }
    CliHost& host = siteLink->host();
    link::DeviceLink& device = siteLink->device();
    config::ConfigImage& image = siteLink->image();

    QJsonObject result;
    result["site"] = site;
    result["link"] = linkName(device.kind());
    // A span is a view, not a copy: what an operation writes into the BoardInfo record later shows
    // through it.
    const std::span<const uint8_t> board = image.record(config::Section::BoardInfo);
    if (command == QLatin1String("identity")) {
        device.ConnectClick();
        // ConnectClick gives no result here, so the link's state decides. The host's last message
        // explains a failure, with a general text when it has none.
        if (!device.connected()) {
            rc = o.fail(host.lastText().isEmpty() ? QStringLiteral("cannot connect to the unit") : host.lastText());
        } else {
            result["form"] = device.packetForm() ? QStringLiteral("packet") : QStringLiteral("legacy");
            result["identity"] = config::board_info::fields(board);
            result["text"] = QJsonArray::fromStringList(link::IdentityText(board));
            result["messages"] = host.messages();
        }
    } else if (command == QLatin1String("time")) {
        const auto shown = link::CheckTime(device, image);
        if (!shown) {
            rc = o.fail(host.lastText().isEmpty() ? QStringLiteral("cannot connect to the unit") : host.lastText());
        } else {
            // Zone and clock are read after CheckTime has succeeded. "utc" is the device epoch
            // plus the seconds, so 3600 gives one hour after it; only "text" takes the zone into
            // account.
            const uint8_t zone = board[config::board_info::kTimeZone];
            const uint32_t seconds = bytes::le32(board, config::board_info::kClock);
            result["timeZone"] = zone;
            // The signed 64-bit type holds the whole unsigned 32-bit range, so 3000000000 stays
            // positive in the JSON.
            result["seconds"] = qint64(seconds);
            result["utc"] = unit_time::DeviceEpoch().addSecs(seconds).toString(Qt::ISODate);
            result["text"] = unit_time::DeviceTimeToText(zone, seconds);
        }
    } else if (command == QLatin1String("reset")) {
        // Reset Hardware shows nothing on failure; the command line says so.
        if (!alerts::ResetHardware(device))
            rc = o.fail(QStringLiteral("the unit did not take the reset"));
        else
            result["reset"] = true;
    } else if (command == QLatin1String("set-time")) {
        if (!link::SetTime(device, image, password)) {
            rc = o.fail(host.lastText().isEmpty() ? QStringLiteral("the clock was not set") : host.lastText());
        } else {
            result["set"] = true;
        }
    } else {
        // Only mode reaches this branch; manual is false for "mode auto".
        if (!link::SetMode(device, image, password, manual)) {
            rc = o.fail(host.lastText().isEmpty() ? QStringLiteral("the mode was not set") : host.lastText());
        } else {
            result["manualMode"] = manual;
        }
    }
    // Read before close(), so the answer does not depend on what closing does to the change flags.
    const bool identityRead = image.changed(config::Section::BoardInfo);
    // The link is closed after a failed operation too. Whether the save worked is reported only
    // when the record changed and the command succeeded.
    const bool saved = siteLink->close();
    if (identityRead && rc == 0)
        result["identitySaved"] = saved;
    if (rc == 0)
        o.out += QJsonDocument(result).toJson(QJsonDocument::Indented);
    return rc;
}

}  // namespace tempesta::cli
