/*
 * Passes language, mode mask and word prediction requests from Qt code to the engine facade,
 * converting strings on the way in and out. Requests that need the shared facade go through
 * sharedInstance, which installs the localizer first; the others call the facade's static
 * functions directly.
 */
#include "app/ocr/qx_ocr_controller_qt.h"

#include <mutex>

#include "foundation/helpers/localized.h"

namespace skl::app {

using namespace skl::foundation;

namespace {

std::u16string ToUtf16(const QString& s) {
    // The length comes from size() and not from a terminator, so embedded zero characters survive,
    // and a surrogate pair counts as two units.
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size()));
}

QString FromUtf16(const std::u16string& s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

void InstallLocalizer() {
    static std::once_flag once;
    // Threads arriving together wait until the first has finished, so none goes on without the
    // localizer.
    std::call_once(once, [] {
        engine::QXOCRController::setLocalizer(
            [](const std::string& key) { return QXLocalization::localized(QString::fromUtf8(key)).toStdString(); });
    });
}

}  // namespace

engine::QXOCRController& QXOCRControllerQt::sharedInstance() {
    InstallLocalizer();
    return engine::QXOCRController::sharedInstance();
}

QStringList QXOCRControllerQt::arrayOfAvailableOCRLanguages() {
    // The language table needs no engine: the shared facade (and with it the
    // engine's data path) is left to the start-up wiring.
    InstallLocalizer();
    QStringList keys;
    for (const auto& key : engine::QXOCRController::arrayOfAvailableOCRLanguages()) keys << QString::fromStdString(key);
    return keys;
}

QString QXOCRControllerQt::stringFromModeMask(qint32 modeMask) {
    const char* key = engine::QXOCRController::stringFromModeMask(modeMask);
    return key != nullptr ? QString::fromLatin1(key) : QString();
}

quint32 QXOCRControllerQt::modeMaskFromString(const QString& name) {
    // Only the localizer is needed here, so the shared facade is not requested.
    InstallLocalizer();
    return engine::QXOCRController::modeMaskFromString(name.toStdString());
}

quint32 QXOCRControllerQt::modeMaskFromLanguageID(const QString& key) {
    // Called for its effect alone: the localizer and the shared facade are in place before the
    // static look-up runs.
    sharedInstance();
    return engine::QXOCRController::modeMaskFromLanguageID(key.toStdString());
}

QString QXOCRControllerQt::prototypeWordFromString_modeMask(const QString& word, quint32 modeMask) {
    const auto form = sharedInstance().prototypeWordFromString(ToUtf16(word), modeMask);
    return form ? FromUtf16(*form) : QString();
}

std::optional<QStringList> QXOCRControllerQt::prefixStringWithString_modeMask_maxPredictionCount(
    const QString& prefix, quint32 modeMask, qint64 maxPredictionCount) {
    // The limit is handed on unchanged and not applied again below; all returned strings are
    // copied in their order.
    const auto list = sharedInstance().prefixStringWithString(ToUtf16(prefix), modeMask, maxPredictionCount);
    if (!list) return std::nullopt;
    QStringList out;
    for (const auto& s : *list) out << FromUtf16(s);
    return out;
}

}  // namespace skl::app
