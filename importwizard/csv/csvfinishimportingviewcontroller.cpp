/*
 * Runs the final import step once, after the navigation frame reports the screen as shown. The
 * inputs set on the screen are gathered into a CSVFinishImport, which gets callbacks for the
 * progress bar and for saving the document. The call is synchronous, and the save inside it can
 * close the window, so the widget checks that it still exists before it reports a file failure and
 * pushes the summary.
 */
#include "csvfinishimportingviewcontroller.h"

#include "csvimportsummaryviewcontroller.h"
#include "csvimportwindowcontroller.h"
#include "csvprogresslayout.h"

#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>
#include <ui/documentwindow.h>
#include <ui/navigationviewcontroller.h>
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

using namespace Qt::StringLiterals;

namespace tarnwick {

CSVFinishImportingViewController::CSVFinishImportingViewController(QWidget *parent)
    : QWidget(parent)
    , m_services(CSVImportServices::shared())
    , m_label(new QLabel(LocalizedStrings::importCsvSavingStatusText(), this))
    , m_progressIndicator(new QProgressBar(this))
    , m_cancelButton(new QPushButton(LocalizedStrings::generalButtonCancel(), this))
{
    // A range of 0 to 1 at value 0 shows an empty bar; a range of 0 to 0 would show a busy one.
    m_progressIndicator->setRange(0, 1);
    m_progressIndicator->setValue(0);
    layOutCSVProgressStep(this, m_label, m_progressIndicator, m_cancelButton,
                          [this] { CSVImportWindowController::closeWindowOf(this); });
}

void CSVFinishImportingViewController::navigationLoadingAnimationFinished()
{
    // The timer is bound to this widget, so the call is dropped if the screen is deleted before
    // the event loop gets to it.
    QTimer::singleShot(0, this, [this] { finishImport(); });
}

void CSVFinishImportingViewController::finishImport()
{
    // The import runs once, however often the screen is shown.
    if (m_started)
        return;
    // Set before the document is looked up, so a run that ends for want of a document is not
    // repeated either.
    m_started = true;
    WindowDocument *document = documentOfWindow(this);
    // Stays null when the window has no document or this widget is itself the window; the import
    // then ends by closing.
    platform::ObjectContext *documentContext =
        document && !isWindow() ? document->managedObjectContext() : nullptr;
    if (!documentContext) {
        CSVImportWindowController::closeWindowOf(this);
        return;
    }
    m_progressIndicator->setRange(0, int(m_payments.size()));
    CSVFinishImport step;
    step.documentContext = documentContext;
    step.afterImporting = m_afterImporting;
    step.filePath = m_filePath;
    step.shouldGenerateTemplates = m_shouldGenerateTemplates;
    step.payments = m_payments;
    // Each call moves the bar by one: with 40 payments the range is 0 to 40, and the 40th call
    // fills it.
    step.progress = [this] { m_progressIndicator->setValue(m_progressIndicator->value() + 1); };
    // Guarded because the document may be closed or deleted before the step asks for the save. The
    // callback then answers false instead of using it.
    const QPointer<WindowDocument> savedDocument(document);
    step.saveDocument = [savedDocument] {
        return savedDocument && !savedDocument->isClosed() && savedDocument->saveChanges();
    };
    // Taken before the call, since afterwards even reading a member needs proof that the widget is
    // still there.
    const QPointer<CSVFinishImportingViewController> self(this);
    const auto finished = step.finishImport();
    // A failed write closes the document, and its windows with it.
    if (!self)
        return;
    // A file that could not be trashed or moved does not end the import: the alert comes first and
    // the summary follows.
    if (!finished)
        reportFileFailure(finished.error());
    showSummary();
}

void CSVFinishImportingViewController::showSummary()
{
    NavigationViewController *navigation = NavigationViewController::navigationController(this);
    if (!navigation) {
        CSVImportWindowController::closeWindowOf(this);
        return;
    }
    // The window stays until the user has read what was imported and what was not.
    auto summary = std::make_unique<CSVImportSummaryViewController>();
    // Works on a copy, so m_summary stays as it was set. Only the imported count is replaced, with
    // the number of payments handed to the step.
    CSVImportSummary done = m_summary;
    done.imported = m_payments.size();
    summary->setSummary(done);
    navigation->push(std::move(summary), NavigationViewController::WindowResize::Keep,
                     NavigationViewController::Animation::Animated);
}

void CSVFinishImportingViewController::reportFileFailure(CSVFinishImport::Error error)
{
    // Without an alert service the failure goes untold.
    if (!m_services.runAlert)
        return;
    QString reason;
    switch (error) {
    case CSVFinishImport::Error::TrashFailed:
        reason = LocalizedStrings::importCsvFinishFileErrorTrash();
        break;
    case CSVFinishImport::Error::MoveFailed:
        reason = LocalizedStrings::importCsvFinishFileErrorMove();
        break;
    case CSVFinishImport::Error::NoFolder:
        reason = LocalizedStrings::importCsvFinishFileErrorNoFolder();
        break;
    case CSVFinishImport::Error::DocumentNotSaved:
        // The failed write has told the user and closed the document; the file is untouched.
        return;
    }
    // The payments are in the document by now; only the file stayed where it was.
    m_services.runAlert(window(), {LocalizedStrings::importCsvFinishFileErrorTitle(),
                                   reason + u"\n\n"_s + m_filePath,
                                   AlertDescription::Style::warning,
                                   {LocalizedStrings::generalButtonOk()}});
}

} // namespace tarnwick
