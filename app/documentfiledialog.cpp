/*
 * Asks the user for a document's path in a modal dialog and returns it, or nothing when the dialog
 * is dismissed. Both questions build a dialog on the stack and pass it through `configure` before
 * running it, so folder, filters and modes are set in one place and no state outlives a call.
 * Opening reads its answer from the package dialog's own list, while saving goes through `ask` and
 * then `withExtension`.
 */
#include "documentfiledialog.h"

#include <model/documentfiletypes.h>
#include <platform/standardfolders.h>
#include <resources/localizedstrings.h>
#include <ui/packagefiledialog.h>

#include <QFileDialog>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

std::optional<QString> ask(QFileDialog &dialog)
{
    // The list is checked even after acceptance because `constFirst` must not be called on an
    // empty one.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

} // namespace

QString DocumentFileDialog::extension()
{
    return DocumentFileTypes::documentExtension();
}

QString DocumentFileDialog::withExtension(const QString &path)
{
    // Only the text after the last dot counts, in any case, and another extension is kept rather
    // than replaced: "letter.txt" gains a second one after "txt". An empty path stays empty
    // instead of becoming a bare extension.
    if (path.isEmpty() || QFileInfo(path).suffix().compare(extension(), Qt::CaseInsensitive) == 0)
        return path;
    return path + u'.' + extension();
}

void DocumentFileDialog::configure(QFileDialog &dialog, Mode mode)
{
    // The program's own working folder is no place for a user's documents.
    if (const std::optional<QString> documents = platform::StandardFolders::madeDocuments())
        dialog.setDirectory(*documents);
    const QString appName = LocalizedStrings::lookup(u"general.app_name"_s);
    dialog.setDefaultSuffix(extension());
    if (mode == Mode::save) {
        dialog.setNameFilters({appName + u" (*."_s + extension() + u')', u"* (*)"_s});
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A new document's file need not exist yet, so any name is accepted.
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        // Documents saved by earlier builds carry the former extension, and a plug-in bundle
        // opened here is installed.
        dialog.setNameFilters({appName + u" (*."_s + extension() + u" *."_s +
                                   DocumentFileTypes::formerEditionExtension() + u" *."_s +
                                   DocumentFileTypes::pluginExtension() + u')',
                               u"* (*)"_s});
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
}

std::optional<QString> DocumentFileDialog::askOpenPath(QWidget *parent)
{
    PackageFileDialog dialog(parent);
    configure(dialog, Mode::open);
    // `ExistingFile` alone would not let a plug-in folder be chosen as one item.
    dialog.setPackageExtensions({DocumentFileTypes::pluginExtension()});
    if (dialog.exec() != QDialog::Accepted || dialog.chosenPaths().isEmpty())
        return std::nullopt;
    return dialog.chosenPaths().constFirst();
}

std::optional<QString> DocumentFileDialog::askNewPath(const QString &title, QWidget *parent)
{
    QFileDialog dialog(parent, title);
    configure(dialog, Mode::save);
    const std::optional<QString> chosen = ask(dialog);
    // A panel that leaves the extension to the program gets it here.
    return chosen ? std::optional(withExtension(*chosen)) : std::nullopt;
}

} // namespace tarnwick
