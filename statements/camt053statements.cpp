#include "camt053statements.h"

using namespace Qt::StringLiterals;

namespace tarnwick {

Camt053OwnerDeserializer::Camt053OwnerDeserializer()
    : m_name(u"Nm"_s)
    , m_postalAddress(u"PstlAdr"_s)
{}

Camt053AccountDeserializer::Camt053AccountDeserializer()
    : m_curreny(u"Ccy"_s)
{}

void Camt053BankToCustomerStatementDeserializer::setEntityHandler(EntityHandler handler)
{
    if (!handler) {
        m_statements.setPreparation({});
        return;
    }
    // A fresh statement reader is made only once the one before it has finished, so the number
    // of statements kept so far is the index of the statement that it will read.
    m_statements.setPreparation(
        [this, handler = std::move(handler)](Camt053StatementDeserializer &statement) {
            const qsizetype index = m_statements.elements().size();
            statement.setEntityHandler(
                [handler, index](Camt053Entity &&entity) { handler(index, std::move(entity)); });
        });
}

} // namespace tarnwick
