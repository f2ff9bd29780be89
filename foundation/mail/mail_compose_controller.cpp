/*
 * Gathers the parts of a message and hands them to the user's mail program through a replaceable
 * hand-off object. The desktop hand-off prefers the xdg-email tool and otherwise opens a mailto:
 * address. The tool is looked up at each call, so the choice follows what is installed at that
 * moment.
 */
#include "foundation/mail/mail_compose_controller.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QUrlQuery>

namespace skl::foundation {

namespace {

QString xdgEmail() {
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

QString encoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

}  // namespace

QUrl DesktopMailHandOff::mailtoUrl(const QXMailMessage& message) {
    QStringList to;
    // Each address is encoded by itself, so a comma inside one becomes %2C and only the joining
    // commas separate recipients.
    for (const QString& address : message.recipients) to << encoded(address);
    QStringList query;
    if (!message.subject.isEmpty()) query << QStringLiteral("subject=") + encoded(message.subject);
    query << QStringLiteral("body=") + encoded(message.body);
    return QUrl(QStringLiteral("mailto:") + to.join(u',') + u'?' + query.join(u'&'), QUrl::StrictMode);
}

QStringList DesktopMailHandOff::xdgEmailArguments(const QXMailMessage& message) {
    QStringList args = {QStringLiteral("--utf8")};
    if (!message.subject.isEmpty()) args << QStringLiteral("--subject") << message.subject;
    args << QStringLiteral("--body") << message.body;
    for (const QUrl& attachment : message.attachments) {
        // A local file goes in as a plain path, any other address as its full text.
        args << QStringLiteral("--attach")
             << (attachment.isLocalFile() ? attachment.toLocalFile() : attachment.toString());
    }
    // Addresses last, after "--", so none can be read as an option.
    args << QStringLiteral("--");
    for (const QString& address : message.recipients) args << address;
    return args;
}

bool DesktopMailHandOff::canCompose() const {
    // Opening an address through the desktop needs a GUI application object; without one, only the
    // tool will do.
    return !xdgEmail().isEmpty() || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool DesktopMailHandOff::compose(const QXMailMessage& message) {
    const QString tool = xdgEmail();
    // True says that the tool was started, not that a message was written or sent. Arguments go as
    // a list with no shell between, so spaces and quotes need no escaping.
    if (!tool.isEmpty()) return QProcess::startDetached(tool, xdgEmailArguments(message));
    return QDesktopServices::openUrl(mailtoUrl(message));
}

QXMailComposeWindowController::QXMailComposeWindowController(std::shared_ptr<MailHandOff> handOff)
    : m_handOff(handOff ? std::move(handOff) : std::make_shared<DesktopMailHandOff>()) {}

void QXMailComposeWindowController::openComposeWindow() {
    if (!m_handOff || !m_handOff->canCompose()) return;
    QXMailMessage message;
    if (!m_mailSubject.isEmpty()) message.subject = m_mailSubject;
    if (!m_mailToRecipients.isEmpty()) message.recipients = m_mailToRecipients;
    // Turns a null body into an empty, non-null one.
    message.body = m_mailMessageBody.isEmpty() ? QStringLiteral("") : m_mailMessageBody;
    message.attachments = m_attachFileURLs;
    m_handOff->compose(message);
}

bool QXMailComposeWindowController::canSendMail() {
    return DesktopMailHandOff().canCompose();
}

}  // namespace skl::foundation
