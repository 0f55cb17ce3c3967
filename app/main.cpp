#include "appscenes.h"
#include "commandline.h"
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
#include <cstdio>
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
                ? LocalizedStrings::formatValue(u"conversion.interrupted.restored"_s, name)
                : LocalizedStrings::formatTwoValues(u"conversion.interrupted.not_restored"_s, name,
                                                    recovery.backup);
        if (!recovery.setAside.isEmpty())
            text += u' ' + LocalizedStrings::formatValue(u"conversion.interrupted.set_aside"_s,
                                                         recovery.setAside);
        QMessageBox::information(nullptr, QApplication::applicationName(), text);
    }
}

void registerScenes()
{
    registerLoadOldScenes();
    registerAppScenes();
    registerUpdateScenes();
}

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int index = 0; index < argc; ++index)
        arguments.append(QString::fromLocal8Bit(argv[index]));
    return arguments;
}

int endWith(const CommandLine::Ending &ending)
{
    const QByteArray text = ending.text.toLocal8Bit();
    std::fputs(text.constData(), ending.status == 0 ? stdout : stderr);
    return ending.status;
}

} // namespace

int main(int argc, char *argv[])
{
    platform::Clock::readTimeZoneOnce();
    // Read before QApplication, which needs a display: the help and the version print without
    // one, and a refused start opens no window.
    const auto documents = CommandLine::read(argumentsOf(argc, argv));
    if (!documents)
        return endWith(documents.error());
    QApplication application(argc, argv);
    nameApplication();
    const std::unique_ptr<QTranslator> qtTranslations = installTranslations();
    // The welcome window closes before the dialogs it leads to open.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals();

    // A second start hands its files to the program already running and ends.
    const QStringList files = *documents;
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
