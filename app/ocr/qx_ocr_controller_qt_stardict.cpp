// QXOCRControllerQt's StarDict services, with error objects.

#include <QFileInfo>
#include <QStringDecoder>
#include <mutex>

#include "app/ocr/qx_ocr_controller_qt.h"

namespace skl::app {

using foundation::QXError;

namespace {

const QString kDomain = QStringLiteral("QXOCRController");

// The line number comes from __LINE__ at each call, so the number an error carries changes
// whenever code above that call is added or removed.
void Fail(QXError* error, int line, const QString& reason) {
    QXError::makeError_withDomain_code_lineNumber_object_checkHasError_throwWhenDebug_format(
        error, kDomain, QXError::kParameterInvalidity, static_cast<quint64>(line), QVariant(), false, false, reason);
}

// The checks of a path that must name a file: set, existing, not a folder.
bool CheckFilePath(const QString& path, const char* name, QXError* error) {
    const QString label = QString::fromLatin1(name);
    // The order matters for the message: an empty path is reported as unset, and only an existing
    // path is asked whether it is a folder. Each failure fills the error once and stops.
    if (path.isEmpty()) {
        Fail(error, __LINE__, QStringLiteral("%1:%2 is nil or length 0").arg(label, path));
        return false;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        // Both values go into one arg() call, which replaces the markers in a single pass. With
        // chained calls, a path that contains "%2" could be altered by the second replacement.
        Fail(error, __LINE__, QStringLiteral("%1:%2 does not exist.").arg(label, path));
        return false;
    }
    if (info.isDir()) {
        Fail(error, __LINE__, QStringLiteral("%1:%2 is directory.").arg(label, path));
        return false;
    }
    return true;
}

bool CheckPhrase(const QString& phrase, QXError* error) {
    if (phrase.isEmpty()) {
        Fail(error, __LINE__, QStringLiteral("sourcePhrase:%1 is nil or length 0").arg(phrase));
        return false;
    }
    return true;
}

// The text as UTF-8, or null when it is not UTF-8.
QString FromUtf8(const std::string& bytes) {
    // A decoding error gives a null string. Empty input is valid and is turned into a non-null
    // empty string, so isNull() on the result means bad bytes and nothing else.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError()) return {};
    if (text.isNull()) text = QString(QLatin1String(""));
    return text;
}

// Returns true when an allocation had failed and the error is now filled, which tells the caller
// to stop.
bool ReportAllocation(const engine::StarDictTexts& found, QXError* error) {
    if (!found.failedAllocation) return false;
    Fail(error, __LINE__, QStringLiteral("malloc(%1) failed").arg(*found.failedAllocation));
    return true;
}

}  // namespace

bool QXOCRControllerQt::convertStarDictIdxFile_toSortedIdxFile_error(const QString& sourceIdx, const QString& targetIdx,
                                                                     QXError* error) {
    engine::QXOCRController& facade = sharedInstance();
    std::lock_guard<std::recursive_mutex> guard(facade.lock());
    if (!CheckFilePath(sourceIdx, "sourceIdxFilePath", error)) return false;
    if (targetIdx.isEmpty()) {
        Fail(error, __LINE__, QStringLiteral("targetIdxFilePath:%1 is nil or length 0").arg(targetIdx));
        return false;
    }
    // Unlike the messages, the engine gets the names in the encoding Qt uses for local files.
    const int r = facade.convertStarDictIdxFile_toSortedIdxFile(QFile::encodeName(sourceIdx).toStdString(),
                                                                QFile::encodeName(targetIdx).toStdString());
    if (r != 0) {
        Fail(error, __LINE__, QStringLiteral("error while converting idx file, errorCode:%1").arg(r));
        return false;
    }
    return true;
}

bool QXOCRControllerQt::openStarDictFileMappingWithIdxFile_dictFile_error(const QString& idx, const QString& dict,
                                                                          QXError* error) {
    engine::QXOCRController& facade = sharedInstance();
    std::lock_guard<std::recursive_mutex> guard(facade.lock());
    // The checks run from left to right and stop at the first failure, so with two bad paths the
    // error names the idx file.
    if (!CheckFilePath(idx, "idxFilePath", error) || !CheckFilePath(dict, "dictFilePath", error)) return false;
    // The engine's own refusal is returned as plain false without filling the error, so callers
    // must go by the return value.
    return facade.openStarDictFileMappingWithIdxFile_dictFile(QFile::encodeName(idx).toStdString(),
                                                              QFile::encodeName(dict).toStdString());
}

void QXOCRControllerQt::closeStarDictFileMapping() {
    sharedInstance().closeStarDictFileMapping();
}

QString QXOCRControllerQt::dictionaryResultFromStarDictWithSourcePhrase_error(const QString& phrase, QXError* error) {
    engine::QXOCRController& facade = sharedInstance();
    std::lock_guard<std::recursive_mutex> guard(facade.lock());
    if (!CheckPhrase(phrase, error)) return {};
    // utf16() gives a zero-terminated view of the phrase's own characters, valid as long as phrase
    // is unchanged.
    const engine::StarDictTexts found = facade.dictionaryResultFromStarDictWithSourcePhrase(phrase.utf16());
    // Zero is success in this call. The message shows the status as a signed 16-bit number, so
    // 65535 would read as -1.
    if (found.status != 0) {
        Fail(error, __LINE__,
             QStringLiteral("error while searching StarDict, errorCode:%1").arg(static_cast<int16_t>(found.status)));
        return {};
    }
    // A search that succeeds without any text returns a null string and leaves the error alone, so
    // a null result by itself does not mean failure.
    if (ReportAllocation(found, error) || found.texts.empty()) return {};
    return FromUtf8(found.texts.front());
}

std::optional<QStringList> QXOCRControllerQt::dictionaryResultArrayFromStarDictWithSourcePhrase_error(
    const QString& phrase, QXError* error) {
    engine::QXOCRController& facade = sharedInstance();
    std::lock_guard<std::recursive_mutex> guard(facade.lock());
    if (!CheckPhrase(phrase, error)) return std::nullopt;
    const engine::StarDictTexts found = facade.dictionaryResultArrayFromStarDictWithSourcePhrase(phrase.utf16());
    // Here success is a status of at least 1, the reverse of the single-text call above, where 0
    // is success.
    if (found.status < 1) {
        Fail(error, __LINE__, QStringLiteral("error while searching StarDict"));
        return std::nullopt;
    }
    if (ReportAllocation(found, error)) return std::nullopt;
    QStringList texts;
    for (const std::string& bytes : found.texts) {
        const QString text = FromUtf8(bytes);
        // Texts that are not valid UTF-8 are left out, so the list can be shorter than what was
        // found; empty texts are kept.
        if (!text.isNull()) texts << text;
    }
    return texts;
}

}  // namespace skl::app
