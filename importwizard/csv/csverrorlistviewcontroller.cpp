#include "csverrorlistviewcontroller.h"

#include <import/csv/csverrorlist.h>

#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>
#include <ui/navigationviewcontroller.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

CSVErrorListViewController::CSVErrorListViewController(QWidget *parent)
    : QWidget(parent)
    , m_services(CSVImportServices::shared())
    , m_titleLabel(new QLabel(LocalizedStrings::importCsvErrorListHeader(), this))
    , m_tableView(new QListWidget(this))
    , m_saveLogButton(new QPushButton(LocalizedStrings::importCsvErrorListSaveLog(), this))
    , m_okButton(new QPushButton(LocalizedStrings::generalButtonOk(), this))
{
    m_titleLabel->setWordWrap(true);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_okButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_saveLogButton);
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_tableView, 1);
    layout->addLayout(buttons);

    connect(m_okButton, &QPushButton::clicked, this, [this] { backAction(); });
    connect(m_saveLogButton, &QPushButton::clicked, this, [this] { saveLog(); });
}

void CSVErrorListViewController::setErrors(const QList<CSVLineError> &errors)
{
    m_errors = errors;
    m_tableView->clear();
    for (const CSVLineError &entry : m_errors)
        m_tableView->addItem(CSVErrorList::rowText(entry));
}

void CSVErrorListViewController::backAction()
{
    if (NavigationViewController *navigation = NavigationViewController::navigationController(this))
        navigation->popController(NavigationViewController::WindowResize::Keep,
                                  NavigationViewController::Animation::Animated);
}

void CSVErrorListViewController::saveLog()
{
    if (isWindow() || !m_services.chooseLogFile)
        return;
    QPointer<CSVErrorListViewController> self = this;
    m_services.chooseLogFile(window(), [self](const QString &path) {
        if (!self)
            return;
        if (CSVErrorList(self->m_errors).saveLog(path))
            return;
        // The user would otherwise look for a log that is not there.
        if (self->m_services.runAlert)
            self->m_services.runAlert(self->window(),
                                      {LocalizedStrings::importCsvErrorListSaveLogFailed(),
                                       path,
                                       AlertDescription::Style::warning,
                                       {LocalizedStrings::generalButtonOk()}});
    });
}

} // namespace tarnwick
