#include "ui/pages/memory_dump_group.h"

#include "app/core/tool.h"
#include "firmware/boot_buttons.h"
#include "link/device_link.h"
#include "link/operator_host.h"
#include "tools/memory_dump.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace tempesta::ui {

using link::OperatorHost;

MemoryDumpGroup::MemoryDumpGroup(Context context, QWidget* parent)
    : QGroupBox(QStringLiteral("  Memory Dump  "), parent), c_(std::move(context))
{
    setObjectName("grp_memory_dump");
    auto* l = new QGridLayout(this);
    l->setContentsMargins(6, 4, 6, 6);
    l->setVerticalSpacing(4);
    // Hexadecimal digits only: what no number is stays out of the box.
    const auto* hex = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,8}")), this);
    editMemDumpAddress_ = new QLineEdit(QString::fromLatin1(firmware::boot_buttons::kDefaultAddress), this);
    editMemDumpAddress_->setObjectName("editMemDumpAddress");
    editMemDumpAddress_->setMaxLength(8);
    editMemDumpAddress_->setValidator(hex);
    editMemDumpAddress_->setToolTip(QStringLiteral("Memory Dump Address (in Hex)"));
    editMemDumpSize_ = new QLineEdit(QString::fromLatin1(firmware::boot_buttons::kDefaultSize), this);
    editMemDumpSize_->setObjectName("editMemDumpSize");
    editMemDumpSize_->setMaxLength(6);
    editMemDumpSize_->setValidator(hex);
    editMemDumpSize_->setToolTip(QStringLiteral("Memory Dump Size (byte size in Hex)"));
    comboInterface_ = new QComboBox(this);
    comboInterface_->setObjectName("combo_mem_dump_interface");
    for (const char* item : tools::kDumpInterfaceItems)
        comboInterface_->addItem(QString::fromLatin1(item));
    comboInterface_->setCurrentIndex(0);
    comboInterface_->setToolTip(QStringLiteral("Select the type of interface for the memory dump"));
    btnMemDump_ = new QPushButton(QStringLiteral("Mem Dump"), this);
    btnMemDump_->setObjectName("btnMemDump");
    btnMemDump_->setMinimumHeight(30);
    l->addWidget(new QLabel(QStringLiteral("Address (Hex)"), this), 0, 0);
    l->addWidget(editMemDumpAddress_, 0, 1);
    l->addWidget(new QLabel(QStringLiteral("Size (Hex)"), this), 1, 0);
    l->addWidget(editMemDumpSize_, 1, 1);
    l->addWidget(comboInterface_, 2, 0, 1, 2);
    l->addWidget(btnMemDump_, 3, 0, 1, 2);
    connect(btnMemDump_, &QPushButton::clicked, this, &MemoryDumpGroup::btnMemDumpClick);
}

void MemoryDumpGroup::btnMemDumpClick()
{
    link::DeviceLink& link = c_.alerts.link();
    OperatorHost& host = link.host();
    const QString folder = lastFile_.isEmpty() ? c_.alerts.tool.workspace().root : QFileInfo(lastFile_).absolutePath();
    const QString path = host.saveFileName(QStringLiteral("Open Binary Memory Dump File"),
                                           QStringLiteral("Binary Files (*.bin)"), folder);
    if (path.isEmpty())
        return;
    lastFile_ = path;
    if (c_.alerts.beforeOperation)
        c_.alerts.beforeOperation();

    tools::DumpRequest request;
    request.interface = tools::DumpInterface(std::max(comboInterface_->currentIndex(), 0));
    request.address = tools::ParseDumpHex(editMemDumpAddress_->text());
    request.length = tools::ParseDumpHex(editMemDumpSize_->text());
    request.path = path;
    if (c_.mainAddress) {
        const auto [address, port] = c_.mainAddress();
        request.bootTcpAddress = address;
        request.bootTcpPort = port;
    }
    // The dump tells the operator itself when it stops short or leaves the
    // unit in its boot loader.
    tools::DumpMemory(link, request);
}

}  // namespace tempesta::ui
