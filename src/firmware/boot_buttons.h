#pragma once
// The Debug page's boot loader buttons: each sends one packet-form command to
// the boot loader at the Main tab's address and reports one terminal line.
// Nothing is sent when the address or size leaves what the command carries.
#include "link/device_link.h"

#include <QByteArray>
#include <QString>

namespace tempesta::firmware {

enum class BootButton { Ping, Version, Reset, Dump, Erase, Program };

namespace boot_buttons {
inline constexpr char kDefaultAddress[] = "30000";  // editMemDumpAddress
inline constexpr char kDefaultSize[] = "10000";     // editMemDumpSize
inline constexpr int kConnectMs = 5000;
}  // namespace boot_buttons

// The button's caption: "Ping BtLdr", "BtLdr Ver", "Reset BtLdr", "BtLdr Dump",
// "BtLdr Erase", "BtLdr Program".
QString BootButtonCaption(BootButton button);

// Runs one button. `addressHex` and `sizeHex` are the two boxes' texts
// (hexadecimal); `programText` is the terminal's edit box, sent as the data
// of "BtLdr Program". The line is also appended to the host's terminal;
// empty when the button adds none.
QString RunBootButton(link::DeviceLink& link, BootButton button, const QString& addressHex, const QString& sizeHex,
                      const QByteArray& programText);

}  // namespace tempesta::firmware
