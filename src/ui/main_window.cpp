/*
 * Builds the tabbed main window and joins its pages to one shared configuration tool, one field
 * binder and one device link. The constructor makes the pages first and the link last, so pages
 * reach the link through functions that look it up when run. A typical button press hands the
 * connection fields to the link, then calls a link, alert or transfer operation with the shared
 * image and password. Changes raise a red reminder strip, and its visibility decides whether
 * closing asks for an upload. Startup runs in two steps, one from the constructor and one at the
 * first show.
 */
#include "ui/main_window.h"

#include "alerts/ops/recipient_test.h"
#include "config/main_config.h"
#include "link/device_link.h"
#include "link/identity.h"
#include "transfer/compare.h"
#include "transfer/program.h"
#include "transfer/retrieve.h"
#include "ui/dialogs/endec_cfg_dialog.h"
#include "ui/dialogs/ipdev_cfg_dialog.h"
#include "ui/dialogs/wait_dialog.h"
#include "ui/pages/audio_levels_group.h"
#include "ui/pages/audio_page.h"
#include "ui/pages/burn_firmware_panel.h"
#include "ui/pages/counties_page.h"
#include "ui/pages/debug_controls.h"
#include "ui/pages/eac_devices_page.h"
#include "ui/pages/events_page.h"
#include "ui/pages/flash_tab.h"
#include "ui/pages/general_page.h"
#include "ui/pages/interfaces_page.h"
#include "ui/pages/ip_devices_page.h"
#include "ui/pages/ip_switches_page.h"
#include "ui/pages/logs_page.h"
#include "ui/pages/main_page.h"
#include "ui/pages/management_page.h"
#include "ui/pages/radios_page.h"
#include "ui/pages/scte18_page.h"
#include "ui/pages/terminal_tab.h"
#include "ui/pages/upgrade_panel.h"
#include "ui/pages/users_page.h"
#include "ui/pages/utilities_page.h"
#include "ui/pages/window_button.h"
#include "ui/site_flows.h"
#include "ui/widget_host.h"
#include "ui/window_host.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tempesta::ui {

namespace {

// The fixed size of the window inside its frame. The three status fields, 280 + 280 + 50 = 610
// pixels, have to fit in the 727.
constexpr int kClientWidth = 727;
constexpr int kClientHeight = 511;

}  // namespace

// The order of the steps matters: host, wait window and binder exist before buildPages(), which
// hands them to the pages; the pages exist before the host wrapper, which takes their widgets; the
// link comes after the wrapper it is built on; FormCreate() runs last, when each callback it can
// trigger has its target.
TTempestaWnd::TTempestaWnd(app::Workspace workspace, link::OperatorHost* host, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      tool_(std::move(workspace))
{
    setObjectName("TTempestaWnd");
    // A host passed in stays the caller's and has to outlive the window. Without one the window
    // makes and owns a WidgetHost; from here on both cases go through host_.
    if (!host) {
        ownHost_ = std::make_unique<WidgetHost>(this);
        host = ownHost_.get();
    }
    host_ = host;
    wait_ = new TwndTempestamsg(this);
    // The one refresh / apply / compare of every configuration page.
    binder_ = new ViewBinder(tool_.image(), this);
    // The binder asks each time instead of being given a value, because the tool's startup state
    // changes after this point.
    binder_->startingUp = [this] { return tool_.startingUp(); };
    connect(binder_, &ViewBinder::sectionChanged, this, [this](config::Section, bool strip) {
        if (strip)
            tool_.setReminderVisible(true);
    });
    // Link callbacks handed out in here must not run yet: link_ is still null until the end of
    // this constructor.
    buildPages();

    tool_.workspace().loadComPorts(ports_);
    WindowHost::Widgets w;
    w.wait = wait_;
    w.pages = pgcMain_;
    w.status0 = status_[0];
    w.modeLabel = mainPage_->labelManualMode();
    w.typeLabel = mainPage_->labelEndecType();
    w.connectControls = {mainPage_->btnSelectCommDev(), mainPage_->btnConnect()};
    w.terminal = terminalTab_->view();
    w.logView = logsPage_->view();
    w.startingUp = [this] { return tool_.startingUp(); };
    w.showLogsPage = [this] { showLogsPage(); };
    w.debugPageVisible = [this] { return debugMode_; };
    // isVisible() is true only while the window itself is on screen as well, so before the first
    // show this answers false even if the strip has been switched on.
    w.reminderVisible = [this] { return panelConfigChanged_->isVisible(); };
    w.setReminderVisible = [this](bool on) { tool_.setReminderVisible(on); };
    // Both parts are needed: the Logs page can be set to the receive log while another tab is in
    // front, and then the view is not showing it.
    w.logViewShowsRxLog = [this] { return logsPage_->showsReceiveLog() && pgcMain_->currentIndex() == logsPageIndex_; };
    // Maps a terminal flag to the check box that holds it, so the box is the only store of the
    // flag's state. Reading and setting below both go through this, so a new flag needs its case
    // here.
    auto box = [this](link::OperatorHost::TerminalFlag f) -> QCheckBox* {
        switch (f) {
        case link::OperatorHost::TerminalFlag::DisplayTerminal:
            return terminalTab_->displayTerminal();
        case link::OperatorHost::TerminalFlag::DisplayTransmit:
            return terminalTab_->displayTransmit();
        case link::OperatorHost::TerminalFlag::DisplayReceive:
            return terminalTab_->displayReceive();
        case link::OperatorHost::TerminalFlag::ShowComRxLog:
            return logsPage_->showComRxLog();
        }
        return nullptr;
    };
    w.flag = [box](link::OperatorHost::TerminalFlag f) { return box(f)->isChecked(); };
    w.setFlag = [this, box](link::OperatorHost::TerminalFlag f, bool on) { terminalTab_->showFlag(box(f), on); };
    // The link talks to this wrapper, which adds the window's widgets to the plain host; the pages
    // are given the plain host. `w` is moved from and must not be used after this.
    windowHost_ = std::make_unique<WindowHost>(*host_, std::move(w));
    link_ = std::make_unique<link::DeviceLink>(*windowHost_, ports_);
    link::AttachIdentity(*link_, tool_.image());
    connect(wait_->cancelButton(), &QPushButton::clicked, this, [this] { link_->WaitDialogCancel(); });
    // Running tests are stopped first because the stop command travels over the link that the next
    // call closes.
    tool_.disconnectLink = [this] {
        stopToggles();
        link_->click_disconnect();
    };
    tool_.refreshViews = [this] { refreshViews(); };
    // Copies the connection fields from the Main page into the MainInfo record, the opposite
    // direction to refreshViews().
    tool_.takeConnectionSettings = [this] { binder_->apply(config::Section::MainInfo); };
    FormCreate();
}

// Defined in this file because the window's unique_ptr members need complete types where they are
// destroyed, and the includes above supply them.
TTempestaWnd::~TTempestaWnd() = default;

// The wrapper the link uses, not the host given to the constructor. It exists only once the
// constructor has got past buildPages().
link::OperatorHost& TTempestaWnd::windowHost() { return *windowHost_; }

QLineEdit* TTempestaWnd::editCommIp() const { return mainPage_->editIp(); }
QSpinBox* TTempestaWnd::spinCommTcpPort() const { return mainPage_->spinTcpPort(); }
QLineEdit* TTempestaWnd::editCommPassword() const { return mainPage_->editPassword(); }
QCheckBox* TTempestaWnd::cbRememberPassword() const { return mainPage_->cbRemember(); }
QLineEdit* TTempestaWnd::editCommDevice() const { return mainPage_->editCommDevice(); }
QPushButton* TTempestaWnd::btnConnect() const { return mainPage_->btnConnect(); }
QLabel* TTempestaWnd::labelManualMode() const { return mainPage_->labelManualMode(); }

// Passes the connection fields to the link as they are shown now. The click_* operations that talk
// to the unit call it first, so an edited address or port counts without a separate confirmation;
// stopToggles() and click_disconnect() leave it out on purpose, since they concern the link as it
// stands.
void TTempestaWnd::connectionFieldChanged() { mainPage_->connectionFieldChanged(); }

QString TTempestaWnd::password() const { return mainPage_->password(); }

void TTempestaWnd::showLogsPage() { pgcMain_->setCurrentIndex(logsPageIndex_); }

// Adds the tabs in their fixed order: Main is index 0, the nine configuration pages are 1 to 9,
// Logs is 10, Utilities 11 and Debug 12. The Logs and Debug indexes are kept from addTab(), so
// moving a tab does not break the code that compares against them.
void TTempestaWnd::buildPages()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);

    panelConfigChanged_ = new QLabel(QStringLiteral("Upload Configuration to the Tempesta"), central);
    panelConfigChanged_->setObjectName("panel_config_changed");
    panelConfigChanged_->setStyleSheet(QStringLiteral("background:#c00000;color:white;font-weight:bold;padding:3px"));
    static_cast<QLabel*>(panelConfigChanged_)->setAlignment(Qt::AlignCenter);
    // A QLabel has no double-click signal, so eventFilter() watches the strip's mouse events
    // instead.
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

    // Main has to stay the first tab: FormCreate() and FormShow() select index 0 to bring it up.
    pgcMain_->addTab(buildMainPage(), QStringLiteral(" Main   "));
    const std::pair<const char*, const char*> configPages[] = {
        {"tab_general", "General  "}, {"tab_network", "Interfaces "},    {"tab_county_cfg", "Counties  "},
        {"tab_eas_cfg", " Events  "}, {"tab_radio_cfg", " Radios  "},    {"tab_audio_cfg", " Audio  "},
        {"tab_user_cfg", " Users  "}, {"tab_ip_devices", "IP Devices "}, {"tab_snmp_cfg", "Management "},
    };
    for (const auto& [name, text] : configPages) {
        // The audio page is made here and not in buildConfigPage() because it takes an alert
        // context and callbacks of its own; the pointer is kept for controlValues(), stopToggles()
        // and the Utilities page. The `continue` keeps it from being built a second time.
        if (QLatin1String(name) == QLatin1String("tab_audio_cfg")) {
            audioPage_ =
                new AudioPage({alertContext(), [this] { click_program_audio_config(false); },
                               [this](QWidget* parent) -> QWidget* {
                                   return new AudioLevelsGroup(ConfigPageContext{tool_, *binder_, *host_}, parent);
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
    // These two panels are children of the central widget but are not put in its layout here, so
    // they can lie over the tabs instead of taking space beside them.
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

    // Connected only after all tabs are in. QTabWidget emits currentChanged when its first tab is
    // added, and pgcMainChange() would then use the Logs page before it was made.
    connect(pgcMain_, &QTabWidget::currentChanged, this, &TTempestaWnd::pgcMainChange);
}

QWidget* TTempestaWnd::buildConfigPage(const QString& id)
{
    // The one editor window, made once and reused by every page that edits a record.
    if (!endecDialog_)
        endecDialog_ = new Twnd_endec_cfg_gui(this);
    if (!ipdevDialog_)
        ipdevDialog_ = new Twnd_ipdev_cfg_gui(this);
    // Each page gets this same set of references, so all of them edit the one image held by tool_.
    // The password function tests mainPage_ and gives an empty text if the Main page is not there.
    ConfigPageContext c{tool_, *binder_, *host_};
    c.endecDialog = endecDialog_;
    c.ipdevDialog = ipdevDialog_;
    c.mainPassword = [this] { return mainPage_ ? mainPage_->password() : QString(); };
    // The grid pages keep their own models: each re-reads its record on a
    // refresh of the views and shows the strip after an edit of its own.
    auto grid = [this](auto* page) {
        page->changed = [this] { tool_.setReminderVisible(true); };
        // The refresher keeps a plain pointer, which is sound because the pages are children of
        // the tab widgets and live as long as the window. Refreshers run in the order the pages
        // were built.
        pageRefreshers_.push_back([page] { page->refresh(); });
        return page;
    };
    if (id == QLatin1String("tab_general")) {
        auto* general = new GeneralPage(c, pgcMain_);
        // The station message comes from the bytes the page hands over, not from the other pages'
        // controls; they are copied into the values before the operation starts, replacing
        // whatever controlValues() put there.
        general->testStationMessage = [this](std::span<const uint8_t> record) {
            connectionFieldChanged();
            alerts::ControlValues v = controlValues();
            v.stationMessage.assign(record.begin(), record.end());
            alerts::RunOperation(*link_, password(), alerts::ops::kStationMessageTest, v);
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
        // Returns a function bound to one recipient list. `list` is captured by value because the
        // parameter is gone by the time a page runs its test. The target is optional and is passed
        // on as it comes, empty included.
        return [this, list](std::optional<alerts::RecipientTarget> target) {
            connectionFieldChanged();
            alerts::TestRecipient(*link_, password(), list, target);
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
        // Each inner page goes through grid() on its own, so the four lists refresh separately
        // although they share one outer tab.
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
    // Reached only in a build where Q_ASSERT_X does nothing; the caller's addTab() still gets a
    // real widget, named after the id that was not matched.
    auto* empty = new QWidget(pgcMain_);
    empty->setObjectName(id);
    return empty;
}

QWidget* TTempestaWnd::buildMainPage()
{
    sites_ = std::make_unique<SiteFlows>(
        SiteFlows::Context{tool_, *host_, wait_, pgcMain_,
                           [this] {
                               // The property records that the button was revealed, so that
                               // cbDebugClick() leaves it visible when debug mode is switched off
                               // later. The button itself is made after this, by
                               // buildUtilitiesPage(), which is why it is looked up when the
                               // function runs.
                               btnFlashFirmware_->setProperty("revealed", true);
                               btnFlashFirmware_->show();
                           },
                           // Long enough to be read after the dialog closes; the panels return after.
                           [this](const QString& text) { statusBar()->showMessage(text, 20000); },
                           [this] { mainPage_->selectAddress(); }});
    // The link is passed as a function because link_ is still null here; a reference taken now
    // would be to nothing. The buttons call back into this window, so every entry point takes the
    // connection fields in the same way.
    mainPage_ = new MainPage({tool_, *binder_, *host_, [this]() -> link::DeviceLink& { return *link_; }, ports_, wait_,
                              pgcMain_, [this](bool deleteMode) { click_select_site(deleteMode); },
                              [this](bool modifyMode) { click_add_site(modifyMode); },
                              [this](bool exportMode) { click_import_config(exportMode); }, [this] { ConnectClick(); },
                              [this] { click_disconnect(); }, [this] { click_program_time(); },
                              [this] { click_program_config(); }, [this] { click_query_config(); }},
                             pgcMain_);
    return mainPage_;
}

QWidget* TTempestaWnd::buildLogsPage()
{
    logsPage_ = new LogsPage({tool_, [this]() -> link::DeviceLink& { return *link_; }, *host_,
                              [this] { return password(); }, [this] { connectionFieldChanged(); }},
                             pgcMain_);
    return logsPage_;
}

QWidget* TTempestaWnd::buildUtilitiesPage()
{
    // The flash tab and the upgrade panel are built after this page, so both are reached through
    // functions. Until the flash tab exists, the generation falls back to the tagged one. `ftp_`
    // is the same object that the flash tab and the upgrade panel are given.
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
    // The button belongs to the Utilities page; the pointer is kept because cbDebugClick() and the
    // site flows decide from here when it shows.
    btnFlashFirmware_ = utilitiesPage_->flashFirmwareButton();
    return utilitiesPage_;
}

AlertContext TTempestaWnd::alertContext()
{
    // Builds a fresh context on each call. Link, password and control values are functions, so a
    // page that keeps its context still gets the state at the moment a test starts, not the state
    // when the page was built.
    return AlertContext{tool_,
                        [this]() -> link::DeviceLink& { return *link_; },
                        *host_,
                        [this] { return password(); },
                        [this] { connectionFieldChanged(); },
                        audio_,
                        [this] { return controlValues(); }};
}

alerts::ControlValues TTempestaWnd::controlValues() const
{
    // Collects the settings for alert operations from the pages that own the controls. The pages
    // fill the same structure in turn, and a page that has not been built is left out, leaving its
    // fields at their defaults.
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
    // With nothing running there is no command to send and no button to put back, so closing or
    // disconnecting then causes no traffic from here.
    if (!audio_.anyRunning())
        return;
    // No connection fields are taken here: the stop goes to the unit the
    // start went to, over the link as it stands.
    audio_.stopAll(*link_, password(), controlValues());
    // Both pages have toggle buttons for the shared audio state, so both are redrawn after the
    // stop, whichever page started the test.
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
    flashTab_ =
        new FlashTab({alertContext(), [this] { return terminalTab_ ? terminalTab_->transmitText() : QString(); },
                      [this](bool on) { centralWidget()->setEnabled(on); }, &ftp_,
                      [this] {
                          // Read when the tab asks for it, so it gets the address and port shown
                          // on the Main page at that moment. Spaces around the address are
                          // dropped.
                          return std::pair<QString, uint16_t>(mainPage_->editIp()->text().trimmed(),
                                                              uint16_t(mainPage_->spinTcpPort()->value()));
                      },
                      wait_},
                     inner);
    inner->addTab(flashTab_, QStringLiteral("   Flash   "));
    terminalTab_ = new TerminalTab({alertContext(), wait_->enableTerminal()}, inner);
    // The debug controls belong to the terminal tab. Keeping the pointer lets controlValues()
    // include them; until this line runs it skips them.
    debugControls_ = terminalTab_->debugControls();
    inner->addTab(terminalTab_, QStringLiteral("  Terminal  "));
    dl->addWidget(inner);
    connect(cbDebug_, &QCheckBox::toggled, this, &TTempestaWnd::cbDebugClick);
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
    auto* ok = MakeWindowButton("btnAboutOK", "OK", pnlAbout_);
    l->addWidget(aboutCaption_);
    l->addWidget(memoAbout_);
    l->addWidget(ok, 0, Qt::AlignCenter);
    connect(ok, &QPushButton::clicked, this, [this] { btnAboutClick(false); });
    // Hidden here because a child widget would otherwise appear together with the window.
    // btnAboutClick() sizes the panel each time it is opened.
    pnlAbout_->hide();
}

void TTempestaWnd::buildUpgradePanel(QWidget* central)
{
    UpgradePanel::Context c{alertContext(),
                            ftp_,
                            ports_,
                            [this] { return mainPage_->editIp()->text(); },
                            [this] { return quint16(mainPage_->spinTcpPort()->value()); },
                            [this](int com) {
                                auto r = tool_.image().record(config::Section::MainInfo);
                                // The record is written and marked changed only if the port
                                // differs: choosing port 3 when 3 is already stored leaves the
                                // section unmarked. The device text on the Main page is set in
                                // both cases.
                                if (config::main_info::comPort(r) != com) {
                                    config::main_info::setComPort(r, uint16_t(com));
                                    tool_.image().markChanged(config::Section::MainInfo);
                                }
                                mainPage_->setCommDevice(link::DirectDeviceText(com));
                            },
                            [this](const QString& ip, quint16 port) {
                                // The network case goes through the Main page's own boxes, the
                                // same ones that the upgrade context's address and port functions
                                // above read back.
                                mainPage_->editIp()->setText(ip);
                                mainPage_->spinTcpPort()->setValue(port);
                                mainPage_->setCommDevice(QString::fromLatin1(link::kEthernetDeviceText));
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
    // The panel is in no layout, so it is fitted to the central area at each opening. raise() is
    // needed because the upgrade panel is created later and would otherwise lie above it.
    pnlAbout_->setGeometry(centralWidget()->rect());
    pnlAbout_->raise();
    pnlAbout_->show();
}

// Brings every view in line with the image after it has been replaced or reloaded. The binder goes
// first because it fills the connection fields that the link takes next; the grid pages follow
// with their own models, and then the link gets the device text from the stored MainInfo record.
void TTempestaWnd::refreshViews()
{
    // The connection fields are rows too; the link takes them as shown.
    binder_->refreshAll();
    mainPage_->connectionFieldChanged();
    for (const auto& refresh : pageRefreshers_)
        refresh();
    link_->ApplyDeviceText(
        QString::fromStdString(config::main_info::deviceText(tool_.image().record(config::Section::MainInfo))));
    link_->setReceiveLogPath(tool_.receiveLogPath());
    link::ShowIdentity(*link_, tool_.image(), true);
    utilitiesPage_->configurationReloaded();
}

void TTempestaWnd::click_select_comm_dev() { mainPage_->selectCommDevice(); }

void TTempestaWnd::ConnectClick()
{
    connectionFieldChanged();
    link_->ConnectClick();
}

void TTempestaWnd::click_disconnect() { link_->click_disconnect(); }

void TTempestaWnd::click_program_time()
{
    connectionFieldChanged();
    link::SetTime(*link_, tool_.image(), password());
}

void TTempestaWnd::click_get_time()
{
    connectionFieldChanged();
    // Reading the time needs no password, unlike setting it in click_program_time().
    link::CheckTime(*link_, tool_.image());
}

void TTempestaWnd::click_endec_mode(bool manual)
{
    connectionFieldChanged();
    link::SetMode(*link_, tool_.image(), password(), manual);
}

void TTempestaWnd::click_enable_ean_test_msg()
{
    connectionFieldChanged();
    link::EnableEanTestMessage(*link_, password());
}

void TTempestaWnd::click_query_config()
{
    connectionFieldChanged();
    transfer::RetrieveOptions options;
    options.debugMode = debugMode_;
    options.save = [this] { tool_.saveChanges(); };
    // Called for a section as it has been read, so the pages fill in during the retrieval and not
    // only at its end. The binder refreshes just that section, while the grid pages are all
    // refreshed because they are not registered by section.
    options.sectionRead = [this](config::Section s) {
        // The grid pages re-read their own records; each is small.
        binder_->refresh(s);
        for (const auto& refresh : pageRefreshers_)
            refresh();
    };
    transfer::RetrieveConfiguration(*link_, tool_.image(), password(), options);
    utilitiesPage_->configurationReloaded();
}

void TTempestaWnd::click_program_config()
{
    connectionFieldChanged();
    transfer::ProgramOptions options;
    options.debugMode = debugMode_;
    // The one read before programming is the backup and the preview.
    options.preview = true;
    // Nothing is put between the two parts, so configDir() has to end with a separator for this to
    // name a folder inside it.
    options.backupFolder = tool_.workspace().configDir() + QStringLiteral("archive");
    // A site without a name is passed on under the default name, the same one showSite() displays
    // for it.
    options.siteName = tool_.siteName().isEmpty() ? QString::fromLatin1(app::kDefaultSiteName) : tool_.siteName();
    options.save = [this] { tool_.saveChanges(); };
    transfer::ProgramConfiguration(*link_, tool_.image(), password(), options);
}

// Programs one part of the audio configuration: the Radios page passes true for the receivers, the
// Audio page false for the general part. Both save through the tool's own saveChanges().
void TTempestaWnd::click_program_audio_config(bool radios)
{
    connectionFieldChanged();
    transfer::ProgramAudioPart(*link_, tool_.image(), password(),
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
    transfer::ProgramUserDefaults(*link_, password());
}

void TTempestaWnd::FormCreate()
{
    // The signals are connected before tool_.formCreate() runs, so a site, reminder state or
    // notice it emits already reaches the window.
    connect(&tool_, &app::Tool::siteShown, this, &TTempestaWnd::showSite);
    connect(&tool_, &app::Tool::reminderChanged, panelConfigChanged_, &QWidget::setVisible);
    connect(&tool_, &app::Tool::saveFailed, this, [this](const QString& m) {
        // Save errors are kept quiet while the tool is starting up. Notices, connected next, are
        // shown even then.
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
        // findChildren() does not return the root itself, so its duration is set separately. Only
        // widgets that exist now are covered; one created later keeps Qt's default unless it is
        // set there.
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
    // Qt sends a show event every time the window is shown again, but the second startup step must
    // run once. The flag is set before the call, so a show event arriving during FormShow() cannot
    // start it again.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TTempestaWnd::FormShow()
{
    cbDebug_->setChecked(TEMPESTA_DEBUG_MODE != 0);
    // Called directly because setChecked() emits toggled only on a change. With debug mode 0 the
    // box is already clear, no signal comes, and without this call the Debug tab would stay
    // visible. With a nonzero mode the handler runs twice and sets the same state both times.
    cbDebugClick(TEMPESTA_DEBUG_MODE != 0);
    pgcMain_->setCurrentIndex(0);
    tool_.formShow();
}

void TTempestaWnd::cbDebugClick(bool on)
{
    debugMode_ = on;
    // The tab is hidden, not removed, so the indexes of the tabs do not shift.
    pgcMain_->setTabVisible(debugPageIndex_, on);
    logsPage_->setDebugMode(on);
    utilitiesPage_->setDebugMode(on);
    // Shown in debug mode or once revealed: after the site flows reveal it, turning debug off
    // leaves it in place. The test below uses isHidden(), which looks at the button's own state,
    // because isVisible() would also be false whenever another tab is in front.
    btnFlashFirmware_->setVisible(on || btnFlashFirmware_->property("revealed").toBool());
    // The panel goes with its button.
    if (btnFlashFirmware_->isHidden())
        utilitiesPage_->burnFirmwarePanel()->hide();
}

void TTempestaWnd::showSite(const QString& name)
{
    const QString shown = name.isEmpty() ? QString::fromLatin1(app::kDefaultSiteName) : name;
    mainPage_->showSiteName(shown);
    status_[1]->setText(QStringLiteral("System: ") + shown);
    if (link_)
        link_->setReceiveLogPath(tool_.receiveLogPath());
}

std::optional<link::OperatorHost::Answer> TTempestaWnd::askUploadChanges(link::OperatorHost::Buttons buttons)
{
    // No value means there was nothing to ask, which callers must keep apart from the operator's
    // answers. The strip is the test, so hiding it also drops the question.
    if (!panelConfigChanged_->isVisible())
        return std::nullopt;
    return host().message(
        QStringLiteral("Configuration Changes Must Be Uploaded to the Encoder/Decoder"),
        QStringLiteral("Configuration changes have not been uploaded to the Encoder/Decoder.\n\nChanges made to the "
                       "configuration must be uploaded to the Encoder/Decoder before they take effect.\n\nWould you "
                       "like to program the Encoder/Decoder configuration now?"),
        buttons, link::OperatorHost::Icon::Question);
}

bool TTempestaWnd::PromptUploadChanges()
{
    // An empty answer also compares unequal to Yes, so without pending changes this returns false
    // and programs nothing. True means that programming was started, not that it succeeded.
    if (askUploadChanges(link::OperatorHost::Buttons::YesNo) != link::OperatorHost::Answer::Yes)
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
        // Without ignore() Qt would go on and close the window; the refusal holds even when no
        // message is shown.
        e->ignore();
        return;
    }
    // Asked before anything stops: an operator who cancels goes back to the
    // window exactly as it was, running tests and the reminder included.
    const auto answer = askUploadChanges(link::OperatorHost::Buttons::YesNoCancel);
    // Only an explicit Cancel keeps the window open. No and the empty answer both go on to close,
    // and neither uploads.
    if (answer == link::OperatorHost::Answer::Cancel) {
        e->ignore();
        return;
    }
    // The remaining order is fixed: the stop and the upload both need the link, which
    // FormDestroy() shuts down.
    stopToggles();
    if (answer == link::OperatorHost::Answer::Yes)
        click_program_config();
    FormDestroy();
    e->accept();
}

bool TTempestaWnd::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == panelConfigChanged_ && e->type() == QEvent::MouseButtonDblClick) {
        PromptUploadChanges();
        // True marks the double click as handled, so the label does not see it. Other events, and
        // those of other objects, take the normal way.
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TTempestaWnd::FormDestroy()
{
    // The link goes first because its host callbacks still ask tool_ for its state.
    link_->Shutdown();
    tool_.formDestroy();
}

void TTempestaWnd::pgcMainChange(int index)
{
    // Leaving a page is a save point: pending edits go to the configuration file on each tab
    // change, including changes made by code such as showLogsPage(). Selecting the tab already in
    // front emits no signal and saves nothing.
    if (tool_.image().unsavedChanges())
        tool_.saveChanges();
    // The log text is loaded only while its page is in front and cleared on a change to any other
    // tab, so each return to the page reads the log again.
    if (index == logsPageIndex_)
        logsPage_->reload();
    else
        logsPage_->clearView();
}

// The flag picks one of two related flows behind each pair of buttons: select or delete here, and
// below it add or modify, import or export.
void TTempestaWnd::click_select_site(bool deleteMode) { sites_->selectSite(deleteMode); }

void TTempestaWnd::click_add_site(bool modifyMode) { sites_->addSite(modifyMode); }

void TTempestaWnd::click_import_config(bool exportMode) { sites_->importConfig(exportMode); }

}  // namespace tempesta::ui
