#pragma once

#include "removablearraycontroller.h"

#include <QString>

#include <optional>

namespace tarnwick {

class Tag;

/// The name of \a tag as shown and edited: its stored name without white space at either end.
std::optional<QString> displayStringValue(const Tag &tag);
/// Stores \a name without white space at either end; none stores none.
void setDisplayStringValue(Tag &tag, const std::optional<QString> &name);

/// The tags of a document, as the tags window lists them. A new tag gets a free default name.
class TagsArrayController final : public RemovableArrayController {
    Q_OBJECT

public:
    explicit TagsArrayController(QObject *parent = nullptr);

    /// Inserts a tag named with the first free default name among the tags the list shows.
    /// The first tag of an empty list announces itself ("DidTagCreateNotification", this
    /// controller as sender) after the current event, so observers fetch a finished tag.
    void add() override;
};

} // namespace tarnwick
