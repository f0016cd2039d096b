#pragma once
// The alert controls of the main window as operations on the unit: send an
// alert header or an EOM from the encoder page, abort or trigger an alert,
// reset the unit. Each is one row of the operation table below, run inside
// the session frame (connect, wait window, logon where the row says so, the
// command, log off, release) on every path.
#include "link/device_link.h"

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tempesta::alerts {

inline constexpr char kOperationWaitText[] = "... Wait A Moment ...\r\nUploading Data to the Tempesta";

struct AlertOperation {
    const char* name;
    bool logon;                 // inside a session (the session number as parameter)
    link::CommandId command;
    bool currentForm;           // the link's own form (packet or legacy text); else a packet
    int extraAttempts;
    int timeLimitMs;            // 0: the link's default
    const char* failureText;    // empty: a failure shows nothing
    const char* failureTitle;
};

namespace ops {
extern const AlertOperation kSendAlert;
extern const AlertOperation kSendEom;
extern const AlertOperation kAbortAlert;
extern const AlertOperation kTriggerAlert;
extern const AlertOperation kResetHardware;
}  // namespace ops

// "Send Event": the encoder header text followed by one 0x00 byte.
std::vector<uint8_t> EncodePayload(std::string_view header);
// "Send EOM": "NNNN" and 0x00.
std::vector<uint8_t> EomPayload();
// "Trigger Alert": the number 4 as 4 bytes.
std::vector<uint8_t> TriggerPayload();

// The audio switches follow a send when the operator asked for them.
struct SendOptions {
    bool activateAudioSwitches = false;
};

bool SendAlert(link::DeviceLink& link, const QString& password, std::string_view header, SendOptions options = {});
bool SendEom(link::DeviceLink& link, const QString& password, SendOptions options = {});
bool AbortAlert(link::DeviceLink& link);
bool TriggerAlert(link::DeviceLink& link);
// Shows nothing on failure; on a link that is not Ethernet the reset text
// frame follows the command.
bool ResetHardware(link::DeviceLink& link);

}  // namespace tempesta::alerts
