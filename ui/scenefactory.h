#pragma once

#include "storyboardscene.h"

#include <memory>

namespace tarnwick {

/// The factory of a scene whose controller is a default-made T.
template<class T>
StoryboardScene::Factory sceneFactory()
{
    return [] { return std::unique_ptr<QObject>(std::make_unique<T>()); };
}

/// Whether a factory for \a scene is registered.
template<class T>
bool hasSceneFactory(const SceneReference<T> &scene)
{
    const SceneDescription description{scene.storyboard, scene.identifier, scene.expectedClassName};
    return !StoryboardScene::scenesWithoutFactory().contains(description);
}

/// A new controller of \a scene, or none while nobody registered the scene: an empty area is
/// better than stopping the program.
template<class Base, class T>
std::unique_ptr<Base> instantiateRegistered(const SceneReference<T> &scene)
{
    if (!hasSceneFactory(scene))
        return nullptr;
    return StoryboardScene::instantiateController(scene);
}

} // namespace tarnwick
