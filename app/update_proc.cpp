/*
 * Asks a configured feed for a newer product version and offers its download address to the user.
 * The product version must be set before the reply arrives, as it is compared then.
 * updateWithDelegate fetches the feed and calls the delegate if there is an offer;
 * showDefaultUpdateWindowWithProductName then asks the user and opens the stored address in the
 * browser.
 */
#include "app/update_proc.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QNetworkReply>

#include "app/app_localized.h"
#include "app/update_feed.h"
#include "foundation/settings/settings_controller.h"

namespace skl::app {

using namespace skl::foundation;

QXUpdateProc* QXUpdateProc::getSharedQXUpdateProc() {
    // Created on first use and not deleted, so it lasts until the process ends.
    static QXUpdateProc* shared = new QXUpdateProc;
    return shared;
}

void QXUpdateProc::setProductID_withProductVersion_withProductSaveDirectory(const QString& productID,
                                                                            const QString& version,
                                                                            const QString& directory) {
    m_productID = productID;
    m_version = version;
    m_directory = directory;
}

// Drops the dots so that the version can be read as a whole number: "4.2.1" becomes "421".
QString QXUpdateProc::productVersionFromShortVersion(const QString& shortVersion) {
    QString version = shortVersion;
    return version.remove(QLatin1Char('.'));
}

QUrl QXUpdateProc::newerVersionFromFeed(const QByteArray& feed, qint64 currentVersion) {
    return NewerVersionFromFeed(feed, currentVersion);
}

void QXUpdateProc::updateWithDelegate(QXUpdateProcDelegate* delegate) {
    m_delegate = delegate;
    const QString feed = QXSettingsController::sharedInstance().stringValueWithKey(QStringLiteral("UpdateFeedAddress"));
    // With no feed address set there is no check, and the delegate hears nothing.
    if (feed.isEmpty()) return;
    // Runs on the thread that owns this object.
    QMetaObject::invokeMethod(this, [this, feed] {
        // Created here, in the object's own thread, because a network manager must be used from
        // the thread it lives in.
        if (!m_network) m_network = new QNetworkAccessManager(this);
        QNetworkReply* reply = m_network->get(QNetworkRequest(QUrl(feed)));
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            // A failed request ends silently and leaves an earlier offer as it was.
            if (reply->error() != QNetworkReply::NoError) return;
            m_offeredUrl = newerVersionFromFeed(reply->readAll(), m_version.toLongLong());
            if (m_offeredUrl.isValid() && m_delegate) m_delegate->UpdateFileReady(this);
        });
    });
}

void QXUpdateProc::showDefaultUpdateWindowWithProductName(const QString& productName) {
    auto* box = new QMessageBox(QMessageBox::Information, productName,
                                AppLocalized(QStringLiteral("MLS_ASKUSERTOUPDATEFORPC_MSG")));
    // The box is opened without blocking and outlives this call, so it deletes itself on closing.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* update = box->addButton(AppLocalized(QStringLiteral("MLS_OK_Button_TEXT")), QMessageBox::AcceptRole);
    box->addButton(AppLocalized(QStringLiteral("MLS_LATER_Button_TEXT")), QMessageBox::RejectRole);
    connect(box, &QMessageBox::finished, this, [this, box, update] {
        if (!m_delegate) return;
        if (box->clickedButton() == reinterpret_cast<QAbstractButton*>(update)) {
            QDesktopServices::openUrl(m_offeredUrl);
            m_delegate->windowClosedUpdateAction();
        } else {
            m_delegate->windowClosedCancelAction();
        }
    });
    box->open();
}

}  // namespace skl::app
