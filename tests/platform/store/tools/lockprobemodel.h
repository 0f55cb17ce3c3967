#pragma once

#include <platform/store/storemodel.h>

#include <memory>

namespace tarnwick::platform::test {

/// The model of the documents that the lock probe and its tests share: notes with a title.
inline std::shared_ptr<const ManagedObjectModel> lockProbeModel()
{
    ModelBuilder builder(QStringLiteral("LockProbe"), QStringLiteral("1"));
    builder.entity(QStringLiteral("Note"))
        .attribute(QStringLiteral("title"), AttributeType::String);
    auto model = builder.build();
    return model ? *model : nullptr;
}

} // namespace tarnwick::platform::test
