/*
 * Ties payment types to their entry forms through scene factories. Registration puts a factory for
 * each of five forms under a storyboard scene; the query and the maker then go from a payment type
 * to its scene and look there. Registration therefore has to run before the other two. A new type
 * of form needs an entry in the three functions alike.
 */
#include "paymentformscenes.h"

#include "internationalpaymentviewcontroller.h"
#include "nationalpaymenttypeviewcontroller.h"
#include "orangepaymenttypeviewcontroller.h"
#include "qrpaymenttypeviewcotroller.h"
#include "redpaymenttypeviewcontroller.h"

#include <ui/scenefactory.h>

namespace tarnwick {

void registerPaymentFormScenes()
{
    using Scenes = StoryboardScene::Payments;
    StoryboardScene::registerFactory(Scenes::qr(), sceneFactory<QRPaymentTypeViewCotroller>());
    StoryboardScene::registerFactory(Scenes::national(),
                                     sceneFactory<NationalPaymentTypeViewController>());
    StoryboardScene::registerFactory(Scenes::orange(),
                                     sceneFactory<OrangePaymentTypeViewController>());
    StoryboardScene::registerFactory(Scenes::red(), sceneFactory<RedPaymentTypeViewController>());
    StoryboardScene::registerFactory(Scenes::international(),
                                     sceneFactory<InternationalPaymentViewController>());
}

// The switch has no default, so a compiler that warns of unhandled enumerators points here when a
// type is added; a value outside the list ends at the last return and counts as having no form.
bool hasPaymentTypeForm(PaymentViewType type)
{
    using Scenes = StoryboardScene::Payments;
    switch (type) {
    case PaymentViewType::orange:
        return hasSceneFactory(Scenes::orange());
    case PaymentViewType::red:
        return hasSceneFactory(Scenes::red());
    case PaymentViewType::national:
        return hasSceneFactory(Scenes::national());
    case PaymentViewType::international:
        return hasSceneFactory(Scenes::international());
    case PaymentViewType::qr:
        return hasSceneFactory(Scenes::qr());
    // A cash transfer has no scene, so the answer is false without a lookup.
    case PaymentViewType::internationalCash:
        return false;
    }
    return false;
}

// The caller owns the form and must check for null, which a cash transfer yields.
std::unique_ptr<PaymentTypeViewController> makePaymentTypeForm(PaymentViewType type)
{
    using Scenes = StoryboardScene::Payments;
    switch (type) {
    case PaymentViewType::national:
        return instantiateRegistered<PaymentTypeViewController>(Scenes::national());
    case PaymentViewType::qr:
        return instantiateRegistered<PaymentTypeViewController>(Scenes::qr());
    case PaymentViewType::orange:
        return instantiateRegistered<PaymentTypeViewController>(Scenes::orange());
    case PaymentViewType::red:
        return instantiateRegistered<PaymentTypeViewController>(Scenes::red());
    case PaymentViewType::international:
        return instantiateRegistered<PaymentTypeViewController>(Scenes::international());
    case PaymentViewType::internationalCash:
        return nullptr;
    }
    return nullptr;
}

} // namespace tarnwick
