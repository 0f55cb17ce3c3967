#include "mapobject.h"
#include "templateprinters.h"

#include <mintrel/mintrelobject.h>
#include <mintrel/template.h>

#include <platform/decimal.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace mintrel {
namespace {

using tarnwick::platform::Decimal;
using tarnwick::platform::Expected;
using tarnwick::platform::Unexpected;
using test::integer;
using test::list;
using test::object;
using test::text;
using Code = TemplateError::Code;

Expected<QByteArray, TemplateError> render(QByteArrayView source, const TemplateValue &page,
                                           const FunctionTable &functions = {})
{
    auto parsed = Template::parse(source, u"page.html"_s);
    if (!parsed)
        return Unexpected(parsed.error());
    const MintrelObject dataSource(page.isNull() ? nullptr : page.sharedObject());
    return parsed->render(dataSource, functions);
}

TemplateValue samplePage()
{
    return object({
        {u"title"_s, text("Löhne <März> & \"Boni\" 'Q1'")},
        {u"empty"_s, list({})},
        {u"nothing"_s, TemplateValue()},
        {u"amount"_s, TemplateValue::fromDecimal(Decimal::fromParts(-123450, -2))},
        {u"padded"_s, text("  Chf ")},
        {u"orders"_s, list({
                          object({{u"name"_s, text("A")},
                                  {u"payments"_s, list({object({{u"amount"_s, integer(1)}}),
                                                        object({{u"amount"_s, integer(2)}})})}}),
                          object({{u"name"_s, text("B")}, {u"payments"_s, list({})}}),
                      })},
    });
}

TEST(Template, RendersExactPages)
{
    const struct {
        const char *source;
        const char *page;
    } cases[] = {
        {"plain { text } with }} and \xff\xfe bytes\r\n",
         "plain { text } with }} and \xff\xfe bytes\r\n"},
        {"<h1>{{ title }}</h1>",
         "<h1>L\xc3\xb6hne &lt;M\xc3\xa4rz&gt; &amp; &quot;Boni&quot; &#39;Q1&#39;</h1>"},
        {"{{title|uppercase}}",
         "L\xc3\x96HNE &lt;M\xc3\x84RZ&gt; &amp; &quot;BONI&quot; &#39;Q1&#39;"},
        {"[{{ padded | trim | uppercase }}][{{ padded|lowercase }}]", "[CHF][  chf ]"},
        {"{{ amount }} {{ -7 }} {{ 42 }} {{ nothing }}.", "-1234.5 -7 42 ."},
        {"{{ \"a }} \\\"b\\\" \\\\ <c>\" }}", "a }} &quot;b&quot; \\ &lt;c&gt;"},
        {"{{#for o in orders}}{{ o.name }}({{#for p in o.payments}}{{ p.amount }};"
         "{{#else}}none{{/for}}){{/for}}",
         "A(1;2;)B(none)"},
        {"{{#for o in empty}}x{{#else}}no orders{{/for}}", "no orders"},
        {"{{#for o in nothing}}x{{#else}}no orders{{/for}}", "no orders"},
        {"{{ orders.@count }}/{{ empty.@count }}/{{ nothing.@count }}", "2/0/"},
        {"a{{! a comment with {{ braces }}b", "ab"},
        {"{{!\nmany\nlines\n}}x", "x"},
        {"{{#if title}}yes{{/if}}{{#if nothing}}no{{/if}}", "yes"},
        {"{{#if empty}}1{{#else}}2{{/if}}", "2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        const auto page = render(c.source, samplePage());
        ASSERT_TRUE(page.has_value()) << page.error().description().toStdString();
        EXPECT_EQ(*page, QByteArray(c.page));
    }
}

TEST(Template, ConditionsTreatNothingFalseZeroEmptyTextAndEmptyListAsFalse)
{
    const struct {
        const char *name;
        TemplateValue value;
        bool isTrue;
    } cases[] = {
        {"nothing", TemplateValue(), false},
        {"false", TemplateValue::fromBool(false), false},
        {"true", TemplateValue::fromBool(true), true},
        {"zero", integer(0), false},
        {"minus one", integer(-1), true},
        {"decimal zero", TemplateValue::fromDecimal(Decimal::fromParts(0, -2)), false},
        {"decimal", TemplateValue::fromDecimal(Decimal::fromParts(1, -2)), true},
        {"empty text", text(""), false},
        {"blank", text(" "), true},
        {"empty list", list({}), false},
        {"list", list({TemplateValue()}), true},
        {"object", object({}), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto page = render("{{#if v}}T{{#else}}F{{/if}}", object({{u"v"_s, c.value}}));
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(*page, c.isTrue ? "T" : "F");
    }
}

TEST(Template, CallsFunctionsWithEvaluatedArguments)
{
    FunctionTable functions;
    functions.insert(u"join"_s,
                     [](const TemplateObject *, const QList<TemplateValue> &arguments,
                        TemplateLocals &) -> Expected<TemplateValue, QString> {
                         QStringList parts;
                         for (const TemplateValue &argument : arguments)
                             parts.append(argument.printed().value_or(u"?"_s));
                         return TemplateValue::fromText(parts.join(u'+'));
                     });
    const auto page =
        render("{{ join() }}|{{ join(join(1, \"<\"), title | trim, orders.@count) "
               "| lowercase }}",
               object({{u"title"_s, text(" T ")}, {u"orders"_s, list({})}}), functions);
    ASSERT_TRUE(page.has_value()) << page.error().description().toStdString();
    EXPECT_EQ(*page, "|1+&lt;+t+0");
}

TEST(Template, RefusesMalformedTemplatesWithCodeFileAndLine)
{
    const struct {
        const char *source;
        Code code;
        int line;
    } cases[] = {
        {"a\n{{ title", Code::UnclosedTag, 2},
        {"a\n\n{{! never closed", Code::UnclosedTag, 3},
        {"{{! one\ntwo }}\n{{#while x}}", Code::UnknownBlock, 3},
        {"{{/while}}", Code::UnknownBlock, 1},
        {"x\n{{/for}}", Code::StrayTag, 2},
        {"{{#if a}}\n{{/for}}", Code::StrayTag, 2},
        {"{{#else}}", Code::StrayTag, 1},
        {"{{#for x in a}}{{#else}}\n{{#else}}{{/for}}", Code::StrayTag, 2},
        {"{{#if a}}\n{{#for x in b}}\n{{/for}}", Code::UnclosedBlock, 1},
        {"\n{{ \"text }}\n", Code::UnterminatedText, 2},
        {"{{ f(\"text) }}", Code::UnterminatedText, 1},
        {"{{ }}", Code::InvalidExpression, 1},
        {"{{ a. }}", Code::InvalidExpression, 1},
        {"{{ a b }}", Code::InvalidExpression, 1},
        {"{{ f(a }}", Code::InvalidExpression, 1},
        {"{{ f(a b) }}", Code::InvalidExpression, 1},
        {"{{{ raw }}}", Code::InvalidExpression, 1},
        {"{{ @count }}", Code::InvalidExpression, 1},
        {"{{ 99999999999999999999 }}", Code::InvalidExpression, 1},
        {"{{#for x of a}}{{/for}}", Code::InvalidExpression, 1},
        {"{{#for x ina}}{{/for}}", Code::InvalidExpression, 1},
        {"{{#for in a}}{{/for}}", Code::InvalidExpression, 1},
        {"{{#if}}{{/if}}", Code::InvalidExpression, 1},
        {"{{#if a\n\n}}\n{{ b c }}", Code::InvalidExpression, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        const auto parsed = Template::parse(c.source, u"list.html"_s);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error().code, c.code) << parsed.error().message.toStdString();
        EXPECT_EQ(parsed.error().file, u"list.html"_s);
        EXPECT_EQ(parsed.error().line, c.line);
    }
}

TEST(Template, RefusesNestingThatCouldExhaustTheStack)
{
    QByteArray blocks;
    for (int i = 0; i < 100; ++i)
        blocks += "{{#if a}}";
    for (int i = 0; i < 100; ++i)
        blocks += "{{/if}}";
    EXPECT_TRUE(Template::parse(blocks, u"page.html"_s).has_value());
    const auto deeper = Template::parse("{{#for x in a}}\n" + blocks + "{{/for}}", u"page.html"_s);
    ASSERT_FALSE(deeper.has_value());
    EXPECT_EQ(deeper.error().code, Code::TooDeeplyNested);
    EXPECT_EQ(deeper.error().line, 2);

    const auto calls =
        Template::parse("{{ " + QByteArray(100000, 'f').replace("f", "f(") + " }}", u"page.html"_s);
    ASSERT_FALSE(calls.has_value());
    EXPECT_EQ(calls.error().code, Code::TooDeeplyNested);
    const auto pipes = Template::parse("{{ a" + QByteArray(100000, '|') + " }}", u"page.html"_s);
    ASSERT_FALSE(pipes.has_value());
    EXPECT_EQ(pipes.error().code, Code::TooDeeplyNested);
}

TEST(Template, RenderingErrorsGiveNoPageButTheirPlace)
{
    const struct {
        const char *source;
        Code code;
        int line;
    } cases[] = {
        {"ok\n{{ title }}\n{{#for o in orders}}\n{{ o.nmae }}{{/for}}", Code::UnknownKey, 4},
        {"{{ missing }}", Code::UnknownKey, 1},
        {"{{ title.length }}", Code::UnknownKey, 1},
        {"\n{{ orders.count }}", Code::UnknownKey, 2},
        {"{{ orders.name }}", Code::UnknownKey, 1},
        {"{{#for o in title}}{{/for}}", Code::NotAList, 1},
        {"{{ orders }}", Code::NotPrintable, 1},
        {"{{ orders | trim }}", Code::UnknownPipe, 1},
        {"{{#for o in orders}}{{ o }}{{/for}}", Code::NotPrintable, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        const auto page = render(c.source, samplePage());
        ASSERT_FALSE(page.has_value());
        EXPECT_EQ(page.error().code, c.code) << page.error().message.toStdString();
        EXPECT_EQ(page.error().file, u"page.html"_s);
        EXPECT_EQ(page.error().line, c.line);
    }
}

TEST(Template, PrintsObjectsThroughTheirOwnText)
{
    const auto page = render("{{ day }}", object({{u"day"_s, object({}, u"<2024>"_s)}}));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(*page, "&lt;2024&gt;");
}

TEST(Template, LoadsFilesAndNamesThemInErrors)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(u"broken.html"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<p>\n{{ nope }}</p>\n");
    file.close();

    const auto parsed = Template::load(path);
    ASSERT_TRUE(parsed.has_value());
    const MintrelObject dataSource(std::make_shared<test::MapObject>(
        std::initializer_list<std::pair<QString, TemplateValue>>{}));
    const auto page = parsed->render(dataSource);
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error().description(),
              u"\"%1\" 2: unknown key \"nope\" in \"nope\""_s.arg(path));

    const auto missing = Template::load(folder.filePath(u"missing.html"_s));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, Code::UnreadableFile);
    EXPECT_EQ(missing.error().file, folder.filePath(u"missing.html"_s));
}

} // namespace
} // namespace mintrel
