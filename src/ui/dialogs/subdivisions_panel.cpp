/*
 * Turns a bit mask of county parts into a checkable list and back. The constructor adds one row
 * per name in alerts::kSubdivisionNames, and row n stands for bit n in both directions, so the
 * order of that table fixes the meaning of the mask. A caller fills the boxes first and reads the
 * mask afterwards; the check states are the only copy kept in between.
 */
#include "ui/dialogs/subdivisions_panel.h"

#include "alerts/eas_fips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tempesta::ui {

SubdivisionsPanel::SubdivisionsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("panel_county_config");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("County Subdivisions", this));
    labelCounty_ = new QLabel(this);
    labelCounty_->setObjectName("label_subdiv_county");
    QFont bold = labelCounty_->font();
    bold.setBold(true);
    labelCounty_->setFont(bold);
    layout->addWidget(labelCounty_);
    list_ = new QListWidget(this);
    list_->setObjectName("cblist_subdiv");
    for (const std::string_view name : alerts::kSubdivisionNames) {
        auto* item = new QListWidgetItem(QString::fromLatin1(name.data(), qsizetype(name.size())), list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(list_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnAccept_ = new QPushButton("ACCEPT", this);
    btnAccept_->setObjectName("btn_subdiv_accept");
    btnCancel_ = new QPushButton("CANCEL", this);
    btnCancel_->setObjectName("btn_subdiv_cancel");
    for (QPushButton* b : {btnAccept_, btnCancel_}) {
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
}

// Sets every box either way, so nothing remains of the entry shown before. Parts 0x0005 checks
// rows 0 and 2.
void SubdivisionsPanel::show(uint16_t parts, const QString& county)
{
    labelCounty_->setText(county);
    for (int i = 0; i < list_->count(); ++i)
        list_->item(i)->setCheckState((parts >> i) & 1 ? Qt::Checked : Qt::Unchecked);
}

// Rows 0 and 8 checked give 0x0001 | 0x0100 = 0x0101; no box checked gives 0.
uint16_t SubdivisionsPanel::parts() const
{
    uint16_t mask = 0;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked)
            mask |= uint16_t(1u << i);
    return mask;
}

}  // namespace tempesta::ui
