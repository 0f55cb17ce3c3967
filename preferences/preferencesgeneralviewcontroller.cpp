#include "preferencesgeneralviewcontroller.h"

#include "notificationspreferences.h"
#include "phonlinkpreferences.h"

#include <platform/userdefaults.h>
#include <ui/windowkeys.h>
#include <resources/localizedstrings.h>
#include <ui/sectiontitle.h>

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

PreferencesGeneralViewController::PreferencesGeneralViewController(
    const PreferencesServices &services, QWidget *parent)
    : QWidget(parent)
    , m_prepareSaveAlertButton(
          new QCheckBox(LocalizedStrings::preferencesGeneralPrepareCheckbox(), this))
    , m_phonlink(new PhonlinkPreferences(services, this))
    , m_notifications(new NotificationsPreferences(services.notifications(), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sectionTitle(LocalizedStrings::preferencesGeneralPen(), this));
    layout->addWidget(m_phonlink);
    layout->addSpacing(12);
    layout->addWidget(sectionTitle(LocalizedStrings::preferencesGeneralPrepareTitle(), this));
    layout->addWidget(m_prepareSaveAlertButton);
    layout->addSpacing(12);
    layout->addWidget(sectionTitle(LocalizedStrings::preferencesGeneralNotificationsTitle(), this));
    layout->addWidget(m_notifications);
    layout->addStretch();
    // The check box was made before the sections above it.
    chainTabOrder(keyViewsOfLayout(layout));

    m_prepareSaveAlertButton->setChecked(
        platform::UserDefaults::standard().value<bool>(prepareShowSaveDialogKey).value_or(false));
    connect(m_prepareSaveAlertButton, &QCheckBox::clicked, this,
            &PreferencesGeneralViewController::prepareSaveAction);
}

void PreferencesGeneralViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Leaving the pane for another and closing the window both come here: the only moments at
    // which days and time of the notifications are stored.
    m_notifications->saveIfChanged();
}

void PreferencesGeneralViewController::prepareSaveAction()
{
    platform::UserDefaults::standard().setValue(prepareShowSaveDialogKey,
                                                m_prepareSaveAlertButton->isChecked());
}

} // namespace tarnwick
