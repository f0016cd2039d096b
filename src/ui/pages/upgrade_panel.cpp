#include "ui/pages/upgrade_panel.h"

#include "app/core/tool.h"
#include "common/text.h"
#include "config/main_config.h"
#include "firmware/package.h"
#include "link/com_port_map.h"
#include "link/device_link.h"
#include "link/ftp_client.h"
#include "link/operator_host.h"
#include "ui/dialogs/port_select_dialog.h"
#include "ui/pages/flash_tab.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace tempesta::ui {

namespace {

using firmware::Component;
using link::OperatorHost;
namespace up = firmware::upgrade;

constexpr char kTagProperty[] = "tag";
constexpr int kButtonWidth = 120;
constexpr int kButtonHeight = 30;

// The memo shows the package's texts with their CR LF line ends; the
// document makes one line of either.
QString MemoText(const QString& text)
{
    QString t = text;
    return t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}
QString MemoText(const char* text) { return MemoText(QString::fromLatin1(text)); }

QString VersionText(uint32_t value)
{
    return QStringLiteral("%1.%2").arg(value >> 16).arg(value & 0xFFFF, 2, 10, QLatin1Char('0'));
}

// The advanced panel's boxes, in the order the selection list names them.
struct BoxInfo {
    Component component;
    const char* objectName;
    const char* caption;
};
constexpr BoxInfo kBoxes[] = {
    {Component::BootLoader, "cb_upgrade_boot", "Boot Loader"},
    {Component::Application, "cb_upgrade_endec", "Application"},
    {Component::Dsp, "cb_upgrade_dsp", "DSP Firmware"},
    {Component::LocationTable, "cb_upgrade_fips", "FIPS Codes Table"},
    {Component::NetworkBoard, "cb_upgrade_lbay", "Linkbay Firmware"},
};

// Set while an operation of the panel runs; its buttons pump the event loop,
// so a second click must not start another operation inside the first.
class BusyFlag {
public:
    explicit BusyFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = false; }
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

private:
    bool& flag_;
};

QPushButton* PanelButton(const char* objectName, const char* text, QWidget* parent)
{
    QPushButton* b = MakeButton(objectName, text, parent);
    b->setFixedSize(kButtonWidth, kButtonHeight);
    return b;
}

// A label sized for the longest of the texts it will show, so that its
// group neither clips one nor changes size as they change.
QLabel* TwoLineLabel(QWidget* parent, std::initializer_list<const char*> texts)
{
    auto* l = new QLabel(parent);
    int width = 0;
    for (const char* t : texts)
        for (const QString& line : QString::fromLatin1(t).split('\n'))
            width = std::max(width, l->fontMetrics().horizontalAdvance(line));
    l->setMinimumSize(width + 4, 2 * l->fontMetrics().lineSpacing() + 4);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

}  // namespace

UpgradePanel::UpgradePanel(Context context, QWidget* parent) : QWidget(parent), c_(std::move(context))
{
    setObjectName("pnlUpgradeFirmware");
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(6);

    lblFlashUpgradetTitle_ = new QLabel(QString::fromLatin1(up::kTitle), this);
    lblFlashUpgradetTitle_->setObjectName("lblFlashUpgradetTitle");
    lblFlashUpgradetTitle_->setAlignment(Qt::AlignCenter);
    QFont tf = lblFlashUpgradetTitle_->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 3);
    lblFlashUpgradetTitle_->setFont(tf);
    layout->addWidget(lblFlashUpgradetTitle_);

    mmoUpgradeInfo_ = new QPlainTextEdit(this);
    mmoUpgradeInfo_->setObjectName("mmoUpgradeInfo");
    mmoUpgradeInfo_->setReadOnly(true);
    mmoUpgradeInfo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The texts are laid out in columns and the run draws 80-dash rules.
    mmoUpgradeInfo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(mmoUpgradeInfo_, 1);

    // --- the advanced panel: which files the run programs -------------------
    auto* advanced = new QGroupBox(QStringLiteral("Firmware Files to Upgrade"), this);
    panel_advanced_upgrade_ = advanced;
    advanced->setObjectName("panel_advanced_upgrade");
    auto* al = new QGridLayout(advanced);
    al->setContentsMargins(8, 4, 8, 6);
    al->setVerticalSpacing(4);
    al->setHorizontalSpacing(12);
    auto* warning = new QLabel(MemoText(up::kAdvancedWarning), advanced);
    warning->setObjectName("lbl_advanced_upgrade_warning");
    warning->setStyleSheet(QStringLiteral("color:#b00000"));
    al->addWidget(warning, 0, 0, 1, 3);
    int row = 1, column = 0;
    for (const BoxInfo& b : kBoxes) {
        auto* box = new QCheckBox(QString::fromLatin1(b.caption), advanced);
        box->setObjectName(QString::fromLatin1(b.objectName));
        boxes_[size_t(b.component)] = box;
        al->addWidget(box, row, column);
        if (++column == 3) {
            column = 0;
            ++row;
        }
    }
    btn_advanced_upgrade_accept_ = PanelButton("btn_advanced_upgrade_accept", "Accept", advanced);
    btn_advanced_upgrade_cancel_ = PanelButton("btn_advanced_upgrade_cancel", "Cancel", advanced);
    auto* ab = new QHBoxLayout;
    ab->addStretch(1);
    ab->addWidget(btn_advanced_upgrade_accept_);
    ab->addSpacing(24);
    ab->addWidget(btn_advanced_upgrade_cancel_);
    ab->addStretch(1);
    al->addLayout(ab, row + 1, 0, 1, 3);
    for (int i = 0; i < 3; ++i)
        al->setColumnStretch(i, 1);
    layout->addWidget(advanced);

    // --- the links screen -------------------------------------------------------
    pnlUpgradeComs_ = new QWidget(this);
    pnlUpgradeComs_->setObjectName("pnlUpgradeComs");
    auto* cl = new QHBoxLayout(pnlUpgradeComs_);
    cl->setContentsMargins(0, 0, 0, 0);

    auto* serial = new QGroupBox(QStringLiteral("Serial COM Port"), pnlUpgradeComs_);
    serial->setObjectName("grp_upgrade_serial");
    auto* sl = new QGridLayout(serial);
    sl->setContentsMargins(8, 4, 8, 6);
    cb_serial_upgrade_ = new QCheckBox(QStringLiteral("Upgrade through a PC COM Port"), serial);
    cb_serial_upgrade_->setObjectName("cb_serial_upgrade");
    serialText_ = TwoLineLabel(serial, {upgrade_panel::kSerialNeededText, upgrade_panel::kSerialNotNeededText});
    serialText_->setObjectName("lbl_upgrade_serial");
    comCaption_ = new QLabel(QStringLiteral("COM Port"), serial);
    edUpgradeComs_ = new QLineEdit(serial);
    edUpgradeComs_->setObjectName("edUpgradeComs");
    edUpgradeComs_->setReadOnly(true);
    btnUpgradeComs_ = MakeButton("btnUpgradeComs", "Select Com Port", serial);
    btnUpgradeComs_->setMinimumWidth(btnUpgradeComs_->fontMetrics().horizontalAdvance(btnUpgradeComs_->text()) + 24);
    sl->addWidget(cb_serial_upgrade_, 0, 0, 1, 3);
    sl->addWidget(serialText_, 1, 0, 1, 3);
    sl->addWidget(comCaption_, 2, 0);
    sl->addWidget(edUpgradeComs_, 2, 1);
    sl->addWidget(btnUpgradeComs_, 2, 2);
    sl->setColumnStretch(1, 1);
    cl->addWidget(serial, 1);

    auto* ethernet = new QGroupBox(QStringLiteral("Ethernet"), pnlUpgradeComs_);
    ethernet->setObjectName("grp_upgrade_ethernet");
    auto* el = new QGridLayout(ethernet);
    el->setContentsMargins(8, 4, 8, 6);
    ethernetText_ = TwoLineLabel(ethernet, {upgrade_panel::kEthernetBoardOnlyText, upgrade_panel::kEthernetAllText,
                                            upgrade_panel::kEthernetRefusedText});
    ethernetText_->setObjectName("lbl_upgrade_ethernet");
    ipCaption_ = new QLabel(QStringLiteral("IP Address"), ethernet);
    portCaption_ = new QLabel(QStringLiteral("TCP Port"), ethernet);
    edUpgradeIp_ = new QLineEdit(ethernet);
    edUpgradeIp_->setObjectName("edUpgradeIp");
    edUpgradeIp_->setMaxLength(upgrade_panel::kMaxIpChars);
    edUpgradeTcpPort_ = new QSpinBox(ethernet);
    edUpgradeTcpPort_->setObjectName("edUpgradeTcpPort");
    edUpgradeTcpPort_->setRange(1, 65535);
    edUpgradeTcpPort_->setValue(upgrade_panel::kDefaultTcpPort);
    el->addWidget(ethernetText_, 0, 0, 1, 2);
    el->addWidget(ipCaption_, 1, 0);
    el->addWidget(edUpgradeIp_, 1, 1);
    el->addWidget(portCaption_, 2, 0);
    el->addWidget(edUpgradeTcpPort_, 2, 1, Qt::AlignLeft);
    el->setColumnStretch(1, 1);
    cl->addWidget(ethernet, 1);
    layout->addWidget(pnlUpgradeComs_);

    // --- CONTINUE and CANCEL of the notice and the links screen ---------------
    noticeButtons_ = new QWidget(this);
    auto* nl = new QHBoxLayout(noticeButtons_);
    nl->setContentsMargins(0, 0, 0, 0);
    btnContinueUpgrade_ = PanelButton("btnContinueUpgrade", "CONTINUE", noticeButtons_);
    btnContinueUpgrade_->setProperty(kTagProperty, 0);
    btnCancelUpgrade_ = PanelButton("btnCancelUpgrade", "CANCEL", noticeButtons_);
    nl->addStretch(1);
    nl->addWidget(btnContinueUpgrade_);
    nl->addSpacing(24);
    nl->addWidget(btnCancelUpgrade_);
    nl->addStretch(1);
    layout->addWidget(noticeButtons_);

    // --- the selection screen ---------------------------------------------------
    pnlStartUpgrade_ = new QWidget(this);
    pnlStartUpgrade_->setObjectName("pnlStartUpgrade");
    auto* pl = new QHBoxLayout(pnlStartUpgrade_);
    pl->setContentsMargins(0, 0, 0, 0);
    btnUpgradeOldFiles_ = PanelButton("btnUpgradeOldFiles", "CONTINUE", pnlStartUpgrade_);
    btn_advanced_upgrade_ = PanelButton("btn_advanced_upgrade", "Advanced", pnlStartUpgrade_);
    btnCancelUpgradeFiles_ = PanelButton("btnCancelUpgradeFiles", "CANCEL", pnlStartUpgrade_);
    pl->addStretch(1);
    pl->addWidget(btnUpgradeOldFiles_);
    pl->addSpacing(24);
    pl->addWidget(btn_advanced_upgrade_);
    pl->addSpacing(24);
    pl->addWidget(btnCancelUpgradeFiles_);
    pl->addStretch(1);
    layout->addWidget(pnlStartUpgrade_);

    // --- the run ------------------------------------------------------------------
    pnlUpgradingFirmwareFiles_ = new QWidget(this);
    pnlUpgradingFirmwareFiles_->setObjectName("pnlUpgradingFirmwareFiles");
    auto* rl = new QGridLayout(pnlUpgradingFirmwareFiles_);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setVerticalSpacing(3);
    lblFileProgress_ = new QLabel(QStringLiteral("File Progress"), pnlUpgradingFirmwareFiles_);
    lblFileProgress_->setObjectName("lblFileProgress");
    pbarFileUpload_ = new QProgressBar(pnlUpgradingFirmwareFiles_);
    pbarFileUpload_->setObjectName("pbarFileUpload");
    auto* totalCaption = new QLabel(QStringLiteral("Upgrade Progress"), pnlUpgradingFirmwareFiles_);
    pbarUpgradeProgress_ = new QProgressBar(pnlUpgradingFirmwareFiles_);
    pbarUpgradeProgress_->setObjectName("pbarUpgradeProgress");
    rl->addWidget(lblFileProgress_, 0, 0);
    rl->addWidget(pbarFileUpload_, 1, 0);
    rl->addWidget(totalCaption, 2, 0);
    rl->addWidget(pbarUpgradeProgress_, 3, 0);
    layout->addWidget(pnlUpgradingFirmwareFiles_);

    // --- the report -----------------------------------------------------------------
    pnlUpgradeComplete_ = new QWidget(this);
    pnlUpgradeComplete_->setObjectName("pnlUpgradeComplete");
    auto* ol = new QHBoxLayout(pnlUpgradeComplete_);
    ol->setContentsMargins(0, 0, 0, 0);
    btnUpgradeComplete_ = PanelButton("btnUpgradeComplete", "OKAY", pnlUpgradeComplete_);
    ol->addStretch(1);
    ol->addWidget(btnUpgradeComplete_);
    ol->addStretch(1);
    layout->addWidget(pnlUpgradeComplete_);

    connect(btnContinueUpgrade_, &QPushButton::clicked, this, &UpgradePanel::continueUpgrade);
    connect(btnCancelUpgrade_, &QPushButton::clicked, this, &UpgradePanel::cancel);
    // A click, not every change: the start clears the box without asking
    // the links screen to follow.
    connect(cb_serial_upgrade_, &QCheckBox::clicked, this, &UpgradePanel::applySerialChoice);
    connect(btnUpgradeComs_, &QPushButton::clicked, this, &UpgradePanel::selectComPort);
    connect(btnUpgradeOldFiles_, &QPushButton::clicked, this, &UpgradePanel::runUpgrade);
    connect(btn_advanced_upgrade_, &QPushButton::clicked, this, &UpgradePanel::openAdvanced);
    connect(btnCancelUpgradeFiles_, &QPushButton::clicked, this, &UpgradePanel::cancel);
    connect(btn_advanced_upgrade_accept_, &QPushButton::clicked, this, &UpgradePanel::acceptAdvanced);
    connect(btn_advanced_upgrade_cancel_, &QPushButton::clicked, this, &UpgradePanel::cancelAdvanced);
    connect(btnUpgradeComplete_, &QPushButton::clicked, this, &UpgradePanel::finish);

    if (parent)
        parent->installEventFilter(this);
    showScreen(Screen::Hidden);
}

bool UpgradePanel::eventFilter(QObject* watched, QEvent* e)
{
    // The panel covers the whole of its parent, whatever size that takes.
    if (watched == parentWidget() && e->type() == QEvent::Resize && !isHidden())
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, e);
}

link::OperatorHost& UpgradePanel::host() { return c_.alerts.link().host(); }
link::DeviceLink& UpgradePanel::deviceLink() { return c_.alerts.link(); }

QString UpgradePanel::programFile() const
{
    const app::Workspace& ws = c_.alerts.tool.workspace();
    return ws.programFile.isEmpty() ? QCoreApplication::applicationFilePath() : ws.programFile;
}

void UpgradePanel::showScreen(Screen s)
{
    screen_ = s;
    noticeButtons_->setVisible(s == Screen::Notice || s == Screen::Links);
    pnlUpgradeComs_->setVisible(s == Screen::Links);
    pnlStartUpgrade_->setVisible(s == Screen::Selection);
    pnlStartUpgrade_->setEnabled(true);
    panel_advanced_upgrade_->hide();
    pnlUpgradingFirmwareFiles_->setVisible(s == Screen::Programming);
    pnlUpgradeComplete_->setVisible(s == Screen::Complete);
    if (s == Screen::Hidden) {
        hide();
        return;
    }
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    raise();
    show();
}

void UpgradePanel::start()
{
    if (busy_)
        return;
    OperatorHost& h = host();
    if (h.message(QString::fromLatin1(up::kConfirmTitle), QString::fromLatin1(up::kConfirmText),
                  OperatorHost::Buttons::OkCancel, OperatorHost::Icon::Warning) != OperatorHost::Answer::Ok)
        return;
    if (c_.alerts.beforeOperation)
        c_.alerts.beforeOperation();
    if (deviceLink().kind() == link::LinkKind::Modem) {
        h.message(QString(), QString::fromLatin1(up::kNoModemText), OperatorHost::Buttons::Ok,
                  OperatorHost::Icon::Error);
        return;
    }
    BusyFlag busy(busy_);
    // A new upgrade starts from the unit's own answers, not the last run's.
    cb_serial_upgrade_->setChecked(false);
    cb_serial_upgrade_->setEnabled(true);
    report_ = {};
    const app::Workspace& ws = c_.alerts.tool.workspace();
    firmware::UpgradeStart s = firmware::StartUpgrade(deviceLink(), c_.alerts.tool.image(),
                                                      firmware::LocatePackage(ws.root, programFile()), false);
    if (!s.ok) {
        showScreen(Screen::Hidden);
        if (!s.message.isEmpty())
            h.message(s.messageTitle, s.message, OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
        return;
    }
    start_ = std::move(s);
    lblFlashUpgradetTitle_->setText(QString::fromLatin1(up::kTitle));
    btnContinueUpgrade_->setProperty(kTagProperty, 0);
    mmoUpgradeInfo_->setPlainText(MemoText(start_.notice));
    showScreen(Screen::Notice);
}

void UpgradePanel::fillComFromSite()
{
    const int n = config::main_info::comPort(c_.alerts.tool.image().record(config::Section::MainInfo));
    if (n < link::ComPortMap::kFirstPort || n > link::ComPortMap::kLastPort)
        return;
    edUpgradeComs_->setText(link::DirectDeviceText(n));
    if (c_.useDirectCom)
        c_.useDirectCom(n);
}

void UpgradePanel::fillIpFromMainTab()
{
    const QString ip = c_.mainIp ? c_.mainIp() : QString();
    if (!ip.isEmpty())
        edUpgradeIp_->setText(ip);
}

void UpgradePanel::continueUpgrade()
{
    if (busy_ || screen_ == Screen::Hidden)
        return;
    firmware::UpgradePlan& plan = start_.plan;
    if (btnContinueUpgrade_->property(kTagProperty).toInt() == 0) {
        if (plan.useSerial) {
            fillComFromSite();
            // The unit can only be programmed through its COM port.
            cb_serial_upgrade_->setChecked(true);
            cb_serial_upgrade_->setEnabled(false);
        }
        if (plan.ethernetAllowed) {
            fillIpFromMainTab();
            const quint16 port = c_.mainTcpPort ? c_.mainTcpPort() : 0;
            if (port > 0)
                edUpgradeTcpPort_->setValue(port);
        }
        btnContinueUpgrade_->setProperty(kTagProperty, 1);
        applySerialChoice();
        showScreen(Screen::Links);
        return;
    }

    OperatorHost& h = host();
    if (plan.useSerial && edUpgradeComs_->text().trimmed().isEmpty()) {
        h.message(QString(), QString::fromLatin1(up::kNoComPortText), OperatorHost::Buttons::Ok,
                  OperatorHost::Icon::Error);
        return;
    }
    const QString ipText = edUpgradeIp_->text().trimmed();
    const quint16 port = quint16(edUpgradeTcpPort_->value());
    firmware::ConnectionCheck check;
    {
        BusyFlag busy(busy_);
        check = firmware::CheckConnectionsAndSelect(deviceLink(), c_.alerts.tool.image(), c_.ftp,
                                                    c_.alerts.tool.workspace().boardFtp(), start_, ipText, port);
    }
    // Over Ethernet the check made the Main tab's device Ethernet at this
    // address; its fields say so too, or the next operation would take
    // the old ones back.
    const uint32_t address = text::ipv4FromText(ipText.toStdString());
    if (!plan.useSerial && plan.ethernetAllowed && address != 0 && address != 0xFFFFFFFFu && c_.useEthernet)
        c_.useEthernet(ipText, port);
    if (!check.ok) {
        if (!check.message.isEmpty())
            h.message(QString(), check.message, OperatorHost::Buttons::Ok, OperatorHost::Icon::Error);
        return;
    }
    btnContinueUpgrade_->setProperty(kTagProperty, 0);
    showScreen(Screen::Selection);
    mmoUpgradeInfo_->setPlainText(MemoText(check.memo));
}

void UpgradePanel::applySerialChoice()
{
    const bool serial = cb_serial_upgrade_->isChecked();
    start_.plan.useSerial = serial;
    btnUpgradeComs_->setEnabled(serial);
    edUpgradeComs_->setEnabled(serial);
    comCaption_->setEnabled(serial);
    serialText_->setText(
        QString::fromLatin1(serial ? upgrade_panel::kSerialNeededText : upgrade_panel::kSerialNotNeededText));
    if (serial && edUpgradeComs_->text().isEmpty())
        fillComFromSite();

    const bool ethernet = start_.plan.ethernetAllowed;
    for (QWidget* w : std::initializer_list<QWidget*>{ipCaption_, portCaption_, edUpgradeIp_, edUpgradeTcpPort_})
        w->setEnabled(ethernet);
    ethernetText_->setText(QString::fromLatin1(!ethernet ? upgrade_panel::kEthernetRefusedText
                                               : serial  ? upgrade_panel::kEthernetBoardOnlyText
                                                         : upgrade_panel::kEthernetAllText));
    if (edUpgradeIp_->text().isEmpty())
        fillIpFromMainTab();
}

void UpgradePanel::selectComPort()
{
    if (busy_)
        return;
    const int current = config::main_info::comPort(c_.alerts.tool.image().record(config::Section::MainInfo));
    PortSelectDialog dialog(c_.ports, false, current, this);
    // The upgrade needs a direct cable: the dialog opens on it and the
    // MODEM choice is not offered.
    for (QRadioButton* r : dialog.findChildren<QRadioButton*>())
        if (!r->isChecked())
            r->setEnabled(false);
    if (dialog.exec() != QDialog::Accepted || dialog.modem())
        return;
    const int n = dialog.comNumber();
    if (dialog.devicePath() != c_.ports.path(n)) {
        c_.ports.setPath(n, dialog.devicePath());
        if (!c_.alerts.tool.workspace().saveComPorts(c_.ports))
            host().message(QStringLiteral("Select Communications Port"),
                           QStringLiteral("The port assignment could not be saved."), OperatorHost::Buttons::Ok,
                           OperatorHost::Icon::Warning);
    }
    edUpgradeComs_->setText(link::DirectDeviceText(n));
    if (c_.useDirectCom)
        c_.useDirectCom(n);
}

void UpgradePanel::openAdvanced()
{
    if (busy_ || screen_ != Screen::Selection)
        return;
    const firmware::UpgradePlan& plan = start_.plan;
    for (const BoxInfo& b : kBoxes) {
        QCheckBox* box = boxes_[size_t(b.component)];
        const bool enabled = firmware::AdvancedEnabled(plan, b.component);
        box->setEnabled(enabled);
        box->setChecked(enabled && plan.isSelected(b.component));
        // What the box would program, against what the unit holds.
        QString caption = QString::fromLatin1(b.caption);
        const int index = plan.indexOf(b.component);
        if (enabled && index >= 0 && index < int(start_.package.files.size()))
            caption +=
                QStringLiteral(" %1 (unit %2)")
                    .arg(start_.package.files[size_t(index)].versionText(), VersionText(start_.unit.of(b.component)));
        box->setText(caption);
    }
    // The selection screen waits until the operator has decided.
    pnlStartUpgrade_->setEnabled(false);
    panel_advanced_upgrade_->show();
}

void UpgradePanel::acceptAdvanced()
{
    if (panel_advanced_upgrade_->isHidden())
        return;
    std::array<bool, firmware::kComponents> checked{};
    for (const BoxInfo& b : kBoxes) {
        QCheckBox* box = boxes_[size_t(b.component)];
        checked[size_t(b.component)] = box->isEnabled() && box->isChecked();
    }
    firmware::AcceptAdvanced(start_.plan, start_.package, checked);
    mmoUpgradeInfo_->setPlainText(
        MemoText(firmware::ListSelection(start_.plan, start_.package, QString::fromLatin1(up::kUserSelectedHeading))));
    cancelAdvanced();
}

void UpgradePanel::cancelAdvanced()
{
    panel_advanced_upgrade_->hide();
    pnlStartUpgrade_->setEnabled(true);
}

void UpgradePanel::insertLine(const QString& line)
{
    QTextCursor cursor(mmoUpgradeInfo_->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(MemoText(line) + QLatin1String("\n\n"));
    // The newest line is the one to read.
    mmoUpgradeInfo_->verticalScrollBar()->setValue(0);
}

void UpgradePanel::runUpgrade()
{
    if (busy_ || screen_ != Screen::Selection || !panel_advanced_upgrade_->isHidden())
        return;
    BusyFlag busy(busy_);
    const app::Workspace& ws = c_.alerts.tool.workspace();
    firmware::UpgradeRequest request;
    request.plan = start_.plan;
    request.package = start_.package;
    request.location = start_.location;
    request.address = text::ipv4FromText(edUpgradeIp_->text().trimmed().toStdString());
    request.port = quint16(edUpgradeTcpPort_->value());
    request.tempFolder = ws.extractDir();
    request.account = ws.boardFtp();
    request.pacing = pacing_;

    lblFileProgress_->setText(QStringLiteral("File Progress"));
    pbarFileUpload_->setRange(0, 100);
    pbarFileUpload_->setValue(0);
    pbarUpgradeProgress_->setRange(0, std::max(1, start_.plan.selected + 2));
    pbarUpgradeProgress_->setValue(0);
    showScreen(Screen::Programming);

    auto setBar = [](QProgressBar* bar, int maximum, int position) {
        // A bar with no maximum would turn into a busy indicator.
        bar->setRange(0, std::max(1, maximum));
        bar->setValue(std::clamp(position, 0, std::max(1, maximum)));
    };
    firmware::UpgradeSinks sinks;
    sinks.insertLine = [this](const QString& line) { insertLine(line); };
    sinks.totalBar = [this, setBar](int maximum, int position) { setBar(pbarUpgradeProgress_, maximum, position); };
    sinks.stepBar = [this, setBar](int maximum, int position) { setBar(pbarFileUpload_, maximum, position); };
    sinks.stepLabel = [this](const QString& text) { lblFileProgress_->setText(text); };

    {
        PageControlBusy pages(host());
        try {
            report_ = firmware::RunUpgrade(deviceLink(), c_.alerts.tool.image(), c_.ftp, request, sinks);
        } catch (const std::exception&) {
            // The report still comes, and says that something went wrong.
            report_ = {};
            report_.errors = 1;
            insertLine(QString::fromLatin1(up::kErrorsOccurred));
        }
    }
    start_.plan.filesDone = report_.filesDone;
    start_.plan.errors = report_.errors;
    showScreen(Screen::Complete);
}

void UpgradePanel::cancel()
{
    if (busy_)
        return;
    deviceLink().click_disconnect();
    showScreen(Screen::Hidden);
}

void UpgradePanel::finish()
{
    if (busy_)
        return;
    deviceLink().click_disconnect();
    showScreen(Screen::Hidden);
    mmoUpgradeInfo_->clear();
}

}  // namespace tempesta::ui
