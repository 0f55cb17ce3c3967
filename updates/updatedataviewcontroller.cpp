#include "updatedataviewcontroller.h"

#include "updateitemmanager.h"
#include "updateitemview.h"

#include <masterdata/applicationquit.h>
#include <masterdata/externaldatahelper.h>

#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString rowName(ExternalData kind)
{
    switch (kind) {
    case ExternalData::bankMasterData:
        return LocalizedStrings::welcomeUpdatesBankData();
    case ExternalData::postalCodes:
        return LocalizedStrings::welcomeUpdatesPostalCodes();
    case ExternalData::payments:
        return LocalizedStrings::welcomeUpdatesDestinations();
    case ExternalData::sepaBanks:
        return LocalizedStrings::welcomeUpdatesSepaBanks();
    case ExternalData::sepaCountries:
        return LocalizedStrings::welcomeUpdatesSepaCountries();
    case ExternalData::ibanFormats:
        return LocalizedStrings::welcomeUpdatesIbanFormats();
    case ExternalData::holidays:
        return LocalizedStrings::welcomeUpdatesHolidays();
    case ExternalData::configuration:
        return LocalizedStrings::welcomeUpdatesConfiguration();
    }
    return {};
}

// The spinner with its line that lies over the window while the copies load.
QWidget *makeWaitingView(QWidget *parent)
{
    auto *view = new QWidget(parent);
    view->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(view);
    layout->addStretch();
    auto *text = new QLabel(LocalizedStrings::welcomeUpdatesGettingFromCache(), view);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto *spinner = new QProgressBar(view);
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    layout->addWidget(spinner);
    layout->addStretch();
    view->hide();
    return view;
}

} // namespace

UpdateDataViewController::UpdateDataViewController(ExternalDataHelper &helper,
                                                   platform::UserDefaults &defaults,
                                                   QWidget *parent)
    : UpdatesBaseViewController(parent)
    , m_helper(helper)
    , m_defaults(defaults)
{
    setHelper(&helper);
    watchApplicationQuit();
    setWindowTitle(LocalizedStrings::welcomeUpdatesTitle());
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(LocalizedStrings::welcomeUpdatesTitle(), this);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    m_stackView = new QVBoxLayout;
    m_stackView->setSpacing(0);
    layout->addLayout(m_stackView);
    layout->addStretch();
    m_continueButton =
        new QPushButton(LocalizedStrings::lookup(u"welcome.updates.continue_without"_s), this);
    layout->addWidget(m_continueButton, 0, Qt::AlignRight);
    connect(m_continueButton, &QPushButton::clicked, this,
            &UpdateDataViewController::continueWithoutUpdating);
    buildRows();
    m_waitingView = makeWaitingView(this);
    resize(std::max(sizeHint().width(), 520), sizeHint().height());
}

UpdateDataViewController::~UpdateDataViewController() = default;

void UpdateDataViewController::buildRows()
{
    int nameWidth = 0;
    std::vector<UpdateItemView *> rows;
    for (const ExternalData kind : allExternalData) {
        auto *row = new UpdateItemView(this);
        row->setText(rowName(kind));
        m_stackView->addWidget(row);
        m_managers[kind] = new UpdateItemManager(m_helper.entity(kind), row, this);
        nameWidth = std::max(nameWidth, row->textField()->sizeHint().width());
        rows.push_back(row);
    }
    // The names form one column.
    for (UpdateItemView *row : rows)
        row->textField()->setFixedWidth(std::max(nameWidth, row->textField()->minimumWidth()));
}

UpdateItemManager *UpdateDataViewController::manager(ExternalData kind) const
{
    const auto found = m_managers.find(kind);
    return found == m_managers.end() ? nullptr : found->second;
}

void UpdateDataViewController::startUpdates()
{
    if (m_started)
        return;
    m_started = true;
    // Counted up for all enabled sets first, so that a set that ends at once cannot end the
    // group while others are still to start.
    std::vector<ExternalData> enabled;
    for (const ExternalData kind : allExternalData) {
        // An absent switch counts as on.
        if (m_defaults.value<bool>(downloadSwitchKey(kind)) != false)
            enabled.push_back(kind);
    }
    m_running = static_cast<int>(enabled.size()) + 1;
    const QPointer<UpdateDataViewController> self(this);
    for (const ExternalData kind : enabled) {
        std::optional<ExternalDataUpdates::Update> entry;
        if (m_updates) {
            if (const auto found = m_updates->map.find(kind); found != m_updates->map.end())
                entry = found->second;
        }
        m_managers.at(kind)->update(entry, [self] {
            if (self)
                self->leaveGroup();
        });
    }
    // The group's own share: with no set enabled the window still ends, from the event loop.
    QMetaObject::invokeMethod(
        this, [this] { leaveGroup(); }, Qt::QueuedConnection);
}

void UpdateDataViewController::leaveGroup()
{
    if (--m_running == 0)
        groupDidFinish();
}

void UpdateDataViewController::groupDidFinish()
{
    m_operationsFinished = true;
    // After a confirmed close the check has run already.
    if (!m_windowShouldBeClosed)
        checkMasterData();
}

void UpdateDataViewController::masterDataDidLoad()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this] { masterDataDidLoad(); }, Qt::QueuedConnection);
        return;
    }
    if (m_finished)
        return;
    m_finished = true;
    if (m_quitAlert)
        m_quitAlert->close();
    if (m_delegate)
        m_delegate->finish();
}

void UpdateDataViewController::loadBundledMasterData()
{
    m_loadingCopies = true;
    m_waitingView->setGeometry(rect());
    m_waitingView->raise();
    m_waitingView->show();
    if (m_quitAlert)
        m_quitAlert->close();
    // Changing the flags hides a shown window; it comes back at once.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    if (shown)
        show();
    UpdatesBaseViewController::loadBundledMasterData();
}

void UpdateDataViewController::showEvent(QShowEvent *event)
{
    UpdatesBaseViewController::showEvent(event);
    if (m_waitingView->isVisible())
        m_waitingView->setGeometry(rect());
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void UpdateDataViewController::closeEvent(QCloseEvent *event)
{
    // The program on its way out does not wait for the sets: what runs is cancelled, and what
    // was stored stays.
    if (isApplicationQuitting()) {
        m_finished = true;
        m_windowShouldBeClosed = true;
        if (m_quitAlert)
            m_quitAlert->close();
        m_helper.cancelAllUpdates();
        event->accept();
        return;
    }
    // The window only closes by itself; the user is asked first.
    event->ignore();
    if (m_loadingCopies || m_finished || m_quitAlert)
        return;
    AlertDescription description;
    description.messageText = LocalizedStrings::welcomeUpdatesQuitText();
    description.buttons = {LocalizedStrings::generalButtonYes(),
                           LocalizedStrings::generalButtonNo()};
    std::unique_ptr<QMessageBox> alert = makeAlert(description, this);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_quitAlert = alert.release();
    connect(m_quitAlert.data(), &QMessageBox::finished, this, [this] {
        if (m_quitAlert)
            answerQuit(alertAnswer(*m_quitAlert));
    });
    m_quitAlert->open();
}

void UpdateDataViewController::answerQuit(int answer)
{
    if (answer == 0)
        continueWithoutUpdating();
}

void UpdateDataViewController::continueWithoutUpdating()
{
    if (m_operationsFinished || m_windowShouldBeClosed || m_loadingCopies)
        return;
    m_windowShouldBeClosed = true;
    m_continueButton->setEnabled(false);
    m_helper.cancelAllUpdates();
    checkMasterData();
}

} // namespace tarnwick
