/*
 * Provides an error value made of a domain, a code and a map of extra details, all behind one
 * shared pointer that is empty for "no error". A new error can carry an older one in its map,
 * which forms a chain. Reporting passes through one function that decides whether to write, then
 * through the factory and the map builder. The searches and text builders read the same map and
 * follow the errors nested in it.
 */
#include "foundation/error/error.h"

namespace skl::foundation {

// These strings are built during static initialisation, so initialisers of globals in other source
// files must not rely on them: C++ does not fix the order between files.
const QString QXError::kOperationFailedReason = QStringLiteral("Operation Failed");
const QString QXError::kParameterInvalidityReason = QStringLiteral("Parameter Invalidity");
const QString QXError::kNetworkFailedReason = QStringLiteral("Network Failed");
const QString QXError::kLineNumberKey = QStringLiteral("NSErrorCustom_Key_LineNumber");
const QString QXError::kObjectKey = QStringLiteral("NSErrorCustom_Key_Object");
// This key and the next are spelled like the user-info keys of Apple's NSError, so changing them
// would break lookups by those names.
const QString QXError::kLocalizedFailureReasonKey = QStringLiteral("NSLocalizedFailureReason");
const QString QXError::kLocalizedDescriptionKey = QStringLiteral("NSLocalizedDescription");
const QString QXError::kDataKey = QStringLiteral("data");
const QString QXError::kStorageDomainSQLite = QStringLiteral("QXStorageSQLiteErrorDomain");
const QString QXError::kStorageDomainStore = QStringLiteral("QXStorageStoreErrorDomain");

// The data is const from here on, so an error cannot change after it is made, and it can only
// contain errors that existed before it.
QXError::QXError(const QString& domain, qint64 code, const QVariantMap& userInfo)
    : d(std::make_shared<const Data>(Data{domain, code, userInfo})) {}

QString QXError::domain() const {
    return d ? d->domain : QString();
}
qint64 QXError::code() const {
    // A null error also reads as 0, so a code of 0 does not show that there is no error.
    return d ? d->code : 0;
}
QVariantMap QXError::userInfo() const {
    return d ? d->userInfo : QVariantMap();
}

QString QXError::localizedFailureReason() const {
    return d ? d->userInfo.value(kLocalizedFailureReasonKey).toString() : QString();
}

QVariant QXError::object() const {
    return d ? d->userInfo.value(kObjectKey) : QVariant();
}

QXError QXError::subError() const {
    const QVariant value = object();
    // canConvert alone would also accept a type with a registered conversion; the type id check
    // admits only a stored QXError. Anything else gives a null error.
    return value.canConvert<QXError>() && value.typeId() == qMetaTypeId<QXError>() ? value.value<QXError>() : QXError();
}

QVariantMap QXError::dictionaryWithLocalizedFailureReason_lineNumber_object(const QString& reason, quint64 line,
                                                                            const QVariant& object) {
    QVariantMap info;
    info.insert(kLineNumberKey, QString::number(line));
    // The reason key is present even when no reason was given, with an empty rather than a null
    // string.
    info.insert(kLocalizedFailureReasonKey, reason.isNull() ? QStringLiteral("") : reason);
    // Without an object the key is left out, and object() then returns an invalid value.
    if (object.isValid()) info.insert(kObjectKey, object);
    return info;
}

QXError QXError::errorWithDomain_code_lineNumber_localizedFailureReason_object(const QString& domain, qint64 code,
                                                                               quint64 line, const QString& reason,
                                                                               const QVariant& object) {
    return QXError(domain, code, dictionaryWithLocalizedFailureReason_lineNumber_object(reason, line, object));
}

// Returns true only when it has written the error. The new error is complete before it is
// assigned, so the object may hold the very error being replaced; that is how a caller chains
// errors with checkHasError off. With the check off and no such object, the older error is lost.
bool QXError::makeError_withDomain_code_lineNumber_object_checkHasError_throwWhenDebug_format(
    QXError* error, const QString& domain, qint64 code, quint64 line, const QVariant& object, bool checkHasError,
    bool /*throwWhenDebug*/, const QString& reason) {
    if (error == nullptr) return false;
    // Keeps the first error: after code 5 has been stored, a checked call with code 7 changes
    // nothing and returns false.
    if (checkHasError && !error->isNull()) return false;
    *error = errorWithDomain_code_lineNumber_localizedFailureReason_object(domain, code, line, reason, object);
    return true;
}

// Always checks for an existing error, so several reports in a row on one parameter keep the
// earliest. It drops the result, so use the longer function when the caller must know whether its
// error was stored.
void QXError::report(QXError* error, const QString& domain, qint64 code, quint64 line, const QString& reason,
                     const QVariant& object) {
    makeError_withDomain_code_lineNumber_object_checkHasError_throwWhenDebug_format(error, domain, code, line, object,
                                                                                    true, false, reason);
}

QString QXError::localizedDescription() const {
    if (!d) return {};
    const QString given = d->userInfo.value(kLocalizedDescriptionKey).toString();
    // A description stored in the map wins; otherwise domain "D" and code 13 end the generic
    // sentence with "(D error 13.)".
    if (!given.isEmpty()) return given;
    return QStringLiteral("The operation couldn’t be completed. (%1 error %2.)").arg(d->domain).arg(d->code);
}

QString QXError::description() const {
    if (!d) return {};
    QString text = QStringLiteral("Error Domain=%1 Code=%2 \"%3\"")
                       .arg(d->domain)
                       .arg(d->code)
                       .arg(localizedFailureReason().isEmpty() ? localizedDescription() : localizedFailureReason());
    if (!d->userInfo.isEmpty()) {
        QStringList entries;
        // QVariantMap iterates in key order, so the same details print in the same order each
        // time.
        for (auto it = d->userInfo.cbegin(); it != d->userInfo.cend(); ++it) {
            const QXError inner =
                it.value().typeId() == qMetaTypeId<QXError>() ? it.value().value<QXError>() : QXError();
            // Nested errors are written out in full by recursion. Other values use their string
            // conversion, so a type without one shows nothing after the "=".
            entries << QStringLiteral("%1=%2").arg(it.key(), inner ? inner.description() : it.value().toString());
        }
        text += QStringLiteral(" UserInfo={%1}").arg(entries.join(QStringLiteral(", ")));
    }
    return text;
}

// The reason goes first because the description falls back to a generic sentence and so would hide
// it.
QString QXError::alertMessage() const {
    if (!d) return {};
    const QString reason = localizedFailureReason();
    if (!reason.isEmpty()) return reason;
    const QString described = localizedDescription();
    if (!described.isEmpty()) return described;
    return description();
}

// Searches depth first: this error, then the nested errors in key order, under whichever key they
// are stored. It returns the matching error itself, not the outer one that holds it. If an outer
// error with code 1 carries a listed one with code 13, the result is the inner error with its own
// details. The recursion ends because an error cannot contain itself.
QXError QXError::findErrorWithConditionDict(const QMap<QString, QList<qint64>>& conditions) const {
    if (!d) return {};
    const auto codes = conditions.constFind(d->domain);
    // Domain and code must match together; a listed code under another domain does not count.
    if (codes != conditions.cend() && codes->contains(d->code)) return *this;
    for (auto it = d->userInfo.cbegin(); it != d->userInfo.cend(); ++it) {
        if (it.value().typeId() != qMetaTypeId<QXError>()) continue;
        const QXError found = it.value().value<QXError>().findErrorWithConditionDict(conditions);
        if (found) return found;
    }
    return {};
}

QXError QXError::findNetworkError() const {
    // Built on the first call and then reused. The lists differ by domain: -1200 matches only
    // under NSURLErrorDomain.
    static const QMap<QString, QList<qint64>> kNetwork = {
        {QStringLiteral("NSURLErrorDomain"), {-1001, -1004, -1005, -1009, -1200}},
        {QStringLiteral("kCFErrorDomainCFNetwork"), {-1001, -1004, -1005, -1009}},
        {QStringLiteral("com.google.HTTPStatus"), {-1001, -1004, -1005, -1009}},
    };
    return findErrorWithConditionDict(kNetwork);
}

QXError QXError::findStorageError() const {
    static const QMap<QString, QList<qint64>> kStorage = {
        {kStorageDomainSQLite, {13}},
        {kStorageDomainStore, {8001}},
    };
    return findErrorWithConditionDict(kStorage);
}

QString QXError::googleDescription() const {
    if (!d) return {};
    // Such an error prints its stored data as UTF-8 text and leaves out the rest of the map,
    // including nested errors.
    if (d->domain == QLatin1String("com.google.HTTPStatus") && d->userInfo.contains(kDataKey)) {
        return QStringLiteral("Error Domain=%1 Code=%2 UserInfo=\"%3\"")
            .arg(d->domain)
            .arg(d->code)
            .arg(QString::fromUtf8(d->userInfo.value(kDataKey).toByteArray()));
    }
    return description();
}

QString QXError::detailDescription() const {
    if (!d) return {};
    QString text =
        QStringLiteral("{Error Domain=%1 Code=%2 \"%3\"").arg(d->domain).arg(d->code).arg(localizedFailureReason());
    // No map was opened, so one brace closes the text; the return at the end needs two, for the
    // map and for the whole.
    if (d->userInfo.isEmpty()) return text + u'}';
    QStringList entries;
    for (auto it = d->userInfo.cbegin(); it != d->userInfo.cend(); ++it) {
        const QString& key = it.key();
        const QVariant& value = it.value();
        if (key == kDataKey) {
            const QString asText = QString::fromUtf8(value.toByteArray());
            entries << QStringLiteral("data=%1").arg(asText.isEmpty() ? value.toString() : asText);
        } else if (key == kLineNumberKey) {
            entries << QStringLiteral("Line=%1").arg(value.toString());
        } else if (key == kLocalizedFailureReasonKey) {
            entries << QStringLiteral("Reason=%1").arg(value.toString());
        } else {
            const QString shown = key == kObjectKey ? QStringLiteral("SubError") : key;
            // A nested error does not recurse into this function, so the short labels such as
            // "Line" appear only at the outer level and deeper errors show the full key names.
            const QString valueText = value.typeId() == qMetaTypeId<QXError>()
                                          ? value.value<QXError>().googleDescription()
                                          : value.toString();
            entries << QStringLiteral("%1=%2").arg(shown, valueText);
        }
    }
    return text + QStringLiteral(" UserInfo={") + entries.join(QStringLiteral(", ")) + QStringLiteral("}}");
}

}  // namespace skl::foundation
