/*
 * Translates voice language numbers into the codes of the speech services and the program's own
 * language names, and manages the entry that starts the program at login. One compile-time table
 * feeds the three lookup tables, each built on first use and then shared, and the reverse lookup
 * by name scans the rows directly. The login functions work on a LoginItems object given by the
 * caller, or on the user's XDG autostart entries in the short forms. They compare entries by
 * program path, so deciding which path counts as this program is the step the rest depends on.
 */
#include "app/settings/utility_controller.h"

#include "foundation/paths/path_controller.h"
#include "foundation/system/login_items.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace skl::app {

using namespace skl::foundation;

namespace {

// One row per spoken variant. Several rows can share an mls name, as 2 to 16 do for Arabic, so a
// number leads to one name but a name may fit many numbers.
struct VoiceLanguage {
    SKLProtocolLanguage number;
    const char* google;
    const char* mls;
    const char* baidu;  // null when the Baidu service has no code for it
};

// Number 17 (Basque as spoken in Spain) uses the service's "eu-ES".
constexpr std::array<VoiceLanguage, 89> kVoiceLanguages = {{
    {1, "af-ZA", "MLS_Afrikaans", nullptr},
    {2, "ar-DZ", "MLS_Arabic", nullptr},
    {3, "ar-BH", "MLS_Arabic", nullptr},
    {4, "ar-EG", "MLS_Arabic", nullptr},
    {5, "ar-IQ", "MLS_Arabic", nullptr},
    {6, "ar-IL", "MLS_Arabic", nullptr},
    {7, "ar-JO", "MLS_Arabic", nullptr},
    {8, "ar-KW", "MLS_Arabic", nullptr},
    {9, "ar-LB", "MLS_Arabic", nullptr},
    {10, "ar-MA", "MLS_Arabic", nullptr},
    {11, "ar-OM", "MLS_Arabic", nullptr},
    {12, "ar-QA", "MLS_Arabic", nullptr},
    {13, "ar-SA", "MLS_Arabic", nullptr},
    {14, "ar-PS", "MLS_Arabic", nullptr},
    {15, "ar-TN", "MLS_Arabic", nullptr},
    {16, "ar-AE", "MLS_Arabic", nullptr},
    {17, "eu-ES", "MLS_Basque", nullptr},
    {18, "bg-BG", "MLS_Bulgarian", nullptr},
    {19, "ca-ES", "MLS_Catalan", nullptr},
    {20, "cmn-Hans-CN", "MLS_ChineseSimplified", "zh"},
    {21, "cmn-Hans-HK", "MLS_ChineseSimplified", nullptr},
    {22, "yue-Hant-HK", "MLS_ChineseHongKong", "ct"},
    {23, "cmn-Hant-TW", "MLS_ChineseTraditional", "zh"},
    {24, "hr-HR", "MLS_Croatian", nullptr},
    {25, "cs-CZ", "MLS_Czech", nullptr},
    {26, "da-DK", "MLS_Danish", nullptr},
    {27, "nl-NL", "MLS_Dutch", nullptr},
    {28, "en-AU", "MLS_English", "en"},
    {29, "en-CA", "MLS_English", "en"},
    {30, "en-IN", "MLS_English", "en"},
    {31, "en-IE", "MLS_English", "en"},
    {32, "en-NZ", "MLS_English", "en"},
    {33, "en-PH", "MLS_English", "en"},
    {34, "en-ZA", "MLS_English", "en"},
    {35, "en-GB", "MLS_English", "en"},
    {36, "en-US", "MLS_English", "en"},
    {37, "fil-PH", "MLS_Filipino", nullptr},
    {38, "fi-FI", "MLS_Finnish", nullptr},
    {39, "fr-CA", "MLS_French", nullptr},
    {40, "fr-FR", "MLS_French", nullptr},
    {41, "gl-ES", "MLS_Galician", nullptr},
    {42, "de-DE", "MLS_German", nullptr},
    {43, "el-GR", "MLS_Greek", nullptr},
    {44, "he-IL", "MLS_Hebrew", nullptr},
    {45, "hi-IN", "MLS_Hindi", nullptr},
    {46, "hu-HU", "MLS_Hungarian", nullptr},
    {47, "is-IS", "MLS_Icelandic", nullptr},
    {48, "id-ID", "MLS_Indonesian", nullptr},
    {49, "it-IT", "MLS_Italian", nullptr},
    {50, "ja-JP", "MLS_Japanese", nullptr},
    {51, "ko-KR", "MLS_Korean", nullptr},
    {52, "lt-LT", "MLS_Lithuanian", nullptr},
    {53, "ms-MY", "MLS_Malay", nullptr},
    {54, "nb-NO", "MLS_Norwegian", nullptr},
    {55, "fa-IR", "MLS_Persian", nullptr},
    {56, "pl-PL", "MLS_Polish", nullptr},
    {57, "pt-BR", "MLS_Portuguese", nullptr},
    {58, "pt-PT", "MLS_Portuguese", nullptr},
    {59, "ro-RO", "MLS_Romanian", nullptr},
    {60, "ru-RU", "MLS_Russian", nullptr},
    {61, "sr-RS", "MLS_Serbian", nullptr},
    {62, "sk-SK", "MLS_Slovak", nullptr},
    {63, "sl-SI", "MLS_Slovenian", nullptr},
    {64, "es-AR", "MLS_Spanish", nullptr},
    {65, "es-BO", "MLS_Spanish", nullptr},
    {66, "es-CL", "MLS_Spanish", nullptr},
    {67, "es-CO", "MLS_Spanish", nullptr},
    {68, "es-CR", "MLS_Spanish", nullptr},
    {69, "es-DO", "MLS_Spanish", nullptr},
    {70, "es-EC", "MLS_Spanish", nullptr},
    {71, "es-SV", "MLS_Spanish", nullptr},
    {72, "es-GT", "MLS_Spanish", nullptr},
    {73, "es-HN", "MLS_Spanish", nullptr},
    {74, "es-MX", "MLS_Spanish", nullptr},
    {75, "es-NI", "MLS_Spanish", nullptr},
    {76, "es-PA", "MLS_Spanish", nullptr},
    {77, "es-PY", "MLS_Spanish", nullptr},
    {78, "es-PE", "MLS_Spanish", nullptr},
    {79, "es-PR", "MLS_Spanish", nullptr},
    {80, "es-ES", "MLS_Spanish", nullptr},
    {81, "es-US", "MLS_Spanish", nullptr},
    {82, "es-UY", "MLS_Spanish", nullptr},
    {83, "es-VE", "MLS_Spanish", nullptr},
    {84, "sv-SE", "MLS_Swedish", nullptr},
    {85, "th-TH", "MLS_Thai", nullptr},
    {86, "tr-TR", "MLS_Turkish", nullptr},
    {87, "uk-UA", "MLS_Ukrainian", nullptr},
    {88, "vi-VN", "MLS_Vietnamese", nullptr},
    {89, "zu-ZA", "MLS_Zulu", nullptr},
}};

// Row i must carry number i + 1. A row that is removed or moved breaks the match, and if the list
// is short of 89 the array's tail is filled with number 0, which fails as well.
constexpr bool numberedInOrder() {
    for (size_t i = 0; i < kVoiceLanguages.size(); ++i) {
        if (kVoiceLanguages[i].number != SKLProtocolLanguage(i + 1)) return false;
    }
    return true;
}
// The check runs at compile time. The numbers are kept in the user's settings, so a row that
// silently changed its number would switch a saved choice to another language.
static_assert(numberedInOrder(), "rows are numbered 1-89 in order");

// The number a shared name stands for: the language's main variant, and for
// a name the Baidu service knows, a number that carries its Baidu code.
struct MainVariant {
    const char* mls;
    SKLProtocolLanguage number;
};
// Needed because a plain scan returns the first row with the name: Arabic would give 2 (ar-DZ),
// English 28 (en-AU), French 39 (fr-CA), Portuguese 57 (pt-BR) and Spanish 64 (es-AR). Names with
// a single row need no entry.
constexpr std::array<MainVariant, 6> kMainVariants = {{
    {"MLS_Arabic", 13},             // ar-SA
    {"MLS_ChineseSimplified", 20},  // cmn-Hans-CN, Baidu "zh"
    {"MLS_English", 36},            // en-US, Baidu "en"
    {"MLS_French", 40},             // fr-FR
    {"MLS_Portuguese", 58},         // pt-PT
    {"MLS_Spanish", 80},            // es-ES
}};

using Table = QHash<SKLProtocolLanguage, QString>;

// The pointer to member picks the column, so one loop serves all three tables. Null cells are left
// out instead of stored as empty strings, which leaves the Baidu table with 12 entries: 20, 22, 23
// and 28 to 36.
Table buildTable(const char* VoiceLanguage::*column) {
    Table table;
    for (const VoiceLanguage& row : kVoiceLanguages) {
        if (row.*column != nullptr) table.insert(row.number, QString::fromLatin1(row.*column));
    }
    return table;
}

// An empty argument means the running executable. applicationFilePath() is empty while no
// application object exists, and the link in /proc, which Linux keeps for each process, is
// resolved instead.
QString programPath(const QString& program) {
    if (!program.isEmpty()) return program;
    const QString running = QCoreApplication::applicationFilePath();
    return running.isEmpty() ? QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath() : running;
}

}  // namespace

// The local static is built once, on the first call, and C++ makes that step safe across threads.
// The returned reference stays valid until the program's static objects are destroyed.
const Table& UtilityController::googleLanguageCodeFromSKLProtocolLanguageDictionary() {
    static const Table table = buildTable(&VoiceLanguage::google);
    return table;
}

const Table& UtilityController::baiduLanguageCodeFromSKLProtocolLanguageDictionary() {
    static const Table table = buildTable(&VoiceLanguage::baidu);
    return table;
}

const Table& UtilityController::mlsLanguageFromSKLProtocolLanguageDictionary() {
    static const Table table = buildTable(&VoiceLanguage::mls);
    return table;
}

// A number outside 1 to 89, including the 0 that means "unknown name", gives an empty string.
QString UtilityController::googleLanguageCodeFromSKLProtocolLanguage(SKLProtocolLanguage language) {
    return googleLanguageCodeFromSKLProtocolLanguageDictionary().value(language);
}

// Empty also for valid numbers the service has no code for: 22 gives "ct", but 50 (ja-JP) gives
// nothing. Callers have to check before using the result.
QString UtilityController::baiduLanguageCodeFromSKLProtocolLanguage(SKLProtocolLanguage language) {
    return baiduLanguageCodeFromSKLProtocolLanguageDictionary().value(language);
}

// The variant is lost on the way: 2 (ar-DZ) gives "MLS_Arabic", and turning that name back into a
// number gives 13 (ar-SA).
QString UtilityController::mlsLanguageFromVoiceSKLProtocolLanguage(SKLProtocolLanguage language) {
    return mlsLanguageFromSKLProtocolLanguageDictionary().value(language);
}

// The main variants are searched first so that they win over the earlier rows of the same name.
// The comparison is exact, including case. An unmatched name gives 0, which no row uses since the
// numbering starts at 1.
SKLProtocolLanguage UtilityController::sKLProtocolLanguageFromMLSLanguage(const QString& name) {
    for (const MainVariant& variant : kMainVariants) {
        if (name == QLatin1String(variant.mls)) return variant.number;
    }
    for (const VoiceLanguage& row : kVoiceLanguages) {
        if (name == QLatin1String(row.mls)) return row.number;
    }
    return 0;
}

// Reads and parses the resource at each call. A resource that is missing, is not valid JSON or
// does not hold an object at its top level gives an empty map.
QVariantMap UtilityController::symbolList() {
    QFile file(QStringLiteral(":/resources/SymbolList.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

// Only builds the path; whether a file is there is for the caller to find out.
QString UtilityController::ffmpegFilePath() {
    return QDir(QXPathController::documentsDirectory()).filePath(QStringLiteral("Tarnwell/Skylatch/ffmpeg"));
}

// Returns false both when nothing matches and when the items cannot be opened. itemId may be null,
// and is written only on a match, so it keeps its earlier content otherwise.
bool UtilityController::itemRefInLoginItems(LoginItems& items, const QString& program, QString* itemId) {
    if (!items.open()) return false;
    // Both sides are made absolute before comparing, but symbolic links are not resolved: an entry
    // that reaches the program through a link counts as a different one.
    const QString wanted = QFileInfo(programPath(program)).absoluteFilePath();
    bool found = false;
    for (const LoginItems::Item& item : items.items()) {
        // The last matching item wins, as the search does not stop early.
        if (QFileInfo(item.location).absoluteFilePath() == wanted) {
            found = true;
            if (itemId) *itemId = item.id;
        }
    }
    return found;
}

bool UtilityController::isLaunchAtLogin(LoginItems& items, const QString& program) {
    return itemRefInLoginItems(items, program, nullptr);
}

void UtilityController::setLaunchAtLogin(bool on, LoginItems& items, const QString& program) {
    // Repeating a call changes nothing, so turning it on at every start does not pile up entries.
    if (on == isLaunchAtLogin(items, program)) return;
    // Matters when turning on: a list that cannot be opened looks like "not there" to the test
    // above, and the insertion must not go ahead.
    if (!items.open()) return;
    if (on) {
        items.insertLast(programPath(program));
        return;
    }
    // The search is run again because the test above yields only yes or no, and removal needs the
    // id of the matching item.
    QString id;
    if (itemRefInLoginItems(items, program, &id)) items.remove(LoginItems::Item{id, programPath(program)});
}

bool UtilityController::isLaunchAtLogin() {
    XdgAutostartLoginItems items;
    return isLaunchAtLogin(items);
}

void UtilityController::setLaunchAtLogin(bool on) {
    XdgAutostartLoginItems items;
    const QString program = installedProgram();
    // For a program that is not installed, a request to turn on becomes off. The empty path then
    // stands for the running executable, so an entry it has is removed.
    setLaunchAtLogin(on && !program.isEmpty(), items, program);
}

// The program counts as installed when the resource directory exists at its configured place
// relative to the executable. If the build does not define that place, the result is always empty
// and no login item gets created through the short form of setLaunchAtLogin.
QString UtilityController::installedProgram() {
#ifdef SKL_INSTALLED_RESOURCE_DIR_FROM_BIN
    // The directory of the executable is only known once an application object exists, so calling
    // this earlier reports "not installed".
    if (QCoreApplication::instance() == nullptr) return QString();
    // cleanPath folds any ".." parts: an executable in /opt/x/bin with a relative part of
    // "../share" would be checked against /opt/x/share.
    const QString resources = QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                              QStringLiteral(SKL_INSTALLED_RESOURCE_DIR_FROM_BIN));
    if (QFileInfo(resources).isDir()) return QCoreApplication::applicationFilePath();
#endif
    return QString();
}

}  // namespace skl::app
