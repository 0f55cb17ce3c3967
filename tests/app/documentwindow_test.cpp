#include <app/document.h>
#include <app/documentfiledialog.h>
#include <platform/standardfolders.h>
#include <ui/documentwindow.h>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

TEST(DocumentFileDialog, StartsInTheDocumentsFolderAndGivesNewDocumentsTheirExtension)
{
    const std::optional<QString> documents = platform::StandardFolders::documents();
    ASSERT_TRUE(documents.has_value());
    // A fresh home has no documents folder yet: the panel makes it.
    QDir(*documents).removeRecursively();
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    DocumentFileDialog::configure(dialog, DocumentFileDialog::Mode::save);
    EXPECT_TRUE(QFileInfo(*documents).isDir());
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(*documents).canonicalPath());
    EXPECT_EQ(dialog.defaultSuffix(), u"tarnwick"_s);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    ASSERT_FALSE(dialog.nameFilters().isEmpty());
    EXPECT_TRUE(dialog.nameFilters().first().contains(u"*.tarnwick"_s));

    const struct {
        QString typed;
        QString kept;
    } cases[] = {
        {u"/home/u/walk"_s, u"/home/u/walk.tarnwick"_s},
        {u"/home/u/walk.tarnwick"_s, u"/home/u/walk.tarnwick"_s},
        {u"/home/u/Walk.TARNWICK"_s, u"/home/u/Walk.TARNWICK"_s},
        {u"/home/u/walk.2026"_s, u"/home/u/walk.2026.tarnwick"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DocumentFileDialog::withExtension(c.typed), c.kept) << c.typed.toStdString();
}

TEST(DocumentWindow, ClosesWithItsDocument)
{
    QTemporaryDir folder;
    DocumentServices services;
    services.runAlert = [](const AlertDescription &) { return 0; };
    Document document(services);
    ASSERT_TRUE(document.configurePersistentStore(folder.filePath(u"Konto.tarnwick"_s)));
    QPointer<DocumentWindowController> window(
        new DocumentWindowController(document, u"Zahlungen"_s));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    EXPECT_EQ(window->windowTitle(), u"Zahlungen \u2013 Konto"_s);
    EXPECT_EQ(window->document(), &document);
    document.close();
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
    EXPECT_EQ(documentOfWindow(field), nullptr);
    document.addWindowController(&window);
    EXPECT_EQ(window.windowTitle(), u"Zahlungen \u2013 Konto"_s);
    EXPECT_EQ(documentOfWindow(field), &document);
    QWidget other;
    EXPECT_EQ(documentOfWindow(&other), nullptr);
    EXPECT_EQ(documentOfWindow(nullptr), nullptr);
    document.removeWindowController(&window);
}

} // namespace
} // namespace tarnwick
