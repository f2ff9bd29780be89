#pragma once

#include <QList>

#include "foundation/mail/mail_compose_controller.h"

// A mail hand-off that keeps what it is given instead of opening a mail
// program; `available` answers whether one could be opened.
class RecordingHandOff : public skl::foundation::MailHandOff {
public:
    bool available = true;
    QList<skl::foundation::QXMailMessage> sent;
    bool canCompose() const override { return available; }
    bool compose(const skl::foundation::QXMailMessage& message) override {
        sent << message;
        return true;
    }
};
