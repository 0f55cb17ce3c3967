#include "codelinereceiver.h"

#include "document.h"

#include <model/debitaccount.h>

namespace tarnwick {

CodeLineReceiver::CodeLineReceiver(CurrentDocument currentDocument, ShowNewPayment showNewPayment,
                                   Parse parse)
    : m_currentDocument(std::move(currentDocument))
    , m_showNewPayment(std::move(showNewPayment))
    , m_parse(parse ? std::move(parse)
                    : Parse([](const QString &text) { return CodeLineParser::parse(text); }))
{}

bool CodeLineReceiver::acceptsCodeLines(const Document &document)
{
    const auto accounts = document.fetchDebitAccounts();
    // The first account by name here, while the first window looks at the last one.
    return accounts && !accounts->isEmpty() && accounts->first()->isDone();
}

void CodeLineReceiver::codelineReceived(const QString &codeline)
{
    Document *document = m_currentDocument ? m_currentDocument() : nullptr;
    if (!document || !acceptsCodeLines(*document))
        return;
    const auto code = m_parse(codeline);
    if (code && m_showNewPayment)
        m_showNewPayment(*document, *code);
}

} // namespace tarnwick
