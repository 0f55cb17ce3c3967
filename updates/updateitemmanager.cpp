#include "updateitemmanager.h"

#include "updateitemview.h"

#include <resources/localizedstrings.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

void setDeterminate(QProgressBar &bar, int value)
{
    bar.setRange(0, 100);
    bar.setValue(std::clamp(value, 0, 100));
    bar.show();
}

void setIndeterminate(QProgressBar &bar)
{
    bar.setRange(0, 0);
    bar.show();
}

} // namespace

UpdateItemManager::UpdateItemManager(ExternalDataEntity &entity, UpdateItemView *view,
                                     QObject *parent)
    : QObject(parent)
    , m_entity(entity)
{
    setView(view);
}

UpdateItemManager::~UpdateItemManager()
{
    unsubscribe();
}

void UpdateItemManager::setView(UpdateItemView *view)
{
    m_view = view;
    resetView();
}

void UpdateItemManager::resetView()
{
    if (!m_view)
        return;
    m_view->iconView()->hide();
    m_view->progressIndicator()->setRange(0, 100);
    m_view->progressIndicator()->setValue(0);
    m_view->progressIndicator()->hide();
    m_view->statusField()->hide();
}

void UpdateItemManager::unsubscribe()
{
    if (m_statusDescription)
        m_entity.status()->afterChange()->remove(m_statusDescription);
    m_statusDescription.reset();
}

void UpdateItemManager::update(const std::optional<ExternalDataUpdates::Update> &entry,
                               std::function<void()> completion)
{
    if (!entry) {
        // A set the list does not name is not fetched; the row says how it stands.
        finishUpdateUI(std::nullopt);
        if (completion)
            completion();
        return;
    }
    m_isWorking = true;
    if (m_view) {
        setDeterminate(*m_view->progressIndicator(), 0);
        m_view->setStatus(QString());
        m_view->statusField()->show();
    }
    unsubscribe();
    const QPointer<UpdateItemManager> self(this);
    m_statusDescription = m_entity.status()->afterChange()->add(
        [self](const ExternalDataEntity::StatusReference::Change &) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self] {
                    if (self)
                        self->showStatus();
                },
                Qt::QueuedConnection);
        });
    m_entity.update(
        nullptr, *entry,
        [self, completion = std::move(completion)](std::optional<platform::Error> error) {
            // The completion may come on a download or store thread; the row changes on the main
            // thread, after the status reports queued before it.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, completion, error] {
                    if (!self)
                        return;
                    self->finishUpdateUI(error);
                    self->unsubscribe();
                    if (completion)
                        completion();
                },
                Qt::QueuedConnection);
        });
}

void UpdateItemManager::finishUpdateUI(const std::optional<platform::Error> &error)
{
    m_isWorking = false;
    if (!m_view)
        return;
    m_view->progressIndicator()->hide();
    m_view->statusField()->hide();
    m_view->setIcon(!error && m_entity.lastUpdate() ? u"ok"_s : u"error"_s);
    m_view->iconView()->show();
}

void UpdateItemManager::showStatus()
{
    if (!m_isWorking || !m_view)
        return;
    const ExternalDataStatus status = m_entity.status()->value();
    QProgressBar &bar = *m_view->progressIndicator();
    switch (status.phase) {
    case ExternalDataStatus::Phase::downloading:
        m_view->statusField()->show();
        // A size of 0 or less is no size: the bytes are shown instead of a percentage.
        if (status.expectedBytes > 0) {
            const qint64 percent =
                std::clamp<qint64>(status.writtenBytes * 100 / status.expectedBytes, 0, 100);
            m_view->setStatus(LocalizedStrings::preferencesUpdatesDownloading(percent));
            setDeterminate(bar, static_cast<int>(percent * 8 / 10));
        } else {
            m_view->setStatus(LocalizedStrings::preferencesUpdatesDownloadingBytes(
                QLocale().formattedDataSize(status.writtenBytes, 1, QLocale::DataSizeSIFormat)));
            setIndeterminate(bar);
        }
        return;
    case ExternalDataStatus::Phase::unzipping: {
        const double fraction = std::clamp(status.fraction, 0.0, 1.0);
        m_view->statusField()->show();
        m_view->setStatus(
            LocalizedStrings::preferencesUpdatesUnzipping(static_cast<qint64>(fraction * 100)));
        setDeterminate(bar, static_cast<int>(fraction * 20 + 80));
        return;
    }
    case ExternalDataStatus::Phase::parsing:
        m_view->statusField()->show();
        m_view->setStatus(LocalizedStrings::preferencesUpdatesSerializing());
        setIndeterminate(bar);
        return;
    case ExternalDataStatus::Phase::wasNotUpdated:
        bar.hide();
        m_view->statusField()->hide();
        m_view->setIcon(u"error"_s);
        m_view->iconView()->show();
        return;
    case ExternalDataStatus::Phase::finished:
        bar.hide();
        m_view->statusField()->hide();
        m_view->setIcon(m_entity.lastUpdate() ? u"ok"_s : u"error"_s);
        m_view->iconView()->show();
        return;
    }
}

} // namespace tarnwick
