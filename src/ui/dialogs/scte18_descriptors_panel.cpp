/*
 * Edits the private descriptor slots of one SCTE-18 entry in a working copy. The owner calls
 * load(), then openNew() or openSlot(), waits for finished() and calls store() to take the result.
 * Exception channels are written into the slot as soon as their buttons are pressed, while the
 * other boxes reach it only on OK. Both channel kinds share the slot's bytes, so the slot's kind
 * is checked before its bytes are listed as channels. The type number is at once the combo box
 * index and the page index of the stack.
 */
#include "ui/dialogs/scte18_descriptors_panel.h"

#include "ui/dialogs/editor_panel_parts.h"

#include "common/bytes.h"
#include "common/text.h"
#include "config/scte18_config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tempesta::ui {

namespace sc = config::scte18;
using editor_parts::makeSpin;

namespace {

// Channel entries are runs of u16 values: (RF channel, program number) for
// in-band, (network, transport stream, service) for NDS. The fixed part of a
// slot's length is everything between the slot head and the channel list.
constexpr size_t kInBandStride = 2 * sizeof(uint16_t);
// Three u16 values make 6 bytes, so NDS channel 2 starts 12 bytes into the channel list.
constexpr size_t kNdsStride = 3 * sizeof(uint16_t);
// Add the stride times the channel count to this to get the slot length that acceptClicked()
// stores.
constexpr size_t kInBandFixedLength = sc::kInBandChannels - sc::kSlotData;
constexpr size_t kNdsFixedLength = sc::kNdsChannels - sc::kSlotData;
// The least length at which an existing custom slot is still listed. acceptClicked() tests new
// input against a different limit, sc::kMinReadBackCustomBytes.
constexpr size_t kCustomMinLength = 2;
// Two hexadecimal digits for each byte a custom descriptor may carry.
constexpr int kCustomTextMax = int(2 * sc::kMaxCustomBytes);

// The largest value a u16 field of the slot can hold, so the casts to uint16_t on OK lose nothing.
constexpr int kMaxValue = 0xFFFF;
constexpr int kMaxRfChannel = 255;
constexpr int kVecimaMinPid = 16, kVecimaMaxPid = 8190;
constexpr int kVecimaMinUdpPort = 256;
constexpr int kVecimaMinGige = 1, kVecimaMaxGige = 2;

// The order is fixed: an item's index is used as the descriptor type and as the page number in
// groups_, so a new entry needs a page at the same position.
const char* const kTypeItems[] = {
    "None, do not include (or remove existing) descriptor", "Custom, user enter's the raw descriptor data",
    "In-Band, In-band Details and/or Exception Channels",   "NDS, NDS Details and/or Exception Channels",
    "VCOM, Vecima Audio and Force-tune descriptors",
};

const char kMaxDescriptorsText[] = "Cannot add SCTE-18 descriptor\nMaximum number of Descriptors has been reached";
const char kVecimaAloneText[] =
    "Cannot add SCTE-18 descriptor\nIf using a Vecima descriptor, no other descriptors are allowed";
const char kVecimaTypeText[] =
    "Cannot select a Vecima descriptor\n\nIf using a Vecima descriptor, no other descriptors are allowed\n"
    "You must remove all other descriptors before selcting Vecima";
const char kCustomErrorText[] =
    "The custom private descriptor contains errors\n\nInvalid characters have been replaced with \"*\"";
const char kCustomShortText[] =
    "The custom private descriptor is too short\n\n"
    "A custom descriptor must be at least 3 bytes (6 hexadecimal digits).\n"
    "The Encoder/Decoder hands back only descriptors of 3 bytes or more,\n"
    "a shorter one would be lost on the next retrieve.";
const char kMaxExceptionsText[] = "Cannot add any more Exceptions\nMaximum number of Exceptions has been reached";
const char kUpdateErrorText[] = "Error encountered while updating the Exception";

bool isHexDigit(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

// The list name of a slot's descriptor; empty when the slot holds none.
QString kindName(std::span<const uint8_t> s)
{
    // The kind alone does not make a descriptor. A slot whose type was just chosen has its kind
    // set but length 0 after typeChanged() clears it, and a length below the fixed part of its
    // kind gives no name, which descriptorItems() takes as the end of the list.
    const size_t length = bytes::le16(s, sc::kSlotLength);
    switch (bytes::le16(s, sc::kSlotKind)) {
    case sc::kCustom:
        return length >= kCustomMinLength ? QStringLiteral("Custom") : QString();
    case sc::kInBandDescriptor:
        return length >= kInBandFixedLength ? QStringLiteral("In-Band") : QString();
    case sc::kNds:
        return length >= kNdsFixedLength ? QStringLiteral("NDS") : QString();
    case sc::kVecima:
        return length >= sc::kVecimaLength ? QStringLiteral("Vecima") : QString();
    default:
        return {};
    }
}

// The stored count is capped at what the slot has room for, so loops over the channels stay inside
// the slot even when the loaded count is too large. The in-band count is one byte, the NDS count a
// u16.
size_t inBandCount(std::span<const uint8_t> s) { return std::min<size_t>(s[sc::kInBandCount], sc::kMaxInBandChannels); }
size_t ndsCount(std::span<const uint8_t> s)
{
    return std::min<size_t>(bytes::le16(s, sc::kNdsCount), sc::kMaxNdsChannels);
}

QPushButton* makeButton(const char* objectName, const char* caption, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(objectName));
    return b;
}

QString addressText(uint32_t address)
{
    // Address 0 means none is given and is shown as an empty box instead of 0.0.0.0.
    return address == 0 ? QString() : QString::fromStdString(text::ipv4ToText(address));
}

uint32_t addressOf(const QLineEdit* edit) { return text::ipv4FromText(edit->text().trimmed().toStdString()); }

}  // namespace

Scte18DescriptorsPanel::Scte18DescriptorsPanel(QWidget* parent) : QWidget(parent), work_(sc::kEntryBytes, 0)
{
    setObjectName("panel_scte18_descriptors");
    auto* layout = new QVBoxLayout(this);

    auto* title = new QLabel("SCTE-18 Private Descriptors", this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    // Filled before the signals are connected below. Adding the first item changes the current
    // index from -1 to 0, and typeChanged() must not run before the pages and lists exist.
    comboType_ = new QComboBox(this);
    comboType_->setObjectName("combo_scte18_descriptor_type");
    for (const char* item : kTypeItems)
        comboType_->addItem(QString::fromLatin1(item));
    layout->addWidget(comboType_);

    // Pages are added in the order of kTypeItems: none, custom, in-band, NDS, Vecima. The type
    // index selects the page directly, so the blank page for "none" has to stay first.
    groups_ = new QStackedWidget(this);
    groups_->setObjectName("stack_scte18_descriptor_groups");
    layout->addWidget(groups_, 1);

    // None
    groups_->addWidget(new QWidget(groups_));

    // Custom
    auto* custom = new QWidget(groups_);
    custom->setObjectName("group_scte18_custom");
    auto* customLayout = new QVBoxLayout(custom);
    customLayout->addWidget(
        new QLabel("Enter the raw binary data to be included in the SCTE-18 descriptor(s).", custom));
    customLayout->addWidget(new QLabel("Each byte is two hexadecimal digits, e.g. 0 = 00, 10 = 0A, 255 = FF", custom));
    editCustom_ = new QLineEdit(custom);
    editCustom_->setObjectName("edit_scte18_custom");
    // Together with halving the digit count on OK, this limit keeps a custom descriptor within
    // sc::kMaxCustomBytes, so acceptClicked() needs no upper check of its own.
    editCustom_->setMaxLength(kCustomTextMax);
    customLayout->addWidget(editCustom_);
    customLayout->addStretch(1);
    groups_->addWidget(custom);

    // In-Band
    auto* inBand = new QWidget(groups_);
    inBand->setObjectName("group_scte18_inband");
    auto* inBandLayout = new QGridLayout(inBand);
    cbInBandDetails_ = new QCheckBox("Use In-Band Details Channel Descriptor", inBand);
    cbInBandDetails_->setObjectName("cb_inband_details");
    // The box stops at 255 although the slot keeps the channel as a u16. A larger stored value is
    // shown as 255.
    spinInBandRf_ = makeSpin("spin_inband_rf_channel", 0, kMaxRfChannel, inBand);
    spinInBandProgram_ = makeSpin("spin_inband_program", 0, kMaxValue, inBand);
    inBandLayout->addWidget(cbInBandDetails_, 0, 0, 1, 4);
    inBandLayout->addWidget(new QLabel("RF Channel", inBand), 1, 0);
    inBandLayout->addWidget(spinInBandRf_, 1, 1);
    inBandLayout->addWidget(new QLabel("Program Number", inBand), 1, 2);
    inBandLayout->addWidget(spinInBandProgram_, 1, 3);
    listInBand_ = new QListWidget(inBand);
    listInBand_->setObjectName("list_inband_exceptions");
    inBandLayout->addWidget(listInBand_, 2, 0, 1, 4);
    // These two boxes serve both directions: selecting a row copies its channel into them, and Add
    // and Update take their values from them.
    spinInBandExRf_ = makeSpin("spin_inband_exception_rf", 0, kMaxRfChannel, inBand);
    spinInBandExProgram_ = makeSpin("spin_inband_exception_program", 0, kMaxValue, inBand);
    inBandLayout->addWidget(new QLabel("RF Channel", inBand), 3, 0);
    inBandLayout->addWidget(spinInBandExRf_, 3, 1);
    inBandLayout->addWidget(new QLabel("Program Number", inBand), 3, 2);
    inBandLayout->addWidget(spinInBandExProgram_, 3, 3);
    auto* inBandButtons = new QHBoxLayout;
    btnInBandAdd_ = makeButton("btn_add_inband_exception", "Add", inBand);
    btnInBandUpdate_ = makeButton("btn_update_inband_exception", "Update", inBand);
    btnInBandDelete_ = makeButton("btn_delete_inband_exception", "Delete", inBand);
    inBandButtons->addWidget(btnInBandAdd_);
    inBandButtons->addWidget(btnInBandUpdate_);
    inBandButtons->addWidget(btnInBandDelete_);
    inBandButtons->addStretch(1);
    inBandLayout->addLayout(inBandButtons, 4, 0, 1, 4);
    groups_->addWidget(inBand);

    // NDS
    auto* nds = new QWidget(groups_);
    nds->setObjectName("group_scte18_nds");
    auto* ndsLayout = new QGridLayout(nds);
    // The labels follow the stored order of the ids, so box i belongs to the u16 at offset 2 * i
    // of its group.
    const char* const idLabels[] = {"Original Network ID", "Transport Stream ID", "Service ID"};
    // Creates the three id boxes of one group and puts their pointers into the member array passed
    // in. The boxes are children of the group box, so Qt deletes them with it.
    auto idGroup = [&](const char* caption, QSpinBox** spins, const char* prefix) {
        auto* box = new QGroupBox(QString::fromLatin1(caption), nds);
        auto* form = new QFormLayout(box);
        for (int i = 0; i < 3; ++i) {
            spins[i] = makeSpin("", 0, kMaxValue, box);
            // The name is the prefix and the index, for example "spin_nds_audio_0", which is why
            // makeSpin() gets an empty name first.
            spins[i]->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(i));
            form->addRow(QString::fromLatin1(idLabels[i]), spins[i]);
        }
        return box;
    };
    ndsLayout->addWidget(idGroup("Audio", spinNdsAudio_, "spin_nds_audio"), 0, 0);
    ndsLayout->addWidget(idGroup("Details Channel", spinNdsDetails_, "spin_nds_details"), 0, 1);
    listNds_ = new QListWidget(nds);
    listNds_->setObjectName("list_nds_exceptions");
    ndsLayout->addWidget(listNds_, 1, 0, 1, 2);
    auto* ndsBoxes = new QHBoxLayout;
    const char* const exLabels[] = {"Network", "Transport Stream", "Service ID"};
    for (int i = 0; i < 3; ++i) {
        spinNdsEx_[i] = makeSpin("", 0, kMaxValue, nds);
        spinNdsEx_[i]->setObjectName(QStringLiteral("spin_nds_exception_%1").arg(i));
        ndsBoxes->addWidget(new QLabel(QString::fromLatin1(exLabels[i]), nds));
        ndsBoxes->addWidget(spinNdsEx_[i]);
    }
    ndsLayout->addLayout(ndsBoxes, 2, 0, 1, 2);
    auto* ndsButtons = new QHBoxLayout;
    btnNdsAdd_ = makeButton("btn_add_nds_exception", "Add", nds);
    btnNdsUpdate_ = makeButton("btn_update_nds_exception", "Update", nds);
    btnNdsDelete_ = makeButton("btn_delete_nds_exception", "Delete", nds);
    ndsButtons->addWidget(btnNdsAdd_);
    ndsButtons->addWidget(btnNdsUpdate_);
    ndsButtons->addWidget(btnNdsDelete_);
    ndsButtons->addStretch(1);
    ndsLayout->addLayout(ndsButtons, 3, 0, 1, 2);
    groups_->addWidget(nds);

    // Vecima
    vecimaBox_ = new QGroupBox("  Vecima Private Descriptor  ", groups_);
    vecimaBox_->setObjectName("group_scte18_vecima");
    auto* vecimaForm = new QFormLayout(vecimaBox_);
    editVecimaGroup_ = new QLineEdit(vecimaBox_);
    editVecimaGroup_->setObjectName("edit_vecima_group_address");
    // Fifteen characters is the longest dotted address, 255.255.255.255.
    editVecimaGroup_->setMaxLength(15);
    editVecimaSource_ = new QLineEdit(vecimaBox_);
    editVecimaSource_->setObjectName("edit_vecima_source_address");
    editVecimaSource_->setMaxLength(15);
    // These four ranges leave out 0, so a blank form starts at each box's minimum and OK cannot
    // store 0 in these fields.
    spinVecimaPid_ = makeSpin("spin_vecima_pid", kVecimaMinPid, kVecimaMaxPid, vecimaBox_);
    spinVecimaUdp_ = makeSpin("spin_vecima_udp_port", kVecimaMinUdpPort, kMaxValue, vecimaBox_);
    spinVecimaGige_ = makeSpin("spin_vecima_gige_port", kVecimaMinGige, kVecimaMaxGige, vecimaBox_);
    spinVecimaProgram_ = makeSpin("spin_vecima_program", 1, kMaxValue, vecimaBox_);
    vecimaForm->addRow("IGMPv2 Group Address", editVecimaGroup_);
    vecimaForm->addRow("IGMPv3 Group Source Address", editVecimaSource_);
    vecimaForm->addRow("EAS Audio Stream PID", spinVecimaPid_);
    vecimaForm->addRow("EAS Channel UDP Port", spinVecimaUdp_);
    vecimaForm->addRow("Physical GigE Port", spinVecimaGige_);
    vecimaForm->addRow("Details Channel Program Number", spinVecimaProgram_);
    groups_->addWidget(vecimaBox_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk_ = makeButton("btn_scte18_descriptor_ok", "OK", this);
    btnOk_->setMinimumWidth(90);
    buttons->addWidget(btnOk_);
    layout->addLayout(buttons);

    // Connected last, once all widgets the handlers touch have been created.
    connect(comboType_, &QComboBox::currentIndexChanged, this, &Scte18DescriptorsPanel::typeChanged);
    connect(btnOk_, &QPushButton::clicked, this, &Scte18DescriptorsPanel::acceptClicked);
    connect(listInBand_, &QListWidget::currentRowChanged, this, &Scte18DescriptorsPanel::showInBandSelected);
    connect(btnInBandAdd_, &QPushButton::clicked, this, &Scte18DescriptorsPanel::addInBand);
    connect(btnInBandUpdate_, &QPushButton::clicked, this, &Scte18DescriptorsPanel::updateInBand);
    connect(btnInBandDelete_, &QPushButton::clicked, this, &Scte18DescriptorsPanel::deleteInBand);
    connect(listNds_, &QListWidget::currentRowChanged, this, &Scte18DescriptorsPanel::showNdsSelected);
    connect(btnNdsAdd_, &QPushButton::clicked, this, &Scte18DescriptorsPanel::addNds);
    connect(btnNdsUpdate_, &QPushButton::clicked, this, &Scte18DescriptorsPanel::updateNds);
    connect(btnNdsDelete_, &QPushButton::clicked, this, &Scte18DescriptorsPanel::deleteNds);

    groups_->setCurrentIndex(kTypeNone);
}

void Scte18DescriptorsPanel::say(const QString& text) { editor_parts::say(window(), message, text); }

// ---- working copy ------------------------------------------------------------------

void Scte18DescriptorsPanel::load(std::span<const uint8_t> e)
{
    // Clearing first means that an entry shorter than sc::kEntryBytes leaves an empty working copy
    // with count 0 rather than the slots of the entry loaded before.
    std::fill(work_.begin(), work_.end(), uint8_t(0));
    if (e.size() >= sc::kEntryBytes) {
        bytes::setLe16(work_, sc::kDescriptorCount, bytes::le16(e, sc::kDescriptorCount));
        // All slots are copied as one block, used or not. The other fields of the entry are not
        // taken over and stay zero in the working copy.
        std::copy_n(e.begin() + std::ptrdiff_t(sc::kSlots), sc::kSlotCount * sc::kSlotBytes,
                    work_.begin() + std::ptrdiff_t(sc::kSlots));
    }
    // A slot index left from the previous entry must not stay in force; edited() refers to the
    // first slot until open() picks another.
    edited_ = 0;
}

void Scte18DescriptorsPanel::store(std::span<uint8_t> e) const
{
    // An entry that is too short is left untouched and nothing is reported.
    if (e.size() < sc::kEntryBytes)
        return;
    // Only the count and the slots are written back. Copying the whole working copy would
    // overwrite the entry's other fields with the zeros that load() left there.
    bytes::setLe16(e, sc::kDescriptorCount, bytes::le16(work_, sc::kDescriptorCount));
    std::copy_n(work_.begin() + std::ptrdiff_t(sc::kSlots), sc::kSlotCount * sc::kSlotBytes,
                e.begin() + std::ptrdiff_t(sc::kSlots));
}

// The count stored in the entry, not a count of named slots; the two can differ while a slot is
// being edited.
size_t Scte18DescriptorsPanel::inUse() const { return bytes::le16(work_, sc::kDescriptorCount); }

std::span<const uint8_t> Scte18DescriptorsPanel::slotBytes(size_t index) const
{
    return sc::slot(std::span<const uint8_t>(work_), index);
}

// A view into work_, not a copy: what is written through it changes the working copy at once.
std::span<uint8_t> Scte18DescriptorsPanel::edited() { return sc::slot(std::span<uint8_t>(work_), size_t(edited_)); }
std::span<const uint8_t> Scte18DescriptorsPanel::edited() const { return slotBytes(size_t(edited_)); }

QStringList Scte18DescriptorsPanel::descriptorItems() const
{
    QStringList items;
    for (size_t i = 0; i < sc::kSlotCount; ++i) {
        const QString name = kindName(slotBytes(i));
        // Stops at the first slot without a descriptor instead of skipping it, so row i of the
        // result is slot i. A descriptor behind a gap is not listed.
        if (name.isEmpty())
            break;
        items << name;
    }
    return items;
}

// ---- opening ------------------------------------------------------------------------

QString Scte18DescriptorsPanel::vecimaAloneText() { return QString::fromLatin1(kVecimaAloneText); }

// The count serves as the index of the first free slot, which holds as long as the used slots are
// packed from 0. With all slots in use the index equals sc::kSlotCount and open() refuses it with
// the maximum message.
bool Scte18DescriptorsPanel::openNew() { return open(int(inUse()), true); }
bool Scte18DescriptorsPanel::openSlot(int slotIndex) { return open(slotIndex, false); }

bool Scte18DescriptorsPanel::open(int slotIndex, bool isNew)
{
    if (slotIndex < 0 || slotIndex >= int(sc::kSlotCount)) {
        say(QString::fromLatin1(kMaxDescriptorsText));
        return false;
    }
    // A Vecima descriptor in slot 0 excludes further ones, but slot 0 itself can still be opened
    // for editing. Both refusals come before edited_ changes, so the slot and boxes of an earlier
    // opening stay as they were.
    if (slotIndex > 0 && bytes::le16(slotBytes(0), sc::kSlotKind) == sc::kVecima) {
        say(QString::fromLatin1(kVecimaAloneText));
        return false;
    }
    edited_ = slotIndex;
    // Bytes left in an unused slot would otherwise show up as its descriptor.
    if (isNew) {
        auto s = edited();
        std::fill(s.begin(), s.end(), uint8_t(0));
    }
    // showSlot() changes the combo box, which runs typeChanged(). With this set, that only
    // switches the page and does not clear the slot, refuse the type or show a message.
    filling_ = true;
    resetBoxes();
    showSlot();
    filling_ = false;
    return true;
}

void Scte18DescriptorsPanel::resetBoxes()
{
    // The search covers the boxes on all pages, so values from the slot opened before do not
    // remain on a page that showSlot() does not fill. The minimum is used because some ranges have
    // no 0.
    for (auto* spin : findChildren<QSpinBox*>())
        spin->setValue(spin->minimum());
    for (auto* edit : findChildren<QLineEdit*>())
        edit->clear();
    for (auto* list : findChildren<QListWidget*>())
        list->clear();
    cbInBandDetails_->setChecked(false);
}

void Scte18DescriptorsPanel::showSlot()
{
    const auto s = edited();
    // An empty slot or an unknown kind is shown as "none", and pressing OK then clears it.
    int type = kTypeNone;
    switch (bytes::le16(s, sc::kSlotKind)) {
    case sc::kCustom: {
        type = kTypeCustom;
        // A stored length above the custom limit is cut here, so the loop does not read past the
        // descriptor's data.
        const size_t length = std::min<size_t>(bytes::le16(s, sc::kSlotLength), sc::kMaxCustomBytes);
        QString hex;
        for (size_t i = 0; i < length; ++i)
            hex += QString::fromStdString(text::hex(s[sc::kSlotData + i], 2));
        editCustom_->setText(hex);
        break;
    }
    case sc::kInBandDescriptor:
        type = kTypeInBand;
        cbInBandDetails_->setChecked(s[sc::kInBandDetailsGiven] != 0);
        spinInBandRf_->setValue(bytes::le16(s, sc::kInBandDetailsRf));
        spinInBandProgram_->setValue(bytes::le16(s, sc::kInBandDetailsProgram));
        // The rows come from the slot itself, with none selected, so the exception boxes stay at
        // their minimum.
        listInBand(-1);
        break;
    case sc::kNds:
        type = kTypeNds;
        for (int i = 0; i < 3; ++i) {
            spinNdsDetails_[i]->setValue(bytes::le16(s, sc::kNdsDetails + 2 * size_t(i)));
            spinNdsAudio_[i]->setValue(bytes::le16(s, sc::kNdsAudio + 2 * size_t(i)));
        }
        listNds(-1);
        break;
    case sc::kVecima:
        type = kTypeVecima;
        editVecimaGroup_->setText(addressText(bytes::le32(s, sc::kVecimaGroup)));
        editVecimaSource_->setText(addressText(bytes::le32(s, sc::kVecimaSource)));
        // A spin box clamps what it is given: a stored PID of 0 is shown as 16, and OK then stores
        // 16. The three boxes below behave the same way.
        spinVecimaPid_->setValue(bytes::le16(s, sc::kVecimaPid));
        spinVecimaUdp_->setValue(bytes::le16(s, sc::kVecimaUdpPort));
        spinVecimaGige_->setValue(bytes::le16(s, sc::kVecimaGigePort));
        spinVecimaProgram_->setValue(bytes::le16(s, sc::kVecimaProgram));
        break;
    default:
        break;
    }
    comboType_->setCurrentIndex(type);
    // Set directly as well, because the combo box emits nothing when the type equals the one it
    // already shows.
    groups_->setCurrentIndex(type);
}

// ---- type -----------------------------------------------------------------------------

void Scte18DescriptorsPanel::typeChanged(int type)
{
    // A combo box reports -1 when it has no current item, and there is no page for that.
    if (type < 0)
        return;
    groups_->setCurrentIndex(type);
    if (filling_)
        return;
    // Allowed only in slot 0 with at most one descriptor in use: the count is 0 when it is the
    // first new one and 1 when the sole descriptor is being changed.
    if (type == kTypeVecima && (edited_ != 0 || inUse() > 1)) {
        say(QString::fromLatin1(kVecimaTypeText));
        // This runs typeChanged() again with "none", which switches the page back. The slot's
        // bytes are untouched until OK is pressed.
        comboType_->setCurrentIndex(kTypeNone);
        return;
    }
    // The in-band and NDS channel lists are edited in the slot itself and
    // overlay each other's bytes: a slot that held the other kind (or a
    // custom descriptor) starts empty rather than being read as channels.
    const auto claim = [this](uint16_t kind) {
        auto s = edited();
        // The same kind keeps its channels. Going from In-Band to Custom and back loses nothing,
        // as Custom does not claim the slot, while going from In-Band to NDS and back empties it.
        if (bytes::le16(s, sc::kSlotKind) == kind)
            return;
        std::fill(s.begin(), s.end(), uint8_t(0));
        // The kind is stored right away because the Add buttons and the list functions test it
        // before touching channels. The length stays 0 for now.
        bytes::setLe16(s, sc::kSlotKind, kind);
    };
    if (type == kTypeInBand) {
        claim(sc::kInBandDescriptor);
        listInBand(-1);
    } else if (type == kTypeNds) {
        claim(sc::kNds);
        listNds(-1);
    }
}

// ---- OK -----------------------------------------------------------------------------

void Scte18DescriptorsPanel::acceptClicked()
{
    const int type = comboType_->currentIndex();
    // A copy, so that bad characters can be marked before the text goes back into the box.
    QString custom = editCustom_->text();
    // A single character skips this check, since the length test below turns it down anyway.
    if (type == kTypeCustom && custom.size() > 1) {
        bool replaced = false;
        for (QChar& c : custom) {
            if (!isHexDigit(c)) {
                c = u'*';
                replaced = true;
            }
        }
        // The marked text goes back into the box, "12G4" as "12*4", and the panel stays open.
        // Nothing has been written to the slot yet.
        if (replaced) {
            editCustom_->setText(custom);
            say(QString::fromLatin1(kCustomErrorText));
            return;
        }
    }
    // The count is in whole bytes: with the minimum of 3 that the message gives, 5 digits make 2
    // bytes and are refused, while 7 digits make 3 and pass.
    if (type == kTypeCustom && size_t(custom.size()) / 2 < sc::kMinReadBackCustomBytes) {
        say(QString::fromLatin1(kCustomShortText));
        return;
    }

    auto s = edited();
    switch (type) {
    case kTypeCustom: {
        // Clears the full slot, so no bytes of a longer or different descriptor remain behind the
        // new data.
        std::fill(s.begin(), s.end(), uint8_t(0));
        const size_t n = size_t(custom.size()) / 2;  // an odd last digit is dropped
        bytes::setLe16(s, sc::kSlotKind, sc::kCustom);
        bytes::setLe16(s, sc::kSlotLength, uint16_t(n));
        // Digits 2 * i and 2 * i + 1 form byte i, so "0A1F" is stored as 0x0A, 0x1F.
        for (size_t i = 0; i < n; ++i)
            s[sc::kSlotData + i] = uint8_t(text::parseHex(custom.mid(qsizetype(2 * i), 2).toStdString()));
        break;
    }
    case kTypeInBand: {
        // typeChanged() has normally claimed the slot already. Checking again keeps bytes of
        // another kind from being counted as channels below.
        if (bytes::le16(s, sc::kSlotKind) != sc::kInBandDescriptor)
            std::fill(s.begin(), s.end(), uint8_t(0));
        // The channels are already in the slot, put there by the exception buttons, so only their
        // number is needed. The capped number is written back as the count and used for the
        // length, which keeps the two in step.
        const size_t n = inBandCount(s);
        bytes::setLe16(s, sc::kSlotKind, sc::kInBandDescriptor);
        s[sc::kInBandDetailsGiven] = cbInBandDetails_->isChecked() ? 1 : 0;
        s[sc::kInBandCount] = uint8_t(n);
        bytes::setLe16(s, sc::kInBandDetailsRf, uint16_t(spinInBandRf_->value()));
        bytes::setLe16(s, sc::kInBandDetailsProgram, uint16_t(spinInBandProgram_->value()));
        // Each channel adds 4 bytes to the fixed part, so three channels add 12.
        bytes::setLe16(s, sc::kSlotLength, uint16_t(kInBandFixedLength + kInBandStride * n));
        break;
    }
    case kTypeNds: {
        // As for in-band, a slot of another kind is cleared before its count is read.
        if (bytes::le16(s, sc::kSlotKind) != sc::kNds)
            std::fill(s.begin(), s.end(), uint8_t(0));
        const size_t n = ndsCount(s);
        bytes::setLe16(s, sc::kSlotKind, sc::kNds);
        bytes::setLe16(s, sc::kNdsCount, uint16_t(n));
        // Details and audio are two runs of three u16 values, in the order of the boxes: network,
        // transport stream, service.
        for (int i = 0; i < 3; ++i) {
            bytes::setLe16(s, sc::kNdsDetails + 2 * size_t(i), uint16_t(spinNdsDetails_[i]->value()));
            bytes::setLe16(s, sc::kNdsAudio + 2 * size_t(i), uint16_t(spinNdsAudio_[i]->value()));
        }
        // Each channel adds 6 bytes here, so two channels add 12.
        bytes::setLe16(s, sc::kSlotLength, uint16_t(kNdsFixedLength + kNdsStride * n));
        break;
    }
    case kTypeVecima:
        // The boxes cannot leave the PID, UDP port, GigE port and program
        // number ranges, and the descriptor check below enforces them again.
        std::fill(s.begin(), s.end(), uint8_t(0));
        bytes::setLe16(s, sc::kSlotKind, sc::kVecima);
        bytes::setLe16(s, sc::kSlotLength, sc::kVecimaLength);
        bytes::setLe32(s, sc::kVecimaGroup, addressOf(editVecimaGroup_));
        bytes::setLe32(s, sc::kVecimaSource, addressOf(editVecimaSource_));
        // There is no box for this field; OK stores 0 whatever the slot held before.
        bytes::setLe32(s, sc::kVecimaMode, 0);
        bytes::setLe16(s, sc::kVecimaPid, uint16_t(spinVecimaPid_->value()));
        bytes::setLe16(s, sc::kVecimaUdpPort, uint16_t(spinVecimaUdp_->value()));
        bytes::setLe16(s, sc::kVecimaGigePort, uint16_t(spinVecimaGige_->value()));
        bytes::setLe16(s, sc::kVecimaProgram, uint16_t(spinVecimaProgram_->value()));
        break;
    default:
        // Choosing "none" and pressing OK is how an existing descriptor is removed: its slot is
        // zeroed.
        std::fill(s.begin(), s.end(), uint8_t(0));
        break;
    }
    // Gets the whole working copy, not just this slot, because the descriptor count lies outside
    // the slot and is not changed above. It has to run before finished(), whose receiver may call
    // store() at once.
    sc::checkDescriptors(work_);
    emit finished();
}

// ---- in-band exception channels ----------------------------------------------------

void Scte18DescriptorsPanel::listInBand(int select)
{
    // Clearing and refilling the list moves the current row, which would run showInBandSelected()
    // partway through. It is called once at the end instead.
    const QSignalBlocker quiet(listInBand_);
    listInBand_->clear();
    const auto s = edited();
    // For any other kind the bytes at this position are not channels, so the list stays empty.
    const bool ours = bytes::le16(s, sc::kSlotKind) == sc::kInBandDescriptor;
    const size_t n = ours ? inBandCount(s) : 0;
    for (size_t i = 0; i < n; ++i) {
        // Entry i starts 4 * i bytes into the channel list, with the RF channel first and the
        // program number 2 bytes after it.
        const size_t at = sc::kInBandChannels + i * kInBandStride;
        listInBand_->addItem(
            QStringLiteral("RF Channel %1, Program Number %2").arg(bytes::le16(s, at)).arg(bytes::le16(s, at + 2)));
    }
    // An index out of range selects nothing. That covers the -1 that deleteInBand() passes once
    // the last exception is gone.
    listInBand_->setCurrentRow(select >= 0 && select < listInBand_->count() ? select : -1);
    showInBandSelected();
}

void Scte18DescriptorsPanel::showInBandSelected()
{
    const int row = listInBand_->currentRow();
    // With no row selected the boxes keep their values, so numbers typed for a new exception are
    // not lost.
    if (row < 0)
        return;
    const size_t at = sc::kInBandChannels + size_t(row) * kInBandStride;
    spinInBandExRf_->setValue(bytes::le16(edited(), at));
    spinInBandExProgram_->setValue(bytes::le16(edited(), at + 2));
}

void Scte18DescriptorsPanel::addInBand()
{
    if (bytes::le16(edited(), sc::kSlotKind) != sc::kInBandDescriptor)
        return;  // the list belongs to the slot only once the type is In-Band
    // The result is the channel's index in the slot, which is also the row to select. A negative
    // one means there was no room.
    const int at =
        sc::addInBandChannel(edited(), uint16_t(spinInBandExRf_->value()), uint16_t(spinInBandExProgram_->value()));
    if (at < 0) {
        say(QString::fromLatin1(kMaxExceptionsText));
        return;
    }
    listInBand(at);
}

void Scte18DescriptorsPanel::updateInBand()
{
    const int row = listInBand_->currentRow();
    // Covers a press without a selection and a row the slot no longer has.
    if (row < 0 || size_t(row) >= inBandCount(edited())) {
        say(QString::fromLatin1(kUpdateErrorText));
        return;
    }
    const auto rf = uint16_t(spinInBandExRf_->value());
    const auto program = uint16_t(spinInBandExProgram_->value());
    const int equal = sc::findInBandChannel(edited(), rf, program);
    // The boxes still hold the row's own values, so there is nothing to write.
    if (equal == row)
        return;
    // Another row already holds the new pair. The edited row is removed so that the pair does not
    // appear twice, and the selection moves to the row that had it.
    if (equal >= 0) {
        sc::removeInBandChannel(edited(), size_t(row));
        // Removing a row moves the later ones up by one: if row 1 is changed to match row 3, that
        // match ends up at row 2. A match before the removed row keeps its index.
        listInBand(equal > row ? equal - 1 : equal);
        return;
    }
    // Overwritten in place, so the row keeps its position and the count does not change.
    const size_t at = sc::kInBandChannels + size_t(row) * kInBandStride;
    bytes::setLe16(edited(), at, rf);
    bytes::setLe16(edited(), at + 2, program);
    listInBand(row);
}

void Scte18DescriptorsPanel::deleteInBand()
{
    const int row = listInBand_->currentRow();
    if (row < 0 || !sc::removeInBandChannel(edited(), size_t(row)))
        return;
    // The count is read after the removal. Deleting row 2 of three selects row 1, deleting row 0
    // selects the one that took its place, and deleting the only row gives -1, no selection.
    listInBand(std::min(row, int(inBandCount(edited())) - 1));
}

// ---- NDS exception channels ------------------------------------------------------------

void Scte18DescriptorsPanel::listNds(int select)
{
    // Blocked for the same reason as in listInBand(): the boxes are refreshed once, after the
    // final row is set.
    const QSignalBlocker quiet(listNds_);
    listNds_->clear();
    const auto s = edited();
    // In-band channels share these bytes, so without this test they could be listed as NDS
    // triples.
    const bool ours = bytes::le16(s, sc::kSlotKind) == sc::kNds;
    const size_t n = ours ? ndsCount(s) : 0;
    for (size_t i = 0; i < n; ++i) {
        const size_t at = sc::kNdsChannels + i * kNdsStride;
        listNds_->addItem(QStringLiteral("Network %1, Transport %2, Service %3")
                              .arg(bytes::le16(s, at))
                              .arg(bytes::le16(s, at + 2))
                              .arg(bytes::le16(s, at + 4)));
    }
    // Negative and too large indexes both end as no selection, so callers can pass a computed row
    // unchecked.
    listNds_->setCurrentRow(select >= 0 && select < listNds_->count() ? select : -1);
    showNdsSelected();
}

void Scte18DescriptorsPanel::showNdsSelected()
{
    const int row = listNds_->currentRow();
    if (row < 0)
        return;
    const size_t at = sc::kNdsChannels + size_t(row) * kNdsStride;
    // Box i takes the u16 at 2 * i within the entry, the same order in which updateNds() writes
    // them.
    for (int i = 0; i < 3; ++i)
        spinNdsEx_[i]->setValue(bytes::le16(edited(), at + 2 * size_t(i)));
}

void Scte18DescriptorsPanel::addNds()
{
    if (bytes::le16(edited(), sc::kSlotKind) != sc::kNds)
        return;  // the list belongs to the slot only once the type is NDS
    // The argument order is network, transport stream, service, matching the three exception boxes
    // from left to right.
    const int at = sc::addNdsChannel(edited(), uint16_t(spinNdsEx_[0]->value()), uint16_t(spinNdsEx_[1]->value()),
                                     uint16_t(spinNdsEx_[2]->value()));
    if (at < 0) {
        say(QString::fromLatin1(kMaxExceptionsText));
        return;
    }
    listNds(at);
}

void Scte18DescriptorsPanel::updateNds()
{
    const int row = listNds_->currentRow();
    if (row < 0 || size_t(row) >= ndsCount(edited())) {
        say(QString::fromLatin1(kUpdateErrorText));
        return;
    }
    uint16_t v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = uint16_t(spinNdsEx_[i]->value());
    // All three ids have to match for an entry to count as the same exception; a different service
    // on the same network is a separate one.
    const int equal = sc::findNdsChannel(edited(), v[0], v[1], v[2]);
    if (equal == row)
        return;
    if (equal >= 0) {
        sc::removeNdsChannel(edited(), size_t(row));
        // The match moves up by one only if it came after the removed row.
        listNds(equal > row ? equal - 1 : equal);
        return;
    }
    const size_t at = sc::kNdsChannels + size_t(row) * kNdsStride;
    for (int i = 0; i < 3; ++i)
        bytes::setLe16(edited(), at + 2 * size_t(i), v[i]);
    listNds(row);
}

void Scte18DescriptorsPanel::deleteNds()
{
    const int row = listNds_->currentRow();
    // A failed removal leaves the list and its selection as they are.
    if (row < 0 || !sc::removeNdsChannel(edited(), size_t(row)))
        return;
    // Keeps the selection at the same position, or at the new last row when the last one was
    // deleted.
    listNds(std::min(row, int(ndsCount(edited())) - 1));
}

}  // namespace tempesta::ui
