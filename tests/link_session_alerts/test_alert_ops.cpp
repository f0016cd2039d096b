// The alert controls against the simulated unit: payload bytes, logon or
// not, what the unit was given, and the command line's contract.
#include "link_session/cli_rig.h"
#include "link_session/link_rig.h"

#include "alerts/ops/alert_ops.h"
#include "app/cli/cli_alert.h"
#include "app/cli/cli_unit.h"
#include "config/config_file.h"
#include "config/record_fields.h"
#include "config/system_config.h"

using namespace tempesta;

namespace {

// Tests the alert controls at three depths: the payload builders by themselves, the send, end,
// abort and trigger calls against a simulated unit, and the command line functions with their exit
// codes. The simulated unit keeps what it was given in alertState() and logs its requests, so a
// test acts through the device or the command line and then reads the unit's side. A refused
// header is proved by a request count of zero, which also rules out a log on. The unit has to be
// started, or the site written, before anything is sent.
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
             // A string_view carries no terminator, but the payload does: the 23 characters of the
             // header are followed by one zero byte.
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
    // The request parameter carries the session id. A value from kFirstSession up shows that a log
    // on came before the encode; the abort below carries 0 in the same place.
    EXPECT_GE(encode->parameter, uint32_t(link::limits::kFirstSession));
    EXPECT_EQ(countOf(link::cmd::kAudioSwitch), 0) << "no audio switch unless asked";

    // The braced true asks for the audio switch, which the send above left at its default.
    ASSERT_TRUE(alerts::SendEom(*dev, "1234", {true}));
    EXPECT_EQ(unit->alertState().lastEncoded, "NNNN");
    EXPECT_EQ(unit->alertState().audioSwitch, 1);

    // The two sends logged on, so the log has to be emptied before log ons are counted for the
    // abort.
    unit->clearRequestLog();
    ASSERT_TRUE(alerts::AbortAlert(*dev));
    EXPECT_EQ(unit->alertState().aborts, 1);
    EXPECT_EQ(countOf(link::cmd::kLogon), 0);
    EXPECT_EQ(lastOf(link::cmd::kAbortAlert)->parameter, 0u);
    ASSERT_TRUE(alerts::TriggerAlert(*dev));
    EXPECT_EQ(unit->alertState().triggers, 1);
    // The sessions the two sends opened must have been logged off again; one left behind would
    // keep this above 0.
    EXPECT_EQ(unit->openSessions(), 0);
    EXPECT_TRUE(host.pagesAreEnabled);
}

// The text framing of the older generation has no trigger request. The call must return false and
// tell the operator, and the unit must see no trigger.
TEST_F(AlertOps, TriggerOnTextFramingHasNothingToSend)
{
    sim::Options o;
    o.generation = sim::Generation::Older;
    startSerial(o);
    EXPECT_FALSE(alerts::TriggerAlert(*dev));
    // back() on an empty list is undefined, so this stops the test before the reads below.
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().title, "Trigger Alert Failed");
    EXPECT_EQ(host.shown.back().text, "An error occurred while triggering the alert");
    EXPECT_EQ(unit->alertState().triggers, 0);
}

TEST_F(AlertOps, AHeaderNamingALocationTwiceNeverReachesTheUnit)
{
    startTcp();
    EXPECT_FALSE(alerts::SendAlert(*dev, "1234", "RWT-018097-018000-018097+0015-"));
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().title, "Encode EAS Alert Failed");
    // The message adds the place name and drops the leading zero: 018097 in the header is shown as
    // 18097.
    EXPECT_TRUE(host.shown.back().text.contains("Marion, IN (18097) is in the EAS Message more than once"))
        << host.shown.back().text.toStdString();
    // Zero requests means that the check runs ahead of the log on, not just ahead of the encode.
    EXPECT_EQ(unit->requestsReceived(), 0);
    EXPECT_EQ(unit->alertState().encodes, 0);
}

class AlertCli : public clirig::CliRig {
protected:
    int run(const QStringList& args)
    {
        // runWith hands over the root and the out and err buffers that the tests read afterwards;
        // the result is alertCommand's exit code.
        return runWith([](const QString& r, const QStringList& a, QByteArray& o,
                          QByteArray& e) { return cli::alertCommand(r, a, o, e); },
                       args);
    }
};

// Exit codes tell the outcomes apart: 2 when --yes is missing, 1 when no valid header can be made,
// 0 when the command went through. The steps share one unit, so its counters add up through the
// test.
TEST_F(AlertCli, SendNeedsYesAndAValidHeader)
{
    writeSite("plant", "Ethernet TCP Port", "1234");
    // Without --yes the command stops but still shows the header it would send. The location 18097
    // is padded to six digits, giving 018097.
    EXPECT_EQ(run({"send", "--site", "plant", "--event", "RWT", "--location", "18097", "18000", "--duration", "0015"}),
              2);
    EXPECT_TRUE(err.contains("RWT-018097-018000+0015-"));
    EXPECT_EQ(unit->requestsReceived(), 0);

    EXPECT_EQ(run({"send", "--site", "plant", "--event", "RWT", "--duration", "0015", "--yes"}), 1);
    EXPECT_TRUE(err.contains("Invalid EAS Message - No County Selected"));
    // 0115 is one hour and fifteen minutes. EAS durations above one hour go in half-hour steps, so
    // this is refused although its four digits are well formed.
    EXPECT_EQ(run({"send", "--site", "plant", "--event", "RWT", "--location", "18097", "--duration", "0115", "--yes"}),
              1);
    EXPECT_TRUE(err.contains("Invalid EAS Duration."));
    EXPECT_EQ(unit->requestsReceived(), 0) << "a refused header never connects";

    // Lower-case rwt comes out as RWT, and --originator EAS is accepted because it matches the
    // site; it does not show in the header text.
    ASSERT_EQ(run({"send", "--site", "plant", "--event", "rwt", "--location", "18097", "18000", "--duration", "0015",
                   "--originator", "EAS", "--yes"}),
              0)
        << err.toStdString();
    EXPECT_EQ(json()["header"].toString(), "RWT-018097-018000+0015-");
    EXPECT_EQ(unit->alertState().lastEncoded, "RWT-018097-018000+0015-");

    ASSERT_EQ(run({"eom", "--site", "plant", "--yes"}), 0) << err.toStdString();
    EXPECT_EQ(unit->alertState().lastEncoded, "NNNN");
    // Abort goes through without --yes, unlike send, trigger and reset in this test.
    ASSERT_EQ(run({"abort", "--site", "plant"}), 0) << err.toStdString();
    EXPECT_EQ(unit->alertState().aborts, 1);
    EXPECT_EQ(run({"trigger", "--site", "plant"}), 2);
    ASSERT_EQ(run({"trigger", "--site", "plant", "--yes"}), 0);
    // One trigger, not two: the call without --yes left nothing on the unit.
    EXPECT_EQ(unit->alertState().triggers, 1);

    // unitCommand is called directly and not through run(), so the buffers are emptied by hand
    // here.
    out.clear();
    err.clear();
    EXPECT_EQ(cli::unitCommand(root(), {"reset", "--site", "plant"}, out, err), 2);
    ASSERT_EQ(cli::unitCommand(root(), {"reset", "--site", "plant", "--yes"}, out, err), 0) << err.toStdString();
    EXPECT_EQ(unit->alertState().resets, 1);
}

TEST_F(AlertCli, SendRefusesRepeatedLocationsAndAnotherOriginatorBeforeConnecting)
{
    writeSite("plant", "Ethernet TCP Port", "1234");
    // The site's originator is the factory's EAS; a second site's is WXR.
    writeSite("weather", "Ethernet TCP Port", "1234");
    {
        config::ConfigImage image;
        ASSERT_NE(config::loadConfigFile(image, configPath("weather")), config::FileFormat::None);
        // sc refers into the image, so writing through it changes what SaveConfigFile stores, even
        // though sc itself is const.
        const auto sc = image.record(config::Section::SystemConfig);
        // Checks the starting value, so that WXR is a real change and the weather site truly
        // differs from the factory setting.
        ASSERT_EQ(config::system_info::originator(sc), "EAS");
        config::record_fields::setShortString(sc, config::system_info::kOriginator, config::system_info::kOriginatorMax,
                                              "WXR");
        ASSERT_TRUE(config::SaveConfigFile(image, configPath("weather")));
    }
    // --yes is among the shared arguments, so an exit code of 2 below cannot come from a missing
    // confirmation.
    const QStringList send{"send", "--event", "RWT", "--duration", "0015", "--yes"};
    struct Case {
        const char* name;
        QStringList args;
        const char* errContains;
    };
    // EAS is the right originator at plant and the wrong one at weather, which shows that the
    // site's own file decides. It is typed as eas in the last case and reported as EAS.
    const Case refused[] = {
        {"a location twice",
         {"--site", "plant", "--location", "18097", "18000", "18097"},
         "Marion, IN (18097) is in the EAS Message more than once"},
        {"the same location at once twice",
         {"--site", "plant", "--location", "18000", "18000"},
         "State of Indiana (18000) is in the EAS Message more than once"},
        {"another originator",
         {"--site", "plant", "--location", "18097", "--originator", "CIV"},
         "--originator CIV: the unit sends its configured originator EAS"},
        {"the factory's originator at a site with its own",
         {"--site", "weather", "--location", "18097", "--originator", "eas"},
         "--originator EAS: the unit sends its configured originator WXR"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(send + c.args), 2);
        EXPECT_TRUE(err.contains(c.errContains)) << err.toStdString();
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        // The count is not reset between cases, so one request from an earlier case would also
        // show here.
        EXPECT_EQ(unit->requestsReceived(), 0) << "nothing goes to the unit";
    }

    // The configured originator, in any case, is accepted and changes nothing.
    const Case accepted[] = {
        {"the site's originator", {"--site", "weather", "--location", "18097", "--originator", "wxr"}, ""},
        {"no originator", {"--site", "weather", "--location", "18097"}, ""},
    };
    for (const Case& c : accepted) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run(send + c.args), 0) << err.toStdString();
        EXPECT_EQ(unit->alertState().lastEncoded, "RWT-018097+0015-");
    }
    // One encode for each accepted case; a refused one that slipped through would raise this above
    // 2.
    EXPECT_EQ(unit->alertState().encodes, 2);
}

TEST_F(AlertCli, SendPutsTheLocationsInTheListsOrder)
{
    writeSite("plant", "Ethernet TCP Port", "1234");
    // Typed out of the list's (alphabetical) order: Marion, State of Indiana, Boone.
    ASSERT_EQ(run({"send", "--site", "plant", "--event", "RWT", "--location", "18097", "18000", "18011", "--duration",
                   "0015", "--yes"}),
              0)
        << err.toStdString();
    // The order goes by name, not by number: 018000 ends up last, though it would come first if
    // the codes were sorted.
    EXPECT_EQ(json()["header"].toString(), "RWT-018011-018097-018000+0015-");
    EXPECT_EQ(unit->alertState().lastEncoded, "RWT-018011-018097-018000+0015-");
}

}  // namespace
