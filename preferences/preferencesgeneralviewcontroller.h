#pragma once

#include "preferencesservices.h"

#include <QWidget>

class QCheckBox;

namespace tarnwick {

class NotificationsPreferences;
class PhonlinkPreferences;

/// The general pane: the scanner and phone section, whether writing a payment order's file asks for
/// its place first, and the notification section, whose days and time are stored whenever the pane
/// is left or closed.
class PreferencesGeneralViewController final : public QWidget {
    Q_OBJECT
public:
    static inline const QString prepareShowSaveDialogKey = QStringLiteral("prepareShowSaveDialog");

    explicit PreferencesGeneralViewController(const PreferencesServices &services,
                                              QWidget *parent = nullptr);

    QCheckBox *prepareSaveAlertButton() const { return m_prepareSaveAlertButton; }
    PhonlinkPreferences *phonlink() const { return m_phonlink; }
    NotificationsPreferences *notifications() const { return m_notifications; }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void prepareSaveAction();

    QCheckBox *m_prepareSaveAlertButton = nullptr;
    PhonlinkPreferences *m_phonlink = nullptr;
    NotificationsPreferences *m_notifications = nullptr;
};

} // namespace tarnwick
