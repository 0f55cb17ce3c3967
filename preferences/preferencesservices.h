#pragma once

#include <masterdata/externaldata.h>
#include <scripting/script.h>
#include <ui/alertdescription.h>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace phonlink {
class ConnectionManager;
}

namespace tarnwick {

class ExternalDataEntity;
class NotificationsCreator;

/// What the preferences window asks of the rest of the program. Every member may be left empty:
/// the window then does without that service.
struct PreferencesServices {
    /// Start and stop the phone server at once.
    std::function<void()> startPhoneServer;
    std::function<void()> stopPhoneServer;
    /// What the user should know about the phone server (not announced, say); empty when all
    /// is well.
    std::function<QString()> phoneServerProblem;
    /// Calls \a changed whenever the phone server's state changes, while \a context lives.
    std::function<void(QObject *context, std::function<void()> changed)> watchPhoneServer;
    /// Asks for an application to run beside the program, starting in \a folder ("" for any);
    /// none when the user cancels.
    std::function<std::optional<QString>(QWidget *parent, const QString &folder)> chooseApplication;
    /// Asks for a folder, starting in \a folder; none when the user cancels.
    std::function<std::optional<QString>(QWidget *parent, const QString &folder)> chooseFolder;
    /// The full path of the installed application called \a name; none when there is none.
    std::function<std::optional<QString>(const QString &name)> findApplication;
    /// The provider of a master-data set; null while the master data is not open.
    std::function<ExternalDataEntity *(ExternalData set)> externalData;
    /// Looks for a newer version of the program and tells the user.
    std::function<void()> checkForUpdates;
    /// Shows an alert over the whole program until the user closes it.
    std::function<void(const AlertDescription &alert)> presentAlert;
    /// The export scripts that come with the program and the user's own; the program's lists
    /// when empty.
    std::function<QList<Script>()> builtInScripts;
    std::function<QList<Script>()> userScripts;
    /// Where pending notifications are moved when their time changes; null for the program's.
    NotificationsCreator *notificationsCreator = nullptr;

    /// The program's services: file dialogs, applications found on the search path, the shared
    /// master data, modal alerts and \a phoneServer (which may be null).
    static PreferencesServices system(phonlink::ConnectionManager *phoneServer);

    NotificationsCreator &notifications() const;
    QList<Script> listBuiltInScripts() const;
    QList<Script> listUserScripts() const;
};

} // namespace tarnwick
