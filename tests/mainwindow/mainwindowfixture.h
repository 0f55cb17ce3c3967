#pragma once

#include <mainwindow/mainpagewindowcontroller.h>
#include <mainwindow/printer.h>
#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace tarnwick::test {

/// An in-memory document whose changes an undo manager may record; a clock a test pins is let
/// go at the end.
class InMemoryDocumentTest : public ::testing::Test {
protected:
    void TearDown() override;

    /// Opens the document; its changes are recorded by `undo` when \a undoable.
    void openDocument(bool undoable = true);

    /// Shows \a window over the document and forgets the undo steps of the set-up.
    template<class Window>
    void show(Window &window)
    {
        window.setManagedObjectContext(context.get());
        window.show();
        settle();
        undo.removeAllActions();
    }

    /// Lets the live fetches report this turn's changes.
    static void settle();

    static QString text(const char *key);

    platform::UndoManager undo;
    std::unique_ptr<platform::ObjectContext> context;
};

/// The folder of the templates the program comes with.
QString builtInTemplates();

/// Answers the print dialogs of \a printer by saving each print as a PDF file whose path goes
/// into \a documents; it prints with the built-in templates.
void printInto(Printer &printer, QStringList &documents);
/// The text of the PDF file at \a path as pdftotext reads it (with \a options); empty when it
/// cannot be read.
QString pdfText(const QString &path, const QStringList &options = {});

/// A main window over an in-memory document.
class MainPageTest : public InMemoryDocumentTest {
protected:
    void TearDown() override;

    /// A finished account called \a name.
    DebitAccount *debitAccount(const QString &name);

    /// A CHF 5 payment from \a from due on 2 April 2024.
    Payment *duePayment(const QString &title, DebitAccount *from);

    /// Selects the rows of \a payments in the window's list, and only those.
    void select(const QList<Payment *> &payments) const;

    std::unique_ptr<MainPageWindowController> window;
};

} // namespace tarnwick::test
