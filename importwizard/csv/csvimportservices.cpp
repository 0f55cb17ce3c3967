#include "csvimportservices.h"

#include <masterdata/externaldatahelper.h>
#include <masterdata/masterdatastore.h>
#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/alertdescription.h>
#include <ui/helpmanager.h>

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Window-modal over the import window, as a sheet would be; the dialog goes when it closes.
void run(QFileDialog *dialog, CSVImportServices::Chosen chosen)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::accepted, dialog, [dialog, chosen = std::move(chosen)] {
        const QStringList files = dialog->selectedFiles();
        if (!files.isEmpty() && chosen)
            chosen(files.first());
    });
    dialog->open();
}

std::optional<CSVImportServices> &sharedServices()
{
    static std::optional<CSVImportServices> services;
    return services;
}

} // namespace

CSVImportServices CSVImportServices::system()
{
    CSVImportServices services;
    services.chooseCSVFile = [](QWidget *window, Chosen chosen) {
        auto *dialog = new QFileDialog(window);
        dialog->setFileMode(QFileDialog::ExistingFile);
        run(dialog, std::move(chosen));
    };
    services.chooseFolder = [](QWidget *window, const QString &folder, Chosen chosen) {
        auto *dialog = new QFileDialog(window, QString(), folder);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        run(dialog, std::move(chosen));
    };
    services.chooseLogFile = [](QWidget *window, Chosen chosen) {
        auto *dialog = new QFileDialog(window);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilters({u"*.txt"_s, u"*"_s});
        run(dialog, std::move(chosen));
    };
    services.openHelpAnchor = [](const QString &anchor) {
        HelpManager::shared().openHelpAnchor(anchor);
    };
    services.runAlert = [](QWidget *window, const AlertDescription &alert) {
        std::unique_ptr<QMessageBox> box = makeAlert(alert, window);
        runModalAlert(*box);
    };
    services.askAlert = [](QWidget *window, const AlertDescription &alert) {
        std::unique_ptr<QMessageBox> box = makeAlert(alert, window);
        // Escape answers as the question's Cancel does; the buttons all share one role to keep
        // their order, so Qt would find no button for it by itself.
        const QList<QAbstractButton *> buttons = box->buttons();
        for (QAbstractButton *button : buttons) {
            if (button->text() == LocalizedStrings::generalButtonCancel())
                box->setEscapeButton(button);
        }
        return runModalAlert(*box);
    };
    services.masterData = []() -> std::shared_ptr<platform::PersistentStore> {
        const ExternalDataHelper &helper = ExternalDataHelper::shared();
        if (const std::shared_ptr<MasterDataStore> store = helper.masterDataStore())
            return store->persistentStore();
        return {};
    };
    services.defaults = []() -> platform::UserDefaults & {
        return platform::UserDefaults::standard();
    };
    return services;
}

const CSVImportServices &CSVImportServices::shared()
{
    static const CSVImportServices systemServices = system();
    return sharedServices() ? *sharedServices() : systemServices;
}

void CSVImportServices::setShared(std::optional<CSVImportServices> services)
{
    sharedServices() = std::move(services);
}

} // namespace tarnwick
