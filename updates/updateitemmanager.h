#pragma once

#include <masterdata/externaldataentity.h>
#include <masterdata/externaldataupdates.h>

#include <platform/result.h>

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace tarnwick {

class UpdateItemView;

/// Drives one row of the master-data update window from its set's status while the set updates.
class UpdateItemManager final : public QObject {
    Q_OBJECT

public:
    UpdateItemManager(ExternalDataEntity &entity, UpdateItemView *view, QObject *parent = nullptr);
    ~UpdateItemManager() override;

    UpdateItemView *view() const { return m_view; }
    /// Sets the row and brings it back to its first look: the name alone.
    void setView(UpdateItemView *view);

    /// Starts the set's update from the server with its list entry; `completion` runs once, on
    /// the main thread, when the set has finished. Without an entry the set is left as it is.
    void update(const std::optional<ExternalDataUpdates::Update> &entry,
                std::function<void()> completion);
    /// The row's final look: "error" after an error, else after whether the set was ever updated.
    void finishUpdateUI(const std::optional<platform::Error> &error);
    /// Shows the set's current status.
    void showStatus();

private:
    void resetView();
    void unsubscribe();

    ExternalDataEntity &m_entity;
    QPointer<UpdateItemView> m_view;
    ExternalDataEntity::StatusReference::ChangeEvent::SubscriptionPointer m_statusDescription;
    // Reports still queued when the row has been finished must not change it again.
    bool m_isWorking = false;
};

} // namespace tarnwick
