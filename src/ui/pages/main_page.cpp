/*
 * Builds the tab where the operator picks a site, sets how to reach its unit and moves
 * configurations in and out. Apart from SELECT, the buttons just call the functions handed over in
 * Context; the connection fields are handled here. An edit in a field runs
 * connectionFieldChanged(), which copies the fields to the link and then, through the shared
 * binder, into the MainInfo record. The device text goes another way: selectCommDevice() asks for
 * it and setCommDevice() puts it into the record, the field and the link.
 */
#include "ui/pages/main_page.h"

#include "ui/dialogs/port_select_dialog.h"
#include "ui/dialogs/wait_dialog.h"
#include "ui/pages/window_button.h"

#include "app/core/tool.h"
#include "common/text.h"
#include "common/wait.h"
#include "config/main_config.h"
#include "link/com_port_map.h"
#include "link/device_link.h"
#include "link/operator_host.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>

namespace tempesta::ui {

namespace mi = config::main_info;
using config::Section;

namespace {

// The record holds 8-bit text, and the fields give it back as 8-bit text.
QString latin1(const std::string& t) { return QString::fromLatin1(t.data(), qsizetype(t.size())); }

}  // namespace

MainPage::MainPage(Context context, QWidget* parent) : QWidget(parent), c_(std::move(context))
{
    setObjectName("tab_main");
    auto* grid = new QGridLayout(this);
    grid->addWidget(buildSiteBox(), 0, 0, 1, 2);
    grid->addWidget(buildConnection(), 1, 0, 1, 2);
    grid->addWidget(buildFiles(), 2, 0, 1, 2);
    // The empty row below the boxes takes the spare height, so they stay together at the top.
    grid->setRowStretch(3, 1);
    // Runs last because its binder rows take the field pointers, which are null until
    // buildConnection() has run.
    bindConnection();
}

QWidget* MainPage::buildSiteBox()
{
    auto* siteBox = new QGroupBox(QStringLiteral("Selected System"), this);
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
    // Both labels start hidden; callers of labelManualMode() and labelEndecType() fill and show
    // them.
    labelEndecType_->hide();
    sl->addWidget(labelManualMode_, 0, 2);
    sl->addWidget(labelEndecType_, 0, 3);
    auto* select = MakeWindowButton("btn_select_site", "Select", siteBox);
    auto* del = MakeWindowButton("btn_delete_site", "Delete", siteBox);
    auto* add = MakeWindowButton("btn_add_site", "Add", siteBox);
    auto* modify = MakeWindowButton("btn_modify_site", "Modify", siteBox);
    sl->addWidget(select, 1, 0);
    sl->addWidget(del, 1, 1);
    sl->addWidget(add, 1, 2);
    sl->addWidget(modify, 1, 3);
    // Select and Delete share one command, as do Add and Modify. The flag tells which button was
    // pressed: true for Delete and for Modify.
    connect(select, &QPushButton::clicked, this, [this] { c_.selectSite(false); });
    connect(del, &QPushButton::clicked, this, [this] { c_.selectSite(true); });
    connect(add, &QPushButton::clicked, this, [this] { c_.addSite(false); });
    connect(modify, &QPushButton::clicked, this, [this] { c_.addSite(true); });
    return siteBox;
}

QWidget* MainPage::buildConnection()
{
    auto* conn = new QGroupBox(QStringLiteral("Connection"), this);
    auto* cl = new QGridLayout(conn);
    editCommDevice_ = new QLineEdit(conn);
    editCommDevice_->setObjectName("edit_comm_device");
    // Not for typing: a new device comes from selectCommDevice(), which also stores the port
    // number that belongs to the text.
    editCommDevice_->setReadOnly(true);
    btnSelectCommDev_ = MakeWindowButton("btn_select_comm_dev", "SELECT", conn);
    editTelNum_ = new QLineEdit(conn);
    editTelNum_->setObjectName("edit_comm_tel_num");
    editIp_ = new QLineEdit(conn);
    editIp_->setObjectName("edit_comm_ip");
    editIp_->setMaxLength(16);
    spinTcpPort_ = new QSpinBox(conn);
    spinTcpPort_->setObjectName("spin_comm_tcp_port");
    // The range is that of a 16-bit port, so the cast to quint16 in connectionFieldChanged() loses
    // nothing.
    spinTcpPort_->setRange(0, 65535);
    editPassword_ = new QLineEdit(conn);
    editPassword_->setObjectName("edit_comm_password");
    editPassword_->setEchoMode(QLineEdit::Password);
    cbRemember_ = new QCheckBox(QStringLiteral("Remember Password"), conn);
    cbRemember_->setObjectName("cb_remember_password");
    btnConnect_ = MakeWindowButton("btn_connect", "Connect", conn);
    btnDisconnect_ = MakeWindowButton("btn_disconnect", "Disconnect", conn);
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
    connect(btnSelectCommDev_, &QPushButton::clicked, this, &MainPage::selectCommDevice);
    connect(btnConnect_, &QPushButton::clicked, this, [this] { c_.connect(); });
    connect(btnDisconnect_, &QPushButton::clicked, this, [this] { c_.disconnect(); });
    // The device field is left out since setCommDevice() calls connectionFieldChanged() itself.
    // textChanged also fires when code sets the text, so filling the fields from a record updates
    // the link too.
    for (QLineEdit* e : {editTelNum_, editIp_, editPassword_})
        connect(e, &QLineEdit::textChanged, this, &MainPage::connectionFieldChanged);
    // Keeps the telephone text in lower case: "9W" typed becomes "9w". setText() raises
    // textChanged but not textEdited, so this handler does not call itself and the link still gets
    // the lowered text.
    connect(editTelNum_, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toLower())
            editTelNum_->setText(t.toLower());
    });
    connect(spinTcpPort_, &QSpinBox::valueChanged, this, &MainPage::connectionFieldChanged);
    connect(cbRemember_, &QCheckBox::toggled, this, &MainPage::connectionFieldChanged);
    return conn;
}

QWidget* MainPage::buildFiles()
{
    auto* files = new QGroupBox(QStringLiteral("Configuration Files and Clock"), this);
    auto* fl = new QHBoxLayout(files);
    auto* exp = MakeWindowButton("btn_export_config", "EXPORT\r\nConfiguration", files);
    auto* imp = MakeWindowButton("btn_import_config", "IMPORT\r\nConfiguration", files);
    fl->addWidget(exp);
    fl->addWidget(imp);
    // One command serves both directions: true exports, false imports.
    connect(exp, &QPushButton::clicked, this, [this] { c_.importConfig(true); });
    connect(imp, &QPushButton::clicked, this, [this] { c_.importConfig(false); });
    auto* setTime = MakeWindowButton("btn_program_time", "Set\r\nTime", files);
    fl->addWidget(setTime);
    connect(setTime, &QPushButton::clicked, this, [this] { c_.programTime(); });
    auto* program = MakeWindowButton("btn_program_config", "Program\r\nConfiguration", files);
    auto* retrieve = MakeWindowButton("btn_query_config", "Retrieve\r\nConfiguration", files);
    // Each insert at place 0 pushes the earlier buttons to the right, so the row reads Program,
    // Retrieve, Export, Import, Set Time.
    fl->insertWidget(0, retrieve);
    fl->insertWidget(0, program);
    connect(program, &QPushButton::clicked, this, [this] { c_.programConfig(); });
    connect(retrieve, &QPushButton::clicked, this, [this] { c_.queryConfig(); });
    return files;
}

void MainPage::bindConnection()
{
    ViewBinder& b = c_.binder;
    constexpr Section s = Section::MainInfo;
    b.text(editCommDevice_, s, mi::kDeviceText, mi::kDeviceTextMax);
    // The address is taken as typed, as the link takes it.
    b.add({editIp_, s,
           [this](std::span<const uint8_t> r, QWidget*) {
               editIp_->setText(QString::fromStdString(text::ipv4ToText(mi::ipAddress(r))));
           },
           [this](QWidget*, std::span<uint8_t> r) {
               mi::setIpAddress(r, text::ipv4FromText(editIp_->text().toStdString()));
           }});
    b.spin(spinTcpPort_, s, mi::kTcpPort, 2);
    b.text(editTelNum_, s, mi::kTelephone, mi::kTelephoneMax);
    b.check(cbRemember_, s, mi::kOptions, 2, mi::kRememberPassword);
    // A password the operator did not ask to keep never reaches the record.
    editPassword_->setMaxLength(int(mi::kPasswordMax));
    b.add({editPassword_, s,
           [this](std::span<const uint8_t> r, QWidget*) { editPassword_->setText(latin1(mi::password(r))); },
           [this](QWidget*, std::span<uint8_t> r) {
               // Latin-1 gives one byte for each character, so the cut to kPasswordMax characters
               // is also a cut to that many bytes. With the box unticked an empty string is
               // written, which replaces a password kept earlier.
               mi::setPassword(r, cbRemember_->isChecked()
                                      ? editPassword_->text().left(int(mi::kPasswordMax)).toLatin1().toStdString()
                                      : std::string());
           }});
    // The binder is shared, so the section is added to a list only if it is not there yet.
    for (auto* list : {&b.withoutStrip, &b.withoutSanitize})
        if (std::find(list->begin(), list->end(), s) == list->end())
            list->push_back(s);
}

void MainPage::connectionFieldChanged()
{
    link::DeviceLink& l = c_.link();
    // Starts from the link's present settings and replaces four of them, so the others keep their
    // values. The password is not among them; password() hands it out straight from the field.
    link::ConnectionSettings cs = l.settings();
    cs.ipText = editIp_->text();
    cs.tcpPort = quint16(spinTcpPort_->value());
    cs.telephone = editTelNum_->text();
    // The modem port has no field of its own on the page and is read from the record. A new number
    // must therefore be in the record before this runs, as selectCommDevice() sees to.
    cs.modemComPort = mi::modemComPort(c_.tool.image().record(Section::MainInfo));
    l.setSettings(cs);
    // While a site is being loaded the fields are filled one after another, and each can raise
    // this slot. Applying then would write fields still holding the old values over the new
    // record.
    if (!c_.tool.startingUp() && !c_.tool.siteSwitching())
        c_.binder.apply(Section::MainInfo);
}

QString MainPage::password() const { return editPassword_->text(); }

void MainPage::showSiteName(const QString& shown) { labelCurrSite_->setText(shown); }

void MainPage::selectAddress()
{
    editIp_->setFocus(Qt::OtherFocusReason);
    // Focus given for this reason does not select the text as the Tab key does, so it is done
    // here.
    editIp_->selectAll();
}

// Works in two steps: the wait window asks for the link type, then a serial link gets the port
// dialog. Port numbers go into the record here, while the device text is left to setCommDevice()
// at the end.
void MainPage::selectCommDevice()
{
    auto r = c_.tool.image().record(Section::MainInfo);
    // The fallback: if the port dialog is cancelled, this text is what gets set again.
    const QString previous = QString::fromStdString(mi::deviceText(r));
    TwndTempestamsg* wait = c_.wait;
    c_.pages->setEnabled(false);
    // Zero means not answered yet. It must be reset before the wait below, or the answer to an
    // earlier question would end that wait at once.
    wait->linkTypeAcceptState = 0;
    wait->showPanel(TwndTempestamsg::Panel::LinkType);
    wait->show();
    waitUntil([wait] { return wait->linkTypeAcceptState != 0; });
    wait->hide();
    wait->showPanel(TwndTempestamsg::Panel::None);
    c_.pages->setEnabled(true);

    QString device = previous;
    if (wait->ethernetChosen()) {
        device = QString::fromLatin1(link::kEthernetDeviceText);
    } else {
        // The dialog opens on the kind of link now in use, with the port number the record keeps
        // for that kind; modem and direct ports are stored separately.
        const bool wasModem = c_.link().kind() == link::LinkKind::Modem;
        const int com = wasModem ? mi::modemComPort(r) : mi::comPort(r);
        PortSelectDialog dialog(c_.ports, wasModem, com, window());
        if (dialog.exec() == QDialog::Accepted) {
            const int n = dialog.comNumber();
            // Assignments are saved only if the path for this number is a new one. When saving
            // fails the operator is warned, but the new path stays in the port map and the
            // selection goes on.
            if (dialog.devicePath() != c_.ports.path(n)) {
                c_.ports.setPath(n, dialog.devicePath());
                if (!c_.tool.workspace().saveComPorts(c_.ports))
                    c_.host.message(QStringLiteral("Select Communications Port"),
                                    QStringLiteral("The port assignment could not be saved."),
                                    link::OperatorHost::Buttons::Ok, link::OperatorHost::Icon::Warning);
            }
            if (dialog.modem()) {
                device = link::ModemDeviceText(n);
                // The record is marked only for a real change, so choosing the same port again
                // does not make the site look edited.
                if (mi::modemComPort(r) != n) {
                    mi::setModemComPort(r, uint16_t(n));
                    c_.tool.image().markChanged(Section::MainInfo);
                }
            } else {
                device = link::DirectDeviceText(n);
                if (mi::comPort(r) != n) {
                    mi::setComPort(r, uint16_t(n));
                    c_.tool.image().markChanged(Section::MainInfo);
                }
            }
        }
    }
    // Also runs after a cancel. The text then equals the one in the record, so nothing is marked
    // and the link is just given its device again.
    setCommDevice(device);
}

// The record comes first, then the field, then the link. The closing connectionFieldChanged()
// sends the other settings along, among them a modem port that selectCommDevice() has just stored.
void MainPage::setCommDevice(const QString& device)
{
    auto r = c_.tool.image().record(Section::MainInfo);
    if (device != QString::fromStdString(mi::deviceText(r))) {
        // Only the record's copy is cut to kDeviceTextMax; the field and the link get the whole
        // text.
        mi::setDeviceText(r, device.left(int(mi::kDeviceTextMax)).toLatin1().toStdString());
        c_.tool.image().markChanged(Section::MainInfo);
    }
    editCommDevice_->setText(device);
    c_.link().ApplyDeviceText(device);
    connectionFieldChanged();
}

}  // namespace tempesta::ui
