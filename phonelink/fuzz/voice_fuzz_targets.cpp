/*
 * Plays a byte string as events against a VoiceFileTransfer and traps as soon as one of its
 * promises about files is broken. TheWorld redirects the home and cache folders once per process,
 * and each run then starts from emptied folders. The listener's lambdas stand in for the hub: they
 * keep the work state, count acknowledgements and check where finished files were delivered. Some
 * checks run right after a segment, the others once the last event is done.
 */
#include "phonelink/fuzz/voice_fuzz_targets.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdlib>
#include <set>
#include <string>

#include "foundation/paths/path_controller.h"
#include "phonelink/voice_file_transfer.h"
#include "testkit/fuzz/fuzz_input.h"

namespace skl::phonelink {
namespace {

using protocol::ByteData;
using protocol::StatusNotificationSubject;

// Paths and the application object shared by all runs in the process. The application is never
// deleted, since Qt expects it to outlive the objects that use it.
struct World {
    QString root;
    QString voice;
    QCoreApplication* app = nullptr;
};

// The process's private folders, made once: the caches and
// data folders are set inside the private folder before any path is asked.
World& TheWorld() {
    // The environment has to be changed before cachesDirectory is first asked, so
    // FuzzVoiceTransfer calls TheWorld before anything else. The static initialiser runs once,
    // however many inputs follow.
    static World world = [] {
        World w;
        const std::string root = fuzzkit::TempFolder::Shared().Path();
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
        // QCoreApplication keeps a reference to argc and uses argv for its whole life, so both are
        // static rather than locals of the lambda.
        static int argc = 1;
        static char name[] = "voice_transfer_fuzzer";
        static char* argv[] = {name, nullptr};
        w.app = new QCoreApplication(argc, argv);
        w.root = QString::fromStdString(root);
        w.voice = w.root + QStringLiteral("voice");
        return w;
    }();
    return world;
}

// Counts the direct entries only, without going into subfolders. Hidden and system entries are
// included so that dot files count too; a folder that does not exist counts as 0.
int CountFiles(const QString& folder) {
    return static_cast<int>(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
}

QStringList AllFilesUnder(const QString& folder) {
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // A link to a folder is listed as an entry and not followed, so the walk cannot leave the
        // tree or go round in a loop.
        if (info.isDir() && !info.isSymLink()) {
            out += AllFilesUnder(info.filePath());
        } else {
            out += info.absoluteFilePath();
        }
    }
    return out;
}

}  // namespace

int FuzzVoiceTransfer(const uint8_t* data, size_t size) {
    World& world = TheWorld();
    const QString caches = foundation::QXPathController::cachesDirectory();
    // Leftovers of an earlier input would make the counts below depend on the order of runs. Only
    // the caches folder is made again here; the voice folder starts out absent.
    QDir(world.voice).removeRecursively();
    QDir(caches).removeRecursively();
    QDir().mkpath(caches);

    int acknowledgements = 0;
    int deliveredOutside = 0;
    VoiceFileTransfer::Listener listener;
    // 1 stands for idle and 2 for a transfer under way, as the callbacks below set it. These
    // locals are captured by reference and declared before the transfer, so they outlive it.
    uint64_t workState = 1;
    listener.workState = [&] { return workState; };
    listener.startTransferFileWithName = [&](const QString&) { workState = 2; };
    listener.stopTransferFile = [&] { workState = 1; };
    listener.failed = [&] { workState = 1; };
    // The parent folder must be the voice folder itself, so a file delivered into a subfolder of
    // it counts as outside as well.
    listener.files = [&](const ReceivedVoiceFiles& files) {
        for (const QVariant& value : files) {
            const QString path = value.toMap().value(QStringLiteral("filePath")).toString();
            if (QFileInfo(path).absolutePath() != QFileInfo(world.voice).absoluteFilePath()) ++deliveredOutside;
        }
    };
    listener.replied = [&](StatusNotificationSubject subject) {
        if (subject == StatusNotificationSubject::FileTransferReceived) ++acknowledgements;
    };
    PhoneLinkPreferences preferences;
    preferences.voiceFileLocation = [&] { return world.voice; };
    // The replies' bytes go nowhere: the listener counts what was sent.
    VoiceFileTransfer transfer([](const ByteData&) {}, preferences, listener);

    static const char* const kGuids[] = {"01234567-89ab-cdef-0123-456789abcdef", "fedcba98-7654-3210-fedc-ba9876543210",
                                         "00000000-0000-0000-0000-000000000000"};
    fuzzkit::InputReader input(data, size);
    auto guid = [&](uint8_t pick) {
        // Fixed identifiers let separate events refer to the same transfer: picks 1 and 5 both
        // give the second one. A pick of 3 modulo 4 takes up to 47 raw bytes from the input
        // instead.
        if (pick % 4 < 3) return std::string(kGuids[pick % 4]);
        return std::string(input.Take(input.Byte() % 48));
    };
    int segmentsSent = 0;
    // A segment goes to the file in progress, whatever GUID it carries: the
    // GUIDs of every file announced so far.
    std::set<std::string> announced;
    for (int event = 0; event < 64 && input.Remaining() > 0; ++event) {
        const uint8_t kind = input.Byte();
        const uint8_t pick = input.Byte();
        switch (kind % 10) {
            case 0: {
                const uint64_t files = input.Byte() % 4;
                const uint64_t total = input.U32();
                transfer.receiveRequestToSend(protocol::SKLProtocolRequestToSendDataModel(files, total, 1, guid(pick)));
                break;
            }
            case 1: {
                const std::string path(input.Take(input.Byte()));
                const uint64_t fileSize = input.U32();
                // Segment counts from none to absurd ones.
                const uint32_t word = input.U32();
                // With the top bit set the word fills both halves, so 0x80000001 becomes
                // 0x8000000180000001; otherwise the count is 0 to 7, and 10 gives 2.
                const uint64_t segments = (word & 0x80000000u) != 0 ? (uint64_t{word} << 32 | word) : word % 8;
                const std::string id = guid(pick);
                announced.insert(id);
                transfer.receiveFileInfo(protocol::SKLProtocolFileInfoDataModel(path, fileSize, segments, id));
                break;
            }
            case 2: {
                const uint16_t indexWord = input.U16();
                // With the top bit set the index is negative, 0xFFFF giving -1; otherwise it is 0
                // to 7, in the same range as the small segment counts.
                const int64_t index = (indexWord & 0x8000) != 0 ? static_cast<int16_t>(indexWord) : indexWord % 8;
                const std::string_view content = input.Take(input.U16() % 4096);
                // Both counts are taken before the call, so that a change afterwards can be put
                // down to this one segment.
                const int before = acknowledgements;
                const int joinedBefore = CountFiles(world.voice);
                const std::string id = guid(pick);
                transfer.receiveFileTransfer(protocol::SKLProtocolFileTransferDataModel(
                    1, 2, index, ByteData(content.begin(), content.end()), id));
                ++segmentsSent;
                if (acknowledgements != before) {
                    // Acknowledged: the segment is on disk as a segment of
                    // an announced file, or its file was just joined from it.
                    bool stored = CountFiles(world.voice) > joinedBefore;
                    // Every announced identifier is tried, because the one carried by this segment
                    // need not be that of the file it was stored for.
                    for (const std::string& file : announced) {
                        stored = stored || QFileInfo::exists(VoiceFileTransfer::temporarySegmentPath(
                                               QString::fromStdString(file), index));
                    }
                    if (!stored) __builtin_trap();
                }
                break;
            }
            case 3: transfer.serverConnectionClosed(); break;
            case 4: transfer.serverConnectionOpened(); break;
            case 5:
                // No event loop runs here, so the timer's expiry is called by hand, and only while
                // the timer is running.
                if (transfer.isWaitTimerRunning()) transfer.waitForRetryTimeOut();
                break;
            // The cast lets negative counts through: 0xFFFFFFFF arrives as -1.
            case 6: transfer.serverConnectionReadBytes(static_cast<int32_t>(input.U32())); break;
            case 7: transfer.stopWaitingForRetry(); break;
            case 8: transfer.cancel(); break;
            case 9:
                // The caches folder unwritable (or writable again): segments
                // then fail to be stored.
                chmod(caches.toLocal8Bit().constData(), (pick & 1) != 0 ? 0500 : 0700);
                break;
            default: break;
        }
    }
    // Write permission comes back before the cancel, so that segment files can be removed now and
    // the folder can be emptied by the next run.
    chmod(caches.toLocal8Bit().constData(), 0700);
    transfer.cancel();
    // Everything written stays in the private folder: the voice folder holds
    // only files, and nothing else was left behind in the caches.
    if (deliveredOutside != 0) __builtin_trap();
    for (const QString& path : AllFilesUnder(world.voice)) {
        if (QFileInfo(path).absolutePath() != QFileInfo(world.voice).absoluteFilePath()) __builtin_trap();
    }
    // At most one file per segment sent may remain directly in the caches folder.
    if (CountFiles(caches) > segmentsSent) __builtin_trap();
    return 0;
}

}  // namespace skl::phonelink
