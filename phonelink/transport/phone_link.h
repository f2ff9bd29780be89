#pragma once

#include "phonelink/protocol/protocol_types.h"

namespace skl::phonelink {

class PhoneLink;

// The listener of a phone link. Calls arrive on the hub's thread.
class PhoneLinkDelegate {
public:
    virtual ~PhoneLinkDelegate() = default;
    // One whole package as the link cut it from its input.
    virtual void phoneLink_didReceivePackage(PhoneLink& link, protocol::ByteView package) = 0;
    // The link's device came (true) or went (false); only the dongle has one.
    virtual void phoneLink_devicePlugInOut(PhoneLink& /*link*/, bool /*pluggedIn*/) {}
};

// One way the phone's packages reach the hub: through the dongle or over
// TCP. A link cuts its input into whole packages and hands each on; which
// link a package came over matters only where the two are treated
// differently (the version check, the categories TCP may carry).
class PhoneLink {
public:
    enum class Kind { Dongle, Tcp };

    explicit PhoneLink(Kind kind) : m_kind(kind) {}
    virtual ~PhoneLink() = default;
    PhoneLink(const PhoneLink&) = delete;
    PhoneLink& operator=(const PhoneLink&) = delete;

    Kind kind() const { return m_kind; }
    void setLinkDelegate(PhoneLinkDelegate* delegate) { m_linkDelegate = delegate; }

protected:
    void deliverPackage(protocol::ByteView package) {
        if (m_linkDelegate) m_linkDelegate->phoneLink_didReceivePackage(*this, package);
    }
    void deliverPlugInOut(bool pluggedIn) {
        if (m_linkDelegate) m_linkDelegate->phoneLink_devicePlugInOut(*this, pluggedIn);
    }

private:
    Kind m_kind;
    PhoneLinkDelegate* m_linkDelegate = nullptr;
};

}  // namespace skl::phonelink
