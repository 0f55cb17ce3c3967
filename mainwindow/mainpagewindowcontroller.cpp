#include "mainpagewindowcontroller.h"

#include <ui/localizedstrings.h>

#include <QLabel>

using namespace Qt::StringLiterals;

namespace tarnwick {

MainPageWindowController::MainPageWindowController(QWidget *parent)
    : DocumentWindowController(LocalizedStrings::lookup(u"general.windows.main.payments"_s), parent)
{
    setShouldCloseDocument(true);
    setContentViewController(new QLabel(titlePrefix(), this));
    resize(900, 600);
}

void MainPageWindowController::setManagedObjectContext(platform::ObjectContext *context)
{
    m_context = context;
}

} // namespace tarnwick
