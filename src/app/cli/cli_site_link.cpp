/*
 * Gives the commands their shared plumbing: collected output, argument parsing, and a link to one
 * site's unit. SiteLink::open loads the site's configuration image, then sets up a device link
 * from its main record without connecting. Commands use that device, ask password() for the
 * credential when they need one, and finish with close(), which writes changed sections back to
 * the configuration file. Errors travel as text through a pointer or a CliOutput rather than being
 * printed here.
 */
#include "app/cli/cli_site_link.h"

#include "app/core/tool.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/main_config.h"
#include "link/identity.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <cstdio>

namespace tempesta::cli {

namespace {
QString oneLine(const QString& s) { return s.simplified(); }
}  // namespace

// Starting at a given index lets a caller report only the messages added since it noted the count.
// An index at or past the end gives an empty array.
QJsonArray CliHost::messages(size_t from) const
{
    QJsonArray a;
    for (size_t i = from; i < shown.size(); ++i) {
        QJsonObject m;
        m["title"] = shown[i].title;
        m["text"] = shown[i].text;
        a.append(m);
    }
    return a;
}

// Nothing is printed until the command returns, and then all of stdout comes before stderr,
// whatever order the command wrote them in.
int PrintCollected(const std::function<int(QByteArray& out, QByteArray& err)>& command)
{
    QByteArray out, err;
    const int rc = command(out, err);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fwrite(err.constData(), 1, size_t(err.size()), stderr);
    return rc;
}

int CliOutput::fail(const QString& message)
{
    err += "tempesta-cli: " + oneLine(message).toLocal8Bit() + '\n';
    return 1;
}

int CliOutput::usage(const QString& message)
{
    // Only the message is flattened to one line; the help text keeps its line breaks.
    err += "tempesta-cli: " + oneLine(message).toLocal8Bit() + '\n' + help;
    return 2;
}

// Sorts words into values, flags and plain words. rc is written only when the result is empty, so
// the caller should read it only then.
std::optional<CommandArgs> ParseCommandArgs(const QStringList& args, const QStringList& valueOptions,
                                            const QStringList& flagOptions, CliOutput& o, int& rc)
{
    CommandArgs parsed;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Tested ahead of the option lists so that both "--password X" and "--password=X" get this
        // explanation instead of "unknown option".
        if (a == QLatin1String("--password") || a.startsWith(QLatin1String("--password="))) {
            rc = o.usage(QStringLiteral("passwords are not taken on the command line: use --password-file FILE "
                                        "or %1").arg(QLatin1String(kPasswordEnv)));
            return std::nullopt;
        }
        if (valueOptions.contains(a)) {
            if (i + 1 >= args.size()) {
                rc = o.usage(QStringLiteral("%1 needs a value").arg(a));
                return std::nullopt;
            }
            // The next word is taken as the value unseen, and the index moves past it. When an
            // option is repeated, the last value wins.
            parsed.values[a] = args[++i];
        } else if (flagOptions.contains(a)) {
            parsed.flags.insert(a);
        } else if (a.startsWith(QLatin1String("--"))) {
            rc = o.usage(QStringLiteral("unknown option \"%1\"").arg(a));
            return std::nullopt;
        } else {
            parsed.words << a;
        }
    }
    return parsed;
}

std::unique_ptr<SiteLink> SiteLink::open(const QString& workspaceRoot, const QString& site, QString* error)
{
    // Owned from the start, so each early return below frees the half-built link.
    std::unique_ptr<SiteLink> s(new SiteLink);
    s->ws_ = app::Workspace::at(workspaceRoot);
    s->site_ = site;
    // The name is checked before it becomes part of a path; a refused name and a missing file give
    // the same message.
    if (!app::IsUsableSiteName(site)) {
        *error = QStringLiteral("no site named \"%1\"").arg(site);
        return nullptr;
    }
    s->configPath_ = s->ws_.configDir() + site + QStringLiteral(".cfg");
    if (!QFileInfo(s->configPath_).isFile()) {
        *error = QStringLiteral("no site named \"%1\"").arg(site);
        return nullptr;
    }
    if (config::loadConfigFile(s->image_, s->configPath_) == config::FileFormat::None) {
        *error = QStringLiteral("%1: not a configuration file").arg(s->configPath_);
        return nullptr;
    }
    const std::span<const uint8_t> mainInfo = s->image_.record(config::Section::MainInfo);
    s->ports_.load(link::ComPortMap::fileIn(s->ws_.root));
    // The port map is loaded before the device link is built on it. The link is given members of
    // this same object.
    s->device_ = std::make_unique<link::DeviceLink>(s->host_, s->ports_);
    link::DeviceLink& device = *s->device_;
    device.ApplyDeviceText(QString::fromStdString(config::main_info::deviceText(mainInfo)));
    link::ConnectionSettings& settings = device.settings();
    settings.ipText = QString::fromStdString(text::ipv4ToText(config::main_info::ipAddress(mainInfo)));
    settings.tcpPort = config::main_info::tcpPort(mainInfo);
    settings.telephone = QString::fromStdString(config::main_info::telephone(mainInfo));
    settings.modemComPort = config::main_info::modemComPort(mainInfo);
    device.setReceiveLogPath(s->ws_.logDir() + site + QStringLiteral("_com.log"));
    // Ties the identity to this image, which is why close() looks for a changed BoardInfo section.
    link::AttachIdentity(device, s->image_);
    return s;
}

SiteLink::~SiteLink() = default;

// The sources are tried in order: the given file, the environment variable, then the password
// stored in the site's main record. The first one present decides, so an unreadable file is an
// error and does not fall back to the others.
std::optional<QString> SiteLink::password(const QString& passwordFile, QString* error) const
{
    QString password;
    if (!passwordFile.isEmpty()) {
        QFile f(passwordFile);
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: cannot read the password file").arg(passwordFile);
            return std::nullopt;
        }
        QByteArray line = f.readLine();
        // Strips only line-end characters: "abc \r\n" becomes "abc " with its space kept.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        password = QString::fromLatin1(line);
    } else if (qEnvironmentVariableIsSet(kPasswordEnv)) {
        password = qEnvironmentVariable(kPasswordEnv);
    } else {
        password = QString::fromStdString(config::main_info::password(image_.record(config::Section::MainInfo)));
    }
    // A variable that is set but empty, or a file with an empty first line, ends here too; the
    // stored password is not tried.
    if (password.isEmpty()) {
        *error = QStringLiteral("no password: use --password-file FILE, %1 or a remembered password")
                     .arg(QLatin1String(kPasswordEnv));
        return std::nullopt;
    }
    return password;
}

// Returns true when there was nothing to save, and false only when writing the changed sections
// failed.
bool SiteLink::close()
{
    // A live connection is ended before the link is shut down, and the image is examined only
    // after both.
    if (device_->connected())
        device_->click_disconnect();
    device_->Shutdown();
    // The identity read is kept with the site, as the window keeps it.
    if (!image_.changed(config::Section::BoardInfo))
        return true;
    return config::SaveChangedSections(image_, configPath_).ok;
}

}  // namespace tempesta::cli
