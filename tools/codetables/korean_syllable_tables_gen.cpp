// Writes the Korean line recogniser's syllable tables
// (engine/modules/korean/korean_syllable_tables.cpp): each value is the key
// syllable with its vowel changed, composed from the Unicode decomposition
// of the key (initial, vowel, final) and encoded in KS X 1001 through iconv;
// the rows whose values the recogniser keeps as they are stand in kKept.
// Run by `cmake --build build --target korean_syllable_tables`; the output
// is committed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "iconv_decode.h"

namespace {

// The keys, as text: the syllables (and three look-alike Hanja) whose
// readings the recogniser may swap.
const char* const kVerticalVowelKeys = "가 갸 기 끼 리 마 먀 미 바 뱌 비 사 시 아 야 이 카 캬 키";
const char* const kIToAKeys =
    "괴 괵 괸 괼 굄 굅 굇 굉 기 긱 긴 긷 길 긺 김 깁 깃 깅 깆 깊 꾀 꾈 꾕 끼 끽 낀 낄 낌 낍 낏 낑 뇌 뇔 니 닉 닌 닐 "
    "닒 님 닙 닛 닝 되 된 될 디 딕 딘 딛 딜 딤 딥 딧 딨 딩 딪 뙤 띠 띤 띨 띰 띱 띳 띵 뢰 뢴 리 릭 린 릴 림 립 릿 링 "
    "뫼 묑 미 믹 민 믿 밀 밂 밈 밉 밋 밍 뵈 뵌 비 빅 빈 빌 빎 빔 빕 빗 빙 삐 삑 삔 삘 삠 삡 삣 삥 시 식 신 싣 실 심 "
    "십 싯 싱 쐬 쐰 씨 씩 씬 씰 씸 씽 외 왹 왼 욀 욈 욉 욋 욍 이 익 인 일 읽 읾 잃 임 입 잇 있 잉 잎 죄 죌 죕 지 직 "
    "진 짇 질 짊 짐 집 짓 징 짖 찌 찍 찐 찔 찜 찝 찡 치 칙 친 칠 침 칩 칫 칭 키 킥 킨 킬 킴 킵 킷 킹 퇴 퇸 티 틱 틴 "
    "틸 팀 팁 팃 팅 푀 피 픽 핀 필 핌 핍 핏 핑 회 획 횐 횔 횟 횡 희 히 힉 힌 힐 힘 힙 힛 힝";
const char* const kRightStrokeKeysA =
    "가 갸 고 과 그 까 꼬 꽈 꾸 나 노 누 다 도 돠 두 드 따 똬 뜨 라 로 마 모 무 바 보 봐 빠 뽀 사 샤 소 솨 수 싸 쏘 "
    "쏴 쑤 쓰 아 야 오 와 우 으 자 쟈 조 좌 짜 쪼 쫘 쭈 차 초 추 카 코 콰 쿠 타 토 톼 투 트 파 포 푸 하 호 화 후 흐";
const char* const kRightStrokeKeysE =
    "거 겨 고 궈 그 꺼 껴 꼬 꾸 꿔 너 녀 노 누 눠 더 뎌 도 두 둬 드 떠 뜨 러 려 로 뤄 머 며 모 무 뭐 버 벼 보 붜 뻐 "
    "뽀 서 셔 소 수 숴 써 쏘 쑤 쒀 쓰 어 여 오 워 으 저 져 조 줘 쩌 쪼 쭈 처 쳐 초 추 춰 커 켜 코 쿠 쿼 터 텨 토 투 "
    "퉈 트 퍼 펴 포 푸 허 혀 호 후 훠 흐";

// Vowel indexes of the Unicode composition (ㅏ 0 ... ㅣ 20).
constexpr int kA = 0, kAe = 1, kYa = 2, kYae = 3, kEo = 4, kE = 5, kYeo = 6, kYe = 7, kO = 8, kWa = 9, kWae = 10,
              kOe = 11, kU = 13, kWo = 14, kWe = 15, kWi = 16, kEu = 18, kUi = 19, kI = 20;

// Rows kept as they are: key and value as text, or a key outside the set
// given by its code.
struct KeptRow {
    uint16_t keyCode;  // 0: the key is `key`
    const char* key;
    const char* value;
};
const KeptRow kIToAKept[] = {{0xB9A0, nullptr, "뫈"}, {0, "삘", "벙"}, {0, "삠", "베"}, {0, "삡", "벡"},
                             {0, "삣", "벤"},         {0, "삥", "벨"}, {0, "희", "화"}};
const KeptRow kRightStrokeKeptE[] = {{0, "又", "지"}, {0, "人", "시"}, {0, "八", "시"}};

std::vector<uint32_t> CodePoints(const std::string& utf8) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<uint8_t>(utf8[i]);
        int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < len && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
        i += static_cast<size_t>(len);
        if (cp != ' ') out.push_back(cp);
    }
    return out;
}

bool g_failed = false;

uint16_t Ks(tools::IconvEncoder& enc, uint32_t cp) {
    const std::string b = enc.encode(cp);
    if (b.size() != 2) {
        std::fprintf(stderr, "U+%04X is not in KS X 1001\n", cp);
        g_failed = true;
        return 0;
    }
    return static_cast<uint16_t>((static_cast<uint8_t>(b[0]) << 8) | static_cast<uint8_t>(b[1]));
}

// The syllable with its vowel changed by `vowels` (from -> to); 0 when the
// key is no syllable or its vowel has no change.
uint32_t ChangeVowel(uint32_t syllable, const std::map<int, int>& vowels, bool openOnly) {
    if (syllable < 0xAC00 || syllable > 0xD7A3) return 0;
    const uint32_t s = syllable - 0xAC00;
    const uint32_t initial = s / 588, vowel = (s % 588) / 28, final = s % 28;
    const auto it = vowels.find(static_cast<int>(vowel));
    if (it == vowels.end() || (openOnly && final != 0)) return 0;
    return 0xAC00 + (initial * 21 + static_cast<uint32_t>(it->second)) * 28 + final;
}

using Rows = std::map<uint16_t, uint16_t>;

Rows Pairs(tools::IconvEncoder& enc, const char* keys, const std::map<int, int>& vowels, bool openOnly,
           const KeptRow* kept, size_t keptCount) {
    Rows rows;
    std::map<uint32_t, uint32_t> keptByKey;
    for (size_t k = 0; k < keptCount; ++k) {
        const uint32_t value = CodePoints(kept[k].value)[0];
        const uint16_t key = kept[k].keyCode != 0 ? kept[k].keyCode : Ks(enc, CodePoints(kept[k].key)[0]);
        rows[key] = Ks(enc, value);
        if (kept[k].keyCode == 0) keptByKey[CodePoints(kept[k].key)[0]] = value;
    }
    for (uint32_t cp : CodePoints(keys)) {
        if (keptByKey.count(cp) != 0) continue;
        const uint32_t value = ChangeVowel(cp, vowels, openOnly);
        if (value == 0) {
            std::fprintf(stderr, "U+%04X has no vowel change\n", cp);
            g_failed = true;
            continue;
        }
        rows[Ks(enc, cp)] = Ks(enc, value);
    }
    return rows;
}

void WritePairs(FILE* out, const char* name, const Rows& rows) {
    std::fprintf(out, "const CodePair %s[%zu] = {\n", name, rows.size());
    size_t k = 0;
    for (const auto& [key, value] : rows) {
        std::fprintf(out, "%s{0x%04X, 0x%04X},%s", k % 6 == 0 ? "    " : "", key, value,
                     (k % 6 == 5 || k + 1 == rows.size()) ? "\n" : " ");
        ++k;
    }
    std::fprintf(out, "};\n\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korean_syllable_tables_gen OUTPUT.cpp\n");
        return 2;
    }
    tools::IconvEncoder enc("EUC-KR");
    if (!enc.ok()) {
        std::fprintf(stderr, "iconv has no EUC-KR\n");
        return 1;
    }
    std::vector<uint16_t> vertical;
    for (uint32_t cp : CodePoints(kVerticalVowelKeys)) vertical.push_back(Ks(enc, cp));
    std::sort(vertical.begin(), vertical.end());
    const Rows iToA = Pairs(enc, kIToAKeys, {{kI, kA}, {kOe, kWa}}, false, kIToAKept, std::size(kIToAKept));
    const Rows strokeA =
        Pairs(enc, kRightStrokeKeysA, {{kA, kAe}, {kYa, kYae}, {kO, kOe}, {kWa, kWae}, {kU, kWi}, {kEu, kUi}}, true,
              nullptr, 0);
    const Rows strokeE =
        Pairs(enc, kRightStrokeKeysE, {{kEo, kE}, {kYeo, kYe}, {kO, kOe}, {kWo, kWe}, {kU, kWi}, {kEu, kUi}}, true,
              kRightStrokeKeptE, std::size(kRightStrokeKeptE));
    if (g_failed) return 1;

    FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Written by tools/codetables/korean_syllable_tables_gen.cpp (target korean_syllable_tables);\n"
                 "// do not edit. Codes lead byte high, keys ascending.\n"
                 "#include \"modules/korean/korean_recog.h\"\n\nnamespace engine::korean {\n\n");
    std::fprintf(out, "const uint16_t VerticalVowelSyllables[%zu] = {\n", vertical.size());
    for (size_t k = 0; k < vertical.size(); ++k)
        std::fprintf(out, "%s0x%04X,%s", k % 10 == 0 ? "    " : "", vertical[k],
                     (k % 10 == 9 || k + 1 == vertical.size()) ? "\n" : " ");
    std::fprintf(out, "};\n\n");
    WritePairs(out, "IToASyllablePairs", iToA);
    WritePairs(out, "RightStrokePairsA", strokeA);
    WritePairs(out, "RightStrokePairsE", strokeE);
    std::fprintf(out, "}  // namespace engine::korean\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
