/*
 * Prepares an import store, starts a reading step on it and hands the result to the payments list.
 * The order matters: the container is loaded first, then the observer is attached to its store,
 * and the reading starts from the event loop after that. Callbacks from the step move the progress
 * bar and finally lead either to the list or to an alert that closes the import. The container
 * stays a member because both the reading and the list's context use its store.
 */
#include "csvgeneratingpaymentsviewcontroller.h"

#include "csvimportwindowcontroller.h"
#include "csvpaymentslistviewcontroller.h"
#include "csvprogresslayout.h"

#include <import/importcontainer.h>
#include <importwizard/importerroralert.h>
#include <model/documentmodel.h>
#include <model/managedobjectcontextobserver.h>
#include <platform/store/objectcontext.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>
#include <ui/documentwindow.h>
#include <ui/navigationviewcontroller.h>
#include <ui/storyboardscene.h>
#include <ui/windowdocument.h>

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

using namespace Qt::StringLiterals;

namespace tarnwick {

CSVGeneratingPaymentsViewController::CSVGeneratingPaymentsViewController(QWidget *parent)
    : QWidget(parent)
    , m_services(CSVImportServices::shared())
    , m_label(new QLabel(LocalizedStrings::importCsvReadingFileStatusText(), this))
    , m_progressIndicator(new QProgressBar(this))
    , m_cancelButton(new QPushButton(LocalizedStrings::generalButtonCancel(), this))
{
    // Running without a measure until the lines are counted.
    m_progressIndicator->setRange(0, 0);
    layOutCSVProgressStep(this, m_label, m_progressIndicator, m_cancelButton, [this] { cancel(); });
}

// Defined here because the header only declares ImportContainer, and the unique_ptr member needs
// the complete type to delete it.
CSVGeneratingPaymentsViewController::~CSVGeneratingPaymentsViewController() = default;

void CSVGeneratingPaymentsViewController::cancel()
{
    // A reading under way finishes unseen, in the import store only.
    CSVImportWindowController::closeWindowOf(this);
}

void CSVGeneratingPaymentsViewController::navigationLoadingAnimationFinished()
{
    // Shown again when the user comes back from the list: the file was read already.
    if (m_started)
        return;
    // Set before the store is loaded, so a failed load is not tried again when the screen is shown
    // once more.
    m_started = true;
    m_container = std::make_unique<ImportContainer>(documentModel());
    if (const auto loaded = m_container->loadPersistentStores(); !loaded) {
        if (m_services.runAlert)
            m_services.runAlert(window(), alertOf(ImportError::fromStoreError(loaded.error())));
        return;
    }
    // Attached before the reading starts, so that it is in place for the first save of the task.
    m_contextObserver = std::make_shared<ManagedObjectContextObserver>(
        m_container->persistentStores().first(), ManagedObjectContextObserver::SearchTexts::Left);
    // Lets the current event finish first; the call is dropped if the screen is deleted meanwhile.
    QTimer::singleShot(0, this, [this] { readPaymentsFromFile(); });
}

void CSVGeneratingPaymentsViewController::readPaymentsFromFile()
{
    // The method is public and may be called before navigationLoadingAnimationFinished() has made
    // and loaded the store; it then does nothing.
    if (!m_container || m_container->persistentStores().isEmpty())
        return;
    CSVReadingStep step;
    step.filePath = m_filePath;
    step.encoding = m_encoding;
    step.delimiter = m_delimiter;
    // Without this service the step keeps its own default master data.
    if (m_services.masterData)
        step.masterData = m_services.masterData();
    // A window without a document gives a null context, which is passed on as it is.
    const WindowDocument *document = documentOfWindow(this);
    platform::ObjectContext *documentContext =
        document ? document->managedObjectContext() : nullptr;
    // The progress callbacks hold the bar, not the screen, and test it each time, since it may be
    // deleted while lines are still being read.
    QPointer<QProgressBar> bar = m_progressIndicator;
    const auto started = step.start(
        *m_container, documentContext, this,
        [bar](qint64 lines) {
            // Switches the bar from busy to measured. The 64-bit count is capped because the bar
            // takes int.
            if (bar)
                bar->setRange(0, int(qMin<qint64>(lines, std::numeric_limits<int>::max())));
        },
        [bar] {
            // A bar that has shown nothing yet has the value -1, so qMax makes the first step land
            // on 1. With 3 lines the values are 1, 2, 3; without it the bar would end at 2.
            // Further calls at the maximum change nothing.
            if (bar && bar->value() < bar->maximum())
                bar->setValue(qMax(bar->value(), 0) + 1);
        },
        // The observer stays while the task may still save, even after the screen has gone.
        [this, observer = m_contextObserver](const CSVReadingResult &result) {
            // Either flag rules out the list, even if some lines were read. When both are set, the
            // alert gives the line limit as the reason.
            if (result.readFailed || result.tooManyLines)
                failReading(result.tooManyLines);
            else
                showPaymentsList(result.invalidCount, result.errors, result.paymentLines,
                                 result.refusedLineTexts);
        });
    // A step that could not start is told in the same way as a failed reading, without further
    // detail.
    if (!started)
        failReading();
}

void CSVGeneratingPaymentsViewController::failReading(bool tooManyLines)
{
    if (m_services.runAlert) {
        // The second text is filled only for the line limit, where it names csvMaximumLines; other
        // failures show the title alone.
        const AlertDescription alert{
            LocalizedStrings::importCsvReadingFileError(),
            tooManyLines
                ? LocalizedStrings::formatInt(u"import_csv.error.too_many_lines"_s, csvMaximumLines)
                : QString(),
            AlertDescription::Style::warning,
            {LocalizedStrings::generalButtonOk()}};
        m_services.runAlert(window(), alert);
    }
    // Comes after the alert, which needs the window, and runs even when there is no alert service.
    cancel();
}

void CSVGeneratingPaymentsViewController::showPaymentsList(
    qint64 invalidCount, const QList<CSVLineError> &errors,
    const QHash<platform::ObjectId, qint64> &paymentLines,
    const QHash<qint64, QString> &refusedLineTexts)
{
    if (!m_container || m_container->persistentStores().isEmpty())
        return;
    NavigationViewController *navigation = NavigationViewController::navigationController(this);
    if (!navigation)
        return;
    // The list gets a context of its own on the store that the reading filled.
    auto context = platform::ObjectContext::create(m_container->persistentStores().first());
    if (!context) {
        if (m_services.runAlert)
            m_services.runAlert(window(), alertOf(ImportError::fromStoreError(context.error())));
        return;
    }
    std::unique_ptr<CSVPaymentsListViewController> list =
        StoryboardScene::instantiateController(StoryboardScene::Import::paymentList());
    // The context arrives as a unique pointer and becomes shared here, because later screens may
    // hold it too.
    list->setContext(std::shared_ptr<platform::ObjectContext>(std::move(*context)));
    list->setErrors(errors);
    list->setPaymentLines(paymentLines);
    list->setRefusedLineTexts(refusedLineTexts);
    list->setInvalidPaymentsCount(invalidCount);
    list->setShouldGenerateTemplates(m_shouldGenerateTemplates);
    list->setAfterImporting(m_afterImporting);
    list->setFilePath(m_filePath);
    // The push takes ownership and leaves list null, so every value has to be set before it. ToFit
    // lets the window take the size the list needs.
    navigation->push(std::move(list), NavigationViewController::WindowResize::ToFit,
                     NavigationViewController::Animation::Animated);
}

} // namespace tarnwick
