/*
 * Gives the window its localized title, a label parented to it as the whole content, and a
 * starting size of 600 by 400.
 */
#include "csvimportwindowcontroller.h"

#include <ui/localizedstrings.h>

#include <QLabel>

using namespace Qt::StringLiterals;

namespace tarnwick {

CSVImportWindowController::CSVImportWindowController(QWidget *parent)
    : DocumentWindowController(LocalizedStrings::lookup(u"general.windows.csv_import"_s), parent)
{
    setContentViewController(new QLabel(titlePrefix(), this));
    resize(600, 400);
}

} // namespace tarnwick
