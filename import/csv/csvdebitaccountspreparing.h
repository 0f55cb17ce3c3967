#pragma once

namespace tarnwick {

namespace platform {
class ObjectContext;
}

/// Makes the open document's finished debit accounts that have a number available in the
/// import store, where the lines of a CSV file name them by number.
class CSVDebitAccountsPreparing {
public:
    /// \a context belongs to the import store, \a documentContext to the open document.
    CSVDebitAccountsPreparing(platform::ObjectContext &context,
                              platform::ObjectContext &documentContext);

    /// Copies number, format and name of each such account and saves the import store; returns
    /// once that is done. A failed fetch counts as no accounts.
    void prepare();

private:
    platform::ObjectContext &m_context;
    platform::ObjectContext &m_documentContext;
};

} // namespace tarnwick
