#include "ui/pages/utilities_page.h"

#include "link/device_link.h"
#include "link/operator_host.h"
#include "ui/pages/audio_test_panel.h"
#include "ui/pages/burn_firmware_panel.h"
#include "ui/pages/cap_panel.h"
#include "ui/pages/cg_test_panel.h"
#include "ui/pages/encoder_panel.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tempesta::ui {

namespace {

using link::OperatorHost;

const QString kGpiVersionCaption = QStringLiteral("Firmware Version ");
const QString kGpiStatesCaption = QStringLiteral("GPI States: ");

}  // namespace

UtilitiesPage::UtilitiesPage(Context context, QWidget* parent) : QWidget(parent), c_(std::move(context))
{
    setObjectName("tab_utilities");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* left = new QVBoxLayout;
    auto* ul = new QGridLayout;
    ul->setSpacing(4);
    auto add = [&](const char* name, const char* text, int row, int column) {
        QPushButton* b = MakeButton(name, text, this);
        b->setMinimumHeight(38);
        ul->addWidget(b, row, column);
        return b;
    };
    QPushButton* autoMode = add("btn_auto_mode", "Set Mode to\r\nAUTOMATIC", 0, 0);
    QPushButton* manualMode = add("btn_manual_mode", "Set Mode to\r\nMANUAL", 0, 1);
    QPushButton* getTime = add("btn_get_time", "Check\r\nTime", 0, 2);
    QPushButton* ean = add("btn_enable_ean_test_msg", "Enable EAN\r\nTest Message", 1, 0);
    QPushButton* burnIp = add("btnBurnIP", "Program\r\nIP Settings", 1, 1);
    QPushButton* userDefaults = add("btn_program_user_defaults", "Set User\r\nDefaults", 1, 2);
    QPushButton* abort = add("btnAbort", "Abort\r\nAlert", 2, 0);
    QPushButton* trigger = add("btn_trigger_alert", "Trigger\r\nAlert", 2, 1);
    QPushButton* preview = add("btn_preview_alert_audio", "Preview\r\nAlert Audio", 2, 2);
    QPushButton* reset = add("btnReset", "Reset\r\nHardware", 3, 0);
    QPushButton* encoder = add("btnEncoder", "Encoder", 3, 1);
    QPushButton* calibrate = add("btn_open_audio_cal", "Calibrate\r\nAudio", 3, 2);
    QPushButton* audioTest = add("btnUtilA", "Test Audio", 4, 0);
    QPushButton* cgTest = add("btnCGtests", "Test CGs", 4, 1);
    btnOpenCap_ = add("btn_open_cap_debug", "DEBUG\r\nCAP Alerts", 4, 2);
    QPushButton* about = add("btnAbout", "ABOUT", 5, 0);
    btnFlashFirmware_ = add("btn_flash_firmware", "Advanced\r\nFirmware Upgrade", 5, 1);
    btnGOflash_ = add("btnGOflash", "Upgrade\r\nFirmware", 5, 2);
    // Shown in debug mode or once the site dialog revealed it (the window decides).
    btnFlashFirmware_->hide();
    calibrate->setEnabled(false);
    calibrate->setToolTip(QStringLiteral("Audio calibration is not available in this version."));
    btnOpenCap_->hide();
    left->addLayout(ul);

    gpiGroup_ = new QGroupBox(QStringLiteral("  AES GPI Board Tests  "), this);
    gpiGroup_->setObjectName("grp_gpi_tests");
    auto* gl = new QGridLayout(gpiGroup_);
    gl->setContentsMargins(4, 2, 4, 2);
    auto* queryGpiButton = MakeButton("btn_query_gpi", "Query the\r\nGPI State", gpiGroup_);
    gpiVersion_ = new QLabel(kGpiVersionCaption, gpiGroup_);
    gpiVersion_->setObjectName("label_gpi_version");
    gpiStates_ = new QLabel(kGpiStatesCaption, gpiGroup_);
    gpiStates_->setObjectName("label_gpi_states");
    gl->addWidget(queryGpiButton, 0, 0, 2, 1);
    gl->addWidget(gpiVersion_, 0, 1);
    gl->addWidget(gpiStates_, 1, 1);
    gl->setColumnStretch(1, 1);
    gpiGroup_->hide();
    left->addWidget(gpiGroup_);
    left->addStretch(1);
    layout->addLayout(left);

    // The frame area: the panels lie over it, one at a time.
    auto* frame = new QFrame(this);
    frame->setObjectName("pnl_utilities_frame");
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    frame_ = frame;
    auto* fl = new QGridLayout(frame_);
    fl->setContentsMargins(1, 1, 1, 1);
    encoder_ = new EncoderPanel(c_.alerts, frame_);
    audioTest_ = new AudioTestPanel(c_.alerts, frame_);
    cgTest_ = new CgTestPanel(c_.alerts, frame_);
    cap_ = new CapPanel({c_.alerts, c_.selectEasSection}, frame_);
    burn_ = new BurnFirmwarePanel({c_.alerts, c_.bootLoaderGeneration, c_.ftp}, frame_);
    for (QWidget* p : std::initializer_list<QWidget*>{encoder_, audioTest_, cgTest_, cap_, burn_}) {
        fl->addWidget(p, 0, 0);
        p->hide();
    }
    layout->addWidget(frame_, 1);

    connect(autoMode, &QPushButton::clicked, this, [this] { c_.setMode(false); });
    connect(manualMode, &QPushButton::clicked, this, [this] { c_.setMode(true); });
    connect(getTime, &QPushButton::clicked, this, [this] { c_.checkTime(); });
    connect(ean, &QPushButton::clicked, this, [this] { c_.enableEanTest(); });
    connect(about, &QPushButton::clicked, this, [this] { c_.about(); });
    connect(burnIp, &QPushButton::clicked, this, [this] { c_.programIpSettings(); });
    connect(userDefaults, &QPushButton::clicked, this, [this] { c_.programUserDefaults(); });
    connect(abort, &QPushButton::clicked, this, &UtilitiesPage::abortAlert);
    connect(trigger, &QPushButton::clicked, this, &UtilitiesPage::triggerAlert);
    connect(preview, &QPushButton::clicked, this, &UtilitiesPage::previewAlertAudio);
    connect(reset, &QPushButton::clicked, this, &UtilitiesPage::resetHardware);
    connect(queryGpiButton, &QPushButton::clicked, this, &UtilitiesPage::queryGpi);
    connect(encoder, &QPushButton::clicked, this, [this] { openPanel(encoder_); });
    connect(audioTest, &QPushButton::clicked, this, [this] { openPanel(audioTest_); });
    connect(cgTest, &QPushButton::clicked, this, [this] { openPanel(cgTest_); });
    connect(btnOpenCap_, &QPushButton::clicked, this, [this] { openPanel(cap_); });
    connect(btnFlashFirmware_, &QPushButton::clicked, this, [this] { openPanel(burn_); });
    connect(btnGOflash_, &QPushButton::clicked, this, [this] {
        if (c_.upgradeFirmware)
            c_.upgradeFirmware();
    });
}

void UtilitiesPage::setDebugMode(bool on)
{
    encoder_->setDebugMode(on);
    gpiGroup_->setVisible(on);
    btnOpenCap_->setVisible(on);
    if (!on)
        cap_->hide();
}

void UtilitiesPage::fillValues(alerts::ControlValues& v) const
{
    audioTest_->fillValues(v);
    cgTest_->fillValues(v);
    v.header = encoder_->header();
}

void UtilitiesPage::refreshToggles()
{
    audioTest_->refreshToggle();
    cgTest_->refreshToggle();
}

void UtilitiesPage::configurationReloaded()
{
    if (!encoder_->isHidden())
        encoder_->loadCounties();
}

void UtilitiesPage::openPanel(QWidget* panel)
{
    if (panel != audioTest_ && audioTest_->isVisible())
        audioTest_->closePanel();
    if (panel != cgTest_ && cgTest_->isVisible())
        cgTest_->closePanel();
    for (QWidget* p : std::initializer_list<QWidget*>{encoder_, cap_, burn_})
        if (p != panel)
            p->hide();
    if (panel == encoder_)
        encoder_->open();
    else if (panel == audioTest_)
        audioTest_->open();
    else if (panel == cgTest_)
        cgTest_->open();
    else if (panel == cap_)
        cap_->open();
    else if (panel == burn_)
        burn_->open();
}

void UtilitiesPage::operationStart()
{
    if (c_.alerts.beforeOperation)
        c_.alerts.beforeOperation();
}

void UtilitiesPage::abortAlert()
{
    operationStart();
    alerts::AbortAlert(c_.alerts.link());
}

void UtilitiesPage::triggerAlert()
{
    const auto answer = c_.alerts.host.message(QStringLiteral("Trigger Alert"),
                                               QStringLiteral("Trigger the alert on the Encoder/Decoder now?"),
                                               OperatorHost::Buttons::YesNo, OperatorHost::Icon::Question);
    if (answer != OperatorHost::Answer::Yes)
        return;
    operationStart();
    alerts::TriggerAlert(c_.alerts.link());
}

void UtilitiesPage::previewAlertAudio()
{
    operationStart();
    alerts::RunOperation(c_.alerts.link(), c_.alerts.password(), alerts::ops::kPreviewAudio, c_.alerts.values());
}

void UtilitiesPage::resetHardware()
{
    operationStart();
    alerts::ResetHardware(c_.alerts.link());
}

void UtilitiesPage::queryGpi()
{
    operationStart();
    const alerts::GpiReport r = alerts::QueryGpi(c_.alerts.link());
    gpiVersion_->setText(kGpiVersionCaption + r.version);
    gpiStates_->setText(kGpiStatesCaption + r.states);
}

}  // namespace tempesta::ui
