/*
 * Shows the issues of a CSV file as rows that carry their line index, and reports a chosen row
 * through a signal. Errors are first converted to issues, so both kinds of input fill the same
 * list and the same m_issues. That member is also what the two save actions write, through one
 * shared routine that asks for a path and reports a failed write.
 */
#include "csverrorlistviewcontroller.h"

#include <import/csv/csverrorlist.h>

#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>
#include <ui/navigationviewcontroller.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Holds the zero-based line index of a row. A row without this data, such as the placeholder of an
// empty list, gives an invalid variant and is not reported as a line.
constexpr int lineRole = Qt::UserRole + 1;

} // namespace

CSVErrorListViewController::CSVErrorListViewController(QWidget *parent)
    : QWidget(parent)
    , m_services(CSVImportServices::shared())
    , m_titleLabel(new QLabel(LocalizedStrings::lookup(u"import_csv.issues.title"_s), this))
    , m_tableView(new QListWidget(this))
    , m_saveLogButton(new QPushButton(LocalizedStrings::lookup(u"import_csv.issues.save"_s), this))
    , m_saveLinesButton(
          new QPushButton(LocalizedStrings::lookup(u"import_csv.issues.save_lines"_s), this))
    , m_okButton(new QPushButton(LocalizedStrings::generalButtonOk(), this))
{
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setBuddy(m_tableView);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Reasons are sentences: they wrap rather than run off to the right.
    m_tableView->setWordWrap(true);
    // Wrapped reasons give rows of different heights, so the text is not elided and the sizes are
    // not taken as uniform. Adjust lays the rows out again when the view is resized, which lets
    // the text wrap to the new width.
    m_tableView->setTextElideMode(Qt::ElideNone);
    m_tableView->setUniformItemSizes(false);
    m_tableView->setResizeMode(QListView::Adjust);
    m_saveLinesButton->setToolTip(
        LocalizedStrings::lookup(u"import_csv.issues.save_lines.tooltip"_s));
    // Stays off until setIssues() finds refused lines to write.
    m_saveLinesButton->setEnabled(false);
    m_okButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_saveLogButton);
    buttons->addWidget(m_saveLinesButton);
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_tableView, 1);
    layout->addLayout(buttons);

    connect(m_okButton, &QPushButton::clicked, this, [this] { backAction(); });
    connect(m_saveLogButton, &QPushButton::clicked, this, [this] { saveLog(); });
    connect(m_saveLinesButton, &QPushButton::clicked, this, [this] { saveRefusedLines(); });
    // Tests whether the data is there, not its value, because index 0 is the first line of the
    // file and must be reported too.
    const auto activated = [this](QListWidgetItem *item) {
        if (item && item->data(lineRole).isValid())
            Q_EMIT lineActivated(item->data(lineRole).toLongLong());
    };
    connect(m_tableView, &QListWidget::itemActivated, this, activated);
    connect(m_tableView, &QListWidget::itemClicked, this, activated);
    // Return on a line shows its payment, where a list shows them, and ends there: passed on,
    // it would also press the window's default button and import.
    m_tableView->installEventFilter(this);
}

bool CSVErrorListViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tableView && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The current item counts here, not the selection, which may span several rows. It is null
        // when no row is current.
        QListWidgetItem *item = m_tableView->currentItem();
        // The key is taken only when the row has a line and something is connected to
        // lineActivated; otherwise it goes on as usual. Once taken, it does not reach the list, so
        // the list does not also raise itemActivated for it and the signal goes out once.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && item &&
            item->data(lineRole).isValid() &&
            isSignalConnected(
                QMetaMethod::fromSignal(&CSVErrorListViewController::lineActivated))) {
            Q_EMIT lineActivated(item->data(lineRole).toLongLong());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CSVErrorListViewController::setIssues(const QList<CSVLineIssue> &issues)
{
    // Kept beside the rows because saving works on the issues themselves, not on the text shown.
    m_issues = issues;
    m_tableView->clear();
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    const QIcon refused = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    for (const CSVLineIssue &issue : m_issues) {
        // Passing the list as parent appends the item and hands over its ownership; the clear() of
        // the next call deletes it.
        auto *item = new QListWidgetItem(issue.isWarning() ? warning : refused, issue.rowText(),
                                         m_tableView);
        item->setData(lineRole, issue.line);
    }
    if (m_issues.isEmpty()) {
        auto *item =
            new QListWidgetItem(LocalizedStrings::lookup(u"import_csv.issues.none"_s), m_tableView);
        // Without flags the placeholder can be neither selected nor activated, and it gets no line
        // index.
        item->setFlags(Qt::NoItemFlags);
    }
    m_saveLogButton->setEnabled(!m_issues.isEmpty());
    // Depends on refused lines, not on the list having rows: entries that bring no refused line
    // leave this button off while the log can still be saved.
    m_saveLinesButton->setEnabled(CSVErrorList(m_issues).hasRefusedLines());
}

void CSVErrorListViewController::setErrors(const QList<CSVLineError> &errors)
{
    setIssues(CSVErrorList(errors).issues());
}

void CSVErrorListViewController::setEmbedded(bool embedded)
{
    // OK also gives up its role as default button, so that a hidden button does not hold it in the
    // surrounding window. The margins go because the outer screen has its own.
    m_okButton->setHidden(embedded);
    m_okButton->setDefault(!embedded);
    if (embedded)
        layout()->setContentsMargins(QMargins());
}

void CSVErrorListViewController::backAction()
{
    // Does nothing when the widget is not inside a navigation controller.
    if (NavigationViewController *navigation = NavigationViewController::navigationController(this))
        navigation->popController(NavigationViewController::WindowResize::Keep,
                                  NavigationViewController::Animation::Animated);
}

void CSVErrorListViewController::saveLog()
{
    save([](const CSVErrorList &list, const QString &path) { return list.saveLog(path); });
}

void CSVErrorListViewController::saveRefusedLines()
{
    save([](const CSVErrorList &list, const QString &path) { return list.saveRefusedLines(path); });
}

// Common path of both save actions, which differ only in the CSVErrorList method they pass as
// write. It returns before the path is known; the writing happens in the callback.
void CSVErrorListViewController::save(std::function<platform::Expected<void, CSVErrorList::Error>(
                                          const CSVErrorList &, const QString &)>
                                          write)
{
    // Ends silently when the widget is itself a top-level window or no file chooser is set.
    if (isWindow() || !m_services.chooseLogFile)
        return;
    // The screen may be gone by the time a path is chosen, so the callback holds a guarded pointer
    // and tests it before touching a member. The issues are read at that moment too, so the file
    // gets the list as it stands then.
    QPointer<CSVErrorListViewController> self = this;
    m_services.chooseLogFile(window(), [self, write = std::move(write)](const QString &path) {
        if (!self)
            return;
        // A successful write ends quietly; only a failure goes on to the alert, which names the
        // path.
        if (write(CSVErrorList(self->m_issues), path))
            return;
        // The user would otherwise look for a list that is not there.
        if (self->m_services.runAlert)
            self->m_services.runAlert(self->window(),
                                      {LocalizedStrings::importCsvErrorListSaveLogFailed(),
                                       path,
                                       AlertDescription::Style::warning,
                                       {LocalizedStrings::generalButtonOk()}});
    });
}

} // namespace tarnwick
