#pragma once
// The Management page: SNMP on the network board (SnmpConfig). The five
// check boxes are rows of the window's ViewBinder; the trap servers are a
// read-only grid whose only command in this version is Delete (the server
// editor dialog does not exist yet, so Add and Edit are shown disabled).
#include "ui/pages/config_models.h"
#include "ui/pages/config_page_context.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>

class QCheckBox;
class QPushButton;
class QTableView;

namespace tempesta::ui {

// The cell texts of the server grid, without a window.
namespace snmp_view {
// The trap kinds other than the heartbeat, as words joined by ", ".
QString enabledTrapsText(uint32_t trapKinds);
QString heartbeatText(uint32_t trapKinds);
}  // namespace snmp_view

// The trap servers in use, in record order; key = the server's place (0-7).
class SnmpServerModel : public GridModel {
    Q_OBJECT
public:
    enum Column { Key, Address, Port, EnabledTraps, Heartbeat };
    explicit SnmpServerModel(QObject* parent = nullptr);
    void reload(std::span<const uint8_t> snmpConfig);
};

class ManagementPage : public QWidget {
    Q_OBJECT
public:
    ManagementPage(ConfigPageContext context, QWidget* parent = nullptr);

    // Re-reads the servers into the grid, keeping the selected place; marks nothing.
    void refresh();
    // "Delete" and the Delete key: removes the selected row's server.
    void deleteSelected();

    QTableView* grid() const { return grid_; }
    SnmpServerModel* model() const { return model_; }
    QPushButton* addButton() const { return btnAdd_; }
    QPushButton* editButton() const { return btnEdit_; }
    QPushButton* deleteButton() const { return btnDelete_; }

    // Run after the page changed its record (the window shows the reminder).
    std::function<void()> changed;

private:
    QWidget* buildSettings();
    void bind();

    ConfigPageContext c_;
    QCheckBox* enabled_ = nullptr;
    QCheckBox* configuration_ = nullptr;
    QCheckBox* encode_ = nullptr;
    QCheckBox* aborts_ = nullptr;
    QCheckBox* tests_ = nullptr;
    SnmpServerModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QPushButton* btnAdd_ = nullptr;
    QPushButton* btnEdit_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
};

}  // namespace tempesta::ui
