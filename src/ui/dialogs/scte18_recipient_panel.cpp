/*
 * Shows one entry in a form and turns the form back into entry bytes. show() keeps a full copy of
 * the entry in shown_ and fills the widgets from it; read() starts from that copy and overwrites
 * the fields that have a widget, so the others survive an edit. Exceptions and descriptors are
 * edited on two further pages of the same stack, each with its own working copy that show() loads
 * and read() stores. validate() checks the address, port and duplicates and changes nothing;
 * read() does not call it, so checking first is up to the caller.
 */
#include "ui/dialogs/scte18_recipient_panel.h"

#include "common/bytes.h"
#include "common/text.h"
#include "config/dvs168_config.h"
#include "config/record_fields.h"
#include "config/scte18_config.h"
#include "ui/dialogs/editor_panel_parts.h"
#include "ui/dialogs/scte18_descriptors_panel.h"
#include "ui/dialogs/scte18_exceptions_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tempesta::ui {

namespace sc = config::scte18;
using editor_parts::makeButton;
using editor_parts::makeCheck;
using editor_parts::makeSpin;

namespace {

// These limits keep each number within the width read() casts it to: 31, 60 and 7 fit a byte, 1500
// and 65535 fit 16 bits.
constexpr int kMaxValue = 0xFFFF;
constexpr int kMaxGroup = 31;
constexpr int kMaxMtu = 1500;
constexpr int kMaxRepeatRate = 60;
constexpr int kMaxStartupRepeat = 7;
constexpr int kAddressChars = 16;
constexpr uint8_t kStartupRepeatBits = 0x07;

// The position of an item is the transport value stored in the entry, and applyTransportRules()
// compares the same index with the record's constants. Reordering the items would change the
// meaning of saved entries.
const char* const kTransportItems[] = {"UDP MPEG Packets", "TCP Raw MPEG Table", "DOCSIS Set-top Gateway"};
constexpr int kTransportItemCount = int(std::size(kTransportItems));

uint32_t addressOf(const QLineEdit* edit) { return text::ipv4FromText(edit->text().trimmed().toStdString()); }

// The unit reads a name up to the first character outside 32-126, so one
// such character would cut the name there; they are left out instead.
std::string printableName(const QString& s)
{
    // "Café 1" comes out as "Caf 1": the character is dropped and the rest closes up. The result
    // may be empty.
    std::string out;
    for (const QChar c : s)
        if (c.unicode() >= 32 && c.unicode() <= 126)
            out += char(c.unicode());
    return out;
}

}  // namespace

Scte18RecipientPanel::Scte18RecipientPanel(QWidget* parent) : QWidget(parent), shown_(sc::kEntryBytes, 0)
{
    setObjectName("panel_scte18_config");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget(this);
    outer->addWidget(pages_);

    editor_ = new QWidget(pages_);
    editor_->setObjectName("page_scte18_editor");
    pages_->addWidget(editor_);
    exceptions_ = new Scte18ExceptionsPanel(pages_);
    pages_->addWidget(exceptions_);
    descriptors_ = new Scte18DescriptorsPanel(pages_);
    pages_->addWidget(descriptors_);

    auto* layout = new QVBoxLayout(editor_);
    title_ = new QLabel("SCTE-18 Device Settings", editor_);
    title_->setObjectName("lbl_scte18_title");
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    layout->addWidget(title_);

    auto* grid = new QGridLayout;
    int row = 0;
    // row is captured by reference, so each ++row below moves the following calls down a line. The
    // caption goes into the given column and the widget into the next one, which is why the
    // columns passed are 0 and 2.
    auto addRow = [&](const char* caption, QWidget* w, int column) {
        grid->addWidget(new QLabel(QString::fromLatin1(caption), editor_), row, column);
        grid->addWidget(w, row, column + 1);
    };

    editAddress_ = new QLineEdit(editor_);
    editAddress_->setObjectName("edit_scte18_ip");
    editAddress_->setMaxLength(kAddressChars);
    spinPort_ = makeSpin("spin_scte18_port", 1, kMaxValue, editor_);
    addRow("IP Address", editAddress_, 0);
    addRow("Port", spinPort_, 2);
    ++row;

    editName_ = new QLineEdit(editor_);
    editName_->setObjectName("edit_scte18_name");
    editName_->setMaxLength(int(sc::kNameMax));
    spinGroup_ = makeSpin("spin_scte18_group", 0, kMaxGroup, editor_);
    addRow("Name", editName_, 0);
    addRow("Settings Group", spinGroup_, 2);
    ++row;

    comboTransport_ = new QComboBox(editor_);
    comboTransport_->setObjectName("combo_scte18_transport");
    for (const char* item : kTransportItems)
        comboTransport_->addItem(QString::fromLatin1(item));
    addRow("Transport Type", comboTransport_, 0);
    // PID and MTU share one place; the transport decides which one shows.
    lblPid_ = new QLabel("PID", editor_);
    lblPid_->setObjectName("lbl_scte18_pid");
    editPid_ = new QLineEdit(editor_);
    editPid_->setObjectName("edit_scte18_pid");
    editPid_->setMaxLength(4);
    // Four hex digits cover 0 to FFFF, the whole range of the 16-bit field. The pattern also
    // accepts an empty box.
    editPid_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f]{0,4}"), editPid_));
    spinMtu_ = makeSpin("spin_scte18_mtu", 1, kMaxMtu, editor_);
    grid->addWidget(lblPid_, row, 2);
    grid->addWidget(editPid_, row, 3);
    grid->addWidget(spinMtu_, row, 3);
    ++row;

    spinRepeatRate_ = makeSpin("spin_scte18_repeat_rate", 0, kMaxRepeatRate, editor_);
    addRow("Repeat Rate", spinRepeatRate_, 0);
    auto* repeat = new QHBoxLayout;
    spinStartupRepeat_ = makeSpin("spin_scte18_startup_repeat", 0, kMaxStartupRepeat, editor_);
    repeat->addWidget(spinStartupRepeat_);
    repeat->addWidget(new QLabel("times", editor_));
    grid->addWidget(new QLabel("Repeat new messages", editor_), row, 2);
    grid->addLayout(repeat, row, 3);
    ++row;
    layout->addLayout(grid);

    auto* channels = new QHBoxLayout;
    auto* outOfBand = new QGroupBox("Out-of-band", editor_);
    auto* oobGrid = new QGridLayout(outOfBand);
    spinDetailsSource_ = makeSpin("spin_scte18_details_source", 0, kMaxValue, outOfBand);
    spinAudioSource_ = makeSpin("spin_scte18_audio_source", 0, kMaxValue, outOfBand);
    oobGrid->addWidget(new QLabel("Details Source", outOfBand), 0, 0);
    oobGrid->addWidget(spinDetailsSource_, 0, 1);
    oobGrid->addWidget(new QLabel("Audio Source", outOfBand), 1, 0);
    oobGrid->addWidget(spinAudioSource_, 1, 1);
    auto* inBand = new QGroupBox("In-band", editor_);
    auto* ibGrid = new QGridLayout(inBand);
    spinMajor_ = makeSpin("spin_scte18_major", 0, kMaxValue, inBand);
    spinMinor_ = makeSpin("spin_scte18_minor", 0, kMaxValue, inBand);
    ibGrid->addWidget(new QLabel("Major Channel", inBand), 0, 0);
    ibGrid->addWidget(spinMajor_, 0, 1);
    ibGrid->addWidget(new QLabel("Minor Channel", inBand), 1, 0);
    ibGrid->addWidget(spinMinor_, 1, 1);
    channels->addWidget(outOfBand);
    channels->addWidget(inBand);
    layout->addLayout(channels);

    auto* checks = new QGridLayout;
    cbExcludeCrawl_ = makeCheck("cb_scte18_exclude_crawl", "Exclude crawl text", editor_);
    cbExcludeStart_ = makeCheck("cb_scte18_exclude_start", "Exclude Event start time", editor_);
    cbSendTwice_ = makeCheck("cb_scte18_send_twice", "Send message twice", editor_);
    cbDiscontinuity_ = makeCheck("cb_scte18_discontinuity", "Use Discontinuity Indicator", editor_);
    cbDuration_ = makeCheck("cb_scte18_duration_audio", "Determine duration from the audio", editor_);
    cbDisableAbort_ = makeCheck("cb_scte18_disable_abort", "Disable Abort Messages", editor_);
    checks->addWidget(cbExcludeCrawl_, 0, 0);
    checks->addWidget(cbExcludeStart_, 1, 0);
    checks->addWidget(cbSendTwice_, 2, 0);
    checks->addWidget(cbDiscontinuity_, 0, 1);
    checks->addWidget(cbDuration_, 1, 1);
    checks->addWidget(cbDisableAbort_, 2, 1);
    layout->addLayout(checks);

    auto* descriptorRow = new QHBoxLayout;
    comboDescriptor_ = new QComboBox(editor_);
    comboDescriptor_->setObjectName("combo_scte18_descriptor");
    btnEditDescriptor_ = makeButton("btn_scte18_descriptors", "Edit", editor_);
    descriptorRow->addWidget(comboDescriptor_, 1);
    descriptorRow->addWidget(btnEditDescriptor_);
    layout->addLayout(descriptorRow);

    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    btnLocations_ = makeButton("btn_scte18_locations", "Locations", editor_);
    btnExceptions_ = makeButton("btn_scte18_exceptions", "Exceptions", editor_);
    btnAccept_ = makeButton("btn_scte18_accept", "ACCEPT", editor_);
    btnCancel_ = makeButton("btn_scte18_cancel", "CANCEL", editor_);
    btnAccept_->setDefault(true);
    buttons->addWidget(btnLocations_);
    buttons->addWidget(btnExceptions_);
    buttons->addStretch(1);
    buttons->addWidget(btnAccept_);
    buttons->addWidget(btnCancel_);
    layout->addLayout(buttons);

    connect(comboTransport_, &QComboBox::currentIndexChanged, this, &Scte18RecipientPanel::applyTransportRules);
    // activated fires only on a choice by the operator, not when listDescriptors() sets the index,
    // and it fires even if the chosen item was already current. "Add Descriptor" can therefore be
    // picked again while it is the one showing.
    connect(comboDescriptor_, &QComboBox::activated, this, &Scte18RecipientPanel::descriptorChosen);
    connect(btnEditDescriptor_, &QPushButton::clicked, this, &Scte18RecipientPanel::editDescriptor);
    connect(btnLocations_, &QPushButton::clicked, this, &Scte18RecipientPanel::locationsRequested);
    // Nothing is loaded on opening: the page goes on with the working copy from show(), so changes
    // made on an earlier visit are still there.
    connect(btnExceptions_, &QPushButton::clicked, this, [this] { showOverPanel(exceptions_); });
    connect(btnAccept_, &QPushButton::clicked, this, &Scte18RecipientPanel::acceptClicked);
    connect(btnCancel_, &QPushButton::clicked, this, &Scte18RecipientPanel::cancelClicked);
    connect(exceptions_, &Scte18ExceptionsPanel::finished, this, &Scte18RecipientPanel::showEditor);
    // The list is rebuilt before the editor returns, because the finished edit may have added,
    // removed or changed a descriptor.
    connect(descriptors_, &Scte18DescriptorsPanel::finished, this, [this] {
        listDescriptors();
        showEditor();
    });

    // Filling the form from a default entry gives shown_ and the widgets matching contents from
    // the start, and settles which of PID and MTU is visible. It has to come last, as show()
    // touches nearly every widget and both further pages. The empty title keeps the caption set
    // above.
    std::vector<uint8_t> fresh(sc::kEntryBytes, 0);
    sc::defaultEntry(fresh);
    show(fresh, QString(), 0);
}

void Scte18RecipientPanel::setMessageHandler(std::function<void(const QString& text)> handler)
{
    // Copy first, move second: the other way round, message_ would be copied from a handler that
    // had already been moved from.
    message_ = handler;
    descriptors_->message = std::move(handler);
}

void Scte18RecipientPanel::say(const QString& text) const { editor_parts::say(window(), message_, text); }

QWidget* Scte18RecipientPanel::currentPage() const { return pages_->currentWidget(); }

// The panel must be one of the pages added to the stack in the constructor.
void Scte18RecipientPanel::showOverPanel(QWidget* panel) { pages_->setCurrentWidget(panel); }
void Scte18RecipientPanel::showEditor() { pages_->setCurrentWidget(editor_); }

// Adapts the form to the chosen transport: UDP shows the PID, the DOCSIS gateway shows the MTU in
// its place, and raw TCP shows neither. A hidden box keeps its value, and read() writes both PID
// and MTU whatever the transport.
void Scte18RecipientPanel::applyTransportRules()
{
    const int t = comboTransport_->currentIndex();
    const bool udp = t == sc::kUdpMpeg;
    // The box is cleared as well as disabled, so read() stores 0 for the other transports instead
    // of a tick the operator can no longer change. Going back to UDP does not restore the tick.
    if (!udp)
        cbDiscontinuity_->setChecked(false);
    cbDiscontinuity_->setEnabled(udp);
    editPid_->setVisible(udp);
    spinMtu_->setVisible(t == sc::kDocsisGateway);
    lblPid_->setVisible(t != sc::kTcpRawTable);
    lblPid_->setText(t == sc::kDocsisGateway ? QStringLiteral("MTU") : QStringLiteral("PID"));
}

void Scte18RecipientPanel::show(std::span<const uint8_t> entry, const QString& titleText, int groupNumber)
{
    // Zeroing first means an entry shorter than the buffer is padded with zeros rather than with
    // bytes of the one shown before; a longer entry is cut to the buffer's size.
    std::fill(shown_.begin(), shown_.end(), uint8_t(0));
    std::copy_n(entry.begin(), std::min(entry.size(), shown_.size()), shown_.begin());
    const std::span<const uint8_t> e(shown_);

    // A title of two characters or fewer leaves the current caption in place.
    if (titleText.size() > 2)
        title_->setText(titleText);
    editName_->setText(QString::fromLatin1(sc::name(e)));
    // A stored group above 31 is shown as 0, and read() then writes that 0.
    spinGroup_->setValue(e[sc::kGroup] <= kMaxGroup ? e[sc::kGroup] : 0);

    {
        // currentIndexChanged is emitted only when the index differs, so it cannot be relied on
        // here. It is blocked, and the rules are applied once by the direct call below, whether or
        // not the transport changed.
        const QSignalBlocker quiet(comboTransport_);
        comboTransport_->setCurrentIndex(e[sc::kTransport] < kTransportItemCount ? e[sc::kTransport] : 0);
    }
    applyTransportRules();

    const uint32_t address = bytes::le32(e, sc::kAddress);
    // An address that fails the check leaves the box empty instead of being shown.
    editAddress_->setText(config::recipients::validAddress(address) ? QString::fromStdString(text::ipv4ToText(address))
                                                                    : QString());
    // Port 0 means none was set and is replaced by the default, because validate() accepts only 1
    // to 65535.
    const uint16_t port = bytes::le16(e, sc::kPort);
    spinPort_->setValue(port != 0 ? port : sc::kDefaultPort);
    editPid_->setText(QString::fromStdString(text::hex(bytes::le16(e, sc::kPid))));
    // QSpinBox pulls a value into its range: with limits of 1 and 1500, a stored 0 shows as 1 and
    // 2000 as 1500. read() then stores the number shown, even if the operator never touched the
    // box.
    spinMtu_->setValue(bytes::le16(e, sc::kMtu));
    spinRepeatRate_->setValue(e[sc::kRepeatRate]);
    spinDetailsSource_->setValue(bytes::le16(e, sc::kDetailsSource));
    spinAudioSource_->setValue(bytes::le16(e, sc::kAudioSource));
    spinMajor_->setValue(bytes::le16(e, sc::kMajorChannel));
    spinMinor_->setValue(bytes::le16(e, sc::kMinorChannel));

    cbExcludeCrawl_->setChecked(e[sc::kExcludeCrawlText] != 0);
    cbExcludeStart_->setChecked(e[sc::kExcludeStartTime] != 0);
    cbSendTwice_->setChecked(e[sc::kSendTwice] != 0);
    // This depends on applyTransportRules() having run for the new transport, since that call
    // decides whether the box is enabled. For anything but UDP a stored flag is ignored.
    cbDiscontinuity_->setChecked(cbDiscontinuity_->isEnabled() && e[sc::kDiscontinuity] != 0);
    cbDuration_->setChecked(e[sc::kDurationFromAudio] != 0);
    cbDisableAbort_->setChecked((bytes::le32(e, sc::kOptions) & sc::kOptDisableAbort) != 0);
    // Only the low three bits are shown, giving 0 to 7: a stored 0x0B appears as 3.
    spinStartupRepeat_->setValue(e[sc::kStartupRepeat] & kStartupRepeatBits);

    exceptions_->load(e);
    // This must precede listDescriptors(), which takes its items from the panel's working copy.
    descriptors_->load(e);
    listDescriptors();

    // A settings group is edited for all its devices at once: what tells one
    // device from another stays as it is.
    const bool single = groupNumber < 1 || groupNumber > kMaxGroup;
    // A group number of 1 to 31 disables these widgets, while 0 or 32 counts as a single device.
    // Disabled widgets keep their values, and read() still writes them.
    for (QWidget* w : std::initializer_list<QWidget*>{editName_, editAddress_, spinPort_, spinGroup_, btnLocations_})
        w->setEnabled(single);

    // If an exceptions or descriptors page was open for the previous entry, the form comes back to
    // the front.
    showEditor();
}

// Returns false for each kind of failure without showing a message, so the caller cannot tell a
// bad address from a duplicate by the result.
bool Scte18RecipientPanel::validate(std::span<const uint8_t> record, int position) const
{
    const uint32_t address = addressOf(editAddress_);
    const int port = spinPort_->value();
    if (!config::recipients::validAddress(address) || port <= 0 || port > kMaxValue)
        return false;
    // The duplicate search runs over a whole record, so a shorter buffer is refused before it.
    if (record.size() < sc::kLength)
        return false;
    // A negative result means that no duplicate was found. position is handed on to the search
    // along with the address and port from the form.
    return sc::findDuplicate(record, address, uint16_t(port), position) < 0;
}

// Writes the form into one entry. A span shorter than an entry is left untouched, with no sign to
// the caller; bytes beyond the entry's length are not changed either.
void Scte18RecipientPanel::read(std::span<uint8_t> e) const
{
    if (e.size() < sc::kEntryBytes)
        return;
    // This has to come before the writes below, which replace single fields in the copy. Done
    // later, it would undo the edits.
    std::copy(shown_.begin(), shown_.end(), e.begin());

    bytes::setLe32(e, sc::kAddress, addressOf(editAddress_));
    bytes::setLe16(e, sc::kPort, uint16_t(spinPort_->value()));
    bytes::setLe16(e, sc::kPid, uint16_t(text::parseHex(editPid_->text().toStdString())));
    bytes::setLe16(e, sc::kMtu, uint16_t(spinMtu_->value()));
    e[sc::kGroup] = uint8_t(spinGroup_->value());
    config::record_fields::setShortString(e, sc::kName, sc::kNameMax, printableName(editName_->text()));
    // currentIndex() is -1 when nothing is selected; the clamp turns that into 0 rather than
    // letting the cast make it 255.
    e[sc::kTransport] = uint8_t(std::clamp(comboTransport_->currentIndex(), 0, kTransportItemCount - 1));
    e[sc::kRepeatRate] = uint8_t(spinRepeatRate_->value());
    bytes::setLe16(e, sc::kDetailsSource, uint16_t(spinDetailsSource_->value()));
    bytes::setLe16(e, sc::kAudioSource, uint16_t(spinAudioSource_->value()));
    bytes::setLe16(e, sc::kMajorChannel, uint16_t(spinMajor_->value()));
    bytes::setLe16(e, sc::kMinorChannel, uint16_t(spinMinor_->value()));
    e[sc::kExcludeCrawlText] = cbExcludeCrawl_->isChecked() ? 1 : 0;
    e[sc::kExcludeStartTime] = cbExcludeStart_->isChecked() ? 1 : 0;
    e[sc::kSendTwice] = cbSendTwice_->isChecked() ? 1 : 0;
    e[sc::kDiscontinuity] = cbDiscontinuity_->isChecked() ? 1 : 0;
    e[sc::kDurationFromAudio] = cbDuration_->isChecked() ? 1 : 0;
    // The options word holds more than this one flag, so it is read back from the copied entry and
    // a single bit is set or cleared. The other bits keep their stored values.
    uint32_t options = bytes::le32(e, sc::kOptions);
    options = cbDisableAbort_->isChecked() ? (options | sc::kOptDisableAbort) : (options & ~sc::kOptDisableAbort);
    bytes::setLe32(e, sc::kOptions, options);
    e[sc::kStartupRepeat] = uint8_t(spinStartupRepeat_->value());

    // Both pages write their working copies over the exception and descriptor areas that came from
    // shown_, so edits made there reach the entry only at this point.
    exceptions_->store(e);
    descriptors_->store(e);
}

// ---- descriptor list -------------------------------------------------------------------

void Scte18RecipientPanel::listDescriptors()
{
    const QSignalBlocker quiet(comboDescriptor_);
    comboDescriptor_->clear();
    comboDescriptor_->addItem(QStringLiteral("Add Descriptor"));
    comboDescriptor_->addItems(descriptors_->descriptorItems());
    // The last item is selected: with two descriptors the list has three items and index 2 is the
    // second descriptor. With none, index 0 leaves "Add Descriptor" showing.
    comboDescriptor_->setCurrentIndex(comboDescriptor_->count() - 1);
}

void Scte18RecipientPanel::descriptorChosen(int index)
{
    if (index != 0)
        return;  // an existing descriptor is only selected, for "Edit"
    // Item 1 is the descriptor in slot 0. If it is a Vecima descriptor, the refusal is shown at
    // once and the panel is not opened.
    if (comboDescriptor_->count() > 1 && comboDescriptor_->itemText(1) == QLatin1String("Vecima")) {
        say(Scte18DescriptorsPanel::vecimaAloneText());
        return;
    }
    // On false the editor stays in front; openNew() has already shown its own refusal.
    if (descriptors_->openNew())
        showOverPanel(descriptors_);
}

void Scte18RecipientPanel::editDescriptor()
{
    const int index = comboDescriptor_->currentIndex();
    // Item 0 is "Add Descriptor", so item n stands for slot n - 1: index 2 opens slot 1. This
    // holds because the items are listed in slot order without gaps. Index 0, or -1 for no
    // selection, starts a new descriptor.
    const bool opened = index <= 0 ? descriptors_->openNew() : descriptors_->openSlot(index - 1);
    if (opened)
        showOverPanel(descriptors_);
}

}  // namespace tempesta::ui
