#include "csvimportsummaryviewcontroller.h"

#include "csverrorlistviewcontroller.h"
#include "csvimportwindowcontroller.h"

#include <resources/localizedstrings.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

CSVImportSummaryViewController::CSVImportSummaryViewController(QWidget *parent)
    : QWidget(parent)
    , m_titleLabel(new QLabel(LocalizedStrings::lookup(u"import_csv.summary.title"_s), this))
    , m_textLabel(new QLabel(this))
    , m_issuesView(new CSVErrorListViewController(this))
    , m_closeButton(new QPushButton(LocalizedStrings::generalButtonClose(), this))
{
    QFont heading = m_titleLabel->font();
    heading.setBold(true);
    m_titleLabel->setFont(heading);
    m_textLabel->setWordWrap(true);
    m_textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_issuesView->setEmbedded(true);
    m_closeButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_textLabel);
    layout->addWidget(m_issuesView, 1);
    layout->addLayout(buttons);

    const auto close = [this] { CSVImportWindowController::closeWindowOf(this); };
    connect(m_closeButton, &QPushButton::clicked, this, close);
    auto *escape = new QShortcut(QKeySequence::Cancel, this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, close);
}

void CSVImportSummaryViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The step arrives with the focus of the one before gone: Return or Space then closes.
    if (!isAncestorOf(QApplication::focusWidget()))
        m_closeButton->setFocus(Qt::OtherFocusReason);
}

void CSVImportSummaryViewController::setSummary(const CSVImportSummary &summary)
{
    m_summary = summary;
    m_textLabel->setText(summary.lines().join(u'\n'));
    m_issuesView->setIssues(summary.issues);
    // With nothing refused and nothing to look at, the list would only say so.
    m_issuesView->setHidden(summary.issues.isEmpty());
}

} // namespace tarnwick
