#pragma once
// The Counties page: the unit's locations (CountyTable) with the county of
// license above the grid. Add opens the county picker, Edit (and a
// double-click on a row) the covered parts of the row's county; Delete and
// "County of License" change the table directly.
#include "ui/pages/config_page_context.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTableView;

namespace tempesta::ui {

class CountyTableModel;

class CountiesPage : public QWidget {
    Q_OBJECT
public:
    explicit CountiesPage(ConfigPageContext context, QWidget* parent = nullptr);

    // Re-reads CountyTable into the grid and the county of license label;
    // marks nothing.
    void refresh();

    // "Add", and a double-click below the rows: the county picker.
    void addCounties();
    // "Edit", and a double-click on a row: the covered parts of `location`.
    void editCounty(long long location);
    // "Delete" and the Delete key: removes the selected row's location.
    void deleteSelected();
    // "County of License": the selected row's entry swaps places with entry 0.
    void setCountyOfLicense();

    QTableView* grid() const { return grid_; }
    CountyTableModel* model() const { return model_; }
    QLabel* licensedCountyLabel() const { return labelLicensed_; }
    QPushButton* addButton() const { return btnAdd_; }
    QPushButton* editButton() const { return btnEdit_; }
    QPushButton* deleteButton() const { return btnDelete_; }
    QPushButton* countyOfLicenseButton() const { return btnLicense_; }

    // Run after the page changed its record (the window shows the reminder).
    std::function<void()> changed;

private:
    void recordChanged(long long keepSelected);
    // The wait for the operator ran the event loop; one editor at a time.
    bool editing_ = false;

    ConfigPageContext c_;
    CountyTableModel* model_;
    QTableView* grid_;
    QLabel* labelLicensed_;
    QPushButton* btnAdd_;
    QPushButton* btnEdit_;
    QPushButton* btnDelete_;
    QPushButton* btnLicense_;
};

}  // namespace tempesta::ui
