#pragma once
// The parts of one county an entry of the unit's county table covers: nine
// check boxes, Northwest to Southeast, bit n for box n.
#include <QWidget>

#include <cstdint>

class QListWidget;
class QPushButton;

namespace tempesta::ui {

class SubdivisionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit SubdivisionsPanel(QWidget* parent = nullptr);

    void show(uint16_t parts);
    // The boxes as a mask; bits above the ninth are never set.
    uint16_t parts() const;

    QListWidget* boxes() const { return list_; }
    QPushButton* acceptButton() const { return btnAccept_; }
    QPushButton* cancelButton() const { return btnCancel_; }

private:
    QListWidget* list_;
    QPushButton* btnAccept_;
    QPushButton* btnCancel_;
};

}  // namespace tempesta::ui
