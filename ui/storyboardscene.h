#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace tarnwick {

class CSVErrorListViewController;
class CSVFinishImportingViewController;
class CSVGeneratingPaymentsViewController;
class CSVImportWindowController;
class CSVPaymentsListViewController;
class DebitAccountWindowController;
class DebitAccountsWindowController;
class InternationalPaymentViewController;
class LayoutPresetsWindowController;
class LoadOldAccountsListViewController;
class LoadOldFilesViewController;
class LoadOldFilesWindowsViewController;
class LoadOldInstructionsViewController;
class LoadOldProgressViewController;
class LoadOldWindowsAddressesViewController;
class LoadOldWindowsChooseClientViewController;
class MainPageWindowController;
class NationalPaymentTypeViewController;
class OrangePaymentTypeViewController;
class PaymentDetailsWindowController;
class PaymentInstructionsWindowController;
class PaymentTemplateSettingsWindowController;
class QRPaymentTypeViewCotroller;
class ReadonlyInternationalViewController;
class ReadonlyNationalViewController;
class ReadonlyOrangeViewController;
class ReadonlyPaymentDetailsViewController;
class ReadonlyQRViewController;
class ReadonlyRedViewController;
class RedPaymentTypeViewController;
class TagsWindowController;
class VersionUpdateWindowController;

/// A scene of a storyboard, by identifier, that must yield a controller of class T. The bare
/// name of T is kept here, since T is mostly declared only.
template<class T>
struct SceneReference {
    QString storyboard;
    QString identifier;
    QString expectedClassName;
};

/// The initial controller of a storyboard, which must be of class T.
template<class T>
struct InitialSceneReference {
    QString storyboard;
    QString expectedClassName;
};

/// One entry of the scene table, without its class: for checks over all scenes.
struct SceneDescription {
    QString storyboard;
    QString identifier; // empty for the initial controller
    QString expectedClassName;

    friend bool operator==(const SceneDescription &, const SceneDescription &) = default;
};

/// The storyboards and their scenes. The subsystem that owns a window registers the factory that
/// builds it; callers take a scene from the table and get a new controller of its class, and a
/// factory that yields another class stops the program.
class StoryboardScene {
public:
    StoryboardScene() = delete;

    using Factory = std::function<std::unique_ptr<QObject>()>;

    struct ClientSettings {
        static QString storyboardName();
        static const InitialSceneReference<DebitAccountsWindowController> &initialScene();
        static const SceneReference<TagsWindowController> &tags();
        static const SceneReference<PaymentTemplateSettingsWindowController> &templates();
    };
    struct DebitAccount {
        static QString storyboardName();
        static const InitialSceneReference<DebitAccountWindowController> &initialScene();
    };
    struct Import {
        static QString storyboardName();
        static const InitialSceneReference<CSVImportWindowController> &initialScene();
        static const SceneReference<CSVErrorListViewController> &errors();
        static const SceneReference<CSVFinishImportingViewController> &finish();
        static const SceneReference<CSVGeneratingPaymentsViewController> &generatingPayments();
        static const SceneReference<CSVPaymentsListViewController> &paymentList();
    };
    struct LayoutPresets {
        static QString storyboardName();
        static const SceneReference<QWidget> &create();
        static const SceneReference<LayoutPresetsWindowController> &list();
    };
    struct LoadOld {
        static QString storyboardName();
        static const SceneReference<LoadOldWindowsChooseClientViewController> &clients();
        static const SceneReference<LoadOldWindowsAddressesViewController> &convertAddresses();
        static const SceneReference<LoadOldInstructionsViewController> &loadOldInstructions();
        static const SceneReference<LoadOldAccountsListViewController> &oldAccounts();
        static const SceneReference<LoadOldFilesViewController> &oldChooseFiles();
        static const SceneReference<LoadOldFilesWindowsViewController> &oldChooseFilesWin();
        static const SceneReference<LoadOldProgressViewController> &oldProgress();
    };
    struct MainPage {
        static QString storyboardName();
        static const SceneReference<MainPageWindowController> &payments();
        static const SceneReference<PaymentInstructionsWindowController> &paymentInstructions();
    };
    struct MainPageHelpers {
        static QString storyboardName();
        static const SceneReference<QWidget> &changingDate();
        static const SceneReference<QWidget> &createSmart();
        static const SceneReference<QWidget> &expressAlert();
        static const SceneReference<QWidget> &migration();
        static const SceneReference<QWidget> &qrInput();
        static const SceneReference<QWidget> &qrVideo();
    };
    struct Payments {
        static QString storyboardName();
        static const SceneReference<PaymentDetailsWindowController> &details();
        static const SceneReference<InternationalPaymentViewController> &international();
        static const SceneReference<NationalPaymentTypeViewController> &national();
        static const SceneReference<OrangePaymentTypeViewController> &orange();
        static const SceneReference<QRPaymentTypeViewCotroller> &qr();
        static const SceneReference<RedPaymentTypeViewController> &red();
        static const SceneReference<ReadonlyPaymentDetailsViewController> &readonlyDetails();
        static const SceneReference<ReadonlyInternationalViewController> &readonlyInternational();
        static const SceneReference<ReadonlyNationalViewController> &readonlyNational();
        static const SceneReference<ReadonlyOrangeViewController> &readonlyOrange();
        static const SceneReference<ReadonlyQRViewController> &readonlyQr();
        static const SceneReference<ReadonlyRedViewController> &readonlyRed();
    };
    struct VersionUpdate {
        static QString storyboardName();
        static const InitialSceneReference<VersionUpdateWindowController> &initialScene();
    };
    struct Welcome {
        static QString storyboardName();
        static const SceneReference<QWidget> &dataUpdates();
        static const SceneReference<QWidget> &initialChecks();
    };

    /// Registers the factory of a scene (an empty identifier stands for the initial controller);
    /// a later registration replaces an earlier one.
    static void registerFactory(const QString &storyboard, const QString &identifier,
                                Factory factory);
    template<class T>
    static void registerFactory(const SceneReference<T> &scene, Factory factory)
    {
        registerFactory(scene.storyboard, scene.identifier, std::move(factory));
    }
    template<class T>
    static void registerFactory(const InitialSceneReference<T> &scene, Factory factory)
    {
        registerFactory(scene.storyboard, QString(), std::move(factory));
    }

    /// A new controller of the scene's class, owned by the caller.
    template<class T>
    static std::unique_ptr<T> instantiateController(const SceneReference<T> &scene)
    {
        std::unique_ptr<QObject> made = make(scene.storyboard, scene.identifier);
        if (auto *controller = dynamic_cast<T *>(made.get())) {
            made.release();
            return std::unique_ptr<T>(controller);
        }
        wrongClass(scene.identifier, scene.expectedClassName);
    }
    /// The same for the scenes that yield a plain window.
    static std::unique_ptr<QWidget>
    instantiateWindowController(const SceneReference<QWidget> &scene);
    template<class T>
    static std::unique_ptr<T> instantiateInitialController(const InitialSceneReference<T> &scene)
    {
        std::unique_ptr<QObject> made = makeInitial(scene.storyboard);
        if (auto *controller = dynamic_cast<T *>(made.get())) {
            made.release();
            return std::unique_ptr<T>(controller);
        }
        wrongInitialClass(scene.expectedClassName);
    }

    /// Every scene of the table, in table order.
    static QList<SceneDescription> allScenes();
    /// The scenes of the table that have no factory yet.
    static QList<SceneDescription> scenesWithoutFactory();

private:
    static std::unique_ptr<QObject> make(const QString &storyboard, const QString &identifier);
    static std::unique_ptr<QObject> makeInitial(const QString &storyboard);
    [[noreturn]] static void wrongClass(const QString &identifier, const QString &className);
    [[noreturn]] static void wrongInitialClass(const QString &className);
};

} // namespace tarnwick
