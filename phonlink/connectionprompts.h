#pragma once

#include "phonlink_export.h"

#include <QString>

#include <functional>

namespace phonlink {

class PairingController;

/// What the phone server asks and tells the user, on the main thread. The program shows it in
/// windows of its own; the server only waits for the answers. Questions come one at a time.
class PHONLINK_EXPORT ConnectionPrompts {
public:
    /// Whether the user let the phone in.
    enum class Approval { Allowed, Denied };
    using ApprovalAnswer = std::function<void(Approval approval)>;

    virtual ~ConnectionPrompts();

    /// A phone asks to pair (the address is empty for `ConnectionManager::testPairing`): show
    /// the pairing panel of \a controller, which opened with an empty number, takes the typed
    /// number, OK and Cancel, and says by `windowHidden` when the panel is to go.
    virtual void showPairingPanel(PairingController &controller, const QString &peerAddress) = 0;

    /// A phone that has not paired over its present connection sends a code line: ask whether
    /// it may send code lines until it disconnects, and call \a answer once with the choice.
    virtual void askApproval(const QString &peerAddress, ApprovalAnswer answer) = 0;
    /// The open approval question is no longer wanted (its phone has gone): close it without
    /// calling its answer.
    virtual void withdrawApproval() = 0;

    /// \a count more code lines were not taken: they repeated a line just received, or came
    /// faster than payment windows can be opened. Said once per burst.
    virtual void codelinesDropped(int count) = 0;

protected:
    ConnectionPrompts() = default;
    ConnectionPrompts(const ConnectionPrompts &) = default;
    ConnectionPrompts &operator=(const ConnectionPrompts &) = default;
};

} // namespace phonlink
