// The alert controls against the simulated unit: payload bytes, logon or
// not, what the unit was given, and the command line's contract.
#include "link_session/cli_rig.h"
#include "link_session/link_rig.h"

#include "alerts/ops/alert_ops.h"
#include "app/cli/cli_alert.h"
#include "app/cli/cli_unit.h"

using namespace tempesta;

namespace {

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(AlertPayloads, AreTheBytesTheUnitExpects)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> got, expected;
    };
    const Case cases[] = {
        {"send", alerts::EncodePayload("RWT-018097-018000+0015-"),
         [] {
             auto b = Bytes("RWT-018097-018000+0015-");
             b.push_back(0);
             return b;
         }()},
        {"eom", alerts::EomPayload(), {'N', 'N', 'N', 'N', 0}},
        {"trigger", alerts::TriggerPayload(), {0, 0, 0, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

class AlertOps : public linkrig::Rig {};

TEST_F(AlertOps, SendGoesUnderASessionAndAbortWithoutOne)
{
    startTcp();
    const std::string header = "RWT-018097-018000+0015-";
    ASSERT_TRUE(alerts::SendAlert(*dev, "1234", header));
    EXPECT_EQ(unit->alertState().lastEncoded, header);
    const auto* encode = lastOf(link::cmd::kEncode);
    ASSERT_NE(encode, nullptr);
    EXPECT_GE(encode->parameter, uint32_t(link::limits::kFirstSession));
    EXPECT_EQ(countOf(link::cmd::kAudioSwitch), 0) << "no audio switch unless asked";

    ASSERT_TRUE(alerts::SendEom(*dev, "1234", {true}));
    EXPECT_EQ(unit->alertState().lastEncoded, "NNNN");
    EXPECT_EQ(unit->alertState().audioSwitch, 1);

    unit->clearRequestLog();
    ASSERT_TRUE(alerts::AbortAlert(*dev));
    EXPECT_EQ(unit->alertState().aborts, 1);
    EXPECT_EQ(countOf(link::cmd::kLogon), 0);
    EXPECT_EQ(lastOf(link::cmd::kAbortAlert)->parameter, 0u);
    ASSERT_TRUE(alerts::TriggerAlert(*dev));
    EXPECT_EQ(unit->alertState().triggers, 1);
    EXPECT_EQ(unit->openSessions(), 0);
    EXPECT_TRUE(host.pagesAreEnabled);
}

TEST_F(AlertOps, TriggerOnTextFramingHasNothingToSend)
{
    sim::Options o;
    o.generation = sim::Generation::Older;
    startSerial(o);
    EXPECT_FALSE(alerts::TriggerAlert(*dev));
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().title, "Trigger Alert Failed");
    EXPECT_EQ(host.shown.back().text, "An error occurred while triggering the alert");
    EXPECT_EQ(unit->alertState().triggers, 0);
}

class AlertCli : public clirig::CliRig {
protected:
    int run(const QStringList& args)
    {
        return runWith([](const QString& r, const QStringList& a, QByteArray& o,
                          QByteArray& e) { return cli::alertCommand(r, a, o, e); },
                       args);
    }
};

TEST_F(AlertCli, SendNeedsYesAndAValidHeader)
{
    writeSite("plant", "Ethernet TCP Port", "1234");
    EXPECT_EQ(run({"send", "--site", "plant", "--event", "RWT", "--location", "18097", "18000", "--duration", "0015"}),
              2);
    EXPECT_TRUE(err.contains("RWT-018097-018000+0015-"));
    EXPECT_EQ(unit->requestsReceived(), 0);

    EXPECT_EQ(run({"send", "--site", "plant", "--event", "RWT", "--duration", "0015", "--yes"}), 1);
    EXPECT_TRUE(err.contains("Invalid EAS Message - No County Selected"));
    EXPECT_EQ(run({"send", "--site", "plant", "--event", "RWT", "--location", "18097", "--duration", "0115", "--yes"}),
              1);
    EXPECT_TRUE(err.contains("Invalid EAS Duration."));
    EXPECT_EQ(unit->requestsReceived(), 0) << "a refused header never connects";

    ASSERT_EQ(run({"send", "--site", "plant", "--event", "rwt", "--location", "18097", "18000", "--duration", "0015",
                   "--originator", "EAS", "--yes"}),
              0)
        << err.toStdString();
    EXPECT_EQ(json()["header"].toString(), "RWT-018097-018000+0015-");
    EXPECT_EQ(unit->alertState().lastEncoded, "RWT-018097-018000+0015-");

    ASSERT_EQ(run({"eom", "--site", "plant", "--yes"}), 0) << err.toStdString();
    EXPECT_EQ(unit->alertState().lastEncoded, "NNNN");
    ASSERT_EQ(run({"abort", "--site", "plant"}), 0) << err.toStdString();
    EXPECT_EQ(unit->alertState().aborts, 1);
    EXPECT_EQ(run({"trigger", "--site", "plant"}), 2);
    ASSERT_EQ(run({"trigger", "--site", "plant", "--yes"}), 0);
    EXPECT_EQ(unit->alertState().triggers, 1);

    out.clear();
    err.clear();
    EXPECT_EQ(cli::unitCommand(root(), {"reset", "--site", "plant"}, out, err), 2);
    ASSERT_EQ(cli::unitCommand(root(), {"reset", "--site", "plant", "--yes"}, out, err), 0) << err.toStdString();
    EXPECT_EQ(unit->alertState().resets, 1);
}

}  // namespace
