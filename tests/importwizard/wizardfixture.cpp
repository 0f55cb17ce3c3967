#include "wizardfixture.h"

#include <importwizard/loadoldprogressviewcontroller.h>
#include <importwizard/loadoldscenes.h>
#include <model/documentmodel.h>
#include <platform/store/persistentstore.h>
#include <resources/localizedstrings.h>

#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QThreadPool>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

namespace {

QMutex s_logMutex;
QStringList s_warnings;
QtMessageHandler s_previous = nullptr;

void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg) {
        QMutexLocker locker(&s_logMutex);
        s_warnings.append(message);
        return;
    }
    if (s_previous)
        s_previous(type, context, message);
}

} // namespace

class RecordingOpener final : public DocumentOpener {
public:
    explicit RecordingOpener(Recorder *recorder)
        : m_recorder(recorder)
    {}
    void openDocument(const QString &path, Display display, Completion completion) override
    {
        m_recorder->record(u"open "_s + path + (display == Display::Yes ? u" shown"_s : u""_s));
        completion(m_recorder->openingError);
    }

private:
    Recorder *m_recorder;
};

class RecordingAlerts final : public AlertPresenter {
public:
    explicit RecordingAlerts(Recorder *recorder)
        : m_recorder(recorder)
    {}
    void runModal(const AlertDescription &alert, QWidget *) override
    {
        m_recorder->alerts.append(alert);
        m_recorder->record(u"alert "_s + alert.messageText);
    }

private:
    Recorder *m_recorder;
};

WarningLog::WarningLog()
{
    QMutexLocker locker(&s_logMutex);
    s_warnings.clear();
    s_previous = qInstallMessageHandler(collect);
}

WarningLog::~WarningLog()
{
    qInstallMessageHandler(s_previous);
}

QStringList WarningLog::messages() const
{
    QMutexLocker locker(&s_logMutex);
    return s_warnings;
}

ImportEnvironment Recorder::environment()
{
    return ImportEnvironment{
        std::make_shared<RecordingOpener>(this), std::make_shared<RecordingAlerts>(this),
        [this](NavigationViewController *) { record(u"close"_s); },
        [this](NavigationViewController *, const QList<ImportReport::Entry> &entries,
               const std::function<void()> &close) {
            reported = entries;
            record(u"report"_s);
            close();
        }};
}

void Recorder::record(const QString &event)
{
    events.append(event);
    Q_EMIT recorded();
}

bool Recorder::waitFor(const std::function<bool()> &done)
{
    QSignalSpy spy(this, &Recorder::recorded);
    while (!done()) {
        if (!spy.wait(5000))
            return done();
    }
    return true;
}

StandInScreen::StandInScreen(const QString &name)
{
    setObjectName(name);
    setWindowTitle(name);
}

TestRouter::TestRouter(NavigationViewController *navigation, const QString &prefix,
                       const QString &openingText)
    : ImportRouter(navigation)
    , m_prefix(prefix)
    , m_openingText(openingText)
{}

QString TestRouter::openingStatusText() const
{
    return m_openingText.isEmpty() ? ImportRouter::openingStatusText() : m_openingText;
}

void TestImporter::openSource()
{
    if (firstStep)
        firstStep(*this);
}

void TestImporter::convertRemainingData(LoadOldAccountsListViewController *)
{
    ++*conversions;
}

Wizard::Wizard()
    : navigation(std::make_unique<NavigationViewController>())
    , router(std::make_unique<TestRouter>(navigation.get(), u"Prefix"_s))
{
    registerLoadOldScenes();
    navigation->setTransitionDuration(0);
    navigation->setRootController(std::make_unique<StandInScreen>(u"files"_s));
    navigation->resize(400, 300);
    navigation->show();
}

Wizard::~Wizard()
{
    router.reset();
    QThreadPool::globalInstance()->waitForDone();
}

void Wizard::settle()
{
    QSignalSpy finished(navigation.get(), &NavigationViewController::transitionFinished);
    while (navigation->isTransitioning()) {
        if (!finished.wait(5000))
            return;
    }
}

std::shared_ptr<TestImporter> Wizard::makeImporter(const QString &newPath)
{
    auto importer = std::make_shared<TestImporter>(
        Importer::Files{QUrl::fromLocalFile(u"/nonexistent/old"_s), QUrl::fromLocalFile(newPath)});
    importer->setEnvironment(recorder.environment());
    return importer;
}

QString Wizard::statusText() const
{
    auto *progress = qobject_cast<LoadOldProgressViewController *>(navigation->topController());
    return progress ? progress->statusLabel()->text() : QString();
}

bool reports(const QList<ImportReport::Entry> &entries, ImportReport::Kind kind,
             ImportReport::Outcome outcome, const QString &record, const QString &reasonKey)
{
    return entries.contains(
        ImportReport::Entry{kind, outcome, record, LocalizedStrings::lookup(reasonKey)});
}

std::unique_ptr<platform::ObjectContext> openStoredDocument(const QString &path)
{
    auto store = platform::PersistentStore::open(path, documentModel());
    if (!store)
        return nullptr;
    auto context = platform::ObjectContext::create(*store);
    if (!context)
        return nullptr;
    return std::move(context).value();
}

} // namespace tarnwick::test
