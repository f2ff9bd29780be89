// Recognition of a voice file: Debian's ffmpeg measures and cuts a note made
// with espeak-ng, a loopback stub stands in for the speech services.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QUrlQuery>
#include <QtEndian>

#include <thread>

#include "app/ocr/engine_services_setup.h"
#include "app/settings/preference_controller.h"
#include "app/voice/ffmpeg_tool.h"
#include "app/voice/speech_service.h"
#include "app/voice/tests/voice_fixtures.h"
#include "app/voice/voice_recognition_controller.h"
#include "foundation/log/log_controller.h"
#include "foundation/paths/path_controller.h"
#include "testkit/http_stub.h"
#include "testkit/loopback.h"
#include "testkit/qt_event_loop.h"
#include "testkit/temp_dir.h"

using namespace skl::app;

using namespace skl::foundation;

namespace {

using testkit::HttpStub;

// Collects the controller's callbacks under a mutex, because recognition runs on a thread of its
// own while the test thread polls ends(). The tests read the lists directly only after joining
// that thread.
struct Recorder : VocieRecognitionControllerDelegate {
    QMutex lock;
    QList<double> progress;
    QStringList finished;  // file name | length | text
    QList<quint64> canceled;
    void recognnitionController_recognizeWithProgressValue(VoiceRecognitionController*, double v) override {
        QMutexLocker l(&lock);
        progress << v;
    }
    void recognnitionController_recognizedFinishedWithFileName_fileLength_recognizeResult(
        VoiceRecognitionController*, const QString& name, const QString& length, const QString& text) override {
        QMutexLocker l(&lock);
        finished << name + "|" + length + "|" + text;
    }
    void recognnitionController_recognizeCanceledWithResult(VoiceRecognitionController*, quint64 r) override {
        QMutexLocker l(&lock);
        canceled << r;
    }
    // Counts both kinds of ending, so a wait for ends() == 1 returns on success or cancellation
    // and the test then checks which one came.
    int ends() {
        QMutexLocker l(&lock);
        return static_cast<int>(finished.size() + canceled.size());
    }
};

class Recognition : public ::testing::Test {
protected:
    // One 65 second note serves the whole suite, since making it is slow compared with reading it.
    // At 30 seconds a piece it gives pieces of 30, 30 and 5 seconds, which the first test relies
    // on.
    static void SetUpTestSuite() {
        s_folder = new testkit::TempDir("skl-voice-rec");
        s_note = QString::fromStdString(s_folder->file("note.wav").string());
        ASSERT_TRUE(voicetest::MakeVoiceNote(s_note, 65.0));
    }
    static void TearDownTestSuite() { delete s_folder; }
    void SetUp() override {
        testkit::QtApp();
        // The engine preference outlives a test, so each one starts again from engine 0, even
        // after a test with engine 1 stopped early at a failed assertion.
        PreferenceController::setVoiceRecognitionEngine(0);
        controller.setDelegate(&recorder);
        controller.setAttemptTimeoutMs(15000);  // generous: a loaded machine cuts slowly
    }
    // Points all three origins at the one stub, so a handler that serves both the token and the
    // recognition request has to tell them apart by path.
    SpeechServiceConfig ConfigFor(const HttpStub& stub) {
        SpeechServiceConfig config;
        config.googleOrigin = config.baiduOAuthOrigin = config.baiduServerOrigin = stub.origin();
        config.googleApiKeys = {"key-one"};
        config.baiduClientIds = {"client-id"};
        config.baiduClientSecrets = {"client-secret"};
        return config;
    }
    // Runs the recognition on a thread of its own while this thread serves the stub.
    void Recognize(const QString& path, SKLProtocolLanguage language, const std::function<void()>& meanwhile = {}) {
        // The lambda holds references to the parameters, which stay valid because the thread is
        // joined before this method returns.
        std::thread run([&] { controller.voiceRecognitionWithFilePath_languageCode(path, language); });
        // Runs on the test thread once the recognition has been started, which lets a test step in
        // halfway, as the cancel test does. A failed assertion inside it leaves only the callback,
        // so the wait and the join below still happen.
        if (meanwhile) meanwhile();
        // The wait comes before the join because the stub is served from this thread: joining
        // first would block it, and the requests would go unanswered.
        EXPECT_TRUE(testkit::WaitUntil([&] { return recorder.ends() == 1; }, 60000));
        run.join();
    }

    static testkit::TempDir* s_folder;
    static QString s_note;
    // Declared before the controller, so it is destroyed after it and the delegate outlives the
    // object that was given it.
    Recorder recorder;
    VoiceRecognitionController controller{SpeechServiceConfig()};
};
testkit::TempDir* Recognition::s_folder = nullptr;
QString Recognition::s_note;

TEST_F(Recognition, ThreePiecesRecognisedInOrderAndJoined) {
    int count = 0;
    HttpStub stub([&](const HttpStub::Request&) {
        const char* texts[] = {"A", "B", "C"};
        // The index stops at 2, so an unexpected fourth request gets "C" again instead of reading
        // past the array, and the check on the request count reports it.
        const QByteArray text = texts[std::min(count++, 2)];
        // The reply is two JSON documents on separate lines. The first has an empty result, so the
        // reader must go on to the second line to find the transcript.
        return HttpStub::Response{200, "{\"result\":[]}\n{\"result\":[{\"alternative\":[{\"transcript\":\"" + text +
                                           "\"}],\"final\":true}],\"result_index\":0}\n"};
    });
    controller.setServiceConfig(ConfigFor(stub));
    // A fresh home has no caches folder for the pieces yet.
    ASSERT_TRUE(QDir(QXPathController::cachesDirectory()).removeRecursively());
    Recognize(s_note, 36);
    ASSERT_EQ(recorder.finished.size(), 1);
    EXPECT_TRUE(recorder.finished.first().startsWith("note.wav|00:01:05.")) << recorder.finished.first().toStdString();
    // Each piece's text is followed by a blank line, the last one included. The order A, B, C
    // shows that replies are joined in the order of the pieces.
    EXPECT_TRUE(recorder.finished.first().endsWith("|A\n\nB\n\nC\n\n"));
    EXPECT_EQ(controller.totalSplitFileCount(), 3);
    // Progress moves in two steps per piece: three pieces make six steps of 100 / 6, from about
    // 16.67 up to exactly 100.
    const QList<double> expected{100.0 / 6, 200.0 / 6, 300.0 / 6, 400.0 / 6, 500.0 / 6, 100.0};
    ASSERT_EQ(recorder.progress.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) EXPECT_NEAR(recorder.progress[i], expected[i], 1e-9);

    const auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 3);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.url.path(), "/speech-api/v2/recognize");
        const QUrlQuery query(request.url);
        EXPECT_EQ(query.queryItemValue("lang"), "en-US");
        EXPECT_EQ(query.queryItemValue("key"), "key-one");
        EXPECT_EQ(request.headers.value("content-type"), "audio/l16; rate=16000");
        // A WAV piece of one channel at 16 kHz, 16-bit.
        const QByteArray& wav = request.body;
        // A plain WAV header takes 44 bytes, so this check also guards the fixed-offset reads
        // below. It is an ASSERT because going on with a shorter body would read outside the
        // buffer.
        ASSERT_GT(wav.size(), 44);
        EXPECT_TRUE(wav.startsWith("RIFF"));
        // In the little-endian WAV header the channel count is at byte 22, the sample rate at 24
        // and the bits per sample at 34.
        EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1);
        EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 16000u);
        EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16);
    }
    // The last piece holds the last 5 seconds only.
    EXPECT_LT(requests[2].body.size(), requests[0].body.size() / 4);
    EXPECT_FALSE(QFile::exists(QDir(QXPathController::cachesDirectory()).filePath("Output_0.wav")))
        << "a piece is deleted once its reply has been read";
}

// Runs the same controller through two rounds, one with an error reply and one with no reply. Both
// must use up five attempts on the first piece and then cancel with result 2.
TEST_F(Recognition, FailingOrStalledServiceEndsWithResult2AfterFiveAttempts) {
    for (const bool stall : {false, true}) {
        SCOPED_TRACE(stall ? "stalled" : "failing");
        // Each round needs an empty recorder, since the wait below looks for exactly one ending
        // and a shared one would already hold the first round's.
        Recorder fresh;
        controller.setDelegate(&fresh);
        HttpStub stub([&](const HttpStub::Request&) {
            return stall ? HttpStub::Response::stalled() : HttpStub::Response{500, "{\"error\":{}}"};
        });
        controller.setServiceConfig(ConfigFor(stub));
        // A failing service answers at once; a stalled one meets the time-out,
        // long enough for a loaded machine to cut and send a piece.
        controller.setAttemptTimeoutMs(stall ? 2500 : 20000);
        std::thread run([&] { controller.voiceRecognitionWithFilePath_languageCode(s_note, 36); });
        // Five attempts end within 13 s on a quiet machine; a loaded one cuts
        // the pieces with ffmpeg far slower, so the wait is generous.
        EXPECT_TRUE(testkit::WaitUntil([&] { return fresh.ends() == 1; }, 60000));
        run.join();
        EXPECT_EQ(fresh.canceled, QList<quint64>{2});
        EXPECT_TRUE(fresh.finished.isEmpty());
        // Under load a stalled attempt may time out before its request is out.
        if (stall) {
            EXPECT_GE(stub.requests().size(), 1);
            EXPECT_LE(stub.requests().size(), 5);
        } else {
            // An error reply arrives for each attempt, so the count is exact: five requests for
            // the first piece and none for a second.
            EXPECT_EQ(stub.requests().size(), 5);
        }
        EXPECT_TRUE(QFile::exists(QDir(QXPathController::cachesDirectory()).filePath("Output_0.wav")))
            << "a failed attempt leaves its piece";
    }
    // The failures were logged, the credential in the request address was not.
    QFile log(QXLogController::shareLogController().filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // Finding this line proves that the failures reached the file, which gives the missing key in
    // the next check its meaning.
    EXPECT_TRUE(text.contains("Recognize Failed Count:5"));
    EXPECT_FALSE(text.contains("key-one"));
}

TEST_F(Recognition, NonAudioFileEndsWithResult1AndNoRequest) {
    // The reply's content doesn't matter here; the stub is present to show that no request
    // arrives.
    HttpStub stub([](const HttpStub::Request&) { return HttpStub::Response{}; });
    controller.setServiceConfig(ConfigFor(stub));
    const QString text = QString::fromStdString(s_folder->write("note.txt", "not audio at all").string());
    Recognize(text, 36);
    // Result 1 separates an input without a usable duration from a service that keeps failing (2)
    // and from a cancel (3).
    EXPECT_EQ(recorder.canceled, QList<quint64>{1});
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(Recognition, CancelEndsWithResult3AndStartsNoFurtherPiece) {
    HttpStub stub([](const HttpStub::Request&) { return HttpStub::Response::stalled(); });
    controller.setServiceConfig(ConfigFor(stub));
    // Long enough for the stalled request to be still pending when the cancel comes. A short
    // time-out could start another attempt and spoil the count of one request.
    controller.setAttemptTimeoutMs(20000);
    Recognize(s_note, 36, [&] {
        // Waiting for the first request makes sure the cancel hits a recognition that is under
        // way, not one that is still cutting its piece.
        ASSERT_TRUE(testkit::WaitUntil([&] { return stub.requests().size() == 1; }, 60000));
        controller.cancelAllRecognizeSession();
    });
    EXPECT_EQ(recorder.canceled, QList<quint64>{3});
    EXPECT_TRUE(controller.currentRecognizingFilePath().isEmpty());
    // Keeps the event loop running a little longer, so a request sent after the cancel would still
    // reach the stub and be counted.
    testkit::SpinFor(100);
    EXPECT_EQ(stub.requests().size(), 1);
}

TEST_F(Recognition, BaiduTokenThenRecognitionRequest) {
    PreferenceController::setVoiceRecognitionEngine(1);
    // The token reply must come first, because the recognition request carries that token in its
    // body.
    HttpStub stub([](const HttpStub::Request& request) {
        if (request.url.path() == "/oauth/2.0/token") return HttpStub::Response{200, "{\"access_token\":\"tok\"}"};
        return HttpStub::Response{200, "{\"err_no\":0,\"result\":[\"你好\"]}"};
    });
    controller.setServiceConfig(ConfigFor(stub));
    const QString shortNote = QString::fromStdString(s_folder->file("short.wav").string());
    // Three seconds fit in one piece, so exactly two requests are expected: one for the token and
    // one for the recognition.
    ASSERT_TRUE(voicetest::MakeVoiceNote(shortNote, 3.0));
    Recognize(shortNote, 22);
    ASSERT_EQ(recorder.finished.size(), 1);
    EXPECT_TRUE(recorder.finished.first().endsWith(QStringLiteral("|你好\n\n")));
    const auto requests = stub.requests();
    ASSERT_EQ(requests.size(), 2);
    const QUrlQuery token(requests[0].url);
    EXPECT_EQ(token.queryItemValue("grant_type"), "client_credentials");
    EXPECT_EQ(token.queryItemValue("client_id"), "client-id");
    EXPECT_EQ(token.queryItemValue("client_secret"), "client-secret");
    EXPECT_EQ(requests[1].url.path(), "/server_api");
    const QJsonObject body = QJsonDocument::fromJson(requests[1].body).object();
    // Fixes the number of fields, so an added or dropped one fails the test even though only six
    // are checked by name below.
    EXPECT_EQ(body.size(), 8);
    EXPECT_EQ(body.value("lan").toString(), "ct");
    EXPECT_EQ(body.value("token").toString(), "tok");
    EXPECT_EQ(body.value("cuid").toString(), "com.tarnwell.skylatch");
    EXPECT_EQ(body.value("rate").toInt(), 16000);
    // The length field counts the audio bytes before base64, not the characters sent: 3 bytes
    // travel as 4 characters but count as 3.
    EXPECT_EQ(QByteArray::fromBase64(body.value("speech").toString().toLatin1()).size(), body.value("len").toInt());
    PreferenceController::setVoiceRecognitionEngine(0);
}

TEST_F(Recognition, BaiduTaiwanResultComesBackInTraditionalCharacters) {
    // The start-up wiring gives the converter the build's tables.
    EngineServicesSetup::wireEngineServices(QStringLiteral(SKL_TEST_RESOURCE_DIR));
    PreferenceController::setVoiceRecognitionEngine(1);
    HttpStub stub([](const HttpStub::Request& request) {
        if (request.url.path() == "/oauth/2.0/token") return HttpStub::Response{200, "{\"access_token\":\"tok\"}"};
        // The service answers in simplified characters, so the traditional text expected below can
        // only come from a conversion on this side.
        return HttpStub::Response{200, "{\"err_no\":0,\"result\":[\"我的头发\"]}"};
    });
    controller.setServiceConfig(ConfigFor(stub));
    const QString shortNote = QString::fromStdString(s_folder->file("short-tw.wav").string());
    ASSERT_TRUE(voicetest::MakeVoiceNote(shortNote, 3.0));
    Recognize(shortNote, UtilityController::kTraditionalChineseTaiwan);
    ASSERT_EQ(recorder.finished.size(), 1);
    // The simplified 发 stands for both 發 and 髮. Expecting 髮 checks that the converter picks the
    // form that fits the word for hair, not just a fixed character.
    EXPECT_TRUE(recorder.finished.first().endsWith(QStringLiteral("|我的頭髮\n\n")))
        << recorder.finished.first().toStdString();
    PreferenceController::setVoiceRecognitionEngine(0);
}

TEST(BaiduReachability, AnsweredOriginIsReachable) {
    testkit::QtApp();
    HttpStub stub([](const HttpStub::Request&) { return HttpStub::Response{200, {}}; });
    bool reachable = false;
    // The check blocks until it has an answer, so it runs on its own thread while this one serves
    // the stub. The join below makes the result safe to read.
    std::thread check([&] { reachable = VoiceRecognitionController::checkBaiduEngineReachability(stub.origin()); });
    testkit::WaitUntil([&] { return !stub.requests().isEmpty(); });
    check.join();
    EXPECT_TRUE(reachable);
    EXPECT_EQ(stub.requests().first().method, "HEAD");
    // Nothing listens on a free port, so the connection is refused. No stub has to be served, and
    // the check can run directly on this thread.
    const QString refused = QStringLiteral("http://127.0.0.1:%1").arg(testkit::FreeLoopbackPort());
    EXPECT_FALSE(VoiceRecognitionController::checkBaiduEngineReachability(refused));
}

TEST(SpeechReplies, ReadAsTextNoTextOrFailure) {
    using R = SpeechService::Reply;
    // The cases separate silence from failure. For Google an empty result or alternative list is
    // NoText, while a body without a result is Failed; for Baidu a success code without a result
    // is Failed too.
    const struct {
        bool baidu;
        const char* body;
        R::Outcome outcome;
        const char* text;
    } kCases[] = {
        {false, "{\"result\":[]}\n{\"result\":[{\"alternative\":[{\"transcript\":\"hi\"}]}]}", R::Text, "hi"},
        {false, "{\"result\":[]}\n", R::NoText, ""},
        {false, "{\"result\":[{\"alternative\":[]}]}", R::NoText, ""},
        {false, "<html>quota</html>", R::Failed, ""},
        {false, "{\"error\":{\"code\":403}}", R::Failed, ""},
        {true, "{\"err_no\":0,\"result\":[\"text\"]}", R::Text, "text"},
        {true, "{\"err_no\":3301,\"err_msg\":\"speech quality error.\"}", R::Failed, ""},
        {true, "{\"err_no\":0}", R::Failed, ""},
        {true, "\xff\xfe", R::Failed, ""},
    };
    for (const auto& c : kCases) {
        const R reply = c.baidu ? SpeechService::readBaiduReply(c.body) : SpeechService::readGoogleReply(c.body);
        EXPECT_EQ(reply.outcome, c.outcome) << c.body;
        EXPECT_EQ(reply.text, QString::fromUtf8(c.text)) << c.body;
    }
    EXPECT_EQ(SpeechService::baiduLanguage(20), "zh");
    EXPECT_EQ(SpeechService::baiduLanguage(3), "en") << "a language without a Baidu code is sent as English";
}

TEST(FFMpeg, DurationPiecesAndCutArguments) {
    QString length;
    // The hours, minutes and seconds add up as 0 + 60 + 5.32 = 65.32, and the matched text is
    // handed back unchanged as the length.
    EXPECT_NEAR(FFMpegTool::durationFromDescription("  Duration: 00:01:05.32, start: 0.0", &length), 65.32, 1e-4);
    EXPECT_EQ(length, "00:01:05.32");
    // The label matches in any letter case, and the caller may pass null when it doesn't need the
    // text.
    EXPECT_EQ(FFMpegTool::durationFromDescription("DURATION: 01:00:00.00,", nullptr), 3600.0);
    // Output without a duration gives 0 seconds, and the table below turns 0 seconds into no
    // pieces.
    EXPECT_EQ(FFMpegTool::durationFromDescription("Invalid data found when processing input", &length), 0.0);

    // The count is the duration divided by 30, rounded up: 65.32 gives 3, while exactly 60 gives 2
    // and no empty third piece.
    const struct {
        double seconds;
        qint64 pieces;
    } kPieces[] = {{12.5, 1}, {59.99, 2}, {60.0, 2}, {65.32, 3}, {0.0, 0}};
    for (const auto& c : kPieces) EXPECT_EQ(VoiceRecognitionController::pieceCountForDuration(c.seconds), c.pieces);

    // Piece 2 starts at 2 x 30 = 60 seconds. The start and length stand before -i, where ffmpeg
    // applies them to the input file.
    const QStringList cut = FFMpegTool::cutArguments(60, "in.m4a", "Output_2.wav");
    ASSERT_EQ(cut.size(), 18);
    EXPECT_EQ(cut.mid(0, 6), (QStringList{"-ss", "60", "-t", "30", "-i", "in.m4a"}));
    EXPECT_EQ(cut.last(), "Output_2.wav");
    EXPECT_TRUE(FFMpegTool::isInstalled()) << "Debian's ffmpeg on PATH counts as installed";
}

TEST(SpeechConfig, SavedForTheOwnerOnly) {
    testkit::TempDir folder("skl-speech");
    const QString path = QString::fromStdString(folder.file("speech.ini").string());
    SpeechServiceConfig config;
    config.googleApiKeys = {"k1", "k2"};
    config.baiduClientSecrets = {"s"};
    ASSERT_TRUE(config.save(path));
    // Group and other permissions together; the file holds credentials, so none of these bits may
    // be set after saving.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::ReadOwner);
    // Reads the file back into a new object, so the comparison covers what was written, including
    // a list with two keys.
    const SpeechServiceConfig read = SpeechServiceConfig::load(path);
    EXPECT_EQ(read.googleApiKeys, config.googleApiKeys);
    EXPECT_EQ(read.baiduClientSecrets, config.baiduClientSecrets);
    EXPECT_TRUE(SpeechServiceConfig().googleApiKeys.isEmpty()) << "no built-in credential";
}

}  // namespace
