#pragma once

namespace tarnwick {

namespace platform {
class ObjectContext;
}
class SmartFolderConditionObject;

/// What a smart-folder condition writes into its stored object.
class SmartFolderConditionValue {
public:
    virtual ~SmartFolderConditionValue() = default;
    /// Inserts a condition object holding the value; the caller sets its `type`.
    virtual SmartFolderConditionObject *makeObject(platform::ObjectContext &context) const = 0;
};

} // namespace tarnwick
