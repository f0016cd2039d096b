/*
 * Edits one account entry held as raw bytes. show() keeps a copy of the bytes in shown_, decodes
 * them and fills the controls; validate() judges what the controls then hold without storing
 * anything, and read() decodes shown_ again, replaces the fields that have controls and writes the
 * result to the caller's span. So show() has to come before the other two, and shown_ is what
 * carries the unedited bytes across. read() does no checking of its own, which leaves the caller
 * to run validate() first.
 */
#include "ui/dialogs/user_account_panel.h"

#include "alerts/eas_header.h"
#include "config/user_config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tempesta::ui {

namespace ua = config::user_accounts;

namespace {

// Item i is bit i of the account's interfaces word, so the order here is part of the stored
// format: MODEM is row 2 and stands for 1 << 2 = 4.
constexpr const char* kInterfaceItems[] = {"Front Panel", "Serial Port", "MODEM", "Telephone", "Ethernet"};
constexpr const char* kRightItems[] = {"Configuration", "System Tests", "EAS Alerts", "Messaging"};
// The rights each box stands for; a box is shown checked when any of its
// bits is set.
constexpr uint16_t kRightBits[] = {ua::kConfiguration, ua::kSystemTests, ua::kEasAlerts, ua::kMessaging};
// Both tables are indexed by the same row. The assertion compares only their lengths, so a new
// right must go into the same position in each.
static_assert(std::size(kRightItems) == std::size(kRightBits));
constexpr int kCountyLists = 3;
constexpr size_t kMinName = 4;

// Rows keep the order of `items`, because callers use the row number as a bit or table index. The
// flags leave out Qt::ItemIsSelectable, so a row can be checked but not highlighted.
QListWidget* checkList(const char* objectName, std::span<const char* const> items, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(objectName));
    for (const char* text : items) {
        auto* item = new QListWidgetItem(QString::fromLatin1(text), list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

bool checked(const QListWidget* list, int i) { return list->item(i)->checkState() == Qt::Checked; }

QLineEdit* secretBox(const char* objectName, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(objectName));
    e->setMaxLength(maxLength);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// One 128-byte entry read through the record module, so the panel sees the
// fields exactly as the grid and the unit do.
ua::Account AccountOf(std::span<const uint8_t> entry)
{
    // ua::account() reads an entry out of a whole record, so the entry is placed in slot 0 of a
    // blank one. A short entry is followed by zeros, a long one is cut.
    std::vector<uint8_t> one(ua::kLength, 0);
    const auto slot = ua::entry(std::span<uint8_t>(one), 0);
    std::copy_n(entry.begin(), std::min(entry.size(), slot.size()), slot.begin());
    return ua::account(one, 0);
}

std::string latin1(const QString& s) { return s.toLatin1().toStdString(); }

}  // namespace

// Counts the leading digits and stops at the first other character. With the minimum of 4,
// "1234ab" passes, while "12a456" counts 2 and fails although it holds five digits.
bool UserPinAcceptable(const QString& pin)
{
    int digits = 0;
    for (int i = 0; i < pin.size() && i < int(ua::kMaxPin); ++i) {
        if (pin[i] < QLatin1Char('0') || pin[i] > QLatin1Char('9'))
            break;
        ++digits;
    }
    return digits >= int(ua::kMinPin);
}

// Only the run before the first refused character counts: "abcd/e" reaches 4 and passes, "abc/def"
// stops at 3 and fails. An accented letter lies above 0x7F and also ends the run.
bool UserPasswordAcceptable(const QString& password)
{
    int good = 0;
    for (int i = 0; i < password.size() && i < int(ua::kMaxText); ++i) {
        const char16_t c = password[i].unicode();
        const bool bad = c < 0x20 || c >= 0x7F || c == u'"' || c == u'\'' || c == u'/' || c == u'\\' || c == u'`';
        if (bad)
            break;
        ++good;
    }
    return good >= int(ua::kMinText);
}

UserAccountPanel::UserAccountPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName("panel_user_config");
    auto* layout = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    editName_ = new QLineEdit(this);
    editName_->setObjectName("edit_user_name");
    editName_->setMaxLength(int(ua::kMaxText));
    form->addRow("User Name", editName_);
    editPin_ = secretBox("edit_user_pin", int(ua::kMaxPin), this);
    editPin2_ = secretBox("edit_user_pin_confirm", int(ua::kMaxPin), this);
    editPassword_ = secretBox("edit_user_password", int(ua::kMaxText), this);
    editPassword2_ = secretBox("edit_user_password_confirm", int(ua::kMaxText), this);
    form->addRow("User PIN", editPin_);
    form->addRow("Confirm PIN", editPin2_);
    form->addRow("User Password", editPassword_);
    form->addRow("Confirm Password", editPassword2_);
    cbShowSecrets_ = new QCheckBox("Show PIN and Password", this);
    cbShowSecrets_->setObjectName("cb_show_user_secrets");
    form->addRow(QString(), cbShowSecrets_);
    layout->addLayout(form);

    auto* lists = new QHBoxLayout;
    auto* ports = new QGroupBox("Allowed Interfaces", this);
    auto* portsLayout = new QVBoxLayout(ports);
    listPorts_ = checkList("cblist_user_ports", kInterfaceItems, ports);
    portsLayout->addWidget(listPorts_);
    auto* access = new QGroupBox("Access Rights", this);
    auto* accessLayout = new QVBoxLayout(access);
    listAccess_ = checkList("cblist_user_access", kRightItems, access);
    accessLayout->addWidget(listAccess_);
    lists->addWidget(ports);
    lists->addWidget(access);
    layout->addLayout(lists, 1);

    auto* countyBox = new QGroupBox("Counties", this);
    auto* countyLayout = new QVBoxLayout(countyBox);
    for (int i = 0; i < kCountyLists; ++i) {
        auto* combo = new QComboBox(countyBox);
        combo->setObjectName(QStringLiteral("combo_user_county%1").arg(i + 1));
        if (i > 0)
            combo->installEventFilter(this);
        countyLayout->addWidget(combo);
        counties_.push_back(combo);
    }
    layout->addWidget(countyBox);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnAccept_ = new QPushButton("ACCEPT", this);
    btnAccept_->setObjectName("btn_user_accept");
    btnCancel_ = new QPushButton("CANCEL", this);
    btnCancel_->setObjectName("btn_user_cancel");
    for (QPushButton* b : {btnAccept_, btnCancel_}) {
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(cbShowSecrets_, &QCheckBox::toggled, this, &UserAccountPanel::revealSecrets);
}

void UserAccountPanel::revealSecrets(bool on)
{
    const auto mode = on && cbShowSecrets_->isEnabled() ? QLineEdit::Normal : QLineEdit::Password;
    for (QLineEdit* e : {editPin_, editPin2_, editPassword_, editPassword2_})
        e->setEchoMode(mode);
}

void UserAccountPanel::show(std::span<const uint8_t> entry, const QStringList& countyItems, bool mayShowSecrets,
                            bool administrator)
{
    // Copied first, because read() and rightsFromBoxes() start from these bytes later, when the
    // caller's span may be gone. Resizing pads a short entry with zeros.
    shown_.assign(entry.begin(), entry.end());
    shown_.resize(ua::kEntryBytes, 0);
    const ua::Account a = AccountOf(shown_);

    editName_->setText(QString::fromLatin1(a.name.c_str()));
    editName_->setEnabled(!administrator);
    editPin_->setText(QString::fromLatin1(a.pin.c_str()));
    editPin2_->setText(editPin_->text());
    editPassword_->setText(QString::fromLatin1(a.password.c_str()));
    editPassword2_->setText(editPassword_->text());
    cbShowSecrets_->setChecked(false);
    cbShowSecrets_->setEnabled(mayShowSecrets);
    cbShowSecrets_->setVisible(mayShowSecrets);
    // setChecked(false) emits toggled only if the box was on, so the masking is also done directly
    // here.
    revealSecrets(false);

    for (QComboBox* combo : counties_) {
        combo->clear();
        combo->addItems(countyItems);
        // Adding items to an empty combo box selects its first item, so the selection is cleared
        // to make an unused list show no county.
        combo->setCurrentIndex(-1);
    }
    // `list` advances only when a county is found in countyItems, so the counties close up: with
    // slots 0 and 2 used and slot 1 zero, the first two combos are filled and the third stays
    // blank. A location outside 1000 to 99999 counts as an empty slot.
    int list = 0;
    for (size_t slot = 0; slot < size_t(kCountyLists) && list < kCountyLists; ++slot) {
        const uint32_t location = a.counties[slot];
        if (location < 1000 || location > 99999)
            continue;
        for (int i = 0; i < countyItems.size(); ++i) {
            if (alerts::ItemLocationNumber(latin1(countyItems[i])) == location) {
                counties_[size_t(list++)]->setCurrentIndex(i);
                break;
            }
        }
    }

    for (int i = 0; i < listAccess_->count(); ++i)
        listAccess_->item(i)->setCheckState(administrator || (a.permissions & kRightBits[i]) ? Qt::Checked
                                                                                             : Qt::Unchecked);
    for (int i = 0; i < listPorts_->count(); ++i)
        listPorts_->item(i)->setCheckState(administrator || (a.interfaces >> i) & 1 ? Qt::Checked : Qt::Unchecked);
    listAccess_->setEnabled(!administrator);
    listPorts_->setEnabled(!administrator);
}

// The first failed test answers false, and the caller is not told which one it was. ua::conflict()
// comes last, so it sees only texts that passed the other tests; a negative result means no clash.
bool UserAccountPanel::validate(std::span<const uint8_t> accounts, int index) const
{
    const QString name = editName_->text(), pin = editPin_->text(), password = editPassword_->text();
    if (size_t(name.size()) < kMinName || size_t(pin.size()) < ua::kMinPin || size_t(password.size()) < ua::kMinText)
        return false;
    if (pin != editPin2_->text() || password != editPassword2_->text())
        return false;
    if (!UserPinAcceptable(pin) || !UserPasswordAcceptable(password))
        return false;
    const bool anyCounty =
        std::any_of(counties_.begin(), counties_.end(), [](const QComboBox* c) { return c->currentIndex() >= 0; });
    if (!anyCounty)
        return false;
    return ua::conflict(accounts, 0, latin1(name), latin1(pin), latin1(password), index) < 0;
}

// Say a box stands for bits 0x3: while it is checked, an account that held 0x1 keeps 0x1 and one
// that held neither gets 0x3; unchecked, it gives up both.
uint16_t UserAccountPanel::rightsFromBoxes() const
{
    const uint16_t stored = AccountOf(shown_).permissions;
    uint16_t rights = 0;
    for (int i = 0; i < listAccess_->count(); ++i) {
        if (!checked(listAccess_, i))
            continue;
        // A box left as it was shown keeps the bits the account had under
        // it: a partial right is never widened by opening the editor.
        const uint16_t had = stored & kRightBits[i];
        rights |= had ? had : kRightBits[i];
    }
    return rights;
}

void UserAccountPanel::read(bool administrator, std::span<uint8_t> entry) const
{
    ua::Account a = AccountOf(shown_);

    // These fields come from the fixed administrator account, not from the disabled controls. PIN,
    // password and counties are read from the controls for both kinds of account.
    if (administrator) {
        const ua::Account admin = ua::administrator();
        a.userNumber = admin.userNumber;
        a.interfaces = admin.interfaces;
        a.permissions = admin.permissions;
        a.priority = admin.priority;
        a.name = admin.name;
    } else {
        a.name = latin1(editName_->text()).substr(0, ua::kMaxText);
        a.permissions = rightsFromBoxes();
        a.interfaces = 0;
        for (int i = 0; i < listPorts_->count(); ++i)
            if (checked(listPorts_, i))
                a.interfaces |= uint16_t(1u << i);
    }
    a.pin = latin1(editPin_->text()).substr(0, ua::kMaxPin);
    a.password = latin1(editPassword_->text()).substr(0, ua::kMaxText);

    // The three lists own the first three slots; a fourth county, which the
    // editor cannot show, stays as it was.
    for (int s = 0; s < kCountyLists; ++s)
        a.counties[size_t(s)] = 0;
    // Chosen counties are packed to the front: a blank first list and a county in the second put
    // that county in slot 0. Clearing the slots above is what lets the test for a value below 1000
    // find a free one.
    for (const QComboBox* combo : counties_) {
        const QString text = combo->currentIndex() >= 0 ? combo->currentText() : QString();
        if (text.size() <= 6)
            continue;
        const uint32_t location = alerts::ItemLocationNumber(latin1(text));
        if (location < 1000 || location > 99999)
            continue;
        for (int s = 0; s < kCountyLists; ++s) {
            if (a.counties[size_t(s)] < 1000) {
                a.counties[size_t(s)] = location;
                break;
            }
        }
    }
    // Written over the shown bytes, so what the account form does not carry stays.
    std::vector<uint8_t> one(ua::kLength, 0);
    // `slot` is a view into `one`, so the shown bytes must be copied in before setAccount() puts
    // the edited fields over them; the other order would bring the old values back.
    const auto slot = ua::entry(std::span<uint8_t>(one), 0);
    std::copy(shown_.begin(), shown_.end(), slot.begin());
    ua::setAccount(one, 0, a);
    const size_t n = std::min(entry.size(), slot.size());
    std::copy(slot.begin(), slot.begin() + std::ptrdiff_t(n), entry.begin());
}

// A key pressed on the second or third county list clears its choice, and returning true keeps the
// key from the combo box itself. The first list has no filter installed, so keys work on it as
// usual.
bool UserAccountPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        for (size_t i = 1; i < counties_.size(); ++i) {
            if (watched == counties_[i]) {
                counties_[i]->setCurrentIndex(-1);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tempesta::ui
