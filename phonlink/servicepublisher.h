#pragma once

#include <QObject>

namespace phonlink {

/// Announces the phone service on the local network: type "_bvdbeamtransit._tcp", the computer's
/// name, the default domains.
class ServicePublisher : public QObject {
    Q_OBJECT
public:
    /// Why the service is not announced.
    enum class Failure { NoDaemon, Refused };

    static constexpr const char *serviceType = "_bvdbeamtransit._tcp";

    using QObject::QObject;
    ~ServicePublisher() override;

    /// Starts announcing the service on the given port; the outcome comes as `published` or
    /// `failed`, possibly before this returns. An announcement under way is withdrawn first.
    virtual void publish(quint16 port) = 0;
    /// Withdraws the announcement; nothing is reported afterwards.
    virtual void stop() = 0;

Q_SIGNALS:
    void published();
    /// `code` is the DNS-SD error number.
    void failed(phonlink::ServicePublisher::Failure failure, int code);
};

} // namespace phonlink
