/*
 * Takes the command line apart and runs one command, ending in an exit status. run wraps dispatch,
 * which strips the global options, settles the workspace root and passes the remaining words to a
 * command function here or in a sibling module. Site and configuration commands build a Session,
 * which starts the same app::Tool object for each call and records its save errors, while the
 * ports command works on the workspace alone. Results go to stdout and messages to stderr, so JSON
 * output can be piped.
 */
#include "app/cli/cli_commands.h"

#include "app/cli/cli_alert.h"
#include "app/cli/cli_audio.h"
#include "app/cli/cli_cap.h"
#include "app/cli/cli_eas.h"
#include "app/cli/cli_firmware.h"
#include "app/cli/cli_log.h"
#include "app/cli/cli_site_link.h"
#include "app/cli/cli_srec.h"
#include "app/cli/cli_tools.h"
#include "app/cli/cli_transfer.h"
#include "app/cli/cli_unit.h"

#include "app/core/tool.h"
#include "common/terminal_text.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/main_config.h"
#include "link/com_port_map.h"
#include "link/device_link.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace tempesta::cli {

namespace {

const char kTopHelp[] =
    "Usage: tempesta-cli [--workspace DIR] COMMAND ...\n"
    "\n"
    "Commands:\n"
    "  sites    list, add, select, rename and delete sites\n"
    "  config   import, export, dump and resave configuration files\n"
    "  eas      look up locations, compose and check EAS headers\n"
    "  unit     talk to a site's unit: identity, time, set-time, mode, reset\n"
    "  log      render log records; download, erase and locate a site's event log\n"
    "  alert    send an alert or EOM, abort or trigger an alert on a site's unit\n"
    "  ports    which serial device each COM number opens\n"
    "  audio    check, convert and upload alert audio\n"
    "  cap      send a CAP-derived alert with its texts and audio\n"
    "  firmware inspect and extract firmware packages; program one firmware file\n"
    "  srec     check S-record files as the boot loader tools do\n"
    "  tools    memory dumps, the ROM image builder, the location table sources\n"
    "\n"
    "Options:\n"
    "  --workspace DIR   use DIR as the workspace (default: $TEMPESTA_WORKSPACE,\n"
    "                    a portable install's folder, or ~/.local/share/tempesta)\n"
    "  --help            show this help (also after every command)\n"
    "\n"
    "Exit status: 0 success, 1 failure (one line on stderr), 2 bad usage.\n";

const char kSitesHelp[] =
    "Usage: tempesta-cli [--workspace DIR] sites SUBCOMMAND\n"
    "\n"
    "  list               print the sites and the current one as JSON\n"
    "  add NAME           add a site as a copy of the current configuration\n"
    "  select NAME        make NAME the current site\n"
    "  rename NAME        rename the current site (its logs move with it)\n"
    "  delete NAME...     delete sites with their configuration and logs\n"
    "  connection NAME (--tcp ADDRESS:PORT | --serial COMn | --modem COMn --phone NUMBER)\n"
    "                     [--remember-password-file FILE | --forget-password]\n"
    "                     set how the tool reaches the site's unit\n";

const char kPortsHelp[] =
    "Usage: tempesta-cli [--workspace DIR] ports SUBCOMMAND\n"
    "\n"
    "  list               print which device each COM number opens\n"
    "  set N PATH         make COM N (1-32) open PATH (a serial device or a pty)\n"
    "  reset N            COM N opens its default /dev/ttyS(N-1) again\n";

const char kConfigHelp[] =
    "Usage: tempesta-cli [--workspace DIR] config SUBCOMMAND\n"
    "\n"
    "  import FILE        replace the current site's configuration with FILE\n"
    "                     (current or older format; AUsites.dat imports every site)\n"
    "  export FILE        write the current site's configuration to FILE\n"
    "                     (the name is cut at its first '.', '.cfg' appended)\n"
    "  dump FILE          load FILE as the tool does and print it as JSON\n"
    "  resave IN OUT      load IN and write it to OUT in the current format\n"
    "  retrieve | program | diff --site NAME ...\n"
    "                     transfer the configuration to and from the site's unit\n"
    "                     (see config retrieve --help)\n";

// Writes by length, so the output may contain zero bytes. The overload below is for the terminated
// help texts.
void out(const QByteArray& s) { std::fwrite(s.constData(), 1, size_t(s.size()), stdout); }
void out(const char* s) { std::fputs(s, stdout); }

int fail(const QString& message)
{
    std::fprintf(stderr, "tempesta-cli: %s\n", message.toLocal8Bit().constData());
    return kFailed;
}

// For a wrongly typed command, as opposed to one that failed: the help follows the message on
// stderr, and the status is kUsage instead of kFailed.
int usage(const QString& message, const char* help)
{
    std::fprintf(stderr, "tempesta-cli: %s\n%s", message.toLocal8Bit().constData(), help);
    return kUsage;
}

void printJson(const QJsonObject& o) { out(QJsonDocument(o).toJson(QJsonDocument::Indented)); }

// A string_view need not end in a zero byte, so its length is passed along.
QString text(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Reads the file twice on purpose: once through loadConfigFile, for the values as the tool ends up
// with them, and once raw, to see which blocks the file really holds. Each known section is
// listed, including those the file lacks.
int dump(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("%1: no such file").arg(path));
    config::ConfigImage image;
    const config::FileFormat format = config::loadConfigFile(image, path);
    QFile f(path);
    const QByteArray raw = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    // Built from the raw bytes, but consulted only when the format is Current. For other formats
    // each section is reported as not present, although "bytes" still shows the image's record.
    const config::ContainerBytes container(raw);
    const bool current = format == config::FileFormat::Current;

    QJsonArray sections;
    for (const auto& sp : config::kSections) {
        QJsonObject s;
        s["name"] = text(sp.name);
        s["version"] = int(sp.versionWritten);
        s["length"] = int(sp.length);
        const auto block = current ? container.findBlock(sp.tag1, sp.tag2) : std::nullopt;
        // A block shorter than the section's minimum read length counts as absent, even though its
        // tags were found.
        const bool present = block && block->length >= sp.minReadLength;
        s["present"] = present;
        if (present)
            s["fileVersion"] = int(block->version);
        s["changed"] = image.changed(sp.id);
        // Comes from the loaded image, not from the file's block, so it exists even where
        // "present" is false.
        const auto r = image.record(sp.id);
        // Passwords, PINs and access texts never leave the tool in clear.
        std::vector<uint8_t> shown(r.begin(), r.end());
        // Works on the copy, so the image keeps its real values. "redacted" is written only for
        // sections that have a redact function, so a missing key means that none was applied.
        if (const auto& b = config::body(sp.id); b.redact) {
            b.redact(shown);
            s["redacted"] = true;
        }
        s["bytes"] = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(shown.data()), qsizetype(shown.size())).toHex());
        // Only some section bodies can print named fields; the others are shown as hex alone.
        if (const auto& b = config::body(sp.id); b.fields)
            s["fields"] = b.fields(r);
        sections.append(s);
    }
    QJsonObject root;
    root["format"] = format == config::FileFormat::Current  ? "current"
                     : format == config::FileFormat::Legacy ? "legacy"
                                                            : "none";
    root["sections"] = sections;
    printJson(root);
    return kOk;
}

// Needs no workspace or Session, because the image is local. An unrecognised input stops the
// command before OUT is written.
int resave(const QString& in, const QString& outPath)
{
    config::ConfigImage image;
    if (config::loadConfigFile(image, in) == config::FileFormat::None)
        return fail(QStringLiteral("%1: not a configuration file").arg(in));
    if (!config::SaveConfigFile(image, outPath))
        return fail(QStringLiteral("%1: cannot write").arg(outPath));
    return kOk;
}

// Looks at each word, not just the first, so "sites add NAME --help" prints the help and adds
// nothing.
bool wantsHelp(const QStringList& a)
{
    return a.contains(QStringLiteral("--help")) || a.contains(QStringLiteral("-h"));
}

// One started tool for the length of a command. The constructor does the start-up work, so
// commands check their argument count first and create a Session only when there is something to
// do. The signal handler keeps a pointer to this object, so it must not be moved.
struct Session {
    explicit Session(const QString& root) : tool(app::Workspace::at(root))
    {
        // Connected before formCreate, so a save that fails during start-up is recorded too. Only
        // the latest message is kept.
        QObject::connect(&tool, &app::Tool::saveFailed, [this](const QString& m) { saveError = m; });
        // simplified() folds line breaks and runs of blanks, which keeps a notice on one line of
        // stderr.
        QObject::connect(&tool, &app::Tool::notice, [](const QString& title, const QString& m) {
            std::fprintf(stderr, "tempesta-cli: %s: %s\n", title.toLocal8Bit().constData(),
                         m.simplified().toLocal8Bit().constData());
        });
        // Start-up moves into the workspace; file names given on the command
        // line stay relative to where the command was typed.
        const QString here = QDir::currentPath();
        tool.formCreate();
        tool.formShow();
        QDir::setCurrent(here);
    }
    app::Tool tool;
    QString saveError;
};

// Each subcommand checks its words, opens a Session and acts through the tool. Called with no
// words it prints the help but returns the usage status, while an explicit --help returns success.
int sites(const QString& root, const QStringList& a)
{
    if (a.isEmpty() || wantsHelp(a)) {
        out(kSitesHelp);
        return a.isEmpty() ? kUsage : kOk;
    }
    const QString cmd = a[0];
    const QStringList rest = a.mid(1);
    if (cmd == "list") {
        if (!rest.isEmpty())
            return usage("sites list takes no arguments", kSitesHelp);
        Session s(root);
        QJsonObject o;
        o["current"] = s.tool.siteName();
        o["sites"] = QJsonArray::fromStringList(s.tool.ListSites());
        printJson(o);
        return kOk;
    }
    if (cmd == "add" || cmd == "select" || cmd == "rename") {
        if (rest.size() != 1)
            return usage(QStringLiteral("sites %1 takes one NAME").arg(cmd), kSitesHelp);
        Session s(root);
        // The name is looked up first, so an unknown site gets its own message and SwitchSite is
        // never asked for it.
        if (cmd == "select") {
            if (!s.tool.ListSites().contains(rest[0]))
                return fail(QStringLiteral("no site named \"%1\"").arg(rest[0]));
            if (!s.tool.SwitchSite(rest[0]))
                return fail(s.saveError.simplified());
        } else {
            // modifySite takes only the new name, because it works on the current site. To rename
            // another site, select it first.
            const auto r = cmd == "add" ? s.tool.addSite(rest[0]) : s.tool.modifySite(rest[0]);
            if (r == app::Tool::AddResult::Failed)
                return fail(s.saveError.isEmpty() ? QStringLiteral("\"%1\" could not be written").arg(rest[0])
                                                  : s.saveError.simplified());
            if (r == app::Tool::AddResult::Invalid || r == app::Tool::AddResult::AdvancedUpgrade)
                return fail(QStringLiteral("\"%1\" is not a valid new site name (2 to 30 characters after "
                                           "cleaning, not in use)")
                                .arg(rest[0]));
        }
        // A save can fail through the signal while the call itself reports success, so the
        // recorded error is tested once more before the name is printed.
        if (!s.saveError.isEmpty())
            return fail(s.saveError.simplified());
        // Prints the name the tool now uses, which can differ from the typed one because names are
        // cleaned.
        out(QStringLiteral("%1\n").arg(s.tool.siteName()).toUtf8());
        return kOk;
    }
    if (cmd == "delete") {
        if (rest.isEmpty())
            return usage("sites delete takes one or more NAMEs", kSitesHelp);
        Session s(root);
        const QStringList known = s.tool.ListSites();
        // All names are checked before the first deletion. With "delete A Typo", A therefore
        // survives.
        for (const QString& n : rest)
            if (!known.contains(n))
                return fail(QStringLiteral("no site named \"%1\"").arg(n));
        s.tool.deleteSites(rest);
        return kOk;
    }
    if (cmd == "connection") {
        if (rest.size() < 2)
            return usage("sites connection takes NAME and a link", kSitesHelp);
        Session s(root);
        if (!s.tool.ListSites().contains(rest[0]))
            return fail(QStringLiteral("no site named \"%1\"").arg(rest[0]));
        // The record edited below belongs to the current site, so NAME has to become current
        // before it is fetched.
        if (s.tool.siteName() != rest[0])
            s.tool.SwitchSite(rest[0]);
        auto mainInfo = s.tool.image().record(config::Section::MainInfo);
        // A copy of the bytes, kept to find out at the end whether the options changed anything.
        const std::vector<uint8_t> before(mainInfo.begin(), mainInfo.end());
        // Options are applied from left to right, so a later one overrides an earlier one that
        // sets the same field. A bad option returns at once, before saveChanges is reached.
        for (int i = 1; i < rest.size(); ++i) {
            const QString opt = rest[i];
            const QString val = i + 1 < rest.size() ? rest[i + 1] : QString();
            // The only option without a value. It has to be handled before the value test, and it
            // must not step over the next word.
            if (opt == "--forget-password") {
                config::main_info::setRememberPassword(mainInfo, false);
                config::main_info::setPassword(mainInfo, {});
                continue;
            }
            // Covers both a missing last word and an empty string. An unknown option at the end of
            // the line also stops here, before its name is looked at.
            if (val.isEmpty())
                return usage(QStringLiteral("%1 needs a value").arg(opt), kSitesHelp);
            // Steps over the value, so the loop's own increment lands on the next option.
            ++i;
            if (opt == "--tcp") {
                // Splits at the last colon: for ADDRESS:3001, left() gives ADDRESS and mid() gives
                // 3001. Without a colon the index is -1, which is tested below before either part
                // is used.
                const int colon = val.lastIndexOf(':');
                const uint32_t ip = text::ipv4FromText(val.left(colon).toStdString());
                bool ok = false;
                const uint port = val.mid(colon + 1).toUInt(&ok);
                // An address of 0 counts as unreadable. The port range is checked while it is
                // still a wide integer, since 65536 cast to uint16_t would become 0.
                if (colon < 0 || ip == 0 || !ok || port == 0 || port > 65535)
                    return fail(QStringLiteral("%1: expected ADDRESS:PORT").arg(val));
                config::main_info::setDeviceText(mainInfo, link::kEthernetDeviceText);
                config::main_info::setIpAddress(mainInfo, ip);
                config::main_info::setTcpPort(mainInfo, uint16_t(port));
            } else if (opt == "--serial" || opt == "--modem") {
                bool ok = false;
                // The prefix is optional and its case does not matter: "COM5", "com5" and "5" all
                // give 5.
                const int n = QString(val).remove(QStringLiteral("COM"), Qt::CaseInsensitive).toInt(&ok);
                if (!ok || n < 1 || n > 32)
                    return fail(QStringLiteral("%1: expected COM1 to COM32").arg(val));
                // Direct and modem links keep their port numbers in separate fields, so setting
                // one leaves the other's number alone. The device text is what both branches
                // replace.
                if (opt == "--serial") {
                    config::main_info::setDeviceText(mainInfo, link::DirectDeviceText(n).toStdString());
                    config::main_info::setComPort(mainInfo, uint16_t(n));
                } else {
                    config::main_info::setDeviceText(mainInfo, link::ModemDeviceText(n).toStdString());
                    config::main_info::setModemComPort(mainInfo, uint16_t(n));
                }
            } else if (opt == "--phone") {
                // Cut to 31 characters without a message; --phone does not select the modem, so it
                // is normally given together with --modem.
                config::main_info::setTelephone(mainInfo, val.left(31).toStdString());
            } else if (opt == "--remember-password-file") {
                QFile f(val);
                if (!f.open(QIODevice::ReadOnly))
                    return fail(QStringLiteral("%1: cannot read").arg(val));
                // Only the first line counts, without surrounding blanks or its line end, so a
                // file made with an editor works. At most 31 bytes of it are stored.
                const QByteArray password = f.readLine().trimmed();
                config::main_info::setRememberPassword(mainInfo, true);
                config::main_info::setPassword(mainInfo, password.left(31).toStdString());
            } else {
                return usage(QStringLiteral("unknown option %1").arg(opt), kSitesHelp);
            }
        }
        // Repeating the settings a site already has leaves the bytes equal, and the section is
        // then not marked as edited.
        if (!std::equal(before.begin(), before.end(), mainInfo.begin()))
            s.tool.markEdited(config::Section::MainInfo);
        if (!s.tool.saveChanges().ok)
            return fail(s.saveError.isEmpty() ? QStringLiteral("cannot save") : s.saveError.simplified());
        return kOk;
    }
    return usage(QStringLiteral("unknown sites command \"%1\"").arg(cmd), kSitesHelp);
}

// Works directly on the workspace's port file without starting a Session. The map is loaded whole,
// changed in memory and written back, so the entries of other ports are kept.
int ports(const QString& root, const QStringList& a)
{
    if (a.isEmpty() || wantsHelp(a)) {
        out(kPortsHelp);
        return a.isEmpty() ? kUsage : kOk;
    }
    const app::Workspace ws = app::Workspace::at(root);
    const QString file = ws.comPortsFile();
    link::ComPortMap map;
    if (!ws.loadComPorts(map))
        return fail(QStringLiteral("%1: cannot read").arg(file));
    if (a[0] == "list" && a.size() == 1) {
        QJsonObject o;
        // Lists the full range, including ports nobody has set. As the keys are sorted as text,
        // COM10 comes before COM2 in the output.
        for (int n = link::ComPortMap::kFirstPort; n <= link::ComPortMap::kLastPort; ++n)
            o[QStringLiteral("COM%1").arg(n)] = map.path(n);
        printJson(o);
        return kOk;
    }
    if ((a[0] == "set" && a.size() == 3) || (a[0] == "reset" && a.size() == 2)) {
        bool ok = false;
        const int n = QString(a[1]).remove(QStringLiteral("COM"), Qt::CaseInsensitive).toInt(&ok);
        // An empty path is what makes reset differ from set. By the help text, "reset 3" returns
        // COM3 to /dev/ttyS2. Numbers outside the range are left to setPath to refuse, and nothing
        // is saved then.
        if (!ok || !map.setPath(n, a[0] == "set" ? a[2] : QString()))
            return fail(QStringLiteral("%1: expected a COM number 1-32").arg(a[1]));
        // No Session has prepared the workspace here, so its folder may not exist yet when the
        // port file is saved.
        QDir().mkpath(ws.root);
        if (!ws.saveComPorts(map))
            return fail(QStringLiteral("%1: cannot write").arg(file));
        return kOk;
    }
    return usage(QStringLiteral("bad ports command"), kPortsHelp);
}

int configCmd(const QString& root, const QStringList& a)
{
    if (a.isEmpty() || wantsHelp(a)) {
        out(kConfigHelp);
        return a.isEmpty() ? kUsage : kOk;
    }
    const QString cmd = a[0];
    const QStringList rest = a.mid(1);
    // Transfer commands get the whole list, with the subcommand as its first word, because
    // transferCommand has to tell them apart. The commands below get only the words after it.
    if (isTransferCommand(cmd))
        return transferCommand(root, a);
    if (cmd == "dump") {
        if (rest.size() != 1)
            return usage("config dump takes one FILE", kConfigHelp);
        return dump(rest[0]);
    }
    if (cmd == "resave") {
        if (rest.size() != 2)
            return usage("config resave takes IN and OUT", kConfigHelp);
        return resave(rest[0], rest[1]);
    }
    if (cmd == "import" || cmd == "export") {
        if (rest.size() != 1)
            return usage(QStringLiteral("config %1 takes one FILE").arg(cmd), kConfigHelp);
        // The same rule as the window's file dialogs, which give whole paths.
        if (!app::IsUsableChosenFileName(QFileInfo(rest[0]).absoluteFilePath()))
            return fail(QStringLiteral("%1: file name too short").arg(rest[0]));
        // Created only after the file name has passed its check. The constructor restores the
        // working directory, so the relative paths resolved below still start from where the user
        // typed the command.
        Session s(root);
        if (cmd == "import") {
            if (!QFileInfo(rest[0]).isFile())
                return fail(QStringLiteral("%1: Error Opening Tempesta Configuration File.").arg(rest[0]));
            // Both distinct failures get their own message, and any other result counts as
            // success.
            const auto r = s.tool.importConfig(QFileInfo(rest[0]).absoluteFilePath());
            if (r == app::Tool::ImportResult::NotReadable)
                return fail(QStringLiteral("%1: not a configuration file").arg(rest[0]));
            if (r == app::Tool::ImportResult::Failed)
                return fail(QStringLiteral("%1: import failed").arg(rest[0]));
            return kOk;
        }
        // Filled in by exportConfig with the name it really used, which can differ from FILE
        // because of the extension rule. That name is printed on success and used in the error
        // text.
        QString written;
        if (!s.tool.exportConfig(QFileInfo(rest[0]).absoluteFilePath(), &written))
            return fail(s.saveError.isEmpty() ? QStringLiteral("%1: cannot write").arg(written)
                                              : s.saveError.simplified());
        out(QStringLiteral("%1\n").arg(written).toUtf8());
        return kOk;
    }
    return usage(QStringLiteral("unknown config command \"%1\"").arg(cmd), kConfigHelp);
}

// Declared ahead because run has to stand outside the unnamed namespace to be visible to its
// callers, while dispatch stays private to this source file.
int dispatch(const QStringList& argsIn);

}  // namespace

// Runs one command and then looks at the questions left unanswered. If there are some, the status
// becomes 2 whatever dispatch returned, even 0, so a script cannot take a declined operation for a
// finished one.
int run(const QStringList& argsIn)
{
    // The list is shared by the whole process. Without this, questions from an earlier call to run
    // would make this one fail.
    ClearUnansweredQuestions();
    const int rc = dispatch(argsIn);
    // A status of 2 is returned as it is, and the questions are then not printed.
    if (UnansweredQuestions().empty() || rc == 2)
        return rc;
    // An operation asked something this command has no answer for: it was
    // told no and stopped; the command fails as a refusal.
    for (const auto& [title, text] : UnansweredQuestions())
        std::fprintf(stderr, "tempesta-cli: a question this command has no answer for: %s: %s\n",
                     qPrintable(terminal::SafeLine(title)), qPrintable(terminal::SafeLine(text)));
    return 2;
}

namespace {

// Consumes leading options until the first word that does not start with "--". Global options
// therefore have to come before the command, and "sites --help" reaches the sites help instead of
// the one here.
int dispatch(const QStringList& argsIn)
{
    QStringList args = argsIn;
    QString root;
    while (!args.isEmpty() && args[0].startsWith("--")) {
        if (args[0] == "--help" || args[0] == "-h") {
            out(kTopHelp);
            return kOk;
        }
        if (args[0] == "--workspace") {
            if (args.size() < 2)
                return usage("--workspace needs a folder", kTopHelp);
            // When the option is repeated, the last folder wins.
            root = args[1];
            args = args.mid(2);
            continue;
        }
        if (args[0].startsWith("--workspace=")) {
            // 12 is the length of "--workspace=", so "--workspace=/tmp/w" gives "/tmp/w".
            root = args[0].mid(12);
            args.removeFirst();
            continue;
        }
        return usage(QStringLiteral("unknown option %1").arg(args[0]), kTopHelp);
    }
    if (args.isEmpty())
        return usage("no command given", kTopHelp);
    // Reached without the option and also with an empty "--workspace=". The program's own folder
    // is passed along so that resolveRoot can take it into account.
    if (root.isEmpty())
        root = app::Workspace::resolveRoot(QFileInfo(QCoreApplication::applicationFilePath()).absolutePath());
    // Each command function gets the words after its own name, and those that work in a workspace
    // also get the root. eas is the one called without it.
    const QString cmd = args[0];
    if (cmd == "sites")
        return sites(root, args.mid(1));
    if (cmd == "config")
        return configCmd(root, args.mid(1));
    if (cmd == "eas")
        return easCommand(args.mid(1));
    if (cmd == "unit")
        return unitCommand(root, args.mid(1));
    if (cmd == "log")
        return logCommand(root, args.mid(1));
    if (cmd == "alert")
        return alertCommand(root, args.mid(1));
    if (cmd == "audio")
        return audioCommand(root, args.mid(1));
    if (cmd == "cap")
        return capCommand(root, args.mid(1));
    if (cmd == "firmware")
        return firmwareCommand(root, args.mid(1));
    if (cmd == "srec")
        return srecCommand(root, args.mid(1));
    if (cmd == "tools")
        return toolsCommand(root, args.mid(1));
    if (cmd == "ports")
        return ports(root, args.mid(1));
    return usage(QStringLiteral("unknown command \"%1\"").arg(cmd), kTopHelp);
}

}  // namespace

}  // namespace tempesta::cli
