// tempesta-cli config retrieve | program | diff against the simulated unit.
#include "link_session/cli_rig.h"

#include "app/cli/cli_transfer.h"
#include "config/eas_config.h"
#include "config/county_config.h"

#include <QFileInfo>
#include <QJsonArray>

using namespace tempesta;

namespace {

// Drives the retrieve, diff and program commands as a user would, with the site's file on disk as
// the only thing they share between calls. Retrieve fills the file from the unit, diff compares
// the two, and program sends the file back and reads the unit again to verify. Exit codes carry
// the result: 0 for success or no difference, 3 for differences, 2 for a missing --yes or wrong
// usage, and 1 for a failure.
class CliTransfer : public clirig::CliRig {
protected:
    // The base set-up comes first, because it makes the unit that is loaded here. Without a
    // configuration in the unit there would be nothing to retrieve.
    void SetUp() override
    {
        CliRig::SetUp();
        ASSERT_TRUE(unit->loadDefaultConfiguration());
    }
    int run(const QStringList& args)
    {
        return runWith([](const QString& r, const QStringList& a, QByteArray& o, QByteArray& e) {
            return cli::transferCommand(r, a, o, e);
        }, args);
    }
    // Reads the file anew at each call, so it shows what the latest command left on disk.
    config::ConfigImage site()
    {
        config::ConfigImage image;
        EXPECT_TRUE(config::LoadConfigFile(image, configPath("plant")));
        return image;
    }
};

TEST_F(CliTransfer, RetrieveThenDiffThenProgram)
{
    writeSite("plant", "Ethernet TCP Port", "1234");
    EXPECT_EQ(run({"retrieve", "--site", "plant"}), 2);
    EXPECT_TRUE(err.contains("This Operation will Retrieve and Save the Encoder/Decoder Configuration."));
    EXPECT_EQ(unit->requestsReceived(), 0);

    ASSERT_EQ(run({"retrieve", "--site", "plant", "--yes"}), 0) << err.toStdString();
    const QJsonArray sections = json()["sections"].toArray();
    ASSERT_EQ(sections.size(), 18);
    for (const auto& s : sections)
        EXPECT_EQ(s.toObject()["result"].toString(), "read") << s.toObject()["step"].toString().toStdString();
    // An image of defaults could pass for a successful read. A valid county in entry 0 shows that
    // the unit's data reached the file.
    EXPECT_TRUE(config::county_table::validLocation(
        config::county_table::locationNumber(site().record(config::Section::CountyTable), 0)));

    ASSERT_EQ(run({"diff", "--site", "plant"}), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(json()["differences"].toArray().isEmpty());

    // The site's file changes; the unit does not yet.
    config::ConfigImage edited = site();
    // The change is made to a loaded copy and counts only once it is saved, because the commands
    // read the file.
    config::station_messages::setText(edited.record(config::Section::StationMessages), "CHANGED IN THE FILE");
    ASSERT_TRUE(config::SaveConfigFile(edited, configPath("plant")));
    // A difference has its own exit code, so a script can tell it from a failed comparison.
    ASSERT_EQ(run({"diff", "--site", "plant"}), 3);
    const QJsonArray differences = json()["differences"].toArray();
    ASSERT_FALSE(differences.isEmpty());
    EXPECT_EQ(differences[0].toObject()["section"].toString(), "StationMessages");

    // The retrieve and the diffs have already used the link, so the count is compared with this
    // value and not with 0.
    const int before = unit->requestsReceived();
    EXPECT_EQ(run({"program", "--site", "plant"}), 2);
    EXPECT_EQ(unit->requestsReceived(), before) << "without --yes nothing is sent";

    ASSERT_EQ(run({"program", "--site", "plant", "--yes"}), 0) << out.toStdString() << err.toStdString();
    const QJsonObject o = json();
    EXPECT_TRUE(QFileInfo(o["backup"].toString()).isFile());
    EXPECT_TRUE(o["verify"].toObject()["ran"].toBool());
    // The read-back ran and found nothing, which is stronger than an empty list alone: that would
    // also be empty if no verification took place.
    EXPECT_TRUE(o["verify"].toObject()["differences"].toArray().isEmpty());
    for (const auto& s : o["steps"].toArray())
        EXPECT_EQ(s.toObject()["result"].toString(), "sent") << s.toObject()["step"].toString().toStdString();
    // A separate run connects anew and agrees, so the edit is held by the unit itself.
    ASSERT_EQ(run({"diff", "--site", "plant"}), 0) << out.toStdString();
}

TEST_F(CliTransfer, PartialRunsAndUsage)
{
    writeSite("plant", "Ethernet TCP Port", "1234");
    // An unknown part is a usage error, and so is a part the command does not offer: "audio" works
    // for program below but not for diff.
    EXPECT_EQ(run({"program", "--site", "plant", "--yes", "--only", "everything"}), 2);
    EXPECT_EQ(run({"diff", "--site", "plant", "--only", "audio"}), 2);
    ASSERT_EQ(run({"program", "--site", "plant", "--yes", "--only", "user-defaults"}), 0) << err.toStdString();
    EXPECT_EQ(unit->configStore().counters().userDefaults, 1);
    ASSERT_EQ(run({"program", "--site", "plant", "--yes", "--only", "audio"}), 0) << err.toStdString();
    // Names the first step of the run, which shows that --only skips the system step that
    // otherwise leads.
    EXPECT_EQ(json()["steps"].toArray()[0].toObject()["step"].toString(), "audio-general");
    // A site that does not exist is a failure and not wrong usage, and it is told in a single
    // line.
    EXPECT_EQ(run({"retrieve", "--site", "nowhere", "--yes"}), 1);
    EXPECT_EQ(errLines(), 1);
}

}  // namespace
