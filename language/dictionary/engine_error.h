#pragma once

#include <QString>

#include <optional>

// How the dictionary components hand failures back: an error object with the
// reporting class's name as domain, a code (1 "Operation Failed",
// 2 "Parameter Invalidity", 3 "Network Failed"), the source line and a detail
// text, stored into the caller's slot.
struct DictionaryError {
    QString domain;
    qint64 code = 0;
    QString reason;
    unsigned long lineNumber = 0;
    QString detail;
};

// The caller's error out-argument: nullptr when the caller does not want one;
// an empty optional when nothing has been reported yet.
using ErrorSlot = std::optional<DictionaryError>*;

namespace dictionary_error {

constexpr qint64 kOperationFailed = 1;
constexpr qint64 kParameterInvalidity = 2;
constexpr qint64 kNetworkFailed = 3;

QString reasonOfCode(qint64 code);

// The engines' rule: only into an empty slot. Returns whether it stored.
bool report(ErrorSlot slot, const QString& domain, qint64 code, unsigned long line, const QString& detail = QString());
// The controller's rule: replaces what the slot holds.
bool replace(ErrorSlot slot, const QString& domain, qint64 code, unsigned long line, const QString& detail = QString());

// Readers that do not depend on how the error is held.
qint64 codeOf(const DictionaryError& error);
QString detailOf(const DictionaryError& error);
QString domainOf(const DictionaryError& error);

}  // namespace dictionary_error
