/*
 * Looks up words, translates text and speaks it through the Google translation site. Dictionary
 * and translation calls check their arguments, then the host, then build a URL and read the page
 * behind it, with failures reported into the error slot. Speech cuts the text into pieces, which a
 * download thread collects in m_textToSpeechDatas; a queued call then starts playback on the
 * engine's own thread, and the end of one piece starts the next. m_lock guards the piece list and
 * m_download, while the player and the listener are used without it and so belong to the engine's
 * thread.
 */
#include "language/dictionary/google_engine.h"

#include "language/dictionary/engine_services.h"
#include "language/dictionary/page_slicing.h"

#include <thread>

namespace skl::dictionary {

// One run of the download thread. The engine, the thread and the queued playback call share it, so
// a late call can tell by the pointer that another run has taken over, and cancelling an old run
// cannot stop a new one.
struct GoogleDictionaryTranslationEngine::Download {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
};

GoogleDictionaryTranslationEngine& GoogleDictionaryTranslationEngine::sharedInstance() {
    // The static is a bare pointer, so the engine is not destroyed along with other statics at
    // program exit.
    static GoogleDictionaryTranslationEngine* instance = onMainThread(new GoogleDictionaryTranslationEngine());
    return *instance;
}

GoogleDictionaryTranslationEngine::GoogleDictionaryTranslationEngine() = default;

GoogleDictionaryTranslationEngine::~GoogleDictionaryTranslationEngine() {
    // The thread's lambda uses this, and destroying a std::thread that is still joinable ends the
    // program, so the join has to happen here.
    terminateThreadDownloadTextToSpeechData();
}

QUrl GoogleDictionaryTranslationEngine::dictionaryURLWithString_fromLanguageCode_toLanguageCode_error(
    const QString& text, const QString& fromCode, const QString& toCode, ErrorSlot error) {
    if (text.isNull() || fromCode.isNull() || toCode.isNull()) {
        dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__,
                                 QStringLiteral("string, fromLangCode, toLangCode cannot be nil."));
        return QUrl();
    }
    // The languages and the text travel in the fragment: "cat" from "en" to "fr" gives
    // /m/translate?hl=fr#en/fr/cat.
    const QUrl url = engine_endpoint::url(engine_endpoint::kGoogleDictionaryOrigin, QStringLiteral("/m/translate"),
                                          QStringLiteral("hl=") + percentEscaped(toCode),
                                          fromCode + '/' + toCode + '/' + percentEscaped(text));
    if (!url.isValid()) {
        dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__,
                                 QStringLiteral("dictionaryURLString is nil."));
        return QUrl();
    }
    return url;
}

QUrl GoogleDictionaryTranslationEngine::translationURLWithString_fromLanguageCode_toLanguageCode_error(
    const QString& text, const QString& fromCode, const QString& toCode, ErrorSlot error) {
    if (text.isNull() || fromCode.isNull() || toCode.isNull()) {
        dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__);
        return QUrl();
    }
    // Without a locale service the general origin is used.
    const bool cn = EngineServices::shared().isLocaleCountryCodeCN && EngineServices::shared().isLocaleCountryCodeCN();
    const char* origin = cn ? engine_endpoint::kGoogleTranslationOriginCN : engine_endpoint::kGoogleTranslationOrigin;
    // percentEscaped() leaves no "&" in the text: it goes out as "%26".
    return engine_endpoint::url(origin, QStringLiteral("/translate_t"),
                                QStringLiteral("hl=zh-tw&oe=UTF8&sl=%1&tl=%2&q=%3")
                                    .arg(percentEscaped(fromCode), percentEscaped(toCode), percentEscaped(text)));
}

QUrl GoogleDictionaryTranslationEngine::textToSpeechURLWithString_languageCode(const QString& text,
                                                                               const QString& code) {
    if (text.isNull() || code.isNull()) return QUrl();
    // One arg() call fills both markers in a single pass, so percent sequences in the escaped code
    // are not mistaken for %2, as they could be with chained calls.
    return engine_endpoint::url(
        engine_endpoint::kGoogleSpeechOrigin, QStringLiteral("/translate_tts"),
        QStringLiteral("ie=UTF8&client=t&tl=%1&q=%2").arg(percentEscaped(code), percentEscaped(text)));
}

QString GoogleDictionaryTranslationEngine::dictionaryWithString_fromLanguage_toLanguage_error(
    const QString& text, const QString& fromLanguage, const QString& toLanguage, ErrorSlot error) {
    if (text.isNull() || fromLanguage.isNull() || toLanguage.isNull()) {
        dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__,
                                 QStringLiteral("string, fromLangCode, toLangCode cannot be nil."));
        return QString();
    }
    if (!EngineServices::shared().checkWithHostName(
            engine_endpoint::origin(engine_endpoint::kGoogleReachabilityHost).host())) {
        dictionary_error::report(error, className(), dictionary_error::kNetworkFailed, __LINE__);
        return QString();
    }
    const QUrl url = dictionaryURLWithString_fromLanguageCode_toLanguageCode_error(text, codeWithLanguage(fromLanguage),
                                                                                   codeWithLanguage(toLanguage), error);
    // The URL builder has already reported its own, more precise error; report() leaves a filled
    // slot alone, so that one survives.
    if (url.isEmpty()) {
        dictionary_error::report(error, className(), dictionary_error::kOperationFailed, __LINE__,
                                 QStringLiteral("dictionaryURL is nil"));
        return QString();
    }
    const auto operation = m_pages.run(url, 5.0, [](const HtmlDocument& document) -> QString {
        // The dictionary section is there when its heading has text.
        const auto heading = document.firstElementByClassName("gt-cd-c");
        // The text is trimmed first, so a heading of blanks counts as empty too; the null string
        // then stands for no entry.
        if (QString::fromStdString(document.textContent(heading)).trimmed().isEmpty()) return QString();
        return QString::fromStdString(document.innerHtml(document.firstElementByClassName("gt-cc")));
    });
    // A failed page load is not passed on.
    return operation->resultOfLoadHTML();
}

QString GoogleDictionaryTranslationEngine::readTranslationPage(const QString& page) {
    return page_slicing::readGoogleTranslationPage(page);
}

QString GoogleDictionaryTranslationEngine::translationWithString_fromLanguage_toLanguage_error(
    const QString& text, const QString& fromLanguage, const QString& toLanguage, ErrorSlot error) {
    if (text.isNull() || fromLanguage.isNull() || toLanguage.isNull()) {
        dictionary_error::report(error, className(), dictionary_error::kParameterInvalidity, __LINE__);
        return QString();
    }
    if (!EngineServices::shared().checkWithHostName(
            engine_endpoint::origin(engine_endpoint::kGoogleReachabilityHost).host())) {
        dictionary_error::report(error, className(), dictionary_error::kNetworkFailed, __LINE__);
        return QString();
    }
    const QStringList pieces = divideString_withLanguage_maxPartLength(text, fromLanguage, 200);
    QString whole;
    // Tells an empty translation, which counts as a result, from no translation at all, which
    // returns null.
    bool translatedAny = false;
    for (const QString& piece : pieces) {
        const QUrl url = translationURLWithString_fromLanguageCode_toLanguageCode_error(
            piece, codeWithLanguage(fromLanguage), codeWithLanguage(toLanguage), error);
        // An unusable URL ends the whole call with null, even if earlier pieces were already
        // announced by the signal.
        if (url.isEmpty()) {
            dictionary_error::report(error, className(), dictionary_error::kOperationFailed, __LINE__);
            return QString();
        }
        const QString page = responseStringWithURL_timeoutInterval_error(url, 5.0, error);
        // A page that is empty or holds no translation costs only its own piece: if the second of
        // three fails, the result joins the first and third.
        if (page.isEmpty()) continue;
        const QString translated = readTranslationPage(page);
        if (translated.isNull()) continue;
        whole += translated;
        translatedAny = true;
        emit subStringTranslateFinished(translated);
    }
    if (!translatedAny) return QString();
    // Decoding happens on the joined text, so listeners to the signal have received the pieces
    // still undecoded.
    return stringByRemovingPercentEncoding(whole);
}

// Speech ------------------------------------------------------------------

QStringList GoogleDictionaryTranslationEngine::speechPiecesOfString(const QString& text) {
    // Characters outside ASCII do not hold a cut back: 250 Chinese characters give pieces of 100,
    // 100 and 50.
    auto isAlphabet = [](QChar c) {
        return (c >= '1' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    };
    QStringList pieces;
    const qsizetype length = text.size();
    qsizetype start = 0;
    while (start < length) {
        qsizetype end = start + 100;
        if (end >= length) {
            end = length;
        } else {
            // Moves the cut back to just after the last character that is not part of a word. With
            // a space at index 95 and letters from 96 to 104, end goes from 100 to 96, and the
            // next piece starts with the whole word.
            while (isAlphabet(text.at(end - 1))) {
                if (end - 1 > start) {
                    --end;
                } else {
                    // The piece is one unbroken run, so it is cut by force, which also keeps the
                    // loop advancing: 250 letters give 99, 99 and 52.
                    end = start + 99;
                    break;
                }
            }
        }
        pieces << text.mid(start, end - start);
        start = end;
    }
    return pieces;
}

QByteArray GoogleDictionaryTranslationEngine::textToSpeechDataWithString_language(const QString& piece,
                                                                                  const QString& language) {
    return textToSpeechData(piece, language, nullptr);
}

QByteArray GoogleDictionaryTranslationEngine::textToSpeechData(const QString& piece, const QString& language,
                                                               const std::atomic<bool>* cancelled) {
    if (piece.isNull() || language.isNull()) return QByteArray();
    const QString key = piece + '_' + language;
    // The language is part of the key because the same text sounds different in another language.
    // Null means a miss.
    QByteArray data = m_cache.objectForKey(key);
    if (!data.isNull()) return data;
    const QUrl url = textToSpeechURLWithString_languageCode(piece, codeWithLanguage(language));
    if (url.isEmpty()) return QByteArray();
    data = fetchBytes(url, 5.0, nullptr, cancelled);
    // Failed fetches are not cached, so the next request for the piece tries again.
    if (!data.isNull()) m_cache.setObject_forKey(data, key);
    return data;
}

void GoogleDictionaryTranslationEngine::textToSpeechWithString_language_delegate(
    const QString& text, const QString& language, TextToSpeechControllerDelegate* delegate) {
    if (text.isNull() || language.isNull()) return;
    // Must come before the new listener is set: it sends the stop action to the previous one and
    // then clears m_delegate.
    textToSpeechStop();
    m_delegate = delegate;
    launchThreadDownloadTextToSpeechDataWithString_language(text, language);
}

void GoogleDictionaryTranslationEngine::textToSpeechWithURL(const QUrl& url) {
    playTextToSpeechURL(url);
}

void GoogleDictionaryTranslationEngine::textToSpeechStop() {
    // Stops first and forgets second, so the listener still hears about the stop.
    stopSpeaking();
    m_delegate = nullptr;
}

bool GoogleDictionaryTranslationEngine::isDownloading() const {
    QMutexLocker lock(&m_lock);
    // Already false once the thread has fetched its pieces, even if the queued playback call has
    // yet to run.
    return m_download && !m_download->finished;
}

void GoogleDictionaryTranslationEngine::launchThreadDownloadTextToSpeechDataWithString_language(
    const QString& text, const QString& language) {
    // Joins the previous thread; assigning to a std::thread that is still joinable would end the
    // program.
    terminateThreadDownloadTextToSpeechData();
    auto download = std::make_shared<Download>();
    {
        QMutexLocker lock(&m_lock);
        m_download = download;
    }
    m_downloadThread = std::thread([this, download, text, language] {
        for (const QString& piece : speechPiecesOfString(text)) {
            if (download->cancelled) break;
            const QByteArray data = textToSpeechData(piece, language, &download->cancelled);
            if (data.isNull()) break;  // the rest is not spoken
            QMutexLocker lock(&m_lock);
            // Checked again under the lock because the fetch may have taken long. Cancelling
            // happens under the same lock, so a cancelled run appends nothing afterwards.
            if (download->cancelled) break;
            m_textToSpeechDatas.append(data);
        }
        download->finished = true;
        if (download->cancelled) return;
        // Queued, so playback begins in the event loop of the engine's thread and not on this one.
        // It is posted after a failed piece as well, and the pieces fetched before it are still
        // played.
        QMetaObject::invokeMethod(
            this, [this, download] { mainThreadPlayTextToSpeechData(download); }, Qt::QueuedConnection);
    });
}

void GoogleDictionaryTranslationEngine::terminateThreadDownloadTextToSpeechData() {
    {
        // The lock is released before the join: the thread takes it to append a piece, and holding
        // it here would leave both waiting for each other.
        QMutexLocker lock(&m_lock);
        if (m_download) m_download->cancelled = true;
        m_download.reset();
    }
    // The thread gives up its request within a few milliseconds.
    if (m_downloadThread.joinable()) m_downloadThread.join();
}

void GoogleDictionaryTranslationEngine::mainThreadPlayTextToSpeechData(const std::shared_ptr<Download>& download) {
    {
        QMutexLocker lock(&m_lock);
        // A download stopped or replaced meanwhile plays nothing.
        if (download->cancelled || m_download != download) return;
    }
    // Posting this call was the thread's last act, so the join is short; it also resets
    // m_download.
    terminateThreadDownloadTextToSpeechData();
    tell(text_to_speech_action::kStarted);
    if (!m_audioPlayer || !m_audioPlayer->isPlaying()) textToSpeechStart();
}

// Starts the first piece that will play and returns; the player's didFinishPlaying handler comes
// back here for the next. Pieces that fail to start are skipped, and with none left the listener
// is told that speech has finished. If nothing could be downloaded, it therefore hears kStarted
// and then kFinished.
void GoogleDictionaryTranslationEngine::textToSpeechStart() {
    for (;;) {
        QByteArray next;
        {
            // Held only while taking the piece, since the finish handler locks the same
            // non-recursive mutex and could be called during playback start.
            QMutexLocker lock(&m_lock);
            if (m_textToSpeechDatas.isEmpty()) break;
            next = m_textToSpeechDatas.takeFirst();
        }
        if (playTextToSpeechData(next)) return;
    }
    tell(text_to_speech_action::kFinished);
}

bool GoogleDictionaryTranslationEngine::playTextToSpeechData(const QByteArray& data) {
    if (data.isNull()) return false;
    if (m_audioPlayer) {
        // Disconnected before stop(), so stopping the old player cannot set off the finish handler
        // and start another piece.
        m_audioPlayer->disconnect(this);
        m_audioPlayer->stop();
        m_audioPlayer.reset();
    }
    const auto& factory = EngineServices::shared().audioPlayerFactory;
    std::unique_ptr<skl::speech::AudioPlayer> player = factory ? factory() : nullptr;
    if (!player) return false;
    skl::speech::AudioPlayer* raw = player.get();
    connect(raw, &skl::speech::AudioPlayer::didFinishPlaying, this, [this, raw](bool) {
        // Ignores a signal from a player that has been replaced; raw is only compared, not
        // dereferenced.
        if (raw != m_audioPlayer.get()) return;
        bool waiting;
        {
            QMutexLocker lock(&m_lock);
            waiting = !m_textToSpeechDatas.isEmpty();
        }
        if (waiting && !m_audioPlayer->isPlaying())
            textToSpeechStart();
        else if (!waiting)
            tell(text_to_speech_action::kFinished);
    });
    connect(raw, &skl::speech::AudioPlayer::decodeErrorDidOccur, this, [this, raw] {
        if (raw == m_audioPlayer.get()) tell(text_to_speech_action::kDecodeError);
    });
    // Stored before play(), because the handlers compare against m_audioPlayer and would ignore a
    // signal sent during the call.
    m_audioPlayer = std::move(player);
    if (!m_audioPlayer->play(data)) {
        m_audioPlayer.reset();
        return false;
    }
    return true;
}

bool GoogleDictionaryTranslationEngine::playTextToSpeechURL(const QUrl& url) {
    if (url.isEmpty()) return false;
    // Bypasses the cache and fetches in the calling thread; a failed fetch gives null data, which
    // is refused as false.
    return playTextToSpeechData(fetchBytes(url, 5.0, nullptr));
}

void GoogleDictionaryTranslationEngine::stopSpeaking() {
    {
        QMutexLocker lock(&m_lock);
        m_textToSpeechDatas.clear();
    }
    if (m_audioPlayer) {
        m_audioPlayer->disconnect(this);
        m_audioPlayer->stop();
        m_audioPlayer.reset();
    }
    terminateThreadDownloadTextToSpeechData();
    // Sent even when nothing was playing, so starting a new text also brings this action to a
    // listener that is still set.
    tell(text_to_speech_action::kStopped);
}

void GoogleDictionaryTranslationEngine::tell(int action) {
    // The listener is not owned: it must stay alive until textToSpeechStop() or setDelegate() lets
    // go of it.
    if (m_delegate) m_delegate->textToSpeechController_action(this, action);
}

}  // namespace skl::dictionary
