#pragma once

#include <QList>
#include <QStringList>

namespace tarnwick::platform {
class ObjectContext;
}

namespace tarnwick {

class Tag;

/// The tags of a context with these texts (exact, case-sensitive), creating the missing ones:
/// the existing tags first, then the new ones. A failing fetch counts as no existing tag.
QList<Tag *> tagObjects(const QStringList &texts, platform::ObjectContext &context);

} // namespace tarnwick
