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
#include <set>
#include <optional>
#include <vector>

namespace tempesta::cli {

// The variable a password may come from (never the command line).
inline constexpr char kPasswordEnv[] = "TEMPESTA_PASSWORD";

// What the command line was told, for the questions an operation may ask.
struct CliAnswers {
    QString command;                 // the command being run ("config program")
    bool yes = false;                // --yes: confirms that command's own operation
    bool restoreOnFailure = false;   // --restore-on-failure
};

// Every question an operation can ask the command line, with the answer the
// flags give. A question not listed here is never answered yes: it stops the
// command (exit 2) with the question printed.
struct CliQuestion {
    const char* command;     // the command whose operation asks it
    const char* title;
    const char* textStart;   // the text begins with this ("" for any)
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
};

// Runs a command that collects what it prints, then writes its stdout and
// stderr out (the collecting form is what the tests call in-process).
int PrintCollected(const std::function<int(QByteArray& out, QByteArray& err)>& command);

// The words and options of one command.
struct CommandArgs {
    QStringList words;                   // everything that is not an option
    std::map<QString, QString> values;   // "--name VALUE"
    std::set<QString> flags;             // "--name"

    QString value(const QString& name, const QString& fallback = {}) const
    {
        const auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
    bool has(const QString& flag) const { return flags.count(flag) != 0; }
};

// Reads `args`, taking only the options named. A password on the command line
// is refused (it would show in the process list and the shell's history).
// Nothing on bad usage, with the exit status in `rc`.
std::optional<CommandArgs> ParseCommandArgs(const QStringList& args, const QStringList& valueOptions,
                                            const QStringList& flagOptions, CliOutput& o, int& rc);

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
