#pragma once
// The Main page: the selected site with its buttons, the connection fields
// and the configuration file and clock buttons. The connection fields are
// rows of the window's ViewBinder over MainInfo, the tool's own settings of
// the site: they are saved with the site but never sent to the unit, so an
// edit shows no reminder to upload. Every change also goes to the link's
// settings at once.
#include "ui/pages/view_binding.h"

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tempesta::app {
class Tool;
}
namespace tempesta::link {
class ComPortMap;
class DeviceLink;
class OperatorHost;
}  // namespace tempesta::link

namespace tempesta::ui {

class TwndTempestamsg;

class MainPage : public QWidget {
    Q_OBJECT
public:
    struct Context {
        app::Tool& tool;
        ViewBinder& binder;
        link::OperatorHost& host;
        std::function<link::DeviceLink&()> link;
        link::ComPortMap& ports;
        // The link type question is asked in the wait window; the pages are
        // disabled meanwhile.
        TwndTempestamsg* wait;
        QWidget* pages;
        // The buttons' commands that belong to the window.
        std::function<void(bool deleteMode)> selectSite;
        std::function<void(bool modifyMode)> addSite;
        std::function<void(bool exportMode)> importConfig;
        std::function<void()> connect;
        std::function<void()> disconnect;
        std::function<void()> programTime;
        std::function<void()> programConfig;
        std::function<void()> queryConfig;
    };

    MainPage(Context context, QWidget* parent = nullptr);

    // The link takes the fields as they are; the record too, unless the
    // tool is starting up or switching sites (the fields were just filled
    // from it).
    void connectionFieldChanged();
    // "SELECT": the link type, then for a serial link the port.
    void selectCommDevice();
    // The device field, the site's record and the link together.
    void setCommDevice(const QString& device);
    // The site's name as the page shows it.
    void showSiteName(const QString& shown);
    // The address field focused with its text selected, ready to be typed over.
    void selectAddress();

    QString password() const;
    QLabel* labelManualMode() const { return labelManualMode_; }
    QLabel* labelEndecType() const { return labelEndecType_; }
    QLineEdit* editCommDevice() const { return editCommDevice_; }
    QPushButton* btnSelectCommDev() const { return btnSelectCommDev_; }
    QLineEdit* editIp() const { return editIp_; }
    QSpinBox* spinTcpPort() const { return spinTcpPort_; }
    QLineEdit* editPassword() const { return editPassword_; }
    QCheckBox* cbRemember() const { return cbRemember_; }
    QPushButton* btnConnect() const { return btnConnect_; }

private:
    QWidget* buildSiteBox();
    QWidget* buildConnection();
    QWidget* buildFiles();
    void bindConnection();

    Context c_;
    QLabel* labelCurrSite_ = nullptr;
    QLabel* labelManualMode_ = nullptr;
    QLabel* labelEndecType_ = nullptr;
    QLineEdit* editCommDevice_ = nullptr;
    QPushButton* btnSelectCommDev_ = nullptr;
    QLineEdit* editTelNum_ = nullptr;
    QLineEdit* editIp_ = nullptr;
    QSpinBox* spinTcpPort_ = nullptr;
    QLineEdit* editPassword_ = nullptr;
    QCheckBox* cbRemember_ = nullptr;
    QPushButton* btnConnect_ = nullptr;
    QPushButton* btnDisconnect_ = nullptr;
};

}  // namespace tempesta::ui
