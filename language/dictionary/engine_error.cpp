/*
 * Builds error objects and stores them in the caller's slot under two rules. report() keeps the
 * first error and passes an empty slot on to replace(), which overwrites whatever is there and
 * does the building for both. The small readers at the end take an error apart again.
 */
#include "language/dictionary/engine_error.h"

namespace skl::dictionary {

using namespace skl::foundation;

namespace dictionary_error {

QString reasonOfCode(qint64 code) {
    switch (code) {
        case kOperationFailed: return QXError::kOperationFailedReason;
        case kParameterInvalidity: return QXError::kParameterInvalidityReason;
        case kNetworkFailed: return QXError::kNetworkFailedReason;
        default: return QString();
    }
}

bool report(ErrorSlot slot, const QString& domain, qint64 code, unsigned long line, const QString& detail) {
    if (!slot || !slot->isNull()) return false;
    return replace(slot, domain, code, line, detail);
}

bool replace(ErrorSlot slot, const QString& domain, qint64 code, unsigned long line, const QString& detail) {
    if (!slot) return false;
    // A code outside the three known ones has no reason text, so the detail serves as both reason
    // and object: code 7 with "x" gives "x" twice.
    const QString reason = reasonOfCode(code);
    *slot = QXError::errorWithDomain_code_lineNumber_localizedFailureReason_object(
        domain, code, line, reason.isNull() ? detail : reason, detail.isNull() ? QVariant() : QVariant(detail));
    return true;
}

bool isSet(ErrorSlot slot) {
    return slot && !slot->isNull();
}

void clear(ErrorSlot slot) {
    if (slot) *slot = QXError();
}

qint64 codeOf(const QXError& error) {
    return error.code();
}
QString detailOf(const QXError& error) {
    return error.object().toString();
}
QString domainOf(const QXError& error) {
    return error.domain();
}

}  // namespace dictionary_error

}  // namespace skl::dictionary
