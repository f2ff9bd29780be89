#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace skl::foundation {

// One message handed to the user's mail program; nothing is sent by us.
struct QXMailMessage {
    QString subject;
    QString body;
    QStringList recipients;
    QList<QUrl> attachments;
};

// How a message reaches the user's mail program.
class MailHandOff {
public:
    virtual ~MailHandOff() = default;
    virtual bool canCompose() const = 0;
    virtual bool compose(const QXMailMessage& message) = 0;
};

// xdg-email when it is installed (it passes attachments on), else a mailto:
// address opened through the desktop (attachments cannot travel that way).
class DesktopMailHandOff : public MailHandOff {
public:
    bool canCompose() const override;
    bool compose(const QXMailMessage& message) override;
    // "mailto:a@b.c,d@e.f?subject=...&body=..." with every part percent-encoded.
    static QUrl mailtoUrl(const QXMailMessage& message);
    static QStringList xdgEmailArguments(const QXMailMessage& message);
};

// Collects a subject, a body, recipients and attachments and opens a new
// message in the user's mail program.
class QXMailComposeWindowController {
public:
    explicit QXMailComposeWindowController(std::shared_ptr<MailHandOff> handOff = nullptr);

    void setSubject(const QString& subject) { m_mailSubject = subject; }
    void setMessageBody(const QString& body) { m_mailMessageBody = body; }
    void setToRecipients(const QStringList& recipients) { m_mailToRecipients = recipients; }
    void addAttachmentFileURL(const QUrl& url) { m_attachFileURLs << url; }

    QString mailSubject() const { return m_mailSubject; }
    QString mailMessageBody() const { return m_mailMessageBody; }
    QStringList mailToRecipients() const { return m_mailToRecipients; }
    QList<QUrl> attachFileURLs() const { return m_attachFileURLs; }

    // Hands the message over: the subject if non-empty, the recipients if
    // any, the body (empty text when empty) and every attachment.
    void openComposeWindow();
    static bool canSendMail();
    static bool canSendMail(const MailHandOff& handOff) { return handOff.canCompose(); }

private:
    std::shared_ptr<MailHandOff> m_handOff;
    QString m_mailSubject;
    QString m_mailMessageBody;
    QStringList m_mailToRecipients;
    QList<QUrl> m_attachFileURLs;
};

}  // namespace skl::foundation
