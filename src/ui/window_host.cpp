/*
 * Carries out the host's requests on the main window: questions go on to the dialogs host, the
 * rest to the widgets and callbacks in w_. The wait window, pages, status and identity labels are
 * used without a test, so they must be set and must outlive this object. The terminal, the log
 * view and the callbacks may be left unset: a query then answers false or empty, and a command
 * does nothing. For a long transfer, showWaitProgress arms the abort button, takeAbortRequest
 * polls it and hideWaitProgress puts it away.
 */
#include "ui/window_host.h"

#include "ui/dialogs/wait_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>

namespace tempesta::ui {

namespace {
const QString kProgramTitle = QStringLiteral("Tempesta Management Tool");
}

// A question without a title carries the program's name instead.
WindowHost::Answer WindowHost::message(const QString& title, const QString& text, Buttons buttons, Icon icon)
{
    return dialogs_.message(title.isEmpty() ? kProgramTitle : title, text, buttons, icon);
}

QString WindowHost::openFileName(const QString& title, const QString& filter, const QString& folder)
{
    return dialogs_.openFileName(title, filter, folder);
}

QString WindowHost::saveFileName(const QString& title, const QString& filter, const QString& folder)
{
    return dialogs_.saveFileName(title, filter, folder);
}

// Also used to change the text of a window already up. It returns at once; an empty text stands
// for the resting message.
void WindowHost::showWait(const QString& text, bool withCancel)
{
    w_.wait->setMessage(text.isEmpty() ? TwndTempestamsg::kRestMessage : text);
    w_.wait->showPanel(TwndTempestamsg::Panel::None);
    w_.wait->showCancel(withCancel);
    w_.wait->show();
    w_.wait->raise();
}

void WindowHost::hideWait()
{
    // The window is shared, so the Cancel button and the text go back to their resting state for
    // the next user.
    w_.wait->showCancel(false);
    w_.wait->setMessage(TwndTempestamsg::kRestMessage);
    w_.wait->hide();
}

bool WindowHost::waitVisible() const { return w_.wait->isVisible(); }

// This host has the check box, so the optional always holds a value, even while the box is hidden.
std::optional<bool> WindowHost::waitEnableTerminal() const { return w_.wait->enableTerminal()->isChecked(); }

void WindowHost::setWaitEnableTerminal(bool on) { w_.wait->enableTerminal()->setChecked(on); }

void WindowHost::showWaitProgress(int maximum, int position, bool withEnableTerminal)
{
    w_.wait->showPanel(TwndTempestamsg::Panel::Upload);
    // The range goes first, because QProgressBar ignores a value outside its current range. A
    // maximum of 0 makes it a busy indicator without a percentage.
    w_.wait->uploadBar()->setRange(0, maximum);
    w_.wait->uploadBar()->setValue(position);
    w_.wait->abortButton()->setVisible(true);
    // A press left over from an earlier transfer must not abort this one.
    w_.wait->abortState = 0;
    w_.wait->enableTerminal()->setVisible(withEnableTerminal);
    w_.wait->show();
    w_.wait->raise();
}

void WindowHost::setWaitProgress(int maximum, int position)
{
    w_.wait->uploadBar()->setRange(0, maximum);
    w_.wait->uploadBar()->setValue(position);
}

// Clears the transfer's controls but leaves the window itself up; hideWait closes it.
void WindowHost::hideWaitProgress()
{
    w_.wait->abortButton()->setVisible(false);
    w_.wait->abortState = 0;
    w_.wait->enableTerminal()->setVisible(false);
    w_.wait->showPanel(TwndTempestamsg::Panel::None);
}

// Reading the request also clears it, so one press is reported once: a second call gives false
// until the button is pressed again.
bool WindowHost::takeAbortRequest()
{
    const bool pressed = w_.wait->abortState != 0;
    w_.wait->abortState = 0;
    return pressed;
}

bool WindowHost::pagesEnabled() const { return w_.pages->isEnabled(); }

void WindowHost::setPagesEnabled(bool enabled) { w_.pages->setEnabled(enabled); }

void WindowHost::setStatusText(const QString& text) { w_.status0->setText(text); }

void WindowHost::setConnectControlsEnabled(bool enabled)
{
    for (QWidget* c : w_.connectControls)
        c->setEnabled(enabled);
}

// An empty text hides its label, and a later text brings it back.
void WindowHost::showIdentityLabels(const QString& modeText, const QString& typeText)
{
    w_.modeLabel->setText(modeText);
    w_.modeLabel->setVisible(!modeText.isEmpty());
    w_.typeLabel->setText(typeText);
    w_.typeLabel->setVisible(!typeText.isEmpty());
}

bool WindowHost::startingUp() const { return w_.startingUp && w_.startingUp(); }

bool WindowHost::reminderVisible() const { return w_.reminderVisible && w_.reminderVisible(); }

void WindowHost::setReminderVisible(bool visible)
{
    if (w_.setReminderVisible)
        w_.setReminderVisible(visible);
}

void WindowHost::showLogsPage()
{
    if (w_.showLogsPage)
        w_.showLogsPage();
}

bool WindowHost::debugPageVisible() const { return w_.debugPageVisible && w_.debugPageVisible(); }

bool WindowHost::terminalFlag(TerminalFlag flag) const { return w_.flag && w_.flag(flag); }

void WindowHost::setTerminalFlag(TerminalFlag flag, bool on)
{
    if (w_.setFlag)
        w_.setFlag(flag, on);
}

// Starts a new paragraph, unlike terminalAppendText, which continues the last line.
void WindowHost::terminalAppendLine(const QString& line)
{
    if (w_.terminal)
        w_.terminal->appendPlainText(line);
}

// Adds the text exactly as it comes: "ab" and then "cd" read "abcd" on one line.
void WindowHost::terminalAppendText(const QString& text)
{
    if (!w_.terminal)
        return;
    // textCursor() returns a copy. Inserting at its end spares whatever the operator has selected,
    // and setTextCursor then brings the view to the new text.
    QTextCursor c = w_.terminal->textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    w_.terminal->setTextCursor(c);
}

QString WindowHost::terminalText() const { return w_.terminal ? w_.terminal->toPlainText() : QString(); }

void WindowHost::clearTerminal()
{
    if (w_.terminal)
        w_.terminal->clear();
}

// The text is added only while the log view is showing the receive log; at other times it would
// land in another log's text. The view's cursor is not set afterwards, so the view is not made to
// scroll.
void WindowHost::rxLogAppend(const QString& text)
{
    if (w_.logView && w_.logViewShowsRxLog && w_.logViewShowsRxLog()) {
        QTextCursor c = w_.logView->textCursor();
        c.movePosition(QTextCursor::End);
        c.insertText(text);
    }
}

}  // namespace tempesta::ui
