#include "debitaccountwindowcontroller.h"

#include "debitaccountcontainerviewcontroller.h"

#include <resources/localizedstrings.h>

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace tarnwick {

DebitAccountWindowController::DebitAccountWindowController(QWidget *parent)
    : DocumentWindowController(LocalizedStrings::lookup(u"general.windows.create_account"_s),
                               parent)
{
    // Each step scrolls its fields and keeps its buttons in sight.
    setContentViewController(new DebitAccountContainerViewController(this),
                             ContentScrolling::byContent);
    resize(600, 450);
}

namespace {

bool askToDiscard(QWidget *window)
{
    QMessageBox box(QMessageBox::Warning, window->windowTitle(),
                    LocalizedStrings::lookup(u"debit_account.unsaved.title"_s),
                    QMessageBox::NoButton, window);
    box.setInformativeText(LocalizedStrings::lookup(u"debit_account.unsaved.details"_s));
    QPushButton *discard = box.addButton(
        LocalizedStrings::lookup(u"debit_account.unsaved.discard"_s), QMessageBox::DestructiveRole);
    QPushButton *keep = box.addButton(LocalizedStrings::lookup(u"general.button.cancel"_s),
                                      QMessageBox::RejectRole);
    // Return keeps the entries: losing them takes a deliberate choice.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == discard;
}

} // namespace

void DebitAccountWindowController::closeEvent(QCloseEvent *event)
{
    const auto *editor =
        dynamic_cast<const DebitAccountContainerViewController *>(contentViewController());
    // Closed any other way than by the editor's buttons (the window manager's key, the title
    // bar, the document closing), what was entered would go unseen.
    if (editor && editor->hasEdits() && !editor->isFinished()) {
        const bool discard = m_discardQuestion ? m_discardQuestion(this) : askToDiscard(this);
        if (!discard) {
            event->ignore();
            return;
        }
    }
    DocumentWindowController::closeEvent(event);
}

} // namespace tarnwick
