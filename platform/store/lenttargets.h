#pragma once

#include "tarnwick_platform_export.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace tarnwick::platform {

class ManagedObject;
class ObjectContext;
struct PropertyDescription;
class RowArena;

/// Targets of to-ones read for a while without becoming objects of their context (see
/// `ObjectContext::lendToOnes`): their rows and objects are given back, and the links they
/// stood in for are faults again, when this ends or `giveBack` is called.
class TARNWICK_PLATFORM_EXPORT LentTargets {
public:
    LentTargets();
    LentTargets(LentTargets &&other) noexcept;
    LentTargets &operator=(LentTargets &&other) noexcept;
    LentTargets(const LentTargets &) = delete;
    LentTargets &operator=(const LentTargets &) = delete;
    ~LentTargets();

    /// How many objects were lent.
    std::size_t size() const { return m_objects.size(); }
    void giveBack();

private:
    friend class ObjectContext;

    struct Link {
        ManagedObject *owner;
        const PropertyDescription *property;
        const ManagedObject *target;
    };

    QPointer<ObjectContext> m_context;
    std::unique_ptr<RowArena> m_rows;
    std::vector<std::unique_ptr<ManagedObject>> m_objects;
    std::vector<Link> m_links;
};

} // namespace tarnwick::platform
