#include "ui/main_window.h"

#include "common/text.h"
#include "common/wait.h"
#include "config/main_config.h"
#include "link/device_link.h"
#include "link/identity.h"
#include "transfer/compare.h"
#include "transfer/program.h"
#include "alerts/ops/recipient_test.h"
#include "transfer/retrieve.h"
#include "ui/pages/audio_page.h"
#include "ui/pages/burn_firmware_panel.h"
#include "ui/pages/debug_controls.h"
#include "ui/pages/flash_tab.h"
#include "ui/pages/logs_page.h"
#include "ui/pages/users_page.h"
#include "ui/pages/counties_page.h"
#include "ui/endec_cfg_dialog.h"
#include "ui/ipdev_cfg_dialog.h"
#include "ui/pages/events_page.h"
#include "ui/pages/general_page.h"
#include "ui/pages/interfaces_page.h"
#include "ui/pages/eac_devices_page.h"
#include "ui/pages/ip_devices_page.h"
#include "ui/pages/ip_switches_page.h"
#include "ui/pages/scte18_page.h"
#include "ui/pages/management_page.h"
#include "ui/pages/radios_page.h"
#include "ui/pages/audio_levels_group.h"
#include "ui/pages/upgrade_panel.h"
#include "ui/pages/utilities_page.h"
#include "ui/port_select_dialog.h"
#include "ui/wait_dialog.h"
#include "ui/widget_host.h"
#include "ui/window_host.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace tempesta::ui {

namespace {

constexpr int kClientWidth = 727;
constexpr int kClientHeight = 511;

// Captions keep their CR LF line breaks in our texts; Qt breaks on LF alone.
QString caption(const char* text) { return QString::fromLatin1(text).replace(QLatin1String("\r\n"), QLatin1String("\n")); }

QPushButton* button(const char* objectName, const char* text, QWidget* parent)
{
    auto* b = new QPushButton(caption(text), parent);
    b->setObjectName(QString::fromLatin1(objectName));
    return b;
}

}  // namespace

TTempestaWnd::TTempestaWnd(app::Workspace workspace, link::OperatorHost* host, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      tool_(std::move(workspace))
{
    setObjectName("TTempestaWnd");
    if (!host) {
        ownHost_ = std::make_unique<WidgetHost>(this);
        host = ownHost_.get();
    }
    host_ = host;
    wait_ = new TwndTempestamsg(this);
    // The one refresh / apply / compare of every configuration page.
    binder_ = new ViewBinder(tool_.image(), this);
    binder_->startingUp = [this] { return tool_.startingUp(); };
    connect(binder_, &ViewBinder::sectionChanged, this, [this](config::Section, bool strip) {
        if (strip)
            tool_.setReminderVisible(true);
    });
    buildPages();

    ports_.load(link::ComPortMap::fileIn(tool_.workspace().root));
    WindowHost::Widgets w;
    w.wait = wait_;
    w.pages = pgcMain_;
    w.status0 = status_[0];
    w.modeLabel = labelManualMode_;
    w.typeLabel = labelEndecType_;
    w.connectControls = {btnSelectCommDev_, btnConnect_};
    w.terminal = mmoRXtx_;
    w.logView = logsPage_->view();
    w.startingUp = [this] { return tool_.startingUp(); };
    w.showLogsPage = [this] { showLogsPage(); };
    w.debugPageVisible = [this] { return debugMode_; };
    w.reminderVisible = [this] { return panelConfigChanged_->isVisible(); };
    w.setReminderVisible = [this](bool on) { tool_.setReminderVisible(on); };
    w.logViewShowsRxLog = [this] {
        return logsPage_->showsReceiveLog() && pgcMain_->currentIndex() == logsPageIndex_;
    };
    auto box = [this](link::OperatorHost::TerminalFlag f) -> QCheckBox* {
        switch (f) {
        case link::OperatorHost::TerminalFlag::DisplayTerminal: return cbENterm_;
        case link::OperatorHost::TerminalFlag::DisplayTransmit: return cbTXdsp_;
        case link::OperatorHost::TerminalFlag::DisplayReceive: return cbRXdsp_;
        case link::OperatorHost::TerminalFlag::ShowComRxLog: return logsPage_->showComRxLog();
        }
        return nullptr;
    };
    w.flag = [box](link::OperatorHost::TerminalFlag f) { return box(f)->isChecked(); };
    w.setFlag = [this, box](link::OperatorHost::TerminalFlag f, bool on) {
        terminalEcho_ = true;
        box(f)->setChecked(on);
        terminalEcho_ = false;
    };
    windowHost_ = std::make_unique<WindowHost>(*host_, std::move(w));
    link_ = std::make_unique<link::DeviceLink>(*windowHost_, ports_);
    link::AttachIdentity(*link_, tool_.image());
    connect(wait_->cancelButton(), &QPushButton::clicked, this, [this] { link_->WaitDialogCancel(); });
    tool_.disconnectLink = [this] {
        stopToggles();
        link_->click_disconnect();
    };
    tool_.refreshViews = [this] { refreshViews(); };
    tool_.takeConnectionSettings = [this] { takeConnectionFields(); };
    FormCreate();
}

TTempestaWnd::~TTempestaWnd() = default;

link::OperatorHost& TTempestaWnd::windowHost() { return *windowHost_; }

void TTempestaWnd::showLogsPage() { pgcMain_->setCurrentIndex(logsPageIndex_); }

void TTempestaWnd::buildPages()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);

    panelConfigChanged_ = new QLabel(QStringLiteral("Upload Configuration to the Tempesta"), central);
    panelConfigChanged_->setObjectName("panel_config_changed");
    panelConfigChanged_->setStyleSheet(QStringLiteral("background:#c00000;color:white;font-weight:bold;padding:3px"));
    static_cast<QLabel*>(panelConfigChanged_)->setAlignment(Qt::AlignCenter);
    panelConfigChanged_->installEventFilter(this);
    panelConfigChanged_->hide();
    layout->addWidget(panelConfigChanged_);

    pgcMain_ = new QTabWidget(central);
    pgcMain_->setObjectName("pgcMain");
    // Thirteen pages share a 727-pixel window: compact tabs keep every page
    // in sight without scrolling the tab bar.
    pgcMain_->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 2px; font-size: 8pt; }"));
    pgcMain_->tabBar()->setExpanding(false);
    layout->addWidget(pgcMain_);

    pgcMain_->addTab(buildMainPage(), QStringLiteral(" Main   "));
    const std::pair<const char*, const char*> configPages[] = {
        {"tab_general", "General  "},      {"tab_network", "Interfaces "},  {"tab_county_cfg", "Counties  "},
        {"tab_eas_cfg", " Events  "},      {"tab_radio_cfg", " Radios  "},   {"tab_audio_cfg", " Audio  "},
        {"tab_user_cfg", " Users  "},      {"tab_ip_devices", "IP Devices "}, {"tab_snmp_cfg", "Management "},
    };
    for (const auto& [name, text] : configPages) {
        if (QLatin1String(name) == QLatin1String("tab_audio_cfg")) {
            audioPage_ = new AudioPage({alertContext(), [this] { click_program_audio_config(false); },
                                        [this](QWidget* parent) -> QWidget* {
                                            return new AudioLevelsGroup(ConfigPageContext{tool_, *binder_, *host_},
                                                                        parent);
                                        }},
                                       pgcMain_);
            pgcMain_->addTab(audioPage_, QString::fromLatin1(text));
            continue;
        }
        pgcMain_->addTab(buildConfigPage(QString::fromLatin1(name)), QString::fromLatin1(text));
    }
    logsPageIndex_ = pgcMain_->addTab(buildLogsPage(), QStringLiteral("  Logs    "));

    pgcMain_->addTab(buildUtilitiesPage(), QStringLiteral(" Utilities "));
    debugPageIndex_ = pgcMain_->addTab(buildDebugPage(), QStringLiteral("Debug"));
    buildAboutPanel(central);
    buildUpgradePanel(central);

    setCentralWidget(central);

    auto* bar = new QStatusBar(this);
    bar->setObjectName("main_status_bar");
    bar->setSizeGripEnabled(false);
    const int widths[3] = {280, 280, 50};
    for (int i = 0; i < 3; ++i) {
        status_[i] = new QLabel(bar);
        status_[i]->setFixedWidth(widths[i]);
        status_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(status_[i]);
    }
    setStatusBar(bar);
    setFixedSize(kClientWidth, kClientHeight);

    connect(pgcMain_, &QTabWidget::currentChanged, this, &TTempestaWnd::pgcMainChange);
}

QWidget* TTempestaWnd::buildConfigPage(const QString& id)
{
    // The one editor window, made once and reused by every page that edits a record.
    if (!endecDialog_)
        endecDialog_ = new Twnd_endec_cfg_gui(this);
    if (!ipdevDialog_)
        ipdevDialog_ = new Twnd_ipdev_cfg_gui(this);
    ConfigPageContext c{tool_, *binder_, *host_};
    c.endecDialog = endecDialog_;
    c.ipdevDialog = ipdevDialog_;
    c.mainPassword = [this] { return editPassword_ ? editPassword_->text() : QString(); };
    // The grid pages keep their own models: each re-reads its record on a
    // refresh of the views and shows the strip after an edit of its own.
    auto grid = [this](auto* page) {
        page->changed = [this] { tool_.setReminderVisible(true); };
        pageRefreshers_.push_back([page] { page->refresh(); });
        return page;
    };
    if (id == QLatin1String("tab_general")) {
        auto* general = new GeneralPage(c, pgcMain_);
        general->testStationMessage = [this](std::span<const uint8_t> record) {
            connectionFieldChanged();
            alerts::ControlValues v = controlValues();
            v.stationMessage.assign(record.begin(), record.end());
            alerts::RunOperation(*link_, editPassword_->text(), alerts::ops::kStationMessageTest, v);
        };
        return general;
    }
    if (id == QLatin1String("tab_network"))
        return new InterfacesPage(c, pgcMain_);
    if (id == QLatin1String("tab_radio_cfg")) {
        auto* radios = new RadiosPage(c, pgcMain_);
        radios->programRadios = [this] { click_program_audio_config(true); };
        return radios;
    }
    // A recipient test goes through the window's link with the Main page's password.
    auto tester = [this](alerts::RecipientList list) {
        return [this, list](std::optional<alerts::RecipientTarget> target) {
            connectionFieldChanged();
            alerts::TestRecipient(*link_, editPassword_->text(), list, target);
        };
    };
    if (id == QLatin1String("tab_snmp_cfg"))
        return grid(new ManagementPage(c, pgcMain_));
    if (id == QLatin1String("tab_ip_devices")) {
        auto* tab = new QWidget(pgcMain_);
        tab->setObjectName(id);
        auto* layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* inner = new QTabWidget(tab);
        inner->setObjectName("pages_ip_devices");
        layout->addWidget(inner);
        auto* overlay = grid(new IpDevicesPage(c, inner));
        overlay->setRunTest(tester(alerts::RecipientList::Overlay));
        auto* eac = grid(new EacDevicesPage(c, inner));
        eac->setRunTest(tester(alerts::RecipientList::EacDcm));
        auto* scte18 = grid(new Scte18Page(c, inner));
        scte18->setRunTest(tester(alerts::RecipientList::Scte18));
        auto* switches = grid(new IpSwitchesPage(c, inner));
        switches->setRunTest(tester(alerts::RecipientList::IpSwitch));
        inner->addTab(overlay, QStringLiteral(" Panorific   "));
        inner->addTab(eac, QString::fromLatin1(EacDevicesPage::kTabCaption));
        inner->addTab(scte18, QString::fromLatin1(Scte18Page::kTabCaption));
        inner->addTab(switches, QString::fromLatin1(IpSwitchesPage::kTabCaption));
        return tab;
    }
    if (id == QLatin1String("tab_eas_cfg")) {
        auto* events = grid(new EventsPage(c, pgcMain_));
        events->setEventDialog(endecDialog_);
        return events;
    }
    if (id == QLatin1String("tab_county_cfg"))
        return grid(new CountiesPage(c, pgcMain_));
    if (id == QLatin1String("tab_user_cfg"))
        return grid(new UsersPage(c, pgcMain_));
    // Every configuration tab has its page; an unknown one is a programming slip.
    Q_ASSERT_X(false, "buildConfigPage", qPrintable(id));
    auto* empty = new QWidget(pgcMain_);
    empty->setObjectName(id);
    return empty;
}

QWidget* TTempestaWnd::buildMainPage()
{
    auto* page = new QWidget(pgcMain_);
    page->setObjectName("tab_main");
    auto* grid = new QGridLayout(page);

    auto* siteBox = new QGroupBox(QStringLiteral("Selected System"), page);
    auto* sl = new QGridLayout(siteBox);
    labelCurrSite_ = new QLabel(siteBox);
    labelCurrSite_->setObjectName("label_curr_site");
    QFont f = labelCurrSite_->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    labelCurrSite_->setFont(f);
    sl->addWidget(labelCurrSite_, 0, 0, 1, 2);
    labelManualMode_ = new QLabel(siteBox);
    labelManualMode_->setObjectName("label_manual_mode");
    labelManualMode_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    labelManualMode_->hide();
    labelEndecType_ = new QLabel(siteBox);
    labelEndecType_->setObjectName("label_endec_type");
    labelEndecType_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    labelEndecType_->hide();
    sl->addWidget(labelManualMode_, 0, 2);
    sl->addWidget(labelEndecType_, 0, 3);
    auto* select = button("btn_select_site", "Select", siteBox);
    auto* del = button("btn_delete_site", "Delete", siteBox);
    auto* add = button("btn_add_site", "Add", siteBox);
    auto* modify = button("btn_modify_site", "Modify", siteBox);
    sl->addWidget(select, 1, 0);
    sl->addWidget(del, 1, 1);
    sl->addWidget(add, 1, 2);
    sl->addWidget(modify, 1, 3);
    connect(select, &QPushButton::clicked, this, [this] { click_select_site(false); });
    connect(del, &QPushButton::clicked, this, [this] { click_select_site(true); });
    connect(add, &QPushButton::clicked, this, [this] { click_add_site(false); });
    connect(modify, &QPushButton::clicked, this, [this] { click_add_site(true); });
    grid->addWidget(siteBox, 0, 0, 1, 2);

    auto* conn = new QGroupBox(QStringLiteral("Connection"), page);
    auto* cl = new QGridLayout(conn);
    editCommDevice_ = new QLineEdit(conn);
    editCommDevice_->setObjectName("edit_comm_device");
    editCommDevice_->setReadOnly(true);
    btnSelectCommDev_ = button("btn_select_comm_dev", "SELECT", conn);
    editTelNum_ = new QLineEdit(conn);
    editTelNum_->setObjectName("edit_comm_tel_num");
    editTelNum_->setMaxLength(31);
    editIp_ = new QLineEdit(conn);
    editIp_->setObjectName("edit_comm_ip");
    editIp_->setMaxLength(16);
    spinTcpPort_ = new QSpinBox(conn);
    spinTcpPort_->setObjectName("spin_comm_tcp_port");
    spinTcpPort_->setRange(0, 65535);
    editPassword_ = new QLineEdit(conn);
    editPassword_->setObjectName("edit_comm_password");
    editPassword_->setMaxLength(31);
    editPassword_->setEchoMode(QLineEdit::Password);
    cbRemember_ = new QCheckBox(QStringLiteral("Remember Password"), conn);
    cbRemember_->setObjectName("cb_remember_password");
    btnConnect_ = button("btn_connect", "Connect", conn);
    btnDisconnect_ = button("btn_disconnect", "Disconnect", conn);
    cl->addWidget(new QLabel(QStringLiteral("Device"), conn), 0, 0);
    cl->addWidget(editCommDevice_, 0, 1, 1, 2);
    cl->addWidget(btnSelectCommDev_, 0, 3);
    cl->addWidget(new QLabel(QStringLiteral("IP Address"), conn), 1, 0);
    cl->addWidget(editIp_, 1, 1);
    cl->addWidget(new QLabel(QStringLiteral("TCP Port"), conn), 1, 2);
    cl->addWidget(spinTcpPort_, 1, 3);
    cl->addWidget(new QLabel(QStringLiteral("Telephone"), conn), 2, 0);
    cl->addWidget(editTelNum_, 2, 1);
    cl->addWidget(new QLabel(QStringLiteral("Password"), conn), 3, 0);
    cl->addWidget(editPassword_, 3, 1);
    cl->addWidget(cbRemember_, 3, 2, 1, 2);
    cl->addWidget(btnConnect_, 4, 2);
    cl->addWidget(btnDisconnect_, 4, 3);
    grid->addWidget(conn, 1, 0, 1, 2);
    connect(btnSelectCommDev_, &QPushButton::clicked, this, &TTempestaWnd::click_select_comm_dev);
    connect(btnConnect_, &QPushButton::clicked, this, &TTempestaWnd::ConnectClick);
    connect(btnDisconnect_, &QPushButton::clicked, this, &TTempestaWnd::click_disconnect);
    for (QLineEdit* e : {editTelNum_, editIp_, editPassword_})
        connect(e, &QLineEdit::textChanged, this, &TTempestaWnd::connectionFieldChanged);
    connect(editTelNum_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toLower())
            editTelNum_->setText(t.toLower());
    });
    connect(spinTcpPort_, &QSpinBox::valueChanged, this, &TTempestaWnd::connectionFieldChanged);
    connect(cbRemember_, &QCheckBox::toggled, this, &TTempestaWnd::connectionFieldChanged);

    auto* files = new QGroupBox(QStringLiteral("Configuration Files and Clock"), page);
    auto* fl = new QHBoxLayout(files);
    auto* exp = button("btn_export_config", "EXPORT\r\nConfiguration", files);
    auto* imp = button("btn_import_config", "IMPORT\r\nConfiguration", files);
    fl->addWidget(exp);
    fl->addWidget(imp);
    connect(exp, &QPushButton::clicked, this, [this] { click_import_config(true); });
    connect(imp, &QPushButton::clicked, this, [this] { click_import_config(false); });
    auto* setTime = button("btn_program_time", "Set\r\nTime", files);
    fl->addWidget(setTime);
    connect(setTime, &QPushButton::clicked, this, &TTempestaWnd::click_program_time);
    auto* program = button("btn_program_config", "Program\r\nConfiguration", files);
    auto* retrieve = button("btn_query_config", "Retrieve\r\nConfiguration", files);
    fl->insertWidget(0, retrieve);
    fl->insertWidget(0, program);
    connect(program, &QPushButton::clicked, this, &TTempestaWnd::click_program_config);
    connect(retrieve, &QPushButton::clicked, this, &TTempestaWnd::click_query_config);
    grid->addWidget(files, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* TTempestaWnd::buildLogsPage()
{
    logsPage_ = new LogsPage({tool_, [this]() -> link::DeviceLink& { return *link_; }, *host_,
                              [this] { return editPassword_->text(); }, [this] { connectionFieldChanged(); }},
                             pgcMain_);
    return logsPage_;
}

QWidget* TTempestaWnd::buildUtilitiesPage()
{
    UtilitiesPage::Context c{alertContext(),
                             [this](bool manual) { click_endec_mode(manual); },
                             [this] { click_get_time(); },
                             [this] { click_enable_ean_test_msg(); },
                             [this] { btnAboutClick(true); },
                             [this] { click_program_ip_cfg(); },
                             [this] { click_program_user_defaults(); },
                             [this] { audioPage_->selectEasSection(); },
                             [this] { return flashTab_ ? flashTab_->generation() : firmware::srec::kGenerationTagged; },
                             [this] { upgradePanel_->start(); },
                             &ftp_};
    utilitiesPage_ = new UtilitiesPage(std::move(c), pgcMain_);
    btnFlashFirmware_ = utilitiesPage_->flashFirmwareButton();
    return utilitiesPage_;
}

AlertContext TTempestaWnd::alertContext()
{
    return AlertContext{tool_,
                        [this]() -> link::DeviceLink& { return *link_; },
                        *host_,
                        [this] { return editPassword_->text(); },
                        [this] { connectionFieldChanged(); },
                        audio_,
                        [this] { return controlValues(); }};
}

alerts::ControlValues TTempestaWnd::controlValues() const
{
    alerts::ControlValues v;
    if (audioPage_)
        audioPage_->fillValues(v);
    if (utilitiesPage_)
        utilitiesPage_->fillValues(v);
    if (debugControls_)
        debugControls_->fillValues(v);
    return v;
}

void TTempestaWnd::stopToggles()
{
    if (!audio_.anyRunning())
        return;
    // No connection fields are taken here: the stop goes to the unit the
    // start went to, over the link as it stands.
    audio_.stopAll(*link_, editPassword_->text(), controlValues());
    audioPage_->refreshToggles();
    utilitiesPage_->refreshToggles();
}

QWidget* TTempestaWnd::buildDebugPage()
{
    auto* debug = new QWidget(pgcMain_);
    debug->setObjectName("tab_debug");
    auto* dl = new QVBoxLayout(debug);
    cbDebug_ = new QCheckBox(QStringLiteral("Show Debug"), debug);
    cbDebug_->setObjectName("cbDebug");
    dl->addWidget(cbDebug_);
    auto* inner = new QTabWidget(debug);
    inner->setObjectName("pages_debug");
    // The terminal's box is made below; the tab reads it when a button runs.
    flashTab_ = new FlashTab({alertContext(), [this] { return edTerm_ ? edTerm_->text() : QString(); },
                              [this](bool on) { centralWidget()->setEnabled(on); }, &ftp_,
                              [this] {
                                  return std::pair<QString, uint16_t>(editIp_->text().trimmed(),
                                                                      uint16_t(spinTcpPort_->value()));
                              },
                              wait_},
                             inner);
    inner->addTab(flashTab_, QStringLiteral("   Flash   "));

    auto* term = new QWidget(inner);
    auto* tl = new QGridLayout(term);
    mmoRXtx_ = new QPlainTextEdit(term);
    mmoRXtx_->setObjectName("mmoRXtx");
    mmoRXtx_->setReadOnly(true);
    mmoRXtx_->setLineWrapMode(QPlainTextEdit::NoWrap);
    tl->addWidget(mmoRXtx_, 0, 0, 1, 6);
    cbENterm_ = new QCheckBox(QStringLiteral("Display Terminal"), term);
    cbTXdsp_ = new QCheckBox(QStringLiteral("Display Transmit"), term);
    cbRXdsp_ = new QCheckBox(QStringLiteral("Display Receive"), term);
    tl->addWidget(cbENterm_, 1, 0);
    tl->addWidget(cbTXdsp_, 1, 1);
    tl->addWidget(cbRXdsp_, 1, 2);
    cbxCOM1_ = new QComboBox(term);
    cbxCOM1_->setObjectName("cbxCOM1");
    cbxCOM1_->addItems({"Auto", "9600", "19200", "38400"});
    tl->addWidget(new QLabel(QStringLiteral("COM1 Baud"), term), 1, 3);
    tl->addWidget(cbxCOM1_, 1, 4);
    spnStartCode_ = new QSpinBox(term);
    spnStartCode_->setRange(0, 255);
    spnStartCode_->setValue(1);
    spnEndCode_ = new QSpinBox(term);
    spnEndCode_->setRange(0, 255);
    spnEndCode_->setValue(4);
    edTerm_ = new QLineEdit(term);
    edTerm_->setObjectName("edTerm");
    edTerm_->setPlaceholderText(QStringLiteral("Terminal Transmit Data String"));
    tl->addWidget(new QLabel(QStringLiteral("Start Code"), term), 2, 0);
    tl->addWidget(spnStartCode_, 2, 1);
    tl->addWidget(edTerm_, 2, 2, 1, 2);
    tl->addWidget(new QLabel(QStringLiteral("End Code"), term), 2, 4);
    tl->addWidget(spnEndCode_, 2, 5);
    auto* transmit = button("btnTerm", "TRANSMIT", term);
    auto* clear = button("btnClearTerm", "Clear Screen", term);
    auto* save = button("btnSaveTerm", "Save Log", term);
    tl->addWidget(transmit, 3, 0);
    tl->addWidget(clear, 3, 1);
    tl->addWidget(save, 3, 2);
    debugControls_ = new DebugControls({alertContext(), edTerm_, spnStartCode_, spnEndCode_}, term);
    tl->addWidget(debugControls_, 4, 0, 1, 6);
    inner->addTab(term, QStringLiteral("  Terminal  "));
    dl->addWidget(inner);
    connect(cbDebug_, &QCheckBox::toggled, this, &TTempestaWnd::cbDebugClick);

    connect(cbENterm_, &QCheckBox::toggled, this, [this](bool on) {
        if (terminalEcho_)
            return;
        link_->SetDisplayTerminal(on);
        wait_->enableTerminal()->setChecked(on);
    });
    connect(cbTXdsp_, &QCheckBox::toggled, this, [this](bool on) {
        if (!terminalEcho_)
            link_->SetDisplayTransmit(on);
    });
    connect(cbRXdsp_, &QCheckBox::toggled, this, [this](bool on) {
        if (!terminalEcho_)
            link_->SetDisplayReceive(on);
    });
    connect(cbxCOM1_, &QComboBox::currentIndexChanged, this, [this](int i) { link_->setBaudChoice(i); });
    connect(transmit, &QPushButton::clicked, this, [this] {
        link_->TerminalTransmit(spnStartCode_->value(), edTerm_->text().toLatin1(), spnEndCode_->value());
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        mmoRXtx_->clear();
        link_->ClearTerminalHeading();
        engineeringList_.clear();
    });
    connect(save, &QPushButton::clicked, this, [this] {
        const QString name = host().saveFileName(QStringLiteral("Save RS-232 Terminal Log"),
                                                 QStringLiteral("Text File (*.txt)"), tool_.workspace().logDir());
        if (name.isEmpty())
            return;
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            host().message(QStringLiteral("Save RS-232 Terminal Log"), QStringLiteral("Cannot write %1").arg(name),
                           link::OperatorHost::Buttons::Ok, link::OperatorHost::Icon::Error);
            return;
        }
        const QStringList lines = mmoRXtx_->toPlainText().split('\n');
        for (const QString& l : lines)
            f.write(l.toLatin1() + "\r\n");
    });
    return debug;
}

void TTempestaWnd::buildAboutPanel(QWidget* central)
{
    pnlAbout_ = new QWidget(central);
    pnlAbout_->setObjectName("pnlAbout");
    pnlAbout_->setAutoFillBackground(true);
    auto* l = new QVBoxLayout(pnlAbout_);
    aboutCaption_ = new QLabel(pnlAbout_);
    aboutCaption_->setAlignment(Qt::AlignCenter);
    QFont f = aboutCaption_->font();
    f.setBold(true);
    aboutCaption_->setFont(f);
    memoAbout_ = new QPlainTextEdit(pnlAbout_);
    memoAbout_->setObjectName("memo_about");
    memoAbout_->setReadOnly(true);
    auto* ok = button("btnAboutOK", "OK", pnlAbout_);
    l->addWidget(aboutCaption_);
    l->addWidget(memoAbout_);
    l->addWidget(ok, 0, Qt::AlignCenter);
    connect(ok, &QPushButton::clicked, this, [this] { btnAboutClick(false); });
    pnlAbout_->hide();
}

void TTempestaWnd::buildUpgradePanel(QWidget* central)
{
    UpgradePanel::Context c{alertContext(),
                            ftp_,
                            ports_,
                            [this] { return editIp_->text(); },
                            [this] { return quint16(spinTcpPort_->value()); },
                            [this](int com) {
                                auto r = tool_.image().record(config::Section::MainInfo);
                                if (config::main_info::comPort(r) != com) {
                                    config::main_info::setComPort(r, uint16_t(com));
                                    tool_.image().markChanged(config::Section::MainInfo);
                                }
                                setCommDevice(link::DirectDeviceText(com));
                            },
                            [this](const QString& ip, quint16 port) {
                                editIp_->setText(ip);
                                spinTcpPort_->setValue(port);
                                setCommDevice(QString::fromLatin1(link::kEthernetDeviceText));
                            }};
    upgradePanel_ = new UpgradePanel(std::move(c), central);
}

void TTempestaWnd::btnAboutClick(bool show)
{
    if (!show) {
        pnlAbout_->hide();
        return;
    }
    aboutCaption_->setText(windowTitle());
    memoAbout_->setPlainText(link::ShowIdentity(*link_, tool_.image(), false).join('\n'));
    pnlAbout_->setGeometry(centralWidget()->rect());
    pnlAbout_->raise();
    pnlAbout_->show();
}

void TTempestaWnd::refreshViews()
{
    fillConnectionFields();
    binder_->refreshAll();
    for (const auto& refresh : pageRefreshers_)
        refresh();
    link_->ApplyDeviceText(QString::fromStdString(config::main_info::deviceText(tool_.image().record(config::Section::MainInfo))));
    link_->setReceiveLogPath(tool_.receiveLogPath());
    link::ShowIdentity(*link_, tool_.image(), true);
    utilitiesPage_->configurationReloaded();
}

void TTempestaWnd::fillConnectionFields()
{
    const auto r = tool_.image().record(config::Section::MainInfo);
    fillingFields_ = true;
    editCommDevice_->setText(QString::fromStdString(config::main_info::deviceText(r)));
    editIp_->setText(QString::fromStdString(text::ipv4ToText(config::main_info::ipAddress(r))));
    spinTcpPort_->setValue(config::main_info::tcpPort(r));
    // The record holds 8-bit text, and the fields give it back as 8-bit text.
    auto latin1 = [](const std::string& t) { return QString::fromLatin1(t.data(), qsizetype(t.size())); };
    editTelNum_->setText(latin1(config::main_info::telephone(r)));
    const bool remember = config::main_info::rememberPassword(r);
    cbRemember_->setChecked(remember);
    editPassword_->setText(remember ? latin1(config::main_info::password(r)) : QString());
    fillingFields_ = false;
    connectionFieldChanged();
}

void TTempestaWnd::takeConnectionFields()
{
    auto r = tool_.image().record(config::Section::MainInfo);
    const std::vector<uint8_t> before(r.begin(), r.end());
    const bool remember = cbRemember_->isChecked();
    config::main_info::setRememberPassword(r, remember);
    config::main_info::setPassword(r, remember ? editPassword_->text().left(31).toLatin1().toStdString() : std::string());
    config::main_info::setTcpPort(r, uint16_t(spinTcpPort_->value()));
    config::main_info::setTelephone(r, editTelNum_->text().left(31).toLatin1().toStdString());
    config::main_info::setIpAddress(r, text::ipv4FromText(editIp_->text().toStdString()));
    // The tool's own settings: saved with the site, never sent to the unit,
    // so no reminder to upload.
    if (!std::equal(before.begin(), before.end(), r.begin()))
        tool_.image().markChanged(config::Section::MainInfo);
}

void TTempestaWnd::connectionFieldChanged()
{
    link::ConnectionSettings cs = link_->settings();
    cs.ipText = editIp_->text();
    cs.tcpPort = quint16(spinTcpPort_->value());
    cs.telephone = editTelNum_->text();
    cs.modemComPort = config::main_info::modemComPort(tool_.image().record(config::Section::MainInfo));
    link_->setSettings(cs);
    if (!fillingFields_ && !tool_.startingUp() && !tool_.siteSwitching())
        takeConnectionFields();
}

void TTempestaWnd::click_select_comm_dev()
{
    auto r = tool_.image().record(config::Section::MainInfo);
    const QString previous = QString::fromStdString(config::main_info::deviceText(r));
    pgcMain_->setEnabled(false);
    wait_->linkTypeAcceptState = 0;
    wait_->showPanel(TwndTempestamsg::Panel::LinkType);
    wait_->show();
    waitUntil([this] { return wait_->linkTypeAcceptState != 0; });
    wait_->hide();
    wait_->showPanel(TwndTempestamsg::Panel::None);
    pgcMain_->setEnabled(true);

    QString device = previous;
    if (wait_->ethernetChosen()) {
        device = QString::fromLatin1(link::kEthernetDeviceText);
    } else {
        const bool wasModem = link_->kind() == link::LinkKind::Modem;
        const int com = wasModem ? config::main_info::modemComPort(r) : config::main_info::comPort(r);
        PortSelectDialog dialog(ports_, wasModem, com, this);
        if (dialog.exec() == QDialog::Accepted) {
            const int n = dialog.comNumber();
            if (dialog.devicePath() != ports_.path(n)) {
                ports_.setPath(n, dialog.devicePath());
                if (!ports_.save(link::ComPortMap::fileIn(tool_.workspace().root)))
                    host().message(QStringLiteral("Select Communications Port"),
                                   QStringLiteral("The port assignment could not be saved."),
                                   link::OperatorHost::Buttons::Ok, link::OperatorHost::Icon::Warning);
            }
            if (dialog.modem()) {
                device = link::ModemDeviceText(n);
                if (config::main_info::modemComPort(r) != n) {
                    config::main_info::setModemComPort(r, uint16_t(n));
                    tool_.image().markChanged(config::Section::MainInfo);
                }
            } else {
                device = link::DirectDeviceText(n);
                if (config::main_info::comPort(r) != n) {
                    config::main_info::setComPort(r, uint16_t(n));
                    tool_.image().markChanged(config::Section::MainInfo);
                }
            }
        }
    }
    setCommDevice(device);
}

void TTempestaWnd::setCommDevice(const QString& device)
{
    auto r = tool_.image().record(config::Section::MainInfo);
    if (device != QString::fromStdString(config::main_info::deviceText(r))) {
        config::main_info::setDeviceText(r, device.left(127).toLatin1().toStdString());
        tool_.image().markChanged(config::Section::MainInfo);
    }
    editCommDevice_->setText(device);
    link_->ApplyDeviceText(device);
    connectionFieldChanged();
}

void TTempestaWnd::ConnectClick()
{
    connectionFieldChanged();
    link_->ConnectClick();
}

void TTempestaWnd::click_disconnect() { link_->click_disconnect(); }

void TTempestaWnd::click_program_time()
{
    connectionFieldChanged();
    link::SetTime(*link_, tool_.image(), editPassword_->text());
}

void TTempestaWnd::click_get_time()
{
    connectionFieldChanged();
    link::CheckTime(*link_, tool_.image());
}

void TTempestaWnd::click_endec_mode(bool manual)
{
    connectionFieldChanged();
    link::SetMode(*link_, tool_.image(), editPassword_->text(), manual);
}

void TTempestaWnd::click_enable_ean_test_msg()
{
    connectionFieldChanged();
    link::EnableEanTestMessage(*link_, editPassword_->text());
}

void TTempestaWnd::click_query_config()
{
    connectionFieldChanged();
    transfer::RetrieveOptions options;
    options.debugMode = debugMode_;
    options.save = [this] { tool_.saveChanges(); };
    options.sectionRead = [this](config::Section s) {
        // The grid pages re-read their own records; each is small.
        binder_->refresh(s);
        for (const auto& refresh : pageRefreshers_)
            refresh();
    };
    transfer::RetrieveConfiguration(*link_, tool_.image(), editPassword_->text(), options);
    utilitiesPage_->configurationReloaded();
}

void TTempestaWnd::click_program_config()
{
    connectionFieldChanged();
    transfer::ProgramOptions options;
    options.debugMode = debugMode_;
    // The one read before programming is the backup and the preview.
    options.preview = true;
    options.backupFolder = tool_.workspace().configDir() + QStringLiteral("archive");
    options.siteName = tool_.siteName().isEmpty() ? QString::fromLatin1(app::kDefaultSiteName) : tool_.siteName();
    options.save = [this] { tool_.saveChanges(); };
    transfer::ProgramConfiguration(*link_, tool_.image(), editPassword_->text(), options);
}

void TTempestaWnd::click_program_audio_config(bool radios)
{
    connectionFieldChanged();
    transfer::ProgramAudioPart(*link_, tool_.image(), editPassword_->text(),
                               radios ? transfer::AudioPart::Receivers : transfer::AudioPart::General,
                               [this] { tool_.saveChanges(); });
}

void TTempestaWnd::click_program_ip_cfg()
{
    connectionFieldChanged();
    transfer::ProgramIpSettings(*link_, tool_.image());
}

void TTempestaWnd::click_program_user_defaults()
{
    connectionFieldChanged();
    transfer::ProgramUserDefaults(*link_, editPassword_->text());
}

void TTempestaWnd::FormCreate()
{
    connect(&tool_, &app::Tool::siteShown, this, &TTempestaWnd::showSite);
    connect(&tool_, &app::Tool::reminderChanged, panelConfigChanged_, &QWidget::setVisible);
    connect(&tool_, &app::Tool::saveFailed, this, [this](const QString& m) {
        if (!tool_.startingUp())
            host().message(QStringLiteral("Configuration File Error"), m, link::OperatorHost::Buttons::Ok,
                           link::OperatorHost::Icon::Error);
    });
    connect(&tool_, &app::Tool::notice, this, [this](const QString& title, const QString& m) {
        host().message(title, m, link::OperatorHost::Buttons::Ok, link::OperatorHost::Icon::Warning);
    });
    tool_.formCreate();

    setWindowTitle(QString::fromLatin1(kWindowCaption));
    QApplication::setApplicationDisplayName(QString());
    // Hints stay up long enough to read the longer ones.
    for (QWidget* root : {static_cast<QWidget*>(this), static_cast<QWidget*>(wait_)}) {
        root->setToolTipDuration(kHintPauseMs);
        for (QWidget* w : root->findChildren<QWidget*>())
            w->setToolTipDuration(kHintPauseMs);
    }
    status_[0]->setText(QStringLiteral("Not Connected"));
    pgcMain_->setCurrentIndex(0);
}

void TTempestaWnd::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TTempestaWnd::FormShow()
{
    cbDebug_->setChecked(TEMPESTA_DEBUG_MODE != 0);
    cbDebugClick(TEMPESTA_DEBUG_MODE != 0);
    pgcMain_->setCurrentIndex(0);
    tool_.formShow();
}

void TTempestaWnd::cbDebugClick(bool on)
{
    debugMode_ = on;
    pgcMain_->setTabVisible(debugPageIndex_, on);
    logsPage_->setDebugMode(on);
    utilitiesPage_->setDebugMode(on);
    btnFlashFirmware_->setVisible(on || btnFlashFirmware_->property("revealed").toBool());
    // The panel goes with its button.
    if (btnFlashFirmware_->isHidden())
        utilitiesPage_->burnFirmwarePanel()->hide();
}

void TTempestaWnd::showSite(const QString& name)
{
    const QString shown = name.isEmpty() ? QString::fromLatin1(app::kDefaultSiteName) : name;
    labelCurrSite_->setText(shown);
    status_[1]->setText(QStringLiteral("System: ") + shown);
    if (link_)
        link_->setReceiveLogPath(tool_.receiveLogPath());
}

bool TTempestaWnd::PromptUploadChanges()
{
    if (!panelConfigChanged_->isVisible())
        return false;
    const auto a = host().message(
        QStringLiteral("Configuration Changes Must Be Uploaded to the Encoder/Decoder"),
        QStringLiteral("Configuration changes have not been uploaded to the Encoder/Decoder.\n\nChanges made to the "
                       "configuration must be uploaded to the Encoder/Decoder before they take effect.\n\nWould you "
                       "like to program the Encoder/Decoder configuration now?"),
        link::OperatorHost::Buttons::YesNo, link::OperatorHost::Icon::Question);
    if (a != link::OperatorHost::Answer::Yes)
        return false;
    click_program_config();
    return true;
}

void TTempestaWnd::closeEvent(QCloseEvent* e)
{
    // An upgrade under way keeps the window open: a unit left half
    // programmed may have to go back to the factory. While files are being
    // programmed no box may open over the run either.
    if (upgradePanel_ && !upgradePanel_->isHidden()) {
        if (!upgradePanel_->programming())
            host().message(QString(), QString::fromLatin1(firmware::upgrade::kCloseRefused),
                           link::OperatorHost::Buttons::Ok, link::OperatorHost::Icon::Warning);
        e->ignore();
        return;
    }
    stopToggles();
    PromptUploadChanges();
    FormDestroy();
    e->accept();
}

bool TTempestaWnd::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == panelConfigChanged_ && e->type() == QEvent::MouseButtonDblClick) {
        PromptUploadChanges();
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TTempestaWnd::FormDestroy()
{
    engineeringList_.clear();
    link_->Shutdown();
    tool_.formDestroy();
}

void TTempestaWnd::pgcMainChange(int index)
{
    if (tool_.image().unsavedChanges())
        tool_.saveChanges();
    if (index == logsPageIndex_)
        logsPage_->reload();
    else
        logsPage_->clearView();
}

void TTempestaWnd::click_select_site(bool deleteMode)
{
    if (tool_.disconnectLink)
        tool_.disconnectLink();
    pgcMain_->setEnabled(false);
    tool_.saveChanges();

    auto* list = wait_->siteList();
    wait_->siteAccept()->setText(deleteMode ? QStringLiteral("DELETE") : QStringLiteral("ACCEPT"));
    wait_->siteCancel()->setText(deleteMode ? QStringLiteral("EXIT") : QStringLiteral("CANCEL"));
    wait_->siteTitle()->setText(deleteMode ? QStringLiteral("Delete Tempesta Systems")
                                           : QStringLiteral("Select an Tempesta System"));
    list->setSelectionMode(deleteMode ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    list->clear();
    list->addItems(tool_.ListSites());
    list->show();
    wait_->siteName()->hide();
    wait_->siteNameLabel()->hide();
    wait_->showPanel(TwndTempestamsg::Panel::Sites);
    wait_->siteAcceptState = 0;
    wait_->show();

    waitUntil([this] { return wait_->siteAcceptState != 0; });

    auto finish = [this] {
        wait_->hide();
        wait_->showPanel(TwndTempestamsg::Panel::None);
        pgcMain_->setEnabled(true);
    };
    if (wait_->siteAcceptState < 0) {
        finish();
        return;
    }
    if (deleteMode &&
        host().message(QStringLiteral("Delete Tempesta System"),
                       QStringLiteral("Deleting an Tempesta System will Remove All of\nthe Configuration and Log Files "
                                      "for that System.\nSelect \"OK\" to Continue, or Cancel to Abort."),
                       link::OperatorHost::Buttons::OkCancel,
                       link::OperatorHost::Icon::Warning) != link::OperatorHost::Answer::Ok) {
        finish();
        return;
    }
    QStringList selected;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            selected << list->item(i)->text();
    if (deleteMode)
        tool_.deleteSites(selected);
    else if (!selected.isEmpty())
        tool_.SwitchSite(selected.first());
    finish();
}

void TTempestaWnd::click_add_site(bool modifyMode)
{
    if (tool_.disconnectLink)
        tool_.disconnectLink();
    pgcMain_->setEnabled(false);
    tool_.saveChanges();

    wait_->siteAccept()->setText(QStringLiteral("ACCEPT"));
    wait_->siteCancel()->setText(QStringLiteral("CANCEL"));
    wait_->siteTitle()->setText(modifyMode ? QStringLiteral("Modify an Tempesta System")
                                           : QStringLiteral("Add a New Tempesta System"));
    wait_->siteName()->setText(modifyMode ? tool_.siteName() : QString());
    wait_->siteList()->hide();
    wait_->siteName()->show();
    wait_->siteNameLabel()->show();
    wait_->showPanel(TwndTempestamsg::Panel::Sites);
    wait_->siteAcceptState = 0;
    wait_->show();
    wait_->siteName()->setFocus();

    for (;;) {
        waitUntil([this] { return wait_->siteAcceptState != 0; });
        if (wait_->siteAcceptState < 0)
            break;
        const QString typed = wait_->siteName()->text();
        const auto r = modifyMode ? tool_.modifySite(typed) : tool_.addSite(typed);
        if (r == app::Tool::AddResult::AdvancedUpgrade) {
            btnFlashFirmware_->setProperty("revealed", true);
            btnFlashFirmware_->show();
            break;
        }
        if (r != app::Tool::AddResult::Invalid)
            break;
        host().message(QStringLiteral("ADD Tempesta System Error"),
                       QStringLiteral("The Tempesta System Could Not be Added.  Verify that a\nValid Name is Entered, "
                                      "Duplicate Names Are Not Allowed."),
                       link::OperatorHost::Buttons::Ok, link::OperatorHost::Icon::Error);
        wait_->siteName()->clear();
        wait_->siteAcceptState = 0;
    }
    wait_->hide();
    wait_->showPanel(TwndTempestamsg::Panel::None);
    pgcMain_->setEnabled(true);
}

void TTempestaWnd::click_import_config(bool exportMode)
{
    pgcMain_->setEnabled(false);
    const QString folder = lastFolder_.isEmpty() ? tool_.workspace().configDir() : lastFolder_;
    const QString chosen =
        exportMode ? host().saveFileName(QStringLiteral("Export Tempesta Configuration"),
                                         QStringLiteral("Tempesta Configuration Files (*.cfg)"), folder)
                   : host().openFileName(QStringLiteral("Import Tempesta Configuration"),
                                         QStringLiteral("Tempesta Configuration Files (*.cfg *.dat)"), folder);
    if (!chosen.isEmpty())
        lastFolder_ = QFileInfo(chosen).absolutePath();

    if (exportMode) {
        if (app::IsUsableChosenFileName(chosen) && !tool_.exportConfig(chosen))
            host().message(QStringLiteral("Configuration File Error"),
                           QStringLiteral("Error Writing Tempesta Configuration File."),
                           link::OperatorHost::Buttons::Ok, link::OperatorHost::Icon::Error);
    } else if (!app::IsUsableChosenFileName(chosen) || !QFileInfo(chosen).isFile()) {
        if (!chosen.isEmpty())
            host().message(QStringLiteral("Configuration File Error"),
                           QStringLiteral("Error Opening Tempesta Configuration File."),
                           link::OperatorHost::Buttons::Ok, link::OperatorHost::Icon::Error);
    } else if (QFileInfo(chosen).fileName() == QLatin1String("AUsites.dat")) {
        const auto a = host().message(
            QStringLiteral("Warning - Import Multiple Configurations"),
            QStringLiteral(" The selected file is a database of multiple Encoder/Decoder systems. \n\n This Operation "
                           "will import configurations for all referenced Encoder/Decoder systems.  \n\n Select OK "
                           "to Continue Importing -or- Cancel to Abort the Import Process. "),
            link::OperatorHost::Buttons::OkCancel, link::OperatorHost::Icon::Warning);
        if (a == link::OperatorHost::Answer::Ok) {
            wait_->setMessage(QStringLiteral("... Wait a Moment ...\nImporting Encoder/Decoder Configurations"));
            wait_->showPanel(TwndTempestamsg::Panel::None);
            wait_->show();
            QApplication::processEvents();
            tool_.importConfig(chosen);
        }
    } else {
        tool_.importConfig(chosen);
    }
    wait_->setMessage(TwndTempestamsg::kRestMessage);
    wait_->hide();
    pgcMain_->setEnabled(true);
}

}  // namespace tempesta::ui
