// A web page as the IBAN-conversion page reader gets it: parsed, then asked for the elements a
// script looks up, with every text of each.
#include "fuzzapplication.h"

#include <entry/htmldocument.h>
#include <platform/expected.h>

using namespace tarnwick;

namespace {

const HTMLDocument *pageOf(const HTMLDocument &page)
{
    return &page;
}

// A page the parser refuses, past its limits, has no elements to ask for.
template<class Error>
const HTMLDocument *pageOf(const platform::Expected<HTMLDocument, Error> &parsed)
{
    return parsed ? &*parsed : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::ensureApplication();
    const auto parsed = HTMLDocument::parse(fuzz::text(data, size));
    const HTMLDocument *page = pageOf(parsed);
    if (!page)
        return 0;
    // The seeds name their elements so; the fuzzer finds others in what it mutates.
    for (const char *id : {"a", "b", "iban", "result", "x"}) {
        const auto element = page->elementById(QString::fromLatin1(id));
        if (!element)
            continue;
        (void)element->innerText.size();
        (void)element->textContent.size();
        (void)element->value;
    }
    return 0;
}
