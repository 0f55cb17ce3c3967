/*
 * Checks small widgets largely by what they paint: a view is rendered on a transparent image, and
 * its pixels are judged by alpha and colour within limits wide enough for smoothed edges. The
 * other checks read geometry, fonts and model data, or send mouse, key and enter events. Where a
 * test depends on a window being on screen or having the focus, it waits for that first. Layouts
 * are activated by hand so that positions can be read without running the event loop.
 */
#include <ui/centeredwindow.h>
#include <ui/crossview.h>
#include <ui/dashedcircle.h>
#include <ui/dashedline.h>
#include <ui/highlitedbutton.h>
#include <ui/insetstextfieldcell.h>
#include <ui/labelwithcrosses.h>
#include <ui/rawfont.h>
#include <ui/tableviewediting.h>
#include <ui/toolbaritems.h>

#include "shownwindow.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QStandardItemModel>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

/// What \a view draws itself, on a transparent ground.
QImage rendered(QWidget &view)
{
    // This format keeps colour apart from alpha, so a half covered edge pixel still shows the full
    // line colour to isGreen.
    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawWindowBackground, part of the default flags, is left out: it would fill the ground and
    // make undrawn pixels look drawn.
    view.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

bool isGreen(QRgb pixel)
{
    return qAlpha(pixel) > 100 && qGreen(pixel) > 100 && qRed(pixel) < 60 && qBlue(pixel) < 60;
}

/// The rows of \a image that hold a drawn pixel.
QList<int> drawnRows(const QImage &image)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 100) {
                // One drawn pixel is enough for a row, so a dashed line counts like a solid one
                // and no row is listed twice.
                rows.append(y);
                break;
            }
    return rows;
}

TEST(SmallViews, ADashedLineRunsGreenAlongTheBottomWithGaps)
{
    DashedLine line;
    line.resize(60, 10);
    QImage image = rendered(line);
    EXPECT_EQ(drawnRows(image), (QList<int>{8, 9}));
    // Round ends close most of the two-point gaps; a thin line shows them.
    EXPECT_TRUE(isGreen(image.pixel(30, 9)));

    line.setLineWidth(4);
    // The line is centred half its width above the bottom: 10 - 4 / 2 = 8, so a width of 4 covers
    // rows 6 to 9.
    EXPECT_EQ(line.lineY(), 8);
    EXPECT_EQ(drawnRows(rendered(line)), (QList<int>{6, 7, 8, 9}));

    line.setLineWidth(1);
    line.setLineColor(Qt::red);
    image = rendered(line);
    // Counts the nearly opaque pixels of the bottom row, 60 columns wide. More than 20 shows that
    // there are dashes, fewer than 60 that there are gaps.
    int drawn = 0;
    for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, 9)) > 200) {
            ++drawn;
            EXPECT_GT(qRed(image.pixel(x, 9)), 200);
        }
    EXPECT_GT(drawn, 20);
    EXPECT_LT(drawn, 60) << "a dashed line leaves gaps";
}

TEST(SmallViews, ADashedCircleKeepsItsLineWidthFromTheEdges)
{
    DashedCircle circle;
    circle.resize(40, 40);
    // The rectangle is inset by the line width of 2 on all sides: 40 - 2 * 2 = 36.
    EXPECT_EQ(circle.circleRect(), QRectF(2, 2, 36, 36));
    QImage image = rendered(circle);
    int onRing = 0;
    int offRing = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // Measured from the middle of the pixel, hence the 0.5, to the centre at 20,20. The
            // radius is 36 / 2 = 18, and the tolerance of 1.5 is half the line width plus half a
            // pixel for smoothing.
            const double distance = std::hypot(x + 0.5 - 20, y + 0.5 - 20);
            const bool drawn = qAlpha(image.pixel(x, y)) > 100;
            if (drawn && std::abs(distance - 18) <= 1.5) {
                ++onRing;
                EXPECT_TRUE(isGreen(image.pixel(x, y)));
            } else if (drawn) {
                ++offRing;
            }
        }
    EXPECT_EQ(offRing, 0);
    // Five drawn, ten left out: well under half the ring, but some of it.
    const double ring = 2 * M_PI * 18 * 2;
    // The whole ring would cover about 226 pixels, its circumference times the line width, so the
    // limits are roughly 45 and 158.
    EXPECT_GT(onRing, ring * 0.2);
    EXPECT_LT(onRing, ring * 0.7);

    circle.setLineWidth(4);
    EXPECT_EQ(circle.circleRect(), QRectF(4, 4, 32, 32));
    circle.resize(60, 40);
    // In a view that is not square the rectangle follows both sides, 60 - 8 = 52 and 40 - 8 = 32,
    // and the circle becomes an ellipse.
    EXPECT_EQ(circle.circleRect(), QRectF(4, 4, 52, 32));
}

TEST(SmallViews, ACrossIsAnOutlinedPlusInsideItsView)
{
    // Half the line width is kept free at the edges, so the points run from 1 to 19. Those 18
    // points fall into thirds of 6, which puts the arms between 7 and 13. The outline returns to
    // its start at 7,1 and goes one edge further, to 7,7.
    EXPECT_EQ(CrossView::outline({20, 20}, 2), QPolygonF({{7, 1},
                                                          {7, 7},
                                                          {1, 7},
                                                          {1, 13},
                                                          {7, 13},
                                                          {7, 19},
                                                          {13, 19},
                                                          {13, 13},
                                                          {19, 13},
                                                          {19, 7},
                                                          {13, 7},
                                                          {13, 1},
                                                          {7, 1},
                                                          {7, 7}}));
    CrossView cross;
    cross.resize(20, 20);
    const QImage image = rendered(cross);
    EXPECT_GT(qAlpha(image.pixel(7, 4)), 100) << "the upright arm's edge";
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 0) << "not filled";
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0) << "outside the plus";
}

TEST(SmallViews, CrossesFrameACaptionAndVanishWhenItIsBlank)
{
    LabelWithCrosses caption;
    caption.resize(240, 30);
    // isVisible() is false for the children of a hidden widget, so the caption has to be shown for
    // the checks on the crosses to mean anything.
    caption.show();
    EXPECT_TRUE(caption.labelFont().bold());
    EXPECT_EQ(caption.labelFont().pointSizeF(), 14);

    caption.setTitle(u"   "_s);
    EXPECT_FALSE(caption.firstCross()->isVisible());
    EXPECT_FALSE(caption.secondCross()->isVisible());

    // The title can also be set under this property name; title() and the label both follow.
    caption.setProperty("stringValue", u"A"_s);
    EXPECT_EQ(caption.title(), u"A"_s);
    EXPECT_EQ(caption.label()->text(), u"A"_s);
    // Places the children now; otherwise the new geometry would wait for the event loop.
    caption.layout()->activate();
    const QRect label = caption.label()->geometry();
    const QRect first = caption.firstCross()->geometry();
    const QRect second = caption.secondCross()->geometry();
    ASSERT_TRUE(caption.firstCross()->isVisible());
    ASSERT_TRUE(caption.secondCross()->isVisible());
    EXPECT_EQ(first.size(), QSize(15, 15));
    EXPECT_EQ(second.size(), QSize(15, 15));
    // QRect::right() is the last column inside the rectangle, so one is added to get the true gap
    // of 5.
    EXPECT_EQ(label.left() - (first.right() + 1), 5);
    EXPECT_EQ(second.left() - (label.right() + 1), 5);
    // One pixel of play, because halving an odd width rounds.
    EXPECT_LE(std::abs(label.center().x() - caption.width() / 2), 1);

    caption.setColor(Qt::red);
    caption.setCrossLineWidth(3);
    caption.setCrossHeight(20);
    caption.layout()->activate();
    EXPECT_EQ(caption.label()->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(caption.firstCross()->color(), QColor(Qt::red));
    EXPECT_EQ(caption.secondCross()->lineWidth(), 3);
    EXPECT_EQ(caption.firstCross()->size(), QSize(20, 20));
}

TEST(SmallViews, AnInsetTextFieldDrawsAndEditsInsideItsInsets)
{
    InsetsTextFieldCell field;
    QLineEdit plain;
    // The cast gives both elements of the braced list one type, which the loop needs to deduce it.
    for (QLineEdit *edit : {static_cast<QLineEdit *>(&field), &plain}) {
        edit->resize(100, 30);
        edit->setText(u"Text"_s);
        edit->setCursorPosition(0);
    }
    field.setProperty("topInset", 2);
    field.setProperty("leftInset", 4);
    field.setProperty("bottomInset", 6);
    field.setProperty("rightInset", 8);
    // The left and top insets become the origin; the width is 100 - 4 - 8 = 88 and the height 20 -
    // 2 - 6 = 12.
    EXPECT_EQ(field.drawingRectForBounds({0, 0, 100, 20}), QRect(4, 2, 88, 12));
    // Text and caret sit four points further in.
    const auto caret = [](const QLineEdit &edit) {
        return edit.inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    };
    // Comparing with a plain field cancels the margins the style adds to both, which leaves the
    // left inset of 4.
    EXPECT_EQ(caret(field) - caret(plain), 4);
}

TEST(SmallViews, ARawFontNamesWeightAndSizeOrFallsBack)
{
    const QFont system = QApplication::font();
    // The first five texts are read, with spaces and capitals allowed. The rest fall back to
    // normal weight at 14 points: an unknown weight, a third part, no size, a size in words and a
    // decimal comma.
    const struct {
        const char *text;
        QFont::Weight weight;
        qreal size;
    } cases[] = {
        {"Bold : 12", QFont::Bold, 12},     {"medium:13.5", QFont::Medium, 13.5},
        {"regular:11", QFont::Normal, 11},  {"thin:9", QFont::Thin, 9},
        {"light:10", QFont::Light, 10},     {"heavy:12", QFont::Normal, 14},
        {"bold:12:1", QFont::Normal, 14},   {"bold", QFont::Normal, 14},
        {"bold:twelve", QFont::Normal, 14}, {"bold:12,5", QFont::Normal, 14},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QLabel label;
        setRawFont(&label, QString::fromUtf8(c.text));
        EXPECT_EQ(label.font().weight(), c.weight);
        EXPECT_EQ(label.font().pointSizeF(), c.size);
        EXPECT_EQ(label.font().family(), system.family());
        // The name is applied but not kept, so reading it back gives an empty string.
        EXPECT_TRUE(rawFont(&label).isEmpty());
    }
    QLabel kept;
    QFont own = kept.font();
    // Italic sets this font apart from the default, so a reset by the call below would be noticed.
    own.setItalic(true);
    kept.setFont(own);
    setRawFont(&kept, QString());
    EXPECT_EQ(kept.font(), own);
}

TEST(SmallViews, ACenteredWindowSitsInTheMiddleOfItsWholeScreen)
{
    CenteredWindow window;
    window.resize(400, 300);
    // Moved away first, so that center() really has something to do.
    window.move(3, 4);
    window.center();
    // The whole screen, not the part left free by panels. Its corner is added below because a
    // screen need not begin at 0,0.
    const QRect screen = window.screen()->geometry();
    const auto middle = [&](QSize size) {
        return screen.topLeft() +
               QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2);
    };
    // Before it is shown the window has no frame to measure, so its plain size of 400 by 300
    // counts.
    EXPECT_EQ(window.pos(), middle({400, 300}));
    // Shown, the window is measured with its frame.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.move(3, 4);
    window.center();
    EXPECT_EQ(window.frameGeometry().topLeft(), middle(window.frameGeometry().size()));
}

TEST(SmallViews, AHighlitedButtonLightsUpUnderTheMouse)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new HighlitedButton(u"Vorlage"_s);
    layout->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage resting = button->grab().toImage();
    EXPECT_EQ(button->backgroundStyle(), HighlitedButton::BackgroundStyle::normal);

    const QPointF inside = button->rect().center();
    // Sent by hand, so the result does not depend on where the real pointer is.
    QEnterEvent enter(inside, button->mapToGlobal(inside), button->mapToGlobal(inside));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(button->backgroundStyle(), HighlitedButton::BackgroundStyle::raised);
    const QImage hovered = button->grab().toImage();
    EXPECT_NE(hovered, resting) << "the bezel shows under the mouse";

    // Pressed while still under the mouse, so the comparison is between two lit states.
    button->setDown(true);
    EXPECT_NE(button->grab().toImage(), hovered) << "pressed looks pressed";
    button->setDown(false);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(button->backgroundStyle(), HighlitedButton::BackgroundStyle::normal);
    // Equal pixel for pixel to the first picture: neither the hover nor the press leaves a trace.
    EXPECT_EQ(button->grab().toImage(), resting);
}

TEST(SmallViews, ATableViewEditingEditsFromTheFirstClickAndTheKeyboard)
{
    // Cell texts are row and column, so row 0, column 1 holds "01", the text the Escape check at
    // the end looks for.
    QStandardItemModel model(2, 2);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            model.setItem(row, column, new QStandardItem(u"%1%2"_s.arg(row).arg(column)));
    TableViewEditing table;
    table.setModel(&model);
    table.resize(300, 200);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));

    // One click on a cell of a row not selected opens its editor.
    const QModelIndex cell = model.index(1, 1);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(cell).center());
    // The editor is created by the view and reached through the focus, which it must have taken
    // when it opened.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->parentWidget(), table.viewport());
    editor->selectAll();
    QTest::keyClicks(editor, u"neu"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits once the editor has seen the key.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.data(cell).toString() == u"neu"_s; }));

    // Tab moves on to the next cell and edits it; Escape leaves it unchanged.
    table.setCurrentIndex(model.index(0, 0));
    // Making a cell current in code is enough to open its editor.
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, u"x"_s);
    QTest::keyClick(editor, Qt::Key_Tab);
    // The result is "x" and not "00x": the editor opened with its old text selected, and typing
    // replaced it.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return model.data(model.index(0, 0)).toString() == u"x"_s; }));
    EXPECT_EQ(table.currentIndex(), model.index(0, 1));
    // Fetched again, because Tab closed the first editor and opened another one for the next cell.
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, u"y"_s);
    QTest::keyClick(editor, Qt::Key_Escape);
    // Lets a queued commit run first, so that an unwanted change would be in the model when it is
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), u"01"_s);
}

// The search field is where the focus waits when a payment window opens.
TEST(ToolBarSearchField, UndoReachesTheWindowUntilTheFieldHasTypingOfItsOwn)
{
    test::ShownWindow shown;
    auto *toolBar = shown.add(new QToolBar);
    QLineEdit *field = addToolBarSearchField(toolBar, u"search"_s);
    int undone = 0;
    // The window's undo shares Ctrl+Z with the line edit. A focused line edit normally claims that
    // key for itself, so the window's action fires only if the field lets it pass.
    auto *undo = new QAction(&shown.window);
    undo->setShortcut(QKeySequence::Undo);
    shown.window.addAction(undo);
    QObject::connect(undo, &QAction::triggered, [&undone] { ++undone; });
    // Window shortcuts and the focus both need an active window.
    ASSERT_TRUE(shown.activate());
    field->setFocus();

    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone, 1);
    QTest::keyClicks(field, u"Miete"_s);
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undone, 1) << "the field's own typing is undone first";
    // How much of the typing one undo takes back is left open; it has to change the text.
    EXPECT_NE(field->text(), u"Miete"_s);
}

} // namespace
} // namespace tarnwick
