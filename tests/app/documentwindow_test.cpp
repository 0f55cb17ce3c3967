/*
 * Checks the file panel for documents and the tie between a document and its windows. One panel is
 * only configured and read back, while the other runs modally and is driven by a timer queued
 * before it opens. The window tests give a real document a store in a temporary folder, since the
 * second part of a window's title comes from the name of that file. One window gets its document
 * in the constructor and the other is added later, and both must end up with the same title.
 */
#include <app/document.h>
#include <app/documentfiledialog.h>
#include <platform/standardfolders.h>
#include <ui/documentwindow.h>
#include <ui/packagefiledialog.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(DocumentFileDialog, StartsInTheDocumentsFolderAndGivesNewDocumentsTheirExtension)
{
    // The folder found here is removed with all its content below, so the run needs a home
    // directory of its own.
    const std::optional<QString> documents = platform::StandardFolders::documents();
    ASSERT_TRUE(documents.has_value());
    // A fresh home has no documents folder yet: the panel makes it.
    QDir(*documents).removeRecursively();
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    DocumentFileDialog::configure(dialog, DocumentFileDialog::Mode::save);
    EXPECT_TRUE(QFileInfo(*documents).isDir());
    // Canonical paths resolve symbolic links, so two spellings of one folder compare equal. They
    // are empty for a folder that does not exist, which is why isDir() is checked first.
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(*documents).canonicalPath());
    EXPECT_EQ(dialog.defaultSuffix(), u"tarnwick2"_s);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    ASSERT_FALSE(dialog.nameFilters().isEmpty());
    EXPECT_TRUE(dialog.nameFilters().first().contains(u"*.tarnwick2"_s));

    // The extension is added unless the name already ends in it, whatever the case of its letters.
    // In walk.2026 the part after the dot counts as part of the name, so it is kept and the result
    // is walk.2026.tarnwick2.
    const struct {
        QString typed;
        QString kept;
    } cases[] = {
        {u"/home/u/walk"_s, u"/home/u/walk.tarnwick2"_s},
        {u"/home/u/walk.tarnwick2"_s, u"/home/u/walk.tarnwick2"_s},
        {u"/home/u/Walk.TARNWICK2"_s, u"/home/u/Walk.TARNWICK2"_s},
        {u"/home/u/walk.2026"_s, u"/home/u/walk.2026.tarnwick2"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DocumentFileDialog::withExtension(c.typed), c.kept) << c.typed.toStdString();
}

TEST(DocumentFileDialog, OpenShowsDocumentsOfBothExtensionsAndTakesAPluginBundleAsOneItem)
{
    QTemporaryDir folder;
    // The bundle is a real directory with a folder inside, so only its extension sets it apart
    // from a folder one could enter.
    const QString bundle = folder.filePath(u"Acme.qzplugin"_s);
    ASSERT_TRUE(QDir().mkpath(bundle + u"/Contents"_s));
    QStringList filters;
    // The panel is modal: it is driven from the event loop it runs.
    const auto choose = [&](PackageFileDialog *panel) {
        // A failed assertion leaves only this lambda, so the timer's code below still gets to
        // reject the panel.
        ASSERT_NE(panel, nullptr);
        filters = panel->nameFilters();
        panel->setDirectory(folder.path());
        // The view is looked up by the object name it has inside Qt's own dialog. If it or its
        // file system model is not found, model stays null and the next assertion ends the step.
        auto *view = panel->findChild<QListView *>(u"listView"_s);
        auto *model = view ? qobject_cast<QFileSystemModel *>(view->model()) : nullptr;
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->index(bundle).isValid(); }));
        // The list lays its items out on a later turn of the event loop.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !view->visualRect(model->index(bundle)).isEmpty(); }));
        // Taken only after the wait above: before the layout the rectangle is empty and its centre
        // would not hit the item.
        const QRect item = view->visualRect(model->index(bundle));
        // A double click would enter a plain folder; this one comes back as the choice.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, item.center());
    };
    // Has to be queued before askOpenPath(), which does not return until the panel closes. The
    // timer then fires inside the panel's own event loop, when the panel is the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        choose(qobject_cast<PackageFileDialog *>(modal));
        // A panel the choice did not close must not keep the test waiting.
        if (auto *dialog = qobject_cast<QDialog *>(modal); dialog && dialog->isVisible())
            dialog->reject();
    });
    EXPECT_EQ(DocumentFileDialog::askOpenPath(), std::optional(bundle));
    ASSERT_FALSE(filters.isEmpty());
    // The space after *.tarnwick matters: without it the pattern would already be found inside
    // *.tarnwick2, and the check would prove nothing about the older extension.
    for (const QString &pattern : {u"*.tarnwick2"_s, u"*.tarnwick "_s, u"*.qzplugin"_s})
        EXPECT_TRUE(filters.first().contains(pattern)) << filters.first().toStdString();
}

TEST(DocumentWindow, ClosesWithItsDocument)
{
    QTemporaryDir folder;
    DocumentServices services;
    // Answers with 0 at once, so no alert can stop the test to wait for a click.
    services.runAlert = [](const AlertDescription &) { return 0; };
    Document document(services);
    ASSERT_TRUE(document.configurePersistentStore(folder.filePath(u"Konto.tarnwick"_s)));
    // Made with new because WA_DeleteOnClose deletes the window when it closes. The QPointer then
    // turns null instead of dangling.
    QPointer<DocumentWindowController> window(
        new DocumentWindowController(document, u"Zahlungen"_s));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // The title is the window's own name, an en dash and the file name without its extension:
    // Konto.tarnwick gives Konto.
    EXPECT_EQ(window->windowTitle(), u"Zahlungen \u2013 Konto"_s);
    EXPECT_EQ(window->document(), &document);
    document.close();
    // Passes for a window already deleted as well as for one that is only hidden and waits for its
    // deletion.
    EXPECT_FALSE(window && window->isVisible());
}

TEST(DocumentWindow, ItsWidgetsLeadToItsDocument)
{
    QTemporaryDir folder;
    Document document{DocumentServices{}};
    ASSERT_TRUE(document.configurePersistentStore(folder.filePath(u"Konto.tarnwick"_s)));
    DocumentWindowController window(u"Zahlungen"_s);
    EXPECT_EQ(window.windowTitle(), u"Zahlungen"_s);
    auto *field = new QLineEdit;
    window.setContentViewController(field);
    // The field already sits in the window, but the window has no document yet.
    EXPECT_EQ(documentOfWindow(field), nullptr);
    document.addWindowController(&window);
    EXPECT_EQ(window.windowTitle(), u"Zahlungen \u2013 Konto"_s);
    EXPECT_EQ(documentOfWindow(field), &document);
    QWidget other;
    // A widget outside any document window gives null, and so does a null pointer.
    EXPECT_EQ(documentOfWindow(&other), nullptr);
    EXPECT_EQ(documentOfWindow(nullptr), nullptr);
    // The window is a local declared after the document and so is destroyed before it. It is taken
    // out of the document's list first.
    document.removeWindowController(&window);
}

} // namespace
} // namespace tarnwick
