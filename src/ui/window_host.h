#pragma once
// The operator host of the main window: the wait window, the page control,
// the status bar and the traffic terminal are the window's own widgets;
// message boxes and file dialogs go to `dialogs` (real ones, or a script in
// tests).
#include "link/operator_host.h"

#include <QPointer>
#include <functional>
#include <map>

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QWidget;

namespace tempesta::ui {

class TwndTempestamsg;

class WindowHost : public link::OperatorHost {
public:
    struct Widgets {
        TwndTempestamsg* wait = nullptr;
        QTabWidget* pages = nullptr;
        QLabel* status0 = nullptr;
        QLabel* modeLabel = nullptr;
        QLabel* typeLabel = nullptr;
        std::vector<QWidget*> connectControls;  // SELECT and Connect
        QPlainTextEdit* terminal = nullptr;
        QPlainTextEdit* logView = nullptr;  // the Logs page, for captured text
        std::function<bool()> startingUp;
        std::function<void()> showLogsPage;
        std::function<bool()> debugPageVisible;
        std::function<bool()> reminderVisible;
        std::function<void(bool)> setReminderVisible;
        std::function<bool()> logViewShowsRxLog;
        // The terminal check boxes; the window keeps them in step.
        std::function<bool(TerminalFlag)> flag;
        std::function<void(TerminalFlag, bool)> setFlag;
    };

    WindowHost(link::OperatorHost& dialogs, Widgets widgets) : dialogs_(dialogs), w_(std::move(widgets)) {}

    Answer message(const QString& title, const QString& text, Buttons buttons, Icon icon) override;
    QString openFileName(const QString& title, const QString& filter, const QString& folder) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& folder) override;

    void showWait(const QString& text, bool withCancel) override;
    void hideWait() override;
    bool waitVisible() const override;
    std::optional<bool> waitEnableTerminal() const override;
    void setWaitEnableTerminal(bool on) override;
    void showWaitProgress(int maximum, int position, bool withEnableTerminal) override;
    void setWaitProgress(int maximum, int position) override;
    void hideWaitProgress() override;
    bool takeAbortRequest() override;

    bool pagesEnabled() const override;
    void setPagesEnabled(bool enabled) override;
    void setStatusText(const QString& text) override;
    void setConnectControlsEnabled(bool enabled) override;
    void showIdentityLabels(const QString& modeText, const QString& typeText) override;
    bool startingUp() const override;
    bool reminderVisible() const override;
    void setReminderVisible(bool visible) override;
    void showLogsPage() override;
    bool debugPageVisible() const override;

    bool terminalFlag(TerminalFlag flag) const override;
    void setTerminalFlag(TerminalFlag flag, bool on) override;
    void terminalAppendLine(const QString& line) override;
    void terminalAppendText(const QString& text) override;
    QString terminalText() const override;
    void clearTerminal() override;
    void rxLogAppend(const QString& text) override;

private:
    link::OperatorHost& dialogs_;
    Widgets w_;
};

}  // namespace tempesta::ui
