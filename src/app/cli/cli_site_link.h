#pragma once
// What the commands that talk to a unit share: the site's configuration, a
// link built from its connection settings, an operator host that answers as
// the command line does, and where a password may come from.
#include "app/core/workspace.h"
#include "config/sections.h"
#include "link/com_port_map.h"
#include "link/device_link.h"
#include "link/operator_host.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tempesta::cli {

// The variable a password may come from (never the command line).
inline constexpr char kPasswordEnv[] = "TEMPESTA_PASSWORD";

// What the command line was told, for the questions an operation may ask.
struct CliAnswers {
    QString command;                // the command being run ("config program")
    bool yes = false;               // --yes: confirms that command's own operation
    bool restoreOnFailure = false;  // --restore-on-failure
};

// Every question an operation can ask the command line, with the answer the
// flags give. A question not listed here is never answered yes: it stops the
// command (exit 2) with the question printed.
struct CliQuestion {
    const char* command;  // the command whose operation asks it
    const char* title;
    const char* textStart;  // the text begins with this ("" for any)
    bool (*agree)(const CliAnswers&);
};
const std::vector<CliQuestion>& CliQuestions();

// Every question any host of this process could not answer, so the command
// line's entry fails a command whatever host its operation was given.
const std::vector<std::pair<QString, QString>>& UnansweredQuestions();
void ClearUnansweredQuestions();

// Collects what the operations would show and answers questions from the
// table. SIGINT / SIGTERM, or a question it could not answer, reads as ABORT
// (and CANCEL), so the operation stops where the window's buttons would stop it.
class CliHost : public link::OperatorHost {
public:
    struct Shown {
        QString title, text;
    };
    std::vector<Shown> shown;

    void answerAs(CliAnswers answers) { answers_ = std::move(answers); }
    Answer message(const QString& title, const QString& text, Buttons buttons, Icon) override;
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    bool takeAbortRequest() override;
    bool takeCancelRequest() override { return takeAbortRequest(); }

    QString lastText() const { return shown.empty() ? QString() : shown.back().text; }
    QJsonArray messages(size_t from = 0) const;
    // Questions no row of the table answers, in the order asked.
    const std::vector<Shown>& unanswered() const { return unanswered_; }

private:
    CliAnswers answers_;
    std::vector<Shown> unanswered_;
};

// stdout and stderr of one command, collected.
struct CliOutput {
    QByteArray& out;
    QByteArray& err;
    const char* help;

    // One line on stderr; exit status 1.
    int fail(const QString& message);
    // The questions `host` could not answer on stderr; exit status 2.
    int unanswered(const CliHost& host);
    // One line and the help on stderr; exit status 2.
    int usage(const QString& message);
    // One line on stderr; exit status 2: what was asked is refused as given,
    // before anything reaches the unit.
    int refuse(const QString& message);
};

// Runs a command that collects what it prints, then writes its stdout and
// stderr out (the collecting form is what the tests call in-process).
int PrintCollected(const std::function<int(QByteArray& out, QByteArray& err)>& command);

// How an option is given on the command line.
enum class Arg {
    Flag,    // "--name"
    Value,   // "--name VALUE"
    Values,  // "--name V V ...": every word up to the next option
};

// One subcommand of a command and the words it takes after its name.
struct SubcommandSpec {
    const char* name;
    int words = 0;
    // The usage line when it gets another number of words ("%1": the
    // command and subcommand, "audio info").
    const char* takes = "%1 takes no further words";
    // The words it takes, "auto|manual"; nullptr for any.
    const char* wordValues = nullptr;
};

// One option of a command, declared once: the parser checks it and words the
// usage line from it. Subcommand lists are names separated by spaces, "*" for
// every subcommand, nullptr for none. A command may declare a name in several
// rows when subcommands check it differently.
struct OptionSpec {
    const char* name;  // "--site"
    Arg arg = Arg::Flag;
    const char* metavar = "";   // what the value is called in the usage line: "NAME"
    const char* takenBy = "*";  // the subcommands that take it: only these check its value
    // Subcommands that accept it but never read it; they always have, and a
    // script that passes it everywhere keeps working.
    const char* ignoredBy = nullptr;
    const char* requiredBy = nullptr;  // where it must be given ("*": wherever it is taken)
    // A confirmation (--yes): required where taken, but refused only when the
    // command is about to act (CommandArgs::unconfirmed), after its own checks.
    bool confirms = false;
    const char* oneOf = nullptr;                // the values it takes, "eas|user1|user2|user3"
    qint64 min = 0, max = -1;                   // a number from min to max (when max >= min)
    int maxChars = 0;                           // a text of at most this many characters
    bool (*accepts)(const QString&) = nullptr;  // any other rule for its value
    const char* fallback = nullptr;             // the value when it is not given
    const char* missing = nullptr;              // the usage line when required and not given ("%1": "command sub")
    const char* badValue = nullptr;             // the usage line when the value breaks a rule ("%1": the value)
    const char* excludes = nullptr;             // another option it cannot go with
    const char* misplaced = nullptr;            // the usage line when given where not taken, or with `excludes`
};

// Everything one command takes.
struct CommandSpec {
    const char* name;               // "firmware"
    const char* noSubcommand;       // the usage line when no subcommand is given
    const char* unknownSubcommand;  // ... when it names none of them ("%1": the word)
    std::vector<SubcommandSpec> subcommands;
    std::vector<OptionSpec> options;
};

// The words and options of one command.
struct CommandArgs {
    QString subcommand;
    QStringList words;                     // everything after the subcommand that is not an option
    std::map<QString, QString> values;     // "--name VALUE" as given
    std::map<QString, QStringList> lists;  // "--name V V ..."
    std::set<QString> flags;               // "--name"
    std::map<QString, QString> defaults;   // the table's value for options not given
    // The usage line of a confirmation the subcommand needs and was not given.
    QString unconfirmedLine;

    QString value(const QString& name, const QString& fallback = {}) const
    {
        if (const auto it = values.find(name); it != values.end())
            return it->second;
        const auto it = defaults.find(name);
        return it == defaults.end() ? fallback : it->second;
    }
    bool has(const QString& flag) const { return flags.count(flag) != 0; }
    // A number option's value, already checked against its range.
    qint64 number(const QString& name) const { return value(name).toLongLong(); }
    QStringList list(const QString& name) const
    {
        const auto it = lists.find(name);
        return it == lists.end() ? QStringList() : it->second;
    }
    // When the confirmation is missing: `warning` (what the command would have
    // done) and the usage line on stderr, and exit status 2. Nothing otherwise.
    std::optional<int> unconfirmed(CliOutput& o, const QByteArray& warning = {}) const;
};

// Reads `args` as `spec` declares: --help, the subcommand and its words,
// every option's rules. A password on the command line is refused (it would
// show in the process list and the shell's history). Nothing on help or bad
// usage, with the exit status in `rc` (0 after the help).
std::optional<CommandArgs> ParseCommandArgs(const CommandSpec& spec, const QStringList& args, CliOutput& o, int& rc);

// A site's configuration and a link to its unit.
class SiteLink {
public:
    // Loads the site; the failure's text when it cannot.
    static std::unique_ptr<SiteLink> open(const QString& workspaceRoot, const QString& site, QString* error);
    ~SiteLink();

    const app::Workspace& workspace() const { return ws_; }
    QString site() const { return site_; }
    QString configPath() const { return configPath_; }
    QString eventLogPath() const { return ws_.logDir() + site_ + QStringLiteral(".log"); }
    config::ConfigImage& image() { return image_; }
    CliHost& host() { return host_; }
    link::DeviceLink& device() { return *device_; }

    // The password from --password-file FILE (its first line), else the
    // environment, else the site's remembered one. Nothing, with the reason,
    // when there is none.
    std::optional<QString> password(const QString& passwordFile, QString* error) const;
    // Closes the link and keeps a freshly read identity with the site.
    // True when nothing needed saving or the save worked.
    bool close();

private:
    SiteLink() = default;
    app::Workspace ws_;
    QString site_, configPath_;
    config::ConfigImage image_;
    link::ComPortMap ports_;
    CliHost host_;
    std::unique_ptr<link::DeviceLink> device_;
};

}  // namespace tempesta::cli
