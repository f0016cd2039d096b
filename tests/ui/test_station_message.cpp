// The station message editor as the operator types into it: changing the
// display mode to compare never loses text, and only what is stored is cut.
#include "app/core/tool.h"
#include "config/eas_config.h"
#include "config/sections.h"
#include "link/operator_host.h"
#include "ui/dialogs/endec_cfg_dialog.h"
#include "ui/dialogs/station_message_panel.h"
#include "ui/pages/config_page_context.h"
#include "ui/pages/general_page.h"
#include "ui/pages/view_binding.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tempesta;
using config::Section;

namespace {

namespace sm = config::station_messages;

const QString kTyped = QStringLiteral("Channel 7 News at Six, Weather at Seven.");

TEST(StationMessageText, ToggleBetweenCrawlAndCaptionKeepsTheTypedText)
{
    ui::StationMessagePanel panel;
    std::vector<uint8_t> record(sm::kLength, 0);
    sm::defaults(record);
    record[sm::kMode] = sm::kCrawl;
    panel.show(record);
    ASSERT_EQ(kTyped.size(), 40);
    QTest::keyClicks(panel.text(), kTyped);
    ASSERT_EQ(panel.text()->toPlainText(), kTyped);

    panel.mode()->setCurrentIndex(sm::kCaption);
    EXPECT_EQ(panel.text()->toPlainText(), kTyped);
    EXPECT_EQ(panel.textLimit(), 25);
    panel.mode()->setCurrentIndex(sm::kCrawl);
    EXPECT_EQ(panel.text()->toPlainText(), kTyped);

    std::vector<uint8_t> back(sm::kLength, 0);
    panel.read(back);
    EXPECT_EQ(sm::text(back), kTyped.toStdString());

    // A caption stores its first 25; the box still holds all 40.
    panel.mode()->setCurrentIndex(sm::kCaption);
    panel.read(back);
    EXPECT_EQ(back[sm::kMode], sm::kCaption);
    EXPECT_EQ(sm::text(back), kTyped.left(25).toStdString());
    EXPECT_EQ(panel.text()->toPlainText(), kTyped);
}

TEST(StationMessageText, ACaptionStillStopsTypingAtItsLimit)
{
    ui::StationMessagePanel panel;
    std::vector<uint8_t> record(sm::kLength, 0);
    sm::defaults(record);
    record[sm::kMode] = sm::kCaption;
    panel.show(record);
    QTest::keyClicks(panel.text(), kTyped);
    EXPECT_EQ(panel.text()->toPlainText(), kTyped.left(25));

    // A longer text brought over from a crawl is kept but may not grow.
    panel.mode()->setCurrentIndex(sm::kCrawl);
    panel.text()->moveCursor(QTextCursor::End);
    QTest::keyClicks(panel.text(), kTyped.mid(25));
    ASSERT_EQ(panel.text()->toPlainText(), kTyped);
    panel.mode()->setCurrentIndex(sm::kCaption);
    panel.text()->moveCursor(QTextCursor::End);
    QTest::keyClicks(panel.text(), "XYZ");
    EXPECT_EQ(panel.text()->toPlainText(), kTyped);
}

TEST(StationMessageText, AcceptInCaptionStoresTwentyFiveOfACrawlText)
{
    QTemporaryDir dir;
    app::Tool tool{app::Workspace::at(dir.path())};
    ui::ViewBinder binder{tool.image()};
    link::ScriptedHost host;
    ui::Twnd_endec_cfg_gui dialog;
    ui::ConfigPageContext context{tool, binder, host};
    context.endecDialog = &dialog;
    context.mainPassword = [] { return QString(); };
    sm::defaults(tool.image().record(Section::StationMessages));
    ui::GeneralPage page(context, nullptr);

    // Acts once the window waits for the operator.
    bool acted = false;
    QString afterToggles;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (acted || !dialog.isVisible() || dialog.answer() != ui::EditorAnswer::Pending)
            return;
        acted = true;
        ui::StationMessagePanel& p = *dialog.stationPanel();
        p.mode()->setCurrentIndex(sm::kCrawl);
        QTest::keyClicks(p.text(), kTyped);
        p.mode()->setCurrentIndex(sm::kCaption);
        p.mode()->setCurrentIndex(sm::kCrawl);
        afterToggles = p.text()->toPlainText();
        p.mode()->setCurrentIndex(sm::kCaption);
        p.acceptButton()->click();
    });
    timer.start();
    page.stationMessageButton()->click();
    ASSERT_TRUE(acted);
    EXPECT_EQ(afterToggles, kTyped);
    const auto stored = tool.image().record(Section::StationMessages);
    EXPECT_EQ(stored[sm::kMode], sm::kCaption);
    EXPECT_EQ(sm::text(stored), kTyped.left(25).toStdString());
    EXPECT_TRUE(tool.image().changed(Section::StationMessages));
}

}  // namespace
