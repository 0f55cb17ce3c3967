#include "dnsservicepublisher.h"

#include <QSocketNotifier>
#include <QtEndian>

#include <dns_sd.h>

#include <optional>
#include <utility>

namespace phonlink {

struct DNSServicePublisher::Registration {
    DNSServiceRef ref = nullptr;
    std::unique_ptr<QSocketNotifier> notifier;
    // What the last callback said; it is acted on once DNSServiceProcessResult has returned,
    // since the reference must not be released from inside its own callback.
    std::optional<DNSServiceErrorType> reply;

    ~Registration()
    {
        notifier.reset();
        if (ref) {
            DNSServiceRefDeallocate(ref);
        }
    }
};

namespace {

void DNSSD_API registerReply(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType errorCode,
                             const char *, const char *, const char *, void *context)
{
    static_cast<std::optional<DNSServiceErrorType> *>(context)->emplace(errorCode);
}

// The compatibility layer answers "unknown" when it cannot reach the daemon over D-Bus.
ServicePublisher::Failure registrationFailure(DNSServiceErrorType code)
{
    return code == kDNSServiceErr_Unknown ? ServicePublisher::Failure::NoDaemon
                                          : ServicePublisher::Failure::Refused;
}

} // namespace

DNSServicePublisher::DNSServicePublisher(QObject *parent)
    : ServicePublisher(parent)
{
    // Avahi's compatibility layer warns on the terminal at its first use in every process
    // unless this is set; the warning is meant for developers, and a user can do nothing with
    // it. Set before the first call, here on the main thread, and left alone when already set.
    if (!qEnvironmentVariableIsSet("AVAHI_COMPAT_NOWARN")) {
        qputenv("AVAHI_COMPAT_NOWARN", "1");
    }
}

DNSServicePublisher::~DNSServicePublisher() = default;

void DNSServicePublisher::publish(quint16 port)
{
    stop();
    auto registration = std::make_unique<Registration>();
    // Empty name and domain: the computer's name in the default domains.
    const DNSServiceErrorType error =
        DNSServiceRegister(&registration->ref, 0, 0, nullptr, serviceType, nullptr, nullptr,
                           qToBigEndian(port), 0, nullptr, &registerReply, &registration->reply);
    if (error != kDNSServiceErr_NoError) {
        registration->ref = nullptr;
        Q_EMIT failed(registrationFailure(error), error);
        return;
    }
    const int descriptor = DNSServiceRefSockFD(registration->ref);
    registration->notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(registration->notifier.get(), &QSocketNotifier::activated, this,
            &DNSServicePublisher::processResult);
    m_registration = std::move(registration);
}

void DNSServicePublisher::stop()
{
    m_registration.reset();
}

void DNSServicePublisher::processResult()
{
    if (!m_registration) {
        return;
    }
    DNSServiceErrorType error = DNSServiceProcessResult(m_registration->ref);
    const std::optional<DNSServiceErrorType> reply = std::exchange(m_registration->reply, {});
    if (error == kDNSServiceErr_NoError && reply) {
        error = *reply;
    }
    if (error != kDNSServiceErr_NoError) {
        // A registration that fails after the call (a name conflict, the daemon going away)
        // leaves the service unannounced just the same.
        m_registration.reset();
        Q_EMIT failed(Failure::Refused, error);
        return;
    }
    if (reply) {
        Q_EMIT published();
    }
}

} // namespace phonlink
