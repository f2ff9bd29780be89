#pragma once

#include "foundation/error/error.h"

#include <QString>

namespace skl::dictionary {

// How the dictionary components hand failures back: an error object with the
// reporting class's name as domain, a code (1 "Operation Failed",
// 2 "Parameter Invalidity", 3 "Network Failed"), the source line and the
// detail text as the object concerned, stored into the caller's slot.
//
// The slot is the caller's error out-argument: nullptr when the caller does
// not want one, a null error while nothing has been reported.
using ErrorSlot = skl::foundation::QXError*;

namespace dictionary_error {

constexpr qint64 kOperationFailed = skl::foundation::QXError::kOperationFailed;
constexpr qint64 kParameterInvalidity = skl::foundation::QXError::kParameterInvalidity;
constexpr qint64 kNetworkFailed = skl::foundation::QXError::kNetworkFailed;

QString reasonOfCode(qint64 code);

// The engines' rule: only into an empty slot. Returns whether it stored.
bool report(ErrorSlot slot, const QString& domain, qint64 code, unsigned long line, const QString& detail = QString());
// The controller's rule: replaces what the slot holds.
bool replace(ErrorSlot slot, const QString& domain, qint64 code, unsigned long line, const QString& detail = QString());
// Whether the caller's slot holds an error.
bool isSet(ErrorSlot slot);
void clear(ErrorSlot slot);

qint64 codeOf(const skl::foundation::QXError& error);
QString detailOf(const skl::foundation::QXError& error);
QString domainOf(const skl::foundation::QXError& error);

}  // namespace dictionary_error

}  // namespace skl::dictionary
