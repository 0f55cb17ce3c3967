#include "documentscenes.h"

#include <accounts/debitaccountswindowcontroller.h>
#include <accounts/debitaccountwindowcontroller.h>
#include <entry/paymentdetailswindowcontroller.h>
#include <entry/paymentformscenes.h>
#include <entry/qrinputwindowcontroller.h>
#include <entry/readonlypaymentdetailsviewcontroller.h>
#include <import/csv/csvimportwindowcontroller.h>
#include <mainwindow/layoutpresetswindowcontroller.h>
#include <mainwindow/mainpagewindowcontroller.h>
#include <mainwindow/paymentinstructionswindowcontroller.h>
#include <organise/createsmartfolderviewcontroller.h>
#include <organise/paymenttemplatesettingswindowcontroller.h>
#include <organise/tagswindowcontroller.h>
#include <ui/storyboardscene.h>

namespace tarnwick {

namespace {

template<class T>
StoryboardScene::Factory make()
{
    return [] { return std::unique_ptr<QObject>(std::make_unique<T>()); };
}

} // namespace

void registerDocumentScenes()
{
    using Scene = StoryboardScene;
    Scene::registerFactory(Scene::MainPage::payments(), make<MainPageWindowController>());
    Scene::registerFactory(Scene::MainPage::paymentInstructions(),
                           make<PaymentInstructionsWindowController>());
    Scene::registerFactory(Scene::ClientSettings::initialScene(),
                           make<DebitAccountsWindowController>());
    Scene::registerFactory(Scene::ClientSettings::templates(),
                           make<PaymentTemplateSettingsWindowController>());
    Scene::registerFactory(Scene::ClientSettings::tags(), make<TagsWindowController>());
    Scene::registerFactory(Scene::LayoutPresets::list(), make<LayoutPresetsWindowController>());
    Scene::registerFactory(Scene::Import::initialScene(), make<CSVImportWindowController>());
    Scene::registerFactory(Scene::MainPageHelpers::qrInput(), make<QRInputWindowController>());
    Scene::registerFactory(Scene::DebitAccount::initialScene(),
                           make<DebitAccountWindowController>());
    Scene::registerFactory(Scene::Payments::details(), make<PaymentDetailsWindowController>());
    Scene::registerFactory(Scene::Payments::readonlyDetails(),
                           make<ReadonlyPaymentDetailsViewController>());
    registerPaymentFormScenes();
    registerReadonlyPaymentScenes();
    registerSmartFolderScenes();
}

} // namespace tarnwick
