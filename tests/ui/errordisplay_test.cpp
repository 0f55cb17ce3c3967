/*
 * These tests drive the error-aware controls and window helpers as a user would, and check what
 * can be seen. Most put a control into a shown window, set or clear a hint and send enter, leave,
 * focus or key events, then compare the background, the popover, the selected text or grabbed
 * pixels. The displayer behind each control remembers the untinted colour while a hint is set and
 * opens its popover only under conditions on mouse, focus and active window. The other tests cover
 * the failed-save sheet, the amount field's own hints, the tinted bezel path and the fitting of
 * windows to a screen.
 */
#include "shownwindow.h"

#include <rules/amountformatter.h>
#include <ui/amountfield.h>
#include <ui/coloredpopupbuttoncell.h>
#include <ui/errordatepicker.h>
#include <ui/errorpopupbutton.h>
#include <ui/errortextfield.h>
#include <ui/errortokenfield.h>
#include <ui/errorview.h>
#include <ui/fieldserrorviewcontroller.h>
#include <ui/formattervalidator.h>
#include <ui/screenfit.h>
#include <ui/textcontentviewcontroller.h>
#include <ui/viewerrordisplayer.h>

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QLabel>
#include <QPainterPath>
#include <QScreen>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

const Hint error{Hint::State::error, u"The amount is too large."_s};
const Hint warning{Hint::State::warning, u"The address is incomplete."_s};

using Window = test::ShownWindow;

// Sends the event straight to the control instead of moving the pointer, so the outcome doesn't
// depend on where the real mouse is. sendEvent returns after the handlers have run, which is why
// callers can check the popover on the next line without waiting.
void enter(QWidget *control)
{
    // The same point serves as the local and the window position; only the global one is mapped.
    const QPointF local(2, 2);
    QEnterEvent event(local, local, control->mapToGlobal(local));
    QApplication::sendEvent(control, &event);
}

// The counterpart of enter(), equally synchronous. It leaves the keyboard focus alone, so a
// popover that is held open by focus has to survive it.
void leave(QWidget *control)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(control, &event);
}

// Needs an existing popover, because popover() is dereferenced unchecked. A popover without text
// content gives an empty string, which then fails the comparison with the hint's text.
QString popoverText(const ViewErrorDisplayer &displayer)
{
    const auto *content = displayer.popover()->findChild<TextContentViewController *>();
    return content ? content->stringValue() : QString();
}

// Holds a factory and not a widget: the table below is built before main() runs, and a QWidget
// can't be constructed before the QApplication exists.
struct ControlCase {
    const char *name;
    std::function<QWidget *()> make;
};

const ControlCase controlCases[] = {
    {"ErrorTextField", [] { return new ErrorTextField; }},
    {"AmountField", [] { return new AmountField; }},
    {"ErrorTokenField", [] { return new ErrorTokenField; }},
    {"ErrorView", [] { return new ErrorView; }},
    {"ErrorPopUpButton", [] { return new ErrorPopUpButton; }},
    {"ErrorDatePicker", [] { return new ErrorDatePicker; }},
};

// Runs the same sequence of error, warning and no hint over each control in the table, so that all
// of them keep the same rule about the remembered colour.
TEST(ErrorDisplay, AWarningReplacingAnErrorAndThenClearedLeavesTheUntintedColour)
{
    for (const ControlCase &c : controlCases) {
        SCOPED_TRACE(c.name);
        Window window;
        QWidget *control = window.add(c.make());
        // The factory returns a plain QWidget, so the two interfaces are reached by a cast across
        // the class hierarchy. It gives null for a control that lacks one of them, and the ASSERT
        // below stops the test before either pointer is used.
        auto *displayable = dynamic_cast<ErrorDisplayable *>(control);
        auto *settable = dynamic_cast<BackgroundColorSettable *>(control);
        ASSERT_TRUE(displayable && settable);
        // Read before the first hint, so the later comparisons need no fixed colour. It is an
        // optional because a control may have no background colour of its own.
        const std::optional<QColor> untinted = settable->fieldBackgroundColor();

        displayable->setHint(error);
        EXPECT_EQ(settable->fieldBackgroundColor(), Hint::color(Hint::State::error));
        displayable->setHint(warning);
        EXPECT_EQ(settable->fieldBackgroundColor(), Hint::color(Hint::State::warning));
        // The second hint must not save the colour again. The background is the error tint at that
        // moment, and saving it would make the clearing below bring back the error tint instead of
        // the untinted colour.
        EXPECT_EQ(displayable->errorDisplayer().prevColor(), untinted);
        EXPECT_EQ(displayable->hint(), warning);
        displayable->setHint(std::nullopt);
        EXPECT_EQ(settable->fieldBackgroundColor(), untinted);
        EXPECT_FALSE(displayable->hint());
        // The remembered colour is dropped with the hint, so a later hint starts by saving afresh.
        EXPECT_FALSE(displayable->errorDisplayer().prevColor());
    }
}

// Clearing without a hint has no remembered colour to go back to, so it must leave the background
// as it is, and entering the field afterwards must not create a popover.
TEST(ErrorDisplay, ClearingAPlainControlChangesNothing)
{
    Window window;
    auto *field = window.add(new ErrorTextField);
    ASSERT_TRUE(window.activate());
    const auto untinted = field->fieldBackgroundColor();
    field->setHint(std::nullopt);
    enter(field);
    EXPECT_EQ(field->fieldBackgroundColor(), untinted);
    EXPECT_FALSE(field->errorDisplayer().popover());
}

TEST(ErrorDisplay, ThePopoverShowsTheHintWhileTheKeyboardFocusIsInTheControl)
{
    Window window;
    auto *field = window.add(new ErrorTextField);
    auto *other = window.add(new QLineEdit);
    ASSERT_TRUE(window.activate());
    // The focus is parked in the other field first. Otherwise the hint could open the popover at
    // once, and the step into the field would prove nothing.
    other->setFocus();
    ViewErrorDisplayer &displayer = field->errorDisplayer();
    field->setHint(error);
    EXPECT_FALSE(displayer.isPopoverShown());

    // Tabbed into, the field shows its reason below itself, without the mouse.
    field->setFocus(Qt::TabFocusReason);
    // Lets the event loop run until the popover is up or the wait times out, since it needn't be
    // there when setFocus() returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return displayer.isPopoverShown(); }));
    EXPECT_EQ(popoverText(displayer), error.text);
    // The mouse leaving does not take it away while the user is still in the field.
    enter(field);
    leave(field);
    EXPECT_TRUE(displayer.isPopoverShown());
    // By now the mouse has left too, so losing the focus removes the last reason to keep the
    // popover open.
    other->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(displayer.isPopoverShown());
}

TEST(ErrorDisplay, ThePopoverShowsTheHintWhileTheMouseIsOverTheControl)
{
    Window window;
    auto *field = window.add(new ErrorTextField);
    // The mouse alone: the keyboard focus is elsewhere.
    auto *other = window.add(new QLineEdit);
    ASSERT_TRUE(window.activate());
    other->setFocus();
    ViewErrorDisplayer &displayer = field->errorDisplayer();

    enter(field);
    // Checks the pointer itself and not just visibility: without a hint no popover may even be
    // created.
    EXPECT_FALSE(displayer.popover()) << "no hint, no popover";
    leave(field);

    field->setHint(error);
    enter(field);
    ASSERT_TRUE(displayer.isPopoverShown());
    // Kept to compare with after the second enter, which has to find this same popover.
    QWidget *first = displayer.popover();
    EXPECT_EQ(popoverText(displayer), error.text);
    // The field's lower edge is mapped to screen coordinates. The popover must start at or below
    // it, so that it doesn't cover the text being corrected.
    EXPECT_GE(first->geometry().top(), field->mapToGlobal(QPoint(0, field->height())).y());

    enter(field);
    EXPECT_EQ(displayer.popover(), first) << "a second enter opens no second popover";
    // The search starts at the field, so the popover's content lives in the field's object tree. A
    // second popover would show up here as a second controller.
    EXPECT_EQ(field->findChildren<TextContentViewController *>().size(), 1);

    // Changing the hint while the popover is open changes the tint but not the text shown. The new
    // text appears only after leave() has closed the popover and enter() has opened it again.
    field->setHint(warning);
    EXPECT_TRUE(displayer.isPopoverShown());
    EXPECT_EQ(popoverText(displayer), error.text) << "the open popover keeps its text";
    leave(field);
    EXPECT_FALSE(displayer.isPopoverShown());
    enter(field);
    EXPECT_EQ(popoverText(displayer), warning.text);
    // Reopening must not leave the content of the closed popover behind in the field's tree.
    EXPECT_EQ(field->findChildren<TextContentViewController *>().size(), 1);

    const auto tint = field->fieldBackgroundColor();
    // The mouse is still over the field here: removing the hint closes the popover by itself,
    // without a leave event.
    field->setHint(std::nullopt);
    EXPECT_FALSE(displayer.isPopoverShown());
    EXPECT_NE(field->fieldBackgroundColor(), tint);
}

TEST(ErrorDisplay, AnInactiveWindowShowsTheTintButNoPopover)
{
    Window window;
    auto *field = window.add(new ErrorTextField);
    // A second window takes the activation away from the first. The ASSERTs confirm this, because
    // with an active first window the missing popover would mean nothing.
    Window other;
    other.add(new QWidget);
    ASSERT_TRUE(other.activate());
    ASSERT_FALSE(window.window.isActiveWindow());

    field->setHint(error);
    enter(field);
    EXPECT_FALSE(field->errorDisplayer().popover());
    EXPECT_EQ(field->fieldBackgroundColor(), Hint::color(Hint::State::error));

    // A control that was never shown takes the tint as well, but a direct request for a popover
    // gives none.
    ErrorTextField hidden;
    hidden.setHint(error);
    EXPECT_EQ(hidden.fieldBackgroundColor(), Hint::color(Hint::State::error));
    EXPECT_FALSE(
        hidden.errorDisplayer().makePopover(std::make_unique<TextContentViewController>()));
}

// The other tests ask the controls for their colour; this one grabs them and reads pixels, which
// catches a tint that is stored but not painted.
TEST(ErrorDisplay, TheTintReachesTheScreen)
{
    Window window;
    auto *field = window.add(new ErrorTextField);
    auto *view = window.add(new ErrorView);
    // An empty view may otherwise have no height, leaving no pixel to sample.
    view->setMinimumHeight(20);
    window.window.resize(300, 120);
    field->setHint(error);
    view->setHint(warning);
    const QImage fieldImage = field->grab().toImage();
    // Sampled near the right end at half height, inside the frame and away from where text starts.
    EXPECT_EQ(fieldImage.pixelColor(fieldImage.width() - 6, fieldImage.height() / 2),
              Hint::color(Hint::State::error));
    const QImage viewImage = view->grab().toImage();
    EXPECT_EQ(viewImage.pixelColor(viewImage.width() / 2, viewImage.height() / 2),
              Hint::color(Hint::State::warning));

    view->setHint(std::nullopt);
    EXPECT_FALSE(view->backgroundColor());
}

// The sheet after a failed save names each field once: the control's name goes before its
// reason unless the reason names a field itself, quoted or by its party.
TEST(FieldsErrorSheet, NamesEachFieldOnce)
{
    const struct {
        const char16_t *name;
        const char16_t *reason;
        const char16_t *line;
    } cases[] = {
        {u"Beneficiary: Name", u"Please enter the name.",
         u"• Beneficiary: Name: Please enter the name."},
        {u"Beneficiary: Postal code", u"Beneficiary: Country missing",
         u"• Beneficiary: Country missing"},
        {u"Beneficiary's bank: Postal code", u"Beneficiary's bank: Country missing",
         u"• Beneficiary's bank: Country missing"},
        // Another party's field is not this one's.
        {u"Beneficiary: Postal code", u"Beneficiary's bank: Country missing",
         u"• Beneficiary: Postal code: Beneficiary's bank: Country missing"},
        {u"Beneficiary: Town", u"“Beneficiary: Town” is longer than the bank file takes.",
         u"• “Beneficiary: Town” is longer than the bank file takes."},
        {u"Message", u"«Message» nimmt in der Bankdatei mehr als 4 Zeilen ein.",
         u"• «Message» nimmt in der Bankdatei mehr als 4 Zeilen ein."},
        {u"", u"The amount is too small.", u"• The amount is too small."},
    };
    FieldsErrorViewController sheet;
    // The label is found by its object name, so renaming it in the sheet breaks this lookup. The
    // ASSERT guards the dereference in the loop.
    const auto *reasons = sheet.findChild<QLabel *>(u"reasons"_s);
    ASSERT_NE(reasons, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.line).toStdString());
        // No control is passed, as only the name and the reason shape the line. One sheet serves
        // all cases, so each call also has to replace the text of the one before.
        sheet.setMarkedFields(
            {{nullptr, QString::fromUtf16(c.name), QString::fromUtf16(c.reason)}});
        EXPECT_EQ(reasons->text(), QString::fromUtf16(c.line));
    }
}

TEST(AmountField, AClickSelectsTheWholeAmount)
{
    Window window;
    auto *field = window.add(new AmountField);
    field->setText(u"1234.50"_s);
    // Moving the cursor clears any selection, so the selection checked below can only come from
    // the click.
    field->setCursorPosition(0);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 2, field->height() / 2));
    EXPECT_EQ(field->selectedText(), u"1234.50"_s);
}

TEST(AmountField, AKeyOfNoAmountStaysAndIsNamedInTheHint)
{
    Window window;
    auto *field = window.add(new AmountField);
    // The locale is fixed so that the accepted separators don't depend on the machine running the
    // test.
    FormatterValidator::attach(field, std::make_unique<AmountFormatter>("en_US"));
    field->setFocus();
    // Dropped, the "-" would leave 5 in the field; it stays, and the field says why the text is
    // no amount until it is mended.
    QTest::keyClicks(field, u"-5"_s);
    EXPECT_EQ(field->text(), u"-5"_s);
    ASSERT_TRUE(field->hint().has_value());
    EXPECT_EQ(field->hint()->state, Hint::State::error);
    // The refusal names the offending character and not the whole text: "-" for "-5", "e" for
    // "1e5" and "C" for "CHF 5".
    EXPECT_EQ(field->hint()->text, AmountFormatter::refusal(u"-"_s));
    QTest::keyClicks(field, u",50"_s);
    EXPECT_EQ(field->text(), u"-5,50"_s);
    EXPECT_TRUE(field->hint().has_value());

    field->clear();
    QTest::keyClicks(field, u"1e5"_s);
    EXPECT_EQ(field->text(), u"1e5"_s);
    EXPECT_EQ(field->hint()->text, AmountFormatter::refusal(u"e"_s));
    // A paste stays whole, and is named by its first character of no amount.
    field->clear();
    // The paste goes through the application's clipboard, so whatever it held before is replaced.
    QGuiApplication::clipboard()->setText(u"CHF 5"_s);
    QTest::keySequence(field, QKeySequence::Paste);
    EXPECT_EQ(field->text(), u"CHF 5"_s);
    EXPECT_EQ(field->hint()->text, AmountFormatter::refusal(u"C"_s));

    // Mended, the hint goes.
    field->selectAll();
    // The first key replaces the selected text, so the field goes through "1" and "12" to "123",
    // without a refused character left in it.
    QTest::keyClicks(field, u"123"_s);
    EXPECT_EQ(field->text(), u"123"_s);
    EXPECT_FALSE(field->hint().has_value());
    // A hint that came from elsewhere (a failed check) stays while typing.
    field->setHint(Hint{Hint::State::error, u"too small"_s});
    // The text becomes "1234", a proper amount, and the hint still stays. The field must therefore
    // tell the hints set by its own typing check from those set by others.
    QTest::keyClicks(field, u"4"_s);
    EXPECT_TRUE(field->hint().has_value());
}

// Follows one picker through a light palette, a change to a dark one while the hint is set, the
// clearing of the hint and the return to light.
TEST(ErrorDatePicker, PaintsTheTintInALightPaletteAndTakesItAsBackgroundInADarkOne)
{
    Window window;
    QPalette light = window.window.palette();
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::Base, Qt::white);
    auto *picker = new ErrorDatePicker;
    picker->setPalette(light);
    ErrorDatePicker fresh;
    fresh.setPalette(light);
    window.add(picker);
    const QColor initial = picker->palette().color(QPalette::Base);
    ASSERT_TRUE(picker->isLightAppearance());

    picker->setHint(error);
    // In a light palette the Base colour stays untouched and the tint is laid over the picker as a
    // translucent overlay.
    EXPECT_EQ(picker->palette().color(QPalette::Base), initial);
    QColor expectedOverlay = Hint::color(Hint::State::error);
    expectedOverlay.setAlphaF(0.4f);
    EXPECT_EQ(picker->overlayColor(), expectedOverlay);
    const QImage image = picker->grab().toImage();
    // Four pixels below the top edge, to miss the date text in the middle.
    const QColor pixel = image.pixelColor(image.width() / 2, 4);
    const QColor tint = Hint::color(Hint::State::error);
    EXPECT_NEAR(pixel.red(), 255, 2);
    // A tint at 0.4 over white gives 0.4 * tint + 0.6 * 255 per channel. A tint green of 100, for
    // instance, would give 40 + 153 = 193. The tolerance absorbs rounding in the blending.
    EXPECT_NEAR(pixel.green(), qRound(0.4 * tint.green() + 0.6 * 255), 3);

    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    // The palette changes while the hint is set, so the tint has to move from the overlay into
    // Base. Keeping both would tint the picker twice.
    picker->setPalette(dark);
    EXPECT_FALSE(picker->isLightAppearance());
    EXPECT_EQ(picker->palette().color(QPalette::Base), tint);
    EXPECT_FALSE(picker->overlayColor());

    picker->setHint(std::nullopt);
    // Clearing brings back the Base from before the hint, which is white, and not the 30, 30, 30
    // of the palette set in the meantime.
    EXPECT_EQ(picker->palette().color(QPalette::Base), initial);
    picker->setPalette(light);
    EXPECT_EQ(picker->palette().color(QPalette::Base), initial);
    EXPECT_FALSE(picker->overlayColor());
}

TEST(ColoredPopupButtonCell, TintsTheBezelWithRoundedLeftCorners)
{
    // The rectangle ends at 134 and 48, hence 134 - 20 = 114 and 48 - 5 = 43. The left corners
    // have a radius of 6: the top edge stops at 14 + 6 = 20 and the left edge runs from 23 + 6 =
    // 29 to 43 - 6 = 37.
    const QPainterPath path = ColoredPopupButtonCell::bezelPath(QRectF(10, 20, 124, 28));
    // 4 in from the left, 3 from the top, 20 from the right, 5 from the bottom: (14, 23) to (114,
    // 43).
    const struct {
        // QPainterPath stores a cubic curve as three elements: two control points and the end
        // point. Here both control points lie on the corner itself, such as (14, 23).
        QPainterPath::ElementType type;
        qreal x;
        qreal y;
    } expected[] = {
        {QPainterPath::MoveToElement, 114, 23},     {QPainterPath::LineToElement, 20, 23},
        {QPainterPath::CurveToElement, 14, 23},     {QPainterPath::CurveToDataElement, 14, 23},
        {QPainterPath::CurveToDataElement, 14, 29}, {QPainterPath::LineToElement, 14, 37},
        {QPainterPath::CurveToElement, 14, 43},     {QPainterPath::CurveToDataElement, 14, 43},
        {QPainterPath::CurveToDataElement, 20, 43}, {QPainterPath::LineToElement, 114, 43},
        {QPainterPath::LineToElement, 114, 23},
    };
    // Has to stop the test on a mismatch, since the loop indexes the expected table by the path's
    // elements.
    ASSERT_EQ(path.elementCount(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < path.elementCount(); ++i) {
        SCOPED_TRACE(i);
        const QPainterPath::Element element = path.elementAt(i);
        EXPECT_EQ(element.type, expected[i].type);
        EXPECT_DOUBLE_EQ(element.x, expected[i].x);
        EXPECT_DOUBLE_EQ(element.y, expected[i].y);
    }

    Window window;
    auto *button = window.add(new ErrorPopUpButton);
    button->addItem(u"Bank"_s);
    button->resize(160, 30);
    button->setHint(error);
    EXPECT_EQ(button->cell().backgroundColor(), Hint::color(Hint::State::error));
    const QImage image = button->grab().toImage();
    // By the insets above, a bezel 160 wide is tinted from 4 to 140. The sample at 8 lies inside,
    // and the one 10 from the right edge lies outside.
    EXPECT_EQ(image.pixelColor(8, image.height() / 2), Hint::color(Hint::State::error));
    EXPECT_NE(image.pixelColor(image.width() - 10, image.height() / 2),
              Hint::color(Hint::State::error));
}

// The margins are the window frame around the content, 32 of it for the title bar. On this screen
// the content may therefore cover x from 2 to 1438 and y from 32 to 898, so 866 is the greatest
// height. A window too far right moves to 1440 - 2 - 400 = 1038, and one too low to 900 - 2 - 300
// = 598.
TEST(ScreenFit, AFrameIsCutToTheScreenAndMovedOntoIt)
{
    const QRect screen(0, 0, 1440, 900);
    const QMargins frame(2, 32, 2, 2);
    const struct {
        const char *what;
        QRect window;
        QRect fitted;
    } cases[] = {
        {"fits: stays", QRect(100, 100, 760, 640), QRect(100, 100, 760, 640)},
        // 930 high on 900: cut to what leaves the title bar on the screen, at the top.
        {"too tall", QRect(100, 40, 760, 930), QRect(100, 32, 760, 866)},
        {"title bar above the screen", QRect(100, -20, 760, 640), QRect(100, 32, 760, 640)},
        {"off the right edge", QRect(1300, 100, 400, 300), QRect(1038, 100, 400, 300)},
        {"off the bottom", QRect(10, 800, 400, 300), QRect(10, 598, 400, 300)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fittedGeometry(c.window, frame, screen), c.fitted) << c.what;
    // A frame fitted once stays where it is: no creeping with every kept frame.
    const QRect once = fittedGeometry(QRect(100, 40, 760, 930), frame, screen);
    EXPECT_EQ(fittedGeometry(once, frame, screen), once);
}

TEST(ScreenFit, AScrollAreaAsksForItsContentUpToTheScreen)
{
    ScreenFittingScrollArea area;
    auto *content = new QWidget;
    content->setMinimumSize(300, 20000);
    // The scroll area takes ownership of the content, which is why the content is created with new
    // and never deleted here.
    area.setWidget(content);
    const QRect available = area.screen()->availableGeometry();
    // The content asks for 20000, so the height has to be capped below the screen's available
    // height, while the width still has to hold the full 300.
    EXPECT_LT(area.minimumSizeHint().height(), available.height());
    EXPECT_GE(area.minimumSizeHint().width(), 300);
    // The size is changed after the first query, so the hint must be worked out from the content
    // on each call. Content that fits is asked for exactly, with nothing added.
    content->setMinimumSize(300, 200);
    EXPECT_EQ(area.minimumSizeHint(), QSize(300, 200));
}

} // namespace
} // namespace tarnwick
