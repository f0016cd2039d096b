#pragma once
// The guided firmware upgrade: learn the unit's versions, read the package,
// decide the links, select what is newer (or what the operator checked),
// then program the components in a fixed order, reporting every step into a
// memo that reads newest first. Headless: the window's upgrade panel and
// tempesta-cli firmware plan/upgrade drive the same functions.
//
// Before the first component is programmed, every selected component is
// extracted and checked; a package or image that fails is refused with the
// unit untouched.
#include "config/sections.h"
#include "firmware/network_board.h"
#include "firmware/package.h"
#include "link/device_link.h"
#include "link/ftp_client.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace tempesta::firmware {

// In the order of the run.
enum class Component { NetworkBoard = 0, BootLoader, Dsp, Application, LocationTable };
inline constexpr int kComponents = 5;

struct ComponentInfo {
    Component component;
    const char* tag;
    const char* listLabel;  // the selection list's label
    const char* runLabel;   // "Tempesta ... Firmware"
    uint32_t address;       // 0: over FTP
    const char* failureLine;
    const char* cliName;  // --only
};
const ComponentInfo& InfoOf(Component c);
// The selection list's order: boot loader, application, DSP, location table, network board.
inline constexpr std::array<Component, kComponents> kListOrder{
    Component::BootLoader, Component::Application, Component::Dsp, Component::LocationTable, Component::NetworkBoard};

namespace upgrade {
inline constexpr int kEntriesLooked = 5;
inline constexpr uint32_t kMinBoardVersion = 0x00010014;         // 1.20
inline constexpr uint32_t kMaxBoardVersion = 0x00040000;         // 4.00
inline constexpr uint32_t kEthernetBootLoaderFrom = 0x00030000;  // 3.00
inline constexpr uint32_t kEthernetBoardFrom = 0x00020000;       // 2.00
inline constexpr uint32_t kNoRestartWaitFrom = 131102;           // 2.30
inline constexpr uint32_t kMinImageBytes = 1024;
inline constexpr uint32_t kMaxImageBytes = 524288;
inline constexpr uint16_t kUnitType = 4;
inline constexpr int kRestartBarMax = 43;
inline constexpr int kRestartProbeAfter = 20;
inline constexpr char kOnceFileName[] = "tempesta_upgrade_once.dat";

inline constexpr char kConfirmTitle[] = "Communications Device Must be Configured";
inline constexpr char kConfirmText[] =
    " The Communications Device must be configured on the Main Tab before continuing. \n The upgrade utility will "
    "use the configured communication device to retrieve    \n version information from the Tempesta before the "
    "upgrade process can begin.     \n\n Select Cancel to abort the upgrade so that the correct communications "
    "device    \n can be configured -or- select OK to continue with the firmware upgrade.";
inline constexpr char kNoModemText[] =
    " Tempesta Cannot be Upgraded from a MODEM         \n\n Select a Serial or Ethernet port on the Main Tab \n as "
    "the Communications Device and then try again. ";
inline constexpr char kCannotConnectText[] =
    " Error - Cannot Connect to the Tempesta\n\n A conection could not be established with the Tempesta. \n Verify "
    "that the Tempesta has power, the Communications \n Device on the Main Tab is correct, and the Tempesta \n "
    "communications port is connected (COM-1 or Ethernet).";
inline constexpr char kNoPackageText[] =
    "Cannot find the Tempesta Upgrade Firmware Files\n\nDownload the latest Tempesta application from the Brenworth "
    "\nWeb Site or contact Brenworth EAS Customer Support";
inline constexpr char kNoPackageTitle[] = "Cannot find Firmware Upgrade Files";
inline constexpr char kCorruptPackageText[] =
    "Tempesta Firmware Files are Corrupt\n\nDownload the latest Tempesta application from the Brenworth \nWeb Site "
    "or contact Brenworth EAS Customer Support";
inline constexpr char kCorruptPackageTitle[] = "Corrupt Firmware Upgrade Files";
inline constexpr char kTitle[] = "Tempesta Firmware Upgrade";
inline constexpr char kBuiltInNotice[] =
    "Tempesta Firmware Upgrade\r\n\r\nThis process will program new firmware into the Tempesta. Do not stop the "
    "\r\nupgrade process or turn off the Tempesta until the upgrade is complete. \r\nStopping the firmware upgrade "
    "before it's done can cause the firmware \r\nto be corrupted and may require the Tempesta to be sent to the "
    "factory.\r\n\r\nThe upgrade process may damage configuration and logs. It's recommended \r\nthat the logs and "
    "configuration be retreived before applying the upgrade.";
inline constexpr char kNeedUpdateHeading[] = "\r\nThe following Tempesta firmware files need to be updated:\r\n\r\n";
inline constexpr char kUserSelectedHeading[] = "\r\nUser selected the following firmware files to upgrade:\r\n\r\n";
inline constexpr char kUpToDateText[] =
    "\r\nAll Selected Tempesta firmware files are up to date\r\n\r\nThere are no selected files that need to be "
    "upgraded";
inline constexpr char kNoComPortText[] =
    "Error - No COM Port Selected\nSelect a valid COM Port in order to upgrade "
    "the Tempesta";
inline constexpr char kCannotConnectComText[] =
    "Error - Cannot Connect to the Tempesta COM Port\nNo response was received from the Tempesta COM Port.\n\nVerify "
    "that power is applied to the Tempesta, and the\ncorrect PC COM Port is selected. Make sure that the\nPC COM "
    "Port is connected to the Tempesta COM1 port.";
inline constexpr char kNoIpText[] =
    "Error - No IP Address Selected\nSelect a valid IP Address in order to upgrade "
    "the Tempesta";
inline constexpr char kCannotConnectIpText[] =
    "Error - Cannot Connect to the Tempesta IP Address\nNo response was received from the Tempesta.\n\nVerify that "
    "power is applied to the Tempesta and the\nEthernet ports on the PC and Tempesta are connected.\nVerify the "
    "correct IP Address and TCP Port are selected.";
inline constexpr char kAdvancedWarning[] =
    "Warning - the firmware files in the Aurorine must match in order to operate\r\ncorrectly. Changes made here "
    "can cause a mismatch of the firmware versions.\r\nUsing the checkboxes below, select which firmware files need "
    "to be upgraded.";
inline constexpr char kProgrammingHeading[] = "... Programming the Tempesta Firmware Files ...";
inline constexpr char kCannotEnterBootLoader[] =
    "... Cannot Connect to the Tempesta COM Port, Cannot Upgrade Firmware ...";
inline constexpr char kWaitingForReboot[] = "Waiting for the Tempesta to Reboot";
inline constexpr char kBuiltInCompletion[] =
    "The Tempesta firmware has been Upgraded\r\n\r\nPower-cycle the Tempesta, making sure to leave the power \r\noff "
    "for 5 seconds before powering the unit back on.\r\n\r\nAfter the Tempesta has booted up, verify that the "
    "configuration is \r\ncorrect and then press the \"Program Configuration\" button on the Main \r\ntab to upload "
    "the configuration to the Tempesta. If SNTP is not enabled, \r\npress the \"Upload PC Time\" button on the MAIN "
    "tab to set the correct time.";
inline constexpr char kNothingUpgraded[] = "No Tempesta Firmware Files were Upgraded";
inline constexpr char kErrorsOccurred[] = "Errors Occurred During the Upgrade, See Status Messages Below";
inline constexpr char kCloseRefused[] =
    "Cannot Close the Tempesta Software\n\nThis application cannot be closed while the\nEncoder/Decoder firmware is "
    "being upgraded.";
}  // namespace upgrade

// The unit's versions as DeviceIdentity holds them (BoardInfo).
struct UnitVersions {
    uint32_t bootLoader = 0, dsp = 0, application = 0, locationTable = 0, networkBoard = 0;
    static UnitVersions of(std::span<const uint8_t> boardInfo);
    uint32_t of(Component c) const;
};

struct UpgradePlan {
    int selected = 0;
    std::array<int, kComponents> index{-1, -1, -1, -1, -1};
    std::array<uint32_t, kComponents> version{};  // 0: not selected
    bool applicationAlways = false;
    bool useSerial = false;
    bool ethernetAllowed = false;
    int filesDone = 0;
    int errors = 0;

    bool isSelected(Component c) const { return version[size_t(c)] != 0; }
    int indexOf(Component c) const { return index[size_t(c)]; }
};

// Fills the plan from the package's first five entries; returns the count.
int SelectComponents(UpgradePlan& plan, const Package& package, const UnitVersions& unit, bool compare,
                     bool includeBoard);
// The selection list's text (empty selection: the up-to-date text).
QString ListSelection(const UpgradePlan& plan, const Package& package, const QString& heading);
// The advanced panel: which boxes can be checked, and Accept.
bool AdvancedEnabled(const UpgradePlan& plan, Component c);
void AcceptAdvanced(UpgradePlan& plan, const Package& package, const std::array<bool, kComponents>& checked);

struct LinkDecision {
    bool useSerial = false;
    bool ethernetAllowed = false;
};
LinkDecision DecideLinks(uint32_t bootLoaderVersion, uint32_t boardVersion, bool linkIsEthernet, bool boardPresent);

// The package's notice (kind 1) or completion text (kind 2) among its first
// two records; empty when it has none.
QString PackageText(const Package& package, uint32_t kind);

// Start: connect with the Main tab's device, learn the versions, decide the
// links, read the package. The operator's confirmation and the MODEM refusal
// come first (the window asks; `confirm` false skips the question).
// Messages are returned, not shown (only the confirmation is asked through
// the host): the window shows them in boxes, the command line prints them.
struct UpgradeStart {
    bool ok = false;
    QString message;  // to show, when not ok (empty: the operator cancelled)
    QString messageTitle;
    PackageLocation location;
    Package package;
    UpgradePlan plan;  // links decided, nothing selected yet
    UnitVersions unit;
    QString notice;  // the memo's text
};
UpgradeStart StartUpgrade(link::DeviceLink& link, config::ConfigImage& image, const PackageLocation& location,
                          bool confirm);

// Continue, stage 1: the checks of the serial port and the address, then
// the selection. `ftp` and `account` reach the board when the TCP check fails.
struct ConnectionCheck {
    bool ok = false;
    QString message;  // to show, when not ok
    QString memo;     // the selection list
};
ConnectionCheck CheckConnectionsAndSelect(link::DeviceLink& link, config::ConfigImage& image, link::FtpClient& ftp,
                                          const BoardFtpSettings& account, UpgradeStart& start, const QString& ipText,
                                          quint16 tcpPort);

// The run's report sinks: the memo (a line at the top, with its blank line
// below), the whole-run bar, the step bar and label.
struct UpgradeSinks {
    std::function<void(const QString& line)> insertLine;
    std::function<void(int maximum, int position)> totalBar;
    std::function<void(int maximum, int position)> stepBar;
    std::function<void(const QString& text)> stepLabel;
};

struct UpgradeRequest {
    UpgradePlan plan;
    Package package;
    PackageLocation location;
    uint32_t address = 0;  // the unit's IP address (configuration byte order)
    quint16 port = 0;
    QString tempFolder;
    BoardFtpSettings account;
    UpgradePacing pacing;
};

struct UpgradeReport {
    int filesDone = 0;
    int errors = 0;
    std::vector<Component> programmed;
    std::vector<Component> notProgrammed;  // selected and not programmed
    std::vector<Component> skipped;        // current already
    bool refusedBeforeStart = false;       // a component failed its checks: nothing was sent
    bool mayBeInBootLoader = false;
    QString nextStep;    // what the operator must do, when anything
    QStringList lines;   // the memo's lines in the order they came
    UnitVersions after;  // what the unit reported at the end, when read
};

UpgradeReport RunUpgrade(link::DeviceLink& link, config::ConfigImage& image, link::FtpClient& ftp,
                         const UpgradeRequest& request, const UpgradeSinks& sinks);

}  // namespace tempesta::firmware
