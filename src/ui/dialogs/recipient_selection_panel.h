#pragma once
// The locations and users an alert recipient serves. One check list of the
// county items and then the user items, with "Enable All Locations" in front;
// the stored form is a recipient list (a count and 32 little-endian u32,
// first value 0 = all).
//
// RecipientCheckList is the list with its box: the selection over-panel of
// the recipient editors holds one, the IP switch editor another of its own.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tempesta::ui {

// The number an item stands for: the 5 characters before its last one, as a
// decimal number ("Albany, WY (56001)" gives 56001). 0 for an item of 5
// characters or fewer, or when those characters are no number.
uint32_t RecipientItemNumber(const QString& item);

class RecipientCheckList : public QWidget {
    Q_OBJECT
public:
    // The list and the box get the object names given (each list keeps the
    // names its window's handlers know it by).
    RecipientCheckList(const QString& listName, const QString& allBoxName, QWidget* parent = nullptr);

    // The most numbers a recipient list holds.
    static constexpr int kMaxChecked = 32;
    static constexpr char kLimitMessage[] =
        "Cannot add Location/User\nThe maximum number of locations/users has been reached";

    // `userItems` are the user list's entries; each is listed as "User: "
    // followed by the entry. `values32` holds the 32 list values.
    void fill(const QStringList& countyItems, const QStringList& userItems, uint32_t count,
              std::span<const uint8_t> values32);
    // Writes the 32 values and returns the count: 1 with value 0 for "Enable
    // All Locations", else the checked items' numbers in list order (at most
    // 32). Nothing checked gives 0 with the first value 0; the caller decides
    // whether that stands for all.
    uint32_t read(std::span<uint8_t> values32) const;

    bool allLocations() const;
    // The numbers of the checked items, in list order, at most 32.
    std::vector<uint32_t> checkedNumbers() const;
    int checkedCount() const;

    // Where the limit message goes; by default a message box.
    std::function<void(const QString& text)> message;

    QListWidget* list() const { return list_; }
    QCheckBox* allBox() const { return cbAll_; }

private:
    void cb_all_fips_click(bool checked);
    void click_select_fips_code(QListWidgetItem* item);

    QListWidget* list_;
    QCheckBox* cbAll_;
};

// The over-panel "Locations" opens from the EAC/Evertz/DCM, overlay and
// SCTE-18 editors.
class RecipientSelectionPanel : public QWidget {
    Q_OBJECT
public:
    explicit RecipientSelectionPanel(QWidget* parent = nullptr);

    void fill(const QStringList& countyItems, const QStringList& userItems, uint32_t count,
              std::span<const uint8_t> values32)
    {
        list_->fill(countyItems, userItems, count, values32);
    }
    uint32_t read(std::span<uint8_t> values32) const { return list_->read(values32); }
    // As read(), with nothing checked standing for all (count 1, value 0):
    // a recipient that serves nobody would never get an alert.
    uint32_t readOrAll(std::span<uint8_t> values32) const;

    RecipientCheckList* checkList() const { return list_; }
    QLabel* caption() const { return caption_; }
    QListWidget* list() const;
    QCheckBox* allBox() const;
    QPushButton* okButton() const { return btnOk_; }

signals:
    void done();

private:
    QLabel* caption_;
    RecipientCheckList* list_;
    QPushButton* btnOk_;
};

}  // namespace tempesta::ui
