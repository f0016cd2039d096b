#include "link/session.h"

#include "common/logging.h"
#include "common/scope_exit.h"

#include <exception>
#include <optional>

namespace tempesta::link {

namespace {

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

std::vector<uint8_t> Session::Send(CommandId id, std::span<const uint8_t> payload, int extraAttempts, int timeLimitMs,
                                   int32_t leastStatus) const
{
    return link_.Exchange(Build(id, payload), extraAttempts, timeLimitMs, leastStatus);
}

SessionResult RunSession(DeviceLink& link, const QString& password, const SessionOperation& operation,
                         const std::function<bool(Session&)>& body)
{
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
        // Steps that end every session, whichever way the operation left.
        const bool pagesWere = host.pagesEnabled();
        int32_t sessionNumber = 0;
        auto release = [&] {
            if (link.connected() && sessionNumber > 0)
                link.Logoff(sessionNumber);
            if (link.kind() == LinkKind::Tcp)
                link.click_disconnect();
            host.hideWait();
            host.setPagesEnabled(pagesWere);
        };
        ScopeExit onExit([&] {
            try {
                release();
            } catch (...) {
                qCWarning(lcLink) << "session release failed";
            }
        });
        host.setPagesEnabled(false);
        host.showWait(operation.waitText, false);
        const int32_t number = operation.logon ? link.Logon(password) : 0;
        if (operation.logon && number < limits::kFirstSession)
            return SessionResult::LogonFailed;
        sessionNumber = number;
        Session session(link, number);
        ok = runGuarded(body, session);
        failedStatus = link.lastStatus();
        // Released before the failure box, so the box does not stand over a
        // wait window and a held session.
        onExit.dismiss();
        release();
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
