#include "ui/dialogs/event_settings_panel.h"

#include "ui/dialogs/editor_panel_parts.h"

#include "alerts/eas_events.h"
#include "config/eas_config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace tempesta::ui {

namespace et = config::event_table;
using editor_parts::makeButton;

namespace {

// Upper bound, in minutes, of each "Manual Mode Operation" item's bucket;
// the same buckets as the events grid, so the editor opens on the text the
// grid shows for the row.
constexpr int kManualBucketUpTo[] = {0, 1, 7, 12, 17, 24, 34, 52, 65};
static_assert(std::size(kManualBucketUpTo) == std::size(EventSettingsPanel::kManualDelays));

constexpr const char* kManualItems[] = {
    "Never Auto-Send",    "Send Immediately",   "Send in 05 minutes", "Send in 10 minutes", "Send in 15 minutes",
    "Send in 20 minutes", "Send in 30 minutes", "Send in 45 minutes", "Send in 60 minutes",
};
static_assert(std::size(kManualItems) == std::size(EventSettingsPanel::kManualDelays));

constexpr int kAutoOff = 0, kAutoSendImmediately = 1;
constexpr int kMaxPriority = 15;

}  // namespace

EventSettingsPanel::EventSettingsPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("panel_event_config_bcast");
    auto* layout = new QVBoxLayout(this);

    title_ = new QLabel(this);
    title_->setObjectName("lbl_event_title");
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    layout->addWidget(title_);

    cbEnabled_ = new QCheckBox("Enable the EAS Event", this);
    cbEnabled_->setObjectName("cb_enable_bcast_event");
    layout->addWidget(cbEnabled_);

    auto* form = new QFormLayout;
    spinPriority_ = new QSpinBox(this);
    spinPriority_->setObjectName("spin_scte18_event_priority");
    spinPriority_->setRange(0, kMaxPriority);
    form->addRow("SCTE-18 Event Priority", spinPriority_);

    comboAuto_ = new QComboBox(this);
    comboAuto_->setObjectName("combo_event_auto_mode");
    comboAuto_->addItems({"Off - Do Not Send Event", "Send Event Immediately"});
    form->addRow("Automatic Mode Operation", comboAuto_);

    comboManual_ = new QComboBox(this);
    comboManual_->setObjectName("combo_event_wait_time");
    for (const char* item : kManualItems)
        comboManual_->addItem(QString::fromLatin1(item));
    form->addRow("Manual Mode Operation", comboManual_);
    layout->addLayout(form);

    customRow_ = new QWidget(this);
    auto* custom = new QHBoxLayout(customRow_);
    custom->setContentsMargins(0, 0, 0, 0);
    cbCustom_ = new QCheckBox("Custom Event Code", customRow_);
    cbCustom_->setObjectName("cb_custom_event_code");
    editCustom_ = new QLineEdit(customRow_);
    editCustom_->setObjectName("edit_custom_event_code");
    editCustom_->setMaxLength(int(et::kCodeMax));
    editCustom_->setFixedWidth(editCustom_->fontMetrics().horizontalAdvance("WWWW") + 12);
    custom->addWidget(cbCustom_);
    custom->addWidget(editCustom_);
    custom->addStretch(1);
    layout->addWidget(customRow_);
    connect(cbCustom_, &QCheckBox::toggled, this, &EventSettingsPanel::customCheckToggled);

    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnAccept_ = makeButton("click_event_accept", "ACCEPT", this);
    btnCancel_ = makeButton("click_event_cancel", "CANCEL", this);
    btnAccept_->setDefault(true);
    buttons->addWidget(btnAccept_);
    buttons->addWidget(btnCancel_);
    layout->addLayout(buttons);

    customCheckToggled(false);
}

int EventSettingsPanel::manualItemOfDelay(uint8_t minutes)
{
    for (size_t i = 0; i < std::size(kManualBucketUpTo); ++i)
        if (int(minutes) <= kManualBucketUpTo[i])
            return int(i);
    return 0;
}

bool EventSettingsPanel::hasCustomCode(int entryIndex)
{
    return std::find(std::begin(et::kCustomCodeEntries), std::end(et::kCustomCodeEntries), size_t(entryIndex)) !=
           std::end(et::kCustomCodeEntries);
}

void EventSettingsPanel::customCheckToggled(bool checked)
{
    // The code box means something only while the check box is on; turning
    // it off drops the typed code so a later ACCEPT cannot pick it up.
    if (!checked)
        editCustom_->clear();
    editCustom_->setEnabled(checked);
}

void EventSettingsPanel::show(int entryIndex, std::span<const uint8_t> e)
{
    shownIndex_ = entryIndex;
    shownBytes_.assign(e.begin(), e.end());
    shownBytes_.resize(et::kEntryBytes, 0);

    const bool customEntry = hasCustomCode(entryIndex);
    const bool customInUse = customEntry && shownBytes_[et::kCustomCode] == 1;
    QString name;
    if (entryIndex >= 0 && entryIndex < alerts::kEventCount && !customInUse) {
        const std::string_view n = alerts::kEventTable[size_t(entryIndex)].name;
        name = QString::fromLatin1(n.data(), qsizetype(n.size()));
    }
    title_->setText(name + QStringLiteral(" Event Settings"));

    const uint8_t flags = shownBytes_[et::kFlags];
    cbEnabled_->setChecked(flags & et::kEnabled);
    spinPriority_->setValue(std::min<int>(shownBytes_[et::kScte18Priority], kMaxPriority));
    comboAuto_->setCurrentIndex((flags & et::kSendAutomatically) ? kAutoSendImmediately : kAutoOff);
    shownManualItem_ = manualItemOfDelay(shownBytes_[et::kDelay]);
    comboManual_->setCurrentIndex(shownManualItem_);

    customRow_->setVisible(customEntry);
    cbCustom_->setChecked(customInUse);
    customCheckToggled(customInUse);
    if (customInUse) {
        const size_t length = std::min<size_t>(shownBytes_[et::kCode], et::kCodeMax);
        editCustom_->setText(
            QString::fromLatin1(reinterpret_cast<const char*>(&shownBytes_[et::kCode + 1]), qsizetype(length)));
    }
}

bool EventSettingsPanel::read(int entryIndex, std::span<uint8_t> e) const
{
    if (entryIndex != shownIndex_ || shownIndex_ < 0 || e.size() != et::kEntryBytes)
        return false;
    std::copy(shownBytes_.begin(), shownBytes_.end(), e.begin());

    const uint8_t mask = et::kEnabled | et::kSendAutomatically;
    uint8_t flags = e[et::kFlags] & uint8_t(~mask);
    if (cbEnabled_->isChecked())
        flags |= et::kEnabled;
    if (comboAuto_->currentIndex() == kAutoSendImmediately)
        flags |= et::kSendAutomatically;
    e[et::kFlags] = flags;

    // A delay the editor does not offer (say 3 minutes) stays as stored
    // until the operator picks another item.
    const int manual = comboManual_->currentIndex();
    if (manual != shownManualItem_ && manual >= 0 && size_t(manual) < std::size(kManualDelays))
        e[et::kDelay] = kManualDelays[manual];

    e[et::kScte18Priority] = uint8_t(spinPriority_->value());

    if (hasCustomCode(entryIndex)) {
        const QByteArray code = editCustom_->text().toLatin1();
        if (cbCustom_->isChecked() && size_t(code.size()) == et::kCodeMax) {
            e[et::kCustomCode] = 1;
            e[et::kCode] = uint8_t(et::kCodeMax);
            std::copy(code.begin(), code.end(), e.begin() + et::kCode + 1);
        } else {
            // The stored code bytes are left to the record's own rules,
            // which put the row's code back once no custom code is in use.
            e[et::kCustomCode] = 0;
        }
    }
    return true;
}

}  // namespace tempesta::ui
