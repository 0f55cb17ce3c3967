#include "mainwindowscenes.h"

#include "layoutpresetswindowcontroller.h"
#include "mainpagewindowcontroller.h"
#include "paymentinstructionswindowcontroller.h"

#include <accounts/debitaccountswindowcontroller.h>
#include <accounts/debitaccountwindowcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/paymentformscenes.h>
#include <entry/qrcamerawindowcontroller.h>
#include <entry/qrinputwindowcontroller.h>
#include <entry/readonlypaymentdetailsviewcontroller.h>
#include <organise/createsmartfolderviewcontroller.h>
#include <organise/paymenttemplatesettingswindowcontroller.h>
#include <organise/tagswindowcontroller.h>
#include <ui/scenefactory.h>

namespace tarnwick {

void registerMainWindowScenes()
{
    using Scene = StoryboardScene;
    Scene::registerFactory(Scene::MainPage::payments(), sceneFactory<MainPageWindowController>());
    Scene::registerFactory(Scene::MainPage::paymentInstructions(),
                           sceneFactory<PaymentInstructionsWindowController>());
    Scene::registerFactory(Scene::ClientSettings::initialScene(),
                           sceneFactory<DebitAccountsWindowController>());
    Scene::registerFactory(Scene::ClientSettings::templates(),
                           sceneFactory<PaymentTemplateSettingsWindowController>());
    Scene::registerFactory(Scene::ClientSettings::tags(), sceneFactory<TagsWindowController>());
    Scene::registerFactory(Scene::LayoutPresets::list(),
                           sceneFactory<LayoutPresetsWindowController>());
    Scene::registerFactory(Scene::MainPageHelpers::qrInput(),
                           sceneFactory<QRInputWindowController>());
    Scene::registerFactory(Scene::MainPageHelpers::qrVideo(),
                           sceneFactory<QRCameraWindowController>());
    Scene::registerFactory(Scene::DebitAccount::initialScene(),
                           sceneFactory<DebitAccountWindowController>());
    Scene::registerFactory(Scene::Payments::details(),
                           sceneFactory<PaymentDetailsWindowController>());
    Scene::registerFactory(Scene::Payments::readonlyDetails(),
                           sceneFactory<ReadonlyPaymentDetailsViewController>());
    registerPaymentFormScenes();
    registerReadonlyPaymentScenes();
    registerSmartFolderScenes();
}

} // namespace tarnwick
