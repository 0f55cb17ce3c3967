#include "loadoldchoosesourceviewcontroller.h"

#include "loadoldroutes.h"
#include "loadoldwindowsrouter.h"
#include "loadoldzrbaccountsreview.h"

#include <importwizard/formeredition/qz1router.h>
#include <importwizard/zrb/zrbrouter.h>
#include <resources/localizedstrings.h>
#include <ui/navigationviewcontroller.h>
#include <ui/radiobuttonshandler.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tarnwick {

LoadOldChooseSourceViewController::LoadOldChooseSourceViewController(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(LocalizedStrings::loadOldSourceSelectionTitle(), this))
    , m_qzButton(new QRadioButton(LocalizedStrings::loadOldSourceSelectionTarnWick(), this))
    , m_zrbButton(new QRadioButton(LocalizedStrings::loadOldSourceSelectionZrb(), this))
    , m_windowsButton(
          new QRadioButton(LocalizedStrings::loadOldSourceSelectionWindowsVersion(), this))
    , m_group(new ThreeButtonsHandler(this))
    , m_continueButton(new QPushButton(LocalizedStrings::generalButtonContinue(), this))
{
    m_label->setWordWrap(true);
    m_group->setB1(m_qzButton);
    m_group->setB2(m_zrbButton);
    m_group->setB3(m_windowsButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_qzButton);
    layout->addWidget(m_zrbButton);
    layout->addWidget(m_windowsButton);
    layout->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_continueButton);
    layout->addLayout(buttons);
    m_continueButton->setDefault(true);
    connect(m_continueButton, &QPushButton::clicked, this, [this] { chooseSource(); });
    m_group->select(m_qzButton);
}

LoadOldChooseSourceViewController::~LoadOldChooseSourceViewController() = default;

void LoadOldChooseSourceViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // This screen is no step of a source: its title has no prefix.
    if (!event->spontaneous() && !isWindow())
        window()->setWindowTitle(LocalizedStrings::loadOldSourceSelectionWindowTitle());
}

void LoadOldChooseSourceViewController::chooseSource()
{
    NavigationViewController *navigation = NavigationViewController::navigationController(this);
    // The earlier router and its import end here.
    m_router.reset();
    if (m_qzButton->isChecked()) {
        auto router = std::make_unique<QZ1Router>(navigation);
        QZ1Router *started = router.get();
        m_router = std::move(router);
        started->start();
    } else if (m_zrbButton->isChecked()) {
        auto review = std::make_shared<LoadOldZRBAccountsReview>();
        auto router = std::make_unique<ZRBRouter>(navigation, review,
                                                  ZRBPaymentSerialization::TemplateMatcher());
        ZRBRouter *started = router.get();
        review->setRouter(started);
        m_router = std::move(router);
        showZRBInstructions(*started);
    } else {
        auto router = std::make_unique<LoadOldWindowsRouter>(navigation);
        LoadOldWindowsRouter *started = router.get();
        m_router = std::move(router);
        started->showInstructions();
    }
}

} // namespace tarnwick
