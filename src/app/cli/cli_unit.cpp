#include "app/cli/cli_unit.h"

#include "link/operator_host.h"
#include "app/core/workspace.h"
#include "common/bytes.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/main_config.h"
#include "eventlog/device_time.h"
#include "link/com_port_map.h"
#include "link/device_link.h"
#include "link/identity.h"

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
    "\n"
    "The site's configuration file gives the connection (Ethernet, direct COM port\n"
    "or MODEM); COM numbers map to devices through <workspace>/comports.txt.\n"
    "The password comes from --password-file FILE (its first line), else from\n"
    "$TEMPESTA_PASSWORD, else from the site's remembered password. It is never\n"
    "taken from the command line.\n";

namespace {

// Collects what the operations would show; the command line answers OK.
class CliHost : public link::OperatorHost {
public:
    struct Shown {
        QString title, text;
    };
    std::vector<Shown> shown;

    Answer message(const QString& title, const QString& text, Buttons buttons, Icon) override
    {
        shown.push_back({title, text});
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }

    QString lastText() const { return shown.empty() ? QString() : shown.back().text; }
};

QString oneLine(const QString& s) { return s.simplified(); }

struct Output {
    QByteArray& out;
    QByteArray& err;

    int fail(const QString& message)
    {
        err += "tempesta-cli: " + oneLine(message).toLocal8Bit() + '\n';
        return 1;
    }
    int usage(const QString& message)
    {
        err += "tempesta-cli: " + oneLine(message).toLocal8Bit() + '\n' + kUnitHelp;
        return 2;
    }
    void json(const QJsonObject& o) { out += QJsonDocument(o).toJson(QJsonDocument::Indented); }
};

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

QJsonArray messagesOf(const CliHost& host, size_t from = 0)
{
    QJsonArray a;
    for (size_t i = from; i < host.shown.size(); ++i) {
        QJsonObject m;
        m["title"] = host.shown[i].title;
        m["text"] = host.shown[i].text;
        a.append(m);
    }
    return a;
}

}  // namespace

int unitCommand(const QString& workspaceRoot, const QStringList& args)
{
    QByteArray out, err;
    const int rc = unitCommand(workspaceRoot, args, out, err);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fwrite(err.constData(), 1, size_t(err.size()), stderr);
    return rc;
}

int unitCommand(const QString& workspaceRoot, const QStringList& args, QByteArray& outBytes, QByteArray& errBytes)
{
    Output o{outBytes, errBytes};
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        o.out += kUnitHelp;
        return 0;
    }
    if (args.isEmpty())
        return o.usage(QStringLiteral("unit needs a subcommand"));

    QString site, passwordFile;
    QStringList words;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--password") || a.startsWith(QLatin1String("--password="))) {
            return o.usage(QStringLiteral("passwords are not taken on the command line: use --password-file FILE "
                                          "or %1").arg(QLatin1String(kPasswordEnv)));
        } else if (a == QLatin1String("--site") || a == QLatin1String("--password-file")) {
            if (i + 1 >= args.size())
                return o.usage(QStringLiteral("%1 needs a value").arg(a));
            (a == QLatin1String("--site") ? site : passwordFile) = args[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            return o.usage(QStringLiteral("unknown option \"%1\"").arg(a));
        } else {
            words << a;
        }
    }
    const QString command = words.value(0);
    bool manual = false;
    if (command == QLatin1String("mode")) {
        if (words.size() != 2 || (words[1] != QLatin1String("auto") && words[1] != QLatin1String("manual")))
            return o.usage(QStringLiteral("unit mode takes auto or manual"));
        manual = words[1] == QLatin1String("manual");
    } else if (command == QLatin1String("identity") || command == QLatin1String("time") ||
               command == QLatin1String("set-time")) {
        if (words.size() != 1)
            return o.usage(QStringLiteral("unit %1 takes no further words").arg(command));
    } else {
        return o.usage(QStringLiteral("unknown unit command \"%1\"").arg(command));
    }
    if (site.isEmpty())
        return o.usage(QStringLiteral("unit %1 needs --site NAME").arg(command));

    const app::Workspace ws = app::Workspace::at(workspaceRoot);
    const QString configPath = ws.configDir() + site + QStringLiteral(".cfg");
    if (!QFileInfo(configPath).isFile())
        return o.fail(QStringLiteral("no site named \"%1\"").arg(site));
    config::ConfigImage image;
    if (config::loadConfigFile(image, configPath) == config::FileFormat::None)
        return o.fail(QStringLiteral("%1: not a configuration file").arg(configPath));
    const std::span<const uint8_t> mainInfo = image.record(config::Section::MainInfo);

    const bool needsPassword = command == QLatin1String("set-time") || command == QLatin1String("mode");
    QString password;
    if (needsPassword) {
        if (!passwordFile.isEmpty()) {
            QFile f(passwordFile);
            if (!f.open(QIODevice::ReadOnly))
                return o.fail(QStringLiteral("%1: cannot read the password file").arg(passwordFile));
            QByteArray line = f.readLine();
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            password = QString::fromLatin1(line);
        } else if (qEnvironmentVariableIsSet(kPasswordEnv)) {
            password = qEnvironmentVariable(kPasswordEnv);
        } else {
            password = QString::fromStdString(config::main_info::password(mainInfo));
        }
        if (password.isEmpty())
            return o.fail(QStringLiteral("no password: use --password-file FILE, %1 or a remembered password")
                              .arg(QLatin1String(kPasswordEnv)));
    }

    link::ComPortMap ports;
    ports.load(link::ComPortMap::fileIn(ws.root));
    CliHost host;
    link::DeviceLink device(host, ports);
    device.ApplyDeviceText(QString::fromStdString(config::main_info::deviceText(mainInfo)));
    link::ConnectionSettings& settings = device.settings();
    settings.ipText = QString::fromStdString(text::ipv4ToText(config::main_info::ipAddress(mainInfo)));
    settings.tcpPort = config::main_info::tcpPort(mainInfo);
    settings.telephone = QString::fromStdString(config::main_info::telephone(mainInfo));
    settings.modemComPort = config::main_info::modemComPort(mainInfo);
    device.setReceiveLogPath(ws.logDir() + site + QStringLiteral("_com.log"));
    link::AttachIdentity(device, image);

    QJsonObject result;
    result["site"] = site;
    result["link"] = linkName(device.kind());
    int rc = 0;
    const std::span<const uint8_t> board = image.record(config::Section::BoardInfo);
    if (command == QLatin1String("identity")) {
        device.ConnectClick();
        if (!device.connected()) {
            rc = o.fail(host.lastText().isEmpty() ? QStringLiteral("cannot connect to the unit") : host.lastText());
        } else {
            result["form"] = device.packetForm() ? QStringLiteral("packet") : QStringLiteral("legacy");
            result["identity"] = config::board_info::fields(board);
            result["text"] = QJsonArray::fromStringList(link::IdentityText(board));
            result["messages"] = messagesOf(host);
        }
    } else if (command == QLatin1String("time")) {
        const auto shown = link::CheckTime(device, image);
        if (!shown) {
            rc = o.fail(host.lastText().isEmpty() ? QStringLiteral("cannot connect to the unit") : host.lastText());
        } else {
            const uint8_t zone = board[config::board_info::kTimeZone];
            const uint32_t seconds = bytes::le32(board, config::board_info::kClock);
            result["timeZone"] = zone;
            result["seconds"] = qint64(seconds);
            result["utc"] = eventlog::DeviceEpoch().addSecs(seconds).toString(Qt::ISODate);
            result["text"] = eventlog::DeviceTimeToText(zone, seconds);
        }
    } else if (command == QLatin1String("set-time")) {
        if (!link::SetTime(device, image, password)) {
            rc = o.fail(host.lastText().isEmpty() ? QStringLiteral("the clock was not set") : host.lastText());
        } else {
            result["set"] = true;
        }
    } else {
        if (!link::SetMode(device, image, password, manual)) {
            rc = o.fail(host.lastText().isEmpty() ? QStringLiteral("the mode was not set") : host.lastText());
        } else {
            result["manualMode"] = manual;
        }
    }
    if (device.connected())
        device.click_disconnect();
    device.Shutdown();

    // The identity read is kept with the site, as the window keeps it.
    if (image.changed(config::Section::BoardInfo)) {
        const config::SaveChangesResult saved = config::SaveChangedSections(image, configPath);
        if (rc == 0)
            result["identitySaved"] = saved.ok;
    }
    if (rc == 0)
        o.json(result);
    return rc;
}

}  // namespace tempesta::cli
