#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>

namespace skl::foundation {

// An error object of our components: a domain (the name of the reporting
// class), an integer code and a user-information dictionary holding the
// failure reason, the source line of the report and, optionally, the object
// concerned (often the error that caused this one).
//
// QXError is a cheap shared value; a default-constructed one is "no error".
class QXError {
public:
    // Shared codes and their reasons.
    static constexpr qint64 kOperationFailed = 1;
    static constexpr qint64 kParameterInvalidity = 2;
    static constexpr qint64 kNetworkFailed = 3;
    static const QString kOperationFailedReason;      // "Operation Failed"
    static const QString kParameterInvalidityReason;  // "Parameter Invalidity"
    static const QString kNetworkFailedReason;        // "Network Failed"

    // User-information keys.
    static const QString kLineNumberKey;              // "NSErrorCustom_Key_LineNumber"
    static const QString kObjectKey;                  // "NSErrorCustom_Key_Object"
    static const QString kLocalizedFailureReasonKey;  // "NSLocalizedFailureReason"
    static const QString kLocalizedDescriptionKey;    // "NSLocalizedDescription"
    static const QString kDataKey;                    // "data"

    QXError() = default;
    QXError(const QString& domain, qint64 code, const QVariantMap& userInfo = {});

    bool isNull() const { return !d; }
    explicit operator bool() const { return d != nullptr; }
    QString domain() const;
    qint64 code() const;
    QVariantMap userInfo() const;
    QString localizedFailureReason() const;
    // The object concerned, when one was given.
    QVariant object() const;
    // The object as an error (null when the object is not an error).
    QXError subError() const;

    // The user information of an error made here: the line number as
    // decimal text, the reason (empty when null) and the object if valid.
    static QVariantMap dictionaryWithLocalizedFailureReason_lineNumber_object(const QString& reason, quint64 line,
                                                                              const QVariant& object);
    static QXError errorWithDomain_code_lineNumber_localizedFailureReason_object(const QString& domain, qint64 code,
                                                                                 quint64 line, const QString& reason,
                                                                                 const QVariant& object);
    // Stores a new error in *error and returns true, unless error is null or
    // (with checkHasError) already holds an error: then returns false and
    // leaves it alone. throwWhenDebug has no effect.
    static bool makeError_withDomain_code_lineNumber_object_checkHasError_throwWhenDebug_format(
        QXError* error, const QString& domain, qint64 code, quint64 line, const QVariant& object, bool checkHasError,
        bool throwWhenDebug, const QString& reason);
    // The out-parameter rule of our components: fill *error only when the
    // caller passed one that is still empty.
    static void report(QXError* error, const QString& domain, qint64 code, quint64 line, const QString& reason,
                       const QVariant& object = {});

    // The text for a user: reason, else description, else the full description.
    QString alertMessage() const;
    // The platform-style description: "The operation couldn’t be completed. (domain error code.)"
    // unless the user information carries one.
    QString localizedDescription() const;
    // "Error Domain=<domain> Code=<code> \"<description>\" UserInfo={...}".
    QString description() const;
    // Depth-first search through this error and the errors in its user information.
    QXError findErrorWithConditionDict(const QMap<QString, QList<qint64>>& conditions) const;
    QXError findNetworkError() const;
    QXError findStorageError() const;
    QString googleDescription() const;
    QString detailDescription() const;

    // Domains of the storage-failure table.
    static const QString kStorageDomainSQLite;  // code 13: database or disk is full
    static const QString kStorageDomainStore;   // code 8001: the store's own "out of space"

    friend bool operator==(const QXError& a, const QXError& b) { return a.d == b.d; }

private:
    struct Data {
        QString domain;
        qint64 code = 0;
        QVariantMap userInfo;
    };
    std::shared_ptr<const Data> d;
};

}  // namespace skl::foundation

Q_DECLARE_METATYPE(skl::foundation::QXError)
