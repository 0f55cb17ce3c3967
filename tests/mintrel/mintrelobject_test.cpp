/*
 * Checks how MintrelObject connects a wrapped object to the template engine: which key paths it
 * answers itself, when locals take precedence, and how pipes and functions are looked up. Some
 * tests call its methods directly with hand-made TemplateLocals, others parse and render a whole
 * template. Both ways also check the errors, including the file and line they carry.
 */
#include "mapobject.h"
#include "templateprinters.h"

#include <mintrel/mintrelobject.h>
#include <mintrel/template.h>
#include <mintrel/templatelocals.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace mintrel {
namespace {

using tarnwick::platform::Expected;
using test::integer;
using test::list;
using test::object;
using test::text;
using Code = TemplateError::Code;

// The keys "x" and "xy" begin alike on purpose, so that a shadowing check that compared prefixes
// and not whole components would be caught. The element of "items" has a "y" of its own for use as
// a loop variable.
std::shared_ptr<const TemplateObject> sample()
{
    return object({
                      {u"x"_s, object({{u"y"_s, text("top x.y")}})},
                      {u"xy"_s, object({{u"z"_s, text("top xy.z")}})},
                      {u"items"_s, list({object({{u"y"_s, text("item y")}})})},
                  })
        .sharedObject();
}

TEST(MintrelObject, ALocalShadowsKeyPathsByTheirFirstComponentOnly)
{
    const MintrelObject wrapper(sample());
    TemplateLocals locals(u"page.html"_s, {});
    locals.push(u"x"_s, object({{u"y"_s, text("local x.y")}}));

    // An empty outer result means that the wrapper leaves the path to the locals. For "xy.z" it
    // answers itself, and the inner level then holds the value found.
    EXPECT_FALSE(wrapper.valueForTemplateKeyPath(u"x.y", locals).has_value());
    EXPECT_FALSE(wrapper.valueForTemplateKeyPath(u"x", locals).has_value());
    const auto notShadowed = wrapper.valueForTemplateKeyPath(u"xy.z", locals);
    ASSERT_TRUE(notShadowed.has_value() && notShadowed->has_value());
    EXPECT_EQ((*notShadowed)->text(), u"top xy.z"_s);

    // This lookup asks the locals first, whereas valueForKeyPath below goes straight to the
    // wrapped object even though it is given the same locals.
    const auto local = wrapper.templateValueForKeyPath(u"x.y", locals);
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->text(), u"local x.y"_s);
    // The rest of the path resolves on the local's value, which has no "z".
    EXPECT_EQ(wrapper.templateValueForKeyPath(u"x.z", locals).error().code, Code::UnknownKey);
    const auto direct = wrapper.valueForKeyPath(u"x.y", locals);
    ASSERT_TRUE(direct.has_value());
    EXPECT_EQ(direct->text(), u"top x.y"_s);
}

TEST(MintrelObject, LoopVariablesShadowInsideTheirLoopOnly)
{
    auto parsed = Template::parse("{{ x.y }}|{{#for x in items}}{{ x.y }}|{{ xy.z }}{{/for}}|"
                                  "{{ x.y }}",
                                  u"page.html"_s);
    ASSERT_TRUE(parsed.has_value());
    const auto page = parsed->render(MintrelObject(sample()));
    ASSERT_TRUE(page.has_value()) << page.error().description().toStdString();
    // Inside the loop x is the item, so x.y gives "item y" while xy.z still comes from the top
    // object. After the loop x.y is "top x.y" again.
    EXPECT_EQ(*page, "top x.y|item y|top xy.z|top x.y");
}

TEST(MintrelObject, AnswersForATargetItDoesNotWrap)
{
    const MintrelObject wrapper(sample());
    TemplateLocals locals(u"page.html"_s, {});
    // A local with a null value shadows as well; its presence counts, not what it holds.
    locals.push(u"x"_s, TemplateValue());

    const auto self = wrapper.templateValueForKeyPath(
        u"x.y", TemplateValue::fromObject(wrapper.object()), locals);
    EXPECT_FALSE(self.has_value());
    // For a target other than the wrapped object the path is resolved on that target itself.
    const auto other =
        wrapper.templateValueForKeyPath(u"y", object({{u"y"_s, text("other")}}), locals);
    ASSERT_TRUE(other.has_value() && other->has_value());
    EXPECT_EQ((*other)->text(), u"other"_s);
}

TEST(MintrelObject, PipesComeFromTheTableOnly)
{
    const MintrelObject wrapper(sample());
    TemplateLocals locals(u"page.html"_s, {});
    // No template is being rendered here, so the line is set by hand; the errors below must carry
    // it.
    locals.setCurrentLine(7);

    const auto upper = wrapper.templatePipeString(text("straße"), u"uppercase", locals);
    ASSERT_TRUE(upper.has_value());
    // One letter becomes two: "ß" has "SS" as its capital form, so the result is longer than the
    // input.
    EXPECT_EQ(upper->text(), u"STRASSE"_s);
    // A number is turned into its text before the pipe is applied.
    const auto number = wrapper.templatePipeString(integer(12), u"trim", locals);
    ASSERT_TRUE(number.has_value());
    EXPECT_EQ(number->text(), u"12"_s);

    const auto empty = wrapper.templatePipeString(text("a"), u"", locals);
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error(), (TemplateError{Code::EmptyPipe, u"empty pipe identifier is invalid"_s,
                                            u"page.html"_s, 7}));
    const auto unknown = wrapper.templatePipeString(text("a"), u"description", locals);
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error(),
              (TemplateError{Code::UnknownPipe, u"NSString does not respond to description"_s,
                             u"page.html"_s, 7}));
    // The pipe itself exists, but an object is not accepted as its input and gives the same error
    // code as an unknown name.
    const auto object = wrapper.templatePipeString(TemplateValue::fromObject(wrapper.object()),
                                                   u"uppercase", locals);
    EXPECT_EQ(object.error().code, Code::UnknownPipe);

    // A null value passes through before the pipe's name is looked up, so even the unknown
    // "description" gives no error.
    for (const char16_t *identifier : {u"uppercase", u"description"}) {
        const auto passed = wrapper.templatePipeString(TemplateValue(), identifier, locals);
        ASSERT_TRUE(passed.has_value());
        EXPECT_TRUE(passed->isNull());
    }
}

TEST(MintrelObject, ReportsPipeErrorsAtTheirTag)
{
    auto parsed = Template::parse("<p>\n\n{{ xy.z | }}</p>", u"list.html"_s);
    ASSERT_TRUE(parsed.has_value());
    const auto page = parsed->render(MintrelObject(sample()));
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error().description(), u"\"list.html\" 3: empty pipe identifier is invalid"_s);
}

TEST(MintrelObject, CallsFunctionsOfTheTableWithObjectArgumentsAndLocals)
{
    const auto wrapped = sample();
    // These are filled by the function below through references, so that the test can check what
    // it was called with.
    const TemplateObject *seenObject = nullptr;
    QString seenFunction;
    qsizetype seenArguments = -1;
    FunctionTable functions;
    functions.insert(u"probe"_s,
                     [&](const TemplateObject *object, const QList<TemplateValue> &arguments,
                         TemplateLocals &locals) -> Expected<TemplateValue, QString> {
                         seenObject = object;
                         seenArguments = arguments.size();
                         seenFunction = locals.currentFunction();
                         return TemplateValue::fromText(locals.currentFile());
                     });
    functions.insert(u"refuse"_s,
                     [](const TemplateObject *, const QList<TemplateValue> &,
                        TemplateLocals &) -> Expected<TemplateValue, QString> {
                         return tarnwick::platform::Unexpected(u"needs an amount"_s);
                     });

    auto parsed = Template::parse("{{ probe(1, x) }}", u"page.html"_s);
    ASSERT_TRUE(parsed.has_value());
    const auto page = parsed->render(MintrelObject(wrapped), functions);
    ASSERT_TRUE(page.has_value()) << page.error().description().toStdString();
    EXPECT_EQ(*page, "page.html");
    // The function receives the wrapped object itself, neither the wrapper nor a copy.
    EXPECT_EQ(seenObject, wrapped.get());
    EXPECT_EQ(seenArguments, 2);
    EXPECT_EQ(seenFunction, u"probe"_s);

    auto unknown = Template::parse("a\nb\n{{ x.y | trim }}{{ nope(probe()) }}", u"page.html"_s);
    ASSERT_TRUE(unknown.has_value());
    const auto failed = unknown->render(MintrelObject(wrapped), functions);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().code, Code::UnknownFunction);
    // Here the message already contains the file and line, so description() must return it
    // unchanged and not put the place in front a second time.
    EXPECT_EQ(failed.error().message, u"\"page.html\" 3: unknown function \"nope\""_s);
    EXPECT_EQ(failed.error().description(), failed.error().message);

    auto refused = Template::parse("{{ refuse() }}", u"page.html"_s);
    ASSERT_TRUE(refused.has_value());
    const auto refusal = refused->render(MintrelObject(wrapped), functions);
    ASSERT_FALSE(refusal.has_value());
    // The function returned only "needs an amount"; the place and its name are put in front by the
    // caller.
    EXPECT_EQ(refusal.error().description(), u"\"page.html\" 1: refuse: needs an amount"_s);
}

// With no object to ask, looping over a name that is not known has to end in an error and not in
// an empty page.
TEST(MintrelObject, WithoutObjectKnowsNoKeys)
{
    auto parsed = Template::parse("{{#for a in list}}{{/for}}", u"page.html"_s);
    ASSERT_TRUE(parsed.has_value());
    const auto page = parsed->render(MintrelObject(nullptr));
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error().code, Code::UnknownKey);
}

} // namespace
} // namespace mintrel
