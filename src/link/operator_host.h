#pragma once
// What an operation needs from the person at the keyboard: message boxes and
// file choices, the wait window, the main window's busy state and status bar,
// and the traffic terminal. The window supplies real dialogs; tests and the
// command line supply scripted answers, so every operation runs headless.
//
// Everything below `message` has a default that does nothing, so a host only
// implements what it shows.
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace tempesta::link {

class OperatorHost {
public:
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };
    enum class Icon { Information, Warning, Error, Question };

    virtual ~OperatorHost() = default;
    // An empty title means the program's own name.
    virtual Answer message(const QString& title, const QString& text, Buttons buttons, Icon icon) = 0;
    // Empty string when the operator cancels.
    virtual QString openFileName(const QString& title, const QString& filter, const QString& folder) = 0;
    virtual QString saveFileName(const QString& title, const QString& filter, const QString& folder) = 0;

    // --- The wait window ("... Wait a Moment ...").
    // Shows it with `text` (empty: its resting text) and, when asked, the
    // CANCEL button. Hiding also hides the button and restores the resting text.
    virtual void showWait(const QString& text, bool withCancel) {}
    virtual void hideWait() {}
    virtual bool waitVisible() const { return false; }
    // True once for each press of CANCEL; the press is consumed by the call.
    virtual bool takeCancelRequest() { return false; }
    // The wait window's "Enable Terminal" box; nullopt where the host has none.
    virtual std::optional<bool> waitEnableTerminal() const { return std::nullopt; }
    virtual void setWaitEnableTerminal(bool on) {}
    // The wait window's progress panel: a bar, ABORT and, when asked, the
    // "Enable Terminal" box. Hiding it also resets ABORT (hidden, not pressed).
    virtual void showWaitProgress(int maximum, int position, bool withEnableTerminal) {}
    virtual void setWaitProgress(int maximum, int position) {}
    virtual void hideWaitProgress() {}
    // True once for each press of ABORT; the press is consumed by the call.
    virtual bool takeAbortRequest() { return false; }

    // --- The main window.
    // The main page control: disabled while an operation talks to the unit.
    virtual bool pagesEnabled() const { return true; }
    virtual void setPagesEnabled(bool enabled) {}
    // Status bar field 0.
    virtual void setStatusText(const QString& text) {}
    // The SELECT and Connect buttons: disabled while a port is open.
    virtual void setConnectControlsEnabled(bool enabled) {}
    // The unit's mode and type labels with their frames; empty texts hide them.
    virtual void showIdentityLabels(const QString& modeText, const QString& typeText) {}
    // True while the window is starting up: connection failures stay quiet then.
    virtual bool startingUp() const { return false; }
    // The reminder strip "Upload Configuration to the Tempesta".
    virtual bool reminderVisible() const { return false; }
    virtual void setReminderVisible(bool visible) {}
    // Brings the Logs page to the front (a log download shows its result there).
    virtual void showLogsPage() {}
    // True while the Debug page is shown (debug builds with debug mode on).
    virtual bool debugPageVisible() const { return false; }

    // --- The traffic terminal of the debug page.
    enum class TerminalFlag { DisplayTerminal, DisplayTransmit, DisplayReceive, ShowComRxLog };
    virtual bool terminalFlag(TerminalFlag flag) const { return false; }
    virtual void setTerminalFlag(TerminalFlag flag, bool on) {}
    // A new line in the terminal view, or text added to the end of its last line.
    virtual void terminalAppendLine(const QString& line) {}
    virtual void terminalAppendText(const QString& text) {}
    virtual void clearTerminal() {}
    // Captured local-terminal text for the receive log view.
    virtual void rxLogAppend(const QString& text) {}
    // The terminal view's whole text, lines joined with '\n' (the FLASH
    // tool saves it after programming).
    virtual QString terminalText() const { return {}; }
};

// Answers from a queue and records everything shown; for tests.
class ScriptedHost : public OperatorHost {
public:
    struct Shown {
        QString title, text;
    };
    struct WaitShown {
        QString text;
        bool withCancel;
    };
    std::deque<Answer> answers;     // taken in order; empty -> Ok / Yes
    std::deque<QString> fileNames;  // taken in order; empty -> cancel
    std::vector<Shown> shown;

    // Wait window.
    std::vector<WaitShown> waitShown;
    int waitHidden = 0;
    bool waitIsVisible = false;
    bool cancelPending = false;        // set by a test: CANCEL pressed
    std::function<bool()> cancelWhen;  // polled: CANCEL pressed when true
    std::optional<bool> enableTerminalBox;
    struct Progress {
        int maximum = 0, position = 0;
        bool visible = false, withEnableTerminal = false;
    };
    Progress progress;
    std::vector<Progress> progressHistory;  // every show and change, in order
    bool abortPending = false;              // set by a test: ABORT pressed
    std::function<bool()> abortWhen;        // polled: ABORT pressed when true

    // Main window.
    bool pagesAreEnabled = true;
    std::vector<bool> pagesHistory;  // every change, in order
    std::vector<QString> statusTexts;
    std::vector<bool> connectControlsHistory;
    QString modeLabel, typeLabel;
    bool isStartingUp = false;
    bool reminder = false;
    int logsPageShown = 0;
    bool debugPage = false;

    // Terminal.
    std::map<TerminalFlag, bool> flags;
    QString terminal;  // lines joined with '\n'
    int terminalLines = 0;
    int terminalCleared = 0;
    QString rxLog;

    Answer message(const QString& title, const QString& text, Buttons buttons, Icon) override
    {
        shown.push_back({title, text});
        if (!answers.empty()) {
            const Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
    }
    QString openFileName(const QString&, const QString&, const QString&) override { return nextFile(); }
    QString saveFileName(const QString&, const QString&, const QString&) override { return nextFile(); }

    void showWait(const QString& text, bool withCancel) override
    {
        waitShown.push_back({text, withCancel});
        waitIsVisible = true;
    }
    void hideWait() override
    {
        ++waitHidden;
        waitIsVisible = false;
    }
    bool waitVisible() const override { return waitIsVisible; }
    bool takeCancelRequest() override
    {
        if (!cancelPending && cancelWhen && cancelWhen())
            cancelPending = true;
        const bool pressed = cancelPending;
        cancelPending = false;
        return pressed;
    }
    std::optional<bool> waitEnableTerminal() const override { return enableTerminalBox; }
    void setWaitEnableTerminal(bool on) override
    {
        if (enableTerminalBox)
            enableTerminalBox = on;
    }

    void showWaitProgress(int maximum, int position, bool withEnableTerminal) override
    {
        progress = {maximum, position, true, withEnableTerminal};
        progressHistory.push_back(progress);
    }
    void setWaitProgress(int maximum, int position) override
    {
        progress.maximum = maximum;
        progress.position = position;
        progressHistory.push_back(progress);
    }
    void hideWaitProgress() override
    {
        progress.visible = false;
        abortPending = false;
    }
    bool takeAbortRequest() override
    {
        if (!abortPending && abortWhen && abortWhen())
            abortPending = true;
        const bool pressed = abortPending;
        abortPending = false;
        return pressed;
    }

    bool pagesEnabled() const override { return pagesAreEnabled; }
    void setPagesEnabled(bool enabled) override
    {
        pagesAreEnabled = enabled;
        pagesHistory.push_back(enabled);
    }
    void setStatusText(const QString& text) override { statusTexts.push_back(text); }
    void setConnectControlsEnabled(bool enabled) override { connectControlsHistory.push_back(enabled); }
    void showIdentityLabels(const QString& modeText, const QString& typeText) override
    {
        modeLabel = modeText;
        typeLabel = typeText;
    }
    bool startingUp() const override { return isStartingUp; }
    bool reminderVisible() const override { return reminder; }
    void setReminderVisible(bool visible) override { reminder = visible; }
    void showLogsPage() override { ++logsPageShown; }
    bool debugPageVisible() const override { return debugPage; }

    bool terminalFlag(TerminalFlag flag) const override
    {
        const auto it = flags.find(flag);
        return it != flags.end() && it->second;
    }
    void setTerminalFlag(TerminalFlag flag, bool on) override { flags[flag] = on; }
    void terminalAppendLine(const QString& line) override
    {
        if (terminalLines++ > 0)
            terminal += QLatin1Char('\n');
        terminal += line;
    }
    void terminalAppendText(const QString& text) override { terminal += text; }
    QString terminalText() const override { return terminal; }
    void clearTerminal() override
    {
        ++terminalCleared;
        terminal.clear();
        terminalLines = 0;
    }
    void rxLogAppend(const QString& text) override { rxLog += text; }

    QString lastStatus() const { return statusTexts.empty() ? QString() : statusTexts.back(); }

private:
    QString nextFile()
    {
        if (fileNames.empty())
            return {};
        QString f = fileNames.front();
        fileNames.pop_front();
        return f;
    }
};

}  // namespace tempesta::link
