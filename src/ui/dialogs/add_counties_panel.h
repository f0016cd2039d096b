#pragma once
// The county picker of the Encoder/Decoder Configuration window: a state,
// then its counties (or the one item of a marine or lake area). ACCEPT, a
// double-click or Enter in the list works out which locations to add; the
// Counties page stores them. The window itself shows only the county limit.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace tempesta::ui {

inline constexpr char kCountyLimitMessage[] = "A maximum of 64 counties is supported.";

// What adding the selected items of a state's list to the configured
// locations comes to, without a window.
struct CountyAddPlan {
    int result = -1;              // 1: something was added (or the whole area is new)
    std::vector<uint32_t> added;  // in the order they are to be stored
    bool limitShown = false;      // the county limit stopped the adding
};
// `stateNumber` 1-99 (0: no state chosen); `selectedItems` the texts of the
// chosen list items, in list order.
CountyAddPlan PlanCountyAdd(int stateNumber, std::span<const uint32_t> configured,
                            std::span<const std::string> selectedItems);

// The list items for a state (by its row in the state table).
std::vector<std::string> StateCountyItems(int stateRow);

class AddCountiesPanel : public QWidget {
    Q_OBJECT
public:
    explicit AddCountiesPanel(QWidget* parent = nullptr);

    // Clears the choice and remembers which locations are configured.
    void show(std::vector<uint32_t> configured);
    // Runs the plan for the current choice; shows the limit through
    // `limitMessage`, unselects the items that were taken.
    CountyAddPlan accept();
    const CountyAddPlan& plan() const { return plan_; }

    QComboBox* states() const { return comboState_; }
    QListWidget* counties() const { return listFips_; }
    QPlainTextEdit* longName() const { return memoLongName_; }
    QPushButton* acceptButton() const { return btnAccept_; }
    QPushButton* cancelButton() const { return btnCancel_; }
    // The state row (in the state table) of the chosen state, -1 for none.
    int chosenStateRow() const { return stateRow_; }

    std::function<void(const QString& text)> limitMessage;
    // ACCEPT, a double-click and Enter in the list, after the plan was made.
    std::function<void()> accepted;

private:
    void stateChosen(int item);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QComboBox* comboState_;
    QListWidget* listFips_;
    QPlainTextEdit* memoLongName_;
    QPushButton* btnAccept_;
    QPushButton* btnCancel_;
    int stateRow_ = -1;
    std::vector<uint32_t> configured_;
    CountyAddPlan plan_;
};

}  // namespace tempesta::ui
