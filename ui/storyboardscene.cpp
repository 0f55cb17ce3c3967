#include "storyboardscene.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using SceneKey = std::pair<QString, QString>;

struct Registry {
    QMutex mutex;
    QHash<SceneKey, StoryboardScene::Factory> factories;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

StoryboardScene::Factory factoryFor(const QString &storyboard, const QString &identifier)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    return r.factories.value({storyboard, identifier});
}

template<class T>
SceneDescription describe(const SceneReference<T> &scene)
{
    return {scene.storyboard, scene.identifier, scene.expectedClassName};
}

template<class T>
SceneDescription describe(const InitialSceneReference<T> &scene)
{
    return {scene.storyboard, QString(), scene.expectedClassName};
}

} // namespace

#define TARNWICK_STORYBOARD(Storyboard)                                                            \
    QString StoryboardScene::Storyboard::storyboardName()                                          \
    {                                                                                              \
        return QStringLiteral(#Storyboard);                                                        \
    }

#define TARNWICK_SCENE(Storyboard, accessor, Type, identifier)                                     \
    const SceneReference<Type> &StoryboardScene::Storyboard::accessor()                            \
    {                                                                                              \
        static const SceneReference<Type> scene{storyboardName(), QStringLiteral(identifier),      \
                                                QStringLiteral(#Type)};                            \
        return scene;                                                                              \
    }

#define TARNWICK_INITIAL_SCENE(Storyboard, Type)                                                   \
    const InitialSceneReference<Type> &StoryboardScene::Storyboard::initialScene()                 \
    {                                                                                              \
        static const InitialSceneReference<Type> scene{storyboardName(), QStringLiteral(#Type)};   \
        return scene;                                                                              \
    }

TARNWICK_STORYBOARD(ClientSettings)
TARNWICK_INITIAL_SCENE(ClientSettings, DebitAccountsWindowController)
TARNWICK_SCENE(ClientSettings, tags, TagsWindowController, "tags")
TARNWICK_SCENE(ClientSettings, templates, PaymentTemplateSettingsWindowController, "templates")

TARNWICK_STORYBOARD(DebitAccount)
TARNWICK_INITIAL_SCENE(DebitAccount, DebitAccountWindowController)

TARNWICK_STORYBOARD(Import)
TARNWICK_INITIAL_SCENE(Import, CSVImportWindowController)
TARNWICK_SCENE(Import, errors, CSVErrorListViewController, "errors")
TARNWICK_SCENE(Import, finish, CSVFinishImportingViewController, "finish")
TARNWICK_SCENE(Import, generatingPayments, CSVGeneratingPaymentsViewController,
               "generating_payments")
TARNWICK_SCENE(Import, paymentList, CSVPaymentsListViewController, "payment_list")

TARNWICK_STORYBOARD(LayoutPresets)
TARNWICK_SCENE(LayoutPresets, create, QWidget, "create")
TARNWICK_SCENE(LayoutPresets, list, LayoutPresetsWindowController, "list")

TARNWICK_STORYBOARD(LoadOld)
TARNWICK_SCENE(LoadOld, clients, LoadOldWindowsChooseClientViewController, "clients")
TARNWICK_SCENE(LoadOld, convertAddresses, LoadOldWindowsAddressesViewController,
               "convert_addresses")
TARNWICK_SCENE(LoadOld, loadOldInstructions, LoadOldInstructionsViewController,
               "load_old_instructions")
TARNWICK_SCENE(LoadOld, oldAccounts, LoadOldAccountsListViewController, "old_accounts")
TARNWICK_SCENE(LoadOld, oldChooseFiles, LoadOldFilesViewController, "old_choose_files")
TARNWICK_SCENE(LoadOld, oldChooseFilesWin, LoadOldFilesWindowsViewController,
               "old_choose_files_win")
TARNWICK_SCENE(LoadOld, oldProgress, LoadOldProgressViewController, "old_progress")

TARNWICK_STORYBOARD(MainPage)
TARNWICK_SCENE(MainPage, payments, MainPageWindowController, "Payments")
TARNWICK_SCENE(MainPage, paymentInstructions, PaymentInstructionsWindowController,
               "payment_instructions")

TARNWICK_STORYBOARD(MainPageHelpers)
TARNWICK_SCENE(MainPageHelpers, changingDate, QWidget, "changing_date")
TARNWICK_SCENE(MainPageHelpers, createSmart, QWidget, "create_smart")
TARNWICK_SCENE(MainPageHelpers, expressAlert, QWidget, "express_alert")
TARNWICK_SCENE(MainPageHelpers, migration, QWidget, "migration")
TARNWICK_SCENE(MainPageHelpers, qrInput, QWidget, "qr_input")
TARNWICK_SCENE(MainPageHelpers, qrVideo, QWidget, "qr_video")

TARNWICK_STORYBOARD(Payments)
TARNWICK_SCENE(Payments, details, PaymentDetailsWindowController, "details")
TARNWICK_SCENE(Payments, international, InternationalPaymentViewController, "international")
TARNWICK_SCENE(Payments, national, NationalPaymentTypeViewController, "national")
TARNWICK_SCENE(Payments, orange, OrangePaymentTypeViewController, "orange")
TARNWICK_SCENE(Payments, qr, QRPaymentTypeViewCotroller, "qr")
TARNWICK_SCENE(Payments, red, RedPaymentTypeViewController, "red")
TARNWICK_SCENE(Payments, readonlyDetails, ReadonlyPaymentDetailsViewController, "readonly_details")
TARNWICK_SCENE(Payments, readonlyInternational, ReadonlyInternationalViewController,
               "readonly_international")
TARNWICK_SCENE(Payments, readonlyNational, ReadonlyNationalViewController, "readonly_national")
TARNWICK_SCENE(Payments, readonlyOrange, ReadonlyOrangeViewController, "readonly_orange")
TARNWICK_SCENE(Payments, readonlyQr, ReadonlyQRViewController, "readonly_qr")
TARNWICK_SCENE(Payments, readonlyRed, ReadonlyRedViewController, "readonly_red")

TARNWICK_STORYBOARD(VersionUpdate)
TARNWICK_INITIAL_SCENE(VersionUpdate, VersionUpdateWindowController)

TARNWICK_STORYBOARD(Welcome)
TARNWICK_SCENE(Welcome, dataUpdates, QWidget, "data_updates")
TARNWICK_SCENE(Welcome, initialChecks, QWidget, "initial_checks")

#undef TARNWICK_STORYBOARD
#undef TARNWICK_SCENE
#undef TARNWICK_INITIAL_SCENE

void StoryboardScene::registerFactory(const QString &storyboard, const QString &identifier,
                                      Factory factory)
{
    Registry &r = registry();
    QMutexLocker locker(&r.mutex);
    r.factories.insert({storyboard, identifier}, std::move(factory));
}

std::unique_ptr<QWidget>
StoryboardScene::instantiateWindowController(const SceneReference<QWidget> &scene)
{
    return instantiateController(scene);
}

std::unique_ptr<QObject> StoryboardScene::make(const QString &storyboard, const QString &identifier)
{
    const Factory factory = factoryFor(storyboard, identifier);
    if (!factory)
        qFatal("Storyboard '%s' has no scene '%s'.", qUtf8Printable(storyboard),
               qUtf8Printable(identifier));
    // The factory runs outside the lock, so that it may itself make scenes.
    return factory();
}

std::unique_ptr<QObject> StoryboardScene::makeInitial(const QString &storyboard)
{
    const Factory factory = factoryFor(storyboard, QString());
    return factory ? factory() : nullptr;
}

void StoryboardScene::wrongClass(const QString &identifier, const QString &className)
{
    qFatal("Controller '%s' is not of the expected class %s.", qUtf8Printable(identifier),
           qUtf8Printable(className));
}

void StoryboardScene::wrongInitialClass(const QString &className)
{
    qFatal("Controller is not of the expected class %s.", qUtf8Printable(className));
}

QList<SceneDescription> StoryboardScene::allScenes()
{
    return {
        describe(ClientSettings::initialScene()),
        describe(ClientSettings::tags()),
        describe(ClientSettings::templates()),
        describe(DebitAccount::initialScene()),
        describe(Import::initialScene()),
        describe(Import::errors()),
        describe(Import::finish()),
        describe(Import::generatingPayments()),
        describe(Import::paymentList()),
        describe(LayoutPresets::create()),
        describe(LayoutPresets::list()),
        describe(LoadOld::clients()),
        describe(LoadOld::convertAddresses()),
        describe(LoadOld::loadOldInstructions()),
        describe(LoadOld::oldAccounts()),
        describe(LoadOld::oldChooseFiles()),
        describe(LoadOld::oldChooseFilesWin()),
        describe(LoadOld::oldProgress()),
        describe(MainPage::payments()),
        describe(MainPage::paymentInstructions()),
        describe(MainPageHelpers::changingDate()),
        describe(MainPageHelpers::createSmart()),
        describe(MainPageHelpers::expressAlert()),
        describe(MainPageHelpers::migration()),
        describe(MainPageHelpers::qrInput()),
        describe(MainPageHelpers::qrVideo()),
        describe(Payments::details()),
        describe(Payments::international()),
        describe(Payments::national()),
        describe(Payments::orange()),
        describe(Payments::qr()),
        describe(Payments::red()),
        describe(Payments::readonlyDetails()),
        describe(Payments::readonlyInternational()),
        describe(Payments::readonlyNational()),
        describe(Payments::readonlyOrange()),
        describe(Payments::readonlyQr()),
        describe(Payments::readonlyRed()),
        describe(VersionUpdate::initialScene()),
        describe(Welcome::dataUpdates()),
        describe(Welcome::initialChecks()),
    };
}

QList<SceneDescription> StoryboardScene::scenesWithoutFactory()
{
    QList<SceneDescription> missing;
    for (const SceneDescription &scene : allScenes()) {
        if (!factoryFor(scene.storyboard, scene.identifier))
            missing.append(scene);
    }
    return missing;
}

} // namespace tarnwick
