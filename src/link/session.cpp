/*
 * Connects, runs one body of commands inside a release guard, and turns the outcome into a
 * SessionResult. The guard is built before anything visible changes, so an early return, a failed
 * body or an exception ends in the same cleanup. Exceptions derived from std::exception count as a
 * failed body, and the link's status is copied before cleanup sends more traffic. The failure
 * message comes last, once the window is usable again.
 */
#include "link/session.h"

#include "common/logging.h"

#include <exception>
#include <optional>

namespace tempesta::link {

namespace {

// Steps that end every session, whichever way the operation left.
class SessionRelease {
public:
    // Remembers the page state at construction, so this must exist before the pages are disabled;
    // pages that were already disabled stay so afterwards.
    explicit SessionRelease(DeviceLink& link) : link_(link), pagesWere_(link.host().pagesEnabled()) {}
    ~SessionRelease()
    {
        // An exception leaving a destructor would end the program, so it stops here with a log
        // entry.
        try {
            run();
        } catch (...) {
            qCWarning(lcLink) << "session release failed";
        }
    }
    SessionRelease(const SessionRelease&) = delete;
    SessionRelease& operator=(const SessionRelease&) = delete;

    void setSession(int32_t number) { session_ = number; }

    void run()
    {
        // RunSession calls this explicitly and the destructor calls it again; the flag makes the
        // second call a no-op, so Logoff goes out once.
        if (done_)
            return;
        done_ = true;
        // Logoff needs the open link, so it precedes the disconnect. Session 0 (no logon, or a
        // failed one) has nothing to log off.
        if (link_.connected() && session_ > 0)
            link_.Logoff(session_);
        if (link_.kind() == LinkKind::Tcp)
            link_.click_disconnect();
        link_.host().hideWait();
        link_.host().setPagesEnabled(pagesWere_);
    }

private:
    DeviceLink& link_;
    bool pagesWere_;
    int32_t session_ = 0;
    bool done_ = false;
};

// A reply or record that a decoder reads past its end throws; that is the
// operation's failure, never the end of the program.
bool runGuarded(const std::function<bool(Session&)>& body, Session& session)
{
    try {
        return body(session);
    } catch (const std::exception& e) {
        qCWarning(lcLink) << "operation stopped:" << e.what();
        return false;
    }
}

}  // namespace

CommandFrame Session::Build(CommandId id, std::span<const uint8_t> payload) const
{
    return BuildPacket(id, payload, uint32_t(number_), 0);
}

std::vector<uint8_t> Session::Send(CommandId id, std::span<const uint8_t> payload, int extraAttempts,
                                   int timeLimitMs, int32_t leastStatus) const
{
    return link_.Exchange(Build(id, payload), extraAttempts, timeLimitMs, leastStatus);
}

SessionResult RunSession(DeviceLink& link, const QString& password, const SessionOperation& operation,
                         const std::function<bool(Session&)>& body)
{
    // Lives until the function returns, so it spans the connect, the cleanup and the failure
    // message.
    std::optional<DeviceLink::CaptureSuspension> capture;
    if (operation.suspendCapture)
        capture.emplace(link.SuspendCapture());

    link.ConnectClick();
    if (!link.connected())
        return SessionResult::NotConnected;

    link::OperatorHost& host = link.host();
    int32_t failedStatus = 0;
    bool ok = false;
    {
        SessionRelease release(link);
        host.setPagesEnabled(false);
        host.showWait(operation.waitText, false);
        const int32_t number = operation.logon ? link.Logon(password) : 0;
        // Returning here runs the guard with its session still 0: no Logoff, but the window is
        // restored.
        if (operation.logon && number < limits::kFirstSession)
            return SessionResult::LogonFailed;
        release.setSession(number);
        Session session(link, number);
        ok = runGuarded(body, session);
        failedStatus = link.lastStatus();
        // Run now rather than at the brace so the steps are finished before the result is judged;
        // the wait window is gone when the message box opens.
        release.run();
    }
    if (ok)
        return SessionResult::Succeeded;
    if (!operation.reportFailure)
        return SessionResult::Failed;
    QString text = link.StatusMessage(failedStatus);
    if (text.isEmpty())
        text = operation.fallbackMessage;
    host.message(operation.failureTitle, text, link::OperatorHost::Buttons::Ok, link::OperatorHost::Icon::Error);
    return SessionResult::Failed;
}

}  // namespace tempesta::link
