#include "engine_error.h"

namespace dictionary_error {

QString reasonOfCode(qint64 code) {
    switch (code) {
        case kOperationFailed: return QStringLiteral("Operation Failed");
        case kParameterInvalidity: return QStringLiteral("Parameter Invalidity");
        case kNetworkFailed: return QStringLiteral("Network Failed");
        default: return QString();
    }
}

bool report(ErrorSlot slot, const QString& domain, qint64 code, unsigned long line, const QString& detail) {
    if (!slot || slot->has_value()) return false;
    return replace(slot, domain, code, line, detail);
}

bool replace(ErrorSlot slot, const QString& domain, qint64 code, unsigned long line, const QString& detail) {
    if (!slot) return false;
    *slot = DictionaryError{domain, code, reasonOfCode(code), line, detail};
    return true;
}

qint64 codeOf(const DictionaryError& error) {
    return error.code;
}
QString detailOf(const DictionaryError& error) {
    return error.detail;
}
QString domainOf(const DictionaryError& error) {
    return error.domain;
}

}  // namespace dictionary_error
