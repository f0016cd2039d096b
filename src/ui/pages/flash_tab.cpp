#include "ui/pages/flash_tab.h"

#include "ui/pages/memory_dump_group.h"
#include "ui/pages/rom_tools_group.h"

#include "app/core/workspace.h"

#include "common/text.h"

#include "firmware/network_board.h"

#include "app/core/tool.h"
#include "firmware/srec.h"
#include "link/device_link.h"
#include "link/operator_host.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tempesta::ui {

namespace {

using firmware::BootButton;
using link::OperatorHost;

constexpr int kDefaultGenerationItem = firmware::srec::kGenerationTagged;
const char* const kGenerationTexts[] = {"E01.02 or Earlier", "V01.00 - V01.03", "V02.00 or Later"};

struct BootButtonPlace {
    BootButton button;
    const char* objectName;
    int row, column;
};
// Two rows: the harmless queries above, the ones that change the flash below.
constexpr BootButtonPlace kBootButtonPlaces[] = {
    {BootButton::Ping, "btnPingBtLdr", 0, 0},   {BootButton::Version, "btnBtLdrVer", 0, 1},
    {BootButton::Reset, "btnResetBtLdr", 0, 2}, {BootButton::Dump, "btnBtLdrDump", 1, 0},
    {BootButton::Erase, "btnBtLdrErase", 1, 1}, {BootButton::Program, "btnBtLdrProgram", 1, 2},
};

const QString kSRecordFilter = QStringLiteral("S-Records (*.mot)");

QString Latin1(const char* s) { return QString::fromLatin1(s); }

}  // namespace

FlashTab::FlashTab(Context context, QWidget* parent) : QWidget(parent), c_(std::move(context))
{
    setObjectName("tab_debug_flash");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(8);

    // --- boot loader buttons --------------------------------------------------
    auto* boot = new QGroupBox(QStringLiteral("Boot Loader"), this);
    boot->setObjectName("grp_boot_loader_buttons");
    auto* bl = new QGridLayout(boot);
    bl->setContentsMargins(6, 4, 6, 6);
    bl->setVerticalSpacing(4);
    for (const BootButtonPlace& p : kBootButtonPlaces) {
        auto* b = new QPushButton(firmware::BootButtonCaption(p.button), boot);
        b->setObjectName(Latin1(p.objectName));
        b->setMinimumHeight(30);
        bl->addWidget(b, p.row, p.column);
        bootButtons_[size_t(p.button)] = b;
        connect(b, &QPushButton::clicked, this, [this, which = p.button] { runBootButton(which); });
    }
    bootButtons_[size_t(BootButton::Program)]->setToolTip(
        QStringLiteral("Writes the terminal's transmit text at the address"));
    button5_ = new QPushButton(QStringLiteral("Send File to Network Board"), boot);
    button5_->setObjectName("Button5");
    button5_->setMinimumHeight(30);
    button5_->setToolTip(QStringLiteral("Uploads one file, unchanged, to the network board's FTP server"));
    bl->addWidget(button5_, 2, 0, 1, 3);
    connect(button5_, &QPushButton::clicked, this, &FlashTab::sendFileToBoard);
    // The dump's address and size boxes are the boot loader buttons' range too.
    dumpGroup_ = new MemoryDumpGroup({c_.alerts, c_.mainAddress}, this);
    editMemDumpAddress_ = dumpGroup_->addressEdit();
    editMemDumpSize_ = dumpGroup_->sizeEdit();
    auto* left = new QVBoxLayout;
    left->addWidget(boot);
    left->addWidget(dumpGroup_);
    left->addStretch(1);
    layout->addLayout(left, 1);

    // --- the FLASH tool -----------------------------------------------------------
    auto* tool = new QGroupBox(QStringLiteral("System FLASH"), this);
    tool->setObjectName("grp_flash_tool");
    auto* tl = new QVBoxLayout(tool);
    tl->setContentsMargins(6, 4, 6, 6);

    pnlFlashUtil_ = new QWidget(tool);
    pnlFlashUtil_->setObjectName("pnlFlashUtil");
    auto* ul = new QVBoxLayout(pnlFlashUtil_);
    ul->setContentsMargins(0, 0, 0, 0);
    generationBox_ = new QGroupBox(QStringLiteral("Boot Loader Version"), pnlFlashUtil_);
    generationBox_->setObjectName("radBLver");
    auto* gl = new QVBoxLayout(generationBox_);
    gl->setContentsMargins(6, 2, 6, 4);
    gl->setSpacing(2);
    radBLver_ = new QButtonGroup(generationBox_);
    for (int i = 0; i < int(std::size(kGenerationTexts)); ++i) {
        auto* r = new QRadioButton(Latin1(kGenerationTexts[i]), generationBox_);
        r->setObjectName(QStringLiteral("radBLver%1").arg(i));
        radBLver_->addButton(r, i);
        gl->addWidget(r);
    }
    radBLver_->button(kDefaultGenerationItem)->setChecked(true);
    ul->addWidget(generationBox_);
    cbFDSP_ = new QCheckBox(QStringLiteral("Program DSP"), pnlFlashUtil_);
    cbFDSP_->setObjectName("cbFDSP");
    cbFDSP_->setToolTip(QStringLiteral("Merge a DSP code file and a DSP data file into one package"));
    cbFSram_ = new QCheckBox(QStringLiteral("Program SRAM"), pnlFlashUtil_);
    cbFSram_->setObjectName("cbFSram");
    cbFSram_->setToolTip(QStringLiteral("Load the records into the unit's SRAM; nothing is erased"));
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(cbFDSP_);
    boxes->addWidget(cbFSram_);
    boxes->addStretch(1);
    ul->addLayout(boxes);
    btnSRec_ = MakeButton("btnSRec", "Select MOT File", pnlFlashUtil_);
    btnSRec_->setMinimumHeight(30);
    ul->addWidget(btnSRec_);
    ul->addStretch(1);
    tl->addWidget(pnlFlashUtil_);

    pnlFlashNFO_ = new QWidget(tool);
    pnlFlashNFO_->setObjectName("pnlFlashNFO");
    auto* nl = new QVBoxLayout(pnlFlashNFO_);
    nl->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(CaptionText("Program Tempesta\r\nSystem FLASH"), pnlFlashNFO_);
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    title->setFont(f);
    nl->addWidget(title);
    lblFlashFile_ = new QLabel(pnlFlashNFO_);
    lblFlashFile_->setObjectName("lblFlashFile");
    lblFlashFile_->setAlignment(Qt::AlignCenter);
    lblFlashFile_->setWordWrap(true);
    nl->addWidget(lblFlashFile_);
    btnFlash_ = MakeButton("btnFlash", "Program FLASH", pnlFlashNFO_);
    btnFlashX_ = MakeButton("btnFlashX", "CANCEL", pnlFlashNFO_);
    for (QPushButton* b : {btnFlash_, btnFlashX_}) {
        b->setMinimumHeight(30);
        nl->addWidget(b);
    }
    nl->addStretch(1);
    pnlFlashNFO_->hide();
    tl->addWidget(pnlFlashNFO_);
    auto* right = new QVBoxLayout;
    right->addWidget(tool);
    if (c_.wait) {
        romGroup_ = new RomToolsGroup({c_.alerts.tool, c_.alerts.host, *c_.wait, c_.setWindowEnabled}, this);
        right->addWidget(romGroup_);
    }
    right->addStretch(1);
    layout->addLayout(right, 1);

    connect(cbFDSP_, &QCheckBox::toggled, this, &FlashTab::dspToggled);
    connect(btnSRec_, &QPushButton::clicked, this, &FlashTab::selectFile);
    connect(btnFlash_, &QPushButton::clicked, this, &FlashTab::programFlash);
    connect(btnFlashX_, &QPushButton::clicked, this, &FlashTab::cancelFlash);
}

int FlashTab::generation() const
{
    const int id = radBLver_->checkedId();
    return id < 0 ? kDefaultGenerationItem : id;
}

QString FlashTab::programFolder() const { return c_.alerts.tool.workspace().root; }

void FlashTab::dspToggled(bool on)
{
    // A DSP package always goes to flash.
    if (on)
        cbFSram_->setChecked(false);
}

void FlashTab::showInfoPanel(bool on)
{
    pnlFlashUtil_->setVisible(!on);
    pnlFlashNFO_->setVisible(on);
}

void FlashTab::runBootButton(BootButton b)
{
    if (c_.alerts.beforeOperation)
        c_.alerts.beforeOperation();
    PageControlBusy busy(windowHost());
    const QByteArray data = c_.terminalText ? c_.terminalText().toLatin1() : QByteArray();
    firmware::RunBootButton(deviceLink(), b, editMemDumpAddress_->text(), editMemDumpSize_->text(), data);
}

QString FlashTab::chooseFile(const QString& title)
{
    const QString path =
        windowHost().openFileName(title, kSRecordFilter, lastFolder_.isEmpty() ? programFolder() : lastFolder_);
    if (!path.isEmpty())
        lastFolder_ = QFileInfo(path).absolutePath();
    return path;
}

void FlashTab::sendFileToBoard()
{
    if (c_.alerts.beforeOperation)
        c_.alerts.beforeOperation();
    const app::Workspace& ws = c_.alerts.tool.workspace();
    const QString path =
        windowHost().openFileName(QStringLiteral("Firmware File"), QStringLiteral("Tempesta Firmware Files (*.bin)"),
                                  lastSendFolder_.isEmpty() ? ws.configDir() : lastSendFolder_);
    if (path.isEmpty() || !QFileInfo::exists(path) || !c_.ftp)
        return;
    lastSendFolder_ = QFileInfo(path).absolutePath();
    PageControlBusy busy(windowHost());
    link::DeviceLink& dev = deviceLink();
    firmware::SendFileToBoard(*c_.ftp, ws.boardFtp(), windowHost(),
                              text::ipv4FromText(dev.settings().ipText.trimmed().toStdString()), path);
    if (dev.kind() == link::LinkKind::Tcp)
        dev.click_disconnect();
}

void FlashTab::selectFile()
{
    PageControlBusy busy(windowHost());
    file_ = {};
    const bool dsp = cbFDSP_->isChecked();
    if (dsp)
        cbFSram_->setChecked(false);
    QString path, dataPath;
    if (dsp) {
        path = chooseFile(QStringLiteral("Open DSP Code File"));
        if (path.isEmpty())
            return;
        dataPath = chooseFile(QStringLiteral("Open DSP Data File"));
        if (dataPath.isEmpty())
            return;
    } else {
        path = chooseFile(QStringLiteral("Open FLASH File"));
        if (path.isEmpty())
            return;
    }
    file_ = firmware::LoadFlashToolFile(windowHost(), path, dataPath, dsp, cbFSram_->isChecked(), generation(),
                                        programFolder());
    if (!file_.records.valid)
        return;
    const QString name = QFileInfo(file_.fileName.isEmpty() ? path : file_.fileName).fileName();
    const int sectors = file_.records.markedSectors;
    lblFlashFile_->setText(QStringLiteral("%1\n%2 records, %3 %4 to erase%5")
                               .arg(name)
                               .arg(file_.records.lines.size())
                               .arg(sectors)
                               .arg(sectors == 1 ? QStringLiteral("sector") : QStringLiteral("sectors"))
                               .arg(file_.sram ? QStringLiteral(" (SRAM)") : QString()));
    showInfoPanel(true);
}

void FlashTab::programFlash()
{
    if (!file_.records.valid)
        return;
    if (c_.alerts.beforeOperation)
        c_.alerts.beforeOperation();
    link::DeviceLink& link = deviceLink();
    // Only the serial boot loader takes S-records: on any other link the
    // loaded file stays offered for when the link is changed.
    const bool serial = link.kind() == link::LinkKind::Serial;
    if (serial)
        showInfoPanel(false);
    {
        PageControlBusy busy(windowHost());
        if (serial && c_.setWindowEnabled)
            c_.setWindowEnabled(false);
        result_ = firmware::ProgramFlashTool(link, file_, generation(), programFolder());
        if (serial && c_.setWindowEnabled)
            c_.setWindowEnabled(true);
    }
}

void FlashTab::cancelFlash()
{
    showInfoPanel(false);
    file_ = {};
    lblFlashFile_->clear();
}

}  // namespace tempesta::ui
