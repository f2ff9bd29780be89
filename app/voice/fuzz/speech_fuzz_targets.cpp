/*
 * Feeds arbitrary bytes to the speech reply readers and the keys file loader, one reader per
 * input. Crashes and sanitizer reports are the main findings; the two recognition readers are also
 * held to a rule about their result.
 */
#include "app/voice/fuzz/speech_fuzz_targets.h"

#include <QByteArray>
#include <QString>

#include "app/voice/speech_replies.h"
#include "app/voice/speech_service.h"  // the engine numbers only
#include "app/voice/speech_service_config.h"
#include "testkit/fuzz/fuzz_input.h"

namespace skl::app {

int FuzzSpeechReplies(const uint8_t* data, size_t size) {
    fuzzkit::InputReader input(data, size);
    // The remainder maps any first byte to a reader: 6 % 4 = 2 picks the access token.
    const int kind = input.Byte() % 4;
    const std::string_view rest = input.Rest();
    const QByteArray body(rest.data(), static_cast<qsizetype>(rest.size()));
    switch (kind) {
        case 0: {
            const SpeechService::Reply reply = SpeechService::readGoogleReply(body);
            // Text may accompany only the Text outcome; the trap turns a breach into a crash that
            // the fuzzer records.
            if (reply.outcome != SpeechService::Reply::Text && !reply.text.isEmpty()) __builtin_trap();
            break;
        }
        case 1: {
            const SpeechService::Reply reply = SpeechService::readBaiduReply(body);
            if (reply.outcome != SpeechService::Reply::Text && !reply.text.isEmpty()) __builtin_trap();
            break;
        }
        case 2: (void)SpeechService::baiduAccessToken(body); break;
        default: {
            const fuzzkit::TempFolder& folder = fuzzkit::TempFolder::Shared();
            // A failed write concerns the disk, not the input, so the run ends quietly.
            if (!folder.Write("speech.ini", rest)) break;
            const QString path = QString::fromStdString(folder.FilePath("speech.ini"));
            const SpeechServiceConfig config = SpeechServiceConfig::load(path);
            for (const qint64 engine : {SpeechService::kEngineGoogle, qint64{1}})
                (void)SpeechServiceConfig::missingKeysMessage(config.missingKeysForEngine(engine), path);
            break;
        }
    }
    return 0;
}

}  // namespace skl::app
