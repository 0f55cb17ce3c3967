#include "layoutpresetswindowcontroller.h"

#include <ui/localizedstrings.h>

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

LayoutPresetsViewController::LayoutPresetsViewController(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(LocalizedStrings::lookup(u"layout_presets.all.window_title"_s), this));
}

void LayoutPresetsViewController::setManagedObjectContext(platform::ObjectContext *context)
{
    m_context = context;
}

LayoutPresetsWindowController::LayoutPresetsWindowController(QWidget *parent)
    : DocumentWindowController(LocalizedStrings::lookup(u"layout_presets.all.window_title"_s),
                               parent)
{
    setContentViewController(new LayoutPresetsViewController(this));
    resize(600, 400);
}

} // namespace tarnwick
