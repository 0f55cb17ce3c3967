#pragma once

#include "phonlink_export.h"

#include <QString>

namespace phonlink {

/// Receives the code lines that a phone sends, on the main thread.
class PHONLINK_EXPORT ConnectionDelegate {
public:
    virtual ~ConnectionDelegate();

    /// One scanned code line, handed over before the phone gets its answer.
    virtual void codelineReceived(const QString &codeline) = 0;

protected:
    ConnectionDelegate() = default;
    ConnectionDelegate(const ConnectionDelegate &) = default;
    ConnectionDelegate &operator=(const ConnectionDelegate &) = default;
};

} // namespace phonlink
