#include "preferencesservices.h"

#include "phoneserverproblem.h"

#include <masterdata/externaldatahelper.h>
#include <notifications/notificationscreator.h>
#include <phonlink/connectionmanager.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>

namespace tarnwick {

namespace {

std::optional<QString> chosen(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace

PreferencesServices PreferencesServices::system(phonlink::ConnectionManager *phoneServer)
{
    PreferencesServices services;
    const QPointer<phonlink::ConnectionManager> server(phoneServer);
    services.startPhoneServer = [server] {
        if (server)
            (void)server->startServer();
    };
    services.stopPhoneServer = [server] {
        if (server)
            server->stopServer();
    };
    services.phoneServerProblem = [server] {
        return server ? describePhoneServerProblem(PhoneServerState::of(*server)) : QString();
    };
    services.watchPhoneServer = [server](QObject *context, std::function<void()> changed) {
        if (server)
            QObject::connect(server, &phonlink::ConnectionManager::stateChanged, context,
                             std::move(changed));
    };
    services.chooseApplication = [](QWidget *parent, const QString &folder) {
        return chosen(QFileDialog::getOpenFileName(parent, QString(), folder));
    };
    services.chooseFolder = [](QWidget *parent, const QString &folder) {
        return chosen(QFileDialog::getExistingDirectory(parent, QString(), folder));
    };
    services.findApplication = [](const QString &name) {
        return chosen(QStandardPaths::findExecutable(name));
    };
    services.externalData = [](ExternalData set) -> ExternalDataEntity * {
        ExternalDataHelper &helper = ExternalDataHelper::shared();
        return helper.isLoaded() ? &helper.entity(set) : nullptr;
    };
    services.presentAlert = [](const AlertDescription &description) {
        const auto alert = makeAlert(description, QApplication::activeWindow());
        runModalAlert(*alert);
    };
    return services;
}

NotificationsCreator &PreferencesServices::notifications() const
{
    return notificationsCreator ? *notificationsCreator : NotificationsCreator::shared();
}

QList<Script> PreferencesServices::listBuiltInScripts() const
{
    return builtInScripts ? builtInScripts() : Script::builtInScripts();
}

QList<Script> PreferencesServices::listUserScripts() const
{
    return userScripts ? userScripts() : Script::userScripts();
}

} // namespace tarnwick
