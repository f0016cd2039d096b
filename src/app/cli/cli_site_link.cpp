#include "app/cli/cli_site_link.h"

#include "alerts/ops/audio_convert.h"
#include "app/cli/cli_abort.h"
#include "app/core/tool.h"
#include "common/file_read.h"
#include "common/terminal_text.h"
#include "common/text.h"
#include "config/config_file.h"
#include "config/main_config.h"
#include "eventlog/log_download.h"
#include "firmware/upgrade.h"
#include "link/identity.h"
#include "transfer/program.h"
#include "transfer/retrieve.h"

#include <QFileInfo>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

namespace tempesta::cli {

namespace {
// Messages carry texts from the unit and from files: printed as one line,
// with no control character reaching the terminal.
QString oneLine(const QString& s) { return terminal::SafeLine(s); }
}  // namespace

namespace {
bool Yes(const CliAnswers& a) { return a.yes; }
bool Never(const CliAnswers&) { return false; }
bool Restore(const CliAnswers& a) { return a.restoreOnFailure; }
}  // namespace

const std::vector<CliQuestion>& CliQuestions()
{
    namespace pt = transfer::program_text;
    static const std::vector<CliQuestion> table = {
        {"config retrieve", transfer::retrieve_text::kConfirmTitle, transfer::retrieve_text::kConfirm, Yes},
        // What will change: --yes is the operator's word for it.
        {"config program", pt::kConfirmTitle, "", Yes},
        // Without a backup the command line sends nothing; --no-backup says
        // so beforehand, and then no backup is read.
        {"config program", pt::kBackupFailedTitle, "", Never},
        // A partly programmed unit gets the backup back only when asked for.
        {"config program", pt::kPartialTitle, "Programming the Encoder/Decoder did not complete.", Restore},
        {"config program", pt::kUserDefaultsTitle, "All of the User Accounts in the Encoder/Decoder will be Deleted.",
         Yes},
        {"log erase", eventlog::logtext::kEraseTitle, eventlog::logtext::kEraseWarning, Yes},
        {"firmware upgrade", firmware::upgrade::kConfirmTitle, "", Yes},
        {"audio upload", alerts::kTruncateQuestionTitle, "", Yes},
        {"audio convert", alerts::kTruncateQuestionTitle, "", Yes},
        {"cap send", alerts::kTruncateQuestionTitle, "", Yes},
    };
    return table;
}

namespace {
std::vector<std::pair<QString, QString>>& Unanswered()
{
    static std::vector<std::pair<QString, QString>> all;
    return all;
}
}  // namespace

const std::vector<std::pair<QString, QString>>& UnansweredQuestions() { return Unanswered(); }
void ClearUnansweredQuestions() { Unanswered().clear(); }

link::OperatorHost::Answer CliHost::message(const QString& title, const QString& text, Buttons buttons, Icon)
{
    shown.push_back({title, text});
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    const bool yesNo = buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel;
    const Answer yes = yesNo ? Answer::Yes : Answer::Ok;
    // A three-way question is declined by its Cancel: nothing is done.
    const Answer no = buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    for (const CliQuestion& q : CliQuestions())
        if (answers_.command == QLatin1String(q.command) && title == QLatin1String(q.title) &&
            text.startsWith(QLatin1String(q.textStart)))
            return q.agree(answers_) ? yes : no;
    unanswered_.push_back({title, text});
    Unanswered().emplace_back(title, text);
    return no;
}

bool CliHost::takeAbortRequest() { return AbortRequested() || !unanswered_.empty(); }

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

int CliOutput::unanswered(const CliHost& host)
{
    for (const CliHost::Shown& q : host.unanswered())
        err += "tempesta-cli: a question this command has no answer for: " + oneLine(q.title).toLocal8Bit() + ": " +
               oneLine(q.text).toLocal8Bit() + '\n';
    return 2;
}

int CliOutput::refuse(const QString& message)
{
    err += "tempesta-cli: " + oneLine(message).toLocal8Bit() + '\n';
    return 2;
}

int CliOutput::usage(const QString& message)
{
    // Only the message is flattened to one line; the help text keeps its line breaks.
    err += "tempesta-cli: " + oneLine(message).toLocal8Bit() + '\n' + help;
    return 2;
}

namespace {

// Whether a subcommand list of the option table names `sub`.
bool Names(const char* list, const QString& sub)
{
    if (!list)
        return false;
    if (qstrcmp(list, "*") == 0)
        return true;
    return QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(sub);
}

QString Fill(const char* format, const QString& with)
{
    return QString::fromLatin1(format).replace(QLatin1String("%1"), with);
}

// The usage line for a value that breaks one of its option's rules.
std::optional<QString> ValueProblem(const OptionSpec& opt, const QString& v)
{
    const QString name = QLatin1String(opt.name);
    std::optional<QString> generic;
    if (opt.oneOf && !QString::fromLatin1(opt.oneOf).split(QLatin1Char('|')).contains(v))
        generic = QStringLiteral("%1 takes %2").arg(name, QLatin1String(opt.oneOf));
    if (!generic && opt.max >= opt.min) {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        if (!ok || n < opt.min || n > opt.max)
            generic = QStringLiteral("%1 takes %2 to %3").arg(name).arg(opt.min).arg(opt.max);
    }
    if (!generic && opt.maxChars > 0 && v.size() > opt.maxChars)
        generic = QStringLiteral("%1 holds at most %2 characters").arg(name).arg(opt.maxChars);
    if (!generic && opt.accepts && !opt.accepts(v))
        generic = QStringLiteral("%1 does not take \"%2\"").arg(name, v);
    if (!generic)
        return std::nullopt;
    return opt.badValue ? Fill(opt.badValue, v) : *generic;
}

}  // namespace

std::optional<int> CommandArgs::unconfirmed(CliOutput& o, const QByteArray& warning) const
{
    if (unconfirmedLine.isEmpty())
        return std::nullopt;
    o.err += warning;
    return o.usage(unconfirmedLine);
}

std::optional<CommandArgs> ParseCommandArgs(const CommandSpec& spec, const QStringList& args, CliOutput& o, int& rc)
{
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        o.out += o.help;
        rc = 0;
        return std::nullopt;
    }
    const auto refuse = [&](const QString& line) {
        rc = o.usage(line);
        return std::nullopt;
    };
    const auto row = [&](const QString& name) -> const OptionSpec* {
        for (const OptionSpec& opt : spec.options)
            if (name == QLatin1String(opt.name))
                return &opt;
        return nullptr;
    };

    CommandArgs parsed;
    QStringList words;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--password") || a.startsWith(QLatin1String("--password="))) {
            return refuse(QStringLiteral("passwords are not taken on the command line: use --password-file FILE "
                                         "or %1")
                              .arg(QLatin1String(kPasswordEnv)));
        }
        const OptionSpec* opt = row(a);
        if (!opt) {
            if (a.startsWith(QLatin1String("--")))
                return refuse(QStringLiteral("unknown option \"%1\"").arg(a));
            words << a;
            continue;
        }
        switch (opt->arg) {
        case Arg::Flag:
            parsed.flags.insert(a);
            break;
        case Arg::Value:
            if (i + 1 >= args.size())
                return refuse(QStringLiteral("%1 needs a value").arg(a));
            parsed.values[a] = args[++i];
            break;
        case Arg::Values: {
            QStringList& list = parsed.lists[a];
            while (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
                list << args[++i];
            break;
        }
        }
    }

    if (words.isEmpty())
        return refuse(QString::fromLatin1(spec.noSubcommand));
    parsed.subcommand = words.takeFirst();
    const QString& sub = parsed.subcommand;
    const auto subSpec = std::find_if(spec.subcommands.begin(), spec.subcommands.end(),
                                      [&](const SubcommandSpec& s) { return sub == QLatin1String(s.name); });
    if (subSpec == spec.subcommands.end())
        return refuse(Fill(spec.unknownSubcommand, sub));
    const QString what = QLatin1String(spec.name) + QLatin1Char(' ') + sub;
    const bool wordsFit =
        words.size() == subSpec->words && std::all_of(words.begin(), words.end(), [&](const QString& w) {
            return !subSpec->wordValues || QString::fromLatin1(subSpec->wordValues).split(QLatin1Char('|')).contains(w);
        });
    if (!wordsFit)
        return refuse(Fill(subSpec->takes, what));
    parsed.words = words;

    const auto placed = [&](const QString& name) {
        for (const OptionSpec& opt : spec.options)
            if (name == QLatin1String(opt.name) && (Names(opt.takenBy, sub) || Names(opt.ignoredBy, sub)))
                return true;
        return false;
    };
    const bool takesAny = std::any_of(spec.options.begin(), spec.options.end(), [&](const OptionSpec& opt) {
        return Names(opt.takenBy, sub) || Names(opt.ignoredBy, sub);
    });
    for (const OptionSpec& opt : spec.options) {
        const QString name = QLatin1String(opt.name);
        const bool given = parsed.flags.count(name) || parsed.values.count(name) || parsed.lists.count(name);
        const bool taken = Names(opt.takenBy, sub);
        // An empty value replaces a fallback, as any value does; without a
        // fallback it counts as not given.
        const QString value = parsed.value(name);
        const bool present = opt.arg != Arg::Value ? given : given && (opt.fallback || !value.isEmpty());
        if (present && !placed(name)) {
            if (opt.misplaced)
                return refuse(QString::fromLatin1(opt.misplaced));
            return refuse(takesAny ? QStringLiteral("%1 does not take %2").arg(what, name)
                                   : QStringLiteral("%1 takes no options").arg(what));
        }
        if (!taken)
            continue;
        if (present && opt.excludes &&
            (parsed.flags.count(QLatin1String(opt.excludes)) || parsed.values.count(QLatin1String(opt.excludes))))
            return refuse(QString::fromLatin1(opt.misplaced));
        if (!present) {
            const bool required = opt.confirms || Names(opt.requiredBy, sub);
            const QString needs = *opt.metavar ? name + QLatin1Char(' ') + QLatin1String(opt.metavar) : name;
            const QString line = opt.missing ? Fill(opt.missing, what) : QStringLiteral("%1 needs %2").arg(what, needs);
            if (opt.confirms)
                parsed.unconfirmedLine = line;
            else if (required)
                return refuse(line);
            if (opt.fallback)
                parsed.defaults[name] = QString::fromLatin1(opt.fallback);
            continue;
        }
        const QStringList checked = opt.arg == Arg::Values  ? parsed.list(name)
                                    : opt.arg == Arg::Value ? QStringList{value}
                                                            : QStringList();
        for (const QString& v : checked)
            if (const auto problem = ValueProblem(opt, v))
                return refuse(*problem);
    }
    return parsed;
}

std::unique_ptr<SiteLink> SiteLink::open(const QString& workspaceRoot, const QString& site, QString* error)
{
    std::unique_ptr<SiteLink> s(new SiteLink);
    s->ws_ = app::Workspace::at(workspaceRoot);
    s->site_ = site;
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
    s->ws_.loadComPorts(s->ports_);
    s->device_ = std::make_unique<link::DeviceLink>(s->host_, s->ports_);
    link::DeviceLink& device = *s->device_;
    device.ApplyDeviceText(QString::fromStdString(config::main_info::deviceText(mainInfo)));
    link::ConnectionSettings& settings = device.settings();
    settings.ipText = QString::fromStdString(text::ipv4ToText(config::main_info::ipAddress(mainInfo)));
    settings.tcpPort = config::main_info::tcpPort(mainInfo);
    settings.telephone = QString::fromStdString(config::main_info::telephone(mainInfo));
    settings.modemComPort = config::main_info::modemComPort(mainInfo);
    device.setReceiveLogPath(s->ws_.logDir() + site + QStringLiteral("_com.log"));
    link::AttachIdentity(device, s->image_);
    return s;
}

SiteLink::~SiteLink() = default;

std::optional<QString> SiteLink::password(const QString& passwordFile, QString* error) const
{
    QString password;
    if (!passwordFile.isEmpty()) {
        QString why;
        const std::optional<QByteArray> content =
            files::ReadWholeFile(passwordFile, files::kPasswordFileMaxBytes, &why);
        if (!content) {
            *error = QStringLiteral("cannot read the password file: %1").arg(why);
            return std::nullopt;
        }
        password = QString::fromLatin1(files::PasswordLine(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(content->constData()), size_t(content->size()))));
    } else if (qEnvironmentVariableIsSet(kPasswordEnv)) {
        password = qEnvironmentVariable(kPasswordEnv);
    } else {
        password = QString::fromStdString(config::main_info::password(image_.record(config::Section::MainInfo)));
    }
    if (password.isEmpty()) {
        *error = QStringLiteral("no password: use --password-file FILE, %1 or a remembered password")
                     .arg(QLatin1String(kPasswordEnv));
        return std::nullopt;
    }
    return password;
}

bool SiteLink::close()
{
    if (device_->connected())
        device_->click_disconnect();
    device_->Shutdown();
    // The identity read is kept with the site, as the window keeps it; the
    // section goes in under the workspace lock, as every other write of the
    // site's file does, so that a save of another program is not undone.
    if (!image_.changed(config::Section::BoardInfo))
        return true;
    const app::WorkspaceLock lock(ws_, app::kWorkspaceLockWaitMs);
    if (!lock.held())
        return false;
    return config::SaveChangedSections(image_, configPath_).ok;
}

}  // namespace tempesta::cli
