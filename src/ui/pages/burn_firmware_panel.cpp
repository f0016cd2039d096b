#include "ui/pages/burn_firmware_panel.h"

#include "app/core/tool.h"
#include "firmware/package.h"
#include "firmware/srec.h"
#include "link/device_link.h"
#include "link/operator_host.h"
#include "ui/pages/flash_tab.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tempesta::ui {

namespace {

using firmware::FirmwareType;
using link::OperatorHost;

constexpr int kTypeCount = 5;
// The package's entries a type is looked for in.
constexpr int kPackageItem = 0;
constexpr int kOwnFileItem = 1;
const char* const kSourceTexts[] = {"Use the firmware files included with the Aurorine Configuration Software",
                                    "Select a file for the firmware"};

QString Latin1(const char* s) { return QString::fromLatin1(s); }

}  // namespace

BurnFirmwarePanel::BurnFirmwarePanel(Context context, QWidget* parent) : QWidget(parent), c_(std::move(context))
{
    setObjectName("panel_burn_firmware");
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 6);
    grid->setVerticalSpacing(6);

    auto* title = new QLabel(QStringLiteral("Advanced Firmware Upgrade"), this);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    grid->addWidget(title, 0, 0, 1, 3);

    combo_firmware_type_ = new QComboBox(this);
    combo_firmware_type_->setObjectName("combo_firmware_type");
    for (int i = 0; i < kTypeCount; ++i)
        combo_firmware_type_->addItem(Latin1(firmware::TypeInfo(FirmwareType(i)).text));
    combo_firmware_type_->setCurrentIndex(firmware::single_file::kDefaultTypeItem);
    grid->addWidget(new QLabel(QStringLiteral("Firmware Type"), this), 1, 0);
    grid->addWidget(combo_firmware_type_, 1, 1, 1, 2, Qt::AlignLeft);

    sourceBox_ = new QGroupBox(QStringLiteral("Firmware File"), this);
    sourceBox_->setObjectName("radio_firmware_file");
    auto* sl = new QVBoxLayout(sourceBox_);
    sl->setContentsMargins(6, 2, 6, 4);
    sl->setSpacing(2);
    radio_firmware_file_ = new QButtonGroup(sourceBox_);
    for (int i = 0; i < int(std::size(kSourceTexts)); ++i) {
        // The first text is longer than the panel is wide: a radio button
        // cannot wrap its text, so a wrapping label beside it carries it.
        auto* r = new QRadioButton(sourceBox_);
        r->setObjectName(QStringLiteral("radio_firmware_file%1").arg(i));
        r->setAccessibleName(Latin1(kSourceTexts[i]));
        auto* text = new QLabel(Latin1(kSourceTexts[i]), sourceBox_);
        text->setWordWrap(true);
        text->setBuddy(r);
        text->installEventFilter(this);
        sourceLabels_.push_back(text);
        radio_firmware_file_->addButton(r, i);
        auto* row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(r, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        sl->addLayout(row);
    }
    radio_firmware_file_->button(kPackageItem)->setChecked(true);
    grid->addWidget(sourceBox_, 2, 0, 1, 3);

    edit_firmware_file_ = new QLineEdit(this);
    edit_firmware_file_->setObjectName("edit_firmware_file");
    btn_select_firmware_file_ = MakeButton("btn_select_firmware_file", "Select File", this);
    grid->addWidget(edit_firmware_file_, 3, 0, 1, 2);
    grid->addWidget(btn_select_firmware_file_, 3, 2);

    label_cur_firmware_ = new QLabel(this);
    label_cur_firmware_->setObjectName("label_cur_firmware");
    label_cur_firmware_->setAlignment(Qt::AlignCenter);
    label_cur_firmware_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont lf = label_cur_firmware_->font();
    lf.setBold(true);
    label_cur_firmware_->setFont(lf);
    label_cur_firmware_->hide();
    grid->addWidget(label_cur_firmware_, 4, 0, 1, 3);
    grid->setRowStretch(5, 1);

    btn_burn_firmware_ = MakeButton("btn_burn_firmware", "Program Firmware", this);
    btn_reboot_aurin_ = MakeButton("btn_reboot_aurin", "Reboot Hardware", this);
    btn_reboot_aurin_->setToolTip(QStringLiteral("Restarts a unit that waits in its boot loader"));
    btn_close_flash_firmware_ = MakeButton("btn_close_flash_firmware", "Close Advanced Firmware Utility", this);
    for (QPushButton* b : {btn_burn_firmware_, btn_reboot_aurin_, btn_close_flash_firmware_})
        b->setMinimumHeight(30);
    auto* run = new QHBoxLayout;
    run->addWidget(btn_burn_firmware_);
    run->addWidget(btn_reboot_aurin_);
    grid->addLayout(run, 6, 0, 1, 3);
    grid->addWidget(btn_close_flash_firmware_, 7, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(radio_firmware_file_, &QButtonGroup::idClicked, this, &BurnFirmwarePanel::sourceChanged);
    connect(btn_select_firmware_file_, &QPushButton::clicked, this, &BurnFirmwarePanel::selectFile);
    connect(btn_burn_firmware_, &QPushButton::clicked, this, &BurnFirmwarePanel::programFirmware);
    connect(btn_reboot_aurin_, &QPushButton::clicked, this, &BurnFirmwarePanel::rebootHardware);
    connect(btn_close_flash_firmware_, &QPushButton::clicked, this, &QWidget::hide);
    sourceChanged(kPackageItem);
}

bool BurnFirmwarePanel::eventFilter(QObject* watched, QEvent* e)
{
    // A click on a choice's text chooses it, as on a radio button's own text.
    if (e->type() == QEvent::MouseButtonRelease)
        for (size_t i = 0; i < sourceLabels_.size(); ++i)
            if (watched == sourceLabels_[i] && sourceLabels_[i]->isEnabled()) {
                radio_firmware_file_->button(int(i))->click();
                return true;
            }
    return QWidget::eventFilter(watched, e);
}

void BurnFirmwarePanel::open()
{
    show();
    raise();
}

void BurnFirmwarePanel::sourceChanged(int item)
{
    const bool own = item == kOwnFileItem;
    if (!own)
        edit_firmware_file_->clear();
    edit_firmware_file_->setEnabled(own);
    btn_select_firmware_file_->setEnabled(own);
}

FirmwareType BurnFirmwarePanel::type() const
{
    const int i = combo_firmware_type_->currentIndex();
    return FirmwareType(i < 0 || i >= kTypeCount ? firmware::single_file::kDefaultTypeItem : i);
}

bool BurnFirmwarePanel::ownFileChosen() const { return radio_firmware_file_->checkedId() == kOwnFileItem; }

void BurnFirmwarePanel::selectFile()
{
    OperatorHost& host = c_.alerts.link().host();
    edit_firmware_file_->clear();
    // The network board only takes a binary image.
    const QString filter = type() == FirmwareType::NetworkBoard
                               ? QStringLiteral("Tempesta Firmware Files (*.bin)")
                               : QStringLiteral("Tempesta Firmware Files (*.bin *.mot)");
    const QString folder = lastFolder_.isEmpty() ? c_.alerts.tool.workspace().configDir() : lastFolder_;
    const QString chosen = host.openFileName(QStringLiteral("Firmware File"), filter, folder);
    if (chosen.isEmpty())
        return;
    lastFolder_ = QFileInfo(chosen).absolutePath();
    if (chosen.size() < firmware::single_file::kMinPathChars || !QFileInfo(chosen).isFile()) {
        host.message(QString(), Latin1(firmware::single_file::kCannotOpenSelected), OperatorHost::Buttons::Ok,
                     OperatorHost::Icon::Error);
        return;
    }
    edit_firmware_file_->setText(chosen);
}

firmware::PackageLocation BurnFirmwarePanel::locatePackage() const
{
    const app::Workspace& ws = c_.alerts.tool.workspace();
    const QString program = ws.programFile.isEmpty() ? QCoreApplication::applicationFilePath() : ws.programFile;
    return firmware::LocatePackage(ws.root, program);
}

void BurnFirmwarePanel::programFirmware()
{
    if (c_.alerts.beforeOperation)
        c_.alerts.beforeOperation();
    const app::Workspace& ws = c_.alerts.tool.workspace();
    firmware::ProgramFileRequest rq;
    rq.type = type();
    rq.package = locatePackage();
    rq.useOwnFile = ownFileChosen();
    if (rq.useOwnFile)
        rq.ownFile = edit_firmware_file_->text();
    rq.tempFolder = ws.root + QString::fromLatin1(firmware::single_file::kTempFolderName) + QLatin1Char('/');
    rq.generation = c_.bootLoaderGeneration ? c_.bootLoaderGeneration() : firmware::srec::kGenerationTagged;
    rq.ftp = c_.ftp;
    rq.account = ws.boardFtp();

    // The label goes up once the file passed its checks.
    rq.started = [this](const QString& label) {
        label_cur_firmware_->setText(label);
        label_cur_firmware_->show();
    };
    {
        PageControlBusy busy(c_.alerts.link().host());
        result_ = firmware::ProgramFirmwareFile(c_.alerts.link(), c_.alerts.tool.image(), rq);
    }
    label_cur_firmware_->hide();
}

void BurnFirmwarePanel::rebootHardware()
{
    if (c_.alerts.beforeOperation)
        c_.alerts.beforeOperation();
    PageControlBusy busy(c_.alerts.link().host());
    firmware::RebootHardware(c_.alerts.link());
}

}  // namespace tempesta::ui
