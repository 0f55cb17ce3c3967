#include "paymentformscenes.h"

#include "internationalpaymentviewcontroller.h"
#include "nationalpaymenttypeviewcontroller.h"
#include "orangepaymenttypeviewcontroller.h"
#include "qrpaymenttypeviewcotroller.h"
#include "redpaymenttypeviewcontroller.h"

#include <ui/storyboardscene.h>

namespace tarnwick {

namespace {

template<class T>
StoryboardScene::Factory make()
{
    return [] { return std::unique_ptr<QObject>(std::make_unique<T>()); };
}

template<class T>
bool isRegistered(const SceneReference<T> &scene)
{
    const SceneDescription description{scene.storyboard, scene.identifier, scene.expectedClassName};
    return !StoryboardScene::scenesWithoutFactory().contains(description);
}

template<class T>
std::unique_ptr<PaymentTypeViewController> instantiate(const SceneReference<T> &scene)
{
    if (!isRegistered(scene))
        return nullptr;
    return StoryboardScene::instantiateController(scene);
}

} // namespace

void registerPaymentFormScenes()
{
    using Scenes = StoryboardScene::Payments;
    StoryboardScene::registerFactory(Scenes::qr(), make<QRPaymentTypeViewCotroller>());
    StoryboardScene::registerFactory(Scenes::national(), make<NationalPaymentTypeViewController>());
    StoryboardScene::registerFactory(Scenes::orange(), make<OrangePaymentTypeViewController>());
    StoryboardScene::registerFactory(Scenes::red(), make<RedPaymentTypeViewController>());
    StoryboardScene::registerFactory(Scenes::international(),
                                     make<InternationalPaymentViewController>());
}

bool hasPaymentTypeForm(PaymentViewType type)
{
    using Scenes = StoryboardScene::Payments;
    switch (type) {
    case PaymentViewType::orange:
        return isRegistered(Scenes::orange());
    case PaymentViewType::red:
        return isRegistered(Scenes::red());
    case PaymentViewType::national:
        return isRegistered(Scenes::national());
    case PaymentViewType::international:
        return isRegistered(Scenes::international());
    case PaymentViewType::qr:
        return isRegistered(Scenes::qr());
    case PaymentViewType::internationalCash:
        return false;
    }
    return false;
}

std::unique_ptr<PaymentTypeViewController> makePaymentTypeForm(PaymentViewType type)
{
    using Scenes = StoryboardScene::Payments;
    switch (type) {
    case PaymentViewType::national:
        return instantiate(Scenes::national());
    case PaymentViewType::qr:
        return instantiate(Scenes::qr());
    case PaymentViewType::orange:
        return instantiate(Scenes::orange());
    case PaymentViewType::red:
        return instantiate(Scenes::red());
    case PaymentViewType::international:
        return instantiate(Scenes::international());
    case PaymentViewType::internationalCash:
        return nullptr;
    }
    return nullptr;
}

} // namespace tarnwick
