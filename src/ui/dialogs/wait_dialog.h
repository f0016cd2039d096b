#pragma once
// The small always-on-top window that long operations show: a message with
// CANCEL, the site panel, the link type panel and the upload panel. Buttons
// only record their outcome; the waiting operation polls it.
#include <QDialog>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace tempesta::ui {

class TwndTempestamsg : public QDialog {
    Q_OBJECT
public:
    explicit TwndTempestamsg(QWidget* parent = nullptr);

    static const QString kRestMessage;

    // 0 waiting, 1 accepted, -1 cancelled.
    int siteAcceptState = 0;
    // 0 waiting, 1 accepted.
    int linkTypeAcceptState = 0;
    // 1 after ABORT was pressed; operations poll and reset it.
    int abortState = 0;
    // 1 after CANCEL was pressed.
    int cancelState = 0;

    void setMessage(const QString& text);
    void showCancel(bool visible);
    QPushButton* cancelButton() const { return cancel_; }

    enum class Panel { None, Sites, LinkType, Upload, RomBuilder };
    void showPanel(Panel p);

    // Site panel.
    QLabel* siteTitle() const { return siteTitle_; }
    QListWidget* siteList() const { return siteList_; }
    QLineEdit* siteName() const { return siteName_; }
    QLabel* siteNameLabel() const { return siteNameLabel_; }
    QPushButton* siteAccept() const { return siteAccept_; }
    QPushButton* siteCancel() const { return siteCancel_; }

    // Link type panel: true for ETHERNET.
    bool ethernetChosen() const;
    // Upload panel.
    QLabel* uploadLabel() const { return uploadLabel_; }
    QProgressBar* uploadBar() const { return uploadBar_; }
    QPushButton* abortButton() const { return abort_; }
    QCheckBox* enableTerminal() const { return enableTerminal_; }

    // ROM builder panel. The waiting operation sets the accept state to 1
    // and polls it: "OK" answers 0, "CANCEL" -1.
    int romAcceptState = 0;
    static const QString kRomPromptRest;
    QLabel* romTitle() const { return romTitle_; }
    QLabel* romPrompt() const { return romPrompt_; }
    QListWidget* romParts() const { return romParts_; }
    QPushButton* romOk() const { return romOk_; }
    QPushButton* romCancel() const { return romCancel_; }
    // The parts checked, in list order.
    std::vector<bool> romPartsChecked() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override {}  // no system close; outcomes come from the buttons

private:
    void btnPromptClick(int outcome);

    QLabel* message_;
    QPushButton* cancel_;
    QStackedWidget* panels_;
    QLabel* siteTitle_;
    QListWidget* siteList_;
    QLineEdit* siteName_;
    QLabel* siteNameLabel_;
    QPushButton* siteAccept_;
    QPushButton* siteCancel_;
    QRadioButton* serial_;
    QRadioButton* ethernet_;
    QLabel* uploadLabel_;
    QProgressBar* uploadBar_;
    QPushButton* abort_;
    QCheckBox* enableTerminal_;
    QLabel* romTitle_;
    QLabel* romPrompt_;
    QListWidget* romParts_;
    QPushButton* romOk_;
    QPushButton* romCancel_;
};

}  // namespace tempesta::ui
