/*
 * Carries out the alert controls by pairing a row of the operation table with a payload and
 * handing both to one routine, Run. Run copies the row's texts and logon choice into the session
 * frame, sends the command inside RunSession and reports whether the session succeeded. Sends may
 * be followed by an audio switch command, and a reset by a text frame; neither changes the result
 * returned to the caller.
 */
#include "alerts/ops/alert_ops.h"

#include "common/wait.h"
#include "link/session.h"

namespace tempesta::alerts {

namespace {

using link::CommandId;
namespace cmd = link::cmd;

constexpr int kShortMs = 500;   // the link raises it on TCP
constexpr int kResetFrameWaitMs = 200;
constexpr uint8_t kSwitchOn = 1;

// The lambda's return value decides the outcome of the exchange step: an empty answer counts as
// failure, any other answer as success.
bool Run(link::DeviceLink& link, const QString& password, const AlertOperation& op, std::vector<uint8_t> payload,
         bool audioSwitches)
{
    link::SessionOperation frame;
    frame.failureTitle = QString::fromLatin1(op.failureTitle);
    frame.fallbackMessage = QString::fromLatin1(op.failureText);
    frame.waitText = QString::fromLatin1(kOperationWaitText);
    frame.logon = op.logon;
    // An empty text, not a separate flag, is what makes an operation silent, as in the
    // kResetHardware row. The pointer itself must not be null.
    frame.reportFailure = op.failureText[0] != '\0';
    const auto result = link::RunSession(link, password, frame, [&](link::Session& s) {
        link::DeviceLink& l = s.link();
        const link::CommandFrame f = op.currentForm ? l.BuildCommand(op.command, payload)
                                                    : link::BuildPacket(op.command, payload, uint32_t(s.number()), 0);
        // A command the link's form cannot carry has nothing to send: the
        // exchange fails at once with no status of its own, so the
        // operation's own text is shown.
        const bool ok = !l.Exchange(f, op.extraAttempts, op.timeLimitMs, 1).empty();
        // The switches follow only a send that was answered, so a failed alert does not operate
        // them.
        if (ok && audioSwitches) {
            // Its answer says nothing about the alert.
            const std::vector<uint8_t> on{kSwitchOn};
            l.Exchange(link::BuildPacket(cmd::kAudioSwitch, on, uint32_t(s.number()), 0), 0, 0, 1);
        }
        return ok;
    });
    return result == link::SessionResult::Succeeded;
}

}  // namespace

namespace ops {
// The two encode rows differ only in name; the payload tells an alert from an EOM. Their zeros ask
// for no extra attempt and the link's default time limit.
const AlertOperation kSendAlert{"send", true, cmd::kEncode, false, 0, 0, "An error occurred while encoding the alert",
                                "Encode EAS Alert Failed"};
const AlertOperation kSendEom{"eom", true, cmd::kEncode, false, 0, 0, "An error occurred while encoding the alert",
                              "Encode EAS Alert Failed"};
// Rows without logon are run with an empty password by their callers below.
const AlertOperation kAbortAlert{"abort", false, cmd::kAbortAlert, true, 0, kShortMs,
                                 "An error occurred while aborting the alert", "Abort Alert Failed"};
const AlertOperation kTriggerAlert{"trigger", false, cmd::kTriggerAlert, true, 0, kShortMs,
                                   "An error occurred while triggering the alert", "Trigger Alert Failed"};
const AlertOperation kResetHardware{"reset", false, cmd::kReset, true, 0, kShortMs, "", ""};
}  // namespace ops

std::vector<uint8_t> EncodePayload(std::string_view header)
{
    // The closing zero byte is added even to an empty header, so the payload is never empty.
    std::vector<uint8_t> p(header.begin(), header.end());
    p.push_back(0);
    return p;
}

std::vector<uint8_t> EomPayload() { return EncodePayload("NNNN"); }

// The highest byte comes first, so the 4 stands in the last place.
std::vector<uint8_t> TriggerPayload() { return {0, 0, 0, 4}; }

bool SendAlert(link::DeviceLink& link, const QString& password, std::string_view header, SendOptions options)
{
    // The header goes out as given; ValidateEncoderHeader is not called on this path, so the
    // caller has to run it beforehand.
    return Run(link, password, ops::kSendAlert, EncodePayload(header), options.activateAudioSwitches);
}

bool SendEom(link::DeviceLink& link, const QString& password, SendOptions options)
{
    return Run(link, password, ops::kSendEom, EomPayload(), options.activateAudioSwitches);
}

bool AbortAlert(link::DeviceLink& link) { return Run(link, QString(), ops::kAbortAlert, {}, false); }

bool TriggerAlert(link::DeviceLink& link) { return Run(link, QString(), ops::kTriggerAlert, TriggerPayload(), false); }

bool ResetHardware(link::DeviceLink& link)
{
    const bool ok = Run(link, QString(), ops::kResetHardware, {}, false);
    // The text frame is sent whether or not the command succeeded, as long as the link is still
    // connected. Its opening byte is joined on separately because in a single literal the hex
    // escape would swallow the "A" that follows it.
    if (link.kind() != link::LinkKind::Tcp && link.connected()) {
        // Units that only read text frames take the reset as text too.
        const QByteArray frame = QByteArray(1, '\x01') + "AUR+|RESET|" + QByteArray(1, '\x04');
        link.ExchangeLegacy(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(frame.constData()),
                                                     size_t(frame.size())),
                            0, kResetFrameWaitMs);
    }
    // Only the command's result is returned; the answer to the text frame is not looked at.
    return ok;
}

}  // namespace tempesta::alerts
