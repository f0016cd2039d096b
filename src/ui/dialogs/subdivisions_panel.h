#pragma once
// The parts of one county an entry of the unit's county table covers: nine
// check boxes, Northwest to Southeast, bit n for box n.
#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;

namespace tempesta::ui {

class SubdivisionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit SubdivisionsPanel(QWidget* parent = nullptr);

    // `county` is the county's name as the Counties page shows it, so the
    // operator sees whose parts the boxes are.
    void show(uint16_t parts, const QString& county);
    // The boxes as a mask; bits above the ninth are never set.
    uint16_t parts() const;

    QListWidget* boxes() const { return list_; }
    QLabel* countyLabel() const { return labelCounty_; }
    QPushButton* acceptButton() const { return btnAccept_; }
    QPushButton* cancelButton() const { return btnCancel_; }

private:
    QLabel* labelCounty_;
    QListWidget* list_;
    QPushButton* btnAccept_;
    QPushButton* btnCancel_;
};

}  // namespace tempesta::ui
