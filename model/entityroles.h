#pragma once

#include <QString>

#include <optional>

namespace tarnwick {

class EntityInfo;
class SharedSearchTexts;

// Roles some entities adopt; any object can be asked with dynamic_cast whether it plays one.

/// Carries creation and modification data, stamped by the context observer before each save.
class HasInformation {
public:
    virtual ~HasInformation() = default;
    virtual EntityInfo *info() const = 0;
    virtual void setInfo(EntityInfo *info) = 0;
};

/// Keeps a search text that is refreshed before each save.
class Searchable {
public:
    virtual ~Searchable() = default;
    virtual std::optional<QString> searchString() const = 0;
    virtual void generateSearchString() = 0;
    /// The same, with what the texts of the other objects of one save share.
    virtual void generateSearchString(SharedSearchTexts &shared) = 0;
};

/// Can be switched off: inactive accounts are not offered, inactive payments lie in the trash.
class Activatable {
public:
    virtual ~Activatable() = default;
    virtual bool isActive() const = 0;
    virtual void setIsActive(bool active) = 0;
};

} // namespace tarnwick
