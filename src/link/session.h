#pragma once
// The frame around every operation that works under a user session: connect,
// disable the pages and show the wait window, log on, run the operation's
// commands with the session number as their parameter, then log off, drop a
// TCP link, hide the wait window and give the pages back - on every path -
// and report a failure with the status text of the last reply or the
// operation's own message.
#include "link/device_link.h"

#include <QString>
#include <functional>
#include <span>
#include <vector>

namespace tempesta::link {

struct SessionOperation {
    QString failureTitle;         // the failure message's title (empty: the program's name)
    QString fallbackMessage;      // shown when the last status has no text of its own
    QString waitText;             // the wait window's text (empty: its resting text)
    bool suspendCapture = false;  // configuration transfers and firmware programming
    bool logon = true;            // false: the commands go without a session (parameter 0)
    bool reportFailure = true;    // false: a failure shows nothing (Reset Hardware)
};

// What an operation's commands run against.
class Session {
public:
    Session(DeviceLink& link, int32_t number) : link_(link), number_(number) {}

    DeviceLink& link() const { return link_; }
    int32_t number() const { return number_; }

    // A plain packet with the session number as parameter.
    CommandFrame Build(CommandId id, std::span<const uint8_t> payload = {}) const;
    // Build and Exchange with the session defaults: 1 extra attempt, the
    // link's default time limit, least accepted status 1. Empty: failure.
    std::vector<uint8_t> Send(CommandId id, std::span<const uint8_t> payload = {}, int extraAttempts = 1,
                              int timeLimitMs = 0, int32_t leastStatus = 1) const;

private:
    DeviceLink& link_;
    int32_t number_;
};

enum class SessionResult {
    NotConnected,  // the connect step failed (it said so itself)
    LogonFailed,   // Logon showed why
    Failed,        // the operation failed; its message has been shown
    Succeeded,
};

// Runs `body` inside the session frame. The body returns true on success.
// The failure message uses the status the link held when the body returned,
// before logging off changed it.
SessionResult RunSession(DeviceLink& link, const QString& password, const SessionOperation& operation,
                         const std::function<bool(Session&)>& body);

}  // namespace tempesta::link
