/*
 * Moves values between the byte records of the configuration image and Qt controls. Each kind of
 * control has a helper that registers a row with two closures, one decoding the field into the
 * control and one encoding it back. An edit runs the section's apply, which gathers its rows into
 * the live record, while refresh carries the record to the controls. Both raise the `filling_`
 * count, so control changes made meanwhile start no further apply. The rows hold plain control
 * pointers, so the controls must outlive the use of their rows.
 */
#include "ui/pages/view_binding.h"

#include <QPointer>

#include "common/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

namespace tempesta::ui {

namespace {

// Builds the value from the highest byte down: bytes 34 12 with width 2 give 0x1234. Bytes past
// the record's end count as zero, so a short record reads without overrunning. Width is at most 4.
uint32_t ReadLe(std::span<const uint8_t> r, size_t offset, int width)
{
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | (offset + size_t(i) < r.size() ? r[offset + size_t(i)] : 0);
    return v;
}

// Stores the low `width` bytes of v, lowest first; higher bits are dropped, and so are bytes that
// would fall past the record's end.
void WriteLe(std::span<uint8_t> r, size_t offset, int width, uint32_t v)
{
    for (int i = 0; i < width && offset + size_t(i) < r.size(); ++i)
        r[offset + size_t(i)] = uint8_t(v >> (8 * i));
}

// A value of `width` bytes read as signed when the field is.
int32_t Signed(uint32_t v, int width)
{
    const int bits = 8 * width;
    if (bits >= 32)
        return int32_t(v);
    // Flipping the sign bit and subtracting it extends the sign: for width 1, 0xFE becomes 0x7E,
    // and less 0x80 that is -2.
    const uint32_t sign = 1u << (bits - 1);
    return int32_t((v ^ sign) - sign);
}

}  // namespace

ViewBinder::ViewBinder(config::ConfigImage& image, QObject* parent) : QObject(parent), image_(image) {}

void ViewBinder::connectChange(QWidget* control, config::Section s)
{
    // The guard stands before beforeApply as well, so interlocks do not run for values the program
    // itself fills in.
    auto changed = [this, control, s] {
        if (filling() || (startingUp && startingUp()))
            return;
        if (beforeApply)
            beforeApply(control);
        apply(s);
    };
    // A control of a type not in this chain gets no connection; its row is then read only when
    // something else applies the section.
    if (auto* b = qobject_cast<QSpinBox*>(control))
        connect(b, &QSpinBox::valueChanged, this, changed);
    else if (auto* c = qobject_cast<QCheckBox*>(control))
        connect(c, &QCheckBox::toggled, this, changed);
    else if (auto* x = qobject_cast<QComboBox*>(control))
        connect(x, &QComboBox::currentIndexChanged, this, changed);
    else if (auto* e = qobject_cast<QLineEdit*>(control))
        connect(e, &QLineEdit::textChanged, this, changed);
    else if (auto* l = qobject_cast<QSlider*>(control))
        connect(l, &QSlider::valueChanged, this, changed);
}

void ViewBinder::add(Binding b)
{
    // A control may have several rows but is connected once, or one edit would apply several
    // times. The connection carries the first row's section, so rows sharing a control belong to
    // one section.
    const bool seen = std::any_of(rows_.begin(), rows_.end(), [&](const Binding& r) { return r.control == b.control; });
    if (!seen)
        connectChange(b.control, b.section);
    rows_.push_back(std::move(b));
}

void ViewBinder::spin(QSpinBox* box, config::Section s, size_t offset, int width, int bias, bool isSigned)
{
    add({box, s,
         [=](std::span<const uint8_t> r, QWidget*) {
             const uint32_t raw = ReadLe(r, offset, width);
             const qint64 v = isSigned ? qint64(Signed(raw, width)) : qint64(raw);
             // The control shows stored minus bias, limited to the box's range: with bias 1 and
             // minimum 1, a stored 0 gives -1 and shows as 1.
             box->setValue(int(std::clamp<qint64>(v - bias, box->minimum(), box->maximum())));
         },
         [=](QWidget*, std::span<uint8_t> r) { WriteLe(r, offset, width, uint32_t(box->value() + bias)); }});
}

void ViewBinder::slider(QSlider* sl, config::Section s, size_t offset, int width, int bias, bool unsign)
{
    add({sl, s,
         [=](std::span<const uint8_t> r, QWidget*) {
             const int v = int(ReadLe(r, offset, width));
             // With `unsign` the record holds the magnitude of a negative position: stored 20
             // shows as -20 and is written back as 20. The bias plays no part then.
             sl->setValue(unsign ? -v : v - bias);
         },
         [=](QWidget*, std::span<uint8_t> r) {
             WriteLe(r, offset, width, uint32_t(unsign ? -sl->value() : sl->value() + bias));
         }});
}

void ViewBinder::check(QCheckBox* box, config::Section s, size_t offset, int width, uint32_t mask, bool inverted)
{
    add({box, s,
         [=](std::span<const uint8_t> r, QWidget*) {
             box->setChecked(((ReadLe(r, offset, width) & mask) != 0) != inverted);
         },
         [=](QWidget*, std::span<uint8_t> r) {
             // The field is read first so that bits outside the mask survive. With field 0x05,
             // mask 0x04 and `inverted`, checking the box writes 0x01.
             uint32_t v = ReadLe(r, offset, width);
             const bool set = box->isChecked() != inverted;
             v = set ? (v | mask) : (v & ~mask);
             WriteLe(r, offset, width, v);
         }});
}

void ViewBinder::combo(QComboBox* box, config::Section s, size_t offset, int width, std::vector<uint32_t> values,
                       std::function<int(uint32_t)> shown)
{
    add({box, s,
         [=](std::span<const uint8_t> r, QWidget*) {
             const uint32_t v = ReadLe(r, offset, width);
             int item = 0;
             if (shown) {
                 item = shown(v);
             } else {
                 const auto it = std::find(values.begin(), values.end(), v);
                 item = it == values.end() ? 0 : int(it - values.begin());
             }
             // The inner max keeps the clamp's upper bound from being -1 when the box has no
             // items.
             box->setCurrentIndex(std::clamp(item, 0, std::max(0, box->count() - 1)));
         },
         [=](QWidget*, std::span<uint8_t> r) {
             const int item = box->currentIndex();
             // With no selection, or an item beyond `values`, the field keeps its bytes.
             if (item >= 0 && size_t(item) < values.size())
                 WriteLe(r, offset, width, values[size_t(item)]);
         }});
}

void ViewBinder::text(QLineEdit* edit, config::Section s, size_t offset, size_t max)
{
    edit->setMaxLength(int(max));
    add({edit, s,
         [=](std::span<const uint8_t> r, QWidget*) {
             // The stored length is capped at `max`, so a larger length byte cannot draw in the
             // fields that follow.
             const size_t n = std::min<size_t>(offset < r.size() ? r[offset] : 0, max);
             edit->setText(QString::fromLatin1(reinterpret_cast<const char*>(r.data() + offset + 1), qsizetype(n)));
         },
         [=](QWidget*, std::span<uint8_t> r) {
             // The record keeps 8-bit text; anything else becomes "?".
             QByteArray t = edit->text().left(int(max)).toLatin1();
             // The field takes max + 1 bytes; if the record cannot hold all of them, nothing is
             // written.
             if (offset + 1 + max > r.size())
                 return;
             r[offset] = uint8_t(t.size());
             // Clearing the whole field first leaves no tail of a longer old text: with max 5,
             // "AB" is stored as 02 41 42 00 00 00.
             std::fill(r.begin() + qsizetype(offset) + 1, r.begin() + qsizetype(offset + 1 + max), uint8_t(0));
             std::copy(t.begin(), t.end(), r.begin() + qsizetype(offset) + 1);
         }});
}

void ViewBinder::ipv4(QLineEdit* edit, config::Section s, size_t offset)
{
    add({edit, s,
         [=](std::span<const uint8_t> r, QWidget*) {
             edit->setText(QString::fromStdString(text::ipv4ToText(ReadLe(r, offset, 4))));
         },
         [=](QWidget*, std::span<uint8_t> r) {
             // This runs on each edit of the text, so a half-typed address is converted and stored
             // too.
             WriteLe(r, offset, 4, text::ipv4FromText(edit->text().trimmed().toStdString()));
         }});
}

void ViewBinder::followUpdates(QObject* owner, std::function<void(config::Section)> hook)
{
    QPointer<QObject> alive(owner);
    // Each call wraps the hook already set, and older hooks run first. Assigning afterUpdate
    // directly later would drop the whole chain. The link of a destroyed owner stays but skips its
    // hook.
    afterUpdate = [alive, hook = std::move(hook), previous = afterUpdate](config::Section s) {
        if (previous)
            previous(s);
        if (alive)
            hook(s);
    };
}

bool ViewBinder::sanitizes(config::Section s) const
{
    return std::find(withoutSanitize.begin(), withoutSanitize.end(), s) == withoutSanitize.end();
}

void ViewBinder::refresh(config::Section s)
{
    // A count and not a flag, so that a refresh started from an afterUpdate hook does not end the
    // outer one's protection early.
    ++filling_;
    if (sanitizes(s))
        image_.sanitize(s);
    const std::span<const uint8_t> r = image_.record(s);
    for (const Binding& b : rows_) {
        if (b.section != s)
            continue;
        const QSignalBlocker block(b.control);
        b.show(r, b.control);
    }
    if (afterUpdate)
        afterUpdate(s);
    --filling_;
}

void ViewBinder::refreshAll()
{
    // Gathers each section once, in row order, so that a section with many rows is sanitized and
    // shown a single time.
    std::vector<config::Section> seen;
    for (const Binding& b : rows_)
        if (std::find(seen.begin(), seen.end(), b.section) == seen.end())
            seen.push_back(b.section);
    for (const config::Section s : seen)
        refresh(s);
}

void ViewBinder::apply(config::Section s)
{
    if (filling() || (startingUp && startingUp()))
        return;
    const std::span<uint8_t> r = image_.record(s);
    // The rows write straight into the live record, so the comparison needs a copy taken
    // beforehand.
    const std::vector<uint8_t> before(r.begin(), r.end());
    for (const Binding& b : rows_)
        if (b.section == s)
            b.take(b.control, r);
    if (sanitizes(s))
        image_.sanitize(s);
    // Compared after sanitize, so an edit that sanitize turns back into the old bytes does not
    // count as a change. The span `r` is still in use here, which relies on sanitize working in
    // place.
    const bool differs = !std::equal(before.begin(), before.end(), r.begin(), r.end());
    if (differs)
        image_.markChanged(s);
    // What sanitize clamped shows as it is now; a text box keeps what is
    // being typed (its length is bounded by the box already).
    ++filling_;
    for (const Binding& b : rows_) {
        if (b.section != s || qobject_cast<QLineEdit*>(b.control))
            continue;
        const QSignalBlocker block(b.control);
        b.show(r, b.control);
    }
    // Runs with `filling_` raised: a value that a hook puts into a bound control starts no apply
    // and reaches the record only with a later one.
    if (afterUpdate)
        afterUpdate(s);
    --filling_;
    // Asks for the section's mark and not `differs`, so a section marked earlier is announced
    // again even when this apply altered nothing.
    if (image_.changed(s)) {
        image_.setUnsavedChanges(true);
        const bool strip = std::find(withoutStrip.begin(), withoutStrip.end(), s) == withoutStrip.end();
        emit sectionChanged(s, strip);
    }
}

}  // namespace tempesta::ui
