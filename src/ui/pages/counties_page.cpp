#include "ui/pages/counties_page.h"

#include "app/core/tool.h"
#include "common/bytes.h"
#include "config/county_config.h"
#include "config/sections.h"
#include "link/operator_host.h"
#include "ui/dialogs/endec_cfg_dialog.h"
#include "ui/pages/config_models.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace tempesta::ui {

namespace ct = config::county_table;
using config::Section;

CountiesPage::CountiesPage(ConfigPageContext context, QWidget* parent) : QWidget(parent), c_(context)
{
    setObjectName("tab_county_cfg");
    auto* layout = new QVBoxLayout(this);

    auto* license = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("County of License:"), this);
    labelLicensed_ = new QLabel(this);
    labelLicensed_->setObjectName("label_licensed_county");
    QFont bold = labelLicensed_->font();
    bold.setBold(true);
    labelLicensed_->setFont(bold);
    license->addWidget(caption);
    license->addWidget(labelLicensed_, 1);
    layout->addLayout(license);

    model_ = new CountyTableModel(this);
    grid_ = makeConfigGrid("grid_fips", model_, this);
    onDeleteKey(grid_, [this] { deleteSelected(); });
    layout->addWidget(grid_, 1);

    auto* buttons = new QHBoxLayout;
    btnAdd_ = makeGridButton("add_county", "Add", this);
    btnEdit_ = makeGridButton("click_edit_county", "Edit", this);
    btnDelete_ = makeGridButton("delete_county", "Delete", this);
    btnLicense_ = makeGridButton("click_set_county_license", "County of License", this);
    for (QPushButton* b : {btnAdd_, btnEdit_, btnDelete_, btnLicense_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(btnAdd_, &QPushButton::clicked, this, &CountiesPage::addCounties);
    connect(btnEdit_, &QPushButton::clicked, this, [this] { editCounty(selectedKey(grid_)); });
    onGridOpen(
        grid_,
        [this](long long location) {
            if (location >= 0)
                editCounty(location);
            else
                addCounties();
        },
        false);
    connect(btnDelete_, &QPushButton::clicked, this, &CountiesPage::deleteSelected);
    connect(btnLicense_, &QPushButton::clicked, this, &CountiesPage::setCountyOfLicense);

    refresh();
}

namespace {

// Entry 0 is the county of license; a table whose entry 0 is free has its
// first entry in use taken, which is what the unit would take. -1 for none.
long long countyOfLicense(std::span<const uint8_t> table)
{
    if (table.size() < ct::kLength)
        return -1;
    for (size_t i = 0; i < ct::kEntryCount; ++i)
        if (ct::inUse(table, i))
            return ct::locationNumber(table, i);
    return -1;
}

}  // namespace

void CountiesPage::refresh()
{
    const auto table = std::as_const(c_.tool.image()).record(Section::CountyTable);
    model_->reload(table);
    const long long licensed = countyOfLicense(table);
    labelLicensed_->setText(licensed < 0 ? QString() : grid_text::locationNameText(uint32_t(licensed)));
}

void CountiesPage::addCounties()
{
    if (editing_ || std::as_const(c_.tool.image()).record(Section::CountyTable).size() < ct::kLength)
        return;
    std::vector<uint32_t> configured;
    {
        const auto table = std::as_const(c_.tool.image()).record(Section::CountyTable);
        for (size_t i = 0; i < ct::kEntryCount; ++i)
            if (ct::inUse(table, i))
                configured.push_back(ct::locationNumber(table, i));
    }
    editing_ = true;
    Twnd_endec_cfg_gui* dialog = EndecDialogFor(c_, this);
    dialog->ShowAddCounties(configured);
    const EditorAnswer result = dialog->waitForAnswer();
    const std::vector<uint32_t> added = dialog->AddedCounties();
    dialog->hide();
    editing_ = false;
    if (result != EditorAnswer::Accept)
        return;
    // Looked up again: the wait ran the event loop.
    auto table = c_.tool.image().record(Section::CountyTable);
    long long last = -1;
    for (uint32_t location : added)
        if (ct::put(table, location, ct::kAllParts) >= 0)
            last = location;
    recordChanged(last);
}

void CountiesPage::editCounty(long long location)
{
    if (editing_ || location < 0 || !ct::validLocation(uint32_t(location)))
        return;
    int index = ct::find(std::as_const(c_.tool.image()).record(Section::CountyTable), uint32_t(location));
    if (index < 0)
        return;
    editing_ = true;
    Twnd_endec_cfg_gui* dialog = EndecDialogFor(c_, this);
    dialog->ShowSubdivisions(ct::parts(std::as_const(c_.tool.image()).record(Section::CountyTable), size_t(index)),
                             grid_text::locationNameText(uint32_t(location)));
    const EditorAnswer result = dialog->waitForAnswer();
    const uint16_t parts = dialog->ReadSubdivisions() & ct::kAllParts;
    dialog->hide();
    editing_ = false;
    if (result != EditorAnswer::Accept)
        return;
    auto table = c_.tool.image().record(Section::CountyTable);
    index = ct::find(table, uint32_t(location));
    if (index < 0 || ct::parts(table, size_t(index)) == parts)
        return;
    bytes::setLe16(ct::entry(table, size_t(index)), ct::kParts, parts);
    recordChanged(location);
}

void CountiesPage::deleteSelected()
{
    const long long location = selectedKey(grid_);
    if (location < 0 || !ct::validLocation(uint32_t(location)))
        return;
    const bool wasLicensed = countyOfLicense(std::as_const(c_.tool.image()).record(Section::CountyTable)) == location;
    if (!ct::remove(c_.tool.image().record(Section::CountyTable), uint32_t(location)))
        return;
    long long next = -1;
    if (wasLicensed) {
        // Removing leaves entry 0 free, and programming refuses a table whose
        // entry 0 is free: the county the page already shows as the county of
        // license takes the place for real.
        auto table = c_.tool.image().record(Section::CountyTable);
        next = countyOfLicense(table);
        if (next >= 0)
            ct::setCountyOfLicense(table, size_t(ct::find(table, uint32_t(next))));
    }
    recordChanged(-1);
    if (!wasLicensed)
        return;
    // The county of license changed without being chosen: the operator
    // learns which county the unit is now licensed for, or that none is.
    const QString text = next < 0
                             ? QStringLiteral(
                                   "The County of License was deleted and no county is left.\n\n"
                                   "There is no County of License now; programming the Encoder/Decoder\n"
                                   "will be refused until a county is added as the County of License.")
                             : QStringLiteral("The County of License was deleted.\n\n%1 is now the County of License.")
                                   .arg(grid_text::locationNameText(uint32_t(next)));
    c_.host.message(QStringLiteral("County of License"), text, link::OperatorHost::Buttons::Ok,
                    next < 0 ? link::OperatorHost::Icon::Warning : link::OperatorHost::Icon::Information);
}

void CountiesPage::setCountyOfLicense()
{
    const long long location = selectedKey(grid_);
    if (location < 0 || !ct::validLocation(uint32_t(location)))
        return;
    auto table = c_.tool.image().record(Section::CountyTable);
    const int index = ct::find(table, uint32_t(location));
    // Already the county of license (index 0), or gone: nothing to do.
    if (index <= 0 || !ct::setCountyOfLicense(table, size_t(index)))
        return;
    recordChanged(location);
}

void CountiesPage::recordChanged(long long keepSelected)
{
    config::ConfigImage& image = c_.tool.image();
    image.markChanged(Section::CountyTable);
    refresh();
    if (keepSelected >= 0)
        selectKey(grid_, keepSelected);
    if (changed)
        changed();
}

}  // namespace tempesta::ui
