// The window's configuration transfer buttons against the simulated unit.
#include "config/county_config.h"
#include "config/main_config.h"
#include "config/system_config.h"
#include "link/device_link.h"
#include "sim_unit.h"
#include "ui/main_window.h"
#include "ui/pages/config_models.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tempesta;

TEST(TransferButtons, RetrieveThenProgramFromTheMainPage)
{
    sim::SimUnit unit;
    ASSERT_TRUE(unit.listenTcp());
    ASSERT_TRUE(unit.loadDefaultConfiguration());
    QTemporaryDir dir;
    link::ScriptedHost host;
    ui::TTempestaWnd w(app::Workspace::at(dir.path()), &host);
    w.show();
    w.editCommIp()->setText("127.0.0.1");
    w.spinCommTcpPort()->setValue(unit.tcpPort());
    w.editCommPassword()->setText("1234");
    config::main_info::setDeviceText(w.tool().image().record(config::Section::MainInfo), "Ethernet TCP Port");
    w.deviceLink().ApplyDeviceText("Ethernet TCP Port");

    auto* retrieve = w.findChild<QPushButton*>("btn_query_config");
    auto* program = w.findChild<QPushButton*>("btn_program_config");
    ASSERT_NE(retrieve, nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(retrieve->text().startsWith("Retrieve"));

    host.answers = {link::OperatorHost::Answer::Ok};
    retrieve->click();
    const auto counties = w.tool().image().record(config::Section::CountyTable);
    EXPECT_EQ(config::county_table::locationNumber(counties, 0), 18097u);
    EXPECT_EQ(host.shown.front().title, "Retrieve Encoder/Decoder Configuration");
    EXPECT_TRUE(w.pgcMain()->isEnabled());
    // The pages show what was read, without the operator switching site.
    auto* grid = w.findChild<QTableView*>("grid_fips");
    ASSERT_NE(grid, nullptr);
    const auto* model = static_cast<const ui::GridModel*>(grid->model());
    EXPECT_GE(model->rowOfKey(18097), 0);
    auto* station = w.findChild<QLineEdit*>("edit_station_id");
    ASSERT_NE(station, nullptr);
    const std::string read = config::system_info::stationId(w.tool().image().record(config::Section::SystemConfig));
    EXPECT_NE(read, "Tempesta") << "the unit's own station, not the default";
    EXPECT_EQ(station->text(), QString::fromStdString(read).trimmed());
    EXPECT_FALSE(w.findChild<QWidget*>("panel_config_changed")->isVisible()) << "reading marks no edit";

    // The operator sees what would change, in the pages' words, and agrees:
    // a retrieve keeps the site's own name, which programming sends.
    host.shown.clear();
    host.answers = {link::OperatorHost::Answer::Yes};
    program->click();
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.front().title, "Program Encoder/Decoder Configuration");
    EXPECT_TRUE(
        host.shown.front().text.startsWith("Programming will change 1 setting(s) in the Encoder/Decoder:\n\n"
                                           "General › Site Name: Demo Unit → "))
        << host.shown.front().text.toStdString();
    EXPECT_EQ(unit.configStore().counters().endMarker, 1);
    // Programmed and read back: nothing differs any more.
    host.shown.clear();
    host.answers = {link::OperatorHost::Answer::No};
    program->click();
    ASSERT_FALSE(host.shown.empty());
    EXPECT_TRUE(host.shown.front().text.startsWith("The Encoder/Decoder already holds this configuration."))
        << host.shown.front().text.toStdString();
    EXPECT_EQ(unit.configStore().counters().endMarker, 1) << "a No sends nothing";
    EXPECT_FALSE(QDir(dir.path() + "/Configs/archive").entryList(QDir::Files).isEmpty()) << "a backup was kept";
    EXPECT_TRUE(w.pgcMain()->isEnabled());
}
