/*
 * Keeps two structures in step under one mutex: a list of keys in order of use, newest at the
 * front, and a hash with their data.
 */
#include "language/dictionary/data_cache_controller.h"

namespace skl::dictionary {

QByteArray QXDataCacheController::objectForKey(const QString& key) {
    QMutexLocker lock(&m_lock);
    const qsizetype position = m_cacheAge.indexOf(key);
    if (position < 0) return QByteArray();
    if (position > 0) m_cacheAge.move(position, 0);
    return m_cacheDictionary.value(key);
}

void QXDataCacheController::setObject_forKey(const QByteArray& object, const QString& key) {
    QMutexLocker lock(&m_lock);
    if (m_cacheAge.isEmpty() || m_cacheAge.first() != key) {
        m_cacheAge.removeAll(key);
        m_cacheAge.prepend(key);
        // With a capacity of 2 and the order b, a, storing c gives c, b, a, and then a leaves both
        // structures.
        if (m_cacheAge.size() > m_capacity) m_cacheDictionary.remove(m_cacheAge.takeLast());
    }
    m_cacheDictionary.insert(key, object);
}

void QXDataCacheController::removeAllObjects() {
    QMutexLocker lock(&m_lock);
    m_cacheAge.clear();
    m_cacheDictionary.clear();
}

QStringList QXDataCacheController::cacheAge() const {
    QMutexLocker lock(&m_lock);
    return m_cacheAge;
}

}  // namespace skl::dictionary
