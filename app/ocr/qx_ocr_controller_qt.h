#pragma once

// The application's side of QXOCRController: the facade's class operations
// with Qt strings. Language names are looked up in the application's
// localisation table; the engine facade itself uses no Qt.

#include <QString>
#include <QStringList>
#include <optional>

#include "api/facade/qx_ocr_controller.h"

namespace skl::app {

class QXOCRControllerQt {
public:
    // The shared engine facade; its first use routes language-name look-ups
    // through the application's localisation table.
    static engine::QXOCRController& sharedInstance();

    static QStringList arrayOfAvailableOCRLanguages();
    // Null when the mask has no key.
    static QString stringFromModeMask(qint32 modeMask);
    static quint32 modeMaskFromString(const QString& name);
    static quint32 modeMaskFromLanguageID(const QString& key);
    // Null when the word has no dictionary form.
    static QString prototypeWordFromString_modeMask(const QString& word, quint32 modeMask);
    // Nothing when the engine fails; an empty list when it predicts nothing.
    static std::optional<QStringList> prefixStringWithString_modeMask_maxPredictionCount(const QString& prefix,
                                                                                         quint32 modeMask,
                                                                                         qint64 maxPredictionCount);
};

}  // namespace skl::app
