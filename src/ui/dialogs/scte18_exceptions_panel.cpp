/*
 * Edits a list of channel exceptions in work_, a private buffer laid out like a whole entry, and
 * mirrors it in a list widget. load() fills the buffer from an entry and store() writes it back;
 * in between, the buttons change the buffer through the record's helpers and then call
 * listAgain(), which rebuilds the widget from it. Row numbers and exception indices therefore
 * match. Selecting a row copies that exception into the edit boxes, but edits there reach the
 * buffer only through ADD or MODIFY.
 */
#include "ui/dialogs/scte18_exceptions_panel.h"

#include "ui/dialogs/editor_panel_parts.h"

#include "common/bytes.h"
#include "config/scte18_config.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace tempesta::ui {

namespace sc = config::scte18;
using editor_parts::makeButton;

namespace {

// The numbers are stored in 16 bits, so the casts of spin box values to uint16_t lose nothing.
constexpr int kMaxValue = 0xFFFF;
// The type sits at offset 0, before these two; all three are 16-bit little-endian values.
constexpr size_t kValue1 = 2, kValue2 = 4;  // within one exception

// There is no index check here: callers keep i below count() or, in load(), below the stored count
// once that has been limited.
std::span<const uint8_t> exceptionAt(std::span<const uint8_t> e, size_t i)
{
    return e.subspan(sc::kExceptions + i * sc::kExceptionBytes, sc::kExceptionBytes);
}

bool usedType(uint16_t type) { return type == sc::kInBand || type == sc::kOutOfBand; }

QSpinBox* makeSpin(const char* objectName, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(objectName));
    s->setRange(0, kMaxValue);
    return s;
}

}  // namespace

Scte18ExceptionsPanel::Scte18ExceptionsPanel(QWidget* parent) : QWidget(parent), work_(sc::kEntryBytes, 0)
{
    setObjectName("panel_scte18_exceptions");
    auto* layout = new QVBoxLayout(this);

    auto* title = new QLabel("SCTE-18 Exceptions", this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    layout->addWidget(new QLabel("Exception List", this));
    list_ = new QListWidget(this);
    list_->setObjectName("list_selected_exceptions");
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list_, 1);

    cbInBand_ = new QCheckBox("In-band exception reference", this);
    cbInBand_->setObjectName("cb_exception_reference");
    layout->addWidget(cbInBand_);

    auto* grid = new QGridLayout;
    lblFirst_ = new QLabel("Major Channel", this);
    spinFirst_ = makeSpin("spin_exception_major", this);
    auto* lblMinor = new QLabel("Minor Channel", this);
    spinMinor_ = makeSpin("spin_exception_minor", this);
    grid->addWidget(lblFirst_, 0, 0);
    grid->addWidget(spinFirst_, 0, 1);
    grid->addWidget(lblMinor, 1, 0);
    grid->addWidget(spinMinor_, 1, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    auto* edit = new QHBoxLayout;
    btnAdd_ = makeButton("btn_add_exception", "ADD", this);
    btnModify_ = makeButton("btn_modify_exception", "MODIFY", this);
    btnDelete_ = makeButton("btn_delete_exception", "DELETE", this);
    edit->addWidget(btnAdd_);
    edit->addWidget(btnModify_);
    edit->addWidget(btnDelete_);
    edit->addStretch(1);
    btnOk_ = makeButton("btn_accept_exceptions", "OK", this);
    edit->addWidget(btnOk_);
    layout->addLayout(edit);

    connect(list_, &QListWidget::currentRowChanged, this, &Scte18ExceptionsPanel::showSelected);
    connect(cbInBand_, &QCheckBox::toggled, this, &Scte18ExceptionsPanel::referenceChanged);
    connect(btnAdd_, &QPushButton::clicked, this, &Scte18ExceptionsPanel::addClicked);
    connect(btnModify_, &QPushButton::clicked, this, &Scte18ExceptionsPanel::modifyClicked);
    connect(btnDelete_, &QPushButton::clicked, this, &Scte18ExceptionsPanel::deleteClicked);
    connect(btnOk_, &QPushButton::clicked, this, &Scte18ExceptionsPanel::finished);

    cbInBand_->setChecked(true);
    referenceChanged();
}

// Any type other than in-band gets the out-of-band text, which leaves out value2. load() and
// boxType() let only those two types into the list.
QString Scte18ExceptionsPanel::itemText(uint16_t type, uint16_t value1, uint16_t value2)
{
    if (type == sc::kInBand)
        return QStringLiteral("In-band, Major Channel %1, Minor Channel %2").arg(value1).arg(value2);
    return QStringLiteral("Out-of-band, Source ID %1").arg(value1);
}

size_t Scte18ExceptionsPanel::count() const { return bytes::le16(work_, sc::kExceptionCount); }

void Scte18ExceptionsPanel::load(std::span<const uint8_t> e)
{
    std::fill(work_.begin(), work_.end(), uint8_t(0));
    // An entry too short to hold every field is read as having no exceptions, so the loop never
    // reads past its end.
    size_t stored = e.size() >= sc::kEntryBytes ? bytes::le16(e, sc::kExceptionCount) : 0;
    if (stored > sc::kMaxExceptions)
        stored = 0;
    size_t n = 0;
    for (; n < stored; ++n) {
        const auto x = exceptionAt(e, n);
        // The first place with another type ends the list even if more follow. With a stored count
        // of 5 and an unused type in the third place, n stops at 2 and 2 becomes the count, which
        // keeps the working copy free of gaps.
        if (!usedType(bytes::le16(x, 0)))
            break;
        std::copy(x.begin(), x.end(), work_.begin() + std::ptrdiff_t(sc::kExceptions + n * sc::kExceptionBytes));
    }
    bytes::setLe16(work_, sc::kExceptionCount, uint16_t(n));

    // An empty list starts the boxes on an in-band reference of 0, 0 rather
    // than on whatever the previous entry left there.
    cbInBand_->setChecked(true);
    spinFirst_->setValue(0);
    spinMinor_->setValue(0);
    listAgain(n > 0 ? 0 : -1);
}

void Scte18ExceptionsPanel::store(std::span<uint8_t> e) const
{
    if (e.size() < sc::kEntryBytes)
        return;
    const size_t n = count();
    // All places are copied, not just the first n, so exceptions the entry held before do not
    // linger behind a shorter list.
    std::copy_n(work_.begin() + std::ptrdiff_t(sc::kExceptions), sc::kMaxExceptions * sc::kExceptionBytes,
                e.begin() + std::ptrdiff_t(sc::kExceptions));
    bytes::setLe16(e, sc::kExceptionCount, uint16_t(n));
}

void Scte18ExceptionsPanel::listAgain(int select)
{
    // clear() and setCurrentRow() would otherwise emit currentRowChanged and run showSelected()
    // while the list is being rebuilt. With the signal blocked, the selected row has to be shown
    // by the direct call below.
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (size_t i = 0; i < count(); ++i) {
        const auto x = exceptionAt(work_, i);
        list_->addItem(itemText(bytes::le16(x, 0), bytes::le16(x, kValue1), bytes::le16(x, kValue2)));
    }
    if (select >= 0 && select < list_->count()) {
        list_->setCurrentRow(select);
        showSelected();
    } else {
        // The boxes are left alone here, so the numbers of a deleted last exception can be put
        // back with ADD.
        list_->setCurrentRow(-1);
    }
}

void Scte18ExceptionsPanel::showSelected()
{
    const int row = list_->currentRow();
    if (row < 0 || size_t(row) >= count())
        return;
    const auto x = exceptionAt(work_, size_t(row));
    cbInBand_->setChecked(bytes::le16(x, 0) == sc::kInBand);
    spinFirst_->setValue(bytes::le16(x, kValue1));
    spinMinor_->setValue(bytes::le16(x, kValue2));
    // toggled() is not emitted when the tick stays the same, so the label and the minor box are
    // brought up to date directly.
    referenceChanged();
}

void Scte18ExceptionsPanel::referenceChanged()
{
    const bool inBand = cbInBand_->isChecked();
    lblFirst_->setText(inBand ? QStringLiteral("Major Channel") : QStringLiteral("Source ID"));
    spinMinor_->setEnabled(inBand);
}

uint16_t Scte18ExceptionsPanel::boxType() const
{
    return cbInBand_->isChecked() ? uint16_t(sc::kInBand) : uint16_t(sc::kOutOfBand);
}

// An out-of-band reference has no second number; storing the disabled box's
// value would make two equal source IDs look different.
uint16_t Scte18ExceptionsPanel::boxMinor() const
{
    return cbInBand_->isChecked() ? uint16_t(spinMinor_->value()) : uint16_t(0);
}

void Scte18ExceptionsPanel::addClicked()
{
    // The working copy has no gaps, so the record's "first free place" is
    // the end of the list, and an equal entry is found and rewritten in place.
    const int at = sc::putException(work_, -1, boxType(), uint16_t(spinFirst_->value()), boxMinor());
    // A negative result leaves the list and its selection as they were.
    if (at >= 0)
        listAgain(at);
}

void Scte18ExceptionsPanel::modifyClicked()
{
    const int row = list_->currentRow();
    if (row < 0 || size_t(row) >= count())
        return;
    sc::putException(work_, row, boxType(), uint16_t(spinFirst_->value()), boxMinor());
    listAgain(row);
}

void Scte18ExceptionsPanel::deleteClicked()
{
    const int row = list_->currentRow();
    if (row < 0 || size_t(row) >= count())
        return;
    sc::removeException(work_, size_t(row));
    // The selection stays on the same row, or moves up if the last row went: deleting row 2 of 3
    // gives min(2, 1) = 1. Deleting the only exception gives min(0, -1) = -1, no selection. The
    // cast to int matters, since an unsigned count of 0 minus 1 would wrap.
    listAgain(std::min(row, int(count()) - 1));
}

}  // namespace tempesta::ui
