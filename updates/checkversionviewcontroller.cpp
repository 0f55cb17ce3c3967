#include "checkversionviewcontroller.h"

#include "versionupdatewindowcontroller.h"

#include <masterdata/appversionchecker.h>
#include <masterdata/urldownloader.h>

#include <masterdata/version.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>
#include <ui/storyboardscene.h>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

CheckVersionViewController::CheckVersionViewController(platform::UserDefaults &defaults,
                                                       std::shared_ptr<Downloader> downloader,
                                                       QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_defaults(defaults)
    , m_appChecker(new AppVersionChecker(
          downloader ? std::move(downloader) : std::make_shared<URLDownloader>(), defaults, this))
{
    auto *layout = new QVBoxLayout(this);
    m_titleField = new QLabel(LocalizedStrings::updateAppCheckVersionLoadingTitle(), this);
    QFont font = m_titleField->font();
    font.setBold(true);
    m_titleField->setFont(font);
    layout->addWidget(m_titleField);
    m_detailsField = new QLabel(this);
    m_detailsField->setWordWrap(true);
    m_detailsField->hide();
    layout->addWidget(m_detailsField);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setRange(0, 0);
    m_progressBar->setTextVisible(false);
    layout->addWidget(m_progressBar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_button = new QPushButton(LocalizedStrings::generalButtonCancel(), this);
    m_button->setAutoDefault(false);
    m_button->setDefault(false);
    buttons->addWidget(m_button);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());

    connect(m_button, &QPushButton::clicked, this, [this] { closeWindow(); });
    const QPointer<CheckVersionViewController> self(this);
    m_appChecker->setCompletion([self](platform::Result<std::optional<AppUpdateItem>> result) {
        if (self)
            self->handle(result);
    });
}

CheckVersionViewController::~CheckVersionViewController()
{
    delete m_controller.data();
}

void CheckVersionViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setWindowTitle(LocalizedStrings::updateAppCheckVersionWindowTitle());
    if (!m_isClosed)
        m_appChecker->checkForUpdateInformation();
}

void CheckVersionViewController::handle(
    const platform::Result<std::optional<AppUpdateItem>> &result)
{
    // A late answer after the user closed the window changes nothing.
    if (m_isClosed)
        return;
    if (!result)
        showFailure(result.error());
    else if (*result)
        showUpdate(**result);
    else
        showNoUpdates();
}

void CheckVersionViewController::showFailure(const platform::Error &error)
{
    AlertDescription description;
    description.messageText = LocalizedStrings::updateAppCheckFailure();
    description.informativeText = error.info.value(u"description"_s).toString();
    // Our own errors carry no text; their domain and code still tell support what went wrong.
    if (description.informativeText.isEmpty())
        description.informativeText = u"%1 %2"_s.arg(error.domain).arg(error.code);
    std::unique_ptr<QMessageBox> alert = makeAlert(description, this);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    m_failureAlert = alert.release();
    connect(m_failureAlert.data(), &QMessageBox::finished, this, [this] { closeWindow(); });
    m_failureAlert->open();
}

void CheckVersionViewController::showNoUpdates()
{
    m_button->setText(LocalizedStrings::generalButtonOk());
    m_button->setDefault(true);
    m_titleField->setText(LocalizedStrings::updateAppCheckVersionNoUpdatesTitle());
    m_detailsField->setText(
        LocalizedStrings::updateAppCheckVersionNoUpdatesDescription(appVersion()));
    m_detailsField->show();
    m_progressBar->hide();
    setWindowTitle(QString());
}

void CheckVersionViewController::showUpdate(const AppUpdateItem &item)
{
    m_button->setEnabled(false);
    hide();
    if (!m_controller)
        m_controller = StoryboardScene::instantiateInitialController(
                           StoryboardScene::VersionUpdate::initialScene())
                           .release();
    VersionUpdateViewController *content = m_controller->contentViewController();
    if (m_prepare)
        m_prepare(*content);
    content->setAppcastItem(item);
    content->setDelegate(this);
    m_controller->setWindowModality(Qt::ApplicationModal);
    m_controller->show();
}

void CheckVersionViewController::versionUpdateDidFinish(VersionUpdateViewController &)
{
    if (VersionUpdateWindowController *controller = m_controller) {
        controller->contentViewController()->setDelegate(nullptr);
        controller->hide();
        controller->deleteLater();
    }
    m_controller = nullptr;
    closeWindow();
}

void CheckVersionViewController::closeWindow()
{
    m_isClosed = true;
    close();
}

void CheckVersionViewController::closeEvent(QCloseEvent *event)
{
    m_isClosed = true;
    QWidget::closeEvent(event);
}

void CheckVersionViewController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        closeWindow();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tarnwick
