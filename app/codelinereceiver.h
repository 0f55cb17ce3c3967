#pragma once

#include <phonlink/connectiondelegate.h>
#include <rules/codelineparser.h>

#include <functional>
#include <optional>

namespace tarnwick {

class Document;

/// Takes the code lines the phone sends and opens a new payment for them in the current
/// document, when that document is ready for payments. Everything else is dropped silently.
class CodeLineReceiver final : public phonlink::ConnectionDelegate {
public:
    using CurrentDocument = std::function<Document *()>;
    using ShowNewPayment = std::function<void(Document &document, const CodeLineParser::Code &)>;
    using Parse = std::function<std::optional<CodeLineParser::Code>(const QString &text)>;

    CodeLineReceiver(CurrentDocument currentDocument, ShowNewPayment showNewPayment,
                     Parse parse = {});

    void codelineReceived(const QString &codeline) override;

    /// Whether the account that comes first by name is complete.
    static bool acceptsCodeLines(const Document &document);

private:
    CurrentDocument m_currentDocument;
    ShowNewPayment m_showNewPayment;
    Parse m_parse;
};

} // namespace tarnwick
