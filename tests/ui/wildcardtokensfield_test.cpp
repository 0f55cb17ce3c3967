#include <ui/errortokenfield.h>
#include <ui/templatetokensview.h>
#include <ui/tokenspopover.h>
#include <ui/wildcardtokensfieldmanager.h>

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tarnwick {
namespace {

using Token = WildcardTokensFieldManager::Token;

Token text(const QString &value)
{
    return Token::string(value);
}

Token token(const WildcardToken &wildcard)
{
    return Token::wildcard(wildcard);
}

QList<WildcardToken> dayMonthYearTokens()
{
    return {WildcardToken::day(), WildcardToken::month(), WildcardToken::year()};
}

/// Titles in brackets stand for their wildcards, as in completions of accounting texts.
class BracketedTitles final : public WildcardTokensFieldManagerDelegate {
public:
    std::optional<QStringList> completions(const QString &substring) override
    {
        if (offered.isEmpty())
            return std::nullopt;
        return offered.filter(substring);
    }
    QString replacingTokenTitles(const QString &text) override
    {
        QString result = text;
        for (const WildcardToken &wildcard : dayMonthYearTokens())
            result.replace(u'[' + wildcard.title + u']', wildcard.stringValue);
        return result;
    }
    QStringList offered;
};

/// A shown, active window with a managed token field and a button that offers the wildcards.
struct Form {
    QWidget window;
    ErrorTokenField *field = new ErrorTokenField(&window);
    QToolButton *tokensButton = new QToolButton(&window);
    QPushButton *elsewhere = new QPushButton(u"OK"_s, &window);
    WildcardTokensFieldManager manager;
    int inserted = 0;

    Form()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(tokensButton);
        layout->addWidget(elsewhere);
        manager.setTokenField(field);
        manager.setSupportedTokens(dayMonthYearTokens());
        manager.setDidInsertToken([this] { ++inserted; });
        QObject::connect(tokensButton, &QToolButton::clicked, &manager,
                         [this] { manager.tokensAction(tokensButton); });
        window.resize(400, 120);
        window.show();
        window.activateWindow();
    }
    bool ready() { return QTest::qWaitForWindowActive(&window); }
    TokensPopover *popover() const { return tokensButton->findChild<TokensPopover *>(); }
};

TEST(WildcardTokensFieldManager, SplitsTextsIntoPlainPiecesAndSupportedTokens)
{
    const struct {
        const char16_t *text;
        QList<Token> pieces;
    } cases[] = {
        {u"Zahlung ${MONTH}/${YEAR}",
         {text(u"Zahlung "_s), token(WildcardToken::month()), text(u"/"_s),
          token(WildcardToken::year())}},
        {u"${DAY}${DAY}", {token(WildcardToken::day()), token(WildcardToken::day())}},
        {u"Q${QUARTER}", {text(u"Q${QUARTER}"_s)}},
        {u"${year}", {text(u"${year}"_s)}},
        {u"", {}},
    };
    for (const auto &c : cases) {
        const QString value = QString::fromUtf16(c.text);
        SCOPED_TRACE(value.toStdString());
        EXPECT_EQ(WildcardTokensFieldManager::tokens(value, dayMonthYearTokens()), c.pieces);
    }
    EXPECT_EQ(WildcardTokensFieldManager::tokens(u"${DAY}"_s, {}), QList<Token>{text(u"${DAY}"_s)});
}

TEST(WildcardTokensFieldManager, ShowsTokensByTitleAndGivesTheirTextsBack)
{
    Form form;
    form.manager.setText(u"Export ${MONTH}/${YEAR}.txt"_s);
    EXPECT_EQ(form.field->objectValue(),
              (QList<Token>{text(u"Export "_s), token(WildcardToken::month()), text(u"/"_s),
                            token(WildcardToken::year()), text(u".txt"_s)}));
    // A token is one character in the field: the user sees its title, not its text.
    EXPECT_EQ(form.field->toPlainText().size(), 14);
    EXPECT_FALSE(form.field->toPlainText().contains(u"${"_s));
    EXPECT_EQ(WildcardTokensFieldManager::displayString(token(WildcardToken::year())),
              WildcardToken::year().title);
    EXPECT_EQ(form.manager.text(), u"Export ${MONTH}/${YEAR}.txt"_s);
    // A fresh fill leaves nothing to undo.
    EXPECT_FALSE(form.field->document()->isUndoAvailable());
}

TEST(WildcardTokensFieldManager, TypedWildcardsBecomeTokensAndUndoGivesTheTextBack)
{
    Form form;
    ASSERT_TRUE(form.ready());
    form.field->setFocus();
    QTest::keyClicks(form.field, u"Report ${YEAR"_s);
    EXPECT_EQ(form.field->objectValue(), QList<Token>{text(u"Report ${YEAR"_s)});
    QTest::keyClick(form.field, Qt::Key_BraceRight);
    EXPECT_EQ(form.field->objectValue(),
              (QList<Token>{text(u"Report "_s), token(WildcardToken::year())}));
    // Typing goes on behind the token, as plain text.
    QTest::keyClicks(form.field, u"-x"_s);
    EXPECT_EQ(form.manager.text(), u"Report ${YEAR}-x"_s);

    QTest::keyClick(form.field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form.manager.text(), u"Report ${YEAR}"_s);
    // Undoing the conversion turns the token back into the typed text.
    QTest::keyClick(form.field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form.field->objectValue(), QList<Token>{text(u"Report ${YEAR}"_s)});
    QTest::keyClick(form.field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form.manager.text(), QString());
    // And redo turns it into the token again.
    QTest::keyClick(form.field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form.field->objectValue(), QList<Token>{text(u"Report ${YEAR}"_s)});
    QTest::keyClick(form.field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form.field->objectValue(),
              (QList<Token>{text(u"Report "_s), token(WildcardToken::year())}));

    // A wildcard the field does not offer stays text.
    QTest::keyClick(form.field, Qt::Key_End);
    QTest::keyClicks(form.field, u"${QUARTER}"_s);
    EXPECT_EQ(form.field->objectValue().last(), text(u"${QUARTER}"_s));
}

TEST(WildcardTokensFieldManager, CopiesTokensAsTextAndPastesThemBackAsTokens)
{
    Form form;
    ASSERT_TRUE(form.ready());
    form.manager.setText(u"A${DAY}B"_s);
    form.field->setFocus();
    form.field->selectAll();
    form.field->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), u"A${DAY}B"_s);
    form.field->moveCursor(QTextCursor::End);
    form.field->paste();
    EXPECT_EQ(form.field->objectValue(),
              (QList<Token>{text(u"A"_s), token(WildcardToken::day()), text(u"BA"_s),
                            token(WildcardToken::day()), text(u"B"_s)}));
    // The paste is one step to undo.
    QTest::keyClick(form.field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form.manager.text(), u"A${DAY}B"_s);

    // Line breaks in pasted text become blanks: the field has one line.
    QApplication::clipboard()->setText(u"x\ny${MONTH}"_s);
    form.field->paste();
    EXPECT_EQ(form.manager.text(), u"A${DAY}Bx y${MONTH}"_s);
}

TEST(WildcardTokensFieldManager, BracketedTitlesFromTheDelegateBecomeTokens)
{
    Form form;
    BracketedTitles titles;
    form.manager.setDelegate(&titles);
    ASSERT_TRUE(form.ready());
    form.field->setFocus();
    QApplication::clipboard()->setText(u"Miete ["_s + WildcardToken::month().title + u']');
    form.field->paste();
    EXPECT_EQ(form.field->objectValue(),
              (QList<Token>{text(u"Miete "_s), token(WildcardToken::month())}));

    // An accepted completion is plain text until the editing ends; then it is tokens again.
    titles.offered = {u"Lohn ["_s + WildcardToken::year().title + u']'};
    ASSERT_TRUE(form.manager.completionsForSubstring(u"Lohn"_s));
    EXPECT_EQ(form.manager.completionsCount(), 1);
    form.field->setObjectValue({text(titles.offered.first())});
    form.elsewhere->setFocus();
    EXPECT_EQ(form.field->objectValue(),
              (QList<Token>{text(u"Lohn "_s), token(WildcardToken::year())}));
    EXPECT_EQ(form.manager.completionsCount(), -1);

    titles.offered.clear();
    EXPECT_FALSE(form.manager.completionsForSubstring(u"x"_s));
    EXPECT_EQ(form.manager.completionsCount(), -1);
}

TEST(WildcardTokensFieldManager, InsertsAChosenTokenAtTheCaret)
{
    Form form;
    ASSERT_TRUE(form.ready());
    form.manager.setText(u"abcde"_s);
    form.field->setFocus();
    form.field->setCaretPosition(3);
    form.field->setHint(Hint{Hint::State::error, u"The template is empty."_s});
    form.manager.insert(WildcardToken::day());
    EXPECT_EQ(form.field->objectValue(),
              (QList<Token>{text(u"abc"_s), token(WildcardToken::day()), text(u"de"_s)}));
    EXPECT_EQ(form.field->caretPosition(), 4);
    EXPECT_EQ(form.inserted, 1);
    EXPECT_FALSE(form.field->hint().has_value());

    const struct {
        int caret;
        QList<Token> pieces;
    } cases[] = {
        {0,
         {token(WildcardToken::year()), text(u"abc"_s), token(WildcardToken::day()),
          text(u"de"_s)}},
        {4,
         {text(u"abc"_s), token(WildcardToken::day()), token(WildcardToken::year()),
          text(u"de"_s)}},
        {6,
         {text(u"abc"_s), token(WildcardToken::day()), text(u"de"_s),
          token(WildcardToken::year())}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caret);
        form.manager.setText(u"abc${DAY}de"_s);
        form.field->setCaretPosition(c.caret);
        form.manager.insert(WildcardToken::year());
        EXPECT_EQ(form.field->objectValue(), c.pieces);
        EXPECT_EQ(form.field->caretPosition(), c.caret + 1);
    }

    // A field not being edited, or an empty one, gets the token at the end.
    form.elsewhere->setFocus();
    form.manager.setText(u"abc"_s);
    form.field->setCaretPosition(0);
    form.manager.insert(WildcardToken::month());
    EXPECT_EQ(form.manager.text(), u"abc${MONTH}"_s);
    form.manager.setText(QString());
    form.manager.insert(WildcardToken::month());
    EXPECT_EQ(form.field->objectValue(), QList<Token>{token(WildcardToken::month())});
}

TEST(WildcardTokensFieldManager, ThePopoverOffersTheWildcardsAndInsertsThePickedOne)
{
    Form form;
    ASSERT_TRUE(form.ready());
    form.manager.setText(u"ab"_s);
    form.field->setFocus();
    form.field->setCaretPosition(1);
    int ended = 0;
    QObject::connect(&form.manager, &WildcardTokensFieldManager::editingEnded, &form.window,
                     [&ended] { ++ended; });
    QTest::mouseClick(form.tokensButton, Qt::LeftButton);
    TokensPopover *popover = form.popover();
    ASSERT_TRUE(popover);
    ASSERT_TRUE(popover->isVisible());
    // Opening the popover does not end the editing of the field.
    EXPECT_EQ(ended, 0);
    const QList<QPushButton *> buttons = popover->tokensView()->buttons();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons.at(2)->text(), WildcardToken::year().title);
    // From the keyboard: the first button has the focus, Right moves on, Return picks.
    EXPECT_TRUE(buttons.first()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(popover->isVisible());
    EXPECT_EQ(form.field->objectValue(),
              (QList<Token>{text(u"a"_s), token(WildcardToken::month()), text(u"b"_s)}));
    EXPECT_EQ(form.inserted, 1);
}

TEST(TokensPopover, ReportsExactlyOnce)
{
    QWidget anchor;
    anchor.show();
    QList<std::optional<WildcardToken>> reports;
    auto *picked = new TokensPopover(dayMonthYearTokens(), &anchor);
    picked->show(&anchor,
                 [&reports](std::optional<WildcardToken> token) { reports.append(token); });
    picked->tokensView()->buttons().at(2)->click();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first(), WildcardToken::year());

    reports.clear();
    auto *dismissed = new TokensPopover(dayMonthYearTokens(), &anchor);
    dismissed->show(&anchor,
                    [&reports](std::optional<WildcardToken> token) { reports.append(token); });
    QTest::keyClick(dismissed, Qt::Key_Escape);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_FALSE(reports.first().has_value());

    auto *empty = new TokensPopover({}, &anchor);
    empty->show(&anchor, [](std::optional<WildcardToken>) {});
    EXPECT_EQ(empty->tokensView()->size(), QSize(TokensPopover::contentWidth, 0));
    empty->close();
}

TEST(TokensPopover, WrapsEightTokensIntoRowsTwoPointsApart)
{
    QWidget anchor;
    anchor.show();
    auto *popover = new TokensPopover(WildcardToken::all().mid(0, 8), &anchor);
    popover->show(&anchor, [](std::optional<WildcardToken>) {});
    const QList<QPushButton *> buttons = popover->tokensView()->buttons();
    ASSERT_EQ(buttons.size(), 8);
    int rows = 1;
    for (qsizetype i = 1; i < buttons.size(); ++i) {
        const QRect previous = buttons.at(i - 1)->geometry();
        const QRect current = buttons.at(i)->geometry();
        if (current.top() != previous.top()) {
            ++rows;
            EXPECT_EQ(current.top(), previous.bottom() + 1 + 2);
            EXPECT_EQ(current.left(), 8);
        }
        EXPECT_LE(current.right(), TokensPopover::contentWidth);
    }
    EXPECT_GT(rows, 1);
    EXPECT_EQ(popover->tokensView()->height(), buttons.last()->geometry().bottom() + 1 + 8);
    popover->close();
}

TEST(TemplateTokensView, ASingleRowEndsInAMoreButtonThatOffersTheHiddenTokens)
{
    QWidget window;
    auto *view = new TemplateTokensView(&window);
    view->setTokens(WildcardToken::all());
    QWidget::connect(view->moreButton(), &QPushButton::clicked, view, [] {});
    QList<WildcardToken> chosen;
    view->setSelectHandler([&chosen](const WildcardToken &token) { chosen.append(token); });
    view->makeButtons();
    view->resize(2000, 40);
    window.show();
    for (QPushButton *button : view->buttons())
        EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(view->moreButton()->isVisible());

    view->resize(300, 40);
    qsizetype shown = 0;
    while (shown < view->buttons().size() && view->buttons().at(shown)->isVisible())
        ++shown;
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, 12);
    for (qsizetype i = shown; i < 12; ++i)
        EXPECT_FALSE(view->buttons().at(i)->isVisible());
    EXPECT_TRUE(view->moreButton()->isVisible());
    EXPECT_EQ(view->buttons().first()->x(), 0);
    EXPECT_LE(view->moreButton()->geometry().right(), 300 - 8);

    QTest::mouseClick(view->moreButton(), Qt::LeftButton);
    auto *more = view->moreButton()->findChild<TokensPopover *>();
    ASSERT_TRUE(more);
    EXPECT_EQ(more->tokens(), WildcardToken::all().mid(shown));
    more->tokensView()->buttons().first()->click();
    EXPECT_EQ(chosen, QList<WildcardToken>{WildcardToken::all().at(shown)});

    view->buttons().at(1)->click();
    EXPECT_EQ(chosen.last(), WildcardToken::all().at(1));
    view->resize(2000, 40);
    EXPECT_FALSE(view->moreButton()->isVisible());
}

TEST(WildcardTokensFieldManager, AFieldThatOutlivesItsManagerKeepsWhatIsTypedAsText)
{
    QWidget window;
    auto *field = new ErrorTokenField(&window);
    auto *elsewhere = new QPushButton(u"OK"_s, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(elsewhere);
    auto manager = std::make_unique<WildcardTokensFieldManager>();
    manager->setSupportedTokens(dayMonthYearTokens());
    manager->setTokenField(field);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    manager.reset();
    field->setFocus();
    QTest::keyClicks(field, u"Report ${YEAR}"_s);
    elsewhere->setFocus();
    EXPECT_EQ(field->objectValue(), QList<Token>{text(u"Report ${YEAR}"_s)});
}

TEST(WildcardTokensFieldManager, CouldBeEmptyDecidesWhetherAnEmptyTextIsValid)
{
    WildcardTokensFieldManager manager;
    EXPECT_TRUE(manager.isValidObject(QString()));
    manager.setCouldBeEmpty(false);
    EXPECT_FALSE(manager.isValidObject(QString()));
    EXPECT_TRUE(manager.isValidObject(u"x"_s));
}

} // namespace
} // namespace tarnwick
