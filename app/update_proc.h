#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace skl::app {

// The update component's listener.
class QXUpdateProcDelegate {
public:
    virtual ~QXUpdateProcDelegate() = default;
    virtual void UpdateFileReady(class QXUpdateProc* sender) = 0;
    virtual void windowClosedCancelAction() = 0;
    virtual void windowClosedUpdateAction() = 0;
};

// A small stand-in for the update component: when the setting
// "UpdateFeedAddress" names a feed (a JSON object {"version": number,
// "url": text}), it reads it once and offers a newer version; without a feed
// address updates are off and it does nothing.
class QXUpdateProc : public QObject {
    Q_OBJECT
public:
    static QXUpdateProc* getSharedQXUpdateProc();

    void setProductID_withProductVersion_withProductSaveDirectory(const QString& productID, const QString& version,
                                                                  const QString& directory);
    void updateWithDelegate(QXUpdateProcDelegate* delegate);
    void showDefaultUpdateWindowWithProductName(const QString& productName);

    // The feed's verdict: the newer version's download address, or empty.
    static QUrl newerVersionFromFeed(const QByteArray& feed, qint64 currentVersion);
    // "1.2.3" -> "123".
    static QString productVersionFromShortVersion(const QString& shortVersion);
    QString productID() const { return m_productID; }
    QString productVersion() const { return m_version; }
    QString saveDirectory() const { return m_directory; }
    QUrl offeredUrl() const { return m_offeredUrl; }

private:
    QString m_productID, m_version, m_directory;
    QXUpdateProcDelegate* m_delegate = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    QUrl m_offeredUrl;
};

}  // namespace skl::app
