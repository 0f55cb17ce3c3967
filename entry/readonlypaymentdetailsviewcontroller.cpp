#include "readonlypaymentdetailsviewcontroller.h"

#include <rules/paymentviewmodel.h>
#include "readonlyinternationalviewcontroller.h"
#include "readonlymetadataviewcontroller.h"
#include "readonlynationalviewcontroller.h"
#include "readonlyorangeviewcontroller.h"
#include "readonlyqrviewcontroller.h"
#include "readonlyredviewcontroller.h"

#include <model/basepayment.h>
#include <platform/store/fetchedresultscontroller.h>
#include <ui/scenefactory.h>

#include <QKeyEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

std::unique_ptr<ReadonlyPaymentTypeViewController> makeTypeView(PaymentViewType type)
{
    using Scenes = StoryboardScene::Payments;
    switch (type) {
    case PaymentViewType::orange:
        return instantiateRegistered<ReadonlyPaymentTypeViewController>(Scenes::readonlyOrange());
    case PaymentViewType::red:
        return instantiateRegistered<ReadonlyPaymentTypeViewController>(Scenes::readonlyRed());
    case PaymentViewType::national:
        return instantiateRegistered<ReadonlyPaymentTypeViewController>(Scenes::readonlyNational());
    case PaymentViewType::international:
        return instantiateRegistered<ReadonlyPaymentTypeViewController>(
            Scenes::readonlyInternational());
    case PaymentViewType::qr:
        return instantiateRegistered<ReadonlyPaymentTypeViewController>(Scenes::readonlyQr());
    case PaymentViewType::internationalCash:
        return nullptr;
    }
    return nullptr;
}

} // namespace

void registerReadonlyPaymentScenes()
{
    using Scenes = StoryboardScene::Payments;
    StoryboardScene::registerFactory(Scenes::readonlyOrange(),
                                     sceneFactory<ReadonlyOrangeViewController>());
    StoryboardScene::registerFactory(Scenes::readonlyRed(),
                                     sceneFactory<ReadonlyRedViewController>());
    StoryboardScene::registerFactory(Scenes::readonlyNational(),
                                     sceneFactory<ReadonlyNationalViewController>());
    StoryboardScene::registerFactory(Scenes::readonlyQr(),
                                     sceneFactory<ReadonlyQRViewController>());
    StoryboardScene::registerFactory(Scenes::readonlyInternational(),
                                     sceneFactory<ReadonlyInternationalViewController>());
}

ReadonlyPaymentDetailsViewController::ReadonlyPaymentDetailsViewController(QWidget *parent)
    : QWidget(parent)
    , m_metadata(new ReadonlyMetadataViewController(this))
    , m_contentView(new QWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_metadata);
    layout->addWidget(m_contentView, 1);
    auto *contentLayout = new QVBoxLayout(m_contentView);
    contentLayout->setContentsMargins(0, 0, 0, 0);
}

ReadonlyPaymentDetailsViewController::~ReadonlyPaymentDetailsViewController() = default;

PaymentViewModel *ReadonlyPaymentDetailsViewController::paymentViewModel() const
{
    return m_paymentViewModel;
}

void ReadonlyPaymentDetailsViewController::setPaymentViewModel(PaymentViewModel *model)
{
    if (m_paymentViewModel && m_paymentViewModel != model && m_paymentViewModel->parent() == this)
        m_paymentViewModel->deleteLater();
    m_paymentViewModel = model;
    // A model that has an owner already (the details pane keeps its own) stays with it.
    if (model && !model->parent())
        model->setParent(this);
    m_metadata->setPaymentViewModel(model);
    if (!model)
        return;
    m_metadata->reload();
    embedPaymentTypeView();
    followStoredPayment();
}

void ReadonlyPaymentDetailsViewController::embedPaymentTypeView()
{
    if (m_controller) {
        m_controller->hide();
        m_controller->deleteLater();
        m_controller = nullptr;
    }
    PaymentViewModel *model = m_paymentViewModel;
    if (!model)
        return;
    std::unique_ptr<ReadonlyPaymentTypeViewController> made = makeTypeView(model->type());
    if (!made)
        return;
    made->setPaymentViewModel(model);
    made->reload();
    m_contentView->layout()->addWidget(made.get());
    // Made without a parent, the view stays hidden in a shown window unless told otherwise.
    made->show();
    m_controller = made.release();
}

void ReadonlyPaymentDetailsViewController::followStoredPayment()
{
    if (m_fetchedController) {
        // The old observer may be the one reporting right now.
        m_fetchedController->disconnect(this);
        m_fetchedController->deleteLater();
        m_fetchedController = nullptr;
    }
    PaymentViewModel *model = m_paymentViewModel;
    BasePayment *stored = model ? model->value().entity() : nullptr;
    if (!stored || !model->context())
        return;
    platform::FetchRequest request = BasePayment::fetchRequest();
    request.predicate = platform::Predicate::format(u"SELF = %@"_s, stored);
    request.sortDescriptors = {{u"amount"_s, true}};
    auto *fetched = new platform::FetchedResultsController(model->context(), request, this);
    if (!fetched->performFetch()) {
        // The view keeps what it shows and no longer follows the payment.
        delete fetched;
        return;
    }
    connect(fetched, &platform::FetchedResultsController::didChangeContent, this,
            &ReadonlyPaymentDetailsViewController::storedPaymentDidChange);
    m_fetchedController = fetched;
}

void ReadonlyPaymentDetailsViewController::storedPaymentDidChange()
{
    PaymentViewModel *model = m_paymentViewModel;
    if (!model || !model->context())
        return;
    // A payment deleted from the store cannot be read again: the view keeps its last state.
    if (!m_fetchedController || m_fetchedController->fetchedObjects().isEmpty())
        return;
    setPaymentViewModel(new PaymentViewModel(model->value(), *model->context()));
}

void ReadonlyPaymentDetailsViewController::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tarnwick
