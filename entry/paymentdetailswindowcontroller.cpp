#include "paymentdetailswindowcontroller.h"

#include "paymentdetailsviewcontroller.h"

#include <rules/paymentviewmodel.h>

#include <platform/userdefaults.h>
#include <resources/localizedstrings.h>
#include <ui/screenfit.h>
#include <ui/windowdocument.h>

#include <QCloseEvent>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

QString titleKey(const QWidget *content)
{
    const auto *details = dynamic_cast<const PaymentDetailsViewController *>(content);
    const PaymentViewModel *model = details ? details->paymentViewModel() : nullptr;
    if (!model)
        return u"payment_details.title.payment"_s;
    const bool existing = model->value().entity() != nullptr;
    if (model->value().isTemplate())
        return existing ? u"payment_details.title.template.edit"_s
                        : u"payment_details.title.template.new"_s;
    return existing ? u"payment_details.title.payment.edit"_s
                    : u"payment_details.title.payment.new"_s;
}

// The corner is kept as "{x, y}".
std::optional<QPoint> pointFromString(const QString &text)
{
    static const QRegularExpression pattern(u"^\\{\\s*(-?\\d+)\\s*,\\s*(-?\\d+)\\s*\\}$"_s);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QPoint(match.captured(1).toInt(), match.captured(2).toInt());
}

} // namespace

PaymentDetailsWindowController::PaymentDetailsWindowController(QWidget *parent)
    : DocumentWindowController(LocalizedStrings::lookup(u"payment_details.title.payment"_s), parent)
{
    // The form scrolls on a small screen; its buttons stay in sight below it.
    setContentViewController(new PaymentDetailsViewController(this), ContentScrolling::byContent);
    resize(minimumWidth, 640);
    connect(this, &DocumentWindowController::windowWillClose, this,
            &PaymentDetailsWindowController::saveFrame);
}

QString PaymentDetailsWindowController::frameSaveName()
{
    return u"payment_details.window.frame"_s;
}

void PaymentDetailsWindowController::restoreFrame()
{
    const auto stored = platform::UserDefaults::standard().value<QString>(frameSaveName());
    const std::optional<QPoint> corner = stored ? pointFromString(*stored) : std::nullopt;
    // The inner corner is kept and given back as it is: what a window manager puts around a
    // window is known only once it has framed it, and a frame's corner turned into an inner one
    // with a frame guessed would move the window by the difference each time it reopens.
    if (corner)
        setGeometry(QRect(*corner, size()));
}

void PaymentDetailsWindowController::fitToContent()
{
    tarnwick::fitToContent(this, QSize(minimumWidth, 0));
}

void PaymentDetailsWindowController::setVisible(bool visible)
{
    // Placed once, before it is first shown; a sheet stays on its window.
    const bool isSheet = parentWidget() && windowModality() != Qt::NonModal;
    if (visible && !m_framePlaced && !isSheet) {
        m_framePlaced = true;
        restoreFrame();
    }
    DocumentWindowController::setVisible(visible);
}

QString PaymentDetailsWindowController::windowTitlePrefix() const
{
    return LocalizedStrings::lookup(titleKey(contentViewController()));
}

void PaymentDetailsWindowController::updateTitle()
{
    const QString prefix = windowTitlePrefix();
    setWindowTitle(document() ? documentWindowTitle(prefix, *document()) : prefix);
}

void PaymentDetailsWindowController::showEvent(QShowEvent *event)
{
    // The document titles its windows when it takes them; this one names what it edits.
    updateTitle();
    // Shown, the form asks for its whole size; the base keeps the window on the screen.
    fitToContent();
    DocumentWindowController::showEvent(event);
}

void PaymentDetailsWindowController::closeEvent(QCloseEvent *event)
{
    auto *details = dynamic_cast<PaymentDetailsViewController *>(contentViewController());
    if (event->spontaneous() && details && !details->confirmClose()) {
        event->ignore();
        return;
    }
    DocumentWindowController::closeEvent(event);
}

void PaymentDetailsWindowController::saveFrame()
{
    const QPoint corner = geometry().topLeft();
    platform::UserDefaults::standard().setValue(frameSaveName(),
                                                u"{%1, %2}"_s.arg(corner.x()).arg(corner.y()));
}

} // namespace tarnwick
