/*
 * Turns a sound file into text by cutting it into pieces of kPieceSeconds and having a speech
 * service recognize them one after another. voiceRecognitionWithFilePath_languageCode measures the
 * file and calls runPiece for each index; runPiece queues an operation, waits for it and retries
 * on failure. The operation reports back when its piece is cut, and the delegate, if set, hears
 * progress and one final outcome. The file path, length text, result texts and service
 * configuration are guarded by m_lock, while counters and cancel flags are used outside it. A run
 * blocks its caller, so cancelling comes from another thread or a delegate call.
 */
#include "app/voice/voice_recognition_controller.h"

#include "app/ocr/qx_ocr_controller_qt.h"
#include "app/settings/preference_controller.h"
#include "app/voice/ffmpeg_tool.h"
#include "app/voice/speech_service.h"
#include "foundation/log/log_controller.h"
#include "foundation/paths/path_controller.h"

#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>

#include <cmath>
#include <mutex>

#include <sys/stat.h>

namespace skl::app {

using namespace skl::foundation;

namespace {

void logInfo(const QString& message) {
    QXLogController::sharedLogWithMask_format(1, message);
}

void logError(const char* operation, const QString& message) {
    QXLogController::sharedLogWithMask_format(QXLogController::kErrorMask,
                                              QXLogController::errorLine(operation, message));
}

}  // namespace

// Only notes the path; the file is read at the first serviceConfig call, because the stamp is
// still empty.
VoiceRecognitionController::VoiceRecognitionController() : m_configPath(SpeechServiceConfig::defaultFilePath()) {
    initializeCurrentRecognizeProgress();
}

// Leaves the path empty, which makes serviceConfig hand out this fixed configuration without
// looking at the disk.
VoiceRecognitionController::VoiceRecognitionController(const SpeechServiceConfig& config) : m_config(config) {
    initializeCurrentRecognizeProgress();
}

VoiceRecognitionController::~VoiceRecognitionController() {
    // Operations were given a pointer to this controller, so outstanding ones are cancelled before
    // it goes.
    m_voiceRecognitionRequestQueue.cancelAllOperations();
}

// call_once lets several threads ask first at the same time and still creates one instance. It is
// never deleted, so its destructor does not run at exit.
VoiceRecognitionController& VoiceRecognitionController::sharedInstance() {
    static std::once_flag once;
    static VoiceRecognitionController* shared = nullptr;
    std::call_once(once, [] { shared = new VoiceRecognitionController(); });
    return *shared;
}

void VoiceRecognitionController::sharedVoiceRecognitionWithFilePath_languageCode(const QString& path,
                                                                                 SKLProtocolLanguage language) {
    sharedInstance().voiceRecognitionWithFilePath_languageCode(path, language);
}

void VoiceRecognitionController::cancelRecognize() {
    sharedInstance().cancelAllRecognizeSession();
}

void VoiceRecognitionController::setSharedDelegate(VocieRecognitionControllerDelegate* delegate) {
    sharedInstance().setDelegate(delegate);
}

QString VoiceRecognitionController::currentRecognizedFilePath() {
    return sharedInstance().currentRecognizingFilePath();
}

// Besides returning the seconds, this overwrites the shared instance's length text. The file is
// measured before the lock is taken, so other threads are not held up meanwhile.
double VoiceRecognitionController::getVoiceFileLengthFromFile(const QString& path) {
    QString length;
    const double seconds = FFMpegTool::durationOfFile(path, &length);
    VoiceRecognitionController& shared = sharedInstance();
    QMutexLocker locker(&shared.m_lock);
    shared.m_currentRecognizingFileLengthString = length;
    return seconds;
}

QStringList VoiceRecognitionController::googleEngineSupportLanguages() {
    // The recognition engine's languages without the orientation variants.
    static const QStringList kOrientations = {
        QStringLiteral("MLS_ChineseTraditional(Landscape)"), QStringLiteral("MLS_ChineseTraditional(Portrait)"),
        QStringLiteral("MLS_ChineseSimplified(Landscape)"),  QStringLiteral("MLS_ChineseSimplified(Portrait)"),
        QStringLiteral("MLS_Japanese(Landscape)"),           QStringLiteral("MLS_Japanese(Portrait)")};
    QStringList languages;
    // Matches exact names and keeps the order of the source list, so a further orientation variant
    // would appear until it is added above.
    for (const QString& language : QXOCRControllerQt::arrayOfAvailableOCRLanguages()) {
        if (!kOrientations.contains(language)) languages << language;
    }
    return languages;
}

// The preference page shows these names in this order.
QStringList VoiceRecognitionController::baiduEngineSupportLanguages() {
    return {QStringLiteral("MLS_ChineseSimplified"), QStringLiteral("MLS_ChineseHongKong"),
            QStringLiteral("MLS_ChineseTraditional"), QStringLiteral("MLS_English")};
}

// Blocks the caller in a local event loop for up to five HEAD requests, stopping at the first
// answer. Other events of the thread are still handled while it waits.
bool VoiceRecognitionController::checkBaiduEngineReachability(const QString& origin) {
    QNetworkAccessManager network;
    for (int attempt = 0; attempt < 5; ++attempt) {
        QNetworkRequest request{QUrl(origin)};
        // When no data moves for 10 seconds Qt aborts the request, which also emits finished and
        // so ends the loop below.
        request.setTransferTimeout(10000);
        QNetworkReply* reply = network.head(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that has already finished will not signal again, and exec() would then never
        // return.
        if (!reply->isFinished()) loop.exec();
        // Any HTTP status counts as an answer, so a 404 still shows that the host can be reached.
        const bool answered = reply->error() == QNetworkReply::NoError ||
                              reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        delete reply;
        if (answered) return true;
    }
    return false;
}

qint64 VoiceRecognitionController::pieceCountForDuration(double seconds) {
    // Written as a negated test so that NaN gives 0 too, like zero and negative lengths.
    if (!(seconds > 0)) return 0;
    // Rounds up so that the short rest at the end gets its own piece: a length of 2.5 pieces gives
    // 3, one of exactly 2 gives 2.
    return static_cast<qint64>(std::ceil(seconds / static_cast<double>(kPieceSeconds)));
}

void VoiceRecognitionController::setServiceConfig(const SpeechServiceConfig& config) {
    QMutexLocker locker(&m_lock);
    m_config = config;
    // Without a path serviceConfig stops checking a file, so the configuration given here stays in
    // force.
    m_configPath.clear();
    m_configStamp.clear();
}

void VoiceRecognitionController::setServiceConfigFile(const QString& path) {
    QMutexLocker locker(&m_lock);
    m_configPath = path;
    // An empty stamp matches no file state, so the next serviceConfig call loads the new file even
    // if it looks like the old one.
    m_configStamp.clear();
}

// Returns a copy made under the lock, so a caller keeps one consistent configuration while another
// thread replaces it.
SpeechServiceConfig VoiceRecognitionController::serviceConfig() const {
    QMutexLocker locker(&m_lock);
    if (m_configPath.isEmpty()) return m_config;
    // Time to the nanosecond, size and presence: an edit within the same
    // second that changes the length is seen too.
    QString stamp = QStringLiteral("absent");
    struct stat info {};
    // The inode number is in the stamp as well, which helps to notice a file replaced by renaming
    // another over it. A missing file keeps the stamp "absent", so it is loaded once and then
    // again when it appears.
    if (::stat(QFile::encodeName(m_configPath).constData(), &info) == 0)
        stamp = QStringLiteral("%1.%2/%3/%4")
                    .arg(info.st_mtim.tv_sec)
                    .arg(info.st_mtim.tv_nsec)
                    .arg(info.st_size)
                    .arg(info.st_ino);
    if (stamp != m_configStamp) {
        // The stamp was taken before this load. If the file changes in between, the stored stamp
        // is the older one and the next call loads again.
        m_config = SpeechServiceConfig::load(m_configPath);
        m_configStamp = stamp;
    }
    return m_config;
}

// Leaves m_userCanceled alone: cancelAllRecognizeSession sets that flag and then calls this, and
// clearing it here would lose the cancel. A new run clears it itself.
void VoiceRecognitionController::initializeCurrentRecognizeProgress() {
    m_totalSplitFileCount = 0;
    m_currentSplitFinishedFileCount = 0;
    m_currentRecognizedFinishedFileCount = 0;
    m_isInSingleFileRecognizeTimeoutFlow = false;
    QMutexLocker locker(&m_lock);
    m_currentRecognizingFilePath.clear();
    m_currentRecognizeResultArray.clear();
}

QString VoiceRecognitionController::currentRecognizingFilePath() const {
    QMutexLocker locker(&m_lock);
    return m_currentRecognizingFilePath;
}

QString VoiceRecognitionController::currentRecognizingFileLengthString() const {
    QMutexLocker locker(&m_lock);
    return m_currentRecognizingFileLengthString;
}

double VoiceRecognitionController::generateCurrentProgressValue() {
    const qint64 split = m_currentSplitFinishedFileCount;
    const qint64 recognized = m_currentRecognizedFinishedFileCount;
    const qint64 total = m_totalSplitFileCount;
    if (recognized > split)
        logError("generateCurrentProgressValue",
                 QStringLiteral("Recognized File Count Bigger Then Split Finish File Count"));
    // The total is 0 before the pieces are counted and after a reset, and must not be divided by.
    if (total <= 0) return 0;
    // Each piece counts twice, once when cut and once when recognized. With 4 pieces, 3 cut and 2
    // recognized, this is 5 / 8, or 62.5.
    const double value = static_cast<double>(split + recognized) / static_cast<double>(2 * total) * 100.0;
    logInfo(QStringLiteral("generateCurrentProgressValue CurrentProgressValue: %1").arg(value));
    return value;
}

QString VoiceRecognitionController::generateAllRecognizeResult() const {
    QMutexLocker locker(&m_lock);
    QString joined;
    // Pieces run strictly in turn, so the texts are already in the order of the recording. Each is
    // followed by a blank line, the last one too.
    for (const QString& text : m_currentRecognizeResultArray) joined += text + QStringLiteral("\n\n");
    return joined;
}

void VoiceRecognitionController::cancelAllRecognizeSession() {
    // Set before the operations are cancelled, because between two attempts there may be no
    // operation to cancel; runPiece then sees the flag before starting the next one.
    m_userCanceled = true;
    m_voiceRecognitionRequestQueue.cancelAllOperations();
    initializeCurrentRecognizeProgress();
}

void VoiceRecognitionController::cancelSingleFileRecognizeFlow() {
    logInfo(QStringLiteral("cancelSingleFileRecognizeFlow Network Timeout. Cancel Recognize Operation"));
    // Must be set before the cancel. A timed-out operation looks the same as one cancelled by the
    // user, and runPiece tells them apart by this flag.
    m_isInSingleFileRecognizeTimeoutFlow = true;
    m_voiceRecognitionRequestQueue.cancelAllOperations();
}

void VoiceRecognitionController::recognitionOperationGenerateSplitFileFinished(VoiceRecognitionOperation* operation) {
    if (operation->isCancelled()) return;
    ++m_currentSplitFinishedFileCount;
    // Marks the attempt as counted so that runPiece can take the count back if it fails. Otherwise
    // a single piece cut twice would end at (2 + 1) / 2, or 150 percent.
    operation->setSplitCounted(true);
    if (m_delegate) m_delegate->recognnitionController_recognizeWithProgressValue(this, generateCurrentProgressValue());
}

// Runs the whole recognition on the calling thread and returns after the outcome has been
// reported.
void VoiceRecognitionController::voiceRecognitionWithFilePath_languageCode(const QString& path,
                                                                           SKLProtocolLanguage language) {
    initializeCurrentRecognizeProgress();
    m_userCanceled = false;
    {
        // The lock is held just for the assignment, so measuring the file and calling the delegate
        // happen without it.
        QMutexLocker locker(&m_lock);
        m_currentRecognizingFilePath = path;
    }
    QString lengthText;
    const double duration = FFMpegTool::durationOfFile(path, &lengthText);
    {
        QMutexLocker locker(&m_lock);
        m_currentRecognizingFileLengthString = lengthText;
    }
    // A length of 0 is taken as an unusable file, and the run ends before anything is cut or sent.
    if (duration == 0) {
        logInfo(
            QStringLiteral("voiceRecognitionWithFilePath:languageCode: Voice Duration Is Zero. File Error, Return."));
        if (m_delegate) m_delegate->recognnitionController_recognizeCanceledWithResult(this, FileError);
        return;
    }
    // The pieces are cut into the caches folder, which a fresh home lacks.
    if (!QDir().mkpath(QXPathController::cachesDirectory()))
        logError("voiceRecognitionWithFilePath:languageCode:", QStringLiteral("Caches folder not created."));
    // Has to be known before the first piece starts, as progress is measured against it.
    m_totalSplitFileCount = pieceCountForDuration(duration);
    logInfo(QStringLiteral("voiceRecognitionWithFilePath:languageCode: Total Split File Count:%1")
                .arg(m_totalSplitFileCount.load()));

    // Stays Recognized unless runPiece returns false, which is the only case where it writes a
    // reason.
    quint64 endResult = Recognized;
    for (qint64 index = 0; index < m_totalSplitFileCount; ++index) {
        if (!runPiece(index, language, path, &endResult)) break;
    }
    if (endResult == NetworkFailed) return;  // already reported
    // Cancelling also resets the total to 0, so the loop can end after a successful piece without
    // runPiece having set Canceled. The flag catches that case.
    if (endResult == Canceled || m_userCanceled) {
        logError("voiceRecognitionWithFilePath:languageCode:", QStringLiteral("Recognize Failed."));
        if (m_delegate) m_delegate->recognnitionController_recognizeCanceledWithResult(this, Canceled);
        return;
    }
    logInfo(QStringLiteral("voiceRecognitionWithFilePath:languageCode: Recognize Finished. Generate Recognize Result"));
    if (m_delegate)
        m_delegate->recognnitionController_recognizedFinishedWithFileName_fileLength_recognizeResult(
            this, QFileInfo(path).fileName(), currentRecognizingFileLengthString(), generateAllRecognizeResult());
}

// Recognizes one piece and returns true on success. On false, endResult says why: NetworkFailed
// has already gone to the delegate, while Canceled is left for the caller to report.
bool VoiceRecognitionController::runPiece(qint64 index, SKLProtocolLanguage language, const QString& path,
                                          quint64* endResult) {
    static const char* const kName = "voiceRecognitionWithFilePath:languageCode:";
    // The name depends only on the index, so retries and later runs use the same path again.
    const QString piecePath =
        QDir(QXPathController::cachesDirectory()).filePath(QStringLiteral("Output_%1.wav").arg(index));
    // Pieces lie end to end: index 3 starts after three full pieces.
    const qint64 startTime = kPieceSeconds * index;
    const qint64 engine = PreferenceController::voiceRecognitionEngine();
    // Read once per piece, so an edited configuration takes effect from the next piece and not
    // between attempts.
    const SpeechServiceConfig config = serviceConfig();
    // One credential for every attempt of the piece, drawn at random.
    const quint32 draw = QRandomGenerator::global()->generate();
    QString key, secret;
    if (engine != SpeechService::kEngineGoogle) {
        // Ids and secrets belong together by position, so only indexes present in both lists may
        // be drawn. With 3 ids and 2 secrets there are 2 pairs, and a draw of 7 picks index 1 from
        // both.
        const qsizetype pairs = std::min(config.baiduClientIds.size(), config.baiduClientSecrets.size());
        if (pairs > 0) {
            key = config.baiduClientIds.at(static_cast<qsizetype>(draw % pairs));
            secret = config.baiduClientSecrets.at(static_cast<qsizetype>(draw % pairs));
        }
    } else if (!config.googleApiKeys.isEmpty()) {
        key = config.googleApiKeys.at(static_cast<qsizetype>(draw % config.googleApiKeys.size()));
    }
    logInfo(QStringLiteral("%1 Generate Send Request Of File Index:%2").arg(QLatin1String(kName)).arg(index));
    logInfo(QStringLiteral("%1 Current Start Time:%2").arg(QLatin1String(kName)).arg(startTime));

    int failures = 0;
    // Leaves only by return: on success, on a user cancel, or after kAttemptsPerPiece failures.
    for (;;) {
        if (m_userCanceled) {
            *endResult = Canceled;
            return false;
        }
        // Each attempt gets a new operation, with its own cancelled and counted state. The shared
        // pointer held here keeps it readable after it has ended.
        auto operation =
            std::make_shared<VoiceRecognitionOperation>(path, piecePath, key, startTime, index, language, this);
        operation->setAppSecret(secret);
        operation->setRecognitionEngine(PreferenceController::voiceRecognitionEngine());
        operation->setServiceConfig(config);
        m_voiceRecognitionRequestQueue.addOperation(operation);
        // On a timeout the operation is cancelled and then waited for again, so it has ended
        // before its state is read and before another attempt uses the same piece path.
        if (!operation->waitUntilFinished(m_attemptTimeoutMs)) {
            cancelSingleFileRecognizeFlow();
            operation->waitUntilFinished(-1);
        }
        logInfo(QStringLiteral("%1 Recognize End").arg(QLatin1String(kName)));

        // An operation cancelled late may still hold a success, and that must not count.
        if (operation->isRecognizeSucceed() && !operation->isCancelled()) {
            ++m_currentRecognizedFinishedFileCount;
            if (m_delegate)
                m_delegate->recognnitionController_recognizeWithProgressValue(this, generateCurrentProgressValue());
            // A piece can succeed without a text; it then counts for progress but adds nothing to
            // the result.
            if (operation->recognizeResult()) {
                QMutexLocker locker(&m_lock);
                m_currentRecognizeResultArray << *operation->recognizeResult();
            }
            // Texts are never logged, only their lengths.
            logInfo(QStringLiteral("%1 File :%2 Recognize Finished. Recognize Result:%3 characters")
                        .arg(QLatin1String(kName))
                        .arg(index)
                        .arg(operation->recognizeResult().value_or(QString()).size()));
            return true;
        }
        // Undoes the count made when this attempt's piece was cut, since a retry cuts and counts
        // it again.
        if (operation->splitCounted()) --m_currentSplitFinishedFileCount;
        // A cancel without the timeout flag came from the user and ends the run; one caused by a
        // timeout falls through and counts as a failed attempt.
        if (operation->isCancelled() && !m_isInSingleFileRecognizeTimeoutFlow) {
            logError(kName, QStringLiteral("User Canceled."));
            *endResult = Canceled;
            return false;
        }
        // Cleared before the next attempt, or a later user cancel would be taken for a timeout and
        // retried.
        m_isInSingleFileRecognizeTimeoutFlow = false;
        ++failures;
        logError(kName, QStringLiteral("Recognize Failed Count:%1").arg(failures));
        // Timeouts and failed requests share this counter, which starts at 0 for each piece.
        if (failures == kAttemptsPerPiece) {
            logError(kName, QStringLiteral("Recognize Failed."));
            *endResult = NetworkFailed;
            if (m_delegate) m_delegate->recognnitionController_recognizeCanceledWithResult(this, NetworkFailed);
            return false;
        }
    }
}

}  // namespace skl::app
