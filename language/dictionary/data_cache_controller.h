#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace skl::dictionary {

// A least-recently-used cache of data under text keys: reading or storing a
// key makes it the most recent; storing past the capacity drops the least
// recent one.
class QXDataCacheController {
public:
    explicit QXDataCacheController(qint64 capacity) : m_capacity(capacity) {
        m_cacheAge.reserve(capacity);
        m_cacheDictionary.reserve(capacity);
    }

    // Null when the key is not cached.
    QByteArray objectForKey(const QString& key);
    void setObject_forKey(const QByteArray& object, const QString& key);
    void removeAllObjects();

    qint64 cacheCapacity() const { return m_capacity; }
    // Most recently used first.
    QStringList cacheAge() const;

private:
    mutable QMutex m_lock;
    qint64 m_capacity;
    QStringList m_cacheAge;
    QHash<QString, QByteArray> m_cacheDictionary;
};

}  // namespace skl::dictionary
