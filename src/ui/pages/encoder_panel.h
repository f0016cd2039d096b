#pragma once
// The utilities page's encoder panel: an event, a duration and the site's
// counties compose the header the unit completes and sends ("Send Event to
// the Encoder"); "Send EOM" ends an alert. Composition, the county limit and
// the checks before sending are core's (eas_header).
#include "ui/pages/alert_context.h"

#include <QWidget>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

namespace tempesta::ui {

class EncoderPanel : public QWidget {
    Q_OBJECT
public:
    EncoderPanel(AlertContext context, QWidget* parent = nullptr);

    QComboBox* eventList() const { return events_; }
    // The unit's configured originator, which it puts into every header it sends.
    QLineEdit* originatorView() const { return originator_; }
    QSpinBox* hours() const { return hours_; }
    QComboBox* minutes() const { return minutes_; }
    QListWidget* counties() const { return counties_; }
    QLineEdit* headerView() const { return header_; }
    QPushButton* sendButton() const { return btnEncUp_; }
    QPushButton* eomButton() const { return btnEOMencode_; }
    QPushButton* closeButton() const { return close_; }

    // Rebuilds the county list from the site's county table (checks of
    // counties still listed are kept) and shows the panel.
    void open();
    void setDebugMode(bool on);
    // The county list again from the county table and the originator from the
    // system settings (another site, a new configuration); checks of counties
    // still listed are kept.
    void loadCounties();
    // The header as composed from the controls now.
    std::string header() const;

    void sendEvent();
    void sendEom();

private:
    std::vector<bool> checkedStates() const;
    void countyChanged(QListWidgetItem* item);
    void compose();
    void showOriginator();
    int minutesValue() const;

    AlertContext c_;
    QComboBox* events_;
    QLineEdit* originator_;
    QSpinBox* hours_;
    QComboBox* minutes_;
    QListWidget* counties_;
    QLineEdit* header_;
    QPushButton* btnEncUp_;
    QPushButton* btnEOMencode_;
    QPushButton* close_;
    std::vector<std::string> items_;
    bool applyingLimit_ = false;
};

}  // namespace tempesta::ui
