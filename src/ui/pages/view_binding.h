#pragma once
// The configuration pages' one refresh / apply / compare: each page declares
// its controls as rows (control, section, how the field reads and writes),
// and this class writes records into the controls with the change handlers
// silenced, reads them back on every change, and marks a section changed
// only when a byte of it really differs. A new field is one row.
//
// Apply starts from the record as it is, so bytes no control shows (texts
// the unit keeps, carried bytes) are never touched.
#include "config/sections.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;
class QSpinBox;
class QWidget;

namespace tempesta::ui {

struct Binding {
    QWidget* control = nullptr;
    config::Section section{};
    std::function<void(std::span<const uint8_t> record, QWidget* control)> show;
    std::function<void(QWidget* control, std::span<uint8_t> record)> take;
};

class ViewBinder : public QObject {
    Q_OBJECT
public:
    // `changed(section, showStrip)` runs after an apply marked a section.
    ViewBinder(config::ConfigImage& image, QObject* parent = nullptr);

    // Rows. The control's change signal is connected to apply its section.
    void add(Binding b);
    // Common codecs; offsets are the record's byte offsets, integers little-endian.
    // Unsigned unless `isSigned` (a two's-complement field).
    void spin(QSpinBox* box, config::Section s, size_t offset, int width, int bias = 0, bool isSigned = false);
    void slider(QSlider* s, config::Section section, size_t offset, int width, int bias, bool unsign = false);
    // Bit `mask` of the `width`-byte field; `inverted` when a set bit means "off".
    void check(QCheckBox* box, config::Section s, size_t offset, int width, uint32_t mask, bool inverted = false);
    // Item i stands for values[i]; `shown` maps a stored value to an item
    // (empty: the exact value's item, else item 0).
    void combo(QComboBox* box, config::Section s, size_t offset, int width, std::vector<uint32_t> values,
               std::function<int(uint32_t)> shown = {});
    // A short string of `max` characters (length byte first).
    void text(QLineEdit* edit, config::Section s, size_t offset, size_t max);
    // Dotted IPv4 text, the address in its stored byte order.
    void ipv4(QLineEdit* edit, config::Section s, size_t offset);

    // Writes every row of the section into its control (all sections when
    // none is given), the record sanitized first, change handlers silenced.
    void refresh(config::Section s);
    void refreshAll();
    // Reads the section's controls into its record and marks it changed when
    // a byte differs. Does nothing while refreshing or starting up.
    void apply(config::Section s);

    bool filling() const { return filling_ > 0; }
    // While this says so (the window starting up), changes are not applied.
    std::function<bool()> startingUp;
    // Sections whose changes do not show the reminder strip (the connection settings).
    std::vector<config::Section> withoutStrip;
    // Sections refreshed and applied without their sanitize step: their
    // records hold states the file form does not (the connection settings
    // before a COM port was chosen); the file's writer sanitizes them.
    std::vector<config::Section> withoutSanitize;
    // Enabled states and labels that follow the values; run after every
    // refresh and apply of the section.
    std::function<void(config::Section)> afterUpdate;
    // Adds `hook` to afterUpdate for as long as `owner` lives: every page
    // shares the one binder, so each keeps what was there before it.
    void followUpdates(QObject* owner, std::function<void(config::Section)> hook);
    // Before apply reads the controls: interlocks on the control that changed.
    std::function<void(QWidget* changed)> beforeApply;

    const std::vector<Binding>& rows() const { return rows_; }

signals:
    // A section was marked changed by an apply; the window shows the strip
    // unless the section is listed in `withoutStrip`.
    void sectionChanged(config::Section s, bool showStrip);

private:
    void connectChange(QWidget* control, config::Section s);
    bool sanitizes(config::Section s) const;

    config::ConfigImage& image_;
    std::vector<Binding> rows_;
    int filling_ = 0;
};

}  // namespace tempesta::ui
