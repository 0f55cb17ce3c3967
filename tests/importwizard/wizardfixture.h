#pragma once

#include <importwizard/importenvironment.h>
#include <importwizard/importer.h>
#include <importwizard/importrouter.h>
#include <importwizard/loadoldaccountslistviewcontroller.h>
#include <importwizard/loadoldbaseviewcontroller.h>
#include <importwizard/loadoldnavigationviewcontroller.h>
#include <importwizard/loadoldscenes.h>
#include <importwizard/loadoldwizard.h>
#include <platform/store/objectcontext.h>
#include <rules/debitaccountviewmodel.h>
#include <ui/navigationviewcontroller.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwick::test {

/// Collects the warnings the program logs while it lives.
class WarningLog {
public:
    WarningLog();
    ~WarningLog();
    QStringList messages() const;
};

/// What the import asked of the world outside, in order: "alert <title>", "open <path>",
/// "close". Answers the opener with `openingError`.
class Recorder final : public QObject {
    Q_OBJECT
public:
    ImportEnvironment environment();
    /// Runs the event loop until `done` holds or nothing more is recorded for a while.
    bool waitFor(const std::function<bool()> &done);

    QStringList events;
    /// What the last import reported as left out or changed.
    QList<ImportReport::Entry> reported;
    QList<AlertDescription> alerts;
    std::optional<ImportError> openingError;

Q_SIGNALS:
    void recorded();

private:
    friend class RecordingOpener;
    friend class RecordingAlerts;
    void record(const QString &event);
};

/// A wizard screen with nothing of its own, standing in for the screens other parts show.
class StandInScreen final : public LoadOldBaseViewController {
    Q_OBJECT
public:
    explicit StandInScreen(const QString &name);
};

/// A router with a title prefix of its own, and optionally the Windows edition's opening text.
class TestRouter final : public ImportRouter {
public:
    TestRouter(NavigationViewController *navigation, const QString &prefix,
               const QString &openingText = {});
    QString windowPrefix() const override { return m_prefix; }

protected:
    QString openingStatusText() const override;

private:
    QString m_prefix;
    QString m_openingText;
};

/// An importer whose steps the test writes.
class TestImporter final : public Importer {
public:
    using Importer::Importer;
    using Importer::setContainer;

    std::function<void(TestImporter &)> firstStep;
    std::shared_ptr<int> conversions = std::make_shared<int>(0);

protected:
    void openSource() override;
    void convertRemainingData(LoadOldAccountsListViewController *screen) override;
};

/// A wizard window: the frame with a stand-in file screen as its root, a router, and the
/// recorder its importers report to.
struct Wizard {
    Wizard();
    ~Wizard();
    /// Lets every running transition end.
    void settle();
    std::shared_ptr<TestImporter> makeImporter(const QString &newPath = {});
    QString statusText() const;

    std::unique_ptr<NavigationViewController> navigation;
    std::unique_ptr<TestRouter> router;
    Recorder recorder;
};

/// The document an import stored at \a path, opened to read back; null if it does not open.
std::unique_ptr<platform::ObjectContext> openStoredDocument(const QString &path);

/// Whether `entries` name the record with the reason of `reasonKey`.
bool reports(const QList<ImportReport::Entry> &entries, ImportReport::Kind kind,
             ImportReport::Outcome outcome, const QString &record, const QString &reasonKey);

/// The old-data wizard with the world outside recorded; the shared environment and account
/// editor are put back at the end.
class WizardImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerLoadOldScenes();
        previousEnvironment = ImportEnvironment::shared();
        ImportEnvironment::setShared(recorder.environment());
    }

    void TearDown() override
    {
        wizard.reset();
        QThreadPool::globalInstance()->waitForDone();
        LoadOldAccountsListViewController::setSharedEditor({});
        ImportEnvironment::setShared(previousEnvironment);
    }

    /// Lets the account editor of the review mend an account with \a mend, at once.
    static void editAccountsWith(std::function<void(DebitAccountViewModel &)> mend)
    {
        LoadOldAccountsListViewController::setSharedEditor(
            [mend = std::move(mend)](QWidget *, DebitAccountViewModel &model,
                                     const DebitAccountValidator::Errors &,
                                     std::function<void()> completion) {
                mend(model);
                completion();
            });
    }

    /// What the user types into the account editor for an account that writes into \a folder.
    static void completeAccount(DebitAccountViewModel &model, const QString &folder)
    {
        model.setFileTemplate(QStringLiteral("Zahlungen.xml"));
        model.setRawFormat(1);
        model.setFileLocation(folder);
        model.setAddressName(QStringLiteral("Muster AG"));
        model.setPostalCode(QStringLiteral("8000"));
        model.setCity(QStringLiteral("Zürich"));
    }

    void showWizard()
    {
        wizard = makeImportWizard();
        wizard->setTransitionDuration(0);
        wizard->show();
    }

    template<class T>
    T *waitForScreen()
    {
        // The caller finds out from the answer whether the screen came.
        (void)QTest::qWaitFor(
            [this] {
                return qobject_cast<T *>(wizard->topController()) != nullptr &&
                       !wizard->isTransitioning();
            },
            10000);
        return qobject_cast<T *>(wizard->topController());
    }

    Recorder recorder;
    ImportEnvironment previousEnvironment;
    std::unique_ptr<LoadOldNavigationViewController> wizard;
};

} // namespace tarnwick::test
