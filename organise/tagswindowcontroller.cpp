#include "tagswindowcontroller.h"

#include <ui/localizedstrings.h>

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

TagsViewController::TagsViewController(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(LocalizedStrings::lookup(u"general.menu.master_data.tags"_s), this));
}

void TagsViewController::setManagedObjectContext(platform::ObjectContext *context)
{
    m_context = context;
}

TagsWindowController::TagsWindowController(QWidget *parent)
    : DocumentWindowController(LocalizedStrings::lookup(u"general.menu.master_data.tags"_s), parent)
{
    setContentViewController(new TagsViewController(this));
    resize(600, 400);
}

} // namespace tarnwick
