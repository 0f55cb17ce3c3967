/*
 * Takes StartCoordinator through the start of the program without windows, a network or a scanner:
 * its steps are replaced by lambdas that note their names and keep the callbacks they are given. A
 * test moves the start on by calling a kept callback, first with the data of the initialization,
 * then for the version window and the master data window where they are shown. The end of the
 * start, the phone server and the scanner follow without a further call. The last test asks
 * hasPendingUpdates directly, with no coordinator.
 */
#include <app/startcoordinator.h>
#include <platform/userdefaults.h>

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

/// Records the steps as they run; the windows keep their `done` so a test ends them when it
/// likes, as a user would.
class Recorder final : public StartCoordinatorDelegate {
public:
    // The delegate's calls go into the same list as the steps, so one comparison checks their
    // order among each other.
    void startDidFinish() override { steps.push_back("finish"); }
    void startPhoneServer() override { steps.push_back("phone"); }

    // The lambdas hold `this`, so the recorder must outlive the coordinator that gets them. In the
    // tests it is a member of the fixture and the coordinator a local, which goes first.
    StartCoordinator::Steps makeSteps()
    {
        StartCoordinator::Steps made;
        made.initialize = [this](auto done) {
            steps.push_back("initialize");
            initializationDone = done;
        };
        made.versionUpdate = [this](const InitializationData &data, auto done) {
            // False means that no window was shown. `done` is neither kept nor called then, and
            // the coordinator has to go on by itself.
            if (!data.appUpdateItem)
                return false;
            steps.push_back("version");
            versionDone = done;
            return true;
        };
        made.masterDataUpdate = [this](const ExternalDataUpdates &, auto done) {
            steps.push_back("masterdata");
            masterDataDone = done;
        };
        made.launchScanner = [this](const QString &path) -> std::optional<qint64> {
            steps.push_back("scanner " + path.toStdString());
            // A made-up process id, which the coordinator should report unchanged.
            return 4242;
        };
        return made;
    }

    std::vector<std::string> steps;
    // Empty until its step has run, as are the two below; calling one too early throws
    // std::bad_function_call.
    std::function<void(InitializationData)> initializationDone;
    std::function<void()> versionDone;
    std::function<void()> masterDataDone;
};

class StartSequence : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Members are built in the order they are declared: `folder` must stay above, as its path is
    // used here.
    platform::UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    Recorder recorder;
};

TEST_F(StartSequence, RunsEveryWindowInOrderAndEachStepOnce)
{
    defaults.setValue(u"QZ_scanner.bundle_path"_s, u"/opt/scanner/bin/scanner"_s);
    StartCoordinator coordinator(recorder.makeSteps(), defaults);
    coordinator.setDelegate(&recorder);
    coordinator.start();
    // The second start must do nothing: "initialize" stands only once in the list checked below.
    coordinator.start();
    ASSERT_TRUE(recorder.initializationDone);

    InitializationData data;
    data.appUpdateItem = AppcastItem{u"2.1.0"_s};
    data.updates = ExternalDataUpdates{};
    recorder.initializationDone(data);
    // The callbacks are each called twice, as a window might report its end twice. A repeat must
    // neither show a window again nor skip the one now open.
    recorder.initializationDone(data);
    EXPECT_EQ(recorder.steps, (std::vector<std::string>{"initialize", "version"}));

    recorder.versionDone();
    recorder.versionDone();
    EXPECT_EQ(recorder.steps.back(), "masterdata");
    // The start is not over while the master data window is still open.
    EXPECT_FALSE(coordinator.isFinished());

    recorder.masterDataDone();
    recorder.masterDataDone();
    EXPECT_EQ(recorder.steps,
              (std::vector<std::string>{"initialize", "version", "masterdata", "finish", "phone",
                                        "scanner /opt/scanner/bin/scanner"}));
    EXPECT_EQ(coordinator.scannerProcessId(), 4242);
    // The path that was launched is also kept under the old key.
    EXPECT_EQ(defaults.value<QString>(u"QZ_old_scanner.bundle_path"_s),
              u"/opt/scanner/bin/scanner"_s);
}

TEST_F(StartSequence, WithNothingOfferedOrPendingTheDocumentsFollowTheChecks)
{
    StartCoordinator coordinator(recorder.makeSteps(), defaults);
    coordinator.setDelegate(&recorder);
    coordinator.start();
    recorder.initializationDone(InitializationData{});
    // "phonlinkEnabled" absent counts as on; no scanner path launches nothing.
    EXPECT_EQ(recorder.steps, (std::vector<std::string>{"initialize", "finish", "phone"}));
    EXPECT_TRUE(coordinator.isFinished());
    EXPECT_FALSE(coordinator.scannerProcessId());
}

TEST_F(StartSequence, PhoneServerStaysOffWhenSwitchedOffAndAnOldScannerPathIsKept)
{
    defaults.setValue(u"phonlinkEnabled"_s, false);
    defaults.setValue(u"QZ_old_scanner.bundle_path"_s, u"/opt/old"_s);
    StartCoordinator coordinator(recorder.makeSteps(), defaults);
    coordinator.setDelegate(&recorder);
    coordinator.start();
    InitializationData data;
    // An empty set of updates is still a set: the master data window runs. Left unset, as in the
    // test before, it is passed over.
    data.updates = ExternalDataUpdates{};
    recorder.initializationDone(data);
    recorder.masterDataDone();
    // There is no scanner step: a path under the old key alone launches nothing, and it is not
    // cleared either.
    EXPECT_EQ(recorder.steps, (std::vector<std::string>{"initialize", "masterdata", "finish"}));
    EXPECT_EQ(defaults.value<QString>(u"QZ_old_scanner.bundle_path"_s), u"/opt/old"_s);
}

TEST_F(StartSequence, AScannerThatDoesNotStartStillHasItsPathKept)
{
    defaults.setValue(u"QZ_scanner.bundle_path"_s, u"/nowhere/scanner"_s);
    StartCoordinator::Steps steps = recorder.makeSteps();
    // No process id is how a failed launch is told.
    steps.launchScanner = [](const QString &) { return std::optional<qint64>(); };
    StartCoordinator coordinator(steps, defaults);
    coordinator.setDelegate(&recorder);
    coordinator.start();
    recorder.initializationDone(InitializationData{});
    EXPECT_FALSE(coordinator.scannerProcessId());
    EXPECT_EQ(defaults.value<QString>(u"QZ_old_scanner.bundle_path"_s), u"/nowhere/scanner"_s);
}

// One entry for each kind, all with the same file and date. The checks passed in below ignore
// both, so their values do not matter.
ExternalDataUpdates fullList()
{
    ExternalDataUpdates updates;
    for (const ExternalData kind : allExternalData)
        updates.map[kind] = ExternalDataUpdates::Update{
            u"file"_s, QDateTime(QDate(2025, 12, 1), QTime(0, 0), QTimeZone::utc())};
    return updates;
}

TEST_F(StartSequence, PendingRules)
{
    // Says of each kind that there is nothing newer to fetch, which leaves the switches and the
    // missing entries as the only reasons for a pending update.
    const auto current = [](ExternalData, const ExternalDataUpdates::Update &) { return false; };
    EXPECT_FALSE(hasPendingUpdates(fullList(), defaults, current));

    // Switches stored as on change nothing; one stored as off makes the window run.
    for (const ExternalData kind : allExternalData)
        defaults.setValue(downloadSwitchKey(kind), true);
    EXPECT_FALSE(hasPendingUpdates(fullList(), defaults, current));
    defaults.setValue(u"preferences.download.postal_codes"_s, false);
    EXPECT_TRUE(hasPendingUpdates(fullList(), defaults, current));
    // Switched on again, so that the cases below can be pending only for their own reason.
    defaults.setValue(u"preferences.download.postal_codes"_s, true);

    ExternalDataUpdates missing = fullList();
    // A kind that the list lacks counts as pending, although the check finds nothing newer.
    missing.map.erase(ExternalData::holidays);
    EXPECT_TRUE(hasPendingUpdates(missing, defaults, current));

    EXPECT_TRUE(hasPendingUpdates(fullList(), defaults,
                                  [](ExternalData kind, const ExternalDataUpdates::Update &) {
                                      // A single kind with something newer is enough.
                                      return kind == ExternalData::configuration;
                                  }));
}

} // namespace
} // namespace tarnwick
