#include "appscenes.h"
#include "formerfolders.h"
#include "instanceserver.h"
#include "program.h"

#include <importwizard/loadoldscenes.h>
#include <masterdata/masterdataproviders.h>
#include <masterdata/version.h>
#include <model/migrationmanager.h>
#include <model/supportfolder.h>
#include <platform/clock.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <resources/qttranslations.h>
#include <updates/updatescoordinator.h>
#include <yorvel/localizedstrings.h>

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace tarnwick;

namespace {

int signalSockets[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalSockets[0], &byte, 1);
}

void nameApplication()
{
    // No organisation name: the program's folders are named after it alone (see
    // gatherFormerFolders).
    QApplication::setApplicationName(programName());
    QApplication::setApplicationVersion(appVersion());
}

// Qt's own dialogs speak the language of the program's texts.
std::unique_ptr<QTranslator> installTranslations()
{
    return installQtTranslations(QLocale().uiLanguages());
}

// A termination request from outside quits through the event loop, so that the phone server and
// the scanner companion are ended as on a quit from the menu. It leaves every event loop at once,
// a modal alert's too: a quit from the menu would ask the windows first, and one that asks the
// user refuses to close.
void quitOnTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalSockets) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(signalSockets[1], &byte, 1);
        QApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// The program's texts serve the identifier library too; it wants "" for a key it lacks.
void shareStringTable()
{
    yorvel::setLocalizedStringLookup([](const QString &key) {
        const QString text = LocalizedStrings::lookup(key);
        return text == key ? QString() : text;
    });
}

// A conversion cut short by a crash left its backup: a document that it left unreadable is put
// back, and the user learns of it.
void reportInterruptedConversions()
{
    for (const MigrationManager::Recovery &recovery : MigrationManager::recoverInterrupted()) {
        const QString name = QFileInfo(recovery.document).fileName();
        QString text =
            recovery.restored
                ? QCoreApplication::translate("main", "The conversion of “%1” was interrupted. "
                                                      "The document was put back as it was "
                                                      "before the conversion.")
                      .arg(name)
                : QCoreApplication::translate("main", "The conversion of “%1” was interrupted, "
                                                      "and the document could not be put back. "
                                                      "Its copy from before the conversion is "
                                                      "kept at “%2”.")
                      .arg(name, recovery.backup);
        if (!recovery.setAside.isEmpty())
            text += u' ' + QCoreApplication::translate("main", "What was found in its place was "
                                                               "kept as “%1”.")
                               .arg(recovery.setAside);
        QMessageBox::information(nullptr, QApplication::applicationName(), text);
    }
}

void registerScenes()
{
    registerLoadOldScenes();
    registerAppScenes();
    registerUpdateScenes();
}

} // namespace

int main(int argc, char *argv[])
{
    platform::Clock::readTimeZoneOnce();
    QApplication application(argc, argv);
    nameApplication();
    const std::unique_ptr<QTranslator> qtTranslations = installTranslations();
    // The welcome window closes before the dialogs it leads to open.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals();

    // A second start hands its files to the program already running and ends.
    const QStringList files = QApplication::arguments().mid(1);
    if (InstanceServer::handOver(InstanceServer::defaultName(), files))
        return 0;

    gatherFormerFolders();
    shareStringTable();
    reportInterruptedConversions();
    MasterDataProviders::registerShared();
    registerScenes();
    Program program(application, platform::UserDefaults::standard());
    program.launch(files);
    const int status = QApplication::exec();
    program.finish();
    return status;
}
